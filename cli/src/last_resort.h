#pragma once
// The last resort on a request's work: a limit on the processor time of the
// whole process, far above what the meter allows (work/meter.h), so that a
// loop the meter misses can never run for minutes. Past it the process ends
// as a refused request does: one `kiv:` line on standard error, nothing on
// standard output, no GIF file left, exit code 1.
//
// The limit is the system's (RLIMIT_CPU), and the signal it sends is handled
// with async-signal-safe calls only: the line is made when the limit is set,
// and the one file to remove is kept in a fixed buffer. That buffer is the
// one piece of process-wide state the signal needs.
#include <string>
#include <string_view>

namespace kiv_cli::last_resort {

// Seconds of processor time allowed to a request whose meter allows
// `allowance` units (the user's factor already in it): about three times
// the allowance's nominal time, at a nanosecond a unit, in whole seconds
// (at least one), times the build's slowness (a sanitized build is given
// ten times as long). Infinite for an infinite allowance.
double seconds_for(double allowance);

// Sets the limit to `seconds` of processor time since the process started
// (rounded up to whole seconds, at least one; none when infinite) and
// `line` as what is written when it is passed.
void arm(double seconds, std::string_view line);

// Lifts the limit: the product is complete and is being written out.
void disarm();

// The file the last resort removes: the GIF writer names its temporary file
// here once it has created it, and clears it (nullptr) once the file is
// renamed into place or removed. A path longer than the buffer is not kept
// (nothing would be removed). Safe to call whether or not the limit is set.
void remove_on_stop(const char* path);

// Ends the process now as the limit does, writing `text` (a whole line, its
// newline included) in place of the limit's: for a stop met where nothing
// may be thrown on (the allocation hook's, inside std::terminate).
[[noreturn]] void end_with(const std::string& text);

}  // namespace kiv_cli::last_resort
