/*
 * Turns JSON text into a tree of Values that own their children, and turns such a tree back into
 * compact text. Parsing runs the tokeniser over the text, and its events drive TreeBuilder, which
 * keeps a stack of pointers to the open containers and puts each new value into the innermost one.
 * Events must arrive balanced, with a key before each object member's value. Number tokens and
 * lone surrogates get their own checks, and failures carry a byte count that is turned into a line
 * and column only when the message is made. Key sorting works in place on a finished tree.
 */
#include "json.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

#include "num.h"

namespace kiv::json {

Value::Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

// Whole numbers past 2^53 may round here. A value that is no number gives NaN instead of failing,
// so callers who care must check the kind first.
double Value::as_double() const {
  switch (kind) {
    case Kind::Uint: return static_cast<double>(uint);
    case Kind::Int: return static_cast<double>(integer);
    case Kind::Double: return number;
    default: return std::nan("");
  }
}

const Value* Value::find(std::string_view key) const {
  // Searching from the back makes the last of several equal keys win. The pointer leads into
  // `members` and dies when that vector reallocates.
  for (auto it = members.rbegin(); it != members.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

std::string with_position(std::string_view text, const Error& error) {
  std::size_t consumed = std::min(error.consumed, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", error.message, line, consumed - line_start);
}

namespace {

// Text as a debugging view shows it: quoted, with quotes, backslashes and
// control characters escaped.
std::string debug_quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_string(std::string_view s) { return "string " + debug_quote(s); }

std::string describe_double(double d) { return fmt::format("floating point `{}`", num::shortest_with_point(d)); }

std::string describe(const Value& v) {
  switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Uint: return fmt::format("integer `{}`", v.uint);
    case Kind::Int: return fmt::format("integer `{}`", v.integer);
    case Kind::Double: return describe_double(v.number);
    case Kind::String: return describe_string(v.text);
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = begin;
  const auto* end = begin + text.size();
  while (p < end) {
    // Request text is mostly ASCII: skip it 32 bytes at a time, then eight.
    while (end - p >= 32) {
      // memcpy reads the words without needing `p` to be aligned.
      std::uint64_t w[4];
      std::memcpy(w, p, 32);
      // The mask picks the top bit of every byte, which is set just in non-ASCII bytes. Which byte
      // it was is left to the narrower loops below.
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    // The block loops may have used up the text exactly, and reading *p would then run past the
    // end.
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    // These bounds apply to the second byte alone, where overlong forms, surrogates and values
    // that are too large show themselves. Later bytes take the full 0x80 to 0xBF range.
    unsigned char lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      return static_cast<std::size_t>(p - begin);
    }
    // The length test comes first so that p[1] is not read past the end. The offset given is that
    // of the lead byte: E2 82 at the end of the text needs two more bytes, has one, and reports
    // where E2 stands.
    if (end - p <= extra || p[1] < lo || p[1] > hi) return static_cast<std::size_t>(p - begin);
    for (int i = 2; i <= extra; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return static_cast<std::size_t>(p - begin);
    p += extra + 1;
  }
  return std::nullopt;
}

std::optional<Number> read_number(std::string_view token) {
  Number n;
  // Without a point or exponent the token is tried as an integer first, which keeps all 64 bits
  // exact. The token must not be empty, since front() is read.
  bool whole = token.find_first_of(".eE") == std::string_view::npos;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (whole) {
    if (token.front() == '-') {
      std::int64_t i = 0;
      auto r = std::from_chars(first, last, i);
      // "-0" and negatives beyond 64 bits are read as doubles.
      if (r.ec == std::errc() && r.ptr == last && i != 0) {
        n.kind = Kind::Int;
        n.integer = i;
        return n;
      }
    } else {
      std::uint64_t u = 0;
      auto r = std::from_chars(first, last, u);
      // A whole number too large for 64 bits falls through to the double reading:
      // 18446744073709551616 becomes a Double.
      if (r.ec == std::errc() && r.ptr == last) {
        n.kind = Kind::Uint;
        n.uint = u;
        return n;
      }
    }
  }
  double d = 0.0;
  auto r = std::from_chars(first, last, d);
  if (r.ptr != last) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is out of range.
    bool tiny = false;
    // from_chars gives one error code for both ends of the range, so a minus after the e is what
    // marks underflow: 1e-400 reads as 0.0, while 1e400 is refused.
    auto e = token.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') tiny = true;
    if (!tiny) return std::nullopt;
    // The sign survives, so -1e-400 becomes -0.0.
    d = token.front() == '-' ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  n.kind = Kind::Double;
  n.number = d;
  return n;
}

// Only the union member named by the kind is written, so the kind must be set along with it. Text,
// items, members and `end` stay as they were.
void set_number(Value& v, const Number& n) {
  v.kind = n.kind;
  switch (n.kind) {
    case Kind::Uint: v.uint = n.uint; break;
    case Kind::Int: v.integer = n.integer; break;
    default: v.number = n.number; break;
  }
}

// ---- TreeBuilder ----

Value& TreeBuilder::place(std::size_t) {
  // Finds the slot for the next value: the root, a new array element, or the null value that key()
  // has just added. The pointers on the stack stay valid because only the innermost container
  // grows; the vectors that hold the open containers themselves are not touched until those close.
  if (stack_.empty()) return root_;
  Value& top = *stack_.back();
  if (top.kind == Kind::Array) {
    top.items.emplace_back();
    return top.items.back();
  }
  return top.members.back().second;
}

bool TreeBuilder::null(std::size_t pos) {
  Value& v = place(pos);
  v.kind = Kind::Null;
  v.end = pos;
  // With no container open, this value was the whole document. The other scalar events test the
  // same thing.
  if (stack_.empty()) done_ = true;
  return true;
}

bool TreeBuilder::boolean(bool b, std::size_t pos) {
  Value& v = place(pos);
  v.kind = Kind::Bool;
  v.boolean = b;
  v.end = pos;
  if (stack_.empty()) done_ = true;
  return true;
}

bool TreeBuilder::raw_number(std::string_view token, std::size_t pos) {
  // The token is read before a slot is taken, so a failed number leaves no empty element behind.
  auto n = read_number(token);
  if (!n) {
    error_ = Error{"number out of range", pos};
    return false;
  }
  Value& v = place(pos);
  set_number(v, *n);
  v.end = pos;
  if (stack_.empty()) done_ = true;
  return true;
}

bool TreeBuilder::string(std::string_view s, std::size_t pos) {
  Value& v = place(pos);
  v.kind = Kind::String;
  v.text.assign(s);
  v.end = pos;
  if (stack_.empty()) done_ = true;
  return true;
}

bool TreeBuilder::open(Kind kind, std::size_t pos) {
  // The new container counts too: with depth_ 0, the 127th nested one opens and the 128th is
  // refused.
  if (depth_ + static_cast<int>(stack_.size()) + 1 > kMaxDepth) {
    error_ = Error{"recursion limit exceeded", pos};
    return false;
  }
  Value& v = place(pos);
  v.kind = kind;
  stack_.push_back(&v);
  return true;
}

bool TreeBuilder::close(std::size_t pos) {
  // The end offset must be written before the pop, which drops the only pointer to the container.
  // Calling this with nothing open is not allowed.
  stack_.back()->end = pos;
  stack_.pop_back();
  if (stack_.empty()) done_ = true;
  return true;
}

bool TreeBuilder::start_object(std::size_t pos) { return open(Kind::Object, pos); }
bool TreeBuilder::start_array(std::size_t pos) { return open(Kind::Array, pos); }
bool TreeBuilder::end_object(std::size_t pos) { return close(pos); }
bool TreeBuilder::end_array(std::size_t pos) { return close(pos); }

bool TreeBuilder::key(std::string_view s, std::size_t) {
  // Adds a null member for the next value to overwrite. Repeated keys are not looked for, so each
  // gets its own member.
  stack_.back()->members.emplace_back(std::string(s), Value{});
  return true;
}

std::variant<Value, Error> parse(std::string_view text) {
  TreeBuilder builder;
  if (auto err = run(text, builder)) return *err;
  return builder.take();
}

// ---- lone surrogates ----

std::optional<Error> detail::lone_surrogate(std::string_view decoded, std::string_view text, std::size_t end) {
  // Every surrogate's UTF-8 form starts 0xED 0xA0..0xBF; valid UTF-8 holds none.
  bool found = false;
  // The second byte has to be checked as well, since ordinary characters from U+D000 to U+D7FF
  // also start with 0xED, followed by at most 0x9F.
  for (std::size_t i = decoded.find('\xED'); i != std::string_view::npos && !found; i = decoded.find('\xED', i + 1))
    found = i + 1 < decoded.size() && static_cast<unsigned char>(decoded[i + 1]) >= 0xA0;
  if (!found) return std::nullopt;
  // Back from the closing quote to the opening one: the first quote behind an
  // even run of backslashes.
  std::size_t open = end - 1;
  for (;;) {
    open = text.rfind('"', open - 1);
    // An odd run means the quote is escaped: \" is part of the string, while in \\" the
    // backslashes pair off and the quote is real.
    std::size_t slashes = 0;
    while (slashes < open && text[open - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) break;
  }
  // Forward through the escapes to the first trailing surrogate that no
  // leading one precedes (RapidJSON has already refused a lone leading one).
  for (std::size_t i = open + 1; i + 5 < end; ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] != 'u') {
      ++i;
      continue;
    }
    unsigned cp = 0;
    std::from_chars(text.data() + i + 2, text.data() + i + 6, cp, 16);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A pair is 12 bytes long; the loop's own increment adds the last one.
      i += 11;  // the pair's second escape is its trailing surrogate
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      // The position is just past the escape's fourth hex digit.
      return Error{"lone leading surrogate in hex escape", i + 6};
    } else {
      i += 5;
    }
  }
  return Error{"lone leading surrogate in hex escape", end};
}

// ---- syntax messages ----

const char* detail::syntax_message(rapidjson::ParseErrorCode code, bool at_end, char at) {
  using namespace rapidjson;
  // Many codes cover both text that stopped early and a wrong character, so `at_end` picks between
  // the two messages.
  switch (code) {
    case kParseErrorDocumentEmpty: return "EOF while parsing a value";
    case kParseErrorDocumentRootNotSingular: return "trailing characters";
    case kParseErrorValueInvalid: return at_end ? "EOF while parsing a value" : "expected value";
    case kParseErrorObjectMissName: return at_end ? "EOF while parsing an object" : "key must be a string";
    case kParseErrorObjectMissColon: return at_end ? "EOF while parsing an object" : "expected `:`";
    case kParseErrorObjectMissCommaOrCurlyBracket: return at_end ? "EOF while parsing an object" : "expected `,` or `}`";
    case kParseErrorArrayMissCommaOrSquareBracket: return at_end ? "EOF while parsing a list" : "expected `,` or `]`";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "invalid escape";
    case kParseErrorStringUnicodeSurrogateInvalid: return "lone leading surrogate in hex escape";
    case kParseErrorStringEscapeInvalid:
      // The tokeniser reports a raw control character in a string as a bad escape.
      if (static_cast<unsigned char>(at) < 0x20) return "control character (\\u0000-\\u001F) found while parsing a string";
      return "invalid escape";
    case kParseErrorStringMissQuotationMark: return at_end ? "EOF while parsing a string" : "control character (\\u0000-\\u001F) found while parsing a string";
    case kParseErrorStringInvalidEncoding: return "invalid unicode code point";
    case kParseErrorNumberTooBig: return "number out of range";
    case kParseErrorNumberMissFraction: return at_end ? "EOF while parsing a value" : "invalid number";
    case kParseErrorNumberMissExponent: return at_end ? "EOF while parsing a value" : "invalid number";
    default: return "expected value";
  }
}

// ---- sorted keys ----

void sort_keys(Value& v) {
  // Children are sorted before their parent, and arrays are walked too because they can hold
  // objects. The array's own order is kept.
  for (auto& item : v.items) sort_keys(item);
  if (v.kind != Kind::Object) return;
  for (auto& member : v.members) sort_keys(member.second);
  auto& m = v.members;
  // Stability keeps equal keys in written order, which the pass below relies on. Keys b, a, a sort
  // to a, a, b; the first a is skipped, and the second a and b remain.
  std::stable_sort(m.begin(), m.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
  // Of each run of equal keys keep the last, which was written last.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i + 1 < m.size() && m[i + 1].first == m[i].first) continue;
    // Moving an element onto itself could empty it, so it is skipped while nothing has been
    // dropped yet.
    if (kept != i) m[kept] = std::move(m[i]);
    ++kept;
  }
  m.erase(m.begin() + static_cast<std::ptrdiff_t>(kept), m.end());
}

// ---- compact writer ----

namespace {

// A finite double in its shortest digits, laid out as described in json.h.
void write_double(std::string& out, double d) {
  if (d == 0) {
    // Negative zero compares equal to zero, so its sign has to be asked for separately.
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  // The shortest digits that read back, as d.ddde±x.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars accepts a minus but no plus, and to_chars writes e+02 for positive exponents.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // the value is 0.digits × 10^point
  // 100 has digits "1" and point 3: two zeros are added, then ".0".
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    // 1.5e-7 has digits "15" and point -6, one digit before the decimal point, and so the exponent
    // -7.
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    fmt::format_to(std::back_inserter(out), "e{}", point - 1);
  }
}

void write_string(std::string& out, std::string_view s) {
  out += '"';
  // Bytes from 0x80 up pass through unescaped, so UTF-8 text stays UTF-8.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20)
          out += fmt::format("\\u{:04x}", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
}

void write(std::string& out, const Value& v) {
  switch (v.kind) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case Kind::Uint: fmt::format_to(std::back_inserter(out), "{}", v.uint); break;
    case Kind::Int: fmt::format_to(std::back_inserter(out), "{}", v.integer); break;
    case Kind::Double:
      // JSON has no form for NaN or infinity, so both are written as null.
      if (std::isfinite(v.number))
        write_double(out, v.number);
      else
        out += "null";
      break;
    case Kind::String: write_string(out, v.text); break;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.items) {
        if (!first) out += ',';
        first = false;
        write(out, item);
      }
      out += ']';
      break;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.members) {
        if (!first) out += ',';
        first = false;
        write_string(out, k);
        out += ':';
        write(out, item);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

// The whole tree is appended to one string, and the recursion goes as deep as the value is nested.
std::string compact(const Value& v) {
  std::string out;
  write(out, v);
  return out;
}

}  // namespace kiv::json
