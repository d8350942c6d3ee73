// libFuzzer target over the request road: whatever bytes arrive on standard
// input go through every stage that a request passes, and none of them may
// crash, hang, leak or run into undefined behaviour. A stage's refusal (a
// parse error, an unreadable figure) ends the input's run, as it ends the
// process.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <libxml/parser.h>

#include "driver/run.h"
#include "ir/figure.h"
#include "json/json.h"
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
  (void)wire::prune_text(std::get<json::Document>(parsed));
}

// The attributes that carry numbers. Request text never reaches them, so a
// "nan" or "inf" inside one can only be a number the drawing computed.
constexpr std::array<const char*, 28> kNumericAttributes{
    "x",       "y",           "x1",         "y1",           "x2",        "y2",      "cx",
    "cy",      "r",           "rx",         "ry",           "width",     "height",  "d",
    "points",  "transform",   "viewBox",    "font-size",    "stroke-width", "opacity", "fill-opacity",
    "stroke-opacity", "offset", "stroke-dasharray", "keyTimes", "dur",    "begin",   "dy"};

bool numeric_attribute(const xmlChar* name) {
  for (const char* n : kNumericAttributes)
    if (std::strcmp(reinterpret_cast<const char*>(name), n) == 0) return true;
  return false;
}

bool holds_non_finite(std::string_view value) {
  for (std::size_t i = 0; i + 3 <= value.size(); ++i) {
    const char a = static_cast<char>(value[i] | 0x20), b = static_cast<char>(value[i + 1] | 0x20),
               c = static_cast<char>(value[i + 2] | 0x20);
    if ((a == 'n' && b == 'a' && c == 'n') || (a == 'i' && b == 'n' && c == 'f')) return true;
  }
  return false;
}

// No number written into a document is NaN or infinite.
void expect_finite_numbers(xmlNodePtr node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
      if (!numeric_attribute(attr->name)) continue;
      xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
      const bool bad = value != nullptr && holds_non_finite(reinterpret_cast<const char*>(value));
      xmlFree(value);
      if (bad) __builtin_trap();
    }
    expect_finite_numbers(node->children);
  }
}

// Every document drawn must be well-formed XML with finite numbers: garbage on
// standard output is a defect as much as a crash is.
void expect_well_formed(const std::string& svg) {
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "fuzz.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (doc == nullptr) __builtin_trap();
  expect_finite_numbers(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
}

// The rendering road: the request read, its tables decoded, the figure
// checked and drawn under lenient strictness (so that a figure with findings
// is drawn too), the ids salted; and the frames of the animation road.
void run_render(std::string_view text) {
  auto read = wire::read_request(text);
  if (const auto* error = std::get_if<json::Error>(&read)) {
    if (json::with_position(text, *error).empty()) __builtin_trap();
    return;
  }
  auto& request = std::get<wire::RenderRequest>(read);
  const ir::Figure figure = request.spec;
  const std::optional<std::string> salt = request.salt;
  const wire::Decoded decoded = wire::decode(std::move(request));
  auto drawn = driver::render_figure_with(figure, decoded.tables, driver::Strictness::Lenient);
  if (auto* drawing = std::get_if<driver::Drawing>(&drawn)) {
    expect_well_formed(drawing->svg);
    if (salt) expect_well_formed(driver::salted(drawing->svg, *salt));
  }
  // The frames as `--gif` at its default scale draws them: a request past the
  // GIF's ceilings is refused there before the frames are drawn, and one past
  // the request's allowance while they are, as the command line refuses it.
  auto framed = driver::render_frames_with(figure, decoded.tables, driver::Strictness::Lenient, 1.0);
  if (auto* frames = std::get_if<driver::Frames>(&framed)) {
    if (frames->count != frames->holds.size()) __builtin_trap();
    try {
      for (std::size_t i = 0; i < frames->count; ++i) expect_well_formed(frames->document(i));
    } catch (const work::Exhausted&) {
      // Refused as the command line refuses it.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  run_prune(text);
  run_render(text);
  return 0;
}
