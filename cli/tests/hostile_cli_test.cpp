// The built executable against hostile input, end to end: an input that is
// no readable request ends with exit code 1, one "kiv-cli: " line on standard
// error and nothing on standard output; whatever it does draw is valid SVG
// (run_cli checks every document); the same request always draws the same
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_cli.h"

namespace hostile_cli_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::read_file;
using kiv_cli::testing::run_cli;

constexpr std::string_view kParseError = "kiv-cli: JSON parse error: ";
constexpr std::string_view kUnreadable = "kiv-cli: failed to read stdin: ";
constexpr std::string_view kRefusal = "kiv: nothing was rendered. Fix the above, or set KIV_STRICT=0 to draw anyway.";

const std::filesystem::path kRoot = std::filesystem::path(KIV_CLI_FIXTURES).parent_path().parent_path().parent_path();

CliRun run(const std::string& input, std::vector<std::string> env = {}) {
  return run_cli(Options{.args = {}, .stdin_text = input, .env = std::move(env), .unset = {"KIV_STRICT"}, .cwd = {}});
}

// Exit code 1, exactly one line on standard error that begins with `prefix`,
// nothing on standard output.
void expect_input_failure(const CliRun& r, std::string_view prefix, const std::string& what) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err.substr(0, 300);
  EXPECT_EQ(r.out, "") << what;
  auto lines = r.err_lines();
  ASSERT_EQ(lines.size(), 1u) << what << "\n" << r.err.substr(0, 300);
  EXPECT_TRUE(lines[0].starts_with(prefix)) << what << ": " << lines[0];
  EXPECT_TRUE(r.err.ends_with("\n")) << what;
}

// Whatever the outcome, one of the three the command line knows, and no
// product beside a failure.
void expect_an_outcome(const CliRun& r, const std::string& what) {
  switch (r.exit_code) {
    case 0: EXPECT_TRUE(r.out.starts_with("<svg")) << what; break;
    case 1: expect_input_failure(r, "kiv-cli: ", what); break;
    case 2:
      EXPECT_EQ(r.out, "") << what;
      EXPECT_TRUE(r.err.ends_with(std::string(kRefusal) + "\n")) << what;
      break;
    default: ADD_FAILURE() << what << ": exit code " << r.exit_code << "\n" << r.err.substr(0, 2000);
  }
}

const std::string kScatter =
    R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},"y":{"field":"b"}}}]},)"
    R"("data":{"t":{"floats":{"a":[1,2,3],"b":[4,1,9]}}}})";

// kScatter with `extra` members added to its spec and `table` members to its table.
std::string scatter_with(const std::string& spec_extra, const std::string& table_extra = "") {
  return R"({"spec":{)" + spec_extra + R"("data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},)" +
         R"("y":{"field":"b"}}}]},"data":{"t":{)" + table_extra + R"("floats":{"a":[1,2,3],"b":[4,1,9]}}}})";
}

TEST(CliHostile, EveryTruncationOfARequestIsOneParseError) {
  const CliRun whole = run(kScatter);
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  for (std::size_t n = 0; n < kScatter.size(); ++n)
    expect_input_failure(run(kScatter.substr(0, n)), kParseError, "first " + std::to_string(n) + " bytes");
}

TEST(CliHostile, InvalidUtf8AndLoneSurrogates) {
  for (const char* bad : {"\xff", "\xc3\x28", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "\xe2\x82"}) {
    expect_input_failure(run(scatter_with(std::string(R"(")") + bad + R"(":1,)")), kUnreadable, "in a key");
    expect_input_failure(run(scatter_with(std::string(R"("title":")") + bad + R"(",)")), kUnreadable, "in a value");
    expect_input_failure(run(scatter_with("", std::string(R"("strings":{"g":[")") + bad + R"("]},)")), kUnreadable,
                         "in a table");
  }
  for (const char* escape : {R"(\ud800)", R"(\udc00)", R"(x\udfffy)", R"(\ud800\u0041)"})
    expect_input_failure(run(scatter_with(std::string(R"("title":")") + escape + R"(",)")), kParseError, escape);
}

TEST(CliHostile, DeepNestingNeverExhaustsTheStack) {
  std::string deep(1000000, '[');
  deep += "1";
  deep.append(1000000, ']');
  // Inside the figure the nesting limit holds.
  expect_input_failure(run(scatter_with(R"("undeclared":)" + deep + ",")), kParseError, "deep in the figure");
  // Outside it, what the request does not declare is skipped to any depth.
  const CliRun plain = run(kScatter);
  const CliRun skipped = run(R"({"undeclared":)" + deep + "," + kScatter.substr(1));
  EXPECT_EQ(skipped.exit_code, 0) << skipped.err;
  EXPECT_EQ(skipped.out, plain.out);
  expect_input_failure(run(R"({"spec":)" + deep + "}"), kParseError, "the figure itself");
}

TEST(CliHostile, NumbersAtTheEdges) {
  expect_input_failure(run(scatter_with("", R"("floats":{"c":[1e400]},)")), kParseError, "1e400");
  expect_input_failure(run(scatter_with(R"("n":-1e400,)")), kParseError, "-1e400");
  const CliRun edges = run(
      R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},"y":{"field":"b"}}}]},)"
      R"("data":{"t":{"floats":{"a":[-0,0,1e-400,5e-324,1.7976931348623157e308,-1.7976931348623157e308],)"
      R"("b":[18446744073709551616,-9223372036854775809,-0.0,1,2,3]}}}})");
  EXPECT_EQ(edges.exit_code, 0) << edges.err;
}

TEST(CliHostile, HugeArraysAndManyLayers) {
  std::string column = "[0";
  for (int i = 1; i < 1000000; ++i) column += ",1.5";
  column += "]";
  const CliRun big = run(R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},)"
                         R"("y":{"field":"b"}}}]},"data":{"t":{"floats":{"big":)" +
                         column + R"(,"a":[1,2,3],"b":[4,1,9]}}}})");
  EXPECT_EQ(big.exit_code, 0) << big.err.substr(0, 300);
  std::string points = R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a"},)"
                       R"("y":{"field":"a"}}}]},"data":{"t":{"floats":{"a":[0)";
  for (int i = 1; i < 20000; ++i) {
    points += ',';
    points += std::to_string(i % 977);
  }
  EXPECT_EQ(run(points + "]}}}}").exit_code, 0);
  std::string layers = R"({"spec":{"data":"t","layers":[)";
  for (int i = 0; i < 300; ++i)
    layers += std::string(i ? "," : "") + R"({"mark":"point","encodings":{"x":{"field":"a"},"y":{"field":"b"}}})";
  expect_an_outcome(run(layers + R"(]},"data":{"t":{"floats":{"a":[1,2,3],"b":[4,1,9]}}}})"), "300 layers");
}

TEST(CliHostile, DuplicateKeysAtEveryLevel) {
  for (const std::string& text : std::vector<std::string>{
           R"({"spec":{"layers":[]},"spec":{"layers":[]}})",
           scatter_with(R"("title":"a","title":"b",)"),
           scatter_with(R"("theme":{"width":300,"width":400},)"),
           scatter_with("", R"("floats":{"c":[1]},)"),
           scatter_with("", R"("levels":{"g":["a"]},"levels":{"g":["b"]},)"),
           R"({"spec":{"data":"t","layers":[{"mark":"point","mark":"line"}]},"data":{}})",
           R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":{"field":"a","field":"b"}}}]}})",
           kScatter.substr(0, kScatter.size() - 1) + R"(,"salt":"a","salt":"b"})",
       })
    expect_input_failure(run(text), kParseError, text);
  // A repeated column name within one kind of column: the table format's
  // own rule decides; either way the outcome is one the command line knows.
  expect_an_outcome(run(scatter_with("", R"("strings":{"g":["x"],"g":["y"]},)")), "repeated column");
}

TEST(CliHostile, NulAndControlCharactersInTexts) {
  // Escaped, they are text: the figure is drawn and the document stays valid.
  const CliRun escaped = run(
      R"({"spec":{"data":"t\u0000","title":"a\u0000b\u001f\u0007\n\t<>&'\"\ufffe","layers":[{"mark":"text",)"
      R"("encodings":{"x":{"field":"a\u0001"},"y":{"field":"b"},"label":{"field":"g\u0000"},"color":{"field":"g\u0000"}}}]},)"
      R"("data":{"t\u0000":{"floats":{"a\u0001":[1,2,3],"b":[1,2,3]},"strings":{"g\u0000":["\u0000","\u0008x","\uffff"]}}},)"
      R"("salt":"\u0000s\u001f"})");
  EXPECT_EQ(escaped.exit_code, 0) << escaped.err;
  // Raw, they are no JSON.
  for (char c : {'\0', '\x01', '\x1f', '\n'})
    expect_input_failure(run(scatter_with(std::string(R"("title":"a)") + c + R"(",)")), kParseError,
                         "raw control " + std::to_string(int(c)));
}

TEST(CliHostile, WrongJsonTypesInTheFiguresFields) {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {R"("data":)", ""},  {R"("title":)", ""}, {R"("coord":)", ""},   {R"("theme":)", ""},
      {R"("palette":)", ""}, {R"("facet":)", ""}, {R"("channels":)", ""}, {R"("x":)", ""},
  };
  const char* wrong[] = {"null", "true", "-1", "2.5", R"("s")", "[]", "{}", R"([{"a":1}])"};
  for (const auto& [key, _] : fields)
    for (const char* w : wrong) {
      const std::string text = scatter_with(key + w + ",");
      expect_an_outcome(run(text), text);
    }
  for (const char* w : wrong) {
    for (const std::string& text : std::vector<std::string>{
             R"({"spec":{"data":"t","layers":[{"mark":)" + std::string(w) + "}]}}",
             R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":)" + std::string(w) + "}]}}",
             R"({"spec":{"data":"t","layers":[{"mark":"point","encodings":{"x":)" + std::string(w) + "}}]}}",
             R"({"spec":{"data":"t","layers":[{"mark":"point","transforms":)" + std::string(w) + "}]}}",
             R"({"spec":{"layers":[]},"data":)" + std::string(w) + "}",
             R"({"spec":{"layers":[]},"data":{"t":)" + std::string(w) + "}}",
             R"({"spec":{"layers":[]},"data":{"t":{"floats":{"a":)" + std::string(w) + "}}}}",
             R"({"spec":{"layers":[]},"salt":)" + std::string(w) + "}",
             R"({"spec":)" + std::string(w) + "}",
         })
      expect_an_outcome(run(text), text);
  }
}

// Inputs that once went wrong somewhere on the road, kept as they were found,
// each with what it must now come to: the exit code strict and lenient, the
// first line on standard error (the same in both modes) and the exit code of
// pruning it. A new input needs its outcome here.
struct Replay {
  int strict_exit = 0;
  int lenient_exit = 0;
  std::string first_message;
  int prune_exit = 0;
};

TEST(CliHostile, RegressionInputsReplay) {
  const std::map<std::string, Replay> expected = {
      // Refused strictly and drawn leniently; the first finding is the text
      // layer's missing y.
      {"control-characters-in-texts.json",
       {2, 0, "kiv: `text` needs `y()` but none is set. Add `y(<column>)` — a text cannot be drawn without it.", 0}},
      {"lone-trailing-surrogate.json",
       {1, 1, "kiv-cli: JSON parse error: lone leading surrogate in hex escape at line 1 column 24", 1}},
  };
  std::set<std::string> seen;
  for (const auto& dir : {kRoot / "cli/tests/fixtures/regress", kRoot / "core/tests/fixtures/regress"}) {
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      seen.insert(name);
      const std::string text = read_file(entry.path().string());
      const CliRun strict = run(text);
      const CliRun lenient = run(text, {"KIV_STRICT=0"});
      const CliRun pruned = run_cli(Options{.args = {"--prune"}, .stdin_text = text, .env = {}, .unset = {}, .cwd = {}});
      expect_an_outcome(strict, name);
      expect_an_outcome(lenient, name + " (lenient)");
      const auto first = [](const CliRun& r) {
        const auto lines = r.err_lines();
        return lines.empty() ? std::string() : lines.front();
      };
      const auto it = expected.find(name);
      if (it == expected.end()) {
        ADD_FAILURE() << name << " has no expected outcome; it comes to exit " << strict.exit_code << " strict, "
                      << lenient.exit_code << " lenient, first message \"" << first(strict) << "\", prune exit "
                      << pruned.exit_code;
        continue;
      }
      const Replay& want = it->second;
      EXPECT_EQ(strict.exit_code, want.strict_exit) << name;
      EXPECT_EQ(lenient.exit_code, want.lenient_exit) << name;
      EXPECT_EQ(first(strict), want.first_message) << name;
      EXPECT_EQ(first(lenient), want.first_message) << name << " (lenient)";
      EXPECT_EQ(pruned.exit_code, want.prune_exit) << name << " (pruned)\n" << pruned.err;
    }
  }
  for (const auto& [name, want] : expected) EXPECT_TRUE(seen.contains(name)) << name << " is gone";
}

// Every example twice, the second time under another time zone and locale:
// the same bytes on both streams, the same exit code.
TEST(CliDeterminism, EveryExampleDrawsTheSameBytesTwice) {
  std::vector<std::filesystem::path> examples;
  if (std::filesystem::exists(kRoot / "examples"))
    for (const auto& entry : std::filesystem::directory_iterator(kRoot / "examples"))
      if (entry.path().extension() == ".json") examples.push_back(entry.path());
  std::sort(examples.begin(), examples.end());
  if (examples.empty()) GTEST_SKIP() << "no examples";
  for (const auto& path : examples) {
    const std::string request = read_file(path.string());
    const CliRun first = run(request);
    const CliRun second = run(request, {"TZ=Asia/Kathmandu", "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(first.exit_code, 0) << path << "\n" << first.err;
    EXPECT_EQ(first.exit_code, second.exit_code) << path;
    EXPECT_TRUE(first.out == second.out) << path << ": the two documents differ";
    EXPECT_EQ(first.err, second.err) << path;
  }
}

// The gallery's refused figures: each refused under strict mode with the same
// messages twice, nothing on standard output.
TEST(CliDeterminism, EveryRefusedExampleIsRefusedTheSameWayTwice) {
  std::vector<std::filesystem::path> refused;
  if (std::filesystem::exists(kRoot / "examples/refused"))
    for (const auto& entry : std::filesystem::directory_iterator(kRoot / "examples/refused"))
      if (entry.path().extension() == ".json") refused.push_back(entry.path());
  std::sort(refused.begin(), refused.end());
  if (refused.empty()) GTEST_SKIP() << "no refused examples";
  for (const auto& path : refused) {
    const std::string request = read_file(path.string());
    const CliRun first = run(request);
    const CliRun second = run(request, {"TZ=Asia/Kathmandu", "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    EXPECT_EQ(first.exit_code, 2) << path << "\n" << first.err;
    EXPECT_TRUE(first.out.empty()) << path;
    EXPECT_EQ(first.err, second.err) << path;
    const auto lines = first.err_lines();
    ASSERT_FALSE(lines.empty()) << path;
    EXPECT_EQ(lines.back(), kRefusal) << path;
  }
}

}  // namespace hostile_cli_test
