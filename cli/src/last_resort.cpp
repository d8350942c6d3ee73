#include "last_resort.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>

namespace kiv_cli::last_resort {
namespace {

// Units of the meter are about a nanosecond of one core; the last resort
// waits three times that.
constexpr double kSecondsPerUnit = 3e-9;
// Sanitized code runs several times slower than the release build the units
// were measured on: tests that run close to the allowance must still be
// stopped by the meter, not by this limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kBuildFactor = 10.0;
#else
constexpr double kBuildFactor = 1.0;
#endif

// What the signal handler reads. Filled outside the handler; `line_size`
// and `path_set` are written last, so that the handler sees a whole line
// and a whole path or none.
char line[512];
std::atomic<std::size_t> line_size{0};
char path[4096];
std::atomic<bool> path_set{false};
struct rlimit before{};
bool armed = false;

// The GIF removed, `n` bytes of `text` written, exit code 1: calls safe in
// a signal handler only.
[[noreturn]] void end_writing(const char* text, std::size_t n) {
  if (path_set.load()) ::unlink(path);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(STDERR_FILENO, text + done, n - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::_exit(1);
}

extern "C" void on_limit(int) { end_writing(line, line_size.load()); }

}  // namespace

void end_with(const std::string& text) { end_writing(text.data(), text.size()); }

double seconds_for(double allowance) {
  const double seconds = allowance * kSecondsPerUnit;
  if (!(seconds < std::numeric_limits<double>::infinity())) return std::numeric_limits<double>::infinity();
  // Whole seconds, as the system counts them; a limit of 0 would mean none.
  // The floor of one second is the release build's: reading and checking a
  // request cost time outside a tiny allowance, and run as many times
  // slower in a sanitized build as the work does.
  return std::max(1.0, std::ceil(seconds)) * kBuildFactor;
}

void arm(double seconds, std::string_view text) {
  if (!(seconds < std::numeric_limits<double>::infinity())) return;
  const std::size_t n = std::min(text.size(), sizeof line - 1);
  line_size.store(0);
  std::memcpy(line, text.data(), n);
  line[n] = '\n';
  line_size.store(n + 1);

  struct sigaction action{};
  action.sa_handler = on_limit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXCPU, &action, nullptr);

  if (::getrlimit(RLIMIT_CPU, &before) != 0) return;
  const double whole = std::max(1.0, std::ceil(seconds));
  rlim_t limit = whole >= static_cast<double>(std::numeric_limits<rlim_t>::max() / 2)
                     ? RLIM_INFINITY
                     : static_cast<rlim_t>(whole);
  if (before.rlim_max != RLIM_INFINITY && limit > before.rlim_max) limit = before.rlim_max;
  if (before.rlim_cur != RLIM_INFINITY && limit > before.rlim_cur) return;  // a tighter limit is already set
  const struct rlimit set{.rlim_cur = limit, .rlim_max = before.rlim_max};
  armed = ::setrlimit(RLIMIT_CPU, &set) == 0;
}

void disarm() {
  if (!armed) return;
  ::setrlimit(RLIMIT_CPU, &before);
  armed = false;
}

void remove_on_stop(const char* file) {
  path_set.store(false);
  if (file == nullptr) return;
  const std::size_t n = std::strlen(file);
  if (n >= sizeof path) return;
  std::memcpy(path, file, n + 1);
  path_set.store(true);
}

}  // namespace kiv_cli::last_resort
