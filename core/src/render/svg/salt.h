#pragma once
// Prefixing the ids of a finished document, so that several documents can
// share one host page.
#include <cstddef>
#include <string>
#include <string_view>

#include "work/meter.h"

namespace kiv::render::svg {

// Cleans the salt to its ASCII letters, digits, '_' and '-'; when that is not
// empty and the document has an `id="`, puts "{salt}-" after every `id="`
// and then after every `url(#`. Otherwise returns the document unchanged.
// The bytes written are charged to `meter` as they are written.
std::string salt_ids(std::string_view svg, std::string_view salt, work::Meter* meter = nullptr);

}  // namespace kiv::render::svg
