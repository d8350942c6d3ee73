#include "render/ticks.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "values/num.h"
#include "values/time.h"

namespace kiv::render::ticks {

namespace {

constexpr double kDaySeconds = 86400.0;
constexpr std::int64_t kWholeDay = 86400;  // seconds, as a whole number
constexpr double kYearSeconds = 31556952.0;
constexpr double kEuler = 2.718281828459045;
// Linear values held at most, and the spacing at which too many fall inside.
constexpr std::size_t kMaxLinearValues = 28;
constexpr double kLinearCrowd = 27.0;
constexpr int kMaxWidenings = 128;
constexpr std::size_t kMaxCalendarValues = 41;
constexpr std::uint64_t kCountedLimit = 27;
// A stride's values are listed whole up to this many; past it (only reachable
// with a base a hair above 1) only those about the counted range are kept,
// which are all the axis keeps.
constexpr std::int64_t kMaxLogPowers = 65536;
// Runs of strides of one count walked, at most, in choosing a counted
// stride. The search walks only strides whose count a choice could take, a
// whole run at a time: near exponent 0 a run spans many strides, far out few
// strides are worth a look, and in between (exponents near 2^60 over spans
// near 2^30, the hardest) about 2^17 runs are walked at most. The ceiling
// only bounds the work; a search cut by it keeps the best stride met.
constexpr int kMaxLogStrideRuns = 1 << 19;
// Whole exponents are counted as 64-bit integers up to this magnitude, with
// room for the sums of the search; past it (no whole exponent is a double of
// its own there) the uncounted ladder serves.
constexpr double kMaxWholeExponent = 1152921504606846976.0;  // 2^60
// The uncounted ladder holds about eight values; the ceiling only matters
// where exponents are so large that adding a stride no longer moves them.
constexpr int kMaxLogLadder = 64;

// A number text that reads as zero keeps no minus sign ("-0" and "-0.00"
// come from negative zeros and from tiny negatives rounded away).
std::string unsigned_zero(std::string s) {
  if (!s.empty() && s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

std::string fixed(double v, int decimals) { return unsigned_zero(num::fixed(v, decimals)); }

// The most decimals a linear tick label shows.
constexpr int kMaxTickDecimals = 6;

// How a step writes its labels: the value over `unit` with `decimals`
// decimals, then `suffix`.
struct Form {
  double unit = 1.0;
  const char* suffix = "";
  int decimals = 0;
};

Form form_of(double step) {
  const double s = std::fabs(step);
  if (s >= 1000000.0) return {.unit = 1000000.0, .suffix = "M", .decimals = 0};
  if (s >= 1000.0) return {.unit = 1000.0, .suffix = "K", .decimals = 0};
  if (s >= 1.0) return {};
  // A zero or NaN step gives the extreme ends of 0..6 decimals, never an
  // unchecked conversion.
  const auto decimals =
      std::clamp<std::int64_t>(num::saturating_int64(-std::floor(std::log10(s))), 0, kMaxTickDecimals);
  return {.unit = 1.0, .suffix = "", .decimals = static_cast<int>(decimals)};
}

// Whether x written with `decimals` decimals reads back as x (within 1e-9 of
// its size, as short decimals are judged).
bool reads_back(double x, int decimals) {
  const std::string text = num::fixed(x, decimals);
  double back = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
  return res.ec == std::errc() && std::fabs(back - x) <= std::fabs(x) * 1e-9;
}

// A tick at zero under a step of 1 or more reads "0", in thousands and
// millions too.
bool is_zero(double value, double step) { return std::fabs(value) < std::fabs(step) * 1e-9; }

// The number a label of `form` with `decimals` decimals reads as.
double read_as(double value, const Form& form, int decimals) {
  const std::string text = num::fixed(value / form.unit, decimals);
  double back = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
  return res.ec == std::errc() ? back * form.unit : value;
}

// Stated ticks need not fall on multiples of their step (bin centres at
// 0.5, 1.5, 2.5 with step 1), and the step's decimals can then misstate
// them ("0", "2", "2"). When any label misses its value by more than a
// twentieth of the step, the whole list gets one decimal more, which always
// suffices; a zero tick written "0" stays so.
void relabel_between_steps(TickSpec& ticks) {
  const double step = std::fabs(ticks.step);
  const Form form = form_of(step);
  if (form.decimals >= kMaxTickDecimals) return;
  // The tolerance keeps a value a twentieth off in decimal (1.05 under a
  // step of 1) from tipping over on the binary rounding of its miss.
  const double allowed = step / 20.0 + step * 1e-9;
  const bool misses = std::any_of(ticks.values.begin(), ticks.values.end(), [&](double v) {
    return std::fabs(read_as(v, form, form.decimals) - v) > allowed;
  });
  if (!misses) return;
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double v = ticks.values[i];
    if (form.decimals == 0 && is_zero(v, step)) continue;
    ticks.labels[i] = fixed(v / form.unit, form.decimals + 1) + form.suffix;
  }
}

// Floor division of whole numbers (rounds toward minus infinity); n > 0.
std::int64_t floor_div(std::int64_t a, std::int64_t n) {
  const std::int64_t q = a / n;
  return (a % n != 0 && a < 0) ? q - 1 : q;
}

double pow10(double e) { return std::pow(10.0, e); }

// The step the raw spacing rounds to: 1, 2, 5 or 10 times a power of ten.
double nice_step(double raw) {
  if (raw == 0.0) return 1.0;
  const double e = std::floor(std::log10(std::fabs(raw)));
  const double f = raw / pow10(e);
  return pow10(e) * (f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0);
}

// The next wider step: 1 → 2 → 5 → 10 times the power of ten.
double widen_step(double step) {
  const double e = std::floor(std::log10(step));
  const double p = pow10(e);
  const double m = std::round(step / p);
  if (m == 1.0) return 2.0 * p;
  if (m == 2.0) return 5.0 * p;
  if (m == 10.0) return 2.0 * pow10(e + 1.0);
  return 10.0 * p;
}

std::string base_text(double base) {
  if (std::fabs(base - kEuler) < 1e-9) return "e";
  if (auto s = short_decimal(base)) return *s;
  return fixed(base, 3);
}

// The whole exponents a..b that logarithmic ticks span, and their number.
struct ExponentRange {
  double a;
  double b;
  std::int64_t n;
};

ExponentRange exponent_range(double lo, double hi) {
  const double a = std::isfinite(lo) ? std::floor(lo) : 0.0;
  const double top = std::ceil(hi);
  const double b = (std::isfinite(hi) && top > a) ? top : a + 1.0;
  return {.a = a, .b = b, .n = num::saturating_int64(std::round(b - a))};
}

// log10 of 1, 2 and 5 times 10^j for every whole j in a..b−1, then b.
std::vector<double> one_two_five_values(const ExponentRange& r) {
  std::vector<double> out;
  const std::int64_t n = std::max<std::int64_t>(r.n, 0);
  out.reserve(static_cast<std::size_t>(n) * 3 + 1);
  for (std::int64_t i = 0; i < n; ++i) {
    const double j = r.a + static_cast<double>(i);
    if (!(j < r.b)) break;
    for (double m : {1.0, 2.0, 5.0}) out.push_back(std::log10(m * pow10(j)));
  }
  out.push_back(r.b);
  return out;
}

// The values of Powers(k): every k-th whole exponent from floor(a/k)·k to
// ceil(b/k)·k, value i being (first + i)·k.
struct PowersRun {
  double first;
  double k;
  std::int64_t count;
  double at(std::int64_t i) const { return (first + static_cast<double>(i)) * k; }
  // The first index whose value is at least x (`inclusive`) or above x; the
  // values rise with their index.
  std::int64_t index_past(double x, bool inclusive) const {
    std::int64_t lo = 0;
    std::int64_t hi = count;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (inclusive ? at(mid) < x : at(mid) <= x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
};

PowersRun powers_run(const ExponentRange& r, std::int64_t k) {
  const double kd = static_cast<double>(k);
  const double j0 = std::floor(r.a / kd);
  const double j1 = std::ceil(r.b / kd);
  // ceil(b/k) − floor(a/k) + 1 is at most n/k + 3; the ceiling guards
  // against rounding at magnitudes where whole exponents no longer differ.
  const std::int64_t whole = r.n / k;
  const std::int64_t cap = whole > std::numeric_limits<std::int64_t>::max() - 3
                               ? std::numeric_limits<std::int64_t>::max()
                               : whole + 3;
  return {.first = j0, .k = kd, .count = std::clamp<std::int64_t>(num::saturating_int64(j1 - j0 + 1), 0, cap)};
}

std::vector<double> powers_values(const ExponentRange& r, std::int64_t k) {
  const PowersRun run = powers_run(r, k);
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(run.count));
  for (std::int64_t i = 0; i < run.count; ++i) out.push_back(run.at(i));
  return out;
}

std::vector<double> stride_values(const ExponentRange& r, const LogStride& stride) {
  if (const auto* p = std::get_if<LogStride::Powers>(&stride.value)) return powers_values(r, std::max<std::int64_t>(p->k, 1));
  return one_two_five_values(r);
}

std::uint64_t count_within_ticks(const std::vector<double>& values, double low, double high) {
  const double tol = std::fabs(high - low) * 1e-9;
  std::uint64_t n = 0;
  for (double v : values)
    if (low - tol <= v && v <= high + tol) ++n;
  return n;
}

// Ceiling division of whole numbers; n > 0 and |a| well inside 64 bits.
std::int64_t ceil_div(std::int64_t a, std::int64_t n) { return -floor_div(-a, n); }

// The least k' >= 1 with floor(x / k') = floor(x / k), and likewise for the
// ceiling; k' runs up to k. |x| well inside 64 bits.
std::int64_t floor_run(std::int64_t x, std::int64_t k);
std::int64_t ceil_run(std::int64_t x, std::int64_t k) {
  if (x == 0) return 1;
  if (x < 0) return floor_run(-x, k);  // ceil(x / k) = −floor(−x / k)
  return ceil_div(x, ceil_div(x, k));
}
std::int64_t floor_run(std::int64_t x, std::int64_t k) {
  if (x < 0) return ceil_run(-x, k);  // floor(x / k) = −ceil(−x / k)
  return x / (x / k + 1) + 1;
}

// How many values of Powers(k) fall within the counted range, in whole
// numbers: the multiples of k from floor(a/k)·k to ceil(b/k)·k that lie in
// low..high (the range's ends taken inward to whole exponents).
struct StrideCounter {
  std::int64_t low;
  std::int64_t high;
  std::int64_t a;
  std::int64_t b;

  std::uint64_t count(std::int64_t k) const {
    const std::int64_t first = std::max(ceil_div(low, k), floor_div(a, k));
    const std::int64_t last = std::min(floor_div(high, k), ceil_div(b, k));
    return last >= first ? static_cast<std::uint64_t>(last - first) + 1 : 0;
  }
  // The least stride with the same four quotients as k, and so the same
  // count: every stride from it to k counts alike.
  std::int64_t run_start(std::int64_t k) const {
    return std::max({ceil_run(low, k), floor_run(a, k), floor_run(high, k), ceil_run(b, k)});
  }
};

// pick_counted over candidates offered one at a time, in order.
struct CountedChoice {
  std::uint64_t requested = 0;
  bool under_limit = false;
  std::optional<std::size_t> best;
  std::uint64_t best_count = 0;

  std::uint64_t distance(std::uint64_t c) const { return c > requested ? c - requested : requested - c; }
  bool takes(std::uint64_t c) const {
    if (c <= 1 || (under_limit && c >= kCountedLimit)) return false;
    if (!best) return true;
    const std::uint64_t d = distance(c);
    const std::uint64_t b = distance(best_count);
    return d < b || (d == b && c > best_count);
  }
  void offer(std::size_t index, std::uint64_t c) {
    if (!takes(c)) return;
    best = index;
    best_count = c;
  }
  // The counts from 2 to `cap` that offer would take now, as one range.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> taken_range(std::uint64_t cap) const {
    constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t lo = 2;
    std::uint64_t hi = under_limit ? std::min(cap, kCountedLimit - 1) : cap;
    if (best) {
      // Nearer than the best: requested − d + 1 ..= requested + d − 1; as
      // near and larger: requested + d when the best lies below.
      const std::uint64_t d = distance(best_count);
      if (d == 0) return std::nullopt;
      const std::uint64_t reach = best_count < requested ? d : d - 1;
      lo = std::max(lo, requested >= d - 1 ? requested - (d - 1) : 0);
      hi = std::min(hi, requested <= kTop - reach ? requested + reach : kTop);
    }
    if (lo > hi) return std::nullopt;
    return std::pair{lo, hi};
  }
};

// The stride of Powers(m) … Powers(1) that pick_counted would choose, with
// its count, found without counting every stride. Of the whole exponents in
// the counted range (reach + 1 of them) and of those also in a..b (inner), a
// stride k holds at least floor(inner / k) and at most floor(reach / k) + 1
// and floor((inner − 3) / k) + 3 (its values reach less than k past a and
// b), so only strides between those bounds for the counts still worth taking
// are walked, from the widest down, a run of strides of equal count at a
// time. `runs` is the shared budget of runs walked.
std::optional<std::pair<std::int64_t, std::uint64_t>> counted_stride(const StrideCounter& sc,
                                                                     std::int64_t m, std::uint64_t requested,
                                                                     bool under_limit, int& runs) {
  if (sc.high < sc.low) return std::nullopt;
  const auto reach = static_cast<std::uint64_t>(sc.high - sc.low);
  const std::int64_t inner_span = std::min(sc.high, sc.b) - std::max(sc.low, sc.a) + 1;
  const std::uint64_t inner = inner_span > 0 ? static_cast<std::uint64_t>(inner_span) : 0;
  const std::uint64_t cap = reach + 1;
  CountedChoice choice{.requested = requested, .under_limit = under_limit, .best = std::nullopt, .best_count = 0};
  // A first guess at how near the pick comes, from the strides about where
  // the requested count falls: no count farther off is worth a walk.
  std::optional<std::uint64_t> near;
  const auto taken = choice.taken_range(cap);
  if (!taken) return std::nullopt;
  const std::uint64_t aim = std::clamp(requested, taken->first, taken->second);
  for (std::uint64_t guess : {reach / (aim - 1), inner / aim}) {
    const auto k = std::max<std::int64_t>(static_cast<std::int64_t>(std::min(guess, static_cast<std::uint64_t>(m))), 1);
    const std::uint64_t c = sc.count(k);
    if (c < taken->first || c > taken->second) continue;
    const std::uint64_t d = choice.distance(c);
    near = near ? std::min(*near, d) : d;
  }
  std::int64_t k = m;
  while (k >= 1 && runs > 0) {
    auto counts = choice.taken_range(cap);
    if (!counts) break;
    if (near) {
      counts->first = std::max(counts->first, requested >= *near ? requested - *near : 0);
      if (requested <= std::numeric_limits<std::uint64_t>::max() - *near)
        counts->second = std::min(counts->second, requested + *near);
      if (counts->first > counts->second) break;
    }
    std::uint64_t widest = reach / (counts->first - 1);
    if (counts->first > 3 && inner >= 3) widest = std::min(widest, (inner - 3) / (counts->first - 3));
    const auto narrowest = static_cast<std::int64_t>(inner / (counts->second + 1) + 1);
    if (widest < static_cast<std::uint64_t>(k)) k = static_cast<std::int64_t>(widest);
    if (k < narrowest || k < 1) break;
    choice.offer(static_cast<std::size_t>(m - k), sc.count(k));
    --runs;
    k = sc.run_start(k) - 1;
  }
  if (!choice.best) return std::nullopt;
  return std::pair{m - static_cast<std::int64_t>(*choice.best), choice.best_count};
}

TickSpec log_spec(std::vector<double> values, double base) {
  TickSpec out;
  out.labels.reserve(values.size());
  for (double v : values) out.labels.push_back(format_log_tick(std::pow(base, v), base, v));
  out.values = std::move(values);
  out.step = 1.0;
  return out;
}

// The interval of the uncounted calendar ladder: the first rung on which the
// span holds at most seven intervals.
TimeInterval calendar_rung(bool with_time, double span) {
  using U = CalendarUnit;
  static constexpr std::array<TimeInterval, 20> kRungs = {{
      {U::Seconds, 1}, {U::Seconds, 5}, {U::Seconds, 15}, {U::Seconds, 30}, {U::Minutes, 1},
      {U::Minutes, 5}, {U::Minutes, 15}, {U::Minutes, 30}, {U::Hours, 1}, {U::Hours, 3},
      {U::Hours, 6},   {U::Hours, 12},   {U::Days, 1},     {U::Days, 2},     {U::Days, 7},
      {U::Days, 14},   {U::Months, 1},   {U::Months, 2},   {U::Months, 3},   {U::Months, 6},
  }};
  for (std::size_t i = with_time ? 0 : 12; i < kRungs.size(); ++i)
    if (span / interval_seconds(kRungs[i]) <= 7.0) return kRungs[i];
  constexpr std::int64_t kLastDecade = std::numeric_limits<std::int64_t>::max() / 10;
  for (std::int64_t p = 1;; p *= 10) {
    for (std::int64_t m : {1, 2, 5})
      if (span / (static_cast<double>(p * m) * kYearSeconds) <= 7.0) return {U::Years, p * m};
    if (p > kLastDecade) return {U::Years, p};
  }
}

TickSpec calendar_spec(const std::vector<CalendarTick>& placed, CalendarUnit unit) {
  TickSpec out;
  out.values.reserve(placed.size());
  out.labels.reserve(placed.size());
  for (const CalendarTick& tick : placed) {
    out.values.push_back(tick.moment);
    out.labels.push_back(calendar_tick_label(tick, unit));
  }
  out.step = out.values.size() >= 2 ? out.values[1] - out.values[0] : kDaySeconds;
  return out;
}

// The tick at the date and time of day of a moment's exact value.
CalendarTick tick_at(double moment) {
  const time::DayAndSeconds split = time::split_moment(moment);
  return {.moment = moment, .date = time::civil_from_days(split.day), .second_of_day = num::round_int64(split.seconds)};
}

constexpr std::array<std::string_view, 12> kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view month_abbreviation(std::int64_t month) {
  return kMonthAbbreviations[static_cast<std::size_t>(std::clamp<std::int64_t>(month, 1, 12) - 1)];
}

// Upper-cases the first character with the full Unicode mapping ("ß" →
// "SS"); text that is not valid UTF-8 at its start is copied unchanged.
std::string upper_first_char(std::string_view s) {
  if (s.empty()) return std::string(s);
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  if (c < 0) return std::string(s);
  icu::UnicodeString first(c);
  first.toUpper(icu::Locale::getRoot());
  std::string out;
  first.toUTF8String(out);
  out.append(s.substr(static_cast<std::size_t>(i)));
  return out;
}

}  // namespace

double unit_seconds(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Years: return kYearSeconds;
    case CalendarUnit::Months: return kYearSeconds / 12.0;
    case CalendarUnit::Days: return kDaySeconds;
    case CalendarUnit::Hours: return 3600.0;
    case CalendarUnit::Minutes: return 60.0;
    case CalendarUnit::Seconds: return 1.0;
  }
  return 1.0;
}

double interval_seconds(const TimeInterval& interval) {
  return static_cast<double>(interval.count) * unit_seconds(interval.unit);
}

std::string phrase(const LogStride& stride, double base) {
  if (const auto* p = std::get_if<LogStride::Powers>(&stride.value)) {
    if (p->k == 1) return fmt::format("a tick at each power of {}", base_text(base));
    return fmt::format("a tick every {} powers of {}", p->k, base_text(base));
  }
  return "ticks at 1, 2 and 5 times each power of 10";
}

std::string phrase(const TimeInterval& interval) {
  static constexpr std::array<std::string_view, 6> kSingular = {"year", "month", "day", "hour", "minute", "second"};
  static constexpr std::array<std::string_view, 6> kPlural = {"years", "months", "days", "hours", "minutes", "seconds"};
  const auto u = static_cast<std::size_t>(interval.unit);
  if (interval.count == 1) return fmt::format("a tick every {}", kSingular[u]);
  if (interval.unit == CalendarUnit::Days && interval.count == 7) return fmt::format("a tick every {}", "week");
  if (interval.unit == CalendarUnit::Days && interval.count == 14) return fmt::format("a tick every {} {}", 2, "weeks");
  return fmt::format("a tick every {} {}", interval.count, kPlural[u]);
}

// --- Builders ---------------------------------------------------------------

TickSpec nice_ticks_within(double lo, double hi, std::uint64_t count, std::optional<std::pair<double, double>> within) {
  TickSpec out;
  const double span = std::fabs(hi - lo);
  if (span < 1e-12) {
    for (double v : {lo - 1.0, lo, lo + 1.0}) {
      out.values.push_back(v);
      out.labels.push_back(fixed(v, 0));
    }
    out.step = 1.0;
    return out;
  }

  const double e = std::floor(std::log10(span));
  const double f = span / pow10(e);
  const double range = pow10(e) * (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0);
  const double divisions = count >= 3 ? static_cast<double>(count - 1) : 1.0;
  const double requested = nice_step(range / divisions);

  // Widen while 27 or more ticks would fall inside `within`. The tick
  // indices stay doubles: at extreme ratios of range to step they exceed
  // any integer type.
  double step = requested;
  bool widened = false;
  for (int pass = 0; pass < kMaxWidenings; ++pass) {
    if (!(std::isfinite(step) && step > 0.0)) break;
    double first = std::floor(lo / step);
    double last = std::ceil(hi / step);
    if (within) {
      const auto [a, b] = *within;
      const double tol = std::fabs(b - a) * 1e-9;
      first = std::fmax(first, std::ceil((a - tol) / step));
      last = std::fmin(last, std::floor((b + tol) / step));
    }
    if (first > last) break;
    if (last - first + 1.0 < kLinearCrowd) break;
    step = widen_step(step);
    widened = true;
  }

  const double end = std::ceil(hi / step) * step + 1e-9 * step;
  out.values.reserve(kMaxLinearValues);
  for (double x = std::floor(lo / step) * step; x <= end && out.values.size() < kMaxLinearValues; x += step)
    out.values.push_back(std::round(x / step) * step + 0.0);  // + 0.0: no negative zero
  out.labels.reserve(out.values.size());
  for (double v : out.values) out.labels.push_back(format_tick(v, step));
  if (widened)
    out.widening = Widening{fmt::format("a tick every {}", format_tick(requested, requested)),
                            fmt::format("a tick every {}", format_tick(step, step))};
  out.step = step;
  return out;
}

TickSpec ticks_at(std::span<const double> values) {
  TickSpec out;
  double gap = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const double d = std::fabs(values[i + 1] - values[i]);
    if (d > 1e-12 && std::isfinite(d)) gap = std::min(gap, d);
  }
  out.step = std::isfinite(gap) ? gap : 1.0;
  out.values.assign(values.begin(), values.end());
  out.labels.reserve(values.size());
  for (double v : values) out.labels.push_back(format_tick(v, out.step));
  relabel_between_steps(out);
  return out;
}

TickSpec log_ticks(double lo, double hi, double base) {
  const ExponentRange r = exponent_range(lo, hi);
  if (base == 10.0 && r.n <= 2) return log_spec(one_two_five_values(r), base);
  const double k = std::max(std::ceil(static_cast<double>(r.n) * 0.125), 1.0);
  std::vector<double> values;
  for (int i = 0; i < kMaxLogLadder; ++i) {
    const double v = r.a + static_cast<double>(i) * k;
    if (!(v < r.b)) break;
    values.push_back(v);
  }
  values.push_back(r.b);
  return log_spec(std::move(values), base);
}

TickSpec log_ticks_counted(double lo, double hi, double base, std::uint64_t count, double low, double high) {
  const ExponentRange r = exponent_range(lo, hi);
  // 1-2-5 ticks list three values a power: over a base-10 range this wide
  // (which no finite data reaches) the uncounted ladder serves.
  const bool one_two_five = base == 10.0;
  if (one_two_five && r.n > kMaxLogPowers) return log_ticks(lo, hi, base);
  // Candidates in order: Powers(m), …, Powers(1), then 1-2-5 on base 10;
  // candidate i is Powers(m − i).
  const std::int64_t m = std::max<std::int64_t>(r.n, 1);
  const double tol = std::fabs(high - low) * 1e-9;
  const double inside_low = low - tol;
  const double inside_high = high + tol;
  if (std::isnan(inside_low) || std::isnan(inside_high) || !(std::fabs(r.a) <= kMaxWholeExponent) ||
      !(std::fabs(r.b) <= kMaxWholeExponent))
    return log_ticks(lo, hi, base);
  // Every stride's values lie within m of a..b, so the counted range is
  // clamped there, which keeps its ends (and infinite ones) whole numbers.
  const auto a = static_cast<std::int64_t>(r.a);
  const auto b = static_cast<std::int64_t>(r.b);
  const std::int64_t floor_end = a - m;
  const std::int64_t ceil_end = b + m;
  const auto whole = [&](double x) {
    if (!(x > static_cast<double>(floor_end))) return floor_end;
    if (!(x < static_cast<double>(ceil_end))) return ceil_end;
    return static_cast<std::int64_t>(x);
  };
  const StrideCounter counter{.low = whole(std::ceil(inside_low)), .high = whole(std::floor(inside_high)), .a = a,
                                  .b = b};
  CountedChoice free{.requested = count, .under_limit = false, .best = std::nullopt, .best_count = 0};
  CountedChoice used{.requested = count, .under_limit = true, .best = std::nullopt, .best_count = 0};
  int runs = kMaxLogStrideRuns;
  const auto free_pick = counted_stride(counter, m, count, false, runs);
  // A free pick below the limit is the limited pick too: it is the best of
  // more candidates.
  const auto used_pick = free_pick && free_pick->second < kCountedLimit
                             ? free_pick
                             : counted_stride(counter, m, count, true, runs);
  if (free_pick) free.offer(static_cast<std::size_t>(m - free_pick->first), free_pick->second);
  if (used_pick) used.offer(static_cast<std::size_t>(m - used_pick->first), used_pick->second);
  if (one_two_five) {
    const auto index = static_cast<std::size_t>(m);
    const std::uint64_t c = count_within_ticks(one_two_five_values(r), low, high);
    free.offer(index, c);
    used.offer(index, c);
  }
  if (!free.best || !used.best) return log_ticks(lo, hi, base);

  const auto stride_at = [m](std::size_t i) {
    return static_cast<std::int64_t>(i) < m ? LogStride{LogStride::Powers{m - static_cast<std::int64_t>(i)}}
                                            : LogStride{LogStride::OneTwoFive{}};
  };
  const LogStride chosen = stride_at(*used.best);
  std::vector<double> values;
  const auto* powers = std::get_if<LogStride::Powers>(&chosen.value);
  const PowersRun run = powers ? powers_run(r, powers->k) : PowersRun{.first = 0, .k = 1, .count = 0};
  if (powers && run.count > kMaxLogPowers + 3) {
    // Too many to list: the values within the counted range and one beyond
    // each end, all the axis keeps of them.
    const std::int64_t first = std::max<std::int64_t>(run.index_past(inside_low, true) - 1, 0);
    const std::int64_t past = std::min(run.index_past(inside_high, false) + 1, run.count);
    for (std::int64_t i = first; i < past; ++i) values.push_back(run.at(i));
  } else {
    values = stride_values(r, chosen);
  }
  TickSpec out = log_spec(std::move(values), base);
  if (*free.best != *used.best) out.widening = Widening{phrase(stride_at(*free.best), base), phrase(chosen, base)};
  return out;
}

TickSpec time_ticks(bool with_time, double lo, double hi) {
  if (std::fabs(hi - lo) < 1e-9) {
    const double pad = with_time ? 3600.0 : kDaySeconds;
    lo -= pad;
    hi += pad;
  }
  const TimeInterval interval = calendar_rung(with_time, hi - lo);
  return calendar_spec(calendar_ticks(interval, lo, hi), interval.unit);
}

TickSpec time_ticks_counted(bool with_time, std::uint64_t count, double lo, double hi, double low, double high) {
  const double span = std::fabs(hi - lo);
  if (!std::isfinite(span) || span < 1e-9) return time_ticks(with_time, lo, hi);

  using U = CalendarUnit;
  std::vector<TimeInterval> candidates;
  constexpr std::int64_t kLastDecade = std::numeric_limits<std::int64_t>::max() / 10;
  for (std::int64_t p = 1;; p *= 10) {
    bool done = false;
    for (std::int64_t m : {1, 2, 5}) {
      candidates.push_back({U::Years, p * m});
      if (static_cast<double>(p * m) * kYearSeconds > hi - lo) {
        done = true;
        break;
      }
    }
    if (done || p > kLastDecade) break;
  }
  std::reverse(candidates.begin(), candidates.end());
  for (std::int64_t n : {6, 3, 2, 1}) candidates.push_back({U::Months, n});
  for (std::int64_t n : {14, 7, 2, 1}) candidates.push_back({U::Days, n});
  if (with_time) {
    for (std::int64_t n : {12, 6, 3, 1}) candidates.push_back({U::Hours, n});
    for (std::int64_t n : {30, 15, 5, 1}) candidates.push_back({U::Minutes, n});
    for (std::int64_t n : {30, 15, 5, 1}) candidates.push_back({U::Seconds, n});
  }

  std::vector<std::uint64_t> counts;
  counts.reserve(candidates.size());
  for (const auto& c : candidates) {
    const std::vector<double> values = time_tick_values(c, lo, hi);
    if (!values.empty() && values.back() >= hi) {
      counts.push_back(count_within_ticks(values, low, high));
    } else {
      // The list stopped short of hi: estimate from the interval's length.
      const double estimate = std::fmax(std::floor((high - low) / interval_seconds(c)), 0.0) + 1.0;
      counts.push_back(static_cast<std::uint64_t>(num::saturating_int64(estimate)));
    }
  }
  const auto free = pick_counted(counts, count, false);
  const auto used = pick_counted(counts, count, true);
  if (!free || !used) return time_ticks(with_time, lo, hi);

  const TimeInterval& chosen = candidates[*used];
  TickSpec out = calendar_spec(calendar_ticks(chosen, lo, hi), chosen.unit);
  if (*free != *used) out.widening = Widening{phrase(candidates[*free]), phrase(chosen)};
  return out;
}

std::vector<CalendarTick> calendar_ticks(const TimeInterval& interval, double lo, double hi) {
  const std::int64_t n = std::max<std::int64_t>(interval.count, 1);
  // Day counts this far out are past any calendar; the clamp keeps the sums
  // below inside 64 bits.
  constexpr std::int64_t kDayReach = std::int64_t{1} << 60;
  const std::int64_t d = std::clamp(num::saturating_int64(std::floor(lo / kDaySeconds)), -kDayReach, kDayReach);

  std::vector<CalendarTick> out;
  out.reserve(kMaxCalendarValues);
  auto add = [&](CalendarTick tick) {
    out.push_back(tick);
    return tick.moment >= hi || out.size() >= kMaxCalendarValues;
  };
  // The tick at midnight of a day: the moment rounds far from 1970, the
  // date stays the one stepped to.
  auto midnight = [](std::int64_t day, time::CivilDate date) {
    return CalendarTick{.moment = static_cast<double>(day) * kDaySeconds, .date = date, .second_of_day = 0};
  };
  auto on_day = [&](std::int64_t day) { return midnight(day, time::civil_from_days(day)); };
  auto first_of = [&](std::int64_t year, std::int64_t month) {
    return midnight(time::days_from_civil(year, month, 1), {.year = year, .month = month, .day = 1});
  };
  const double nd = static_cast<double>(n);
  // The i-th whole unit from `first`: exact for any calendar in use; past
  // 64 bits (huge counts) it saturates and stands still, and the list's
  // length bound ends it.
  auto nth = [nd](std::int64_t first, std::size_t i) {
    return num::saturating_int64(static_cast<double>(first) + static_cast<double>(i) * nd);
  };

  switch (interval.unit) {
    case CalendarUnit::Years: {
      const std::int64_t first = floor_div(time::civil_from_days(d).year, n) * n;
      for (std::size_t i = 0;; ++i)
        if (add(first_of(nth(first, i), 1))) break;
      break;
    }
    case CalendarUnit::Months: {
      const time::CivilDate date = time::civil_from_days(d);
      const std::int64_t first = floor_div(12 * date.year + (date.month - 1), n) * n;
      for (std::size_t i = 0;; ++i) {
        const std::int64_t index = nth(first, i);
        const std::int64_t year = floor_div(index, 12);
        if (add(first_of(year, index - 12 * year + 1))) break;
      }
      break;
    }
    case CalendarUnit::Days: {
      // 1970-01-05, day 4, is a Monday: weeks and fortnights start there.
      const std::int64_t offset = n % 7 == 0 ? 4 : 0;
      const std::int64_t first = offset + n * floor_div(d - offset, n);
      for (std::size_t i = 0;; ++i)
        if (add(on_day(nth(first, i)))) break;
      break;
    }
    case CalendarUnit::Hours:
    case CalendarUnit::Minutes:
    case CalendarUnit::Seconds: {
      // The moments are summed as doubles, as they always were; the clock
      // is stepped in whole seconds from the first moment's exact day and
      // time (taken back to a whole step where that moment rounded, for a
      // step that divides a day), so that far from 1970 each tick still
      // reads the time it was placed at.
      const double length = nd * unit_seconds(interval.unit);
      const std::int64_t step = num::saturating_int64(length);
      const std::int64_t step_days = step / kWholeDay;
      const std::int64_t step_seconds = step % kWholeDay;
      double t = std::floor(lo / length) * length;
      const CalendarTick start = tick_at(t);
      // Days past the calendar's reach write no date; the clamp keeps 41
      // steps of any length inside 64 bits.
      constexpr std::int64_t kClockReach = 9'200'000'000'000'000'000;
      std::int64_t day = std::clamp(time::split_moment(t).day, -kClockReach, kClockReach);
      std::int64_t second = kWholeDay % step == 0 ? floor_div(start.second_of_day, step) * step : start.second_of_day;
      for (;; t += length) {
        // A NaN moment reads as 0 at every tick.
        const CalendarTick tick = std::isnan(t) ? start
                                                : CalendarTick{.moment = t,
                                                               .date = time::civil_from_days(day),
                                                               .second_of_day = second};
        if (add(tick)) break;
        second += step_seconds;
        day += step_days + (second >= kWholeDay ? 1 : 0);
        if (second >= kWholeDay) second -= kWholeDay;
      }
      break;
    }
  }
  return out;
}

std::vector<double> time_tick_values(const TimeInterval& interval, double lo, double hi) {
  std::vector<double> out;
  out.reserve(kMaxCalendarValues);
  for (const CalendarTick& tick : calendar_ticks(interval, lo, hi)) out.push_back(tick.moment);
  return out;
}

std::optional<std::size_t> pick_counted(std::span<const std::uint64_t> counts, std::uint64_t requested,
                                        bool under_limit) {
  CountedChoice choice{.requested = requested, .under_limit = under_limit, .best = std::nullopt, .best_count = 0};
  for (std::size_t i = 0; i < counts.size(); ++i) choice.offer(i, counts[i]);
  return choice.best;
}

// --- Labels -----------------------------------------------------------------

std::string format_tick(double value, double step) {
  const Form form = form_of(step);
  if (form.unit > 1.0 && is_zero(value, step)) return "0";
  return fixed(value / form.unit, form.decimals) + form.suffix;
}

std::optional<std::string> short_decimal(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  for (int decimals = 0; decimals <= 3; ++decimals)
    if (reads_back(x, decimals)) return num::fixed(x, decimals);
  return std::nullopt;
}

std::string power_label(double base, double exponent) {
  if (std::fabs(exponent - std::round(exponent)) > 1e-9) {
    const double f = std::floor(exponent);
    const auto mantissa = short_decimal(std::pow(base, exponent - f));
    if (mantissa && mantissa->size() < 4) {
      if (f == 0.0) return *mantissa;
      return fmt::format("{}\u00d7{}", *mantissa, power_label(base, f));
    }
    return fixed(std::pow(base, exponent), 3);
  }
  const std::int64_t e = num::saturating_int64(std::round(exponent));
  if (e == 0) return "1";
  std::string out = base_text(base);
  if (e == 1) return out;
  static constexpr std::array<std::string_view, 10> kSuperscripts = {
      "\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074", "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
  if (e < 0) out += "\u207b";
  // The magnitude as unsigned: |INT64_MIN| has no signed form.
  const std::uint64_t magnitude = e < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(e) : static_cast<std::uint64_t>(e);
  const std::string digits = fmt::format("{}", magnitude);
  for (char c : digits) out += kSuperscripts[static_cast<std::size_t>(c - '0')];
  return out;
}

std::string format_log_tick(double value, double base, double exponent) {
  double v = value;
  if (std::fabs(value - std::round(value)) < std::fabs(value) * 1e-9) v = std::round(value);
  const double a = std::fabs(v);
  if (a >= 1.0 && std::isfinite(v) && v == std::trunc(v)) {
    if (std::fmod(v, 1e9) == 0.0 && a >= 1e9 && a < 1e12) return fixed(v / 1e9, 0) + "B";
    if (std::fmod(v, 1e6) == 0.0 && a >= 1e6 && a < 1e9) return fixed(v / 1e6, 0) + "M";
    if (std::fmod(v, 1e3) == 0.0 && a >= 1e3 && a < 1e6) return fixed(v / 1e3, 0) + "K";
  }
  if (auto s = short_decimal(v); s && s->size() < 8) return *s;
  return power_label(base, exponent);
}

std::string calendar_tick_label(const CalendarTick& tick, CalendarUnit unit) {
  // Past the calendar a tick reads as every other moment there does.
  if (!time::within_calendar(tick.moment)) return time::fmt_moment(tick.moment, false);
  const time::CivilDate& date = tick.date;
  const auto day_form = [&] { return fmt::format("{} {}", month_abbreviation(date.month), date.day); };
  const std::int64_t s = tick.second_of_day;
  switch (unit) {
    case CalendarUnit::Years: return fmt::format("{}", date.year);
    case CalendarUnit::Months: return fmt::format("{} {}", month_abbreviation(date.month), date.year);
    case CalendarUnit::Days: return day_form();
    case CalendarUnit::Hours:
    case CalendarUnit::Minutes:
      if (s == 0) return day_form();  // a day boundary shows its date
      return fmt::format("{:02}:{:02}", s / 3600, (s % 3600) / 60);
    case CalendarUnit::Seconds: return fmt::format("{:02}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
  }
  return day_form();
}

std::string time_tick_label(double moment, CalendarUnit unit) { return calendar_tick_label(tick_at(moment), unit); }

std::string auto_label(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 4);
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = name.find('_', start);
    const std::string_view piece = name.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    out += upper_first_char(piece);
    if (cut == std::string_view::npos) break;
    out += ' ';
    start = cut + 1;
  }
  return out;
}

}  // namespace kiv::render::ticks
