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
#include "json.h"
#include "legality/check.h"
#include "wire/decode.h"
#include "wire/prune.h"
#include "wire/request.h"

namespace {

using namespace kiv;

// The pruning road: the input as a generic value, pruned.
void run_prune(std::string_view text) {
  auto parsed = json::parse(text);
  if (const auto* error = std::get_if<json::Error>(&parsed)) {
    if (json::with_position(text, *error).empty()) __builtin_trap();
    return;
  }
  (void)wire::prune_text(std::get<json::Value>(parsed));
}

// The rendering road: the request read, its tables decoded, every plot of its
// figure checked.
void run_render(std::string_view text) {
  auto read = wire::read_request(text);
  if (const auto* message = std::get_if<std::string>(&read)) {
    if (message->empty()) __builtin_trap();
    return;
  }
  auto& request = std::get<wire::RenderRequest>(read);
  const ir::Figure figure = request.spec;
  const wire::Decoded decoded = wire::decode(std::move(request));
  for (const ir::PlotSpec& plot : figure.plots()) (void)legality::check(plot, decoded.tables);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  run_prune(text);
  run_render(text);
  return 0;
}
