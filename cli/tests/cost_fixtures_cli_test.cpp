// End to end: the cost search's kept requests, replayed. Each request in the
// cost fixtures' folder (NAME.json) with an expectation beside it
// (NAME.expect.json) is run through kiv-cli with the meter's counts reported,
// and the run must show what the expectation says:
//
//   "args"            the command line; the argument "GIF" stands for a path
//                     in a fresh temporary folder
//   "env"             variables added to the environment (KIV_STRICT and
//                     KIV_WORK are cleared first, so only these count)
//   "exit"            the exit code (the one key every expectation has)
//   "stderr_contains" texts each found somewhere on standard error
//   "counted_min"     kind name -> the least the meter's report may count of it
//   "counted_max"     kind name -> the most it may count
//   "meter_stopped"   true: the units spent passed the allowance, or the
//                     most bytes seen live passed the memory allowance (the
//                     meter or the allocation hook's stop on memory, not the
//                     processor-time last resort, stopped the work); false:
//                     neither did
//   "meter_report"    false: the run ends before the meter reports (the last
//                     resort, or a refusal before the meter exists), so no
//                     report line may appear; true (the default): one must
//
// A refusal (exit 1) also leaves nothing on standard output and nothing in
// the GIF's folder. Any other key fails the replay, so a misspelt bound
// never passes unread. A request kept by the search without an expectation
// is one still to be mended: its record of the run (NAME.run.json) stays
// beside it until then, and a request with neither fails a test of its own.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "run_cli.h"

namespace cost_fixtures_cli_test {

namespace fs = std::filesystem;
using kiv_cli::testing::CliRun;

const fs::path kFolder = fs::path(KIV_CORE_FIXTURES) / "cost";
const std::string kRequest = ".json";
const std::string kExpect = ".expect.json";
const std::string kRun = ".run.json";
const std::string kReportStart = "kiv-meter: ";

bool ends_with(const std::string& s, const std::string& tail) { return s.ends_with(tail); }

std::string stem(const std::string& file, const std::string& tail) { return file.substr(0, file.size() - tail.size()); }

// The files of the folder by name.
std::set<std::string> files() {
  std::set<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(kFolder))
    if (e.is_regular_file()) out.insert(e.path().filename().string());
  return out;
}

bool is_request(const std::string& file) {
  return ends_with(file, kRequest) && !ends_with(file, kExpect) && !ends_with(file, kRun);
}

// The names of the requests that have an expectation, in order.
std::vector<std::string> expected_names() {
  std::vector<std::string> out;
  const std::set<std::string> all = files();
  for (const std::string& f : all)
    if (is_request(f) && all.contains(stem(f, kRequest) + kExpect)) out.push_back(stem(f, kRequest));
  return out;
}

// The meter's report line read back: its allowance, its units spent and the
// amount counted of each kind, by name.
struct Report {
  double allowance = 0;
  double spent = 0;
  double memory_allowance = std::numeric_limits<double>::infinity();
  std::map<std::string, double> counted;

  // The work or the bytes held ran past their allowance.
  bool stopped() const {
    const auto live = counted.find("LiveBytes");
    return spent > allowance || (live != counted.end() && live->second > memory_allowance);
  }
};

std::optional<double> number(const std::string& text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    // from_chars does not read "inf", which an unbounded allowance is written as.
    if (text == "inf") return std::numeric_limits<double>::infinity();
    return std::nullopt;
  }
  return v;
}

// `line` as "kiv-meter: allowance=A spent=S memory_allowance=M Kind=N ...",
// or why it is not.
std::variant<Report, std::string> parse_report(const std::string& line) {
  Report r;
  bool allowance = false, spent = false;
  std::size_t from = kReportStart.size();
  while (from < line.size()) {
    std::size_t end = line.find(' ', from);
    if (end == std::string::npos) end = line.size();
    const std::string field = line.substr(from, end - from);
    from = end + 1;
    const std::size_t eq = field.find('=');
    if (eq == std::string::npos) return "a field without '=': " + field;
    const std::string key = field.substr(0, eq);
    const std::optional<double> v = number(field.substr(eq + 1));
    if (!v) return "a field whose value is not a number: " + field;
    if (key == "allowance") {
      r.allowance = *v;
      allowance = true;
    } else if (key == "spent") {
      r.spent = *v;
      spent = true;
    } else if (key == "memory_allowance") {
      r.memory_allowance = *v;
    } else {
      r.counted[key] = *v;
    }
  }
  if (!allowance || !spent) return std::string("no allowance or no units spent in it");
  return r;
}

// The expectation's text, read as JSON and checked key by key; the replay
// stops at the first fault with a message that names the file.
struct Expectation {
  std::vector<std::string> args;
  std::vector<std::string> env;
  int exit = -1;
  std::vector<std::string> stderr_contains;
  std::map<std::string, double> counted_min;
  std::map<std::string, double> counted_max;
  std::optional<bool> meter_stopped;
  bool meter_report = true;
};

std::variant<Expectation, std::string> read_expectation(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.data(), text.size());
  if (d.HasParseError())
    return std::string("not JSON: ") + rapidjson::GetParseError_En(d.GetParseError()) + " at byte " +
           std::to_string(d.GetErrorOffset());
  if (!d.IsObject()) return std::string("not a JSON object");
  Expectation e;
  const auto strings = [](const rapidjson::Value& v, std::vector<std::string>& out) {
    if (!v.IsArray()) return false;
    for (const auto& s : v.GetArray()) {
      if (!s.IsString()) return false;
      out.emplace_back(s.GetString(), s.GetStringLength());
    }
    return true;
  };
  const auto bounds = [](const rapidjson::Value& v, std::map<std::string, double>& out) {
    if (!v.IsObject()) return false;
    for (const auto& m : v.GetObject()) {
      if (!m.value.IsNumber()) return false;
      out[m.name.GetString()] = m.value.GetDouble();
    }
    return true;
  };
  bool has_exit = false;
  for (const auto& m : d.GetObject()) {
    const std::string key = m.name.GetString();
    const rapidjson::Value& v = m.value;
    bool ok = true;
    if (key == "args") {
      ok = strings(v, e.args);
    } else if (key == "env") {
      ok = v.IsObject();
      if (ok)
        for (const auto& kv : v.GetObject()) {
          if (!kv.value.IsString()) {
            ok = false;
            break;
          }
          e.env.push_back(std::string(kv.name.GetString()) + "=" + kv.value.GetString());
        }
    } else if (key == "exit") {
      ok = has_exit = v.IsInt();
      if (ok) e.exit = v.GetInt();
    } else if (key == "stderr_contains") {
      ok = strings(v, e.stderr_contains);
    } else if (key == "counted_min") {
      ok = bounds(v, e.counted_min);
    } else if (key == "counted_max") {
      ok = bounds(v, e.counted_max);
    } else if (key == "meter_stopped") {
      ok = v.IsBool();
      if (ok) e.meter_stopped = v.GetBool();
    } else if (key == "meter_report") {
      ok = v.IsBool();
      if (ok) e.meter_report = v.GetBool();
    } else {
      return "an unknown key \"" + key + "\"";
    }
    if (!ok) return "the key \"" + key + "\" holds a value of the wrong type";
  }
  if (!has_exit) return std::string("no \"exit\"");
  if (!e.meter_report && (e.meter_stopped || !e.counted_min.empty() || !e.counted_max.empty()))
    return std::string("bounds on the meter's counts, yet \"meter_report\": false");
  return e;
}

// A temporary folder of its own for a replay's GIF, removed with everything
// in it when the replay ends.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kiv-cost-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

class CostFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(CostFixture, ReplaysAsExpected) {
  const std::string name = GetParam();
  const std::string expect_file = (kFolder / (name + kExpect)).string();
  const auto read = read_expectation(kiv_cli::testing::read_file(expect_file));
  ASSERT_TRUE(std::holds_alternative<Expectation>(read))
      << expect_file << ": " << std::get<std::string>(read);
  const Expectation& e = std::get<Expectation>(read);

  TempFolder folder;
  ASSERT_FALSE(folder.path.empty()) << "no temporary folder";
  const fs::path gif = folder.path / "out.gif";
  std::vector<std::string> args = e.args;
  bool gif_road = false;
  for (std::string& a : args)
    if (a == "GIF") {
      a = gif.string();
      gif_road = true;
    }
  std::vector<std::string> env = e.env;
  env.push_back("KIV_METER_REPORT=1");
  const CliRun r = kiv_cli::testing::run_cli({.args = args,
                                              .stdin_text = kiv_cli::testing::read_file((kFolder / (name + kRequest)).string()),
                                              .env = env,
                                              .unset = {"KIV_STRICT", "KIV_WORK", "KIV_METER_REPORT"},
                                              .cwd = {}});
  const std::string err_head = r.err.substr(0, 2000);

  EXPECT_EQ(r.exit_code, e.exit) << name << ": the exit code\n" << err_head;
  for (const std::string& want : e.stderr_contains)
    EXPECT_TRUE(r.err.find(want) != std::string::npos) << name << ": standard error lacks \"" << want << "\"\n"
                                                   << err_head;
  if (e.exit == 1) {
    EXPECT_TRUE(r.out.empty()) << name << ": a refusal wrote " << r.out.size() << " bytes on standard output";
    EXPECT_TRUE(fs::is_empty(folder.path)) << name << ": a refusal left a file in the GIF's folder";
  } else if (e.exit == 0) {
    if (gif_road) {
      EXPECT_TRUE(kiv_cli::testing::read_file(gif.string()).starts_with("GIF8")) << name << ": no GIF was written";
    } else {
      EXPECT_TRUE(r.out.starts_with("<svg")) << name << ": no document on standard output";
    }
  }

  std::vector<std::string> report_lines;
  for (const std::string& line : r.err_lines())
    if (line.starts_with(kReportStart)) report_lines.push_back(line);
  if (!e.meter_report) {
    EXPECT_TRUE(report_lines.empty()) << name << ": the meter reported, yet the expectation says it ends first\n"
                                      << err_head;
    return;
  }
  ASSERT_EQ(report_lines.size(), 1u) << name << ": not one line of the meter's counts on standard error\n"
                                     << err_head;
  const auto parsed = parse_report(report_lines.front());
  ASSERT_TRUE(std::holds_alternative<Report>(parsed))
      << name << ": the meter's line cannot be read (" << std::get<std::string>(parsed) << "): " << report_lines.front();
  const Report& report = std::get<Report>(parsed);

  const auto counted = [&](const std::string& kind) -> std::optional<double> {
    const auto it = report.counted.find(kind);
    if (it == report.counted.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& [kind, least] : e.counted_min) {
    const std::optional<double> n = counted(kind);
    EXPECT_TRUE(n) << name << ": counted_min names \"" << kind << "\", which the meter does not count";
    if (n) {
      EXPECT_GE(*n, least) << name << ": the meter counted " << kind << "=" << *n << ", less than " << least;
    }
  }
  for (const auto& [kind, most] : e.counted_max) {
    const std::optional<double> n = counted(kind);
    EXPECT_TRUE(n) << name << ": counted_max names \"" << kind << "\", which the meter does not count";
    if (n) {
      EXPECT_LE(*n, most) << name << ": the meter counted " << kind << "=" << *n << ", more than " << most;
    }
  }
  if (e.meter_stopped) {
    EXPECT_EQ(report.stopped(), *e.meter_stopped)
        << name << ": the meter " << (*e.meter_stopped ? "did not stop" : "stopped") << " the work (spent "
        << report.spent << " of " << report.allowance << ", held " << counted("LiveBytes").value_or(0) << " of "
        << report.memory_allowance << ")";
  }
}

// Test names may hold only letters, digits and underscores.
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string out = info.param;
  std::replace_if(out.begin(), out.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cost, CostFixture, ::testing::ValuesIn(expected_names()), test_name);
// Until the first expectation is kept the suite has no cases, which is no fault.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CostFixture);

// Nothing in the folder goes unreplayed by mistake: every request has an
// expectation or the search's record of its run (a finding not yet mended),
// and every expectation or record belongs to a request.
TEST(CostFixtures, EveryRequestIsReplayedOrKeptWithItsRun) {
  const std::set<std::string> all = files();
  for (const std::string& f : all) {
    if (ends_with(f, kExpect) || ends_with(f, kRun)) {
      const std::string request = stem(f, ends_with(f, kExpect) ? kExpect : kRun) + kRequest;
      EXPECT_TRUE(all.contains(request)) << f << " has no request " << request << " beside it";
    } else if (is_request(f)) {
      const std::string name = stem(f, kRequest);
      EXPECT_TRUE(all.contains(name + kExpect) || all.contains(name + kRun))
          << f << " has neither an expectation (" << name << kExpect << ") nor the search's record (" << name
          << kRun << "): nothing replays it";
    } else {
      ADD_FAILURE() << f << " is neither a request, an expectation nor a record of a run";
    }
  }
}

}  // namespace cost_fixtures_cli_test
