#pragma once
// Prefixing the ids of a finished document, so that several documents can
// share one host page.
#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::render::svg {

// Cleans the salt to its ASCII letters, digits, '_' and '-'; when that is not
// empty and the document has an `id="`, puts "{salt}-" after every `id="`
// and then after every `url(#`. Otherwise returns the document unchanged.
std::string salt_ids(std::string_view svg, std::string_view salt);

// The size in bytes of `salt_ids(svg, salt)`, found without building it.
std::size_t salted_size(std::string_view svg, std::string_view salt);

}  // namespace kiv::render::svg
