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
// The meter weighs the bytes held at its charges; between two of them a
// block may take them far past the memory allowance. Half as much again
// ends the process inside the allocation that passes it.
constexpr double kMemoryFactor = 1.5;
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
char memory_line[512];
std::atomic<std::size_t> memory_line_size{0};
char path[4096];
std::atomic<bool> path_set{false};
struct rlimit before{};
bool armed = false;

// Ends the process as a refusal does: the file removed, the line written,
// exit code 1. Calls safe in a signal handler only.
[[noreturn]] void end_with(const char* text, std::size_t n) {
  if (path_set.load()) ::unlink(path);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(STDERR_FILENO, text + done, n - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::_exit(1);
}

extern "C" void on_limit(int) { end_with(line, line_size.load()); }

// Copies `text` and a newline into `into` (cut to fit), its size last.
void keep_line(char (&into)[512], std::atomic<std::size_t>& size, std::string_view text) {
  const std::size_t n = std::min(text.size(), sizeof into - 1);
  size.store(0);
  std::memcpy(into, text.data(), n);
  into[n] = '\n';
  size.store(n + 1);
}

}  // namespace

double seconds_for(double allowance) {
  const double seconds = allowance * kSecondsPerUnit * kBuildFactor;
  if (!(seconds < std::numeric_limits<double>::infinity())) return std::numeric_limits<double>::infinity();
  // Whole seconds, as the system counts them; a limit of 0 would mean none.
  return std::max(1.0, std::ceil(seconds));
}

void arm(double seconds, std::string_view text) {
  if (!(seconds < std::numeric_limits<double>::infinity())) return;
  keep_line(line, line_size, text);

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

double bytes_for(double memory_allowance) { return kMemoryFactor * memory_allowance; }

void set_memory_line(std::string_view text) { keep_line(memory_line, memory_line_size, text); }

void stop_for_memory() {
  const std::size_t n = memory_line_size.load();
  if (n == 0) return;  // no line set: the meter refuses at its next charge
  end_with(memory_line, n);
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
