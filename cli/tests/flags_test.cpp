/*
 * Checks the command line's flags at two levels: flag_value is called directly on argument lists,
 * while the version test uses run() to start the built executable through a shell and collect its
 * stdout and wait status.
 */
#include "flags.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace flags_test {

using Args = std::vector<std::string_view>;

TEST(FlagValue, FirstOccurrenceAndNextArgumentWhateverItHolds) {
  EXPECT_EQ(kiv_cli::flag_value(Args{"--gif", "a.gif"}, "--gif"), "a.gif");
  EXPECT_EQ(kiv_cli::flag_value(Args{"--gif", "--scale", "2"}, "--gif"), "--scale");
  // A lookup does not use up what it reads: "--scale" was the value of "--gif" above and is still
  // found as a flag here.
  EXPECT_EQ(kiv_cli::flag_value(Args{"--gif", "--scale", "2"}, "--scale"), "2");
  EXPECT_EQ(kiv_cli::flag_value(Args{"--gif", "a", "--gif", "b"}, "--gif"), "a");
  EXPECT_EQ(kiv_cli::flag_value(Args{"x", "--gif"}, "--gif"), std::nullopt);
  EXPECT_EQ(kiv_cli::flag_value(Args{"--gif=a.gif"}, "--gif"), std::nullopt);
  EXPECT_EQ(kiv_cli::flag_value(Args{}, "--gif"), std::nullopt);
}

// Runs the built executable with `args`, stdin from /dev/null; returns stdout.
std::string run(const std::string& args, int* status) {
  std::string cmd = std::string(KIV_CLI_PATH) + " " + args + " </dev/null 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  *status = pclose(p);
  return out;
}

TEST(CliVersion, AnyPositionBeatsOtherFlags) {
  for (const char* args : {"--version", "--rules --version", "x --gif out.gif --version --prune"}) {
    int status = -1;
    EXPECT_EQ(run(args, &status), "0.4.0\n") << args;
    // pclose gives a wait status, not an exit code, so it has to be decoded first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args;
  }
}

}  // namespace flags_test
