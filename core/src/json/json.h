#pragma once
// The JSON layer: RapidJSON's SAX tokeniser with our own positions, number
// reading, nesting limit and messages on top, and the generic tree used for
// buffered values (the figure, pruning).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kiv::json {

enum class Kind : std::uint8_t { Null, Bool, Uint, Int, Double, String, Array, Object };

class Document;
class Value;

struct Member;

namespace detail {

// One value of a document in 16 bytes. `payload` holds the number (its bits,
// of the kind the value has), or a string's offset in the document's bytes
// (low half) and length (high half), or a container's first child (low half)
// and count (high half: elements, or members, whose keys and values stand
// alternately). `meta` holds the kind (3 bits), the boolean (1 bit) and the
// end offset (the rest).
// (No default member values: chunks are allocated without being written,
// so that each page is first touched by the node that fills it.)
struct Node {
  std::uint64_t payload;
  std::uint64_t meta;
};

// Gives back a chunk of nodes (allocated aligned to a large page).
struct ChunkFree {
  void operator()(Node* chunk) const;
};
using Chunk = std::unique_ptr<Node[], ChunkFree>;

// Nodes in chunks of a fixed size: growing never moves the nodes already
// held (no copy, no peak of old and new storage side by side), and an
// index finds its node in two steps. A chunk is one large page; from the
// second chunk on (a large document) the system is asked for large pages,
// so that first touching them costs one fault a chunk.
class NodeStore {
 public:
  NodeStore() = default;
  NodeStore(const NodeStore& other);
  // A store moved from is left empty.
  NodeStore(NodeStore&& other) noexcept : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  NodeStore& operator=(const NodeStore& other);
  NodeStore& operator=(NodeStore&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~NodeStore() = default;

  std::size_t size() const { return size_; }
  Node& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
  const Node& operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }
  void push_back(const Node& n) {
    if ((size_ >> kShift) == chunks_.size()) grow();
    (*this)[size_++] = n;
  }
  // Drops the nodes from `n` on, giving back all but one spare chunk.
  void truncate(std::size_t n);
  // Moves the nodes of `from` from `begin` on to the end of this store
  // (`from` keeps those before), and gives the index of the first. Whole
  // chunks change hands without a copy: a long run lands on the same offset
  // within a chunk as it had, after at most one chunk of unused nodes.
  std::size_t take_tail(NodeStore& from, std::size_t begin);

 private:
  static constexpr unsigned kShift = 17;  // 131,072 nodes (2 MiB) a chunk
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kChunk - 1;
  void grow();
  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

}  // namespace detail

// The elements of an array, by index.
class Items {
 public:
  class iterator;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Value operator[](std::size_t i) const;
  // Throws std::out_of_range past the end.
  Value at(std::size_t i) const;
  iterator begin() const;
  iterator end() const;

 private:
  friend class Value;
  Items(const Document* doc, std::uint32_t first, std::uint32_t count) : doc_(doc), first_(first), count_(count) {}
  const Document* doc_;
  std::uint32_t first_;
  std::uint32_t count_;
};

// The members of an object in the order held, repeats included.
class Members {
 public:
  class iterator;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Member operator[](std::size_t i) const;
  iterator begin() const;
  iterator end() const;

 private:
  friend class Value;
  Members(const Document* doc, std::uint32_t first, std::uint32_t count) : doc_(doc), first_(first), count_(count) {}
  const Document* doc_;
  std::uint32_t first_;
  std::uint32_t count_;
};

// One JSON value: a view of a node of its document, as cheap to pass as two
// words; valid while the document lives (a document moved elsewhere leaves
// its views behind). Objects keep their members in written order, repeats
// included. `end` is the byte offset just past the value in the text it was
// read from. A number written as a whole number that fits 64 bits is Uint
// (non-negative) or Int (negative); every other number is Double.
class Value {
 public:
  Value(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}

  Kind kind() const { return static_cast<Kind>(meta() & 7u); }
  bool boolean() const { return (meta() & 8u) != 0; }
  std::uint64_t uint() const { return payload(); }                            // Uint
  std::int64_t integer() const { return static_cast<std::int64_t>(payload()); }  // Int
  double number() const;                                                       // Double
  std::string_view text() const;                                               // String
  Items items() const;                                                         // Array (else empty)
  Members members() const;                                                     // Object (else empty)
  std::size_t end() const { return static_cast<std::size_t>(meta() >> 4); }

  bool is_null() const { return kind() == Kind::Null; }
  bool is_number() const { return kind() == Kind::Uint || kind() == Kind::Int || kind() == Kind::Double; }
  // The number as a double, whatever its written form.
  double as_double() const;
  // The last member with this key, if any.
  std::optional<Value> find(std::string_view key) const;

  const Document* document() const { return doc_; }
  std::uint32_t index() const { return index_; }

 private:
  std::uint64_t meta() const;
  std::uint64_t payload() const;
  const Document* doc_;
  std::uint32_t index_;
};

// One member of an object: its key and its value (both views into the
// document, like the Value they came from).
struct Member {
  std::string_view first;
  Value second;
};

class Items::iterator {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  iterator() = default;
  iterator(const Document* doc, std::uint32_t at) : doc_(doc), at_(at) {}
  Value operator*() const { return Value(doc_, at_); }
  iterator& operator++() {
    ++at_;
    return *this;
  }
  iterator operator++(int) {
    iterator was = *this;
    ++at_;
    return was;
  }
  bool operator==(const iterator& o) const { return at_ == o.at_; }

 private:
  const Document* doc_ = nullptr;
  std::uint32_t at_ = 0;
};

class Members::iterator {
 public:
  using value_type = Member;
  using difference_type = std::ptrdiff_t;
  iterator() = default;
  iterator(const Document* doc, std::uint32_t at) : doc_(doc), at_(at) {}
  Member operator*() const;
  iterator& operator++() {
    at_ += 2;
    return *this;
  }
  iterator operator++(int) {
    iterator was = *this;
    at_ += 2;
    return was;
  }
  bool operator==(const iterator& o) const { return at_ == o.at_; }

 private:
  const Document* doc_ = nullptr;
  std::uint32_t at_ = 0;
};

// A parsed number token.
struct Number {
  Kind kind = Kind::Uint;  // Uint, Int or Double
  std::uint64_t uint = 0;
  std::int64_t integer = 0;
  double number = 0.0;
};

// A whole JSON text read into one store: its nodes (16 bytes each, every
// container's children side by side) and one buffer of the bytes of its
// strings and keys. Values are views into it.
class Document {
 public:
  // A document holding a lone null.
  Document();

  Value root() const { return Value(this, root_); }
  // The size of the text the document was read from (0 when not known).
  std::size_t text_size() const { return text_size_; }

  // Changes of shape, worked in place (nodes are moved or rewritten, never
  // copied as trees); views taken before stay valid, and show the change.
  //
  // Sorts every object's members by key (byte-wise) and keeps, of a key given
  // more than once, only its last member, at every depth.
  void sort_keys();
  // Keeps of the object `object`'s members those whose key `keep` accepts.
  template <class Keep>
  void keep_members(Value object, Keep keep);
  // Inserts a member named `key` holding null before member `at` of the
  // object `object`; gives its value.
  Value insert_member(Value object, std::size_t at, std::string_view key);
  // Makes the array `array` show only its `count` elements from `from`.
  void keep_items(Value array, std::size_t from, std::size_t count);
  // Makes `v` an empty object.
  void make_object(Value v);
  // Makes `v` an array of `count` copies of the number `each`.
  void make_array(Value v, std::size_t count, const Number& each);
  // Makes `v` a copy of the whole of `from` (another document).
  void assign(Value v, const Document& from);

 private:
  friend class Value;
  friend class Members;
  friend class TreeBuilder;
  static constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
  static std::uint64_t pack(std::size_t low, std::size_t high);
  std::string_view bytes_at(std::uint64_t payload) const {
    return std::string_view(bytes_).substr(payload & kHalf, payload >> 32);
  }
  std::uint64_t store_bytes(std::string_view s);
  std::uint32_t copy_from(const Document& from, std::uint32_t at);
  void sort_members(std::uint32_t at);

  detail::NodeStore nodes_;
  std::string bytes_;
  std::uint32_t root_ = 0;
  std::size_t text_size_ = 0;
};

// JSON's white space: space, tab, line feed and carriage return.
inline bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A reading failure: the message and how many bytes had been read when it
// surfaced (the position is worked out from that).
struct Error {
  std::string message;
  std::size_t consumed = 0;
  // A size past one of the request's ceilings, found while reading: the
  // message is whole as it stands (no position) and the request an input
  // failure.
  bool past_ceiling = false;
};

// "{message} at line {} column {}": the line counted from 1, the column as the
// number of bytes read on that line.
std::string with_position(std::string_view text, const Error& error);

// How a value is described in "invalid type: {}, expected {}" messages:
// "null", "boolean `true`", "integer `3`", "floating point `2.5`",
// "string \"a\"", "sequence", "map".
std::string describe(const Value& v);
std::string describe(const Number& n);
std::string describe_string(std::string_view s);
std::string describe_double(double d);

// The offset of the first byte that breaks UTF-8 (an overlong form, a
// surrogate, a value past U+10FFFF, a stray or missing continuation byte);
// none when the whole text is well formed.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// Reads a RapidJSON raw number token (already known to be valid JSON syntax).
// Fails with "number out of range" when it overflows a double.
std::optional<Number> read_number(std::string_view token);

// The number as a double, whatever its written form.
double as_double(const Number& n);

// Builds a Document from SAX events. Usable as a RapidJSON handler on its own
// or fed by a larger handler (the request reader) for one buffered value.
// `depth` is the nesting depth already open around the value.
//
// Every container's children must stand side by side, but children arrive
// interleaved with their own children: each value waits on a stack of
// pending nodes until its container closes, when the container's children
// move into the document together.
class TreeBuilder {
 public:
  explicit TreeBuilder(int depth = 0) : depth_(depth) {}
  // `text_size`: the size of the text read, which bounds the bytes its
  // strings need (room is reserved once; untouched room costs nothing).
  TreeBuilder(int depth, std::size_t text_size);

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
  Document take() { return std::move(doc_); }
  const Error& error() const { return error_; }

 private:
  bool scalar(std::uint64_t payload, Kind kind, bool b, std::size_t pos);
  bool open(Kind kind, std::size_t pos);
  bool close(std::size_t pos);

  int depth_;
  Document doc_;
  detail::NodeStore pending_;
  // Where each open container's pending children start (its own node stands
  // just before).
  std::vector<std::size_t> open_;
  bool done_ = false;
  Error error_;
};

// Parses a whole text as one generic value (whitespace around it allowed),
// with the nesting limit counted from the outermost value.
std::variant<Document, Error> parse(std::string_view text);

// Runs RapidJSON over `text` with `handler`, which receives the events as the
// member functions of TreeBuilder do (null, boolean, raw_number, string,
// start_object, key, end_object, start_array, end_array, each with the number
// of bytes read) and has `const Error& error() const` for its own failures.
// After the value, only whitespace may follow ("trailing characters").
template <class Handler>
std::optional<Error> run(std::string_view text, Handler& handler);

// Compact text: no white space, members in the order held, strings escaped as
// JSON, whole numbers as read, other numbers in the shortest form that reads
// back: the shortest digits, in plain notation with at least one decimal
// (100.0, 0.001) while the point stands within 16 digits of the first digit
// and at most 5 places before it, else with an exponent (1e16, 1.5e-7).
// `expected`: the size the text is expected to come to, reserved at once.
std::string compact(const Value& v, std::size_t expected = 0);

template <class Keep>
void Document::keep_members(Value object, Keep keep) {
  detail::Node& node = nodes_[object.index()];
  const std::uint32_t first = static_cast<std::uint32_t>(node.payload & kHalf);
  const std::uint32_t count = static_cast<std::uint32_t>(node.payload >> 32);
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = first + 2 * i;
    if (!keep(bytes_at(nodes_[at].payload))) continue;
    if (kept != i) {
      nodes_[first + 2 * kept] = nodes_[at];
      nodes_[first + 2 * kept + 1] = nodes_[at + 1];
    }
    ++kept;
  }
  node.payload = pack(first, kept);
}

}  // namespace kiv::json

#include "json/json_run.h"
