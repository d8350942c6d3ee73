// End to end: the built kiv-cli on requests, checking exit codes, standard
// error lines and standard output for every road of the command line.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "driver/run.h"
#include "run_cli.h"

namespace cli_test {

using kiv_cli::testing::Options;
using kiv_cli::testing::read_file;
using kiv_cli::testing::CliRun;
using kiv_cli::testing::run_cli;
using Lines = std::vector<std::string>;

const std::string kFixtures = KIV_CLI_FIXTURES;
// Last line of standard error whenever a run ends with exit code 2. The GIF road prints it for
// pages and still plots even under KIV_STRICT=0.
const std::string kRefusal = "kiv: nothing was rendered. Fix the above, or set KIV_STRICT=0 to draw anyway.";
// The checker's finding for a spec with an empty `layers`. Strict runs print it before kRefusal;
// lenient runs print it alone and draw the empty panel.
const std::string kNoMark =
    "kiv: this plot has no mark, so it would be an empty panel. Add a mark and the positions it needs, such as "
    "`point` with an `x` and a `y` column.";
// Three complete rows and both positions mapped, so the SVG road draws it without a message. It
// binds nothing to `play`, which also makes it the still plot the GIF road refuses.
const std::string kScatter = R"({"spec": {"data": "p", "layers": [{"mark": "point", "encodings":
  {"x": {"field": "a"}, "y": {"field": "b"}}}]}, "data": {"p": {"floats": {"a": [1, 2, 3], "b": [4, 1, 9]}}}})";

// Runs with KIV_STRICT named in the fourth field, so a test that passes no `env` gets the default,
// strict mode. The lenient tests also pass KIV_STRICT=0 in `env`, and they hold only if that entry
// takes effect although the name is listed there too.
CliRun cli(std::vector<std::string> args, std::string input, std::vector<std::string> env = {}) {
  return run_cli(Options{std::move(args), std::move(input), std::move(env), {"KIV_STRICT"}, ""});
}

// A fresh directory for files a run writes, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/kiv-cli-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Runs on every return from the test body, including the early return of a failed ASSERT, so the
  // files go even when a test stops halfway.
  ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(CliRoads, VersionAndRulesNeverReadInput) {
  // `--version` wins wherever it stands: after `--rules`, after an unknown argument and before
  // `--prune`. On the drawing road the empty input would be a parse error with exit code 1, so
  // exit code 0 shows it was not parsed.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--rules", "--version"}, {"x", "--version", "--prune"}}) {
    CliRun r = cli(args, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0.4.0\n");
    EXPECT_EQ(r.err, "");
  }
  // `--rules` likewise beats `--gif`, and input that is not JSON does not disturb it.
  CliRun rules = cli({"--gif", "a.gif", "--rules"}, "not json");
  EXPECT_EQ(rules.exit_code, 0);
  EXPECT_EQ(rules.err, "");
  EXPECT_EQ(rules.out, read_file(std::string(KIV_CORE_FIXTURES) + "/rules_matrix.json"));
  EXPECT_TRUE(rules.out.ends_with("}\n"));
}

TEST(CliRoads, PruneIsCompactWithLineFeedAndBeatsGif) {
  TempDir dir;
  const std::string gif = dir.path + "/x.gif";
  // The spec has no mark, which the SVG road refuses with exit code 2 in strict mode. Exit code 0
  // and an empty standard error show that pruning does not apply that refusal.
  CliRun r = cli({"--prune", "--gif", gif}, R"({"spec": {"layers": []}, "data": {"t": {"floats": {"a": [1]}}}})");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.ends_with("}\n"));
  // The request has spaces only between tokens, so an output without one has been written anew and
  // not copied from the input.
  EXPECT_EQ(r.out.find(' '), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(gif));

  CliRun bad = cli({"--prune"}, "{");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err_lines(), Lines{"kiv-cli: JSON parse error: EOF while parsing an object at line 1 column 1"});
}

TEST(CliRoads, SvgOnStdoutWithoutLineFeed) {
  // `--scale` has no effect on this road: at 2 the size would read 1600 by 1200, but it stays 800
  // by 600.
  CliRun r = cli({"--scale", "2"}, kScatter);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\""));
  // The document ends with its own closing line; nothing is added after it.
  EXPECT_TRUE(r.out.ends_with("</svg>\n"));
  EXPECT_FALSE(r.out.ends_with("\n\n"));
  // --gif as the last argument takes the SVG road.
  CliRun last = cli({"--gif"}, kScatter);
  EXPECT_EQ(last.exit_code, 0);
  EXPECT_EQ(last.out, r.out);
}

TEST(CliRoads, RefusalUnderStrictDrawingUnderLenient) {
  const std::string empty = R"({"spec": {"layers": []}})";
  // Only the exact text `0` turns strict mode off. An empty value, `false` and even `00` keep it
  // on, as does leaving the variable unset.
  for (const char* value : {"", "1", "false", "00"}) {
    CliRun r = cli({}, empty, {std::string("KIV_STRICT=") + value});
    EXPECT_EQ(r.exit_code, 2) << value;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err_lines(), (Lines{kNoMark, kRefusal}));
  }
  CliRun unset = cli({}, empty);
  EXPECT_EQ(unset.exit_code, 2);
  CliRun lenient = cli({}, empty, {"KIV_STRICT=0"});
  EXPECT_EQ(lenient.exit_code, 0);
  EXPECT_EQ(lenient.err_lines(), Lines{kNoMark});
  EXPECT_TRUE(lenient.out.ends_with("</svg>\n"));
}

TEST(CliRoads, UnreadableInput) {
  struct Case {
    std::string input;
    std::string line;
  };
  // Columns count the characters read so far: the missing `spec` is noticed at the closing brace,
  // character 12, and the stray `x` is character 26. The last two inputs are not valid UTF-8, a
  // byte 0xff and an overlong two-byte form, and are reported as a failure to read, so that test
  // comes before JSON parsing.
  const Case cases[] = {
      {"", "kiv-cli: JSON parse error: EOF while parsing a value at line 1 column 0"},
      {"[]", "kiv-cli: JSON parse error: invalid length 0, expected struct RenderRequest with 3 elements at line 1 column 2"},
      {R"({"data": {}})", "kiv-cli: JSON parse error: missing field `spec` at line 1 column 12"},
      {R"({"spec": {"layers": []}} x)", "kiv-cli: JSON parse error: trailing characters at line 1 column 26"},
      {"{\"spec\": \"\xff\"}", "kiv-cli: failed to read stdin: stream did not contain valid UTF-8"},
      {"\xc0\x80", "kiv-cli: failed to read stdin: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    CliRun r = cli({}, c.input);
    EXPECT_EQ(r.exit_code, 1) << c.input;
    EXPECT_EQ(r.out, "") << c.input;
    EXPECT_EQ(r.err_lines(), Lines{c.line}) << c.input;
  }
}

TEST(CliRoads, DecodingNotesComeFirst) {
  // The note on the dropped row stands before the checker's finding and the
  // drawing's.
  CliRun r = cli({}, R"({"spec": {"data": "p", "channels": {"x": {"field": "a"}}, "layers": []},
      "data": {"p": {"floats": {"a": [1, null, 3]}}}})", {"KIV_STRICT=0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err_lines(),
            (Lines{"kiv: dropped 1 row of `p` with a missing value in `a` \u2014 a row with no value in a column the "
                   "plot maps cannot be placed, and it is left out of every layer drawn from `p`. To keep those rows "
                   "in a layer that does not map `a`, give that layer a table of its own.",
                   kNoMark}));
}

TEST(CliRoads, SaltPrefixesIdsOnTheSvgRoadOnly) {
  // The SVG road hands its document to the salting; the GIF road ignores
  // the salt, so the file is the same with it and without it.
  const std::string salt = "Fig 2/a";
  const std::string still = R"({"spec": {"layers": [{"mark": "point"}]}})";
  const std::string still_salted = R"({"spec": {"layers": [{"mark": "point"}]}, "salt": "Fig 2/a"})";
  CliRun plain = cli({}, still, {"KIV_STRICT=0"});
  CliRun salted = cli({}, still_salted, {"KIV_STRICT=0"});
  ASSERT_EQ(salted.exit_code, 0) << salted.err;
  EXPECT_TRUE(salted.out.starts_with("<svg "));
  // The expected text comes from calling the driver's own function on the unsalted output. This
  // pins that the program passes the salt on unchanged, space and slash included, not what salting
  // does to the ids.
  EXPECT_EQ(salted.out, kiv::driver::salted(plain.out, salt));
  EXPECT_EQ(salted.err, plain.err);

  TempDir dir;
  // The fixture carries a salt.
  const std::string played_salted = read_file(kFixtures + "/played.json");
  std::string played = played_salted;
  // Must match the fixture byte for byte, line break and indent included. If the fixture is
  // reformatted, the ASSERT below stops the test before `erase` is called with npos, which would
  // throw.
  const std::string salt_member = ",\n  \"salt\": \"s\"";
  const std::size_t at = played.find(salt_member);
  ASSERT_NE(at, std::string::npos);
  played.erase(at, salt_member.size());
  CliRun unsalted_gif = cli({"--gif", dir.path + "/plain.gif"}, played);
  CliRun salted_gif = cli({"--gif", dir.path + "/salted.gif"}, played_salted);
  ASSERT_EQ(unsalted_gif.exit_code, 0) << unsalted_gif.err;
  ASSERT_EQ(salted_gif.exit_code, 0) << salted_gif.err;
  EXPECT_EQ(read_file(dir.path + "/salted.gif"), read_file(dir.path + "/plain.gif"));
}

// All zeros stands for a file that could not be read, so a broken GIF shows up as a wrong frame
// count.
struct GifFile {
  int frames = 0;
  int width = 0;
  int height = 0;
};

GifFile read_gif(const std::string& path) {
  int error = 0;
  GifFileType* g = DGifOpenFileName(path.c_str(), &error);
  if (!g) return {};
  GifFile out;
  // ImageCount is complete only after DGifSlurp has read the whole file, and the numbers must be
  // copied out before DGifCloseFile frees `g`.
  if (DGifSlurp(g) == GIF_OK) out = {g->ImageCount, g->SWidth, g->SHeight};
  DGifCloseFile(g, &error);
  return out;
}

TEST(CliGif, WritesOneFramePerPlayLevel) {
  TempDir dir;
  const std::string path = dir.path + "/anim.gif";
  const std::string request = read_file(kFixtures + "/played.json");
  CliRun r = cli({"--gif", path}, request);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, path + "\n");
  EXPECT_EQ(r.err_lines(), Lines{"kiv: wrote 3 frames at 800x600 to " + path});
  GifFile g = read_gif(path);
  EXPECT_EQ(g.frames, 3);
  EXPECT_EQ(g.width, 800);

  // Bad scales draw at 1 without a message; 1.5 draws at 1.5.
  for (const char* scale : {"0", "-1", "abc", "inf", "nan"}) {
    // Each run writes to the same path again, so an existing file is replaced without complaint.
    CliRun s = cli({"--gif", path, "--scale", scale}, request);
    EXPECT_EQ(s.exit_code, 0) << scale;
    EXPECT_EQ(s.err_lines(), Lines{"kiv: wrote 3 frames at 800x600 to " + path}) << scale;
  }
  // A `--scale` with no value after it also falls back to 1.
  CliRun dangling = cli({"--gif", path, "--scale"}, request);
  EXPECT_EQ(dangling.err_lines(), Lines{"kiv: wrote 3 frames at 800x600 to " + path});
  CliRun big = cli({"--gif", path, "--scale", "1.5"}, request);
  EXPECT_EQ(big.err_lines(), Lines{"kiv: wrote 3 frames at 1200x900 to " + path});
}

TEST(CliGif, FlagValueIsTheNextArgumentWhateverItHolds) {
  TempDir dir;
  // `--gif` takes `--scale` as its file name, yet the same argument still counts as the scale flag
  // with value 2, hence 1600 by 1200 from 800 by 600. The name is relative, so the run needs
  // `dir.path` as its working directory, which cli() does not set.
  CliRun r = run_cli(Options{{"--gif", "--scale", "2"}, read_file(kFixtures + "/played.json"), {}, {"KIV_STRICT"}, dir.path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "--scale\n");
  EXPECT_EQ(r.err_lines(), Lines{"kiv: wrote 3 frames at 1600x1200 to --scale"});
  EXPECT_EQ(read_gif(dir.path + "/--scale").frames, 3);
}

TEST(CliGif, RefusesPagesAndStillPlotsInEveryMode) {
  TempDir dir;
  const std::string path = dir.path + "/x.gif";
  const std::string page =
      R"({"spec": {"arrange": "beside", "cells": [{"data": "p", "layers": [{"mark": "point", "encodings":
        {"x": {"field": "a"}, "y": {"field": "b"}}}]}]}, "data": {"p": {"floats": {"a": [1, 2], "b": [3, 4]}}}})";
  for (const char* strict : {"KIV_STRICT=1", "KIV_STRICT=0"}) {
    CliRun p = cli({"--gif", path}, page, {strict});
    EXPECT_EQ(p.exit_code, 2);
    EXPECT_EQ(p.out, "");
    // Checker findings may come before the refusal, so the lines are taken from the end, and there
    // must be two of them for `end()[-2]` to be valid.
    ASSERT_GE(p.err_lines().size(), 2u);
    EXPECT_TRUE(p.err_lines().end()[-2].starts_with("kiv: a GIF of a composed page"));
    EXPECT_EQ(p.err_lines().back(), kRefusal);
    CliRun s = cli({"--gif", path}, kScatter, {strict});
    EXPECT_EQ(s.exit_code, 2);
    EXPECT_TRUE(s.err_lines().end()[-2].starts_with("kiv: a GIF of a still plot"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CliGif, UnwritablePathFailsWithExitOne) {
  // The played fixture is drawable, so only the missing directory can fail here. That is exit code
  // 1, a failure to write, not the exit code 2 of a refused plot.
  CliRun r = cli({"--gif", "/nonexistent-dir/x.gif"}, read_file(kFixtures + "/played.json"));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.err_lines().size(), 1u);
  EXPECT_TRUE(r.err_lines()[0].starts_with("kiv: ")) << r.err;
}

// The GIF writer is a module loaded from beside the executable on the GIF
// road only: a copy of kiv-cli without it still draws SVG, and a GIF request
// fails with exit code 1, one message and no file.
TEST(CliGif, MissingWriterModuleFailsOnlyTheGifRoad) {
  TempDir dir;
  const std::string lone = dir.path + "/kiv-cli";
  // Only the executable is copied, so its new directory holds no module. The last field of Options
  // makes run_cli start this copy.
  std::filesystem::copy_file(KIV_CLI_PATH, lone);
  const std::string request = read_file(kFixtures + "/played.json");
  CliRun svg = run_cli(Options{{}, request, {}, {"KIV_STRICT"}, {}, lone});
  EXPECT_EQ(svg.exit_code, 0) << svg.err;
  EXPECT_TRUE(svg.out.starts_with("<svg")) << svg.out;

  const std::string path = dir.path + "/x.gif";
  CliRun gif = run_cli(Options{{"--gif", path}, request, {}, {"KIV_STRICT"}, {}, lone});
  EXPECT_EQ(gif.exit_code, 1);
  EXPECT_EQ(gif.out, "");
  ASSERT_EQ(gif.err_lines().size(), 1u) << gif.err;
  // The message must name the path beside the copy, which shows that the module is not looked up
  // next to the original build. The loader's own reason follows the colon and is left unchecked.
  EXPECT_TRUE(gif.err_lines()[0].starts_with("kiv: cannot load the GIF writer: " + dir.path + "/kiv-gif.so: "))
      << gif.err;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace cli_test
