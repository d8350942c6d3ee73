// Every road that writes standard output, run with standard output on
// /dev/full (which takes no byte): the run ends as an output failure, exit
// code 1 and one "kiv-cli: " line naming the failure, never a silent success.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"

namespace output_failure_test {

using kiv_cli::testing::CliRun;
using kiv_cli::testing::Options;
using kiv_cli::testing::read_file;
using kiv_cli::testing::run_cli;

const std::string kFull = "/dev/full";
const std::string kNoSpace = "kiv-cli: cannot write standard output: No space left on device";

std::string scatter(const std::string& title = "") {
  return R"({"spec":{"data":"t",)" + (title.empty() ? std::string() : R"("title":")" + title + R"(",)") +
         R"("layers":[{"mark":"point","encodings":{"x":{"field":"a"},"y":{"field":"b"}}}]},)"
         R"("data":{"t":{"floats":{"a":[1,2,3],"b":[4,1,9]}}}})";
}

CliRun run_full(std::vector<std::string> args, const std::string& input) {
  return run_cli(Options{std::move(args), input, {}, {"KIV_STRICT"}, ""}, kFull);
}

// Exit 1 and, among the lines on standard error, exactly one "kiv-cli: "
// line, the last, naming the failure.
void expect_output_failure(const CliRun& r, const std::string& what) {
  EXPECT_EQ(r.exit_code, 1) << what << "\n" << r.err;
  const auto lines = r.err_lines();
  ASSERT_FALSE(lines.empty()) << what;
  EXPECT_EQ(lines.back(), kNoSpace) << what;
  std::size_t ours = 0;
  for (const auto& line : lines) ours += line.starts_with("kiv-cli: ");
  EXPECT_EQ(ours, 1u) << what << "\n" << r.err;
}

TEST(OutputFailure, EveryRoadToStandardOutputReportsAFullDevice) {
  if (!std::filesystem::exists(kFull)) GTEST_SKIP() << "no /dev/full";
  expect_output_failure(run_full({}, scatter()), "the SVG");
  // A document far larger than any output buffer fails while being written,
  // not only when flushed.
  expect_output_failure(run_full({}, scatter(std::string(300000, 'w'))), "a large SVG");
  expect_output_failure(run_full({"--rules"}, ""), "--rules");
  expect_output_failure(run_full({"--prune"}, scatter()), "--prune");
  expect_output_failure(run_full({"--version"}, ""), "--version");
  char dir[] = "/tmp/kiv-full-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string gif = std::string(dir) + "/out.gif";
  const CliRun r = run_full({"--gif", gif}, read_file(std::string(KIV_CLI_FIXTURES) + "/played.json"));
  expect_output_failure(r, "the GIF's path line");
  // The GIF itself was written; only its path line could not be.
  EXPECT_TRUE(std::filesystem::exists(gif));
  std::filesystem::remove_all(dir);
}

TEST(OutputFailure, AWorkingStandardOutputStillSucceeds) {
  const CliRun r = run_cli(Options{{"--version"}, "", {}, {"KIV_STRICT"}, ""});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(r.out.empty());
}

}  // namespace output_failure_test
