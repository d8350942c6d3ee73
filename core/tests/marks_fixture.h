#pragma once
// Small fixtures the mark writer tests share: a square panel, a table's
// whole-plot view and a count of fragments in a written document.
#include <cstddef>
#include <string>

#include "data/frame.h"
#include "render/context.h"
#include "render/marks/shared.h"

namespace marks_fixture {

// A 100 × 100 panel at the origin over 0..2 on both axes.
inline kiv::render::marks::Panel square_panel() {
  kiv::render::marks::Panel p;
  p.right = 100;
  p.bottom = 100;
  p.x_hi = 2;
  p.y_hi = 2;
  p.clip_id = "c1";
  return p;
}

// The whole-plot view of one table drawn in one frame.
inline kiv::render::Whole whole_of(const kiv::data::DataFrame& t) {
  kiv::render::Whole w;
  w.frames = {&t};
  w.table = &t;
  return w;
}

// How many times `part` stands in `s`, overlapping counted.
inline std::size_t count_of(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

}  // namespace marks_fixture
