/*
 * Writes point glyphs as SVG elements and point lists as text. Each writer builds its output in a
 * Text, a small stack buffer that passes full pieces on to the caller's string and must be closed
 * with end(), or its last piece is lost. Since text waits in that buffer, two Text objects must
 * not be pending on one string, or their pieces would land out of order. Shapes made of corners
 * share polygon; the square, cross and circle write their own elements.
 */
#include "render/shape.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "values/num.h"

namespace kiv::render::shape {

namespace {

// One element built in a buffer on the stack and appended to the document in
// one piece: growing a large document a few bytes at a time, or through a
// formatting library's output iterator, is dear. Texts of any length pass
// through; a piece that does not fit sends what is built first. The rest
// reaches the document at end() (which may throw, so it is no destructor's
// work).
class Text {
 public:
  explicit Text(std::string& out) : out_(out) {}
  // at_ points into this object's own buffer, so a copied pointer would still aim at the old one.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  Text& lit(std::string_view s) {
    if (s.size() > room()) {
      flush();
      // Text larger than the whole buffer goes straight to the document. What was built earlier
      // has just been flushed, so the order holds.
      if (s.size() > kRoom) {
        out_.append(s);
        return *this;
      }
    }
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
    return *this;
  }
  Text& fixed(double v, int decimals) {
    // write_fixed gets a bare pointer and no limit, so the room for one number has to be there
    // beforehand.
    if (room() < num::kFixedRoom) flush();
    at_ = num::write_fixed(at_, v, decimals);
    return *this;
  }
  // fixed(v, decimals), taken from `kept` when it holds v's text.
  Text& fixed_kept(double v, int decimals, SharedText::Kept* kept) {
    // A slot records the value but not the decimals, so each slot must be used with one precision
    // throughout.
    if (!kept) return fixed(v, decimals);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Comparing bits rather than values lets a repeated NaN match itself and keeps -0.0 apart from
    // 0.0.
    if (kept->size == 0 || kept->bits != bits) {
      kept->size = static_cast<std::size_t>(num::write_fixed(kept->text, v, decimals) - kept->text);
      kept->bits = bits;
    }
    return lit(std::string_view(kept->text, kept->size));
  }
  Text& f2(double v) { return fixed(v, 2); }
  Text& f3(double v) { return fixed(v, 3); }
  void end() { flush(); }

 private:
  static constexpr std::size_t kRoom = 4 * num::kFixedRoom;
  std::size_t room() const { return static_cast<std::size_t>(buf_ + kRoom - at_); }
  void flush() {
    out_.append(buf_, at_);
    at_ = buf_;
  }
  std::string& out_;
  char buf_[kRoom];
  char* at_ = buf_;
};

// " stroke=... stroke-width=..." or nothing.
void outline_suffix(Text& t, const std::optional<Outline>& outline) {
  // The colour goes out unescaped, as does `fill` in the glyphs, so callers must pass text fit for
  // an attribute.
  if (!outline) return;
  t.lit(" stroke=\"").lit(outline->color).lit("\" stroke-width=\"").f2(outline->width).lit("\"");
}

void put_points(Text& t, std::span<const std::pair<double, double>> pts) {
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The separator comes before each point but the first, so the list has no trailing space.
    if (i) t.lit(" ");
    t.f2(pts[i].first).lit(",").f2(pts[i].second);
  }
}

template <std::size_t N>
void polygon(std::string& out, const std::array<std::pair<double, double>, N>& pts, std::string_view fill,
             const std::optional<Outline>& outline, double opacity) {
  Text t(out);
  t.lit("    <polygon points=\"");
  put_points(t, pts);
  t.lit("\" fill=\"").lit(fill).lit("\" fill-opacity=\"").f3(opacity).lit("\"");
  outline_suffix(t, outline);
  t.lit("/>\n").end();
}

}  // namespace

std::uint8_t shape_index(const std::optional<std::string>& name) {
  if (!name) return 0;
  for (std::uint8_t i = 0; i < kShapeCount; ++i)
    if (*name == grammar::kGlyphNames[i]) return i;
  return 0;
}

void append_points(std::string& out, std::span<const std::pair<double, double>> pts) {
  Text t(out);
  put_points(t, pts);
  t.end();
}

std::string points(std::span<const std::pair<double, double>> pts) {
  std::string s;
  // A guess of 16 bytes per point; longer coordinates merely make the string grow.
  s.reserve(pts.size() * 16);
  append_points(s, pts);
  return s;
}

void write_shape(std::string& out, std::uint8_t shape, std::string_view fill, const std::optional<Outline>& outline,
                 double cx, double cy, double r, double opacity, SharedText* shared) {
  switch (shape) {
    case 1: {
      Text t(out);
      t.lit("    <rect x=\"").f2(cx - r).lit("\" y=\"").f2(cy - r).lit("\" width=\"").f2(2 * r);
      t.lit("\" height=\"").f2(2 * r).lit("\" fill=\"").lit(fill).lit("\" fill-opacity=\"").f3(opacity).lit("\"");
      outline_suffix(t, outline);
      t.lit("/>\n").end();
      return;
    }
    case 2: {
      // An equilateral triangle with its corners at distance r from the centre, 0.866 being the
      // sine of 60 degrees. For r = 10 the corners lie at (0, -10), (8.66, 5) and (-8.66, 5) from
      // the centre.
      const std::array<std::pair<double, double>, 3> pts = {
          {{cx, cy - r}, {cx + 0.866 * r, cy + 0.5 * r}, {cx - 0.866 * r, cy + 0.5 * r}}};
      polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 3: {
      const std::array<std::pair<double, double>, 4> pts = {{{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}};
      polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 4: {
      Text t(out);
      // Two open strokes, so the fill colour and opacity are written as stroke attributes; the
      // round caps reach 0.275 r past each end.
      t.lit("    <path d=\"M ").f2(cx - r).lit(",").f2(cy).lit(" H ").f2(cx + r).lit(" M ").f2(cx).lit(",");
      t.f2(cy - r).lit(" V ").f2(cy + r).lit("\" stroke=\"").lit(fill).lit("\" stroke-opacity=\"").f3(opacity);
      t.lit("\" stroke-width=\"").f2(0.55 * r).lit("\" stroke-linecap=\"round\" fill=\"none\"/>\n").end();
      return;
    }
    case 5: {
      std::array<std::pair<double, double>, 10> pts{};
      for (int k = 0; k < 10; ++k) {
        // Corners come every 36 degrees, starting at the top. Even ones lie at r and odd ones at
        // 0.381966 r, the ratio at which the edges of a regular five-pointed star line up.
        const double a = k * std::numbers::pi / 5 - std::numbers::pi / 2;
        const double rad = k % 2 == 0 ? r : 0.381966 * r;
        pts[static_cast<std::size_t>(k)] = {cx + std::cos(a) * rad, cy + std::sin(a) * rad};
      }
      polygon(out, pts, fill, outline, opacity);
      return;
    }
    case 6: {
      // Cosine of 30 degrees. Three arms of half-width v run down, up-left and up-right, each
      // ending at distance r; their edges meet in notches at distance b from the centre. For r =
      // 10, v is 3.8 and b about 4.39. As c * b equals v, the two lower notches sit right on the
      // sides of the downward arm.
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
      polygon(out, pts, fill, outline, opacity);
      return;
    }
    default: {
      Text t(out);
      t.lit("    <circle cx=\"").f2(cx).lit("\" cy=\"").f2(cy).lit("\" r=\"");
      // Radius and opacity have separate slots because their precisions differ; without `shared`
      // both are formatted anew.
      t.fixed_kept(r, 2, shared ? &shared->radius : nullptr).lit("\" fill=\"").lit(fill);
      t.lit("\" fill-opacity=\"").fixed_kept(opacity, 3, shared ? &shared->opacity : nullptr).lit("\"");
      outline_suffix(t, outline);
      t.lit("/>\n").end();
    }
  }
}

}  // namespace kiv::render::shape
