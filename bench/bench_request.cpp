// Reading and decoding a large render request (1M rows, three number columns
// and one text column), against tokenising the same text with a handler that
// does nothing, and the peak memory of reading and decoding.
//
// Counters: read_decode_ms, tokeniser_ms (RapidJSON's reader with its default
// flags) and configured_ms (json::run: validating, live positions, the
// iterative reader past 512 levels), best of the iterations; ratio and ratio_configured divide the
// first by the others. peak_rss_MB is the peak resident size of a fresh
// process that loads the text and reads and decodes it; rss_ratio divides it
// by the text's size.
//
// BM_FreshProcess times the same work in fresh processes, one run each, as
// the command line meets it: memory never touched before, nothing warm from an
// earlier iteration. Counters fresh_tokeniser_ms and fresh_read_decode_ms are
// medians of the runs (taken in turn); fresh_ratio divides them.
// fresh_configured_ms is json::run with a handler that does nothing.
//
//   bench_request                           run the benchmarks
//   bench_request --peak FILE               (internal) read + decode FILE
//   bench_request --fresh tokenise|configured|read FILE (internal) print the time of one run
//   bench_request --write FILE              write the request to FILE (for profiling)
#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <vector>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bench_common.h"
#include "input.h"
#include "wire/decode.h"
#include "wire/request.h"

namespace {

// Every time here is CPU time of the process (user and system, page faults
// included): on a machine shared with other work it is disturbed far less
// than the wall clock, and the work measured runs on one thread.
struct CpuClock {
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
};

constexpr std::size_t kRows = 1'000'000;

// A request with one table of kRows rows: three number columns (whole
// numbers, fractions with six decimals, large values with exponents, one
// null in a thousand) and one text column of short category names. Its plot
// maps the column with nulls, so decoding drops those rows.
std::string make_request(std::size_t rows) {
  std::string out;
  out.reserve(rows * 56 + 256);
  out += R"({"spec": {"data": "big", "layers": [{"mark": "point", "encodings": {"x": {"field": "price"}, "y": {"field": "count"}, "color": {"field": "group"}}}]}, "salt": "bench", "data": {"big": {"floats": {)";
  kiv_bench::Mix mix;
  kiv_bench::append_json_column(out, "count", rows, [&](std::size_t i) {
    if (i % 1000 == 999)
      out += "null";
    else
      fmt::format_to(std::back_inserter(out), "{}", mix.bits() % 100000);
  });
  out += ',';
  kiv_bench::append_json_column(out, "price", rows, [&](std::size_t) {
    fmt::format_to(std::back_inserter(out), "{:.6f}", static_cast<double>(mix.bits() % 100000000) / 1000.0);
  });
  out += ',';
  kiv_bench::append_json_column(out, "mass", rows, [&](std::size_t) {
    fmt::format_to(std::back_inserter(out), "{:.4e}", static_cast<double>(mix.bits() % 1000000) * 1e20);
  });
  out += R"(}, "strings": {)";
  kiv_bench::append_json_column(out, "group", rows, [&](std::size_t) {
    fmt::format_to(std::back_inserter(out), "\"group-{}\"", mix.bits() % 40);
  });
  out += R"(}, "levels": {"group": ["group-1", "group-0"]}}}})";
  return out;
}

const std::string& request_text() {
  static const std::string text = make_request(kRows);
  return text;
}

double bare_tokeniser_seconds(const std::string& text) {
  const double start = CpuClock::now();
  rapidjson::Reader reader;
  rapidjson::StringStream stream(text.c_str());
  rapidjson::BaseReaderHandler<> handler;
  auto result = reader.Parse<rapidjson::kParseDefaultFlags>(stream, handler);
  if (result.IsError()) std::abort();
  return CpuClock::now() - start;
}

// The tokeniser as this system configures it (iterative, validating UTF-8,
// numbers as their text, live positions), with a handler that does nothing.
struct EmptyHandler {
  kiv::json::Error none;
  bool null(std::size_t) { return true; }
  bool boolean(bool, std::size_t) { return true; }
  bool raw_number(std::string_view, std::size_t) { return true; }
  bool string(std::string_view, std::size_t) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string_view, std::size_t) { return true; }
  bool end_object(std::size_t) { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array(std::size_t) { return true; }
  const kiv::json::Error& error() const { return none; }
};

double configured_tokeniser_seconds(const std::string& text) {
  const double start = CpuClock::now();
  EmptyHandler handler;
  if (kiv::json::run(text, handler)) std::abort();
  return CpuClock::now() - start;
}

double read_decode_seconds(const std::string& text) {
  const double start = CpuClock::now();
  auto request = kiv::wire::read_request(text);
  if (!std::holds_alternative<kiv::wire::RenderRequest>(request)) std::abort();
  auto decoded = kiv::wire::decode(std::get<kiv::wire::RenderRequest>(std::move(request)));
  benchmark::DoNotOptimize(decoded);
  return CpuClock::now() - start;
}

// Times both over the same text in every iteration and reports the ratio of
// their best times (the best time is the one least disturbed by other load).
void BM_ReadDecodeVsTokeniser(benchmark::State& state) {
  const std::string& text = request_text();
  double tokeniser = 1e9, configured = 1e9, ours = 1e9;
  for (auto _ : state) {
    double t = bare_tokeniser_seconds(text);
    double c = configured_tokeniser_seconds(text);
    double r = read_decode_seconds(text);
    tokeniser = std::min(tokeniser, t);
    configured = std::min(configured, c);
    ours = std::min(ours, r);
    state.SetIterationTime(t + c + r);
  }
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["tokeniser_ms"] = tokeniser * 1e3;
  state.counters["read_decode_ms"] = ours * 1e3;
  state.counters["configured_ms"] = configured * 1e3;
  state.counters["ratio"] = ours / tokeniser;
  state.counters["ratio_configured"] = ours / configured;
}
BENCHMARK(BM_ReadDecodeVsTokeniser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// Peak resident memory of a fresh process that loads the text and reads and
// decodes it, against the size of the text.
void BM_PeakMemory(benchmark::State& state) {
  const std::string& text = request_text();
  char path[] = "/tmp/kiv-bench-request-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  close(fd);
  long peak_kb = 0;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      execl("/proc/self/exe", "bench_request", "--peak", path, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    peak_kb = usage.ru_maxrss;
  }
  unlink(path);
  state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) * 1024 / 1e6;
  state.counters["rss_ratio"] = static_cast<double>(peak_kb) * 1024 / static_cast<double>(text.size());
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The input read whole, as the entry point does.
bool load(const char* path, kiv_cli::input::Text& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto read = kiv_cli::input::read_all(fd);
  close(fd);
  if (!std::holds_alternative<kiv_cli::input::Text>(read)) return false;
  text = std::move(std::get<kiv_cli::input::Text>(read));
  return true;
}

// The child of BM_PeakMemory.
int peak_child(const char* path) {
  kiv_cli::input::Text text;
  if (!load(path, text)) return 1;
  auto request = kiv::wire::read_request(text.view());
  if (!std::holds_alternative<kiv::wire::RenderRequest>(request)) return 1;
  auto decoded = kiv::wire::decode(std::get<kiv::wire::RenderRequest>(std::move(request)));
  benchmark::DoNotOptimize(decoded);
  return 0;
}

// The child of BM_FreshProcess: one timed run, its seconds on standard output.
int fresh_child(const char* what, const char* path) {
  kiv_cli::input::Text text;
  if (!load(path, text)) return 1;
  const std::string_view view = text.view();
  double seconds = 0;
  if (std::strcmp(what, "tokenise") == 0) {
    const double start = CpuClock::now();
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(view.data(), view.size());
    rapidjson::BaseReaderHandler<> handler;
    if (reader.Parse<rapidjson::kParseDefaultFlags>(stream, handler).IsError()) return 1;
    seconds = CpuClock::now() - start;
  } else if (std::strcmp(what, "configured") == 0) {
    const double start = CpuClock::now();
    EmptyHandler handler;
    if (kiv::json::run(view, handler)) return 1;
    seconds = CpuClock::now() - start;
  } else {
    const double start = CpuClock::now();
    auto request = kiv::wire::read_request(view);
    if (!std::holds_alternative<kiv::wire::RenderRequest>(request)) return 1;
    auto decoded = kiv::wire::decode(std::get<kiv::wire::RenderRequest>(std::move(request)));
    benchmark::DoNotOptimize(decoded);
    seconds = CpuClock::now() - start;
  }
  std::printf("%.9f\n", seconds);
  return 0;
}

// Runs `bench_request --fresh what path` and reads the seconds it prints.
double fresh_run(const char* what, const char* path) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl("/proc/self/exe", "bench_request", "--fresh", what, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[64] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || n <= 0) std::abort();
  return std::strtod(buf, nullptr);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_FreshProcess(benchmark::State& state) {
  const std::string& text = request_text();
  char path[] = "/tmp/kiv-bench-fresh-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  close(fd);
  std::vector<double> tokeniser, configured, ours;
  for (auto _ : state) {
    double t = fresh_run("tokenise", path);
    double c = fresh_run("configured", path);
    double r = fresh_run("read", path);
    tokeniser.push_back(t);
    configured.push_back(c);
    ours.push_back(r);
    state.SetIterationTime(t + c + r);
  }
  unlink(path);
  state.counters["fresh_tokeniser_ms"] = median(tokeniser) * 1e3;
  state.counters["fresh_configured_ms"] = median(configured) * 1e3;
  state.counters["fresh_read_decode_ms"] = median(ours) * 1e3;
  state.counters["fresh_ratio"] = median(ours) / median(tokeniser);
}
BENCHMARK(BM_FreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return peak_child(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) return fresh_child(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    const std::string& text = request_text();
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 1;
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
