#pragma once
// Words joined into the lists that messages write.
#include <span>
#include <string>
#include <string_view>

namespace kiv::prose {

// Words joined as prose: "", "a", "a and b", "a, b, and c" (a comma before the
// conjunction once three or more are joined). or_list the same with "or".
std::string and_list(std::span<const std::string> words);
std::string and_list(std::span<const std::string_view> words);
std::string or_list(std::span<const std::string> words);
std::string or_list(std::span<const std::string_view> words);

// Words joined with no comma before the conjunction: "", "a", "a and b",
// "a, b and c".
std::string series(std::span<const std::string> words);

// Code words in backticks: "", "`a`", "`a` and `b`", "`a`, `b` and `c`"; unlike
// and_list there is no comma before the conjunction. code_list_or with "or".
std::string code_list(std::span<const std::string> words);
std::string code_list(std::span<const std::string_view> words);
std::string code_list_or(std::span<const std::string> words);
std::string code_list_or(std::span<const std::string_view> words);

}  // namespace kiv::prose
