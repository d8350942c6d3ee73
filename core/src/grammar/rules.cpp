/*
 * Holds one constant table with a Rule for each mark and channel, and builds name lists and
 * message text around it. rule_for is the one place that indexes the table; marks_that_take,
 * channels_that_carry and splitting_channels filter its results, so a changed cell changes their
 * answers too. The stroked, filled and outlined marks, the transform classes and the refusal
 * reasons come from separate lists and switches that do not read the table, so a new mark or
 * transform has to be considered in each of them.
 */
#include "grammar/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "grammar/phrasing.h"

namespace kiv::grammar {

namespace rules {
namespace {

using ir::Channel;
using ir::Mark;
using ir::Transform;

constexpr Obligation M = Obligation::Must;
constexpr Obligation C = Obligation::Can;
constexpr Obligation X = Obligation::Cannot;
constexpr Accepts c = Accepts::Continuous;
constexpr Accepts d = Accepts::Discrete;
constexpr Accepts e = Accepts::Either;

constexpr Rule drawn(Obligation o, Accepts accepts, Accepts renders) {
  return Rule{.settable = false, .obligation = o, .accepts = accepts, .renders = renders};
}
// An empty renders is a separate fact from the obligation: a channel may be allowed on a mark and
// still not be drawn, so callers that care about drawing have to test both.
constexpr Rule undrawn(Obligation o, Accepts accepts) {
  return Rule{.settable = false, .obligation = o, .accepts = accepts, .renders = std::nullopt};
}
constexpr Rule settable(Rule r) {
  r.settable = true;
  return r;
}

// The cells of the table: obligation, accepts, renders (_ for none), and a
// trailing s when the channel is also settable with `style(...)`.
constexpr Rule Mee = drawn(M, e, e);
constexpr Rule Mcc = drawn(M, c, c);
constexpr Rule Cee = drawn(C, e, e);
constexpr Rule Cdd = drawn(C, d, d);
constexpr Rule Ccc = drawn(C, c, c);
constexpr Rule Ce_ = undrawn(C, e);
constexpr Rule Xe_ = undrawn(X, e);
constexpr Rule Cees = settable(Cee);
constexpr Rule Cccs = settable(Ccc);
constexpr Rule Cdds = settable(Cdd);
// Mapping a column and setting a fixed value are independent: this cell refuses a column yet takes
// a value through style, which is why settable is not derived from the obligation.
constexpr Rule Xe_s = settable(Xe_);
constexpr Rule Cc_s = settable(undrawn(C, c));

using Row = std::array<Rule, ir::kChannelCount>;

// clang-format off
// Rows in mark order, cells in channel order:
//                 x    y    z    color size  shape pattern opacity group label play
constexpr std::array<Row, ir::kMarkCount> kTable = {{
    /* point    */ {Mee, Mee, Ccc, Cees, Cccs, Cdds, Xe_, Cccs, Xe_, Xe_, Cee},
    /* line     */ {Mee, Mcc, Ce_, Cees, Xe_s, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* area     */ {Mee, Mcc, Ce_, Cdds, Xe_, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* bar      */ {Mee, Mee, Ccc, Cdds, Xe_, Xe_, Cdds, Cccs, Xe_, Xe_, Cee},
    /* step     */ {Mee, Mcc, Ce_, Cees, Xe_s, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* interval */ {Mee, Mee, Ccc, Cdds, Xe_s, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* box      */ {Mee, Mee, Ccc, Cdds, Xe_s, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* ribbon   */ {Mee, Mcc, Ce_, Cdds, Xe_, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* text     */ {Mee, Mee, Ce_, Cdds, Cc_s, Xe_, Xe_, Cc_s, Xe_, Mee, Cee},
    /* path     */ {Mee, Mee, Ccc, Cees, Xe_s, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* rule     */ {Cee, Cee, Ce_, Cdds, Xe_s, Xe_, Cdds, Xe_s, Xe_, Xe_, Cee},
    /* zone     */ {Cee, Cee, Ce_, Cees, Xe_, Xe_, Cdds, Xe_s, Cdd, Xe_, Cee},
    /* surface  */ {Mcc, Mcc, Mcc, Cees, Xe_, Xe_, Xe_, Cccs, Cdd, Xe_, Cee},
    /* edge     */ {Xe_, Xe_, Xe_, Cdds, Xe_s, Xe_, Cdds, Cccs, Xe_, Xe_, Cee},
}};
// clang-format on

constexpr std::array<Mark, 5> kFilledMarks = {Mark::Area, Mark::Bar, Mark::Box, Mark::Ribbon, Mark::Zone};
// Both lists stay in mark order because marks_with_texture prints them as they stand.
constexpr std::array<Mark, 6> kStrokedMarks = {Mark::Line, Mark::Step, Mark::Interval,
                                               Mark::Path, Mark::Rule, Mark::Edge};

// The test is not symmetric: a cell that says Either fits every kind, but asking for Either is met
// only by a cell that says Either.
constexpr bool kind_fits(Accepts have, Accepts kind) { return have == Accepts::Either || have == kind; }

// Why a transform cannot run in a cell; the groups are phrased by reason.
struct Refusal {
  // The same reason worded for one transform and for several, so that the verb agrees with the
  // names put before it.
  std::string_view one;
  std::string_view many;
};
constexpr Refusal kCurveRefusal = {.one = "fits a curve along a domain, which a cell has none of",
                                   .many = "fit a curve along a domain, which a cell has none of"};
constexpr Refusal kPairRefusal = {.one = "gives a low and a high, where a cell holds one value",
                                  .many = "give a low and a high, where a cell holds one value"};
constexpr Refusal kTallyRefusal = {
    .one = "tallies into the cells two categories make, and slots leave air between them, so the tiles would not "
           "join into a sheet",
    .many = "tally into the cells two categories make, and slots leave air between them, so the tiles would not "
            "join into a sheet"};
constexpr Refusal kClusterRefusal = {.one = "orders the categories of an axis, and this floor has none",
                                     .many = "order the categories of an axis"};
constexpr Refusal kOtherRefusal = {.one = "is not among the transforms this mark takes",
                                   .many = "are not among the transforms this mark takes"};

// The address returned also serves as the group's identity in cell_refusal_reasons, so transforms
// that share a reason must return the same object, not an equal copy. The default gives a
// transform not listed here the general wording.
const Refusal* refusal_of(Transform t) {
  switch (t) {
    case Transform::Smooth:
    case Transform::SmoothBand: return &kCurveRefusal;
    case Transform::Range:
    case Transform::Confidence:
    case Transform::Deviation: return &kPairRefusal;
    case Transform::Count:
    case Transform::Proportion: return &kTallyRefusal;
    case Transform::Cluster: return &kClusterRefusal;
    default: return &kOtherRefusal;
  }
}

constexpr std::array<std::string_view, 3> kAxisWords = {"x", "y", "z"};

// Six placeholders, filled by position in rule_plane: axis, column, column, axis, then the two
// spanned axes. For axis z and a column named limit, the text says that limit is marked on z and
// that the plane spans x and y.
constexpr std::string_view kRulePlane =
    "kiv: `rule + {}({})` in a cube is a **plane**: it marks `{}` on `{}` and spans `{}` and `{}`. Marks in space "
    "are sorted by their footprint, and a plane's footprint runs across the whole floor, so it could only be drawn "
    "wholly in front of or wholly behind the data when its job is to cut through it. A plane in a cube is valid "
    "grammar, but this engine does not draw it: that would mean working out, piece by piece, what hides what. Draw "
    "the plot flat, where a rule is a line.";

}  // namespace
}  // namespace rules

Rule rule_for(ir::Mark mark, ir::Channel channel) {
  using namespace rules;
  // The enum values are the indexes, so the table's rows and cells must follow the declaration
  // order of Mark and Channel; reordering an enum alone would return another pair's rule without
  // an error. The lookup has no range check.
  return kTable[static_cast<std::size_t>(mark)][static_cast<std::size_t>(channel)];
}

std::vector<std::string_view> marks_that_take(ir::Channel channel, bool mapped) {
  using namespace rules;
  std::vector<std::string_view> out;
  for (std::size_t m = 0; m < ir::kMarkCount; ++m) {
    auto mark = static_cast<Mark>(m);
    if (mark == Mark::Edge) continue;
    Rule r = rule_for(mark, channel);
    // For size, mapped yields point alone: text holds Cc_s, which is allowed but renders nothing,
    // so it is listed only when a fixed value is asked for.
    bool takes = mapped ? (r.obligation != Obligation::Cannot && r.renders.has_value()) : r.settable;
    if (takes) out.push_back(mark_name(mark));
  }
  return out;
}

std::vector<std::string_view> channels_that_carry(ir::Mark mark, Accepts kind, ir::Channel channel,
                                                  std::span<const ir::Channel> candidates) {
  using namespace rules;
  std::vector<std::string_view> out;
  for (Channel other : candidates) {
    if (other == channel) continue;
    Rule r = rule_for(mark, other);
    if (r.obligation == Obligation::Cannot || !r.renders) continue;
    // The column must be accepted and the scale it is drawn with must fit as well. For a bar, a
    // discrete column and color as the channel to replace, the default candidates leave pattern:
    // size and shape are ruled cannot, and opacity is continuous.
    if (kind_fits(r.accepts, kind) && kind_fits(*r.renders, kind)) out.push_back(channel_name(other));
  }
  return out;
}

std::vector<ir::Channel> splitting_channels(ir::Mark mark) {
  using namespace rules;
  std::vector<Channel> out;
  for (Channel ch : {Channel::Color, Channel::Pattern, Channel::Group, Channel::Shape}) {
    // Only the obligation counts here, not whether the channel renders. A line gives color,
    // pattern and group; a bar gives color and pattern.
    if (rule_for(mark, ch).obligation != Obligation::Cannot) out.push_back(ch);
  }
  return out;
}

bool is_stroked(ir::Mark mark) {
  using namespace rules;
  return std::find(kStrokedMarks.begin(), kStrokedMarks.end(), mark) != kStrokedMarks.end();
}
bool is_filled(ir::Mark mark) {
  using namespace rules;
  return std::find(kFilledMarks.begin(), kFilledMarks.end(), mark) != kFilledMarks.end();
}

bool has_outline(ir::Mark mark) {
  using namespace rules;
  switch (mark) {
    case Mark::Point:
    case Mark::Bar:
    case Mark::Box:
    case Mark::Text:
    case Mark::Zone:
    case Mark::Surface: return true;
    default: return false;
  }
}

std::string marks_with_texture(bool filled) {
  using namespace rules;
  // The two arrays differ in length and so in type, and the conditional needs both arms converted
  // to a span to have one common type.
  std::span<const Mark> marks = filled ? std::span<const Mark>(kFilledMarks) : std::span<const Mark>(kStrokedMarks);
  std::string out;
  for (Mark m : marks) {
    if (!out.empty()) out += '/';
    fmt::format_to(std::back_inserter(out), "`{}`", mark_name(m));
  }
  return out;
}

std::string cell_refusal_reasons(std::span<const ir::Transform> transforms) {
  using namespace rules;
  // Groups in order of first appearance; names keep input order, repeats too.
  std::vector<std::pair<const Refusal*, std::vector<std::string_view>>> groups;
  for (Transform t : transforms) {
    const Refusal* reason = refusal_of(t);
    // A linear search by address keeps the groups in order of first appearance, which a map
    // ordered by address would lose.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == reason; });
    if (it == groups.end()) {
      groups.emplace_back(reason, std::vector<std::string_view>{});
      // The iterator is taken afresh because emplace_back may have moved the vector's storage.
      it = std::prev(groups.end());
    }
    it->second.push_back(transform_name(t));
  }
  std::string out;
  for (const auto& [reason, names] : groups) {
    if (!out.empty()) out += "; ";
    // The wording follows the number of names, repeats included. Smooth, Range, SmoothBand gives
    // two groups: the curve reason in the plural for the first and third, then the pair reason in
    // the singular for Range.
    fmt::format_to(std::back_inserter(out), "{} {}", code_list(names), names.size() == 1 ? reason->one : reason->many);
  }
  return out;
}

std::string_view transform_class(ir::Transform t) {
  using namespace rules;
  switch (t) {
    case Transform::Range:
    case Transform::Confidence:
    case Transform::SmoothBand:
    case Transform::Deviation:
    case Transform::Bounds: return "pair";
    case Transform::Dodge:
    case Transform::Stack:
    case Transform::Jitter:
    case Transform::Repel: return "collision";
    // A transform without a case of its own lands here, so a new pair or collision transform needs
    // one above.
    default: return "statistic";
  }
}

std::array<std::string_view, 2> plane_axes(std::string_view axis) {
  using namespace rules;
  std::array<std::string_view, 2> out{};
  std::size_t n = 0;
  for (std::string_view w : kAxisWords) {
    // For x, y or z exactly two words remain. With other text nothing is excluded, and the size
    // test stops after x and y instead of writing past the array.
    if (w != axis && n < out.size()) out[n++] = w;
  }
  return out;
}

std::string rule_plane(std::string_view axis, std::string_view column) {
  using namespace rules;
  auto [first, second] = plane_axes(axis);
  return fmt::format(kRulePlane, axis, column, column, axis, first, second);
}

}  // namespace kiv::grammar
