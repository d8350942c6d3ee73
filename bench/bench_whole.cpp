// Whole requests, each generated, piped through the built kiv-cli in a
// process of its own and reported with its wall time, peak memory (the
// child's maximum resident set), output bytes (standard output, or the GIF
// written), exit code and first message. A child past the time or memory
// given is stopped and reported so.
//
//   bench_whole [--cli path] [--times N] [--cases a,b] [--honest] [--seconds S] [--gib G] [--list]
//   bench_whole --calibrate [--cli path] [--cases Kind,Kind] [--runs N]
//
// Five sets of cases, each chosen by its name in --cases:
//   table   requests of valid figures that once were refused, ran for minutes
//           or filled gigabytes: each must be drawn within about 10 s and 2 GB,
//           or refused within about 10 s with exit 1 and one message, at its
//           size and at --times 10;
//   honest  figures that must draw (at --times 1) under about 10 s and 2 GB;
//           --honest runs these alone;
//   earlier requests of the kinds that once ran for minutes or filled gigabytes;
//   holes   valid figures of a few kilobytes to a few megabytes whose work
//           once escaped the meter (ran for minutes or filled gigabytes
//           before it stopped them, if it did): each must be drawn within
//           about 10 s and 2 GB, or refused within about 10 s with exit 1 and
//           one message, at its size and at --times 10;
//   proportionate  honest figures whose work is in proportion to their
//           data, refused once though they drew before the meter: each must
//           draw (at --times 1), under about 10 s and 2 GB.
// A case is also chosen by its own name, or by the name of its table row
// (a row the issue states in several shapes has a case for each).
//
// --times scales each case's dominant size (rows, layers, panels, frames,
// cells, bins or bytes, as each case says) by N. The flags column marks a
// run past 10 s or 2 GB, and loudly (!!) a figure that must draw and did
// not, an exit code the case does not allow, a refusal of more than one line
// or with output, and a GIF left behind by a refusal. The exit code is 1 when
// any case was marked loudly. --list prints the chosen cases and runs none.
//
// --calibrate measures the meter's weights on this machine instead: for each
// kind of charge (work/meter.h `Kind`; --cases chooses them by name) it runs
// a request shape whose work is mostly of that kind, at a large size and at
// a tiny one (the baseline, so that fixed costs cancel), each with the
// meter's counts reported (KIV_METER_REPORT=1), and prints the difference in
// CPU time (user and system, from wait4) per piece counted of the kind; then
// the same less what the other kinds counted in the difference cost at their
// weights (a unit taken as a nanosecond), and that over the kind's weight:
// nanoseconds of CPU per unit, about 1 when the weight is right. "whole" is
// the difference's CPU time over all the units it charged, every kind at its
// weight: what a request of the shape spends a unit, which the kind's own
// reading leaves to the other kinds' weights. "share" is the kind's part of
// the units the difference charged. A kind may have several shapes (one row
// each); a shape whose table grows with n is measured against the big
// request refused by the checker instead of the tiny one. --runs N takes the
// least CPU time of N runs of each request.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "work/meter.h"

namespace {

using kiv_bench::Mix;

// ---- Tables, written straight into the request ----

// One column: its values are appended one by one when the request is written.
struct Column {
  std::string name;
  std::size_t rows = 0;
  std::function<void(std::string&, std::size_t)> write;
  bool text = false;
};

Column num(std::string name, std::size_t rows, std::function<double(std::size_t)> at) {
  return {.name = std::move(name), .rows = rows,
          .write = [at = std::move(at)](std::string& out, std::size_t i) {
            fmt::format_to(std::back_inserter(out), "{}", at(i));
          }};
}

Column txt(std::string name, std::size_t rows, std::function<std::string(std::size_t)> at) {
  return {.name = std::move(name), .rows = rows,
          .write = [at = std::move(at)](std::string& out, std::size_t i) {
            out += '"';
            out += at(i);
            out += '"';
          },
          .text = true};
}

// i modulo n, as a number, or as a text after `prefix`.
Column cycle(std::string name, std::size_t rows, std::size_t n) {
  return num(std::move(name), rows, [n](std::size_t i) { return static_cast<double>(i % n); });
}
Column cycle(std::string name, std::size_t rows, std::size_t n, std::string prefix) {
  return txt(std::move(name), rows, [n, prefix](std::size_t i) { return prefix + std::to_string(i % n); });
}

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::string levels = {};  // the table's "levels" map, written as it stands (e.g. by `declared`)
};

// A "levels" map declaring `n` levels, prefix0 .. prefix(n-1), of the text
// column `column`.
std::string declared(std::string_view column, std::size_t n, std::string_view prefix) {
  std::string out = fmt::format(R"({{"{}": [)", column);
  for (std::size_t i = 0; i < n; ++i) fmt::format_to(std::back_inserter(out), R"({}"{}{}")", i ? "," : "", prefix, i);
  return out + "]}";
}

// Uniform over [0, 100), or roughly normal around 0 (within 50), two
// decimals each.
Column uniform(std::string name, std::size_t rows, Mix& mix) {
  return num(std::move(name), rows, [&mix](std::size_t) { return std::round(mix.next() * 1e4) / 100; });
}
Column normal(std::string name, std::size_t rows, Mix& mix) {
  return num(std::move(name), rows, [&mix](std::size_t) { return std::round(mix.bell() * 2500) / 100; });
}

// x uniform and y normal, and any more columns.
Table points(std::string name, std::size_t rows, Mix& mix, std::vector<Column> more = {}) {
  std::vector<Column> columns{uniform("x", rows, mix), normal("y", rows, mix)};
  for (Column& c : more) columns.push_back(std::move(c));
  return {std::move(name), std::move(columns)};
}

// `{"spec": spec, "data": {tables}` + tail + `}`, the columns written in place.
std::string request(std::string_view spec, const std::vector<Table>& tables, std::string_view tail = "") {
  std::string out = R"({"spec": )";
  out += spec;
  out += R"(, "data": {)";
  for (std::size_t t = 0; t < tables.size(); ++t) {
    fmt::format_to(std::back_inserter(out), R"({}"{}": {{)", t ? ", " : "", tables[t].name);
    for (const bool text : {false, true}) {
      bool first = true;
      for (const Column& c : tables[t].columns) {
        if (c.text != text) continue;
        if (first)
          fmt::format_to(std::back_inserter(out), R"({}"{}": {{)", text && out.back() != '{' ? ", " : "",
                         text ? "strings" : "floats");
        fmt::format_to(std::back_inserter(out), R"({}"{}": [)", first ? "" : ", ", c.name);
        for (std::size_t i = 0; i < c.rows; ++i) {
          if (i) out += ',';
          c.write(out, i);
        }
        out += ']';
        first = false;
      }
      if (!first) out += '}';
    }
    if (!tables[t].levels.empty())
      fmt::format_to(std::back_inserter(out), R"({}"levels": {})", out.back() == '{' ? "" : ", ", tables[t].levels);
    out += '}';
  }
  out += '}';
  out += tail;
  return out + "}";
}

// ---- Figures ----

// `{"mark": mark, "encodings": {...}, rest}`; `bindings` as "x=a y=b".
std::string layer(std::string_view mark, std::string_view bindings, std::string_view rest = "") {
  std::string enc;
  for (std::size_t at = 0; at < bindings.size();) {
    const std::size_t end = std::min(bindings.find(' ', at), bindings.size());
    const std::string_view b = bindings.substr(at, end - at);
    const std::size_t eq = b.find('=');
    fmt::format_to(std::back_inserter(enc), R"({}"{}": {{"field": "{}"}})", enc.empty() ? "" : ", ", b.substr(0, eq),
                   b.substr(eq + 1));
    at = end + 1;
  }
  return fmt::format(R"({{"mark": "{}", "encodings": {{{}}}{}{}}})", mark, enc, rest.empty() ? "" : ", ", rest);
}

std::string repeat(std::size_t n, std::string_view each) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) (s += i ? "," : "") += each;
  return s;
}

// A plot of table `data` (none when empty) with its layers and more keys.
std::string plot(std::string_view data, std::string_view layers, std::string_view extra = "") {
  return fmt::format(R"({{{}{}{}"layers": [{}]}})", data.empty() ? "" : fmt::format(R"("data": "{}", )", data), extra,
                     extra.empty() ? "" : ", ", layers);
}

std::size_t side(std::size_t n) { return static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n)))); }

// A plot's keys that split it into `panels` facet panels by the text column
// f, wrapped square and given room for 100 x 80 px a panel (the default
// 800 x 600 leaves no room for a few hundred panels).
std::string facets(std::size_t panels) {
  const std::size_t wrap = side(panels), rows = (panels + wrap - 1) / wrap;
  return fmt::format(R"("facet": {{"col": "f", "wrap": {}}}, "theme": {{"width": {}, "height": {}}})", wrap, 100 * wrap,
                     80 * rows);
}

std::string theme(int width, int height) {
  return fmt::format(R"("theme": {{"width": {}, "height": {}}})", width, height);
}

// A page of `cells`, in rows of `per_row` beside one another.
std::string page(const std::vector<std::string>& cells, std::size_t per_row) {
  std::string rows;
  for (std::size_t done = 0; done < cells.size(); done += per_row) {
    std::string row;
    for (std::size_t c = done; c < std::min(cells.size(), done + per_row); ++c)
      (row += c > done ? "," : "") += cells[c];
    (rows += done ? "," : "") += R"({"arrange": "beside", "cells": [)" + row + "]}";
  }
  return R"({"arrange": "below", "cells": [)" + rows + "]}";
}

// `n` copies of a 200 x 150 plot, in rows as nearly square as rows of one
// length allow (plots below each other must ask for one width).
std::string page_of(std::size_t n, std::string_view data, std::string_view layers, std::string_view extra = "") {
  std::size_t per_row = std::max<std::size_t>(1, std::min(n, side(n)));
  while (n % per_row) --per_row;
  const std::string more = std::string(extra) + (extra.empty() ? "" : ", ") + theme(200, 150);
  return page(std::vector<std::string>(n, plot(data, layers, more)), per_row);
}

// How `multiplied` repeats the work of one layer.
enum class Over { Layers, Panels, Frames, Cells };

// `n` times the work of `heavy` (a layer reading table h, or none): as n
// copies of it in one plot; in each of n facet panels (by m's text column f)
// or n play frames (by m's column p) of a table m of one row a panel or
// frame, marked by a point bound as `marker` at x = y = its number, where h
// has no f or p, so that heavy is drawn in every one; or in each of n page
// cells.
std::string multiplied(Over over, std::size_t n, std::string_view heavy, const Table& h, std::string_view extra = "",
                       std::string_view marker = "x=x y=y") {
  std::vector<Table> tables;
  if (!h.columns.empty()) tables.push_back(h);
  if (over == Over::Layers) return request(plot("h", repeat(n, heavy), extra), tables);
  if (over == Over::Cells) return request(page_of(n, "h", heavy, extra), tables);
  const bool panels = over == Over::Panels;
  tables.push_back({"m", {cycle("x", n, n), cycle("y", n, n), panels ? cycle("f", n, n, "f") : cycle("p", n, n)}});
  const std::string layers =
      layer("point", std::string(marker) + (panels ? "" : " play=p")) + (heavy.empty() ? "" : ",") + std::string(heavy);
  const std::string keys = panels ? facets(n) + (extra.empty() ? "" : ", ") + std::string(extra) : std::string(extra);
  return request(plot("m", layers, keys), tables);
}

// The heavy layers and their tables.
constexpr std::string_view kOnH = R"("data": "h")";
// A plot's key that draws it on a globe.
constexpr std::string_view kGlobe = R"("coord": {"globe": {}})";

// Crowded labels: x and y on a grid of 0.01 over [0, 1], each label its own
// text ("L" and its number, or `chars` of one letter).
Table labels(std::size_t rows, Mix& mix, std::size_t chars = 0) {
  auto at = [&mix](std::size_t) { return std::round(mix.next() * 100) / 100; };
  return {"h", {num("x", rows, at), num("y", rows, at), txt("l", rows, [chars](std::size_t i) {
                  return chars ? std::string(chars, static_cast<char>('a' + i % 26)) : "L" + std::to_string(i);
                })}};
}
const std::string kRepel = layer("text", "x=x y=y label=l", R"("transforms": ["repel"], "data": "h")");
const std::string kText = layer("text", "x=x y=y label=l", kOnH);
const std::string kSmoothBand = layer("ribbon", "x=x y=y", R"("transforms": ["smooth_band"], "data": "h")");
const std::string kSmooth = layer("line", "x=x y=y", R"("transforms": ["smooth"], "data": "h")");

// A sine and its noise over x = 0, 1, ... ; the rows a fitted curve reads.
Table curve(std::size_t rows, Mix& mix, std::vector<Column> more = {}) {
  std::vector<Column> columns{cycle("x", rows, rows), num("y", rows, [&mix](std::size_t i) {
                                return std::round((std::sin(static_cast<double>(i) * 1e-3) + mix.bell()) * 100) / 100;
                              })};
  for (Column& c : more) columns.push_back(std::move(c));
  return {"h", std::move(columns)};
}

// A region's keys: a polygon of `vertices` around a circle over x and y.
std::string region(std::size_t vertices) {
  std::string path;
  for (std::size_t v = 0; v < vertices; ++v) {
    const double a = 2 * std::numbers::pi * static_cast<double>(v) / static_cast<double>(vertices);
    fmt::format_to(std::back_inserter(path), "{}[{:.4f}, {:.4f}]", v ? ", " : "", 50 + 40 * std::cos(a),
                   30 * std::sin(a));
  }
  return R"("region": {"x": "x", "y": "y", "path": [)" + path + "]}";
}

// A GIF's figure: `frames` play frames of `per_frame` points each.
std::string played(std::size_t frames, std::size_t per_frame, Mix& mix, std::string_view extra = "") {
  return request(plot("t", layer("point", "x=x y=y play=p"), extra),
                 {points("t", frames * per_frame, mix, {cycle("p", frames * per_frame, frames)})});
}

// A network of `nodes` nodes: a random tree, then random edges between
// distinct nodes up to `edges`.
Table links(std::size_t nodes, std::size_t edges, Mix& mix) {
  const auto from = [nodes](std::size_t i) { return i + 1 < nodes ? i + 1 : i % nodes; };
  return {"g",
          {txt("a", edges, [from](std::size_t i) { return "n" + std::to_string(from(i)); }),
           txt("b", edges, [nodes, from, &mix](std::size_t i) {
             return "n" +
                    std::to_string(i + 1 < nodes ? mix.below(i + 1) : (from(i) + 1 + mix.below(nodes - 1)) % nodes);
           })}};
}
const std::string kLayout = R"("transforms": ["layout"], "layout": {"from": "a", "to": "b"})";
constexpr std::string_view kNetwork = R"("coord": {"network": {}})";

std::string page_of_networks(std::size_t cells, std::size_t nodes, Mix& mix) {
  return request(page_of(cells, "g", layer("point", "", kLayout), kNetwork), {links(nodes, nodes - 1, mix)});
}

// `levels` text columns l0.. of a few values each, and a number v.
Table level_columns(std::size_t rows, std::size_t levels, Mix& mix, std::string& names) {
  Table t{"h", {num("v", rows, [&mix](std::size_t) { return 1.0 + static_cast<double>(mix.below(100)); })}};
  names = "[";
  for (std::size_t l = 0; l < levels; ++l) {
    fmt::format_to(std::back_inserter(names), R"({}"l{}")", l ? ", " : "", l);
    t.columns.push_back(
        txt(fmt::format("l{}", l), rows, [&mix](std::size_t) { return "v" + std::to_string(mix.below(4)); }));
  }
  names += "]";
  return t;
}

// A 6 x 6 scatter matrix page over six columns of `rows` rows.
std::string scatter_matrix(std::size_t rows, Mix& mix) {
  std::vector<Column> columns;
  std::vector<std::string> cells;
  for (int i = 0; i < 6; ++i) {
    columns.push_back(
        num(fmt::format("c{}", i), rows, [&mix](std::size_t) { return std::round(mix.bell() * 1e4) / 100; }));
    for (int j = 0; j < 6; ++j)
      cells.push_back(plot("t", layer("point", fmt::format("x=c{} y=c{}", j, i)), theme(200, 150)));
  }
  return request(page(cells, 6), {{"t", std::move(columns)}});
}

// 200 play frames in 20 facet panels over `rows` points.
std::string played_in_panels(std::size_t rows, Mix& mix) {
  return request(plot("t", layer("point", "x=x y=y play=p"), facets(20)),
                 {points("t", rows, mix, {cycle("f", rows, 20, "f"), cycle("p", rows, 200)})});
}

// A plot's keys that split it into a grid of `cols` x `rows` facet panels by
// the text columns f and g, with 60 x 50 px a panel.
std::string grid(std::size_t cols, std::size_t rows) {
  return fmt::format(R"("facet": {{"col": "f", "row": "g"}}, "theme": {{"width": {}, "height": {}}})", 60 * cols + 100,
                     50 * rows + 100);
}

// `words` words of text, as a JSON string's contents.
std::string words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) (out += i ? " " : "") += "w" + std::to_string(i % 1000);
  return out;
}

// 100,000 (xN) declared levels of a colour column c holding 2,000 of them
// over 100,000 rows, drawn as `mark` * `transform`.
std::string levels_groups(std::size_t k, std::string_view mark, std::string_view transform, Mix& mix) {
  const std::size_t rows = 100000;
  Table t = points("h", rows, mix, {cycle("c", rows, 2000, "c")});
  t.columns[0] = cycle("x", rows, 50);
  t.levels = declared("c", 100000 * k, "c");
  // A density reads x alone.
  const std::string_view bindings = transform == "density" ? "x=y color=c" : "x=x y=y color=c";
  return request(plot("h", layer(mark, bindings, fmt::format(R"("transforms": ["{}"])", transform))), {t});
}

// 400 facet panels x 1,000 play frames x 1,000 point layers over 1,000 rows
// (xN), the play levels declared or not.
std::string empty_cuts(std::size_t k, bool declare, Mix& mix) {
  const std::size_t rows = 1000 * k;
  Table t = points("h", rows, mix, {cycle("f", rows, 400, "f"), cycle("p", rows, 1000, "p")});
  if (declare) t.levels = declared("p", 1000, "p");
  return request(plot("h", repeat(1000, layer("point", "x=x y=y play=p")), facets(400)), {t});
}

// Two rows 999 apart: at a bin width of 0.001, 999,000 bins, inside the
// most one axis may have.
Table two_rows() {
  return {"h", {num("x", 2, [](std::size_t i) { return 999.0 * static_cast<double>(i); })}};
}

// The request with whitespace put after every comma (the rest at its end)
// until it is `bytes` long.
std::string padded(std::string req, std::size_t bytes) {
  const std::size_t commas = static_cast<std::size_t>(std::count(req.begin(), req.end(), ','));
  const std::size_t each = bytes > req.size() && commas ? (bytes - req.size()) / commas : 0;
  std::string out;
  out.reserve(std::max(bytes, req.size()));
  for (const char c : req) {
    out += c;
    if (c == ',') out.append(each, ' ');
  }
  if (out.size() < bytes) out.append(bytes - out.size(), ' ');
  return out;
}

// ---- Cases ----

enum class Expect { DrawnOrRefused, MustDraw, MustRefuse };  // exit 0 or 1; 0; 2

struct WholeCase {
  std::string name;
  std::string set;  // "table", "honest", "earlier", "holes" or "proportionate"
  std::string row;  // the table row it is a shape of (its name when it is the only one)
  std::string what;
  std::function<std::string(std::size_t, Mix&)> request;  // at --times N, from a fresh stream
  Expect expect = Expect::DrawnOrRefused;
  std::vector<std::string> args = {};  // "GIF" stands for a GIF path of the run's own
};

const std::vector<std::string> kGif{"--gif", "GIF"};
const std::vector<std::string> kGifScale2{"--gif", "GIF", "--scale", "2"};
const std::vector<std::string> kGifScale21{"--gif", "GIF", "--scale", "2.1"};

std::vector<WholeCase> whole_cases() {
  using E = Expect;
  std::vector<WholeCase> cases{
      // ---- The table's rows ----
      {.name = "zone_text_axis", .set = "table", .row = "",
       .what = "zone * bin of 4 rows, x in 6,000 bins (xN: bins), y a text column of 2 values",
       .request = [](std::size_t k, Mix&) {
         return request(plot("t", layer("zone", "x=x y=g",
                                        fmt::format(R"("transforms": ["bin"], "bin": {{"bins": {}}})", 6000 * k))),
                        {{"t", {cycle("x", 4, 4), cycle("g", 4, 2, "g")}}});
       },
       .expect = E::MustDraw},
      {.name = "path_6m", .set = "table", .row = "", .what = "one path of 6,000,000 rows (xN: rows)",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("t", layer("path", "x=x y=y")), {points("t", 6000000 * k, mix)});
       },
       .expect = E::MustDraw},
      // The issue's 47 MB request padded to 121 MB: ours is padded in the same
      // ratio, with spaces after every comma.
      {.name = "path_padded", .set = "table", .row = "", .what = "path_6m padded with spaces to 121/47 of its size",
       .request = [](std::size_t k, Mix& mix) {
         std::string r = request(plot("t", layer("path", "x=x y=y")), {points("t", 6000000 * k, mix)});
         const std::size_t bytes = r.size() * 121 / 47;
         return padded(std::move(r), bytes);
       },
       .expect = E::MustDraw},
      {.name = "played_scatter_1000_levels", .set = "table", .row = "",
       .what = "one played scatter, 1,250,000 rows (xN) over 1,000 levels",
       .request = [](std::size_t k, Mix& mix) { return played(1000, 1250 * k, mix); }, .expect = E::MustDraw},
      {.name = "repel_layers", .set = "table", .row = "",
       .what = "100 text * repel layers (xN) of 20,000 labels over one table",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 100 * k, kRepel, labels(20000, mix));
       }},
      {.name = "smooth_band_layers", .set = "table", .row = "", .what = "3 smooth_band layers (xN) over 50,000 rows",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 3 * k, kSmoothBand, curve(50000, mix));
       }},
      {.name = "still_beside_region_frames", .set = "table", .row = "",
       .what = "a still layer of 20,000 points (xN) beside 1,000 one-point play frames, and a region",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 1000, layer("point", "x=x y=y", kOnH), points("h", 20000 * k, mix), region(4));
       }},
      {.name = "still_beside_frames_3d", .set = "table", .row = "",
       .what = "still_beside_region_frames in a 3-D space, no region",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 1000, layer("point", "x=x y=y z=y", kOnH), points("h", 20000 * k, mix),
                           R"("coord": {"space": {}})", "x=x y=y z=y");
       }},
      {.name = "box_layers_numeric_x", .set = "table", .row = "",
       .what = "60 box layers over 20,000 distinct numeric x (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 60, layer("box", "x=x y=y", kOnH),
                           {"h", {cycle("x", 20000 * k, 20000 * k), normal("y", 20000 * k, mix)}});
       }},
      {.name = "line_density_groups", .set = "table", .row = "",
       .what = "100 line * density layers, 4,000 colour groups (xN) of 2 rows",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 100, layer("line", "x=y color=g", R"("transforms": ["density"], "data": "h")"),
                           points("h", 8000 * k, mix, {cycle("g", 8000 * k, 4000 * k, "g")}));
       }},
      {.name = "bin_layers_on_y", .set = "table", .row = "",
       .what = "40 bar * bin(width = 0.001) layers (xN) over two rows, binned on y",
       .request = [](std::size_t k, Mix&) {
         return multiplied(Over::Layers, 40 * k,
                           layer("bar", "y=x", R"("transforms": ["bin"], "bin": {"width": 0.001})"), two_rows());
       }},
      {.name = "bin_layers_plot_x", .set = "table", .row = "bin_layers_on_y",
       .what = "bin_layers_on_y binned on x, bound at plot level",
       .request = [](std::size_t k, Mix&) {
         return multiplied(Over::Layers, 40 * k, layer("bar", "", R"("transforms": ["bin"], "bin": {"width": 0.001})"),
                           two_rows(), R"("channels": {"x": {"field": "x"}})");
       }},
      // The labels' own table has no facet column: each is drawn in every panel.
      {.name = "labels_20kb_in_panels", .set = "table", .row = "",
       .what = "100 labels of 20 KB in each of 600 facet panels (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Panels, 600 * k, kText, labels(100, mix, 20000));
       }},
      // The issue names no level counts: 10 panels by 10 frames.
      {.name = "point_layers_faceted_played", .set = "table", .row = "",
       .what = "1,000 point layers over one 1,000,000-row table (xN), in 10 panels and 10 frames by text columns",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 1000000 * k;
         return request(plot("t", repeat(1000, layer("point", "x=x y=y play=p")), facets(10)),
                        {points("t", rows, mix, {cycle("f", rows, 10, "f"), cycle("p", rows, 10, "p")})});
       }},
      {.name = "still_facets_gif", .set = "table", .row = "",
       .what = "a still plot of 401 facet panels (xN) sent with --gif: exit 2",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y"), facets(401 * k)),
                        {points("t", 401 * k, mix, {cycle("f", 401 * k, 401 * k, "f")})});
       },
       .expect = E::MustRefuse, .args = kGif},
      {.name = "gif_100x2000", .set = "table", .row = "",
       .what = "a GIF of 100 frames of 2,000 points (xN) at 400 x 300",
       .request = [](std::size_t k, Mix& mix) { return played(100, 2000 * k, mix, theme(400, 300)); },
       .expect = E::MustDraw, .args = kGif},
      {.name = "gif_200x100_800x600", .set = "table", .row = "",
       .what = "a GIF of 200 frames of 100 points (xN) at 800 x 600",
       .request = [](std::size_t k, Mix& mix) { return played(200, 100 * k, mix); }, .expect = E::DrawnOrRefused,
       .args = kGif},
      // The issue names no point count: 8,000 a frame makes its 7.9 MB.
      {.name = "gif_60_scale2", .set = "table", .row = "",
       .what = "a GIF of 60 frames of 8,000 points (xN) at --scale 2",
       .request = [](std::size_t k, Mix& mix) { return played(60, 8000 * k, mix); }, .expect = E::DrawnOrRefused,
       .args = kGifScale2},
      {.name = "page_two_networks", .set = "table", .row = "",
       .what = "a page of 2 cells (xN), each laying out a 5,000-node network",
       .request = [](std::size_t k, Mix& mix) { return page_of_networks(2 * k, 5000, mix); }},
      {.name = "page_four_networks", .set = "table", .row = "page_two_networks",
       .what = "a page of 4 cells (xN), each a 4,500-node network",
       .request = [](std::size_t k, Mix& mix) { return page_of_networks(4 * k, 4500, mix); }},
      {.name = "scatter_matrix_page", .set = "table", .row = "",
       .what = "a 6 x 6 scatter matrix page of 150,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) { return scatter_matrix(150000 * k, mix); }},
      {.name = "played_faceted_rows", .set = "table", .row = "",
       .what = "200 play frames in 20 facet panels over 500,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) { return played_in_panels(500000 * k, mix); }},
      {.name = "repel_in_panels", .set = "table", .row = "",
       .what = "20,000 repelled labels in each of 40 facet panels (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Panels, 40 * k, kRepel, labels(20000, mix)); }},
      {.name = "repel_in_cells", .set = "table", .row = "repel_in_panels",
       .what = "20,000 repelled labels in each of 20 page cells (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Cells, 20 * k, kRepel, labels(20000, mix)); }},
      {.name = "repel_in_frames", .set = "table", .row = "repel_in_panels",
       .what = "20,000 still repelled labels beside 40 play frames (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Frames, 40 * k, kRepel, labels(20000, mix)); }},
      {.name = "smooth_band_in_groups", .set = "table", .row = "smooth_band_multiplied",
       .what = "smooth_band over 50,000 rows in each of 5 groups (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(
             Over::Layers, 1, layer("ribbon", "x=x y=y color=g", R"("transforms": ["smooth_band"], "data": "h")"),
             curve(250000 * k, mix,
                   {txt("g", 250000 * k, [](std::size_t i) { return "g" + std::to_string(i / 50000); })}));
       }},
      {.name = "smooth_band_in_layers", .set = "table", .row = "smooth_band_multiplied",
       .what = "smooth_band over 50,000 rows in 20 layers (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 20 * k, kSmoothBand, curve(50000, mix));
       }},
      {.name = "smooth_band_in_panels", .set = "table", .row = "smooth_band_multiplied",
       .what = "smooth_band over 50,000 rows in 20 facet panels (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Panels, 20 * k, kSmoothBand, curve(50000, mix));
       }},
      {.name = "smooth_band_in_cells", .set = "table", .row = "smooth_band_multiplied",
       .what = "smooth_band over 50,000 rows in 10 page cells (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Cells, 10 * k, kSmoothBand, curve(50000, mix));
       }},
      {.name = "smooth_band_in_frames", .set = "table", .row = "smooth_band_multiplied",
       .what = "smooth_band over 50,000 rows, a still layer beside 20 play frames (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 20 * k, kSmoothBand, curve(50000, mix));
       }},
      // Contours are traced by path * density; group splits the estimate.
      {.name = "contour_groups", .set = "table", .row = "",
       .what = "path * density, 100 contour levels over 2,000 groups (xN) of 3 rows",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(
             Over::Layers, 1,
             layer("path", "x=x y=y group=g", R"("transforms": ["density"], "density": {"levels": 100}, "data": "h")"),
             points("h", 6000 * k, mix, {cycle("g", 6000 * k, 2000 * k, "g")}));
       }},
      // The issue names no row count: 10 rows a panel.
      {.name = "zone_density_panels", .set = "table", .row = "",
       .what = "zone * density in 800 facet panels (xN) of 10 rows",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t panels = 800 * k;
         return request(plot("t", layer("zone", "x=x y=y", R"("transforms": ["density"])"), facets(panels)),
                        {points("t", 10 * panels, mix, {cycle("f", 10 * panels, panels, "f")})});
       }},
      {.name = "bins_per_group", .set = "table", .row = "",
       .what = "bar * bin, 1,000,000 bins in each of 80 colour groups (xN) of one row",
       .request = [](std::size_t k, Mix&) {
         return multiplied(
             Over::Layers, 1,
             layer("bar", "x=x color=g", R"("transforms": ["bin"], "bin": {"bins": 1000000}, "data": "h")"),
             {"h", {cycle("x", 80 * k, 80 * k), cycle("g", 80 * k, 80 * k, "g")}});
       }},
      {.name = "label_1mb_in_panels", .set = "table", .row = "",
       .what = "a 1 MB label in each of 1,500 facet panels (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Panels, 1500 * k, kText, labels(1, mix, 1000000));
       }},
      // A region, as in still_beside_region_frames, has the still label drawn
      // in every frame.
      {.name = "label_1mb_in_frames", .set = "table", .row = "label_1mb_in_panels",
       .what = "a 1 MB still label beside 1,500 play frames (xN), a region",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 1500 * k, kText, labels(1, mix, 1000000), region(4));
       }},
      {.name = "region_100k_vertices_panels", .set = "table", .row = "",
       .what = "a 100,000-vertex region over 400 facet panels (xN) of one point",
       .request = [](std::size_t k, Mix&) { return multiplied(Over::Panels, 400 * k, "", {}, region(100000)); }},
      // The issue names no row counts for these four.
      {.name = "layers_of_smooth", .set = "table", .row = "",
       .what = "1,000 line * smooth layers over one table of 50,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, kSmooth, curve(50000 * k, mix));
       }},
      {.name = "layers_of_density", .set = "table", .row = "layers_of_smooth",
       .what = "1,000 area * density (1-D) layers over 50,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("area", "x=y", R"("transforms": ["density"], "data": "h")"),
                           curve(50000 * k, mix));
       }},
      {.name = "layers_of_density_2d", .set = "table", .row = "layers_of_smooth",
       .what = "1,000 zone * density (2-D) layers over 10,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("zone", "x=x y=y", R"("transforms": ["density"], "data": "h")"),
                           points("h", 10000 * k, mix));
       }},
      // Clustering stops at 1,000 categories: N scales each one's profile.
      {.name = "layers_of_cluster", .set = "table", .row = "layers_of_smooth",
       .what = "1,000 zone * cluster layers, 1,000 categories over a profile of 10 entries (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 10000 * k;
         return multiplied(Over::Layers, 1000,
                           layer("zone", "x=c y=p color=v",
                                 R"("transforms": ["cluster"], "cluster": {"value": "v", "over": "p"}, "data": "h")"),
                           {"h",
                            {num("v", rows, [&mix](std::size_t) { return std::round(mix.next() * 1e4) / 100; }),
                             txt("c", rows, [](std::size_t i) { return "c" + std::to_string(i % 1000); }),
                             txt("p", rows, [](std::size_t i) { return "p" + std::to_string(i / 1000); })}});
       }},
      {.name = "gif_still_smooth_25", .set = "table", .row = "gif_still_smooth_frames",
       .what = "a GIF: a still smooth layer over 1,500 rows beside 25 frames (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Frames, 25 * k, kSmooth, curve(1500, mix)); },
       .expect = E::DrawnOrRefused, .args = kGif},
      {.name = "gif_still_smooth_100", .set = "table", .row = "gif_still_smooth_frames",
       .what = "gif_still_smooth_25 beside 100 frames (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Frames, 100 * k, kSmooth, curve(1500, mix)); },
       .expect = E::DrawnOrRefused, .args = kGif},
      {.name = "gif_600_frames", .set = "table", .row = "", .what = "a GIF of 600 frames of 250 points (xN)",
       .request = [](std::size_t k, Mix& mix) { return played(600, 250 * k, mix); }, .expect = E::DrawnOrRefused,
       .args = kGif},

      // ---- Holes: valid figures whose work once escaped the meter ----
      {.name = "page_bins_16x1000", .set = "holes", .row = "",
       .what = "a page of 16 cells x 1,000 bar * bin layers over one 500,000-row table (xN: rows)",
       .request = [](std::size_t k, Mix& mix) {
         return request(page_of(16, "h", repeat(1000, layer("bar", "x=x", R"("transforms": ["bin"])"))),
                        {{"h", {uniform("x", 500000 * k, mix)}}});
       }},
      {.name = "dodge_equal_values", .set = "holes", .row = "",
       .what = "point * dodge, 8,000 equal values (xN) in one slot, 2 colours, 100,000 px wide, size 0.5",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 8000 * k;
         return request(
             plot("h", layer("point", "x=c y=v color=g", R"("transforms": ["dodge"], "style": {"size": 0.5})"),
                  theme(100000, 600)),
             {{"h", {cycle("c", rows, 1, "c"), cycle("v", rows, 1), cycle("g", rows, 2, "g")}}});
       }},
      {.name = "dodge_100k_categories", .set = "holes", .row = "",
       .what = "point * dodge, 100,000 categories (xN) of 4 rows, 2 colours",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t cats = 100000 * k;
         const std::size_t rows = 4 * cats;
         return request(plot("h", layer("point", "x=c y=v color=g", R"("transforms": ["dodge"])")),
                        {{"h", {cycle("c", rows, cats, "c"), normal("v", rows, mix), cycle("g", rows, 2, "g")}}});
       }},
      {.name = "line_layers_unsorted", .set = "holes", .row = "",
       .what = "1,000 line layers over one 500,000-row table (xN: rows), x unsorted",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("line", "x=x y=y", kOnH), points("h", 500000 * k, mix));
       }},
      {.name = "partition_layers_bad_one", .set = "holes", .row = "",
       .what = "999 zone * partition layers over 100,000 rows (xN), one more naming a missing column: exit 2",
       .request = [](std::size_t k, Mix& mix) {
         std::string names;
         Table t = level_columns(100000 * k, 2, mix, names);
         const std::string zone =
             layer("zone", "x=v", R"("transforms": ["partition"], "partition": {"levels": )" + names + "}");
         return request(plot("h", repeat(999, zone) + "," + layer("zone", "x=missing")), {t});
       },
       .expect = E::MustRefuse},
      {.name = "partition_layers_300", .set = "holes", .row = "partition_layers_bad_one",
       .what = "300 zone * partition layers over 100,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         std::string names;
         Table t = level_columns(100000 * k, 2, mix, names);
         return request(
             plot("h", repeat(300, layer("zone", "x=v",
                                         R"("transforms": ["partition"], "partition": {"levels": )" + names + "}"))),
             {t});
       }},
      {.name = "page_smooth_40x1000", .set = "holes", .row = "",
       .what = "a page of 40 cells x 1,000 line * smooth layers over 100,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return request(page_of(40, "h", repeat(1000, layer("line", "x=x y=y", R"("transforms": ["smooth"])"))),
                        {curve(100000 * k, mix)});
       }},
      {.name = "mean_layers_distinct_x", .set = "holes", .row = "",
       .what = "1,000 point * mean layers over 200,000 distinct x (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("point", "x=x y=y", R"("transforms": ["mean"], "data": "h")"),
                           curve(200000 * k, mix));
       }},
      {.name = "wide_table_other_x", .set = "holes", .row = "",
       .what = "300 point layers over a table of 43 columns x 20,000 rows (xN), one layer with another x",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 20000 * k;
         Table t{"h", {}};
         for (int c = 0; c < 43; ++c) t.columns.push_back(uniform(fmt::format("c{}", c), rows, mix));
         return request(plot("h", repeat(299, layer("point", "x=c0 y=c1")) + "," + layer("point", "x=c2 y=c1")), {t});
       }},
      {.name = "grid_unread_levels", .set = "holes", .row = "",
       .what = "20 x 20 facet panels x 3 layers, one unread text column of 100,000 declared levels (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 4000;
         Table t = points("h", rows, mix,
                          {cycle("f", rows, 20, "f"),
                           txt("g", rows, [](std::size_t i) { return "g" + std::to_string(i / 20 % 20); }),
                           cycle("u", rows, 100, "u")});
         t.levels = declared("u", 100000 * k, "u");
         return request(plot("h", repeat(3, layer("point", "x=x y=y")), grid(20, 20)), {t});
       }},
      {.name = "levels_groups_mean", .set = "holes", .row = "",
       .what = "100,000 declared levels (xN) of a colour column of 2,000 groups, point * mean",
       .request = [](std::size_t k, Mix& mix) { return levels_groups(k, "point", "mean", mix); }},
      {.name = "levels_groups_density", .set = "holes", .row = "levels_groups_mean",
       .what = "levels_groups_mean as line * density", .request = [](std::size_t k, Mix& mix) {
         return levels_groups(k, "line", "density", mix);
       }},
      {.name = "levels_groups_smooth", .set = "holes", .row = "levels_groups_mean",
       .what = "levels_groups_mean as line * smooth", .request = [](std::size_t k, Mix& mix) {
         return levels_groups(k, "line", "smooth", mix);
       }},
      {.name = "grid_frames_levels", .set = "holes", .row = "",
       .what = "10 x 10 facet panels x 1,000 play frames of a column of 1,000 declared levels (xN: its rows)",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 1000 * k;
         Table t{"h",
                 {cycle("x", rows, 7), cycle("y", rows, 11), cycle("f", rows, 10, "f"),
                  txt("g", rows, [](std::size_t i) { return "g" + std::to_string(i / 10 % 10); }),
                  cycle("p", rows, 1000, "p")}};
         t.levels = declared("p", 1000, "p");
         return request(plot("h", layer("point", "x=x y=y play=p"), grid(10, 10)), {t});
       }},
      {.name = "empty_cuts", .set = "holes", .row = "",
       .what = "400 facet panels x 1,000 play frames x 1,000 point layers over a table of 1,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) { return empty_cuts(k, false, mix); }},
      {.name = "empty_cuts_declared", .set = "holes", .row = "empty_cuts",
       .what = "empty_cuts with its 1,000 play levels declared", .request = [](std::size_t k, Mix& mix) {
         return empty_cuts(k, true, mix);
       }},
      {.name = "line_layers_200k", .set = "holes", .row = "",
       .what = "1,000 line layers over 200,000 rows (xN), x in order",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("line", "x=x y=y", kOnH), curve(200000 * k, mix));
       }},
      {.name = "stacked_bins_groups", .set = "holes", .row = "",
       .what = "bar * bin * stack, 1,000,000 bins x 30 colour groups (xN) of one row",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 30 * k;
         return request(
             plot("h", layer("bar", "x=x color=g", R"("transforms": ["bin", "stack"], "bin": {"bins": 1000000})")),
             {{"h", {cycle("x", rows, rows), cycle("g", rows, rows, "g")}}});
       }},
      {.name = "ribbon_range_layers", .set = "holes", .row = "",
       .what = "100 ribbon * range layers over 100,000 rows (xN), x of 10,000 values unsorted",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 100, layer("ribbon", "x=x y=y", R"("transforms": ["range"], "data": "h")"),
                           points("h", 100000 * k, mix));
       }},
      {.name = "density_layers_100k", .set = "holes", .row = "",
       .what = "1,000 area * density (1-D) layers over 100,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("area", "x=x", R"("transforms": ["density"], "data": "h")"),
                           {"h", {normal("x", 100000 * k, mix)}});
       }},
      {.name = "smooth_band_ceiling", .set = "holes", .row = "",
       .what = "one smooth_band layer of 50,000 rows, the checker's ceiling (xN: layers)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Layers, k, kSmoothBand, curve(50000, mix)); }},
      {.name = "gif_title_words", .set = "holes", .row = "",
       .what = "GIF: a title of 6,000 words (xN) over 2 frames of a point",
       .request = [](std::size_t k, Mix&) {
         return request(plot("h", layer("point", "x=x y=x play=x"), R"("title": ")" + words(6000 * k) + "\""),
                        {{"h", {cycle("x", 2, 2)}}});
       },
       .args = kGif},
      {.name = "gif_label_words", .set = "holes", .row = "gif_title_words",
       .what = "GIF: a text label of 6,000 words (xN) in 2 frames",
       .request = [](std::size_t k, Mix&) {
         const std::string label = words(6000 * k);
         return request(plot("h", layer("text", "x=x y=x label=l play=x")),
                        {{"h", {cycle("x", 2, 2), txt("l", 2, [&label](std::size_t) { return label; })}}});
       },
       .args = kGif},
      {.name = "gif_wide_bars", .set = "holes", .row = "",
       .what = "GIF: 10,000 bars (xN) a frame at --scale 6, 2 frames, each bar a fifth of the frame",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 20000 * k;
         return request(plot("h", layer("bar", "x=c y=v play=p")),
                        {{"h", {cycle("c", rows, 5, "c"), num("v", rows, [](std::size_t) { return 1.0; }),
                                cycle("p", rows, 2)}}});
       },
       .args = {"--gif", "GIF", "--scale", "6"}},
      {.name = "gif_huge_points", .set = "holes", .row = "gif_wide_bars",
       .what = "GIF: points of size 100,000, 100 a frame (xN), 20 frames",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 2000 * k;
         return request(plot("h", layer("point", "x=x y=y play=p", R"("style": {"size": 100000})")),
                        {points("h", rows, mix, {cycle("p", rows, 20)})});
       },
       .args = kGif},
      {.name = "gif_brushed_grid", .set = "holes", .row = "",
       .what = "GIF: a brushed 20 x 20 facet grid, 20 frames, 16,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 16000 * k;
         return request(plot("h", layer("point", "x=x y=y play=p"),
                             grid(20, 20) + R"(, "brush": [{"field": "x", "at": [20, 60]}])"),
                        {points("h", rows, mix,
                                {cycle("f", rows, 20, "f"),
                                 txt("g", rows, [](std::size_t i) { return "g" + std::to_string(i / 20 % 20); }),
                                 cycle("p", rows, 20)})});
       },
       .args = kGif},

      // ---- Proportionate: honest figures whose work is in proportion to their data ----
      {.name = "prop_played_panels", .set = "proportionate", .row = "",
       .what = "200 play frames in 20 facet panels over 500,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) { return played_in_panels(500000 * k, mix); }, .expect = E::MustDraw},
      {.name = "prop_scatter_matrix", .set = "proportionate", .row = "",
       .what = "a 6 x 6 scatter matrix page of 150,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) { return scatter_matrix(150000 * k, mix); }, .expect = E::MustDraw},
      {.name = "prop_gif_60x5000", .set = "proportionate", .row = "",
       .what = "a GIF of 60 frames of 5,000 points (xN) at 400 x 300, --scale 2",
       .request = [](std::size_t k, Mix& mix) { return played(60, 5000 * k, mix, theme(400, 300)); },
       .expect = E::MustDraw, .args = kGifScale2},
      // Frames of 2.1 million pixels: the quantiser's buffers for each are
      // past the C allocator's mapping threshold.
      {.name = "prop_gif_40_scale_2_1", .set = "proportionate", .row = "",
       .what = "a GIF of 40 frames (xN) of 100 points at --scale 2.1",
       .request = [](std::size_t k, Mix& mix) { return played(40 * k, 100, mix); }, .expect = E::MustDraw,
       .args = kGifScale21},

      // ---- Honest figures that must draw ----
      {.name = "honest_scatter_10m", .set = "honest", .row = "",
       .what = "a scatter of 10,000,000 points (xN) coloured by a number",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 10000000 * k;
         return request(plot("t", layer("point", "x=x y=y color=c")),
                        {points("t", rows, mix,
                                {num("c", rows, [&mix](std::size_t) { return std::round(mix.next() * 1e3) / 100; })})});
       },
       .expect = E::MustDraw},
      {.name = "honest_facets_60", .set = "honest", .row = "", .what = "60 facet panels of 20,000 points (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 1200000 * k;
         return request(plot("t", layer("point", "x=x y=y"), facets(60)),
                        {points("t", rows, mix, {cycle("f", rows, 60, "f")})});
       },
       .expect = E::MustDraw},
      {.name = "honest_frames_300", .set = "honest", .row = "", .what = "300 play frames of 5,000 points (xN) as SVG",
       .request = [](std::size_t k, Mix& mix) { return played(300, 5000 * k, mix); }, .expect = E::MustDraw},
      // The issue names no cell: each a scatter of one 20,000-row table.
      {.name = "honest_page_60", .set = "honest", .row = "",
       .what = "a page of 60 cells, each a scatter of one 20,000-row table (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return request(page_of(60, "t", layer("point", "x=x y=y")), {points("t", 20000 * k, mix)});
       },
       .expect = E::MustDraw},
      {.name = "honest_lines_200", .set = "honest", .row = "", .what = "200 line series (xN) of 5,000 points",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 1000000 * k;
         return request(plot("t", layer("line", "x=x y=y color=g")),
                        {{"t", {cycle("x", rows, 5000), normal("y", rows, mix), txt("g", rows, [](std::size_t i) {
                                  return "s" + std::to_string(i / 5000);
                                })}}});
       },
       .expect = E::MustDraw},
      // The issue names no row count: 1,000,000 rows.
      {.name = "honest_heatmap_1000", .set = "honest", .row = "",
       .what = "a 1,000 x 1,000 heatmap of zone * bin over 1,000,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("t", layer("zone", "x=x y=y", R"("transforms": ["bin"], "bin": {"bins": 1000})")),
                        {points("t", 1000000 * k, mix)});
       },
       .expect = E::MustDraw},
      {.name = "honest_repel_5000", .set = "honest", .row = "", .what = "5,000 repelled labels (xN)",
       .request = [](std::size_t k, Mix& mix) { return multiplied(Over::Layers, 1, kRepel, labels(5000 * k, mix)); },
       .expect = E::MustDraw},
      // A layout stops at 5,000 nodes: N scales the edges among the 3,000.
      {.name = "honest_network_3000", .set = "honest", .row = "",
       .what = "a 3,000-node network of 2,999 edges (xN), edges and points laid out",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("g", layer("edge", "", kLayout) + "," + layer("point", "", kLayout), kNetwork),
                        {links(3000, 2999 * k, mix)});
       },
       .expect = E::MustDraw},
      // The issue names no row count: 1,000,000 rows.
      {.name = "honest_histogram_100k", .set = "honest", .row = "",
       .what = "a histogram of 100,000 bins over 1,000,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("t", layer("bar", "x=x", R"("transforms": ["bin"], "bin": {"bins": 100000})")),
                        {points("t", 1000000 * k, mix)});
       },
       .expect = E::MustDraw},
      {.name = "honest_box_5000", .set = "honest", .row = "", .what = "a box plot of 5,000 categories of 20 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 100000 * k;
         return request(plot("t", layer("box", "x=c y=y")), {points("t", rows, mix, {cycle("c", rows, 5000, "k")})});
       },
       .expect = E::MustDraw},
      {.name = "honest_smooth_band_20", .set = "honest", .row = "",
       .what = "ribbon * smooth_band over 20 colour groups of 5,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t per = 5000 * k;
         return multiplied(Over::Layers, 1,
                           layer("ribbon", "x=x y=y color=g", R"("transforms": ["smooth_band"], "data": "h")"),
                           curve(20 * per, mix,
                                 {txt("g", 20 * per, [per](std::size_t i) { return "g" + std::to_string(i / per); })}));
       },
       .expect = E::MustDraw},
      {.name = "honest_region_1000", .set = "honest", .row = "",
       .what = "a scatter of 1,000,000 points (xN) with a region of 1,000 vertices",
       .request = [](std::size_t k, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y"), region(1000)), {points("t", 1000000 * k, mix)});
       },
       .expect = E::MustDraw},

      {.name = "honest_globe_tracks", .set = "honest", .row = "",
       .what = "200 paths (xN) of 5,000 places on the facing side of a globe, each 0.03 degrees from the last",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 1000000 * k;
         return request(plot("t", layer("path", "x=x y=y group=g"), kGlobe),
                        {{"t", {num("x", rows, [](std::size_t i) { return static_cast<double>(i % 5000) * 0.03 - 75; }),
                                num("y", rows, [](std::size_t i) { return static_cast<double>(i / 5000 % 200) * 0.6 - 60; }),
                                txt("g", rows, [](std::size_t i) { return "s" + std::to_string(i / 5000); })}}});
       },
       .expect = E::MustDraw},
      {.name = "honest_globe_zones", .set = "honest", .row = "",
       .what = "1,000 closed zone outlines (xN) of 100 corners on a globe",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 101000 * k;
         // Each outline's last row repeats its first, closing it.
         const auto at = [](std::size_t i, bool lat) {
           const std::size_t z = i / 101 % 1000;
           const double a = 2 * std::numbers::pi * static_cast<double>(i % 101 % 100) / 100;
           return lat ? static_cast<double>(z / 40) * 4 - 50 + std::sin(a)
                      : static_cast<double>(z % 40) * 4 - 80 + std::cos(a);
         };
         return request(plot("t", layer("zone", "x=x y=y group=g"), kGlobe),
                        {{"t", {num("x", rows, [at](std::size_t i) { return at(i, false); }),
                                num("y", rows, [at](std::size_t i) { return at(i, true); }),
                                txt("g", rows, [](std::size_t i) { return "z" + std::to_string(i / 101); })}}});
       },
       .expect = E::MustDraw},

      // ---- Requests of the kinds that once ran for minutes or filled gigabytes ----
      {.name = "layers_of_points", .set = "earlier", .row = "", .what = "1,000 point layers over 100,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Layers, 1000, layer("point", "x=x y=y", kOnH), points("h", 100000 * k, mix));
       }},
      {.name = "layers_of_bins", .set = "earlier", .row = "",
       .what = "1,000 bar * bin layers, bins = 1,000,000 (xN), 2 rows",
       .request = [](std::size_t k, Mix&) {
         return multiplied(
             Over::Layers, 1000,
             layer("bar", "x=x",
                   fmt::format(R"("transforms": ["bin"], "bin": {{"bins": {}}}, "data": "h")", 1000000 * k)),
             {"h", {cycle("x", 2, 2)}});
       }},
      {.name = "page_of_scatters", .set = "earlier", .row = "", .what = "380 cells, each 100,000 points (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Cells, 380, layer("point", "x=x y=y", kOnH), points("h", 100000 * k, mix));
       }},
      {.name = "page_of_layouts", .set = "earlier", .row = "", .what = "20 cells (xN), each a 5,000-node layout",
       .request = [](std::size_t k, Mix& mix) { return page_of_networks(20 * k, 5000, mix); }},
      {.name = "played_layers", .set = "earlier", .row = "",
       .what = "10 played point layers, 600,000 rows (xN), 1,000 levels",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 600000 * k;
         return request(plot("t", repeat(10, layer("point", "x=x y=y play=p"))),
                        {points("t", rows, mix, {cycle("p", rows, 1000)})});
       }},
      {.name = "gif_249_frames", .set = "earlier", .row = "",
       .what = "GIF: 249 frames 800 x 600, still layer of 1,200 points (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 249, layer("point", "x=x y=y", kOnH), points("h", 1200 * k, mix));
       },
       .expect = E::DrawnOrRefused, .args = kGif},
      {.name = "gif_at_ceilings", .set = "earlier", .row = "",
       .what = "GIF: 125 frames 800 x 600, still layer of 1,500 points (xN)",
       .request = [](std::size_t k, Mix& mix) {
         return multiplied(Over::Frames, 125, layer("point", "x=x y=y", kOnH), points("h", 1500 * k, mix));
       },
       .expect = E::DrawnOrRefused, .args = kGif},
      {.name = "coloured_by_texts", .set = "earlier", .row = "",
       .what = "points coloured by 128,000 distinct texts (xN)",
       .request = [](std::size_t k, Mix& mix) {
         const std::size_t rows = 128000 * k;
         return request(plot("t", layer("point", "x=x y=x color=c")),
                        {points("t", rows, mix, {cycle("c", rows, rows, "c")})});
       }},
      {.name = "boxes_of_one_row", .set = "earlier", .row = "",
       .what = "box * box over 500,000 categories (xN) of one row",
       .request = [](std::size_t k, Mix&) {
         const std::size_t rows = 500000 * k;
         return request(plot("t", layer("box", "x=c y=v", R"("transforms": ["box"])")),
                        {{"t", {cycle("v", rows, 89), cycle("c", rows, rows, "k")}}});
       }},
      {.name = "partitioned", .set = "earlier", .row = "", .what = "partition, 40 levels over 20,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         std::string names;
         Table t = level_columns(20000 * k, 40, mix, names);
         return request(
             plot("h", layer("zone", "x=v", R"("transforms": ["partition"], "partition": {"levels": )" + names + "}")),
             {t});
       }},
      {.name = "flowed", .set = "earlier", .row = "", .what = "flow, 80 stages over 15,000 rows (xN)",
       .request = [](std::size_t k, Mix& mix) {
         std::string names;
         Table t = level_columns(15000 * k, 80, mix, names);
         return request(
             plot("h", layer("ribbon", "y=v", R"("transforms": ["flow"], "flow": {"stages": )" + names + "}")), {t});
       }},
      {.name = "salted_page", .set = "earlier", .row = "", .what = "380 two-point cells, a 5 MB salt (xN)",
       .request = [](std::size_t k, Mix&) {
         return request(page_of(380, "h", layer("point", "x=x y=x")), {{"h", {cycle("x", 2, 2)}}},
                        R"(, "salt": ")" + std::string(5000000 * k, 's') + "\"");
       }},
  };
  for (WholeCase& c : cases)
    if (c.row.empty()) c.row = c.name;
  return cases;
}

// ---- Running ----

// Writes `text` to the file at `path`; false when it cannot be opened.
bool written(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

// How the meter's report line (KIV_METER_REPORT=1) begins.
constexpr std::string_view kMeterLine = "kiv-meter: ";

struct WholeRun {
  double seconds = 0;
  double cpu_seconds = 0;  // the child's user and system time
  double peak_mb = 0;
  std::size_t out_bytes = 0;
  std::string outcome;
  int exit_code = -1;
  std::vector<std::string> messages;
};

// Runs `cli` on the request in `path`; stops it after `seconds` or past
// `gib` of address space. With `meter_report`, the child reports its meter's
// counts (KIV_METER_REPORT=1), kept whole among its messages.
WholeRun whole_run(const std::string& cli, const std::string& path, const std::vector<std::string>& args,
                   double seconds, double gib, bool meter_report = false) {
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
    const rlimit limit{.rlim_cur = bytes, .rlim_max = bytes};
    setrlimit(RLIMIT_AS, &limit);
    if (meter_report) setenv("KIV_METER_REPORT", "1", 1);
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
    pollfd p{.fd = out[0], .events = POLLIN, .revents = 0};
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
  const auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.cpu_seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
  if (stopped) {
    run.outcome = "stopped";
  } else if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
    run.outcome = fmt::format("exit {}", run.exit_code);
  } else {
    run.outcome = fmt::format("signal {}", WTERMSIG(status));
  }
  if (FILE* f = std::fopen(err_path.c_str(), "r")) {
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
      if (c != '\n') {
        if (line.size() < 240 || line.starts_with(kMeterLine)) line += static_cast<char>(c);
        continue;
      }
      run.messages.push_back(line);
      line.clear();
    }
    if (!line.empty()) run.messages.push_back(line);
    std::fclose(f);
  }
  std::filesystem::remove(err_path);
  return run;
}

// What the run's outcome says against the case: the loud marks begin "!!".
std::vector<std::string> whole_flags(const WholeCase& c, const WholeRun& r, std::size_t times, bool gif_left) {
  std::vector<std::string> flags;
  const Expect expect = times > 1 && c.expect == Expect::MustDraw ? Expect::DrawnOrRefused : c.expect;
  if (expect == Expect::MustDraw && r.exit_code != 0) flags.push_back("!!MUST-DRAW-FAILED");
  if (expect == Expect::MustRefuse && r.exit_code != 2) flags.push_back("!!WANT-EXIT-2");
  if (expect == Expect::DrawnOrRefused && r.exit_code != 0 && r.exit_code != 1) flags.push_back("!!" + r.outcome);
  if (r.exit_code == 1 && (r.messages.size() != 1 || r.out_bytes)) flags.push_back("!!refusal-not-one-line");
  if (gif_left) flags.push_back("!!gif-left");
  if (r.seconds > 10) flags.push_back(">10s");
  if (r.peak_mb > 2048) flags.push_back(">2GB");
  return flags;
}

// ---- Calibration: nanoseconds of CPU per unit, kind by kind ----

// A request shape whose work is mostly of one kind, at a size n.
struct Shape {
  kiv::work::Kind kind;
  std::string what;
  std::function<std::string(std::size_t, Mix&)> request;
  std::size_t big = 0;   // the size measured
  std::size_t tiny = 0;  // the baseline: the same shape with its fixed costs and next to no work
  std::vector<std::string> args = {};
  // When set, the baseline is the big request itself with one layer more that
  // names a missing column, refused by the checker once every layer is
  // checked: its table is read and checked as the big run's is, so that the
  // difference is the drawing's work alone, not the reading of a table that
  // grows with n.
  bool refused_baseline = false;
};

// A layer naming a column no table holds: the checker's Error refuses the
// request (exit 2) once it has checked every layer.
const std::string kMissing = R"({"mark": "point", "encodings": {"x": {"field": "kiv_missing"}}})";

// `request` with kMissing put first among the first plot's layers.
std::string refused(std::string request) {
  const std::string_view key = R"("layers": [)";
  const std::size_t at = request.find(key);
  if (at != std::string::npos) request.insert(at + key.size(), kMissing + ",");
  return request;
}

// `n` point layers over table h whose x is limited to a range that holds
// every value: the checker weighs each row of each against the limits.
std::string limited_points(std::size_t n) {
  return repeat(n, R"({"mark": "point", "encodings": {"x": {"field": "x", "limits": [-1000, 1000]}, "y": {"field": "y"}}, "data": "h"})");
}

// Table h of `rows` rows: x and y, and `count` number columns a0.. of
// uniform values (or texts of `levels` values, when given).
Table wide(std::size_t rows, std::size_t count, Mix& mix, std::size_t levels = 0) {
  Table t = points("h", rows, mix);
  for (std::size_t c = 0; c < count; ++c) {
    const std::string name = fmt::format("a{}", c);
    if (levels)
      t.columns.push_back(txt(name, rows, [&mix, levels](std::size_t) { return "v" + std::to_string(mix.below(levels)); }));
    else
      t.columns.push_back(uniform(name, rows, mix));
  }
  return t;
}

// `n` layers, each `make(i, j)` for the i-th and j-th of `count` columns
// (pairs in order, the first n of them).
std::string pairs(std::size_t n, std::size_t count, const std::function<std::string(std::size_t, std::size_t)>& make) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) (out += k ? "," : "") += make(k / count % count, k % count);
  return out;
}

// A page of the plot of table h with `layers` beside a plot of kMissing: the
// checker answers every question of the first, then the second's Error
// refuses the page before anything is drawn (a plot's last checks are
// asked only of a plot without an Error).
std::string checked_only(std::string_view layers) {
  return fmt::format(R"({{"arrange": "beside", "cells": [{}, {}]}})", plot("h", layers), plot("h", kMissing));
}

std::vector<Shape> calibration_shapes() {
  using K = kiv::work::Kind;
  const auto zone = [](std::string_view transform) {
    return layer("zone", "x=x y=y", fmt::format(R"("transforms": ["{}"], "data": "h")", transform));
  };
  return {
      {.kind = K::RowsCut, .what = "n play frames x 400 facet panels x 20 point layers over 1,000 rows, most cuts empty",
       .request = [](std::size_t n, Mix& mix) {
         Table t = points("h", 1000, mix, {cycle("f", 1000, 400, "f"), cycle("p", 1000, n, "p")});
         return request(plot("h", repeat(20, layer("point", "x=x y=y play=p")), facets(400)), {t});
       },
       .big = 200, .tiny = 1},
      {.kind = K::CellsKept, .what = "n rows cut into 2 facet panels, 6 columns read, x limited to a few rows",
       .request = [](std::size_t n, Mix& mix) {
         Table t = points("h", n, mix, {cycle("f", n, 2, "f"), cycle("c", n, 5, "c"), cycle("s", n, 7),
                                        cycle("o", n, 3)});
         return request(
             plot("h",
                  R"({"mark": "point", "encodings": {"x": {"field": "x", "limits": [99.99, 1000]}, "y": {"field": "y"}, )"
                  R"("color": {"field": "c"}, "size": {"field": "s"}, "opacity": {"field": "o"}}})",
                  R"("facet": {"col": "f"})"),
             {t});
       },
       .big = 2000000, .tiny = 2, .refused_baseline = true},
      {.kind = K::Rows, .what = "line * smooth over n groups of 3 rows",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("line", "x=x y=y group=g", R"("transforms": ["smooth"])")),
                        {points("t", 3 * n, mix, {cycle("g", 3 * n, n, "g")})});
       },
       .big = 20000, .tiny = 2, .refused_baseline = true},
      {.kind = K::DocumentBytes, .what = "a scatter of n points",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y")), {points("t", n, mix)});
       },
       .big = 2000000, .tiny = 2, .refused_baseline = true},
      {.kind = K::LayoutPairs, .what = "a network of n nodes laid out",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("g", layer("point", "", kLayout), kNetwork), {links(n, n - 1, mix)});
       },
       .big = 5000, .tiny = 3, .refused_baseline = true},
      {.kind = K::LabelPairs, .what = "n crowded repelled labels",
       .request = [](std::size_t n, Mix& mix) { return multiplied(Over::Layers, 1, kRepel, labels(n, mix)); },
       .big = 20000, .tiny = 2, .refused_baseline = true},
      {.kind = K::WindowSteps, .what = "ribbon * smooth_band over n rows",
       .request = [](std::size_t n, Mix& mix) { return multiplied(Over::Layers, 1, kSmoothBand, curve(n, mix)); },
       .big = 40000, .tiny = 10, .refused_baseline = true},
      {.kind = K::NearestSteps, .what = "line * smooth over n rows",
       .request = [](std::size_t n, Mix& mix) { return multiplied(Over::Layers, 1, kSmooth, curve(n, mix)); },
       .big = 2000000, .tiny = 10, .refused_baseline = true},
      {.kind = K::KernelSteps, .what = "area * density (1-D) over n rows",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, 1, layer("area", "x=x", R"("transforms": ["density"], "data": "h")"),
                           {"h", {normal("x", n, mix)}});
       },
       .big = 1000000, .tiny = 10, .refused_baseline = true},
      {.kind = K::GridKernelSteps, .what = "zone * density (2-D) over n rows",
       .request = [zone](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, 1, zone("density"), points("h", n, mix));
       },
       .big = 1500000, .tiny = 10, .refused_baseline = true},
      {.kind = K::ClusterSteps, .what = "n zone * cluster layers of 1,000 categories over a profile of 2 entries",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, n,
                           layer("zone", "x=c y=p color=v",
                                 R"("transforms": ["cluster"], "cluster": {"value": "v", "over": "p"}, "data": "h")"),
                           {"h",
                            {num("v", 2000, [&mix](std::size_t) { return std::round(mix.next() * 1e4) / 100; }),
                             txt("c", 2000, [](std::size_t i) { return "c" + std::to_string(i % 1000); }),
                             txt("p", 2000, [](std::size_t i) { return "p" + std::to_string(i / 1000); })}});
       },
       .big = 20, .tiny = 1},
      {.kind = K::GridCells, .what = "n zone * bin layers of 2 rows in 1,000 x 1,000 bins",
       .request = [](std::size_t n, Mix&) {
         return multiplied(Over::Layers, n,
                           layer("zone", "x=x y=x", R"("transforms": ["bin"], "bin": {"bins": 1000}, "data": "h")"),
                           {"h", {cycle("x", 2, 2)}});
       },
       .big = 200, .tiny = 1},
      {.kind = K::GridCells, .what = "path * density with 100 contour levels over n groups of 3 rows",
       .request = [](std::size_t n, Mix&) {
         Table t{"h",
                 {num("x", 3 * n, [](std::size_t i) { return static_cast<double>(i % 3) + 0.1 * static_cast<double>(i / 3 % 7); }),
                  num("y", 3 * n, [](std::size_t i) { return static_cast<double>(i * 7 % 5); }),
                  txt("g", 3 * n, [](std::size_t i) { return "g" + std::to_string(i / 3); })}};
         return request(plot("h", layer("path", "x=x y=y group=g",
                                        R"("transforms": ["density"], "density": {"levels": 100})")),
                        {t});
       },
       .big = 200, .tiny = 1, .refused_baseline = true},
      {.kind = K::GifPixels, .what = "a GIF of 2 frames of a point at --scale n/10",
       .request = [](std::size_t, Mix&) {
         return request(plot("h", layer("point", "x=x y=x play=x")), {{"h", {cycle("x", 2, 2)}}});
       },
       .big = 60, .tiny = 1, .args = {"--gif", "GIF", "--scale", "SCALE"}},
      {.kind = K::GifPixels, .what = "a GIF of 2 frames of 2,000 points in 10 colours each at --scale n/10",
       .request = [](std::size_t, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y color=g play=p")),
                        {points("t", 4000, mix, {cycle("g", 4000, 10, "g"), cycle("p", 4000, 2)})});
       },
       .big = 60, .tiny = 1, .args = {"--gif", "GIF", "--scale", "SCALE"}},
      // Every pixel under several see-through fills of many colours: the
      // frame holds many blended colours, the quantiser's costliest case.
      {.kind = K::GifBlendedPixels,
       .what = "a GIF of 2 frames of 500 see-through points of size 20 in 100 colours each at --scale n/10",
       .request = [](std::size_t, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y color=g play=p", R"("style": {"size": 20, "opacity": 0.3})"),
                             theme(400, 400)),
                        {points("t", 1000, mix, {cycle("g", 1000, 100, "g"), cycle("p", 1000, 2)})});
       },
       .big = 40, .tiny = 1, .args = {"--gif", "GIF", "--scale", "SCALE"}},
      // Drawn at a tenth of its size, so that a frame's hundred pixels are
      // next to nothing and what is left is the frame's own cost beside its
      // document's bytes and texts (its axes), which every frame carries.
      {.kind = K::GifFrames, .what = "a GIF of n frames of a point at 100 x 100, --scale 0.1",
       .request = [](std::size_t n, Mix&) {
         return request(plot("h", layer("point", "x=x y=x play=x"), theme(100, 100)), {{"h", {cycle("x", n, n)}}});
       },
       .big = 1000, .tiny = 2, .args = {"--gif", "GIF", "--scale", "0.1"}},
      {.kind = K::GifBytes, .what = "a GIF of 2 frames of n/2 points at 100 x 100",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y play=p"), theme(100, 100)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 200000, .tiny = 2, .args = {"--gif", "GIF"}, .refused_baseline = true},
      {.kind = K::GifPaintedPixels, .what = "a GIF of 2 frames of n/2 points of size 100,000 at 400 x 400",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("point", "x=x y=y play=p", R"("style": {"size": 100000})"), theme(400, 400)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 10000, .tiny = 2, .args = {"--gif", "GIF"}},
      // Opaque, so that the colours their overlaps would blend (charged as
      // blended pixels) do not drown the rows.
      {.kind = K::GifPaintedRows, .what = "a GIF of 2 frames of n/2 opaque upright rules at 800 x 600, --scale 5",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("rule", "x=x play=p", R"("style": {"opacity": 1})")),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 20000, .tiny = 2, .args = {"--gif", "GIF", "--scale", "5"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a path of n/2 steep zigzag steps at 200 x 200, --scale 3",
       .request = [](std::size_t n, Mix&) {
         const double half = static_cast<double>(std::max<std::size_t>(n / 2, 1));
         return request(plot("h", layer("path", "x=x y=y play=p"), theme(200, 200)),
                        {{"h",
                          {num("x", n, [half](std::size_t i) { return static_cast<double>(i / 2) / half * 100; }),
                           num("y", n, [](std::size_t i) { return static_cast<double>(i / 2 % 2) * 100; }),
                           cycle("p", n, 2)}}});
       },
       .big = 40000, .tiny = 4, .args = {"--gif", "GIF", "--scale", "3"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a line of n/2 random values in x order at 400 x 400, --scale 4",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("line", "x=x y=y play=p"), theme(400, 400)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 10000, .tiny = 4, .args = {"--gif", "GIF", "--scale", "4"}},
      // Packed many to a pixel, a line's edges end a hundred or more in each
      // row: the rows are stepped in many more slices.
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a line of n/2 random values in x order at 400 x 400",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("line", "x=x y=y play=p"), theme(400, 400)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 40000, .tiny = 4, .args = {"--gif", "GIF"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a path of n/2 random points, crossing itself, at 400 x 400",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("path", "x=x y=y play=p"), theme(400, 400)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 8000, .tiny = 4, .args = {"--gif", "GIF"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a filled area of n/2 random values in x order at 400 x 400, --scale 3",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("area", "x=x y=y play=p"), theme(400, 400)),
                        {points("t", n, mix, {cycle("p", n, 2)})});
       },
       .big = 20000, .tiny = 4, .args = {"--gif", "GIF", "--scale", "3"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of a filled area of n/2 steep zigzag steps at 400 x 400, --scale 3",
       .request = [](std::size_t n, Mix&) {
         const double half = static_cast<double>(std::max<std::size_t>(n / 2, 1));
         return request(plot("h", layer("area", "x=x y=y play=p"), theme(400, 400)),
                        {{"h",
                          {num("x", n, [half](std::size_t i) { return static_cast<double>(i / 2) / half * 100; }),
                           num("y", n, [](std::size_t i) { return static_cast<double>(i / 2 % 2) * 100; }),
                           cycle("p", n, 2)}}});
       },
       .big = 40000, .tiny = 4, .args = {"--gif", "GIF", "--scale", "3"}},
      {.kind = K::GifStrokeRows, .what = "a GIF of 2 frames of n/2 labels of 5 letters in font size 200 at 700 x 700, --scale 2.8",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("t", layer("text", "x=x y=y label=l play=p", R"("style": {"size": 200})"), theme(700, 700)),
                        {points("t", n, mix,
                                {txt("l", n, [](std::size_t i) { return "L" + std::to_string(1000 + i % 9000); }),
                                 cycle("p", n, 2)})});
       },
       .big = 2000, .tiny = 2, .args = {"--gif", "GIF", "--scale", "2.8"}},
      {.kind = K::GifComposedPixels, .what = "a GIF of 2 frames of a brushed facet grid of n panels",
       .request = [](std::size_t n, Mix& mix) {
         const std::size_t rows = 2 * n;
         return request(plot("h", layer("point", "x=x y=y play=p"),
                             facets(n) + R"(, "brush": [{"field": "x", "at": [20, 60]}])"),
                        {points("h", rows, mix, {cycle("f", rows, n, "f"), cycle("p", rows, 2)})});
       },
       .big = 400, .tiny = 4, .args = {"--gif", "GIF"}},
      {.kind = K::GifTextBytes, .what = "a GIF of 2 frames of n/2 labels of 20 words",
       .request = [](std::size_t n, Mix& mix) {
         const std::string label = words(20);
         return request(plot("t", layer("text", "x=x y=y label=l play=p")),
                        {points("t", n, mix,
                                {txt("l", n, [&label](std::size_t) { return label; }), cycle("p", n, 2)})});
       },
       .big = 4000, .tiny = 2, .args = {"--gif", "GIF"}},
      {.kind = K::RowsDrawn, .what = "a line of n rows, x in order",
       .request = [](std::size_t n, Mix& mix) { return request(plot("h", layer("line", "x=x y=y")), {curve(n, mix)}); },
       .big = 4000000, .tiny = 2, .refused_baseline = true},
      {.kind = K::RowsDrawn, .what = "n/4,000 line layers of 4,000 rows each, x in order",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, n / 4000, layer("line", "x=x y=y", kOnH), curve(4000, mix));
       },
       .big = 3996000, .tiny = 4000},
      // A line of one row draws nothing, but each group still makes its
      // series and its rows' list: the blocks carry most of the units.
      {.kind = K::Blocks, .what = "n/4,000 line layers of 4,000 groups of one row each",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, n / 4000, layer("line", "x=x y=y group=g", kOnH),
                           {"h", {cycle("x", 4000, 7), uniform("y", 4000, mix), cycle("g", 4000, 4000, "g")}});
       },
       .big = 800000, .tiny = 4000},
      // Each cut of each layer in each panel is a small table held until the
      // drawing is done: the heap grows with them, a new page at a time.
      {.kind = K::HeapBytes, .what = "n point layers in 400 facet panels of 10 rows each, every cut held",
       .request = [](std::size_t n, Mix& mix) {
         Table t = points("h", 4000, mix, {cycle("f", 4000, 400, "f")});
         return request(plot("h", repeat(n, layer("point", "x=x y=y")), facets(400)), {t});
       },
       .big = 100, .tiny = 1},
      {.kind = K::DocumentBytes, .what = "n text labels of 12 letters",
       .request = [](std::size_t n, Mix& mix) { return request(plot("h", kText), {labels(n, mix, 12)}); },
       .big = 1000000, .tiny = 2, .refused_baseline = true},
      {.kind = K::DocumentBytes, .what = "n bars, each at its own number on x",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("h", layer("bar", "x=x y=y")), {{"h", {cycle("x", n, n), uniform("y", n, mix)}}});
       },
       .big = 500000, .tiny = 2, .refused_baseline = true},
      {.kind = K::SwarmTests, .what = "point * dodge, n equal values in one slot, 2 colours, 100,000 px wide",
       .request = [](std::size_t n, Mix&) {
         return request(
             plot("h", layer("point", "x=c y=v color=g", R"("transforms": ["dodge"], "style": {"size": 0.5})"),
                  theme(100000, 600)),
             {{"h", {cycle("c", n, 1, "c"), cycle("v", n, 1), cycle("g", n, 2, "g")}}});
       },
       .big = 60000, .tiny = 2, .refused_baseline = true},
      // Lanes wide enough and points small enough that most points find a
      // place among their neighbours instead of being set at the lane's edge.
      {.kind = K::SwarmTests, .what = "point * dodge, n normal values in 10 slots, 2 colours, 100,000 px wide",
       .request = [](std::size_t n, Mix& mix) {
         return request(
             plot("h", layer("point", "x=c y=v color=g", R"("transforms": ["dodge"], "style": {"size": 0.5})"),
                  theme(100000, 600)),
             {{"h", {cycle("c", n, 10, "c"), normal("v", n, mix), cycle("g", n, 2, "g")}}});
       },
       .big = 200000, .tiny = 2, .refused_baseline = true},
      {.kind = K::GifTextSquares, .what = "a GIF of 2 frames with a title of n words",
       .request = [](std::size_t n, Mix&) {
         return request(plot("h", layer("point", "x=x y=x play=x"), R"("title": ")" + words(n) + "\""),
                        {{"h", {cycle("x", 2, 2)}}});
       },
       .big = 1500, .tiny = 1, .args = {"--gif", "GIF"}},
      {.kind = K::GifTextSquares, .what = "a GIF of 2 frames with a text label of n words",
       .request = [](std::size_t n, Mix&) {
         const std::string label = words(n);
         return request(plot("h", layer("text", "x=x y=x label=l play=x")),
                        {{"h", {cycle("x", 2, 2), txt("l", 2, [&label](std::size_t) { return label; })}}});
       },
       .big = 3000, .tiny = 1, .args = {"--gif", "GIF"}},
      {.kind = K::CheckCells, .what = "n point layers over 200,000 rows, x limited (refused)",
       .request = [](std::size_t n, Mix& mix) { return request(checked_only(limited_points(n)), {points("h", 200000, mix)}); },
       .big = 999, .tiny = 1},
      {.kind = K::CheckSortSteps, .what = "n line layers over 20,000 rows, each its own play and x (refused)",
       .request = [](std::size_t n, Mix& mix) {
         Table t = wide(20000, 16, mix);
         for (std::size_t c = 0; c < 16; ++c)
           t.columns.push_back(num(fmt::format("p{}", c), 20000, [&mix](std::size_t) { return 1.0 * mix.below(10); }));
         return request(checked_only(pairs(n, 16,
                                           [](std::size_t i, std::size_t j) {
                                             return layer("line", fmt::format("x=a{} y=y play=p{}", j, i));
                                           })),
                        {t});
       },
       .big = 256, .tiny = 1},
      {.kind = K::CheckSortSteps, .what = "n line layers over 1,000,000 rows, each its own x, unsorted: radix-sorted (refused)",
       .request = [](std::size_t n, Mix& mix) {
         return request(checked_only(pairs(n, 16,
                                           [](std::size_t, std::size_t j) {
                                             return layer("line", fmt::format("x=a{} y=y", j));
                                           })),
                        {wide(1000000, 16, mix)});
       },
       .big = 16, .tiny = 1},
      {.kind = K::CheckKeys, .what = "n line * smooth layers over 50,000 rows, each its own colour and group (refused)",
       .request = [](std::size_t n, Mix& mix) {
         return request(checked_only(pairs(n, 12,
                                           [](std::size_t i, std::size_t j) {
                                             return layer("line", fmt::format("x=x y=y color=a{} group=a{}", i, j + 12),
                                                          R"("transforms": ["smooth"])");
                                           })),
                        {wide(50000, 24, mix, 5)});
       },
       .big = 144, .tiny = 1},
      {.kind = K::CheckKeys, .what = "n point * mean layers over 50,000 distinct x, each its own colour (refused)",
       .request = [](std::size_t n, Mix& mix) {
         Table t = wide(50000, 0, mix);
         t.columns[0] = cycle("x", 50000, 50000);
         for (std::size_t c = 0; c < 40; ++c) t.columns.push_back(cycle(fmt::format("t{}", c), 50000, c + 2, "v"));
         return request(checked_only(pairs(n, 40,
                                           [](std::size_t, std::size_t j) {
                                             return layer("point", fmt::format("x=x y=y color=t{}", j),
                                                          R"("transforms": ["mean"])");
                                           })),
                        {t});
       },
       .big = 40, .tiny = 1},
      {.kind = K::RowsRead, .what = "n bar * bin layers of 10 bins over 200,000 rows",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, n,
                           layer("bar", "x=x", R"("transforms": ["bin"], "bin": {"bins": 10}, "data": "h")"),
                           {"h", {uniform("x", 200000, mix)}});
       },
       .big = 999, .tiny = 1},
      // Each layer sorts all the rows to group them by x, and makes and draws
      // only the 10,000 means.
      {.kind = K::SortSteps, .what = "n point * mean layers over 1,000,000 rows of 10,000 distinct x, unsorted",
       .request = [](std::size_t n, Mix& mix) {
         return multiplied(Over::Layers, n, layer("point", "x=x y=y", R"("transforms": ["mean"], "data": "h")"),
                           {"h", {uniform("x", 1000000, mix), uniform("y", 1000000, mix)}});
       },
       .big = 8, .tiny = 1},
      {.kind = K::SlotsRead, .what = "n frames of a point each over an x axis of 100,000 names",
       .request = [](std::size_t n, Mix&) {
         const std::size_t rows = 100000;
         return request(plot("t", layer("point", "x=c y=y play=p")),
                        {{"t", {cycle("c", rows, rows, "c"), cycle("y", rows, rows), cycle("p", rows, n)}}});
       },
       .big = 1000, .tiny = 1},
      // Rows tens of degrees apart: each leg is bent through a point every
      // 2 degrees of arc, each tested against the horizon and projected.
      {.kind = K::ProjectedPoints, .what = "a path of n rows on a globe, places uniform over 100 x 50 degrees",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("h", layer("path", "x=x y=y"), kGlobe), {points("h", n, mix)});
       },
       .big = 400000, .tiny = 2, .refused_baseline = true},
      // The same coloured by a number: each bent point's segment takes its
      // colour from the ramp.
      {.kind = K::ProjectedPoints, .what = "a path of n rows on a globe coloured by a number column",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("h", layer("path", "x=x y=y color=c"), kGlobe), {points("h", n, mix, {uniform("c", n, mix)})});
       },
       .big = 400000, .tiny = 2, .refused_baseline = true},
      {.kind = K::ProjectedPoints, .what = "n/4 zone rings of 4 rows on a globe, corners uniform over 100 x 50 degrees",
       .request = [](std::size_t n, Mix& mix) {
         return request(plot("h", layer("zone", "x=x y=y group=g"), kGlobe),
                        {points("h", n, mix, {txt("g", n, [](std::size_t i) { return "g" + std::to_string(i / 4); })})});
       },
       .big = 400000, .tiny = 4, .refused_baseline = true},
  };
}

// A run's meter counts by kind name, from its report line.
std::map<std::string, double, std::less<>> meter_counts(const WholeRun& r) {
  std::map<std::string, double, std::less<>> counts;
  for (const std::string& m : r.messages) {
    if (!m.starts_with(kMeterLine)) continue;
    std::size_t at = kMeterLine.size();
    while (at < m.size()) {
      const std::size_t end = std::min(m.find(' ', at), m.size());
      const std::string_view word = std::string_view(m).substr(at, end - at);
      const std::size_t eq = word.find('=');
      if (eq != std::string_view::npos)
        counts[std::string(word.substr(0, eq))] = std::strtod(std::string(word.substr(eq + 1)).c_str(), nullptr);
      at = end + 1;
    }
  }
  return counts;
}

// Runs each shape big and tiny and prints, for its kind, the CPU time the
// difference took per piece counted, less what the other kinds counted in
// it cost at their weights (taken as one nanosecond a unit), and that over
// the kind's weight: nanoseconds of CPU per unit.
int calibrate(const std::string& cli, const std::string& dir, double seconds, double gib, const std::string& only,
              int runs_each) {
  // The shapes are measured past the default allowance: the allowance is
  // lifted (unless the caller set its own) so that every run does its work.
  setenv("KIV_WORK", "1000", 0);
  fmt::print("{:<16} {:>8} {:>12} {:>8} {:>6} {:>9} {:>9} {:>7} {:>6}  {}\n", "kind", "units", "pieces", "CPU s",
             "share", "ns/piece", "net ns", "ns/unit", "whole", "shape (outcome)");
  const std::string gif = dir + "/calibrate.gif";
  for (const Shape& shape : calibration_shapes()) {
    const std::string_view name = kiv::work::kind_name(shape.kind);
    if (!only.empty() && only.find("," + std::string(name) + ",") == std::string::npos) continue;
    WholeRun runs[2];
    for (int big = 0; big < 2; ++big) {
      const bool refusing = !big && shape.refused_baseline;
      const std::size_t n = big || refusing ? shape.big : shape.tiny;
      const std::string path = dir + "/calibrate.json";
      Mix mix;
      if (!written(path, refusing ? refused(shape.request(n, mix)) : shape.request(n, mix))) return 1;
      malloc_trim(0);
      std::vector<std::string> args = shape.args;
      for (std::string& a : args) {
        if (a == "GIF") a = gif;
        if (a == "SCALE") a = fmt::format("{}", static_cast<double>(n) / 10);
      }
      // The least CPU time of the runs: other work on the machine only
      // ever adds to it.
      for (int r = 0; r < runs_each; ++r) {
        WholeRun run = whole_run(cli, path, args, seconds, gib, true);
        if (r == 0 || run.cpu_seconds < runs[big].cpu_seconds) runs[big] = std::move(run);
        std::filesystem::remove(gif);
      }
      std::filesystem::remove(path);
    }
    const auto tiny = meter_counts(runs[0]), big = meter_counts(runs[1]);
    const auto delta = [&](std::string_view kind) {
      const auto a = big.find(kind), b = tiny.find(kind);
      return (a == big.end() ? 0.0 : a->second) - (b == tiny.end() ? 0.0 : b->second);
    };
    const double pieces = delta(name);
    const double weight = kiv::work::units_per(shape.kind);
    double others = 0;
    for (std::size_t k = 0; k < kiv::work::kKinds; ++k) {
      const auto kind = static_cast<kiv::work::Kind>(k);
      if (kind != shape.kind) others += delta(kiv::work::kind_name(kind)) * kiv::work::units_per(kind);
    }
    const double cpu = runs[1].cpu_seconds - runs[0].cpu_seconds;
    const double charged = pieces * weight + others;
    const double share = pieces * weight / charged;
    const double raw = pieces > 0 ? cpu * 1e9 / pieces : 0;
    const double net = pieces > 0 ? (cpu * 1e9 - others) / pieces : 0;
    fmt::print("{:<16} {:>8} {:>12.4g} {:>8.2f} {:>5.0f}% {:>9.3g} {:>9.3g} {:>7.2f} {:>6.2f}  {} ({}; {})\n", name,
               fmt::format("{}", weight), pieces, cpu, share * 100, raw, net, net / weight,
               charged > 0 ? cpu * 1e9 / charged : 0.0, shape.what, runs[0].outcome, runs[1].outcome);
    // What the other kinds charged in the difference, the largest first: a
    // weight is judged against theirs, so a shape's row is read with them.
    std::vector<std::pair<double, std::string_view>> rest;
    for (std::size_t k = 0; k < kiv::work::kKinds; ++k) {
      const auto kind = static_cast<kiv::work::Kind>(k);
      const double units = delta(kiv::work::kind_name(kind)) * kiv::work::units_per(kind);
      if (kind != shape.kind && units > 0.02 * (pieces * weight + others)) rest.emplace_back(units, kiv::work::kind_name(kind));
    }
    std::sort(rest.begin(), rest.end(), std::greater<>());
    std::string beside;
    for (const auto& [units, other] : rest)
      beside += fmt::format(" {} {:.4g} ({:.0f}%)", other, delta(other), units / (pieces * weight + others) * 100);
    if (!beside.empty()) fmt::print("{:<16} others:{}\n", "", beside);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli = (std::filesystem::path(argv[0]).parent_path() / "../cli/kiv-cli").string();
  std::size_t times = 1;
  double seconds = 60, gib = 4;
  std::string only;
  bool list = false, calibrating = false;
  int runs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool valued = i + 1 < argc;
    if (a == "--honest")
      only += ",honest,";
    else if (a == "--list")
      list = true;
    else if (a == "--calibrate")
      calibrating = true;
    else if (a == "--cli" && valued)
      cli = argv[++i];
    else if (a == "--times" && valued)
      times = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--cases" && valued)
      only += "," + std::string(argv[++i]) + ",";
    else if (a == "--runs" && valued)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--seconds" && valued)
      seconds = std::strtod(argv[++i], nullptr);
    else if (a == "--gib" && valued)
      gib = std::strtod(argv[++i], nullptr);
  }
  const auto chosen = [&only](const WholeCase& c) {
    if (only.empty()) return true;
    const std::string names[] = {c.name, c.row, c.set, c.expect == Expect::MustDraw ? "honest" : ""};
    for (const std::string& n : names)
      if (!n.empty() && only.find("," + n + ",") != std::string::npos) return true;
    return false;
  };
  if (list) {
    for (const WholeCase& c : whole_cases())
      if (chosen(c))
        fmt::print("{:<28} {:<8} {:<10} {:<26} {}\n", c.name, c.set,
                   c.expect == Expect::MustDraw     ? "must draw"
                   : c.expect == Expect::MustRefuse ? "exit 2"
                                                    : "drawn/1",
                   c.row, c.what);
    return 0;
  }
  const std::string dir = std::filesystem::temp_directory_path() / fmt::format("kiv-bench-whole-{}", getpid());
  std::filesystem::create_directories(dir);
  if (calibrating) {
    const int code = calibrate(cli, dir, seconds, gib, only, runs);
    std::filesystem::remove_all(dir);
    return code;
  }
  const std::string gif = dir + "/out.gif";
  fmt::print("{:<28} {:>5} {:>9} {:>8} {:>8} {:>9} {:<8} {:<24} {}\n", "case", "times", "req MB", "seconds", "peak MB",
             "out MB", "outcome", "flags", "message");
  std::vector<std::string> loud;
  for (const WholeCase& c : whole_cases()) {
    if (!chosen(c)) continue;
    const std::string path = dir + "/" + c.name + ".json";
    std::size_t request_bytes = 0;
    {
      Mix mix;
      const std::string request = c.request(times, mix);
      request_bytes = request.size();
      if (!written(path, request)) return 1;
    }
    // The child's peak counts what it shares of this process at the fork:
    // hand the request's freed pages back first.
    malloc_trim(0);
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "GIF") a = gif;
    std::filesystem::remove(gif);
    WholeRun r = whole_run(cli, path, args, seconds, gib);
    std::filesystem::remove(path);
    const bool gif_written = std::filesystem::exists(gif);
    if (gif_written) r.out_bytes += std::filesystem::file_size(gif);
    const std::vector<std::string> flags = whole_flags(c, r, times, gif_written && r.exit_code != 0);
    std::string flag_text;
    for (const std::string& f : flags) {
      (flag_text += flag_text.empty() ? "" : ",") += f;
      if (f.starts_with("!!")) loud.push_back(c.name + " " + f);
    }
    fmt::print("{:<28} {:>5} {:>9.2f} {:>8.2f} {:>8.0f} {:>9.2f} {:<8} {:<24} {}\n", c.name, times,
               static_cast<double>(request_bytes) / 1e6, r.seconds, r.peak_mb, static_cast<double>(r.out_bytes) / 1e6,
               r.outcome, flag_text.empty() ? "-" : flag_text,
               r.messages.empty() ? "" : r.messages.front().substr(0, 160));
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  for (const std::string& l : loud) fmt::print("!! {}\n", l);
  return loud.empty() ? 0 : 1;
}
