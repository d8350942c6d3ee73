// kiv-cli: one render request in on standard input, one SVG document (or an
// animated GIF file) out.
#include <cstdio>
#include <string_view>
#include <vector>

#include "flags.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (kiv_cli::has_flag(args, "--version")) {
    std::fputs("0.4.0\n", stdout);
    return 0;
  }
  std::fputs("kiv-cli: rendering is not available in this build\n", stderr);
  return 1;
}
