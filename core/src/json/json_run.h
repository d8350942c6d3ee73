#pragma once
// Template part of json.h: drives RapidJSON's SAX reader with a handler that
// sees live byte positions.
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <optional>
#include <string_view>

namespace kiv::json {

namespace detail {

// The bytes a JSON number token is made of.
inline bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// A read-only stream over the input text. RapidJSON copies streams that ask
// for copy optimisation into locals while parsing, which would leave a handler
// asking this stream for its place with a stale offset; this one does not ask,
// so `Tell` is live at every event.
class Stream {
 public:
  using Ch = char;
  explicit Stream(std::string_view text) : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}
  Ch Peek() const { return p_ == end_ ? '\0' : *p_; }
  Ch Take() { return p_ == end_ ? '\0' : *p_++; }
  std::size_t Tell() const { return static_cast<std::size_t>(p_ - begin_); }
  // The number token that ends where the stream stands: numbers are
  // preceded by a bracket, comma, colon or white space, none of which can
  // stand in a number.
  std::string_view number_read() const {
    const char* start = p_;
    while (start != begin_ && is_number_char(start[-1])) --start;
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  const char* p_;
  const char* begin_;
  const char* end_;
};

// The generic message for a RapidJSON syntax error; `at` is the byte the
// error was found at (unused at the end of the text).
const char* syntax_message(rapidjson::ParseErrorCode code, bool at_end, char at);

// RapidJSON writes an escaped trailing surrogate that follows no leading one
// ("\udc00") into the string as that surrogate's three bytes, which are no
// UTF-8. For a string so read, ending just before `end` in `text`, gives the
// error to report: a lone surrogate, read once its escape is read.
std::optional<Error> lone_surrogate(std::string_view decoded, std::string_view text, std::size_t end);

// Past this many open arrays and objects the recursive reader gives up and
// the text is read again by the iterative one, whose stack is on the heap.
inline constexpr int kRecursiveDepth = 512;

template <class Handler>
struct Adapter {
  Handler& h;
  Stream& s;
  std::string_view text;
  // The iterative reader fires bracket events before taking the bracket; it
  // is the next byte, so it counts as read. The recursive one fires after.
  std::size_t bracket_shift = 0;
  bool recursive = false;
  int depth = 0;
  bool too_deep = false;
  std::optional<Error> own;  // a failure of the adapter's own, not the handler's
  // Where the stream stood at the previous event: a number token lies
  // between there and where the stream stands at its own event.
  std::size_t last = 0;
  using Ch = char;
  bool Null() { return seen(h.null(s.Tell())); }
  bool Bool(bool b) { return seen(h.boolean(b, s.Tell())); }
  // RapidJSON checks a number's syntax and range; the handler reads the
  // token itself, from the text (cheaper than having RapidJSON copy it out).
  bool number() { return seen(h.raw_number(s.number_read(), s.Tell())); }
  // A handler that can take a number as a value is given RapidJSON's own
  // value where that is the exact nearest double, with the stream to read
  // the token from when it wants the text instead.
  bool exact(double value) {
    if constexpr (requires { h.exact_number(value, s.Tell(), s); })
      return seen(h.exact_number(value, s.Tell(), s));
    else
      return number();
  }
  // Whole numbers reach RapidJSON's integer events only when they fit 64
  // bits, and such a value converts to its nearest double. "-0" is the one
  // token an integer event cannot carry whole: it arrives as a signed 0.
  bool Int(int i) { return exact(i == 0 ? -0.0 : static_cast<double>(i)); }
  bool Uint(unsigned u) { return exact(static_cast<double>(u)); }
  bool Int64(int64_t i) { return exact(i == 0 ? -0.0 : static_cast<double>(i)); }
  bool Uint64(uint64_t u) { return exact(static_cast<double>(u)); }
  // Without its full-precision flag RapidJSON makes a whole number of the
  // token's digits and multiplies or divides it once by a power of ten: the
  // nearest double when the digits make an exact double (at most 15 of them,
  // below 2^53) and the power of ten is exact (at most 10^22). A token of at
  // most 16 bytes has at most 15 digits; its power of ten is checked. Other
  // tokens are read from the text.
  bool Double(double d) {
    const std::size_t end = s.Tell();
    if (end - last > kShortNumber || !exact_power(last, end)) return number();
    return exact(d);
  }
  bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return false; }
  bool String(const Ch* str, rapidjson::SizeType len, bool) {
    std::string_view v(str, len);
    return checked(v) && seen(h.string(v, s.Tell()));
  }
  bool StartObject() { return open() && seen(h.start_object(s.Tell() + bracket_shift)); }
  bool Key(const Ch* str, rapidjson::SizeType len, bool) {
    std::string_view v(str, len);
    return checked(v) && seen(h.key(v, s.Tell()));
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return seen(h.end_object(s.Tell() + bracket_shift));
  }
  bool StartArray() { return open() && seen(h.start_array(s.Tell() + bracket_shift)); }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return seen(h.end_array(s.Tell() + bracket_shift));
  }

  static constexpr std::size_t kShortNumber = 16;
  // Whether the power of ten of the number token that ends at `to` (the
  // bytes from `from` on may start with the separators before it) lies
  // within 10^-22..10^22.
  bool exact_power(std::size_t from, std::size_t to) const {
    const std::string_view span = text.substr(from, to - from);
#if defined(__SSE2__)
    // Most tokens have no exponent: the 16 bytes that end the span show it
    // at once.
    if (to >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + to - 16));
      const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
      const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lower, _mm_set1_epi8('e'))));
      if ((marks >> (16 - span.size())) == 0) return true;
    }
#endif
    std::size_t dot = std::string_view::npos, i = 0;
    for (; i < span.size(); ++i) {
      if (span[i] == '.') dot = i;
      if ((span[i] | 0x20) == 'e') break;
    }
    if (i == span.size()) return true;  // no exponent: at most 14 decimals
    const std::size_t fraction = dot == std::string_view::npos ? 0 : i - dot - 1;
    ++i;
    const bool down = i < span.size() && span[i] == '-';
    if (i < span.size() && (span[i] == '-' || span[i] == '+')) ++i;
    int exponent = 0;
    for (; i < span.size(); ++i) {
      exponent = exponent * 10 + (span[i] - '0');
      if (exponent > 1000) return false;
    }
    const int power = (down ? -exponent : exponent) - static_cast<int>(fraction);
    return power >= -22 && power <= 22;
  }
  bool seen(bool ok) {
    last = s.Tell();
    return ok;
  }

  bool open() {
    if (recursive && ++depth > kRecursiveDepth) {
      too_deep = true;
      return false;
    }
    return true;
  }

  // A surrogate's three bytes come only from a "\u" escape of six, so a
  // text read from fewer than three bytes more than it holds (between the
  // previous event and this one, quotes and separators included) has none.
  bool checked(std::string_view v) {
    if (s.Tell() - last < v.size() + 5) return true;
    own = lone_surrogate(v, text, s.Tell());
    return !own;
  }
};

inline std::size_t number_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_number_char(text[pos])) ++pos;
  return pos;
}

// One pass of RapidJSON's reader over the text; `Flags` picks the recursive
// or the iterative reader.
template <unsigned Flags, class Handler>
std::optional<Error> read_pass(std::string_view text, Handler& handler, bool& too_deep) {
  Stream stream(text);
  constexpr bool iterative = (Flags & rapidjson::kParseIterativeFlag) != 0;
  Adapter<Handler> adapter{.h = handler, .s = stream, .text = text, .bracket_shift = iterative ? 1u : 0u,
                           .recursive = !iterative, .depth = 0, .too_deep = false, .own = std::nullopt, .last = 0};
  rapidjson::Reader reader;
  rapidjson::ParseResult result = reader.Parse<Flags>(stream, adapter);
  if (!result) {
    if (result.Code() == rapidjson::kParseErrorTermination) {
      too_deep = adapter.too_deep;
      return adapter.own ? *adapter.own : handler.error();
    }
    std::size_t off = result.Offset();
    bool at_end = off >= text.size();
    // The offending byte counts as read, as a reader that looked at it would.
    std::size_t consumed = at_end ? text.size() : off + 1;
    // A number too large is known only once the whole number is read.
    if (result.Code() == rapidjson::kParseErrorNumberTooBig) consumed = number_end(text, off);
    return Error{syntax_message(result.Code(), at_end, at_end ? '\0' : text[off]), consumed};
  }
  std::size_t pos = stream.Tell();
  while (pos < text.size() && is_whitespace(text[pos])) ++pos;
  if (pos < text.size()) return Error{"trailing characters", pos + 1};
  return std::nullopt;
}

}  // namespace detail

template <class Handler>
std::optional<Error> run(std::string_view text, Handler& handler) {
  // UTF-8 is checked in one fast pass before tokenising, instead of the
  // tokeniser's byte-by-byte check inside every string.
  if (auto bad = first_invalid_utf8(text)) return Error{"invalid unicode code point", *bad + 1};
  // The recursive reader is the faster one, but its stack grows with the
  // nesting; text nested deeper than it allows is read again from the start,
  // by a fresh handler, with the iterative reader. Both report the same
  // events, positions and errors.
  Handler fresh = handler;
  bool too_deep = false;
  constexpr unsigned kStop = rapidjson::kParseStopWhenDoneFlag;
  auto error = detail::read_pass<kStop>(text, handler, too_deep);
  if (!too_deep) return error;
  handler = std::move(fresh);
  return detail::read_pass<kStop | rapidjson::kParseIterativeFlag>(text, handler, too_deep);
}

}  // namespace kiv::json
