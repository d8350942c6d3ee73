#pragma once
// The figure model's reading rules. Every record and enumeration of the figure
// model (and the request's own records) is read by these rules, with these
// messages. A type declares its fields or variants once, in its own source
// file, through `record`, `unit_enum` or `tagged`; the generic readers here do
// the rest. Reading either yields the whole value or throws `Failure`.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json.h"

namespace kiv::ir::read {

using json::Value;

// A rule break: the message without position.
struct Failure {
  std::string message;
};

[[noreturn]] void fail(std::string message);
// "invalid type: {found}, expected {expected}"
[[noreturn]] void wrong_kind(const Value& found, std::string_view expected);
[[noreturn]] void wrong_kind_found(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
[[noreturn]] void out_of_range(std::string_view found, std::string_view expected);
// "invalid length {n}, expected {expected}"
[[noreturn]] void invalid_length(std::size_t n, std::string_view expected);
[[noreturn]] void missing_field(std::string_view name);
[[noreturn]] void duplicate_field(std::string_view name);
// "unknown variant `{name}`, expected {expected_names(names)}"
[[noreturn]] void unknown_variant(std::string_view name, std::span<const std::string_view> names);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no variants" for none.
std::string expected_names(std::span<const std::string_view> names);
// "struct PageSpec with 3 elements" / "struct AxisSpec with 1 element"
std::string struct_with(std::string_view name, std::size_t fields);
// "2 elements in sequence" / "1 element in sequence"
std::string in_sequence(std::size_t n);

// Reader<T>::read(const Value&) -> T. Specialised for scalars and lists here;
// each figure-model type declares its own specialisation in its header and
// defines it in its source with `record`, `unit_enum` or `tagged`.
template <class T>
struct Reader;

template <class T>
T value(const Value& v) {
  return Reader<T>::read(v);
}
// A whole document, from its root.
template <class T>
T value(const json::Document& d) {
  return Reader<T>::read(d.root());
}

template <>
struct Reader<std::string> {
  static std::string read(const Value& v);  // "a string"
};
template <>
struct Reader<bool> {
  static bool read(const Value& v);  // "a boolean"
};
template <>
struct Reader<double> {
  static double read(const Value& v);  // "f64": any JSON number
};
// Counts: whole numbers written without fraction or exponent ("usize").
template <>
struct Reader<std::uint64_t> {
  static std::uint64_t read(const Value& v);
};

// Null reads as unset; anything else as T.
template <class T>
struct Reader<std::optional<T>> {
  static std::optional<T> read(const Value& v) {
    if (v.is_null()) return std::nullopt;
    return Reader<T>::read(v);
  }
};

template <class T>
struct Reader<std::vector<T>> {
  static std::vector<T> read(const Value& v) {
    if (v.kind() != json::Kind::Array) wrong_kind(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.items().size());
    for (const Value item : v.items()) out.push_back(Reader<T>::read(item));
    return out;
  }
};

// A pair is a JSON array of exactly two elements, read in order.
template <class A, class B>
struct Reader<std::pair<A, B>> {
  static std::pair<A, B> read(const Value& v) {
    constexpr std::string_view kTwo = "an array of length 2";
    if (v.kind() != json::Kind::Array) wrong_kind(v, kTwo);
    const json::Items items = v.items();
    if (items.empty()) invalid_length(0, kTwo);
    A first = Reader<A>::read(items[0]);
    if (items.size() < 2) invalid_length(1, kTwo);
    B second = Reader<B>::read(items[1]);
    if (items.size() > 2) invalid_length(items.size(), in_sequence(2));
    return {std::move(first), std::move(second)};
  }
};

// ---- records ----

enum class Presence : std::uint8_t {
  Required,  // must be given; "missing field" otherwise
  Optional,  // unset when absent or null (the member is a std::optional)
  Default,   // keeps the member's default when absent; null is a wrong kind
};

template <class R, class M>
struct Field {
  std::string_view name;
  M R::*member;
  Presence presence;
  // In the array form the array must reach this field (required fields and
  // the few optional ones a record's form asks to be written).
  bool in_array;
  // How the value is read: Reader<M>::read unless the field has its own.
  M (*reader)(const Value&);

  // The array form must reach this optional field, if only with null.
  constexpr Field written() const {
    Field f = *this;
    f.in_array = true;
    return f;
  }
};

template <class R, class M>
constexpr Field<R, M> required(std::string_view name, M R::*member, M (*reader)(const Value&) = &Reader<M>::read) {
  return {.name = name, .member = member, .presence = Presence::Required, .in_array = true, .reader = reader};
}
template <class R, class M>
constexpr Field<R, M> optional(std::string_view name, M R::*member, M (*reader)(const Value&) = &Reader<M>::read) {
  return {.name = name, .member = member, .presence = Presence::Optional, .in_array = false, .reader = reader};
}
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view name, M R::*member, M (*reader)(const Value&) = &Reader<M>::read) {
  return {.name = name, .member = member, .presence = Presence::Default, .in_array = false, .reader = reader};
}

namespace detail {

template <class R, class M>
void read_field(R& out, const Field<R, M>& f, const Value& v) {
  out.*f.member = f.reader(v);
}

}  // namespace detail

// Reads a record named `name` (for "struct {name}") with `fields` in
// declaration order, from an object or from the array form.
template <class R, class... F>
R record(const Value& v, std::string_view name, const F&... fields) {
  constexpr std::size_t n = sizeof...(F);
  R out{};
  auto field_list = std::forward_as_tuple(fields...);
  if (v.kind() == json::Kind::Object) {
    std::bitset<n> seen;
    for (const auto& [key, val] : v.members()) {
      bool matched = false;
      std::size_t index = 0;
      auto try_field = [&](const auto& f) {
        if (!matched && f.name == key) {
          matched = true;
          if (seen[index]) duplicate_field(f.name);
          seen[index] = true;
          detail::read_field(out, f, val);
        }
        ++index;
      };
      std::apply([&](const auto&... f) { (try_field(f), ...); }, field_list);
    }
    std::size_t index = 0;
    auto check = [&](const auto& f) {
      if (!seen[index] && f.presence == Presence::Required) missing_field(f.name);
      ++index;
    };
    std::apply([&](const auto&... f) { (check(f), ...); }, field_list);
    return out;
  }
  if (v.kind() == json::Kind::Array) {
    const json::Items items = v.items();
    std::size_t index = 0;
    auto take = [&](const auto& f) {
      if (index < items.size())
        detail::read_field(out, f, items[index]);
      else if (f.in_array)
        invalid_length(index, struct_with(name, n));
      ++index;
    };
    std::apply([&](const auto&... f) { (take(f), ...); }, field_list);
    if (items.size() > n) invalid_length(items.size(), in_sequence(n));
    return out;
  }
  wrong_kind(v, std::string("struct ") + std::string(name));
}

// ---- enumerations ----

// A variant of a choice: its name and how it is made, from no payload (unit)
// or from its payload value.
template <class T>
struct Variant {
  std::string_view name;
  T (*unit)() = nullptr;
  T (*payload)(const Value&) = nullptr;
};

template <class T>
constexpr Variant<T> unit_variant(std::string_view name, T (*make)()) {
  return {.name = name, .unit = make, .payload = nullptr};
}
template <class T>
constexpr Variant<T> payload_variant(std::string_view name, T (*make)(const Value&)) {
  return {.name = name, .unit = nullptr, .payload = make};
}

namespace detail {

// Finds the variant's name and, for the one-key object form, its value;
// refuses the other JSON kinds.
struct Tag {
  std::string_view name;
  std::optional<Value> payload;  // none for the bare-name form
};
Tag tag_of(const Value& v);

}  // namespace detail

// Reads a choice among `variants` (in declaration order).
template <class T, std::size_t N>
T tagged(const Value& v, const std::array<Variant<T>, N>& variants) {
  detail::Tag tag = detail::tag_of(v);
  for (const auto& var : variants) {
    if (var.name != tag.name) continue;
    if (var.unit) {
      if (tag.payload && !tag.payload->is_null()) wrong_kind(*tag.payload, "unit");
      return var.unit();
    }
    if (!tag.payload) wrong_kind_found("unit variant", "newtype variant");
    return var.payload(*tag.payload);
  }
  std::array<std::string_view, N> names;
  for (std::size_t i = 0; i < N; ++i) names[i] = variants[i].name;
  unknown_variant(tag.name, names);
}

// Reads a unit-only enumeration whose values are 0..N-1 in `names` order.
template <class E, std::size_t N>
E unit_enum(const Value& v, const std::array<std::string_view, N>& names) {
  detail::Tag tag = detail::tag_of(v);
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] != tag.name) continue;
    if (tag.payload && !tag.payload->is_null()) wrong_kind(*tag.payload, "unit");
    return static_cast<E>(i);
  }
  unknown_variant(tag.name, names);
}

// The same enumeration named by a map's key (a name alone, no payload).
template <class E, std::size_t N>
E unit_enum_named(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  unknown_variant(name, names);
}

}  // namespace kiv::ir::read
