// kiv-cli: one render request in on standard input, one SVG document (or an
// animated GIF file) out. Standard output carries only the product; every
// message goes to standard error, one per line, before the product.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "allocation.h"
#include "bound.h"
#include "driver/run.h"
#include "flags.h"
#include "gif_loader.h"
#include "input.h"
#include "json/json.h"
#include "last_resort.h"
#include "legality/matrix.h"
#include "message.h"
#include "values/num.h"
#include "wire/ceilings.h"
#include "wire/decode.h"
#include "wire/prune.h"
#include "wire/request.h"
#include "work/meter.h"

namespace {

constexpr std::string_view kRefusal = "kiv: nothing was rendered. Fix the above, or set KIV_STRICT=0 to draw anyway.";

// Standard output, and the first reason a write to it failed (0: none), kept
// because the stream's own error flag does not say why.
struct Output {
  int error = 0;
};

void write_out(Output& out, std::string_view s) {
  if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() && out.error == 0) out.error = errno != 0 ? errno : EIO;
}

// Every message goes out here, made one line whatever request text it quotes.
void line_err(std::string_view s) {
  const std::string line = kiv_cli::one_line(s);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// The GIF's pixel scale: a positive finite 32-bit float, else 1.
float gif_scale(const std::optional<std::string>& text) {
  if (!text) return 1.0f;
  float v = 0.0f;
  const char* first = text->data();
  const char* last = first + text->size();
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v) || !(v > 0.0f)) return 1.0f;
  return v;
}

std::uint16_t delay_of(double hold) {
  double d = std::round(hold * 100.0);
  if (std::isnan(d)) return 1;
  d = std::clamp(d, 0.0, 65535.0);
  return d == 0.0 ? 1 : static_cast<std::uint16_t>(d);
}

void print_all(const kiv::findings::Diagnostics& list) {
  for (const auto& d : list) line_err(d.message);
}

// A request past a ceiling: one message (after the checker's findings, when
// it has looked), an input failure.
int past_ceiling(const kiv::driver::PastCeiling& past) {
  print_all(past.diagnostics);
  line_err(past.message);
  return 1;
}

// Sets the last resort on the process's processor time from the meter's
// allowance (the user's factor in it).
void arm_last_resort(const kiv::work::Meter& meter) {
  const double seconds = kiv_cli::last_resort::seconds_for(meter.allowance);
  kiv_cli::last_resort::arm(
      seconds, fmt::format("kiv: this request asks for more work than its data allows: it ran past {} seconds of "
                           "processor time, far beyond its allowance; draw less, or set KIV_WORK={} (or more) to "
                           "allow more.",
                           kiv::num::shortest(seconds), kiv::num::shortest(2 * meter.factor)));
}

// The refusal written when the allocation hook's hard stop is met where no
// exception may pass (a destructor, a function that throws nothing), and the
// handler std::terminate called before this one: the one piece of
// process-wide state the stop needs beside the hook's own.
struct MemoryStopEnd {
  std::string line;
  std::terminate_handler next = nullptr;
};
MemoryStopEnd memory_stop_end;

// std::terminate for a stop met where nothing may be thrown on: ends the
// process as the refusal does (the line, no GIF left, exit code 1); for
// anything else, as before.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const kiv_cli::allocation::Stopped&) {
      kiv_cli::last_resort::end_with(memory_stop_end.line);
    } catch (...) {
    }
  }
  if (memory_stop_end.next) memory_stop_end.next();
  std::abort();
}

// Sets the allocation hook's hard stop far above the meter's memory
// allowance (work/meter.h `memory_stop`), with `refusal` as its line.
void arm_memory_stop(const kiv::work::Meter& meter, const std::string& refusal) {
  memory_stop_end.line = kiv_cli::one_line(refusal) + "\n";
  memory_stop_end.next = std::set_terminate(on_terminate);
  kiv_cli::allocation::stop_past(kiv::work::memory_stop(meter));
}

void lift_memory_stop() { kiv_cli::allocation::stop_past(std::numeric_limits<double>::infinity()); }

struct MemoryStopLifted {
  MemoryStopLifted() = default;
  MemoryStopLifted(const MemoryStopLifted&) = delete;
  MemoryStopLifted& operator=(const MemoryStopLifted&) = delete;
  ~MemoryStopLifted() { lift_memory_stop(); }
};

// Lifts the last resort and the allocation hook's hard stop: the product is
// complete and is being written out.
void lift_stops() {
  kiv_cli::last_resort::disarm();
  lift_memory_stop();
}

// Under KIV_METER_REPORT=1, the meter's counts (work/meter.h `counts_line`)
// go to standard error as the request ends, however it ends: drawn, refused
// or stopped. For the benchmarks that weigh the meter's units against the
// time they cost.
struct MeterReport {
  const kiv::work::Meter& meter;
  bool on = false;

  ~MeterReport() {
    if (on) line_err(kiv::work::counts_line(meter));
  }
};

bool meter_report_asked() {
  const char* v = std::getenv("KIV_METER_REPORT");
  return v && std::strcmp(v, "1") == 0;
}

int refuse(const kiv::findings::Diagnostics& list) {
  print_all(list);
  line_err(kRefusal);
  return 2;
}

int draw(const std::vector<std::string_view>& args, const kiv::ir::Figure& figure,
         const std::optional<std::string>& salt, const kiv::data::Tables& tables,
         const std::optional<std::string>& gif_path, kiv::work::Meter& meter, Output& out);

}  // namespace

int run(int argc, char** argv, Output& out) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  using kiv_cli::flag_value;
  using kiv_cli::has_flag;

  if (has_flag(args, "--version")) {
    write_out(out, KIV_VERSION "\n");
    return 0;
  }
  if (has_flag(args, "--rules")) {
    kiv::legality::MatrixText m = kiv::legality::print_rules_matrix(kiv::legality::rules_matrix());
    if (m.error) {
      line_err("kiv-cli: failed to serialize rules matrix: " + *m.error);
      return 1;
    }
    write_out(out, m.text);
    write_out(out, "\n");
    return 0;
  }

  auto read = kiv_cli::input::read_all(STDIN_FILENO);
  if (auto* reason = std::get_if<std::string>(&read)) {
    line_err("kiv-cli: failed to read stdin: " + *reason);
    return 1;
  }
  kiv_cli::input::Text& text = std::get<kiv_cli::input::Text>(read);
  const std::string_view input = text.view();
  if (kiv::json::first_invalid_utf8(input)) {
    line_err("kiv-cli: failed to read stdin: stream did not contain valid UTF-8");
    return 1;
  }

  if (has_flag(args, "--prune")) {
    auto parsed = kiv::json::parse(input);
    if (auto* err = std::get_if<kiv::json::Error>(&parsed)) {
      line_err("kiv-cli: JSON parse error: " + kiv::json::with_position(input, *err));
      return 1;
    }
    write_out(out, kiv::wire::prune_text(std::move(std::get<kiv::json::Document>(parsed))));
    write_out(out, "\n");
    return 0;
  }

  auto request = kiv::wire::read_request(input);
  if (auto* err = std::get_if<kiv::json::Error>(&request)) {
    if (err->past_ceiling) return past_ceiling({err->message});
    line_err("kiv-cli: JSON parse error: " + kiv::json::with_position(input, *err));
    return 1;
  }
  auto& req = std::get<kiv::wire::RenderRequest>(request);
  const kiv::ir::Figure figure = req.spec;
  const std::optional<std::string> salt = req.salt;
  kiv::wire::Decoded decoded = kiv::wire::decode(std::move(req));
  text.release();  // the text is no longer needed; give its pages back
  for (const auto& note : decoded.notes) line_err(note);

  // One meter over the whole request: the drawing, the salt and the GIF's
  // frames all charge it, and it weighs the bytes held live as it goes. The
  // allocation hook's hard stop and the last resort stand far behind it.
  const kiv_cli::bound::Factor bound = kiv_cli::bound::from_env();
  if (bound.note) line_err(*bound.note);
  const std::optional<std::string> gif_path = flag_value(args, "--gif");
  kiv::work::Meter meter = kiv::driver::meter_for(figure, decoded.tables, bound.factor, gif_path.has_value());
  meter.live_bytes = kiv_cli::allocation::live_bytes();
  meter.blocks_made = kiv_cli::allocation::blocks_made();
  kiv_cli::allocation::reach_from_here();
  meter.heap_reached = kiv_cli::allocation::heap_reached();
  arm_last_resort(meter);
  const std::string memory_refusal =
      kiv::work::exhausted_message(kiv::work::Exhausted(kiv::work::Kind::LiveBytes, meter.memory_allowance,
                                                        meter.factor));
  arm_memory_stop(meter, memory_refusal);
  const MeterReport report{.meter = meter, .on = meter_report_asked()};
  // Lifted as the work ends, however it ends: the report (and a refusal)
  // may allocate.
  const MemoryStopLifted lifted;
  try {
    return draw(args, figure, salt, decoded.tables, gif_path, meter, out);
  } catch (const kiv_cli::allocation::Stopped&) {
    // Refused as a charge past the memory allowance is, with the bytes the
    // stopped allocation would have held as the most seen live.
    double& peak = meter.counted[static_cast<std::size_t>(kiv::work::Kind::LiveBytes)];
    peak = std::max(peak, static_cast<double>(kiv_cli::allocation::stopped_at()));
    return past_ceiling({memory_refusal});
  }
}

namespace {

// The request drawn, as an SVG document or a GIF file, under its meter.
int draw(const std::vector<std::string_view>& args, const kiv::ir::Figure& figure,
         const std::optional<std::string>& salt, const kiv::data::Tables& tables,
         const std::optional<std::string>& gif_path, kiv::work::Meter& meter, Output& out) {
  using kiv_cli::flag_value;
  if (!gif_path) {
    kiv::driver::DrawingResult result = kiv::driver::render_figure(figure, tables, &meter);
    if (auto* refused = std::get_if<kiv::driver::Refusal>(&result)) return refuse(refused->diagnostics);
    if (auto* past = std::get_if<kiv::driver::PastCeiling>(&result)) return past_ceiling(*past);
    auto& drawing = std::get<kiv::driver::Drawing>(result);
    if (salt) {
      try {
        drawing.svg = kiv::driver::salted(drawing.svg, *salt, &meter);
      } catch (const kiv::work::Exhausted& exhausted) {
        return past_ceiling({kiv::work::exhausted_message(exhausted)});
      }
    }
    lift_stops();
    print_all(drawing.diagnostics);
    write_out(out, drawing.svg);
    return 0;
  }

  const float scale = gif_scale(flag_value(args, "--scale"));
  kiv::driver::FramesResult result = kiv::driver::render_frames(figure, tables, scale, &meter);
  if (auto* refused = std::get_if<kiv::driver::Refusal>(&result)) return refuse(refused->diagnostics);
  if (auto* past = std::get_if<kiv::driver::PastCeiling>(&result)) return past_ceiling(*past);
  auto& frames = std::get<kiv::driver::Frames>(result);
  std::vector<std::uint16_t> delays;
  delays.reserve(frames.holds.size());
  for (double h : frames.holds) delays.push_back(delay_of(h));
  std::variant<kiv_cli::gif::Size, kiv_cli::gif::Failure> written;
  try {
    written = kiv_cli::gif_loader::write(frames.count, frames.document, *gif_path, delays, scale, &meter);
  } catch (const kiv::work::Exhausted& exhausted) {
    // Refused like a drawing that ran past the allowance: the one line alone,
    // and no file.
    return past_ceiling({kiv::work::exhausted_message(exhausted)});
  }
  lift_stops();
  print_all(frames.diagnostics);
  if (auto* failure = std::get_if<kiv_cli::gif::Failure>(&written)) {
    line_err("kiv: " + failure->message);
    return 1;
  }
  const auto& size = std::get<kiv_cli::gif::Size>(written);
  line_err(fmt::format("kiv: wrote {} frames at {}x{} to {}", frames.count, size.width, size.height,
                       *gif_path));
  write_out(out, *gif_path);
  write_out(out, "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kiv_cli::allocation::keep_the_heap();
  // Nothing is written on standard output before the product is complete, so
  // a request too large for memory ends with one message and no partial output.
  try {
    Output out;
    const int code = run(argc, argv, out);
    // The product is complete only once it is out: a standard output that
    // takes none or part of it (a full disk, a closed file) is an output
    // failure, not a success.
    if (std::fflush(stdout) != 0 && out.error == 0) out.error = errno != 0 ? errno : EIO;
    if (out.error == 0 && std::ferror(stdout)) out.error = EIO;
    if (out.error != 0) {
      line_err(std::string("kiv-cli: cannot write standard output: ") + std::strerror(out.error));
      return 1;
    }
    return code;
  } catch (const kiv::work::Exhausted& exhausted) {
    // Each road refuses a request past its allowance itself; one that lets
    // the stop through still ends with its one line.
    line_err(exhausted.what());
  } catch (const std::bad_alloc&) {
    line_err("kiv-cli: out of memory");
  } catch (const std::length_error&) {
    line_err("kiv-cli: out of memory");
  }
  return 1;
}
