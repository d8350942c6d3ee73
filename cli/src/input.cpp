#include "input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "data/pages.h"

namespace kiv_cli::input {
namespace {

using kiv::data::kLargePage;

// Room for `bytes`, in whole large pages once it is large enough for them.
std::size_t mapping_size(std::size_t bytes) {
  const std::size_t page = bytes >= kLargePage ? kLargePage : std::size_t{64} << 10;
  if (bytes > SIZE_MAX - page) throw std::bad_alloc();
  return (bytes + page - 1) / page * page;
}

// Fresh memory, which the system hands over without anyone writing zeros into it.
char* map(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  kiv::data::advise_large_pages(p, bytes);
  return static_cast<char*>(p);
}

// Moves the mapping to a larger one; the pages move, their bytes are not copied.
char* grow(char* data, std::size_t old_bytes, std::size_t new_bytes) {
  void* p = ::mremap(data, old_bytes, new_bytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  kiv::data::advise_large_pages(p, new_bytes);
  return static_cast<char*>(p);
}

}  // namespace

Text::Text(Text&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

Text::~Text() { release(); }

void Text::release() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

std::variant<Text, std::string> read_all(int fd) {
  Text text;
  // A file's size is known: one read fills a mapping of that size (plus a
  // byte, to see the end without growing). Otherwise start small and double.
  struct stat st {};
  std::size_t want = std::size_t{64} << 10;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = static_cast<std::size_t>(st.st_size) + 1;
  text.mapped_ = mapping_size(want);
  text.data_ = map(text.mapped_);
  for (;;) {
    if (text.size_ == text.mapped_) {
      const std::size_t larger = mapping_size(text.mapped_ * 2);
      text.data_ = grow(text.data_, text.mapped_, larger);
      text.mapped_ = larger;
    }
    const ssize_t n = ::read(fd, text.data_ + text.size_, text.mapped_ - text.size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string(std::strerror(errno));
    if (n == 0) return text;
    text.size_ += static_cast<std::size_t>(n);
  }
}

}  // namespace kiv_cli::input
