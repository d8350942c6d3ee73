#pragma once
// Standard input read whole into memory of its own: one mapping sized once
// when the input is a file, grown without copying when it is a pipe; never
// zero-filled before the bytes arrive, and on large pages when it is large.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace kiv_cli::input {

// The bytes read; the memory goes back to the system with the value (or with
// `release`).
class Text {
 public:
  Text() = default;
  Text(Text&& other) noexcept;
  Text& operator=(Text&& other) noexcept;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  std::string_view view() const { return {data_, size_}; }
  void release();

 private:
  friend std::variant<Text, std::string> read_all(int fd);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// Reads `fd` to its end; on failure, the system's reason.
std::variant<Text, std::string> read_all(int fd);

}  // namespace kiv_cli::input
