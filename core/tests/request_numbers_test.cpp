// Number columns must hold the double nearest to each token, bit for bit,
// whichever way the reader comes by it (the tokeniser's own value for short
// tokens, the token's text otherwise). strtod, which rounds correctly, is the
// reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wire/request.h"

namespace request_numbers_test {

std::string digits(std::mt19937_64& rng, int count, bool leading_zero_ok) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    int d = static_cast<int>(rng() % 10);
    if (i == 0 && !leading_zero_ok && d == 0) d = 1 + static_cast<int>(rng() % 9);
    out += static_cast<char>('0' + d);
  }
  return out;
}

// A random JSON number token: whole numbers of 1 to 25 digits, fractions of
// up to 20 decimals, exponents small and large, signs, zeros.
std::string token(std::mt19937_64& rng) {
  std::string t;
  if (rng() % 3 == 0) t += '-';
  const int int_digits = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 25 : 8));
  if (rng() % 5 == 0)
    t += '0';
  else
    t += digits(rng, int_digits, false);
  const unsigned form = rng() % 4;
  if (form >= 1) t += '.' + digits(rng, 1 + static_cast<int>(rng() % (rng() % 3 == 0 ? 20 : 8)), true);
  if (form == 3 || (form == 0 && rng() % 4 == 0)) {
    t += rng() % 2 ? 'e' : 'E';
    const unsigned sign = rng() % 3;
    if (sign == 1) t += '+';
    if (sign == 2) t += '-';
    // Mostly near the exact powers of ten, sometimes far past them.
    const int exponent = static_cast<int>(rng() % (rng() % 4 == 0 ? 280 : 30));
    if (rng() % 8 == 0) t += '0';
    t += std::to_string(exponent);
  }
  return t;
}

// White space of several lengths, so that tokens meet the reader with more
// or fewer bytes before them.
std::string gap(std::mt19937_64& rng) {
  static const char* kGaps[] = {"", "", "", " ", "\n", "\n    ", "  \t  ", "\n                   "};
  return kGaps[rng() % 8];
}

void expect_read_exactly(const std::vector<std::string>& tokens, const std::string& prefix_member) {
  std::string text = R"({"spec": ["beside", []], )" + prefix_member + R"("data": {"t": {"floats": {"x": [)";
  std::mt19937_64 rng(7);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i) text += ',';
    text += gap(rng) + tokens[i] + gap(rng);
  }
  text += "]}}}}";
  auto read = kiv::wire::read_request(text);
  ASSERT_TRUE(std::holds_alternative<kiv::wire::RenderRequest>(read)) << kiv::json::with_position(text, std::get<kiv::json::Error>(read));
  const auto& values = std::get<kiv::wire::RenderRequest>(read).data.at("t").floats.at("x").values;
  ASSERT_EQ(values.size(), tokens.size());
  int failures = 0;
  for (std::size_t i = 0; i < tokens.size() && failures < 10; ++i) {
    const double expected = std::strtod(tokens[i].c_str(), nullptr);
    std::uint64_t a, b;
    std::memcpy(&a, &values[i], 8);
    std::memcpy(&b, &expected, 8);
    if (a != b) {
      ++failures;
      ADD_FAILURE() << tokens[i] << " read as " << values[i] << ", nearest is " << expected;
    }
  }
}

std::vector<std::string> tokens_with_edges() {
  std::vector<std::string> tokens = {
      "0", "-0", "0.0", "-0.0", "-0e5", "0e-400", "1", "-1", "4294967295", "4294967296", "-2147483648",
      "-2147483649", "9007199254740993", "-9007199254740993", "18446744073709551615", "18446744073709551616",
      "9223372036854775807", "-9223372036854775808", "-9223372036854775809",
      // Sixteen bytes, with and without an exponent at the edge of the exact powers.
      "0.00000000000001", "-0.0000000000001", "123456789012.345", "1.2345678901e+22", "1.2345678901e+23",
      "1.23456789012e-8", "1234567890123456", "1234567.89012345", "9.99999999999e-11",
      // Seventeen bytes: sixteen digits past 2^53, which one division rounds wrong.
      "96.48064786969077", "943.4607133838363", "91128735.31840813", "-96727784342264.81",
      // Ties and near-ties that one rounding too many gets wrong.
      "0.1", "0.3", "2.675", "1.005", "9007199254740993.0", "8.589973e9", "1.7976931348623157e308",
      "4.9e-324", "2.2250738585072011e-308", "1e22", "1e23", "1e-22", "1e-23", "123456789e-30", "5e-324",
      "7.0e-10", "3.0E+5", "1E0", "1e+0", "12e0000000000003"};
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 60000; ++i) tokens.push_back(token(rng));
  return tokens;
}

TEST(RequestNumbers, EveryTokenReadsAsItsNearestDouble) {
  expect_read_exactly(tokens_with_edges(), "");
}

// Nesting past the recursive reader's depth sends the whole text through the
// iterative reader, which reports brackets at other positions.
TEST(RequestNumbers, TheIterativeReaderReadsThemAlike) {
  std::string deep = R"("deep": )" + std::string(600, '[') + std::string(600, ']') + ", ";
  expect_read_exactly(tokens_with_edges(), deep);
}

// Columns are sized by counting their elements ahead of reading them, in
// blocks of bytes: every length, spacing and place of the closing bracket
// must give the exact count (a count too small grows the column, one too
// large leaves room unused).
TEST(RequestNumbers, ColumnsOfEveryLengthAreSizedExactly) {
  std::mt19937_64 rng(3);
  for (std::size_t n : {0, 1, 2, 3, 7, 15, 16, 17, 31, 33, 100, 257, 1000, 4099, 9000}) {
    for (int spacing = 0; spacing < 3; ++spacing) {
      std::string floats = "[" + std::string(spacing == 2 ? 40 : 0, ' ');
      std::string texts = "[";
      std::vector<std::string> expected;
      for (std::size_t i = 0; i < n; ++i) {
        if (i) floats += spacing == 1 ? " , " : ",";
        if (i) texts += ',';
        floats += i % 5 == 4 ? "null" : std::to_string(rng() % 100000);
        // Texts of every length with escaped quotes and backslashes at every place.
        std::string raw, decoded;
        for (std::size_t k = 0; k < i % 37; ++k) {
          const unsigned pick = static_cast<unsigned>(rng() % 8);
          if (pick == 0) raw += "\\\"", decoded += '"';
          else if (pick == 1) raw += "\\\\", decoded += '\\';
          else raw += static_cast<char>('a' + pick), decoded += static_cast<char>('a' + pick);
        }
        texts += '"' + raw + '"';
        expected.push_back(decoded);
      }
      floats += std::string(spacing == 2 ? 20 : 0, ' ') + "]";
      texts += "]";
      const std::string text = R"({"spec": ["beside", []], "data": {"t": {"floats": {"x": )" + floats +
                               R"(}, "strings": {"s": )" + texts + "}}}}";
      auto read = kiv::wire::read_request(text);
      ASSERT_TRUE(std::holds_alternative<kiv::wire::RenderRequest>(read)) << n << " " << spacing;
      const auto& table = std::get<kiv::wire::RenderRequest>(read).data.at("t");
      const auto& x = table.floats.at("x").values;
      EXPECT_EQ(x.size(), n);
      EXPECT_EQ(x.capacity(), n) << n << " " << spacing;
      const auto& s = table.strings.at("s").values;
      EXPECT_EQ(s, expected) << n << " " << spacing;
      EXPECT_EQ(s.row_capacity(), n) << n << " " << spacing;
      EXPECT_GE(s.byte_capacity(), s.byte_size());
    }
  }
}

}  // namespace request_numbers_test
