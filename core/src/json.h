#pragma once
// The JSON layer: RapidJSON's SAX tokeniser with our own positions, number
// reading, nesting limit and messages on top, and the generic tree used for
// buffered values (the figure, pruning).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kiv::json {

// At most this many arrays and objects may stand one inside another.
inline constexpr int kMaxDepth = 127;

enum class Kind : std::uint8_t { Null, Bool, Uint, Int, Double, String, Array, Object };

struct Value;
using Member = std::pair<std::string, Value>;

// One JSON value. Objects keep their members in written order, repeats
// included. `end` is the byte offset just past the value in the text it was
// read from. A number written as a whole number that fits 64 bits is Uint
// (non-negative) or Int (negative); every other number is Double.
//
// Large requests hold millions of values, so a number keeps only the one of
// its three forms that its kind names (read the others never), beside the
// kind and the boolean.
struct Value {
  Kind kind = Kind::Null;
  bool boolean = false;
  union {
    std::uint64_t uint = 0;  // Uint
    std::int64_t integer;    // Int
    double number;           // Double
  };
  std::string text;
  std::vector<Value> items;
  std::vector<Member> members;
  std::size_t end = 0;

  // Defined (defaulted) in the source: a Value holds pairs that hold Values,
  // and clang cannot define the implicit members of that cycle while it is
  // still instantiating std::pair.
  Value();
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  bool is_null() const { return kind == Kind::Null; }
  bool is_number() const { return kind == Kind::Uint || kind == Kind::Int || kind == Kind::Double; }
  // The number as a double, whatever its written form.
  double as_double() const;
  // The last member with this key, if any.
  const Value* find(std::string_view key) const;
};

// JSON's white space: space, tab, line feed and carriage return.
inline bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A reading failure: the message and how many bytes had been read when it
// surfaced (the position is worked out from that).
struct Error {
  std::string message;
  std::size_t consumed = 0;
};

// "{message} at line {} column {}": the line counted from 1, the column as the
// number of bytes read on that line.
std::string with_position(std::string_view text, const Error& error);

// How a value is described in "invalid type: {}, expected {}" messages:
// "null", "boolean `true`", "integer `3`", "floating point `2.5`",
// "string \"a\"", "sequence", "map".
std::string describe(const Value& v);
std::string describe_string(std::string_view s);
std::string describe_double(double d);

// The offset of the first byte that breaks UTF-8 (an overlong form, a
// surrogate, a value past U+10FFFF, a stray or missing continuation byte);
// none when the whole text is well formed.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// A parsed number token.
struct Number {
  Kind kind = Kind::Uint;  // Uint, Int or Double
  std::uint64_t uint = 0;
  std::int64_t integer = 0;
  double number = 0.0;
};
// Reads a RapidJSON raw number token (already known to be valid JSON syntax).
// Fails with "number out of range" when it overflows a double.
std::optional<Number> read_number(std::string_view token);

// Makes `v` the number `n`, of its kind.
void set_number(Value& v, const Number& n);

// Builds a Value from SAX events. Usable as a RapidJSON handler on its own or
// fed by a larger handler (the request reader) for one buffered value.
// `depth` is the nesting depth already open around the value.
class TreeBuilder {
 public:
  explicit TreeBuilder(int depth = 0) : depth_(depth) {}

  // Each returns false on failure (then error() says why). `pos` is the
  // number of bytes read when the event fires.
  bool null(std::size_t pos);
  bool boolean(bool b, std::size_t pos);
  bool raw_number(std::string_view token, std::size_t pos);
  bool string(std::string_view s, std::size_t pos);
  bool start_object(std::size_t pos);
  bool key(std::string_view s, std::size_t pos);
  bool end_object(std::size_t pos);
  bool start_array(std::size_t pos);
  bool end_array(std::size_t pos);

  bool done() const { return done_; }
  Value take() { return std::move(root_); }
  const Error& error() const { return error_; }

 private:
  Value& place(std::size_t pos);
  bool open(Kind kind, std::size_t pos);
  bool close(std::size_t pos);

  int depth_;
  Value root_;
  std::vector<Value*> stack_;
  bool done_ = false;
  Error error_;
};

// Parses a whole text as one generic value (whitespace around it allowed),
// with the nesting limit counted from the outermost value.
std::variant<Value, Error> parse(std::string_view text);

// Runs RapidJSON over `text` with `handler`, which receives the events as the
// member functions of TreeBuilder do (null, boolean, raw_number, string,
// start_object, key, end_object, start_array, end_array, each with the number
// of bytes read) and has `const Error& error() const` for its own failures.
// After the value, only whitespace may follow ("trailing characters").
template <class Handler>
std::optional<Error> run(std::string_view text, Handler& handler);

// Sorts every object's members by key (byte-wise) and keeps, of a key given
// more than once, only its last member, at every depth: the generic value as
// pruning sees it.
void sort_keys(Value& v);

// Compact text: no white space, members in the order held, strings escaped as
// JSON, whole numbers as read, other numbers in the shortest form that reads
// back: the shortest digits, in plain notation with at least one decimal
// (100.0, 0.001) while the point stands within 16 digits of the first digit
// and at most 5 places before it, else with an exponent (1e16, 1.5e-7).
std::string compact(const Value& v);

}  // namespace kiv::json

#include "json_run.h"
