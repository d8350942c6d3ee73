#pragma once
// Checks a drawn SVG document as its readers would take it: well-formed XML
// (libxml2's parser, as xmllint --noout) and drawable by librsvg without an error.
#include <string>

namespace kiv_cli::testing {

// Adds a test failure, naming `what`, for each check the document fails.
void expect_valid_svg(const std::string& svg, const std::string& what);

}  // namespace kiv_cli::testing
