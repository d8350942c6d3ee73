#include "render/shape.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include "num.h"

namespace kiv::render::shape {

namespace {

constexpr std::size_t kShapeRoom = 256;

num::Fixed shape_f2(double v) { return {v, 2}; }
num::Fixed shape_f3(double v) { return {v, 3}; }

// " stroke=... stroke-width=..." or nothing.
void shape_outline_suffix(std::string& out, const std::optional<Outline>& outline) {
  if (!outline) return;
  fmt::format_to(std::back_inserter(out), FMT_COMPILE(" stroke=\"{}\" stroke-width=\"{}\""), outline->color,
                 shape_f2(outline->width));
}

template <std::size_t N>
void shape_polygon(std::string& out, const std::array<std::pair<double, double>, N>& pts, std::string_view fill,
                   const std::optional<Outline>& outline, double opacity) {
  out += "    <polygon points=\"";
  append_points(out, pts);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("\" fill=\"{}\" fill-opacity=\"{}\""), fill, shape_f3(opacity));
  shape_outline_suffix(out, outline);
  out += "/>\n";
}

}  // namespace

std::uint8_t shape_index(const std::optional<std::string>& name) {
  if (!name) return 0;
  for (std::uint8_t i = 0; i < kShapeCount; ++i)
    if (*name == kShapeNames[i]) return i;
  return 0;
}

void append_points(std::string& out, std::span<const std::pair<double, double>> pts) {
  auto it = std::back_inserter(out);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) out += ' ';
    fmt::format_to(it, FMT_COMPILE("{},{}"), shape_f2(pts[i].first), shape_f2(pts[i].second));
  }
}

std::string points(std::span<const std::pair<double, double>> pts) {
  std::string s;
  s.reserve(pts.size() * 16);
  append_points(s, pts);
  return s;
}

void write_shape(std::string& out, std::uint8_t shape, std::string_view fill, const std::optional<Outline>& outline,
                 double cx, double cy, double r, double opacity) {
  auto it = std::back_inserter(out);
  switch (shape) {
    case 1:
      fmt::format_to(
          it, FMT_COMPILE("    <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" fill-opacity=\"{}\""),
          shape_f2(cx - r), shape_f2(cy - r), shape_f2(2 * r), shape_f2(2 * r), fill, shape_f3(opacity));
      shape_outline_suffix(out, outline);
      out += "/>\n";
      return;
    case 2: {
      const std::array<std::pair<double, double>, 3> pts = {
          {{cx, cy - r}, {cx + 0.866 * r, cy + 0.5 * r}, {cx - 0.866 * r, cy + 0.5 * r}}};
      shape_polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 3: {
      const std::array<std::pair<double, double>, 4> pts = {{{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}};
      shape_polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 4:
      fmt::format_to(
          it,
          FMT_COMPILE(
              "    <path d=\"M {},{} H {} M {},{} V {}\" stroke=\"{}\" stroke-opacity=\"{}\" stroke-width=\"{}\" "
              "stroke-linecap=\"round\" fill=\"none\"/>\n"),
          shape_f2(cx - r), shape_f2(cy), shape_f2(cx + r), shape_f2(cx), shape_f2(cy - r), shape_f2(cy + r), fill,
          shape_f3(opacity), shape_f2(0.55 * r));
      return;
    case 5: {
      std::array<std::pair<double, double>, 10> pts{};
      for (int k = 0; k < 10; ++k) {
        const double a = k * std::numbers::pi / 5 - std::numbers::pi / 2;
        const double rad = k % 2 == 0 ? r : 0.381966 * r;
        pts[static_cast<std::size_t>(k)] = {cx + std::cos(a) * rad, cy + std::sin(a) * rad};
      }
      shape_polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 6: {
      constexpr double c = 0.8660254037844386;
      const double v = 0.38 * r;
      const double b = v / c;
      const std::array<std::pair<double, double>, 9> pts = {{
          {cx - c * r - 0.5 * v, cy - 0.5 * r + c * v},
          {cx - c * r + 0.5 * v, cy - 0.5 * r - c * v},
          {cx, cy - b},
          {cx + c * r - 0.5 * v, cy - 0.5 * r - c * v},
          {cx + c * r + 0.5 * v, cy - 0.5 * r + c * v},
          {cx + c * b, cy + 0.5 * b},
          {cx + v, cy + r},
          {cx - v, cy + r},
          {cx - c * b, cy + 0.5 * b},
      }};
      shape_polygon(out, pts, fill, outline, opacity);
      return;
    }
    default: {
      // The common glyph of large scatters: formatted on the stack and
      // appended once (growing the document a few bytes at a time is dear).
      char buf[kShapeRoom];
      const auto res =
          fmt::format_to_n(buf, kShapeRoom, FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\" fill-opacity=\"{}\""),
                           shape_f2(cx), shape_f2(cy), shape_f2(r), fill, shape_f3(opacity));
      if (res.size <= kShapeRoom) {
        out.append(buf, res.size);
      } else {
        fmt::format_to(it, FMT_COMPILE("    <circle cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\" fill-opacity=\"{}\""),
                       shape_f2(cx), shape_f2(cy), shape_f2(r), fill, shape_f3(opacity));
      }
      shape_outline_suffix(out, outline);
      out += "/>\n";
    }
  }
}

}  // namespace kiv::render::shape
