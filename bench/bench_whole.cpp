// Whole requests of the kinds that once ran for minutes or filled gigabytes
// from a few megabytes of request: each is generated, piped through the
// built kiv-cli in a process of its own, and reported with its wall time,
// peak memory (the child's maximum resident set), standard output bytes, exit
// code and first message. A child past the time or memory given is stopped
// and reported so.
//
//   bench_whole [--cli path] [--times N] [--cases a,b] [--seconds S] [--gib G]
//
// --times scales each case's dominant size (rows, cells, bins, bytes) by N;
// the default is the sizes of the request kinds as first measured.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"

namespace {

// One column of numbers, written as JSON.
std::string whole_numbers(std::size_t n, const std::function<double(std::size_t)>& at) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += fmt::format("{}", at(i));
  }
  return s + "]";
}

// One column of texts, written as JSON.
std::string whole_texts(std::size_t n, const std::function<std::string(std::size_t)>& at) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += '"' + at(i) + '"';
  }
  return s + "]";
}

std::string whole_repeat(std::size_t n, std::string_view each) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += each;
  }
  return s;
}

// A table "t" of `rows` random points a and b.
std::string whole_points(std::size_t rows) {
  kiv_bench::Mix mix;
  const std::string a = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string b = whole_numbers(rows, [&](std::size_t) { return std::round(mix.bell() * 1e4) / 100; });
  return R"("t": {"floats": {"a": )" + a + R"(, "b": )" + b + "}}";
}

constexpr std::string_view kScatter =
    R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "b"}}})";

std::string layers_of_points(std::size_t k) {
  return R"({"spec": {"data": "t", "layers": [)" + whole_repeat(1000, kScatter) + "]}, \"data\": {" +
         whole_points(100000 * k) + "}}";
}

std::string layers_of_bins(std::size_t k, std::string_view mark) {
  const std::string layer = fmt::format(
      R"({{"mark": "{}", "transforms": ["bin"], "bin": {{"bins": {}}}, "encodings": {{"x": {{"field": "a"}}}}}})",
      mark, 1000000 * k);
  return R"({"spec": {"data": "t", "layers": [)" + whole_repeat(1000, layer) +
         R"(]}, "data": {"t": {"floats": {"a": [1, 2]}}}})";
}

// A page of `cells` copies of `cell`, in rows of 20 beside one another.
std::string page_of(std::size_t cells, std::string_view cell, std::string_view data, std::string_view tail = "") {
  std::string rows;
  for (std::size_t done = 0; done < cells; done += 20) {
    if (done) rows += ',';
    rows += R"({"arrange": "beside", "cells": [)" + whole_repeat(std::min<std::size_t>(20, cells - done), cell) + "]}";
  }
  return R"({"spec": {"arrange": "below", "cells": [)" + rows + "]}, \"data\": {" + std::string(data) + "}" +
         std::string(tail) + "}";
}

std::string page_of_scatters(std::size_t k) {
  return page_of(380, R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [)" + std::string(kScatter) + "]}", whole_points(100000 * k));
}

std::string page_of_layouts(std::size_t k) {
  const std::size_t nodes = 5000;
  kiv_bench::Mix mix;
  const std::string from = whole_texts(nodes, [](std::size_t i) { return fmt::format("n{}", i); });
  const std::string to = whole_texts(nodes, [&](std::size_t i) { return fmt::format("n{}", i ? mix.below(i) : 1); });
  const std::string cell =
      R"({"data": "g", "theme": {"width": 200, "height": 150}, "coord": {"network": {}}, "layers": [{"mark": "point", "transforms": ["layout"],
          "layout": {"from": "from", "to": "to"}}]})";
  return page_of(20 * k, cell, R"("g": {"strings": {"from": )" + from + R"(, "to": )" + to + "}}");
}

std::string played_layers(std::size_t k) {
  const std::size_t rows = 600000 * k;
  kiv_bench::Mix mix;
  const std::string a = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string y = whole_numbers(rows, [](std::size_t i) { return static_cast<double>(i % 1000); });
  const std::string layer =
      R"({"mark": "point", "encodings": {"x": {"field": "a"}, "y": {"field": "a"}, "play": {"field": "y"}}})";
  return R"({"spec": {"data": "t", "layers": [)" + whole_repeat(10, layer) +
         R"(]}, "data": {"t": {"floats": {"a": )" + a + R"(, "y": )" + y + "}}}}";
}

// The GIF road: `frames` frames of 800 x 600 with a still layer of `still`
// points.
std::string gif_frames(std::size_t frames, std::size_t still) {
  const std::string f = whole_numbers(frames, [](std::size_t i) { return static_cast<double>(i); });
  const std::string s = whole_numbers(still, [](std::size_t i) { return static_cast<double>(i % 97); });
  return R"({"spec": {"layers": [
      {"mark": "point", "data": "p", "encodings": {"x": {"field": "f"}, "y": {"field": "f"}, "play": {"field": "f"}}},
      {"mark": "point", "data": "s", "encodings": {"x": {"field": "x"}, "y": {"field": "x"}}}]},
    "data": {"p": {"floats": {"f": )" +
         f + R"(}}, "s": {"floats": {"x": )" + s + "}}}}";
}

// The GIF road: `frames` play levels of `per_frame` points each, in a plot of
// `width` x `height` (the theme's default size when 0).
std::string gif_played(std::size_t frames, std::size_t per_frame, int width = 0, int height = 0) {
  kiv_bench::Mix mix;
  const std::size_t rows = frames * per_frame;
  const std::string f = whole_numbers(rows, [&](std::size_t i) { return static_cast<double>(i / per_frame); });
  const std::string x = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string y = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string theme =
      width > 0 ? fmt::format(R"("theme": {{"width": {}, "height": {}}}, )", width, height) : std::string();
  return R"({"spec": {"data": "t", )" + theme + R"("layers": [{"mark": "point",
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "play": {"field": "f"}}}]},
      "data": {"t": {"floats": {"f": )" +
         f + R"(, "x": )" + x + R"(, "y": )" + y + "}}}}";
}

// The GIF road: a still smoothed line of `rows` rows beside `frames` play
// levels of one point each.
std::string gif_still_smooth(std::size_t frames, std::size_t rows) {
  kiv_bench::Mix mix;
  const std::string f = whole_numbers(frames, [](std::size_t i) { return static_cast<double>(i); });
  const std::string x = whole_numbers(rows, [](std::size_t i) { return static_cast<double>(i); });
  const std::string y =
      whole_numbers(rows, [&](std::size_t i) { return std::round((std::sin(i * 2e-2) + mix.bell()) * 100) / 100; });
  return R"({"spec": {"layers": [
      {"mark": "point", "data": "p", "encodings": {"x": {"field": "f"}, "y": {"field": "f"}, "play": {"field": "f"}}},
      {"mark": "line", "data": "s", "transforms": ["smooth"], "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]},
    "data": {"p": {"floats": {"f": )" +
         f + R"(}}, "s": {"floats": {"x": )" + x + R"(, "y": )" + y + "}}}}";
}

std::string smooth_band(std::size_t k) {
  const std::size_t rows = 50000 * k;
  kiv_bench::Mix mix;
  const std::string x = whole_numbers(rows, [](std::size_t i) { return static_cast<double>(i); });
  const std::string y = whole_numbers(rows, [&](std::size_t i) { return std::round((std::sin(i * 1e-3) + mix.bell()) * 100) / 100; });
  return R"({"spec": {"data": "t", "layers": [{"mark": "ribbon", "transforms": ["smooth_band"],
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}}}]}, "data": {"t": {"floats": {"x": )" +
         x + R"(, "y": )" + y + "}}}}";
}

std::string crowded_labels(std::size_t k) {
  const std::size_t rows = 20000 * k;
  kiv_bench::Mix mix;
  const std::string x = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 100) / 100; });
  const std::string y = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 100) / 100; });
  const std::string l = whole_texts(rows, [](std::size_t i) { return fmt::format("L{}", i); });
  return R"({"spec": {"data": "t", "layers": [{"mark": "text", "transforms": ["repel"],
      "encodings": {"x": {"field": "x"}, "y": {"field": "y"}, "label": {"field": "l"}}}]},
      "data": {"t": {"floats": {"x": )" +
         x + R"(, "y": )" + y + R"(}, "strings": {"l": )" + l + "}}}}";
}

std::string coloured_by_texts(std::size_t k) {
  const std::size_t rows = 128000 * k;
  kiv_bench::Mix mix;
  const std::string a = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string c = whole_texts(rows, [](std::size_t i) { return fmt::format("c{}", i); });
  return R"({"spec": {"data": "t", "layers": [{"mark": "point",
      "encodings": {"x": {"field": "a"}, "y": {"field": "a"}, "color": {"field": "c"}}}]},
      "data": {"t": {"floats": {"a": )" +
         a + R"(}, "strings": {"c": )" + c + "}}}}";
}

std::string boxes_of_one_row(std::size_t k) {
  const std::size_t rows = 500000 * k;
  const std::string v = whole_numbers(rows, [](std::size_t i) { return static_cast<double>(i % 89); });
  const std::string c = whole_texts(rows, [](std::size_t i) { return fmt::format("k{}", i); });
  return R"({"spec": {"data": "t", "layers": [{"mark": "box", "transforms": ["box"],
      "encodings": {"x": {"field": "c"}, "y": {"field": "v"}}}]}, "data": {"t": {"floats": {"v": )" +
         v + R"(}, "strings": {"c": )" + c + "}}}}";
}

// `levels` text columns l0.. of `rows` rows, each of a few values, and a
// number v; `names` the columns' names as a JSON list.
std::string level_columns(std::size_t rows, std::size_t levels, std::string& names) {
  kiv_bench::Mix mix;
  std::string cols;
  names = "[";
  for (std::size_t l = 0; l < levels; ++l) {
    if (l) {
      cols += ", ";
      names += ", ";
    }
    names += fmt::format(R"("l{}")", l);
    cols += fmt::format(R"("l{}": )", l) + whole_texts(rows, [&](std::size_t) { return fmt::format("v{}", mix.below(4)); });
  }
  names += "]";
  return R"("t": {"floats": {"v": )" + whole_numbers(rows, [&](std::size_t) { return 1.0 + mix.below(100); }) +
         R"(}, "strings": {)" + cols + "}}";
}

std::string partitioned(std::size_t k) {
  std::string names;
  const std::string data = level_columns(20000 * k, 40, names);
  return R"({"spec": {"data": "t", "layers": [{"mark": "zone", "transforms": ["partition"], "partition": {"levels": )" +
         names + R"(}, "encodings": {"x": {"field": "v"}}}]}, "data": {)" + data + "}}";
}

std::string flowed(std::size_t k) {
  std::string names;
  const std::string data = level_columns(15000 * k, 80, names);
  return R"({"spec": {"data": "t", "layers": [{"mark": "ribbon", "transforms": ["flow"], "flow": {"stages": )" +
         names + R"(}, "encodings": {"y": {"field": "v"}}}]}, "data": {)" + data + "}}";
}

std::string salted_page(std::size_t k) {
  const std::string salt(5000000 * k, 's');
  return page_of(380, R"({"data": "t", "theme": {"width": 200, "height": 150}, "layers": [)" + std::string(kScatter) + "]}",
                 R"("t": {"floats": {"a": [1, 2], "b": [3, 4]}})", R"(, "salt": ")" + salt + "\"");
}

// The scatter that must always draw: 10,000,000 coloured points.
std::string coloured_scatter(std::size_t k) {
  const std::size_t rows = 10000000 * k;
  kiv_bench::Mix mix;
  const std::string a = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
  const std::string b = whole_numbers(rows, [&](std::size_t) { return std::round(mix.bell() * 1e4) / 100; });
  const std::string c = whole_numbers(rows, [&](std::size_t) { return std::round(mix.next() * 1e3) / 100; });
  return R"({"spec": {"data": "t", "layers": [{"mark": "point",
      "encodings": {"x": {"field": "a"}, "y": {"field": "b"}, "color": {"field": "c"}}}]},
      "data": {"t": {"floats": {"a": )" +
         a + R"(, "b": )" + b + R"(, "c": )" + c + "}}}}";
}

struct WholeCase {
  std::string name;
  std::string size;  // at --times 1
  std::function<std::string(std::size_t)> request;
  bool gif = false;
};

std::vector<WholeCase> whole_cases() {
  return {
      {"layers_of_points", "1,000 point layers over 100,000 rows", layers_of_points},
      {"layers_of_bins", "1,000 bar * bin layers, bins = 1,000,000, 2 rows",
       [](std::size_t k) { return layers_of_bins(k, "bar"); }},
      {"layers_of_steps", "1,000 step * bin layers, bins = 1,000,000, 2 rows",
       [](std::size_t k) { return layers_of_bins(k, "step"); }},
      {"page_of_scatters", "380 cells, each 100,000 points", page_of_scatters},
      {"page_of_layouts", "20 cells, each a 5,000-node layout", page_of_layouts},
      {"played_layers", "10 played point layers, 600,000 rows, 1,000 levels", played_layers},
      {"gif_249_frames", "GIF: 249 frames 800 x 600, still layer of 1,200 points",
       [](std::size_t k) { return gif_frames(249, 1200 * k); }, true},
      {"gif_125_frames", "GIF: 125 frames 800 x 600, still layer of 1,500 points",
       [](std::size_t k) { return gif_frames(125, 1500 * k); }, true},
      {"gif_600_played", "GIF: 600 frames of 250 points, 800 x 600",
       [](std::size_t k) { return gif_played(600, 250 * k); }, true},
      {"gif_still_smooth", "GIF: 100 frames beside a still smoothed line of 5,000 rows",
       [](std::size_t k) { return gif_still_smooth(100, 5000 * k); }, true},
      {"gif_2000_points", "GIF: 100 frames of 2,000 points, 400 x 300 (must draw)",
       [](std::size_t k) { return gif_played(100, 2000 * k, 400, 300); }, true},
      {"gif_100_points", "GIF: 200 frames of 100 points, 800 x 600 (must draw)",
       [](std::size_t k) { return gif_played(200, 100 * k); }, true},
      {"smooth_band", "smooth_band over 50,000 rows", smooth_band},
      {"crowded_labels", "20,000 repelled labels, crowded", crowded_labels},
      {"coloured_by_texts", "points coloured by 128,000 distinct texts", coloured_by_texts},
      {"boxes_of_one_row", "box * box over 500,000 categories of one row", boxes_of_one_row},
      {"partitioned", "partition, 40 levels over 20,000 rows", partitioned},
      {"flowed", "flow, 80 stages over 15,000 rows", flowed},
      {"salted_page", "380 two-point cells, a 5 MB salt", salted_page},
      {"coloured_scatter", "10,000,000 coloured points (must draw)", coloured_scatter},
  };
}

struct WholeRun {
  double seconds = 0;
  double peak_mb = 0;
  std::size_t out_bytes = 0;
  std::string outcome;
  std::string message;
};

// Runs `cli` on the request in `path`; stops it after `seconds` or past
// `bytes` of address space.
WholeRun whole_run(const std::string& cli, const std::string& path, const std::vector<std::string>& args,
                   double seconds, double gib) {
  WholeRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  const std::string err_path = path + ".err";
  const auto t0 = kiv_bench::Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(path.c_str(), O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(out[0]);
    const rlim_t bytes = static_cast<rlim_t>(gib * 1024 * 1024 * 1024);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(cli.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::vector<char> buf(1 << 20);
  bool stopped = false;
  for (;;) {
    const double left = seconds - kiv_bench::seconds_since(t0);
    if (left <= 0) {
      kill(pid, SIGKILL);
      stopped = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1) <= 0) continue;
    const ssize_t n = read(out[0], buf.data(), buf.size());
    if (n <= 0) break;
    run.out_bytes += static_cast<std::size_t>(n);
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = kiv_bench::seconds_since(t0);
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (stopped)
    run.outcome = "stopped";
  else if (WIFEXITED(status))
    run.outcome = fmt::format("exit {}", WEXITSTATUS(status));
  else
    run.outcome = fmt::format("signal {}", WTERMSIG(status));
  if (FILE* f = std::fopen(err_path.c_str(), "r")) {
    char line[240];
    if (std::fgets(line, sizeof line, f)) run.message = line;
    std::fclose(f);
    while (!run.message.empty() && run.message.back() == '\n') run.message.pop_back();
  }
  std::filesystem::remove(err_path);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli = (std::filesystem::path(argv[0]).parent_path() / "../cli/kiv-cli").string();
  std::size_t times = 1;
  double seconds = 60, gib = 4;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--cli") cli = argv[++i];
    else if (a == "--times") times = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--cases") only = "," + std::string(argv[++i]) + ",";
    else if (a == "--seconds") seconds = std::strtod(argv[++i], nullptr);
    else if (a == "--gib") gib = std::strtod(argv[++i], nullptr);
  }
  const std::string dir = std::filesystem::temp_directory_path() / fmt::format("kiv-bench-whole-{}", getpid());
  std::filesystem::create_directories(dir);
  fmt::print("{:<18} {:>5} {:>9} {:>9} {:>10} {:>9} {:<8} {}\n", "case", "times", "req MB", "seconds", "peak MB",
             "out MB", "outcome", "message");
  for (const WholeCase& c : whole_cases()) {
    if (!only.empty() && only.find("," + c.name + ",") == std::string::npos) continue;
    const std::string path = dir + "/" + c.name + ".json";
    std::size_t request_bytes = 0;
    {
      const std::string request = c.request(times);
      request_bytes = request.size();
      FILE* f = std::fopen(path.c_str(), "w");
      if (!f) return 1;
      std::fwrite(request.data(), 1, request.size(), f);
      std::fclose(f);
    }
    std::vector<std::string> args;
    if (c.gif) args = {"--gif", dir + "/out.gif"};
    const WholeRun r = whole_run(cli, path, args, seconds, gib);
    std::filesystem::remove(path);
    fmt::print("{:<18} {:>5} {:>9.2f} {:>9.2f} {:>10.0f} {:>9.1f} {:<8} {}\n", c.name, times,
               static_cast<double>(request_bytes) / 1e6, r.seconds, r.peak_mb,
               static_cast<double>(r.out_bytes) / 1e6, r.outcome, r.message.substr(0, 160));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
