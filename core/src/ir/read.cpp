/*
 * Holds the non-template half of the reading rules: the error messages, the scalar readers and the
 * split of a choice into name and payload. The failure helpers build their text and end in fail,
 * which throws it as a Failure. The readers test the JSON kind before they take the value out, and
 * tag_of serves both tagged and unit_enum.
 */
#include "ir/read.h"

#include <fmt/format.h>

#include <cmath>

namespace kiv::ir::read {

// Must never return: readers such as the one for counts end in a failure call with no return
// statement after it.
void fail(std::string message) { throw Failure{std::move(message)}; }

void wrong_kind_found(std::string_view found, std::string_view expected) {
  fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

void wrong_kind(const Value& found, std::string_view expected) { wrong_kind_found(json::describe(found), expected); }

void out_of_range(std::string_view found, std::string_view expected) {
  fail(fmt::format("invalid value: {}, expected {}", found, expected));
}

void invalid_length(std::size_t n, std::string_view expected) {
  fail(fmt::format("invalid length {}, expected {}", n, expected));
}

void missing_field(std::string_view name) { fail(fmt::format("missing field `{}`", name)); }

void duplicate_field(std::string_view name) { fail(fmt::format("duplicate field `{}`", name)); }

std::string expected_names(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0: return "there are no variants";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
      std::string out = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format("`{}`", names[i]);
      }
      return out;
    }
  }
}

void unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  fail(fmt::format("unknown variant `{}`, expected {}", name, expected_names(names)));
}

// The number is the record's full field count, not the least an array needs: OrderSpec reports 2
// elements although one is enough.
std::string struct_with(std::string_view name, std::size_t fields) {
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

std::string in_sequence(std::size_t n) { return fmt::format("{} element{} in sequence", n, n == 1 ? "" : "s"); }

std::string Reader<std::string>::read(const Value& v) {
  if (v.kind() != json::Kind::String) wrong_kind(v, "a string");
  return std::string(v.text());
}

bool Reader<bool>::read(const Value& v) {
  if (v.kind() != json::Kind::Bool) wrong_kind(v, "a boolean");
  return v.boolean();
}

double Reader<double>::read(const Value& v) {
  if (!v.is_number()) wrong_kind(v, "f64");
  return v.as_double();
}

std::uint64_t Reader<std::uint64_t>::read(const Value& v) {
  if (v.kind() == json::Kind::Uint) return v.uint();
  // A signed integer such as -3 has the right kind but a bad value, so it gets its own message;
  // strings and fractions fall through to the wrong-kind one.
  if (v.kind() == json::Kind::Int) out_of_range(fmt::format("integer `{}`", v.integer()), "usize");
  wrong_kind(v, "usize");
}

// The name is a view, not a copy, so the tag must not outlive the text it was taken from.
detail::Tag detail::tag_of(const Value& v) {
  if (v.kind() == json::Kind::String) return {v.text(), std::nullopt};
  if (v.kind() == json::Kind::Object) {
    const json::Members members = v.members();
    // Checked before the first member is taken, so an empty object is refused here too.
    if (members.size() != 1) out_of_range("map", "map with a single key");
    const json::Member only = members[0];
    return {only.first, only.second};
  }
  wrong_kind(v, "string or map");
}

}  // namespace kiv::ir::read
