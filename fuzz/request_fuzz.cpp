// libFuzzer target over the request road: whatever bytes arrive on standard
// input go through every stage that a request passes, and none of them may
// crash, hang, leak or run into undefined behaviour. A stage's refusal (a
// parse error, an unreadable figure) ends the input's run, as it ends the
// process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ir/figure.h"
#include "ir/read.h"
#include "json.h"
#include "legality/check.h"
#include "legality/tables.h"

namespace {

using namespace kiv;

void run_road(std::string_view text) {
  auto parsed = json::parse(text);
  if (const auto* error = std::get_if<json::Error>(&parsed)) {
    std::string message = json::with_position(text, *error);
    if (message.empty()) __builtin_trap();
    return;
  }
  const json::Value& root = std::get<json::Value>(parsed);
  (void)json::compact(root);
  const json::Value* spec = root.find("spec");
  if (spec == nullptr) return;
  ir::Figure figure;
  try {
    figure = ir::read::value<ir::Figure>(*spec);
  } catch (const ir::read::Failure&) {
    return;
  }
  const legality::Tables tables;
  for (const ir::PlotSpec& plot : figure.plots()) (void)legality::check(plot, tables);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_road(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
