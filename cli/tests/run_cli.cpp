/*
 * Runs a program in a child process, feeds its standard input while collecting both outputs, and
 * turns the result into values that tests compare. The strict and lenient helpers only build an
 * Options and go through run_cli, which also checks any SVG a successful run captures.
 * expect_checked runs the same input twice, once per mode, and compares error lines, exit code and
 * output with one list of findings.
 */
#include "run_cli.h"

#include <gtest/gtest.h>

#include "svg_check.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kiv_cli::testing {

std::vector<std::string> CliRun::err_lines() const {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // A final line feed adds no empty entry, but blank lines inside are kept: "a\n\nb\n" gives "a",
  // "" and "b".
  while (from < err.size()) {
    std::size_t nl = err.find('\n', from);
    if (nl == std::string::npos) nl = err.size();
    lines.push_back(err.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

CliRun run_cli(const Options& o, const std::string& stdout_path) {
  // A child that exits without reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (stdout_path.empty()) {
      dup2(out[1], 1);
    } else {
      // There is no O_CREAT, so the path must already exist; failure exits with 127, as a failed
      // exec does.
      const int fd = open(stdout_path.c_str(), O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
      close(fd);
    }
    dup2(err[1], 2);
    // After exec the child must not hold in[1], or its own standard input would never reach end of
    // file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(127);
    for (const auto& name : o.unset) unsetenv(name.c_str());
    // putenv keeps the pointer rather than a copy, which works because the strings in o live until
    // execve. Additions follow removals, so a name in both lists ends up set.
    for (const auto& kv : o.env) putenv(const_cast<char*>(kv.c_str()));
    const char* program = o.program.empty() ? KIV_CLI_PATH : o.program.c_str();
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(program, argv.data(), environ);
    _exit(127);
  }
  // The parent drops the child's ends; while it held a write end, reading that output could never
  // reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Feed standard input and drain both outputs together so that no pipe fills.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (o.stdin_text.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  CliRun run;
  bool out_open = true, err_open = true;
  char buf[65536];
  while (out_open || err_open || in[1] >= 0) {
    // poll skips negative descriptors and zeroes their revents, so finished streams stay in their
    // slots.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    // A closed reader also sets revents; the write then fails and ends the feeding.
    if (fds[2].revents) {
      ssize_t n = write(in[1], o.stdin_text.data() + written, o.stdin_text.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 || written == o.stdin_text.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (!fds[k].revents) continue;
      ssize_t n = read(k == 0 ? out[0] : err[0], buf, sizeof buf);
      if (n <= 0) {
        (k == 0 ? out_open : err_open) = false;
      } else {
        (k == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal maps above 128, so SIGABRT (6) gives 134.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Every document any test draws must be one that XML readers and librsvg take.
  if (run.exit_code == 0 && run.out.starts_with("<svg")) expect_valid_svg(run.out, "the SVG on standard output");
  return run;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

double meter_count(const CliRun& run, const std::string& kind) {
  // The leading space stops a kind from matching the tail of a longer name.
  const std::string key = " " + kind + "=";
  for (const std::string& line : run.err_lines()) {
    if (!line.starts_with("kiv-meter:")) continue;
    const std::size_t at = line.find(key);
    if (at != std::string::npos) return std::stod(line.substr(at + key.size()));
  }
  return -1;
}

CliRun run_strict(std::vector<std::string> args, std::string input) {
  return run_cli(Options{std::move(args), std::move(input), {}, {"KIV_STRICT"}, ""});
}

CliRun run_checked(const std::string& input, bool strict) {
  std::vector<std::string> env;
  // run_cli unsets KIV_STRICT before adding this entry, so an inherited value cannot leak into
  // either mode.
  if (!strict) env.push_back("KIV_STRICT=0");
  return run_cli(Options{{}, input, env, {"KIV_STRICT"}, ""});
}

void expect_checked(const std::string& what, const std::string& input, const std::vector<std::string>& findings,
                    bool blocks, const std::vector<std::string>& drawn) {
  const CliRun strict = run_checked(input, true);
  std::vector<std::string> want = findings;
  if (blocks) want.push_back(kRefused);
  EXPECT_EQ(strict.err_lines(), want) << what;
  EXPECT_EQ(strict.exit_code, blocks ? 2 : 0) << what;
  EXPECT_EQ(strict.out.empty(), blocks) << what;

  const CliRun lenient = run_checked(input, false);
  // Lenient runs print no refusal line, so the list is rebuilt from the findings alone.
  want = findings;
  want.insert(want.end(), drawn.begin(), drawn.end());
  EXPECT_EQ(lenient.err_lines(), want) << what;
  EXPECT_EQ(lenient.exit_code, 0) << what;
  EXPECT_TRUE(lenient.out.starts_with("<svg")) << what;
}

std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("kiv-" + std::to_string(::getpid()) + "-" + name)).string();
}

}  // namespace kiv_cli::testing
