#pragma once
// What a message becomes on standard error: always one line, whatever the
// request put into it. Names of tables, columns and other request texts land
// in messages verbatim, and a line feed or an escape character among them
// would split the message or drive the terminal.
#include <string>
#include <string_view>

namespace kiv_cli {

// `message` with every control character written as an escape: "\n", "\r",
// "\t", "\b", "\f" as such, any other C0 control, DEL and the C1 controls
// (U+0080 to U+009F) as "\u" and four hex digits ("\u001b"). Everything else,
// other UTF-8 included, is kept byte for byte.
std::string one_line(std::string_view message);

}  // namespace kiv_cli
