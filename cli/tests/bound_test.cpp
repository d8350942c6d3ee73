// KIV_WORK, the user's factor on the bound of a request's work: read once,
// a positive number lifts (or lowers) both allowances and the last resort;
// anything else leaves the default with a one-line note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bound.h"
#include "run_cli.h"

namespace bound_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::run_cli;

TEST(Bound, APositiveNumberIsTheFactorAndAnythingElseTheDefaultWithANote) {
  struct Case {
    const char* text;
    double factor;
  };
  for (const Case& c : {Case{nullptr, 1}, Case{"4", 4}, Case{"0.5", 0.5}, Case{"1e3", 1000}}) {
    const kiv_cli::bound::Factor f = kiv_cli::bound::factor_of(c.text);
    EXPECT_EQ(f.factor, c.factor) << (c.text ? c.text : "unset");
    EXPECT_FALSE(f.note.has_value()) << (c.text ? c.text : "unset");
  }
  for (const char* text : {"abc", "", "0", "-2", "inf", "nan", "1e999", "4x", " 4", "0x10"}) {
    const kiv_cli::bound::Factor f = kiv_cli::bound::factor_of(text);
    EXPECT_EQ(f.factor, 1) << text;
    EXPECT_EQ(f.note, "kiv: KIV_WORK is not a positive number (\"" + std::string(text) +
                          "\"); the default bound holds.");
  }
}

const std::string kScatter = R"({"spec": {"data": "t", "layers": [{"mark": "point",
    "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]}, "data": {"t": {"floats": {"a": [1, 2, 3]}}}})";

CliRun with_work(const std::string& value, const std::string& input) {
  return run_cli({.args = {}, .stdin_text = input, .env = {"KIV_WORK=" + value}, .unset = {"KIV_STRICT"}, .cwd = ""});
}

// A value that is not a positive number draws as by default, after the note.
TEST(Bound, ANoteOnStandardErrorForAValueThatIsNotAPositiveNumber) {
  const CliRun r = with_work("lots", kScatter);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("<svg ")) << r.out.substr(0, 100);
  EXPECT_EQ(r.err_lines(),
            std::vector<std::string>{"kiv: KIV_WORK is not a positive number (\"lots\"); the default bound holds."});
}

// A smoothed band over 2,500 rows weighs 4,687,500 rows in its window fits,
// far inside the default bound but past a thousandth of it: refused in the
// meter's words, which name the factor to set next.
TEST(Bound, ASmallFactorRefusesWhatTheDefaultDraws) {
  std::string xs = "[", ys = "[";
  for (long long i = 0; i < 2500; ++i) {
    xs += (i ? "," : "") + std::to_string(i * 7919 % 10007);
    ys += (i ? "," : "") + std::to_string(i * 104729 % 10007);
  }
  const std::string input = R"({"spec": {"data": "t", "layers": [{"mark": "ribbon", "transforms": ["smooth_band"],
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]}, "data": {"t": {"floats": {"x": )" +
                            xs + "], \"y\": " + ys + "]}}}}";
  const CliRun r = with_work("0.001", input);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_TRUE(lines[0].starts_with("kiv: this request asks for more work than its data allows: it ran past its "
                                   "allowance while fitting its smoothed bands."))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; or set KIV_WORK=0.002 (or more) to allow more.")) << lines[0];
  EXPECT_EQ(with_work("1", input).exit_code, 0);
}

// The bytes a request holds are weighed against its memory allowance: a
// table no plot reads buys no allowance but is held all the same, so at a
// thousandth of the bound (a megabyte) its 3.2 MB refuse the request in the
// memory's words.
TEST(Bound, BytesHeldPastTheMemoryAllowanceAreRefused) {
  std::string unread = "[";
  for (int i = 0; i < 400000; ++i) unread += (i ? "," : "") + std::to_string(i % 1000);
  unread += "]";
  const std::string input = R"({"spec": {"data": "t", "layers": [{"mark": "point",
      "encodings": {"x": {"field": "a"}, "y": {"field": "a"}}}]},
      "data": {"t": {"floats": {"a": [1, 2, 3], "b": [1, 2, 3]}}, "u": {"floats": {"z": )" +
                            unread + "}}}}";
  const CliRun r = with_work("0.001", input);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_TRUE(lines[0].starts_with("kiv: this request asks for more memory than its data allows:")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; or set KIV_WORK=0.002 (or more) to allow more.")) << lines[0];
}

}  // namespace bound_test
