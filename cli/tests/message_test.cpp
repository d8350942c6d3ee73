// Messages on standard error are one line each, whatever request text they
// quote: control characters become escapes there, and only there.
#include "message.h"

#include <gtest/gtest.h>

#include <string>

#include "run_cli.h"

namespace message_test {

using kiv_cli::one_line;
using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::run_cli;

TEST(OneLine, ControlCharactersBecomeEscapes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain `t` text", "plain `t` text"},
      {"", ""},
      {"a\nb", "a\\nb"},
      {"\r\t\b\f", "\\r\\t\\b\\f"},
      {"\x1b[31mred", "\\u001b[31mred"},
      {std::string("nul\0here", 8), "nul\\u0000here"},
      {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
      // C1 controls, two bytes in UTF-8; U+00A0 and other UTF-8 are kept.
      {"\xc2\x9b" "1m \xc2\x85 \xc2\xa0 \xe2\x80\x94 \xf0\x9f\x98\x80", "\\u009b1m \\u0085 \xc2\xa0 \xe2\x80\x94 \xf0\x9f\x98\x80"},
      // A lone lead byte at the end stays as it is.
      {"end\xc2", "end\xc2"},
      // A backslash is not a control character.
      {"a\\nb", "a\\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line(c.in), c.out) << c.in;
}

TEST(OneLine, NamesWithControlCharactersStayOnOneLineOfStandardError) {
  // A table and a column whose names hold a line feed, an escape sequence and
  // a bell; the column misses a value, so a note quotes both names.
  const std::string request =
      R"({"spec":{"data":"t\n\u001b[31mx","layers":[{"mark":"point","encodings":{"x":{"field":"a\u0007"},)"
      R"("y":{"field":"b"}}}]},"data":{"t\n\u001b[31mx":{"floats":{"a\u0007":[1,null,3],"b":[4,1,9]}}}})";
  const CliRun r = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_NE(lines[0].find("`t\\n\\u001b[31mx`"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("`a\\u0007`"), std::string::npos) << lines[0];
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find('\x07'), std::string::npos);
  // The document keeps its own escaping of the names, untouched by this.
  EXPECT_EQ(r.out.find("\\u001b"), std::string::npos);
}

}  // namespace message_test
