// The last resort on a request's processor time: past it the process ends
// with its one line on standard error, nothing on standard output (not even
// what was buffered), exit code 1, and the unfinished file it was told of
// removed. Run in a child process, armed directly: no request reaches it
// while the meter works.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "last_resort.h"
#include "run_cli.h"

namespace last_resort_test {

namespace fs = std::filesystem;

std::string drain(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

TEST(LastResort, PastTheLimitTheProcessEndsWithOneLineAndNoFile) {
  const std::string unfinished = kiv_cli::testing::temp_path("last-resort.gif.part");
  std::ofstream{unfinished} << "GIF89a";
  ASSERT_TRUE(fs::exists(unfinished));
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    kiv_cli::last_resort::remove_on_stop(unfinished.c_str());
    kiv_cli::last_resort::arm(1, "kiv: the last resort");
    // Part of a product, buffered and never flushed: it must not come out.
    std::fputs("<svg partial", stdout);
    // Spins on the processor until the limit ends it; the wall-clock cap
    // only keeps a broken limit from hanging the suite.
    const auto start = std::chrono::steady_clock::now();
    volatile double x = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      for (int i = 0; i < 1000000; ++i) x = x + std::sqrt(static_cast<double>(i));
    ::_exit(3);
  }
  ::close(out[1]);
  ::close(err[1]);
  const std::string stdout_text = drain(out[0]);
  const std::string stderr_text = drain(err[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(stdout_text, "");
  EXPECT_EQ(stderr_text, "kiv: the last resort\n");
  EXPECT_FALSE(fs::exists(unfinished));
  std::remove(unfinished.c_str());
}

// About three times the allowance's nominal time (a nanosecond a unit), in
// whole seconds of at least one; none for an endless allowance.
TEST(LastResort, TheLimitGrowsWithTheAllowance) {
  const double base = kiv_cli::last_resort::seconds_for(8e9);
  EXPECT_GE(base, 24.0);
  EXPECT_EQ(base, std::round(base));
  EXPECT_EQ(kiv_cli::last_resort::seconds_for(16e9), 2 * base);
  // The floor is one second of the build's own speed, however small the
  // allowance: a tiny allowance still leaves time to read the request.
  EXPECT_EQ(kiv_cli::last_resort::seconds_for(1), kiv_cli::last_resort::seconds_for(3e8));
  EXPECT_EQ(kiv_cli::last_resort::seconds_for(1) * 24, base);
  EXPECT_EQ(kiv_cli::last_resort::seconds_for(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
}

}  // namespace last_resort_test
