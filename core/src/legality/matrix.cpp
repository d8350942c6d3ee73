/*
 * Decides which marks go with which transforms, settings and plot spaces, gathers the answers into
 * one RulesMatrix and writes that as JSON. mark_takes_transform, transform_jobs_wire, space_draws
 * and setting_cell each answer one question by enum value, partly from the grammar rules;
 * rules_matrix asks them for each combination and stores the answers as names. print_rules_matrix
 * works from the filled tables alone and decides no rule itself. Several answers rest on position,
 * such as a column in kPlainMarks or a place in kSettingNames, so those lists and the code that
 * indexes them have to change together.
 */
#include "legality/matrix.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "grammar/groups.h"
#include "grammar/phrasing.h"
#include "grammar/rules.h"
#include "ir/channel.h"
#include "transform/apply.h"

namespace kiv::legality {

namespace matrix {
namespace {

using ir::Mark;
using ir::Transform;
using State = TransformState;

// The enumerator's own number, which is_summary uses as the position to test in
// grammar::kSummaries.
constexpr std::size_t idx(Transform t) { return static_cast<std::size_t>(t); }

// The marks that take the common statistics, in this column order.
constexpr std::array<Mark, 8> kPlainMarks = {Mark::Point, Mark::Line, Mark::Area,     Mark::Bar,
                                             Mark::Step,  Mark::Interval, Mark::Box, Mark::Text};
using PlainRow = std::array<State, 8>;

// What the plain marks, in kPlainMarks order, make of a transform once no
// rule for a special mark or transform kind has decided.
constexpr PlainRow plain_row(Transform t) {
  // One-letter states declared here, not file-wide, where they would meet
  // other files' short names in a unity build.
  constexpr State N = State::None, C = State::Combines, R = State::Required;
  // Read by kPlainMarks column: point, line, area, bar and step may combine with a statistic,
  // while interval, box and text take none.
  constexpr PlainRow kStatistic = {C, C, C, C, C, N, N, N};
  // Interval, the sixth column, is Required here; line and step may combine, and the other five
  // marks take none.
  constexpr PlainRow kPair = {N, C, N, N, C, R, N, N};
  switch (t) {
    case Transform::Bin:
    case Transform::Smooth:
    case Transform::Count:
    case Transform::Density:
    case Transform::Quantile:
    case Transform::Sum:
    case Transform::Mean:
    case Transform::Median:
    case Transform::Max:
    case Transform::Min:
    case Transform::Proportion: return kStatistic;
    case Transform::Range:
    case Transform::Confidence:
    case Transform::SmoothBand:
    case Transform::Deviation:
    case Transform::Bounds: return kPair;
    case Transform::Dodge: return {C, N, N, C, N, C, C, N};
    case Transform::Stack: return {C, N, C, C, N, N, N, N};
    case Transform::Jitter: return {C, N, N, N, N, N, N, N};
    case Transform::Repel: return {N, N, N, N, N, N, N, C};
    // Cluster ends here, as would a transform given no case, and no plain mark takes it. Box,
    // layout, flow and partition never get this far, since mark_takes_transform answers them
    // before it reads this table.
    default: return {N, N, N, N, N, N, N, N};
  }
}

bool is_one_of(Transform t, std::initializer_list<Transform> ts) {
  for (Transform u : ts) {
    if (u == t) return true;
  }
  return false;
}

bool is_summary(Transform t) { return grammar::kSummaries.test(idx(t)); }

// What a share of the whole cannot be taken of.
bool is_shared_away(Transform t) {
  return is_one_of(t, {Transform::Smooth, Transform::Density, Transform::Range, Transform::Confidence,
                       Transform::SmoothBand, Transform::Bounds});
}

// The job lists, in the order transform_jobs_wire gives them.
constexpr std::array<std::string_view, 0> kNoJobs = {};
// transform_jobs_wire returns spans over these arrays, so they need static storage; an array local
// to that function would leave the span dangling.
constexpr std::array<std::string_view, 1> kMeasure = {"measure"};
constexpr std::array<std::string_view, 1> kScale = {"scale"};
constexpr std::array<std::string_view, 1> kPosition = {"position"};
constexpr std::array<std::string_view, 2> kExtentMeasure = {"extent", "measure"};
// The same words as kExtentMeasure in the other order. The order is visible outside, because the
// JSON lists the words as they stand here.
constexpr std::array<std::string_view, 2> kMeasureExtent = {"measure", "extent"};
constexpr std::array<std::string_view, 2> kPositionScale = {"position", "scale"};

// The value words of the settings that take words.
constexpr std::array<std::string_view, 4> kNudgeValues = {"up", "down", "left", "right"};
constexpr std::array<std::string_view, 3> kArrowValues = {"end", "start", "both"};
constexpr std::array<std::string_view, 2> kReachValues = {"panel", "edge"};

bool among(Mark m, std::initializer_list<Mark> ms) {
  for (Mark n : ms) {
    if (n == m) return true;
  }
  return false;
}

// Whether a setting (by its place in kSettingNames) can be given on a mark,
// and the words it takes there.
SettingCell setting_cell(std::size_t setting, Mark m) {
  // Starts as a refusal with no words, and the switch fills in what the mark allows. The setting
  // must be below kSettingNames.size(), as the lookup does not check it.
  SettingCell cell{.setting = kSettingNames[setting], .mark = ir::name(m), .settable = false, .values = {}};
  auto settable_channel = [&](ir::Channel ch) { return grammar::rule_for(m, ch).settable; };
  // The case numbers are places in kSettingNames. Reordering that list without these cases still
  // compiles but puts each answer under another setting's name.
  switch (setting) {
    case 0: cell.settable = settable_channel(ir::Channel::Color); break;
    case 1: cell.settable = settable_channel(ir::Channel::Opacity); break;
    case 2: cell.settable = settable_channel(ir::Channel::Size); break;
    case 3:
      cell.settable = settable_channel(ir::Channel::Shape);
      // The words are given whether or not the mark can be set, as with nudge, arrow and reach
      // below: a point gets the four nudge words with settable false. Readers have to look at
      // settable before values.
      cell.values = grammar::kGlyphNames;
      break;
    case 4:
      cell.settable = settable_channel(ir::Channel::Pattern);
      // Stroked is asked first, so a mark that is both stroked and filled gets the dash patterns.
      // One that is neither keeps the empty list.
      if (grammar::is_stroked(m)) {
        cell.values = grammar::kDashPatterns;
      } else if (grammar::is_filled(m)) {
        cell.values = grammar::kFillTextures;
      }
      break;
    case 5:
    case 6:
      cell.settable = grammar::has_outline(m);
      break;
    case 7: cell.settable = among(m, {Mark::Interval, Mark::Box}); break;
    case 8: cell.settable = m == Mark::Interval; break;
    case 9:
      cell.settable = m == Mark::Text;
      cell.values = kNudgeValues;
      break;
    case 10:
      cell.settable = among(m, {Mark::Path, Mark::Edge});
      cell.values = kArrowValues;
      break;
    // Takes place 11 and anything after it, so a name appended to kSettingNames needs its own case
    // or it is answered as this one.
    default:
      cell.settable = m == Mark::Rule;
      cell.values = kReachValues;
      break;
  }
  return cell;
}

}  // namespace
}  // namespace matrix

// Works from the special to the general, and the first rule that matches decides: box, then path,
// rule and surface, then the layout, flow and partition transforms, then ribbon, zone and edge,
// and last the plain table. For interval with range no special rule applies, the search finds
// interval at index 5, and plain_row(Range)[5] gives Required.
TransformState mark_takes_transform(ir::Mark mark, ir::Transform t) {
  using namespace matrix;
  constexpr State N = State::None, C = State::Combines, R = State::Required;
  // Settled before the marks are looked at, so no rule further down has to mention box.
  if (t == Transform::Box) return mark == Mark::Box ? R : N;
  switch (mark) {
    case Mark::Path: return is_one_of(t, {Transform::Density, Transform::Cluster}) ? C : N;
    case Mark::Rule: return N;
    case Mark::Surface:
      return is_one_of(t, {Transform::Bin, Transform::Density}) || is_summary(t) ? C : N;
    default: break;
  }
  // These three kinds have to come before the second switch on the mark, which answers None for
  // edge and would hide that an edge requires a layout.
  if (t == Transform::Layout) {
    if (mark == Mark::Edge) return R;
    return among(mark, {Mark::Point, Mark::Text}) ? C : N;
  }
  if (t == Transform::Flow) {
    if (among(mark, {Mark::Ribbon, Mark::Zone})) return R;
    return mark == Mark::Text ? C : N;
  }
  if (t == Transform::Partition) {
    if (mark == Mark::Zone) return R;
    return mark == Mark::Text ? C : N;
  }
  switch (mark) {
    case Mark::Ribbon:
      return is_one_of(t, {Transform::Density, Transform::Range, Transform::Confidence, Transform::SmoothBand,
                           Transform::Deviation, Transform::Bounds})
                 ? R
                 : N;
    case Mark::Zone:
      // Tested before the summaries, so a transform that stood in both groups would count as
      // Required for a zone.
      if (is_one_of(t, {Transform::Bin, Transform::Count, Transform::Density, Transform::Proportion,
                        Transform::Bounds})) {
        return R;
      }
      return is_summary(t) || t == Transform::Cluster ? C : N;
    case Mark::Edge: return N;
    default: break;
  }
  // The index found in kPlainMarks is the column in plain_row. A mark that has no rule above and
  // no place in that list takes no transform.
  for (std::size_t i = 0; i < kPlainMarks.size(); ++i) {
    if (kPlainMarks[i] == mark) return plain_row(t)[i];
  }
  return N;
}

// Combines and Required both count as taken.
bool mark_takes(ir::Mark mark, ir::Transform t) { return mark_takes_transform(mark, t) != TransformState::None; }

std::span<const std::string_view> transform_jobs_wire(ir::Transform t) {
  using namespace matrix;
  switch (t) {
    case Transform::Bin:
    case Transform::Smooth:
    case Transform::Density:
    case Transform::SmoothBand:
    case Transform::Partition: return kExtentMeasure;
    case Transform::Proportion: return kScale;
    case Transform::Bounds: return kMeasureExtent;
    case Transform::Dodge:
    case Transform::Jitter: return kPosition;
    case Transform::Stack: return kPositionScale;
    case Transform::Repel: return kNoJobs;
    case Transform::Flow:
    case Transform::Layout:
    // These three claim the whole of kJobWords, so a word added there is reported for them too.
    case Transform::Cluster: return transform::kJobWords;
    // A new transform without a case is silently reported as claiming the measure.
    default: return kMeasure;  // count, the summaries, range, confidence, deviation, box
  }
}

// Both lists keep the order of kChainOrder. Collision transforms are left out even where the mark
// takes them.
MarkTakes cell_mark_takes(ir::Mark mark) {
  using namespace matrix;
  std::vector<std::string_view> others, summaries;
  for (Transform t : kChainOrder) {
    if (grammar::transform_class(t) == "collision" || mark_takes_transform(mark, t) == State::None) continue;
    (is_summary(t) ? summaries : others).push_back(ir::name(t));
  }
  return MarkTakes{.others = grammar::code_list(others), .summaries = grammar::code_list(summaries)};
}

bool space_draws(grammar::PlotSpace space, ir::Mark m) {
  using namespace matrix;
  switch (space) {
    case grammar::PlotSpace::Flat:
    case grammar::PlotSpace::Polar: return m != Mark::Surface && m != Mark::Edge;
    // Follows the channel rules rather than a list, so giving a mark a rendered z there also makes
    // it drawn in this space.
    case grammar::PlotSpace::Space: return grammar::rule_for(m, ir::Channel::Z).renders.has_value();  // the marks that raise z
    case grammar::PlotSpace::Nest: return among(m, {Mark::Bar, Mark::Text});
    case grammar::PlotSpace::Globe: return among(m, {Mark::Point, Mark::Bar, Mark::Text, Mark::Path, Mark::Rule, Mark::Zone});
    case grammar::PlotSpace::Map: return among(m, {Mark::Point, Mark::Text, Mark::Path, Mark::Rule, Mark::Zone});
    case grammar::PlotSpace::Network: return among(m, {Mark::Point, Mark::Text, Mark::Edge});
  }
  // Reached only by a value that has no case above; such a space draws nothing.
  return false;
}

// The order of the loops is the order of the rows. Channel cells run mark by mark, so the cell for
// a mark and channel sits at mark position times kChannelCount plus channel position, while the
// setting, transform and space cells have the mark as the inner loop.
RulesMatrix rules_matrix() {
  using namespace matrix;
  RulesMatrix mx;
  mx.marks.reserve(ir::kMarkCount);
  for (Mark m : ir::kAllMarks) mx.marks.push_back(MarkInfo{ir::name(m), true});

  mx.channels.assign(ir::kChannelNames.begin(), ir::kChannelNames.end());

  mx.cells.reserve(ir::kMarkCount * ir::kChannelCount);
  for (Mark m : ir::kAllMarks) {
    for (ir::Channel ch : ir::kAllChannels) {
      const grammar::Rule r = grammar::rule_for(m, ch);
      grammar::Obligation ob = r.obligation;
      // The flat marks accept a z column but have no height to give it; to
      // a front end that is a z they cannot take.
      if (ch == ir::Channel::Z && among(m, {Mark::Line, Mark::Area, Mark::Step, Mark::Ribbon})) {
        // Changes the copied obligation alone; accepts, renders and settable are still reported as
        // the rule gives them.
        ob = grammar::Obligation::Cannot;
      }
      std::optional<std::string_view> renders;
      if (r.renders) renders = name(*r.renders);
      mx.cells.push_back(RuleCell{.mark = ir::name(m), .channel = ir::name(ch), .obligation = name(ob),
                                  .accepts = name(r.accepts), .renders = renders, .settable = r.settable});
    }
  }

  mx.settings.assign(kSettingNames.begin(), kSettingNames.end());
  mx.setting_cells.reserve(kSettingNames.size() * ir::kMarkCount);
  for (std::size_t s = 0; s < kSettingNames.size(); ++s) {
    for (Mark m : ir::kAllMarks) mx.setting_cells.push_back(setting_cell(s, m));
  }

  mx.transforms.reserve(kChainOrder.size());
  for (Transform t : kChainOrder) {
    mx.transforms.push_back(TransformInfo{.name = ir::name(t), .transform_class = grammar::transform_class(t),
                                          .jobs = transform_jobs_wire(t)});
  }

  mx.transform_cells.reserve(kChainOrder.size() * ir::kMarkCount);
  for (Transform t : kChainOrder) {
    for (Mark m : ir::kAllMarks) {
      mx.transform_cells.push_back(TransformCell{.transform = ir::name(t), .mark = ir::name(m),
                                                 .state = name(mark_takes_transform(m, t))});
    }
  }

  // Two transforms chain unless they claim one job, or a share is taken of
  // what smooths, spreads or bounds the rows.
  mx.chain_cells.reserve(kChainOrder.size() * (kChainOrder.size() - 1));
  // Ordered pairs without the diagonal: three transforms would give 3 * 2 = 6 cells, with both a-b
  // and b-a among them.
  for (Transform a : kChainOrder) {
    for (Transform b : kChainOrder) {
      if (a == b) continue;
      ChainCell cell{.a = ir::name(a), .b = ir::name(b), .legal = true, .job = std::nullopt};
      const std::array<Transform, 2> pair = {a, b};
      // A job conflict is looked for first, so a pair that also breaks the share rule is reported
      // under the job. The job stays empty for a legal pair.
      if (auto clash = transform::job_conflict(pair, false, false)) {
        cell.legal = false;
        cell.job = transform::kJobWords[clash->job];
      } else if ((a == Transform::Proportion && is_shared_away(b)) || (b == Transform::Proportion && is_shared_away(a))) {
        cell.legal = false;
        // Written out here, where the other reasons are looked up in kJobWords by index.
        cell.job = "share";
      }
      mx.chain_cells.push_back(cell);
    }
  }

  mx.spaces.assign(grammar::kPlotSpaceNames.begin(), grammar::kPlotSpaceNames.end());
  mx.space_cells.reserve(grammar::kPlotSpaceNames.size() * ir::kMarkCount);
  for (std::size_t s = 0; s < grammar::kPlotSpaceNames.size(); ++s) {
    // Needs the PlotSpace enumerators to count up from zero in step with kPlotSpaceNames.
    const auto space = static_cast<grammar::PlotSpace>(s);
    for (Mark m : ir::kAllMarks)
      mx.space_cells.push_back(SpaceCell{.space = name(space), .mark = ir::name(m), .drawn = space_draws(space, m)});
  }
  return mx;
}

namespace matrix {
namespace {

using Buffer = rapidjson::StringBuffer;
using Writer = rapidjson::PrettyWriter<Buffer>;

// Each write reports whether the writer took it; the first refusal stops
// the document.
struct Out {
  // Held by reference, so the writer has to outlive this object.
  Writer& w;
  bool ok = true;

  // Once ok is false the && skips the writer call, so callers can run on without checking and test
  // ok once at the end. The length is passed because a view need not end in a zero byte.
  void key(std::string_view k) { ok = ok && w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); }
  void word(std::string_view s) { ok = ok && w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
  void flag(bool b) { ok = ok && w.Bool(b); }
  void null() { ok = ok && w.Null(); }
  void begin_object() { ok = ok && w.StartObject(); }
  void end_object() { ok = ok && w.EndObject(); }
  void begin_array() { ok = ok && w.StartArray(); }
  void end_array() { ok = ok && w.EndArray(); }

  void words(std::span<const std::string_view> ws) {
    begin_array();
    for (std::string_view s : ws) word(s);
    end_array();
  }
  void field(std::string_view k, std::string_view w) {
    key(k);
    word(w);
  }
  // A string literal as the second argument would land here and print true, because pointer to
  // bool is a standard conversion and wins over the one to string_view. Pass a string_view for
  // text.
  void field(std::string_view k, bool b) {
    key(k);
    flag(b);
  }
  void field(std::string_view k, std::span<const std::string_view> ws) {
    key(k);
    words(ws);
  }
  // Writes an array with one object per item, and an empty array for no items. The braces are
  // written here, so the callback must add only keys with their values.
  template <typename T, typename F>
  void list(std::string_view k, const std::vector<T>& items, F&& each) {
    key(k);
    begin_array();
    for (const T& item : items) {
      begin_object();
      each(item);
      end_object();
    }
    end_array();
  }
};

}  // namespace
}  // namespace matrix

// The sequence of calls fixes the order of the keys in the text, and the rows come out in the
// order of the vectors.
MatrixText print_rules_matrix(const RulesMatrix& mx) {
  using namespace matrix;
  // The 128 is only the starting capacity; the buffer grows as the text does.
  Buffer buffer(nullptr, 128);
  Writer writer(buffer);
  writer.SetIndent(' ', 2);
  Out o{writer};
  o.begin_object();
  o.list("marks", mx.marks, [&](const MarkInfo& m) {
    o.field("name", m.name);
    o.field("drawable", m.drawable);
  });
  o.field("channels", mx.channels);
  o.list("cells", mx.cells, [&](const RuleCell& c) {
    o.field("mark", c.mark);
    o.field("channel", c.channel);
    o.field("obligation", c.obligation);
    o.field("accepts", c.accepts);
    // This key is present in each cell, with null when the mark renders nothing for the channel.
    o.key("renders");
    if (c.renders) {
      o.word(*c.renders);
    } else {
      o.null();
    }
    o.field("settable", c.settable);
  });
  o.field("settings", mx.settings);
  o.list("setting_cells", mx.setting_cells, [&](const SettingCell& c) {
    o.field("setting", c.setting);
    o.field("mark", c.mark);
    o.field("settable", c.settable);
    o.field("values", c.values);
  });
  o.list("transforms", mx.transforms, [&](const TransformInfo& t) {
    o.field("name", t.name);
    o.field("class", t.transform_class);
    o.field("jobs", t.jobs);
  });
  o.list("transform_cells", mx.transform_cells, [&](const TransformCell& c) {
    o.field("transform", c.transform);
    o.field("mark", c.mark);
    o.field("state", c.state);
  });
  o.list("chain_cells", mx.chain_cells, [&](const ChainCell& c) {
    o.field("a", c.a);
    o.field("b", c.b);
    o.field("legal", c.legal);
    // Unlike renders above, the key is left out altogether when there is no job to name.
    if (c.job) {
      o.field("job", *c.job);
    }
  });
  o.field("spaces", mx.spaces);
  o.list("space_cells", mx.space_cells, [&](const SpaceCell& c) {
    o.field("space", c.space);
    o.field("mark", c.mark);
    o.field("drawn", c.drawn);
  });
  o.end_object();
  // IsComplete holds only when one root value has been written and closed, so this also catches an
  // object or array left open. On failure the text is empty and the message is set.
  if (!o.ok || !writer.IsComplete()) return MatrixText{{}, "the JSON writer refused a value"};
  // Copies the text out before the local buffer is destroyed; an empty second member means
  // success.
  return MatrixText{std::string(buffer.GetString(), buffer.GetSize()), std::nullopt};
}

}  // namespace kiv::legality
