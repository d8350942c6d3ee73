#pragma once
// Runs the built kiv-cli as a separate process: arguments, standard input,
// extra environment and working directory in; exit code and both output
// streams out.
#include <string>
#include <vector>

namespace kiv_cli::testing {

struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  // The lines of `err`, without their line feeds.
  std::vector<std::string> err_lines() const;
};

struct Options {
  std::vector<std::string> args;
  std::string stdin_text;
  std::vector<std::string> env;  // "NAME=value" entries added to the environment
  std::vector<std::string> unset;  // names removed from the environment
  std::string cwd;                 // empty: the test's own
  std::string program{};           // empty: the built kiv-cli
};

// With `stdout_path`, standard output goes to that file (opened for writing,
// e.g. /dev/full) instead of being captured; `out` stays empty.
CliRun run_cli(const Options& options, const std::string& stdout_path = {});

// What strict mode prints last when the checker refuses to draw.
inline const std::string kRefused = "kiv: nothing was rendered. Fix the above, or set KIV_STRICT=0 to draw anyway.";

// Runs kiv-cli on `input` under strict mode (KIV_STRICT unset) or lenient
// mode (KIV_STRICT=0).
CliRun run_checked(const std::string& input, bool strict);
// Runs kiv-cli with `args` on `input` under strict mode (KIV_STRICT unset).
CliRun run_strict(std::vector<std::string> args, std::string input);

// Runs `input` under both modes and expects, strict: `findings`, then (when
// they block) the refusal line, exit 2 and no document, else exit 0 and a
// document; lenient: the same findings followed by what drawing adds
// (`drawn`), exit 0 and a document. `what` names the case in failures.
void expect_checked(const std::string& what, const std::string& input, const std::vector<std::string>& findings,
                    bool blocks, const std::vector<std::string>& drawn = {});

std::string read_file(const std::string& path);

// The amount the meter counted of `kind` on the kiv-meter line of a run
// reported with KIV_METER_REPORT=1; -1 when no line says.
double meter_count(const CliRun& run, const std::string& kind);

// A path in the system's temporary folder named `name` and this process's
// id, so that test processes running side by side (several builds' suites at
// once) never write one another's files.
std::string temp_path(const std::string& name);

}  // namespace kiv_cli::testing
