#include "render/svg/labels.h"

#include <cmath>

#include "num.h"

namespace kiv::render::svg {

std::string fmt_label_num(double x) {
  if (!std::isfinite(x)) return {};
  std::string s;
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    s = num::fixed(x, 0);
  } else {
    s = num::fixed(x, 3);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A value that reads as zero (a negative zero, or a tiny negative rounded
  // away) carries no minus sign.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace kiv::render::svg
