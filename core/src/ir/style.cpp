/*
 * Lists the fixed style settings that stand in for channels, as pairs of channel and text, and
 * reads the style record from JSON.
 */
#include "ir/style.h"

#include "values/num.h"

namespace kiv::ir {

namespace style {
namespace {

// The quotes set text apart from numbers: a colour red comes out with quotes around it, an opacity
// of 0.5 without.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace
}  // namespace style

std::vector<SetFeature> StyleSpec::set_features() const {
  using namespace style;
  // Each test asks whether a setting was written, so an opacity of 0 is still listed. The output
  // order is fixed by these lines.
  std::vector<SetFeature> out;
  if (color) out.emplace_back(Channel::Color, quoted(*color));
  if (opacity) out.emplace_back(Channel::Opacity, num::shortest(*opacity));
  if (size) out.emplace_back(Channel::Size, num::shortest(*size));
  if (shape) out.emplace_back(Channel::Shape, quoted(*shape));
  return out;
}

}  // namespace kiv::ir

namespace kiv::ir::read {

ir::StyleSpec Reader<ir::StyleSpec>::read(const Value& v) {
  using S = ir::StyleSpec;
  // With no field required, an empty object or array is accepted and leaves them all unset. Array
  // items fill the fields in this order, so inserting one midway shifts those after it.
  return record<S>(v, "StyleSpec",                                 //
                   optional("color", &S::color),                   //
                   optional("opacity", &S::opacity),               //
                   optional("size", &S::size),                     //
                   optional("shape", &S::shape),                   //
                   optional("border_color", &S::border_color),     //
                   optional("border_size", &S::border_size),       //
                   optional("caps", &S::caps),                     //
                   optional("center", &S::center),                 //
                   optional("nudge", &S::nudge),                   //
                   optional("pattern", &S::pattern),               //
                   optional("arrow", &S::arrow),                   //
                   optional("reach", &S::reach));
}

}  // namespace kiv::ir::read
