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

CliRun run_cli(const Options& options);

std::string read_file(const std::string& path);

}  // namespace kiv_cli::testing
