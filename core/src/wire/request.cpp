#include "wire/request.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <utility>

#include "data/pages.h"
#include "ir/read.h"
#include "wire/ceilings.h"

namespace kiv::wire {

namespace request {
namespace {

using json::Error;

// The containers of the request's own records that can be open.
enum class Frame : std::uint8_t {
  Request,     // the request object
  RequestSeq,  // the request's array form
  Data,        // "data": table name -> table
  Table,       // a table object
  TableSeq,    // a table's array form
  Floats,      // column name -> number column
  Strings,     // column name -> text column
  Levels,      // column name -> level list
  Dates,       // column name -> time unit
  FloatCol,
  TextCol,
  LevelCol,
  Unit,  // a time unit's object form
};

// How the next value is read.
enum class Want : std::uint8_t {
  None,  // no value can come next (a key or a closing bracket will)
  Request,
  Figure,
  Data,
  Salt,
  Table,
  Floats,
  Strings,
  Levels,
  Dates,
  FloatCol,
  TextCol,
  LevelCol,
  Float,
  Text,
  Level,
  Unit,
  UnitPayload,
  Skip,  // the value of a key that names no field
};

struct Open {
  Frame frame;
  // Fields given so far (records) or elements read so far (array forms).
  std::uint8_t count = 0;
};

constexpr std::array<std::string_view, 3> kRequestFields = {"spec", "data", "salt"};
constexpr std::array<std::string_view, 4> kTableFields = {"floats", "strings", "levels", "dates"};

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Most numbers in tables have few digits and a small exponent: their digits
// then make an exact double, and one multiplication or division by an exact
// power of ten rounds correctly. False when the token is not of that kind.
bool small_number(std::string_view token, double& out) {
  const char* p = token.data();
  const char* end = p + token.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
  std::uint64_t mantissa = 0;
  int exponent = 0;
  auto digit = [&](char c) {
    if (mantissa >= kExactMantissa) return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    return true;
  };
  for (; p < end && is_digit(*p); ++p)
    if (!digit(*p)) return false;
  if (p < end && *p == '.')
    for (++p; p < end && is_digit(*p); ++p, --exponent)
      if (!digit(*p)) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool down = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    int written = 0;
    for (; p < end && is_digit(*p); ++p)
      if ((written = written * 10 + (*p - '0')) > 1000) return false;
    exponent += down ? -written : written;
  }
  if (p != end || mantissa > kExactMantissa || exponent < -22 || exponent > 22) return false;
  double v = static_cast<double>(mantissa);
  v = exponent < 0 ? v / kExactPow10[static_cast<std::size_t>(-exponent)] : v * kExactPow10[static_cast<std::size_t>(exponent)];
  out = negative ? -v : v;
  return true;
}

// A number token as the nearest double; false when it overflows.
bool to_double(std::string_view token, double& out) {
  if (small_number(token, out)) return true;
  auto r = std::from_chars(token.data(), token.data() + token.size(), out);
  if (r.ec == std::errc()) return true;
  // Underflow reads as a signed zero; only overflow fails.
  auto n = json::read_number(token);
  if (!n) return false;
  out = json::as_double(*n);
  return true;
}

// How many elements the array of strings and nulls whose body `text` starts
// holds, and how many bytes its strings take between their quotes (escapes
// only shrink a string as it is decoded), so that its column is allocated
// once. Anything else, and anything malformed, gives zeros (the parser will
// refuse it, or the column grows as it is read), so neither count exceeds
// the bytes.
struct StringsAhead {
  std::size_t elements = 0;
  std::size_t bytes = 0;
};

// The first double quote from `p` on, or null. Texts in tables are mostly
// short, and a library search costs more to call than it saves on them.
const char* next_quote(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  for (; end - p >= 16; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned at = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
    if (at != 0) return p + __builtin_ctz(at);
  }
#endif
  return static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
}

StringsAhead count_strings(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  auto skip_ws = [&] {
    while (p != end && json::is_whitespace(*p)) ++p;
  };
  StringsAhead ahead;
  skip_ws();
  if (p != end && *p == ']') return {};
  while (p != end) {
    if (*p == '"') {
      const char* open = p;
      // The closing quote is the first one not escaped by a backslash.
      for (;;) {
        p = next_quote(p + 1, end);
        if (!p) return {};
        const char* q = p;
        while (q[-1] == '\\') --q;
        if ((p - q) % 2 == 0) break;
      }
      ahead.bytes += static_cast<std::size_t>(p - open - 1);
      ++p;
    } else if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
      p += 4;
    } else {
      return {};
    }
    ++ahead.elements;
    skip_ws();
    if (p == end) return {};
    if (*p == ']') return ahead;
    if (*p != ',') return {};
    ++p;
    skip_ws();
  }
  return {};
}

// The same for an array of numbers and nulls, whose body holds no string:
// its commas before the first closing bracket, counted in bulk in one pass.
// Elements and commas take a byte each at least, which bounds the count for
// any text.
std::size_t count_numbers(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t commas = 0;
  bool blank = true;  // nothing but white space so far
  auto scalar_until = [&](const char* stop) {
    for (; p != stop; ++p) {
      if (*p == ']') return true;
      commas += *p == ',';
      blank = blank && json::is_whitespace(*p);
    }
    return false;
  };
  bool closed = false;
#if defined(__SSE2__)
  // Each comma adds one to its byte's lane; the lanes are summed before any
  // can pass 255.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i bracket = _mm_set1_epi8(']');
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero;
  int blocks = 0;
  auto sum_lanes = [&] {
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    commas += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    lanes = zero;
    blocks = 0;
  };
  while (!closed && end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, bracket)) != 0 || blank) {
      // The block that closes the array, or white space that may go on: byte by byte.
      closed = scalar_until(p + 16);
      continue;
    }
    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(block, comma));
    if (++blocks == 255) sum_lanes();
    p += 16;
  }
  sum_lanes();
#endif
  if (!closed) closed = scalar_until(end);
  if (!closed || blank) return 0;
  const std::size_t body = static_cast<std::size_t>(p - text.data());
  return std::min(commas + 1, (body + 1) / 2);
}

// Reads the request from RapidJSON's events. Positions are bytes read when an
// event fires: just past a scalar, just past an opening or closing bracket.
class Handler {
 public:
  explicit Handler(std::string_view text) : text_(text) {}

  bool null(std::size_t pos) {
    switch (want_) {
      case Want::Float:
        float_->missing.push_back(float_->values.size());
        float_->values.push_back(std::numeric_limits<double>::quiet_NaN());
        return true;
      case Want::Text:
        text_col_->missing.push_back(text_col_->values.size());
        text_col_->values.push_back({});
        return true;
      case Want::Salt:
        salt_.reset();
        return value_done(pos);
      case Want::UnitPayload: return value_done(pos);
      case Want::Figure: return figure([&](json::TreeBuilder& b) { return b.null(pos); }, pos);
      case Want::Skip: return skip_scalar(pos);
      case Want::Unit: return unit_not_named();
      default: return wrong_kind("null", pos);
    }
  }

  bool boolean(bool b, std::size_t pos) {
    switch (want_) {
      case Want::Figure: return figure([&](json::TreeBuilder& t) { return t.boolean(b, pos); }, pos);
      case Want::Skip: return skip_scalar(pos);
      case Want::Unit: return unit_not_named();
      default: return wrong_kind(b ? "boolean `true`" : "boolean `false`", pos);
    }
  }

  bool raw_number(std::string_view token, std::size_t pos) {
    switch (want_) {
      case Want::Float: {
        double d;
        if (!to_double(token, d)) return fail("number out of range", pos);
        float_->values.push_back(d);
        return true;
      }
      case Want::Figure: return figure([&](json::TreeBuilder& b) { return b.raw_number(token, pos); }, pos);
      case Want::Skip: return skip_scalar(pos);
      case Want::Unit: return unit_not_named();
      default: {
        auto n = json::read_number(token);
        if (!n) return fail("number out of range", pos);
        return wrong_kind(json::describe(*n), pos);
      }
    }
  }

  // A number whose exact nearest double the tokeniser already has: a
  // number column takes it as it is; anything else reads the token.
  bool exact_number(double value, std::size_t pos, const json::detail::Stream& stream) {
    if (want_ != Want::Float) return raw_number(stream.number_read(), pos);
    float_->values.push_back(value);
    return true;
  }

  bool string(std::string_view s, std::size_t pos) {
    switch (want_) {
      case Want::Text: text_col_->values.push_back(s); return true;
      case Want::Level: level_->emplace_back(s); return true;
      case Want::Salt:
        salt_.emplace(s);
        return value_done(pos);
      case Want::Unit: {
        auto unit = unit_named(s, pos);
        if (!unit) return false;
        *unit_ = *unit;
        return value_done(pos);
      }
      case Want::Figure: return figure([&](json::TreeBuilder& b) { return b.string(s, pos); }, pos);
      case Want::Skip: return skip_scalar(pos);
      default: return wrong_kind(json::describe_string(s), pos);
    }
  }

  bool start_object(std::size_t pos) {
    switch (want_) {
      case Want::Request: return push(Frame::Request);
      case Want::Data: return push(Frame::Data);
      case Want::Table: return push(Frame::Table);
      case Want::Floats: return push(Frame::Floats);
      case Want::Strings: return push(Frame::Strings);
      case Want::Levels: return push(Frame::Levels);
      case Want::Dates: return push(Frame::Dates);
      case Want::Unit:
        unit_key_seen_ = false;
        return push(Frame::Unit);
      case Want::Figure: return figure([&](json::TreeBuilder& b) { return b.start_object(pos); }, pos);
      case Want::Skip: ++skip_depth_; return true;
      default: return wrong_kind("map", pos - 1);
    }
  }

  bool start_array(std::size_t pos) {
    switch (want_) {
      case Want::Request: return push(Frame::RequestSeq);
      case Want::Table: return push(Frame::TableSeq);
      case Want::FloatCol:
        data::reserve_on_large_pages(float_->values, count_numbers(ahead(pos)));
        return push(Frame::FloatCol);
      case Want::TextCol: {
        const StringsAhead ahead_of_column = count_strings(ahead(pos));
        text_col_->values.reserve(ahead_of_column.elements, ahead_of_column.bytes);
        return push(Frame::TextCol);
      }
      case Want::LevelCol: return push(Frame::LevelCol);
      case Want::Unit: return fail("expected value", pos);
      case Want::Figure: return figure([&](json::TreeBuilder& b) { return b.start_array(pos); }, pos);
      case Want::Skip: ++skip_depth_; return true;
      default: return wrong_kind("sequence", pos - 1);
    }
  }

  bool key(std::string_view s, std::size_t pos) {
    if (want_ == Want::Figure) return figure([&](json::TreeBuilder& b) { return b.key(s, pos); }, pos);
    if (want_ == Want::Skip) return true;  // inside a skipped object
    key_end_ = pos;
    Open& top = stack_.back();
    switch (top.frame) {
      case Frame::Request: return field(top, kRequestFields, s, pos);
      case Frame::Table: return field(top, kTableFields, s, pos);
      case Frame::Data:
        // A repeated name replaces the earlier entry, which is dropped.
        table_ = &(data_[std::string(s)] = DataFrameJson{});
        want_ = Want::Table;
        return true;
      case Frame::Floats:
        float_ = &(table_->floats[std::string(s)] = FloatColumn{});
        want_ = Want::FloatCol;
        return true;
      case Frame::Strings:
        text_col_ = &(table_->strings[std::string(s)] = TextColumn{});
        want_ = Want::TextCol;
        return true;
      case Frame::Levels:
        level_ = &(table_->levels[std::string(s)] = std::vector<std::string>{});
        want_ = Want::LevelCol;
        return true;
      case Frame::Dates:
        unit_ = &table_->dates[std::string(s)];
        want_ = Want::Unit;
        return true;
      case Frame::Unit: {
        // The object form holds exactly one key: a second one is refused
        // where the comma before it stands.
        if (unit_key_seen_) return fail("expected value", skip_ws(value_end_));
        auto unit = unit_named(s, pos);
        if (!unit) return false;
        unit_key_seen_ = true;
        pending_unit_ = *unit;
        want_ = Want::UnitPayload;
        return true;
      }
      default: return fail("expected value", pos);
    }
  }

  bool end_object(std::size_t pos) {
    if (figure_) return figure([&](json::TreeBuilder& b) { return b.end_object(pos); }, pos);
    if (skip_depth_ > 0) return skip_close(pos);
    switch (stack_.back().frame) {
      case Frame::Request:
        if (!(stack_.back().count & 1u)) return fail("missing field `spec`", pos);
        break;
      case Frame::Unit:
        if (!unit_key_seen_) return fail("expected value", pos);
        *unit_ = pending_unit_;
        break;
      default: break;
    }
    stack_.pop_back();
    return value_done(pos);
  }

  bool end_array(std::size_t pos) {
    if (figure_) return figure([&](json::TreeBuilder& b) { return b.end_array(pos); }, pos);
    if (skip_depth_ > 0) return skip_close(pos);
    const Open& top = stack_.back();
    switch (top.frame) {
      case Frame::RequestSeq:
        if (top.count == 0)
          return fail(fmt::format("invalid length 0, expected {}", ir::read::struct_with("RenderRequest", 3)), pos);
        break;
      default: break;
    }
    stack_.pop_back();
    return value_done(pos);
  }

  const Error& error() const { return error_; }

  RenderRequest take() {
    return RenderRequest{.spec = std::move(*spec_), .data = std::move(data_), .salt = std::move(salt_)};
  }

 private:
  bool fail(std::string message, std::size_t consumed) {
    error_ = Error{std::move(message), consumed};
    return false;
  }

  // "invalid type: {found}, expected {what the wanted value is}".
  bool wrong_kind(std::string_view found, std::size_t consumed) {
    std::string_view expected;
    switch (want_) {
      case Want::Request: expected = "struct RenderRequest"; break;
      case Want::Table: expected = "struct DataFrameJson"; break;
      case Want::Data:
      case Want::Floats:
      case Want::Strings:
      case Want::Levels:
      case Want::Dates: expected = "a map"; break;
      case Want::FloatCol:
      case Want::TextCol:
      case Want::LevelCol: expected = "a sequence"; break;
      case Want::Float: expected = "f64"; break;
      case Want::Salt:
      case Want::Text:
      case Want::Level: expected = "a string"; break;
      case Want::UnitPayload: expected = "unit"; break;
      default: return fail("expected value", consumed);
    }
    return fail(fmt::format("invalid type: {}, expected {}", found, expected), consumed);
  }

  // A time unit that is neither a string nor an object is refused where its
  // first byte stands (counted as read). It is always a map's value, so it
  // starts after the key, the colon and any white space.
  bool unit_not_named() {
    std::size_t start = skip_ws(key_end_);
    if (start < text_.size() && text_[start] == ':') start = skip_ws(start + 1);
    return fail("expected value", std::min(start + 1, text_.size()));
  }

  std::optional<time::TimeUnit> unit_named(std::string_view s, std::size_t pos) {
    for (std::size_t i = 0; i < time::kTimeUnitNames.size(); ++i)
      if (time::kTimeUnitNames[i] == s) return static_cast<time::TimeUnit>(i);
    fail(fmt::format("unknown variant `{}`, expected {}", s, ir::read::expected_names(time::kTimeUnitNames)), pos);
    return std::nullopt;
  }

  template <std::size_t N>
  bool field(Open& top, const std::array<std::string_view, N>& names, std::string_view s, std::size_t pos) {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] != s) continue;
      // Refused as soon as the key is read, before its value.
      if (top.count & (1u << i)) return fail(fmt::format("duplicate field `{}`", s), skip_ws(pos));
      top.count |= static_cast<std::uint8_t>(1u << i);
      want_ = wanted(top.frame, i);
      return true;
    }
    want_ = Want::Skip;
    return true;
  }

  // What field `i` of a record is read as.
  static Want wanted(Frame record, std::size_t i) {
    static constexpr std::array<Want, 3> kRequest = {Want::Figure, Want::Data, Want::Salt};
    static constexpr std::array<Want, 4> kTable = {Want::Floats, Want::Strings, Want::Levels, Want::Dates};
    bool request = record == Frame::Request || record == Frame::RequestSeq;
    return request ? kRequest[i] : kTable[i];
  }

  bool push(Frame frame) {
    stack_.push_back(Open{frame});
    resume();
    return true;
  }

  // Sets what the next value is read as, from the innermost open container.
  void resume() {
    if (stack_.empty()) {
      want_ = Want::None;
      return;
    }
    const Open& top = stack_.back();
    switch (top.frame) {
      case Frame::RequestSeq: want_ = top.count < 3 ? wanted(top.frame, top.count) : Want::None; break;
      case Frame::TableSeq: want_ = top.count < 4 ? wanted(top.frame, top.count) : Want::None; break;
      case Frame::FloatCol: want_ = Want::Float; break;
      case Frame::TextCol: want_ = Want::Text; break;
      case Frame::LevelCol: want_ = Want::Level; break;
      default: want_ = Want::None; break;
    }
  }

  // A value has been read whole, ending at `pos`.
  bool value_done(std::size_t pos) {
    value_end_ = pos;
    if (!stack_.empty()) {
      Open& top = stack_.back();
      std::size_t fields = top.frame == Frame::RequestSeq ? 3 : top.frame == Frame::TableSeq ? 4 : 0;
      if (fields && ++top.count == fields && element_follows(pos)) return false;
    }
    resume();
    return true;
  }

  // After the last field of an array form, another element is refused where
  // it starts (counted as read), before it is read.
  bool element_follows(std::size_t pos) {
    std::size_t p = skip_ws(pos);
    if (p >= text_.size() || text_[p] != ',') return false;
    p = skip_ws(p + 1);
    if (p < text_.size() && text_[p] == ']') return false;  // a syntax error of its own
    fail("trailing characters", std::min(p + 1, text_.size()));
    return true;
  }

  std::string_view ahead(std::size_t pos) const { return text_.substr(std::min(pos, text_.size())); }

  bool skip_scalar(std::size_t pos) { return skip_depth_ == 0 ? value_done(pos) : true; }

  bool skip_close(std::size_t pos) {
    if (--skip_depth_ > 0) return true;
    return value_done(pos);
  }

  // Feeds one event of the figure's value to its tree; once the tree is whole
  // the figure is read from it.
  template <class Event>
  bool figure(Event event, std::size_t pos) {
    if (!figure_) figure_.emplace(static_cast<int>(stack_.size()), text_.size() - std::min(pos, text_.size()));
    if (!event(*figure_)) {
      error_ = figure_->error();
      return false;
    }
    if (!figure_->done()) return true;
    json::Document tree = figure_->take();
    figure_.reset();
    // Too many layers or cells: refused once the figure is known to read,
    // without every layer read at once.
    std::optional<std::string> past = wire::past_ceiling_as_written(tree);
    if (!read_figure(tree.root(), pos)) return false;
    if (past) {
      error_ = Error{.message = std::move(*past), .consumed = pos, .past_ceiling = true};
      return false;
    }
    return value_done(pos);
  }

  bool read_figure(json::Value tree, std::size_t end) {
    try {
      spec_ = ir::read::value<ir::Figure>(tree);
      return true;
    } catch (const ir::read::Failure& failure) {
      // Reported past the white space after the figure, and past the
      // request's closing bracket when that follows.
      std::size_t p = skip_ws(end);
      char close = stack_.back().frame == Frame::Request ? '}' : ']';
      if (p < text_.size() && text_[p] == close) ++p;
      return fail(failure.message, p);
    }
  }

  std::size_t skip_ws(std::size_t p) const {
    while (p < text_.size() && json::is_whitespace(text_[p])) ++p;
    return p;
  }

  std::string_view text_;
  std::vector<Open> stack_;
  Want want_ = Want::Request;
  std::size_t skip_depth_ = 0;
  std::optional<json::TreeBuilder> figure_;

  // Where the values being read go.
  DataFrameJson* table_ = nullptr;
  FloatColumn* float_ = nullptr;
  TextColumn* text_col_ = nullptr;
  std::vector<std::string>* level_ = nullptr;
  time::TimeUnit* unit_ = nullptr;
  time::TimeUnit pending_unit_ = time::TimeUnit::Day;
  bool unit_key_seen_ = false;

  std::size_t key_end_ = 0;    // just past the last key read
  std::size_t value_end_ = 0;  // just past the last value read whole

  std::optional<ir::Figure> spec_;
  Tables data_;
  std::optional<std::string> salt_;
  Error error_;
};

}  // namespace
}  // namespace request

std::variant<RenderRequest, json::Error> read_request(std::string_view text) {
  using namespace request;
  Handler handler(text);
  if (auto error = json::run(text, handler)) return std::move(*error);
  return handler.take();
}

}  // namespace kiv::wire
