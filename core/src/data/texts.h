#pragma once
// The values of a text column: every row's bytes one after another in one
// buffer, and where each row ends. A large table's texts then cost two
// allocations, not one string (and often one allocation) per row, and reading
// them walks memory in order.
//
// Reading looks like reading a std::vector<std::string>, except that a value
// is a std::string_view into the buffer: it stays valid until the column is
// changed or destroyed. Code that keeps a value longer copies it into a
// std::string itself.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "data/pages.h"

namespace kiv::data {

class Texts {
 public:
  using value_type = std::string_view;
  using reference = std::string_view;
  using const_reference = std::string_view;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;

  // Walks the rows in order; dereferencing gives the row's view.
  class const_iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using reference = std::string_view;
    using pointer = void;
    using difference_type = std::ptrdiff_t;

    const_iterator() = default;
    const_iterator(const Texts* texts, std::size_t row) : texts_(texts), row_(row) {}

    std::string_view operator*() const { return (*texts_)[row_]; }
    std::string_view operator[](difference_type n) const { return (*texts_)[row_ + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() {
      ++row_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++row_;
      return was;
    }
    const_iterator& operator--() {
      --row_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator was = *this;
      --row_;
      return was;
    }
    const_iterator& operator+=(difference_type n) {
      row_ += static_cast<std::size_t>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      row_ -= static_cast<std::size_t>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.row_ == b.row_; }
    friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.row_ <=> b.row_;
    }

   private:
    const Texts* texts_ = nullptr;
    std::size_t row_ = 0;
  };
  using iterator = const_iterator;

  Texts() = default;
  Texts(std::initializer_list<std::string_view> values);
  // Builders and tests hand columns over as vectors of strings.
  Texts(const std::vector<std::string>& values);  // NOLINT(google-explicit-constructor)
  Texts(const std::vector<std::string_view>& values);  // NOLINT(google-explicit-constructor)
  // `count` rows of the same value.
  Texts(std::size_t count, std::string_view value);

  std::size_t size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  std::string_view operator[](std::size_t row) const noexcept {
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    // A column of empty texts may hold no buffer at all.
    const char* base = bytes_.data();
    return base ? std::string_view(base + begin, ends_[row] - begin) : std::string_view();
  }
  std::string_view front() const noexcept { return (*this)[0]; }
  std::string_view back() const noexcept { return (*this)[size() - 1]; }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size()); }
  // The bytes of every row together, and the room allocated for rows and
  // bytes.
  std::string_view bytes() const noexcept { return bytes_.empty() ? std::string_view() : std::string_view(bytes_.data(), bytes_.size()); }
  std::size_t byte_size() const noexcept { return bytes_.size(); }
  std::size_t row_capacity() const noexcept { return ends_.capacity(); }
  std::size_t byte_capacity() const noexcept { return bytes_.capacity(); }

  // Room for `rows` rows of `bytes` bytes in all, allocated once; buffers of
  // many pages ask for large pages (see pages.h).
  void reserve(std::size_t rows, std::size_t bytes);
  // Throws std::bad_alloc past kMostBytes bytes in all.
  void push_back(std::string_view value) {
    const Offset end = end_offset(bytes_.size() + value.size());
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    ends_.push_back(end);
  }
  // Appends every row of `more`.
  void append(const Texts& more);
  void clear() noexcept {
    bytes_.clear();
    ends_.clear();
  }
  // Keeps, in place and in order, the rows `i` for which `keep(i)` is true,
  // asked in row order. The bytes of each run of kept rows move in one piece.
  template <class Keep>
  void keep_rows_where(Keep keep) {
    std::size_t kept = 0, to = 0, from = 0;
    std::size_t run = 0;  // where the run of kept rows that ends at `from` starts
    const auto move_run = [&] {
      if (to != run) std::memmove(bytes_.data() + to, bytes_.data() + run, from - run);
      to += from - run;
    };
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      const std::size_t end = ends_[i];
      if (keep(i)) {
        ends_[kept++] = static_cast<Offset>(to + (end - run));
      } else {
        move_run();
        run = end;
      }
      from = end;
    }
    move_run();
    ends_.resize(kept);
    bytes_.resize(to);
  }

  // A column holds at most this many bytes (4 GiB less one): its rows' ends
  // are counted in 32 bits, which halves the memory a column of short texts
  // takes per row.
  static constexpr std::size_t kMostBytes = std::size_t{0xFFFFFFFF};

  // Copies of the values, for code that needs owned strings.
  std::vector<std::string> strings() const;

  // Row by row, byte-wise (the buffer holds exactly the rows' bytes).
  friend bool operator==(const Texts& a, const Texts& b) noexcept {
    return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
  }
  friend bool operator==(const Texts& a, const std::vector<std::string>& b) noexcept;

 private:
  using Offset = std::uint32_t;
  static Offset end_offset(std::size_t bytes) {
    if (bytes > kMostBytes) throw std::bad_alloc();
    return static_cast<Offset>(bytes);
  }

  // Vectors, not a string: moving one keeps its bytes in place.
  std::vector<char, BufferAllocator<char>> bytes_;
  std::vector<Offset, BufferAllocator<Offset>> ends_;  // ends_[i]: just past row i's last byte
};

}  // namespace kiv::data
