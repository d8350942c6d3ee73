/*
 * Holds a JSON document as flat 16-byte nodes in chunks plus one store of string bytes, and
 * parses, edits and writes it. A Value is a view, a document and a node index, so it must not
 * outlive its document. A container's node names its first child and their count, and the children
 * lie side by side. TreeBuilder gathers the children of open containers in a pending store and
 * moves them to the document as each container closes, which puts children before parents and the
 * root last. Edits that need more room append new nodes and redirect the container's node, leaving
 * the old ones unused.
 */
#include "json/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <cmath>

#include "data/pages.h"
#include "values/limits.h"
#include "values/num.h"

namespace kiv::json {

// ---- the document and its views ----

namespace detail {

namespace {

// 2 MiB, used as the alignment of each chunk when it is allocated and again when it is freed.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
static_assert(sizeof(Node) == 16);

// A chunk's room, not written: each page is first touched by its node.
Chunk new_chunk(std::size_t index, std::size_t nodes) {
  void* room = ::operator new(nodes * sizeof(Node), std::align_val_t{kChunkBytes});
  // The first chunk gets no advice on large pages, so a document that fits in one chunk does not
  // ask for them.
  if (index > 0) data::advise_large_pages(room, nodes * sizeof(Node));
  return Chunk(static_cast<Node*>(room));
}

}  // namespace

// Memory from an aligned new must be released with the same alignment.
void ChunkFree::operator()(Node* chunk) const { ::operator delete(chunk, std::align_val_t{kChunkBytes}); }

// Every chunk is allocated at full size, but only nodes in use are copied, since the rest may
// never have been written. A spare chunk past the end copies none; the test before the subtraction
// stops it from wrapping below zero.
NodeStore::NodeStore(const NodeStore& other) : size_(other.size_) {
  chunks_.reserve(other.chunks_.size());
  for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
    chunks_.push_back(new_chunk(c, kChunk));
    const std::size_t held = std::min(kChunk, size_ > c * kChunk ? size_ - c * kChunk : 0);
    std::copy_n(other.chunks_[c].get(), held, chunks_.back().get());
  }
}

NodeStore& NodeStore::operator=(const NodeStore& other) {
  // The copy is complete before it replaces this store, so running out of memory midway leaves the
  // old content intact.
  if (this != &other) *this = NodeStore(other);
  return *this;
}

void NodeStore::grow() {
  // Past 2^32 nodes an index no longer fits its half of a payload.
  if (size_ >= (std::size_t{1} << 32) - 1) throw std::length_error("too many JSON values");
  chunks_.push_back(new_chunk(chunks_.size(), kChunk));
}

// Frees the chunks past the ones in use but keeps one spare, so a size that moves back and forth
// over a chunk border does not allocate each time. Truncating to 0 keeps one chunk.
void NodeStore::truncate(std::size_t n) {
  size_ = n;
  const std::size_t used = (n + kMask) >> kShift;
  while (chunks_.size() > used + 1) chunks_.pop_back();
}

// Moves the nodes of `from` from `begin` on to the end of this store and returns the index where
// they start. A long run is handed over in whole chunks without copying, which works only if both
// stores stand at the same place within a chunk. Filler nodes bring that about: with `begin` at 10
// and this store at 3, seven are added. Nothing refers to the filler.
std::size_t NodeStore::take_tail(NodeStore& from, std::size_t begin) {
  const std::size_t end = from.size_;
  std::size_t i = begin;
  // Short runs are copied: aligning them would waste more than it saves.
  if (end - begin >= 4 * kChunk) {
    while ((size_ & kMask) != (begin & kMask)) push_back(Node{.payload = 0, .meta = 0});
  }
  // Taken after the filler, so the index names the first real node.
  const std::size_t first = size_;
  if (end - begin >= 4 * kChunk) {
    // Copies up to the next chunk border in `from`. Both positions advance together, so this store
    // reaches a border too.
    for (; (i & kMask) != 0; ++i) push_back(from[i]);
    // The next chunk pushed must land at slot size_ >> kShift, or indices would lead into the
    // wrong chunk.
    chunks_.resize(size_ >> kShift);  // no spare chunk stands in the way
    for (; end - i >= kChunk; i += kChunk) {
      chunks_.push_back(std::move(from.chunks_[i >> kShift]));
      size_ += kChunk;
    }
  }
  // Copies what is left: less than a chunk after a handover, or the whole of a short run.
  for (; i < end; ++i) push_back(from[i]);
  // `from` keeps the chunks that hold its nodes before `begin`, and none
  // that was given away.
  from.size_ = begin;
  // Rounded up, because a partly filled chunk still holds nodes before `begin`; its tail was
  // copied, not given away.
  const std::size_t kept = (begin + kMask) >> kShift;
  // One spare chunk may stay, but not an emptied pointer, which a later push would write through.
  if (from.chunks_.size() > kept + 1 || (from.chunks_.size() == kept + 1 && !from.chunks_.back()))
    from.chunks_.resize(kept);
  return first;
}

}  // namespace detail

namespace {

// Packs the kind into bits 0 to 2, the boolean into bit 3 and the end offset above them. A true
// that ends at byte 5 is 5 * 16 + 8 plus its kind. Readers mask with 7, so a kind must stay below
// 8.
constexpr std::uint64_t meta(Kind kind, bool b, std::size_t end) {
  return static_cast<std::uint64_t>(kind) | (b ? 8u : 0u) | (static_cast<std::uint64_t>(end) << 4);
}

std::uint64_t double_bits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// All three number forms share the 64-bit payload; the kind in the meta word says how to read it
// back.
std::uint64_t number_payload(const Number& n) {
  switch (n.kind) {
    case Kind::Uint: return n.uint;
    case Kind::Int: return static_cast<std::uint64_t>(n.integer);
    default: return double_bits(n.number);
  }
}

}  // namespace

// Read from the store on each call, so a view sees later edits to its node.
std::uint64_t Value::meta() const { return doc_->nodes_[index_].meta; }
std::uint64_t Value::payload() const { return doc_->nodes_[index_].payload; }

// Meaningful only for a Double; for any other kind the payload's bits are something else.
double Value::number() const {
  double d;
  const std::uint64_t bits = payload();
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string_view Value::text() const {
  // Another kind gives an empty text, so an empty string cannot be told from a non-string without
  // looking at the kind.
  if (kind() != Kind::String) return {};
  return doc_->bytes_at(payload());
}

Items Value::items() const {
  if (kind() != Kind::Array) return Items(doc_, 0, 0);
  const std::uint64_t p = payload();
  // The low half of the payload is the index of the first child, the high half the number of
  // children.
  return Items(doc_, static_cast<std::uint32_t>(p & Document::kHalf), static_cast<std::uint32_t>(p >> 32));
}

Members Value::members() const {
  if (kind() != Kind::Object) return Members(doc_, 0, 0);
  const std::uint64_t p = payload();
  // The count is of members, though each one takes two nodes: its key, then its value.
  return Members(doc_, static_cast<std::uint32_t>(p & Document::kHalf), static_cast<std::uint32_t>(p >> 32));
}

double Value::as_double() const {
  switch (kind()) {
    case Kind::Uint: return static_cast<double>(uint());
    case Kind::Int: return static_cast<double>(integer());
    case Kind::Double: return number();
    // NaN stands for "not a number" here, so a caller must check the kind to tell the cases apart.
    default: return std::nan("");
  }
}

std::optional<Value> Value::find(std::string_view key) const {
  const Members m = members();
  // Going backwards lets the last of several equal keys win. The index is lowered inside the test,
  // so the unsigned counter stops at 0 without wrapping. A value that is no object has no members
  // and finds nothing.
  for (std::size_t i = m.size(); i-- > 0;) {
    Member member = m[i];
    if (member.first == key) return member.second;
  }
  return std::nullopt;
}

// No bounds check: an index past the count reads an unrelated node. `at` is the checked form.
Value Items::operator[](std::size_t i) const { return Value(doc_, first_ + static_cast<std::uint32_t>(i)); }

Value Items::at(std::size_t i) const {
  if (i >= count_) throw std::out_of_range("json::Items::at");
  return (*this)[i];
}

Items::iterator Items::begin() const { return iterator(doc_, first_); }
Items::iterator Items::end() const { return iterator(doc_, first_ + count_); }

Member Members::operator[](std::size_t i) const {
  // With the first child at 10, member 3 has its key at node 16 and its value at 17.
  const std::uint32_t at = first_ + 2 * static_cast<std::uint32_t>(i);
  return Member{doc_->bytes_at(doc_->nodes_[at].payload), Value(doc_, at + 1)};
}

Members::iterator Members::begin() const { return iterator(doc_, first_); }
Members::iterator Members::end() const { return iterator(doc_, first_ + 2 * count_); }

Member Members::iterator::operator*() const {
  return Member{doc_->bytes_at(doc_->nodes_[at_].payload), Value(doc_, at_ + 1)};
}

// An empty document already holds a null at node 0; parsed nodes come after it.
Document::Document() { nodes_.push_back(detail::Node{.payload = 0, .meta = meta(Kind::Null, false, 0)}); }

// Both halves must fit 32 bits. It serves for a string's offset and length as well as for a
// container's first child and count.
std::uint64_t Document::pack(std::size_t low, std::size_t high) {
  return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}

std::uint64_t Document::store_bytes(std::string_view s) {
  // Offsets and lengths take 32 bits each.
  if (bytes_.size() + s.size() > kHalf) throw std::length_error("JSON strings past 4 GiB");
  const std::size_t at = bytes_.size();
  // Bytes are only ever appended, so stored offsets stay right, but a view of the text may dangle
  // if the buffer has to move.
  bytes_.append(s);
  return pack(at, s.size());
}

void Document::sort_members(std::uint32_t at) {
  detail::Node& node = nodes_[at];
  const Kind kind = static_cast<Kind>(node.meta & 7u);
  if (kind != Kind::Array && kind != Kind::Object) return;
  const auto first = static_cast<std::uint32_t>(node.payload & kHalf);
  const auto count = static_cast<std::uint32_t>(node.payload >> 32);
  if (kind == Kind::Array) {
    for (std::uint32_t i = 0; i < count; ++i) sort_members(first + i);
    return;
  }
  // Only the values, at odd places, can hold something to sort; the even places are keys.
  for (std::uint32_t i = 0; i < count; ++i) sort_members(first + 2 * i + 1);
  // Members move as pairs of nodes (a container's children stay where they
  // are: its node carries their place).
  std::vector<std::pair<detail::Node, detail::Node>> pairs;
  pairs.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) pairs.emplace_back(nodes_[first + 2 * i], nodes_[first + 2 * i + 1]);
  // Equal keys must keep their written order for the pass below. With b, a, a the pairs become a,
  // a, b; the first a is skipped, leaving two members.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [&](const auto& a, const auto& b) { return bytes_at(a.first.payload) < bytes_at(b.first.payload); });
  // Of each run of equal keys keep the last, which was written last.
  std::uint32_t kept = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i + 1 < pairs.size() && bytes_at(pairs[i + 1].first.payload) == bytes_at(pairs[i].first.payload)) continue;
    nodes_[first + 2 * kept] = pairs[i].first;
    nodes_[first + 2 * kept + 1] = pairs[i].second;
    ++kept;
  }
  // The count drops by the repeats, whose nodes stay in the store unused. Views of members taken
  // before sorting may now show a different member.
  nodes_[at].payload = pack(first, kept);
}

void Document::sort_keys() { sort_members(root_); }

// Returns a view of the new null value for the caller to fill. `at` may run from 0 to the member
// count, and the key is not compared with those already there. Views of this object's members
// taken earlier keep pointing at the old nodes and miss later changes.
Value Document::insert_member(Value object, std::size_t at, std::string_view key) {
  // The members move to the end of the store, with room for the new one.
  detail::Node& node = nodes_[object.index()];
  const auto first = static_cast<std::uint32_t>(node.payload & kHalf);
  const auto count = static_cast<std::uint32_t>(node.payload >> 32);
  const std::size_t moved = nodes_.size();
  const std::uint64_t key_payload = store_bytes(key);
  // One round more than there are members, so that `at` equal to the count appends. With two
  // members and `at` 1, the order is old 0, new, old 1, and the new value stands at moved + 3.
  for (std::uint32_t i = 0; i <= count; ++i) {
    if (i == at) {
      nodes_.push_back(detail::Node{.payload = key_payload, .meta = meta(Kind::String, false, 0)});
      nodes_.push_back(detail::Node{.payload = 0, .meta = meta(Kind::Null, false, 0)});
    }
    if (i < count) {
      nodes_.push_back(nodes_[first + 2 * i]);
      nodes_.push_back(nodes_[first + 2 * i + 1]);
    }
  }
  nodes_[object.index()].payload = pack(moved, count + 1);
  return Value(this, static_cast<std::uint32_t>(moved + 2 * at + 1));
}

// Narrows the array without moving a node: first child 20 with `from` 3 and `count` 4 leaves nodes
// 23 to 26. The caller must keep from + count within the old length.
void Document::keep_items(Value array, std::size_t from, std::size_t count) {
  detail::Node& node = nodes_[array.index()];
  node.payload = pack((node.payload & kHalf) + from, count);
}

void Document::make_object(Value v) {
  detail::Node& node = nodes_[v.index()];
  // The old content is only cut loose, not freed. The end offset becomes 0, since the object no
  // longer comes from the text.
  node.payload = pack(0, 0);
  node.meta = meta(Kind::Object, false, 0);
}

void Document::make_array(Value v, std::size_t count, const Number& each) {
  // The elements go to the end of the store, so their first index is the size before they are
  // pushed.
  const std::size_t first = nodes_.size();
  const detail::Node element{.payload = number_payload(each), .meta = meta(each.kind, false, 0)};
  for (std::size_t i = 0; i < count; ++i) nodes_.push_back(element);
  detail::Node& node = nodes_[v.index()];
  node.payload = pack(first, count);
  node.meta = meta(Kind::Array, false, 0);
}

// Copies a subtree to the end of this store and returns the index of its top node. End offsets are
// carried over and still refer to the source's text.
std::uint32_t Document::copy_from(const Document& from, std::uint32_t at) {
  detail::Node node = from.nodes_[at];
  const Kind kind = static_cast<Kind>(node.meta & 7u);
  if (kind == Kind::String) node.payload = store_bytes(from.bytes_at(node.payload));
  if (kind == Kind::Array || kind == Kind::Object) {
    const auto first = static_cast<std::uint32_t>(node.payload & kHalf);
    const auto count = static_cast<std::uint32_t>(node.payload >> 32);
    const std::uint32_t nodes = kind == Kind::Object ? 2 * count : count;
    // Children first, each subtree after its siblings' nodes.
    std::vector<std::uint32_t> copied(nodes);
    // Each call also appends the child's own descendants, so the children end up scattered and
    // their indices must be noted.
    for (std::uint32_t i = 0; i < nodes; ++i) copied[i] = copy_from(from, first + i);
    const std::size_t placed = nodes_.size();
    // A second copy puts the children side by side, as containers need. For [1,[2]] copied at n,
    // the children land at n and n+3, are placed again at n+4 and n+5, and the array follows at
    // n+6.
    for (std::uint32_t i = 0; i < nodes; ++i) nodes_.push_back(nodes_[copied[i]]);
    node.payload = pack(placed, count);
  }
  nodes_.push_back(node);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

void Document::assign(Value v, const Document& from) {
  const std::uint32_t copied = copy_from(from, from.root_);
  // Overwriting the node keeps its index, so its parent and existing views of it see the new
  // value.
  nodes_[v.index()] = nodes_[copied];
}

std::string with_position(std::string_view text, const Error& error) {
  // A count past the end of the text is cut to its length, so the scan stays inside.
  std::size_t consumed = std::min(error.consumed, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    // The line start moves to the byte after each newline, so an error right after one has column
    // 0.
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
  // Read as unsigned, bytes of multi-byte characters are not mistaken for control characters and
  // go through unchanged.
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
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::Uint: return fmt::format("integer `{}`", v.uint());
    case Kind::Int: return fmt::format("integer `{}`", v.integer());
    case Kind::Double: return describe_double(v.number());
    case Kind::String: return describe_string(v.text());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

// Words a number token as it would be once stored in a document, so messages agree either way.
std::string describe(const Number& n) {
  switch (n.kind) {
    case Kind::Uint: return fmt::format("integer `{}`", n.uint);
    case Kind::Int: return fmt::format("integer `{}`", n.integer);
    default: return describe_double(n.number);
  }
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = begin;
  const auto* end = begin + text.size();
  while (p < end) {
    // Request text is mostly ASCII: skip it 32 bytes at a time, then eight.
    while (end - p >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, 32);
      // One test covers 32 bytes: a set top bit anywhere means a non-ASCII byte. The eight-byte
      // loop then gets closer to it.
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    // Nothing may be left after the block loops, and *p must not be read then.
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    // Narrowed below for four lead bytes, and used for the second byte only: E0 80 is refused
    // since E0 needs at least A0 next.
    unsigned char lo = 0x80, hi = 0xBF;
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
    // A sequence cut off by the end of the text is caught before its bytes are read. The result
    // points at the lead byte even when a later byte is the wrong one.
    if (end - p <= extra || p[1] < lo || p[1] > hi) return static_cast<std::size_t>(p - begin);
    for (int i = 2; i <= extra; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return static_cast<std::size_t>(p - begin);
    p += extra + 1;
  }
  return std::nullopt;
}

std::optional<Number> read_number(std::string_view token) {
  Number n;
  // Tokens without a point or exponent are tried as 64-bit integers so that no digit is lost; 1.0
  // and 1e2 are Doubles however whole they are.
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
      // On overflow the token goes on to the double reading below, so a 30-digit whole number is
      // kept rounded rather than refused.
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
    // Both ends of the range give the same error code; the exponent's sign separates them, so
    // 5e-999 becomes zero and 5e999 fails.
    auto e = token.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') tiny = true;
    if (!tiny) return std::nullopt;
    d = token.front() == '-' ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return std::nullopt;
  }
  n.kind = Kind::Double;
  n.number = d;
  return n;
}

double as_double(const Number& n) {
  switch (n.kind) {
    case Kind::Uint: return static_cast<double>(n.uint);
    case Kind::Int: return static_cast<double>(n.integer);
    default: return n.number;
  }
}

// ---- TreeBuilder ----

TreeBuilder::TreeBuilder(int depth, std::size_t text_size) : depth_(depth) {
  // Strings never take more bytes than the text that holds them.
  doc_.bytes_.reserve(text_size);
  doc_.text_size_ = text_size;
}

// Adds a node to the pending store, where it waits until its container closes and its siblings are
// all known.
bool TreeBuilder::scalar(std::uint64_t payload, Kind kind, bool b, std::size_t pos) {
  pending_.push_back(detail::Node{.payload = payload, .meta = meta(kind, b, pos)});
  if (open_.empty()) {
    // A lone scalar: the whole value.
    doc_.nodes_.push_back(pending_[0]);
    doc_.root_ = static_cast<std::uint32_t>(doc_.nodes_.size() - 1);
    pending_.truncate(0);
    done_ = true;
  }
  return true;
}

bool TreeBuilder::null(std::size_t pos) { return scalar(0, Kind::Null, false, pos); }

bool TreeBuilder::boolean(bool b, std::size_t pos) { return scalar(0, Kind::Bool, b, pos); }

bool TreeBuilder::raw_number(std::string_view token, std::size_t pos) {
  auto n = read_number(token);
  if (!n) {
    error_ = Error{"number out of range", pos};
    return false;
  }
  return scalar(number_payload(*n), n->kind, false, pos);
}

bool TreeBuilder::string(std::string_view s, std::size_t pos) {
  // The text is stored at once, and the node carries just its offset and length.
  return scalar(doc_.store_bytes(s), Kind::String, false, pos);
}

bool TreeBuilder::key(std::string_view s, std::size_t) {
  // A key is a String node directly before its value. Its end offset stays 0, as keys record no
  // position.
  pending_.push_back(detail::Node{.payload = doc_.store_bytes(s), .meta = meta(Kind::String, false, 0)});
  return true;
}

bool TreeBuilder::open(Kind kind, std::size_t pos) {
  // Counts the levels around the value, those open here and the new one, and refuses before
  // anything is pushed.
  if (depth_ + static_cast<int>(open_.size()) + 1 > limits::kMaxDepth) {
    error_ = Error{"recursion limit exceeded", pos};
    return false;
  }
  // The payload is a placeholder: close() fills it in when the children have their final place.
  pending_.push_back(detail::Node{.payload = 0, .meta = meta(kind, false, 0)});
  // Pushed after the node, so the stored number is the pending index of the first child, one past
  // the container itself.
  open_.push_back(pending_.size());
  return true;
}

bool TreeBuilder::close(std::size_t pos) {
  // For {"a":[1,2]} the pending nodes are object, key, array, 1, 2. Closing the array moves nodes
  // 3 and 4 to the document; closing the object moves its key and array after them, and the object
  // follows as the root.
  const std::size_t start = open_.back();
  open_.pop_back();
  const std::size_t children = pending_.size() - start;
  const std::size_t first = doc_.nodes_.take_tail(pending_, start);
  // After the move, the container is the last pending node and now stands as a finished child of
  // its own parent.
  detail::Node& node = pending_[start - 1];
  const bool object = static_cast<Kind>(node.meta & 7u) == Kind::Object;
  // An object's children are keys and values together, so there are half as many members.
  node.payload = Document::pack(first, object ? children / 2 : children);
  node.meta = meta(static_cast<Kind>(node.meta & 7u), false, pos);
  if (open_.empty()) {
    doc_.nodes_.push_back(pending_[0]);
    doc_.root_ = static_cast<std::uint32_t>(doc_.nodes_.size() - 1);
    pending_.truncate(0);
    done_ = true;
  }
  return true;
}

bool TreeBuilder::start_object(std::size_t pos) { return open(Kind::Object, pos); }
bool TreeBuilder::start_array(std::size_t pos) { return open(Kind::Array, pos); }
bool TreeBuilder::end_object(std::size_t pos) { return close(pos); }
bool TreeBuilder::end_array(std::size_t pos) { return close(pos); }

std::variant<Document, Error> parse(std::string_view text) {
  // Passing the text's size lets the builder reserve room for all string bytes at once.
  TreeBuilder builder(0, text.size());
  if (auto err = run(text, builder)) return *err;
  return builder.take();
}

// ---- lone surrogates ----

std::optional<Error> detail::lone_surrogate(std::string_view decoded, std::string_view text, std::size_t end) {
  // Every surrogate's UTF-8 form starts 0xED 0xA0..0xBF; valid UTF-8 holds none.
  // Most texts are short and hold no 0xED: a plain loop sees that sooner
  // than a library search is called.
  if (decoded.size() < 32 && std::find(decoded.begin(), decoded.end(), '\xED') == decoded.end()) return std::nullopt;
  bool found = false;
  // A lead byte of 0xED alone proves nothing: U+D7FF is ED 9F BF and is allowed. The search ends
  // at the first true surrogate.
  for (std::size_t i = decoded.find('\xED'); i != std::string_view::npos && !found; i = decoded.find('\xED', i + 1))
    found = i + 1 < decoded.size() && static_cast<unsigned char>(decoded[i + 1]) >= 0xA0;
  if (!found) return std::nullopt;
  // Back from the closing quote to the opening one: the first quote behind an
  // even run of backslashes.
  std::size_t open = end - 1;
  for (;;) {
    open = text.rfind('"', open - 1);
    // Counts the backslashes before the quote; an odd number means that the last one escapes it
    // and the search must go further back.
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
      i += 11;  // the pair's second escape is its trailing surrogate
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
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
  // `at_end` separates text that ran out from text with a wrong character, where the tokeniser has
  // one code for both.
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

// ---- compact writer ----

namespace {

// A finite double in its shortest digits, laid out as described in json.h.
void write_double(std::string& out, double d) {
  if (d == 0) {
    // The test d == 0 holds for negative zero too, so signbit decides whether to write the minus.
    out += std::signbit(d) ? "-0.0" : "0.0";
    return;
  }
  const num::Digits shortest = num::shortest_digits(d);
  if (shortest.negative) out += '-';
  const std::string_view digits(shortest.digits, static_cast<std::size_t>(shortest.length));
  const int length = shortest.length;
  const int point = shortest.point;  // the value is 0.digits × 10^point
  // Digits "25" with point 4 are 2500.0: two zeros fill up to the point.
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
    // Digits "25" with point 20 are 2.5e19; a single digit gets no decimal point.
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
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.boolean() ? "true" : "false"; break;
    case Kind::Uint: fmt::format_to(std::back_inserter(out), "{}", v.uint()); break;
    case Kind::Int: fmt::format_to(std::back_inserter(out), "{}", v.integer()); break;
    case Kind::Double:
      // NaN and infinities cannot be written in JSON and become null, so they do not read back as
      // numbers.
      if (std::isfinite(v.number()))
        write_double(out, v.number());
      else
        out += "null";
      break;
    case Kind::String: write_string(out, v.text()); break;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value item : v.items()) {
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
      // Members are written as held, so repeated keys appear again unless sort_keys has removed
      // them.
      for (const auto& [k, item] : v.members()) {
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

std::string compact(const Value& v, std::size_t expected) {
  std::string out;
  // `expected` only sets the room reserved up front; a wrong guess costs memory or time but does
  // not change the result.
  out.reserve(expected);
  write(out, v);
  return out;
}

}  // namespace kiv::json
