// The counting hook under every allocation: the bytes live rise with each
// block made through operator new, in every form, and fall back when it is
// given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation.h"

namespace allocation_test {

std::int64_t live() { return *kiv_cli::allocation::live_bytes(); }
std::int64_t made() { return *kiv_cli::allocation::blocks_made(); }

struct alignas(64) Wide {
  char bytes[64];
};

TEST(Allocation, TheBytesLiveRiseAndFallWithEveryFormOfNewAndDelete) {
  struct Case {
    const char* what;
    void* (*make)();
    void (*give_back)(void*);
    std::int64_t blocks;  // made by `make`, each counted once, given back or not
  };
  const Case cases[] = {
      {"new", [] { return static_cast<void*>(new std::vector<char>(100000)); },
       [](void* p) { delete static_cast<std::vector<char>*>(p); }, 2},
      {"new[]", [] { return static_cast<void*>(new char[100000]); }, [](void* p) { delete[] static_cast<char*>(p); },
       1},
      {"nothrow new", [] { return static_cast<void*>(new (std::nothrow) char[100000]); },
       [](void* p) { delete[] static_cast<char*>(p); }, 1},
      {"aligned new[]", [] { return static_cast<void*>(new Wide[2000]); },
       [](void* p) { delete[] static_cast<Wide*>(p); }, 1},
      {"a string", [] { return static_cast<void*>(new std::string(100000, 'x')); },
       [](void* p) { delete static_cast<std::string*>(p); }, 2},
  };
  for (const Case& c : cases) {
    const std::int64_t before = live();
    const std::int64_t made_before = made();
    void* p = c.make();
    EXPECT_GE(live() - before, 100000) << c.what;
    EXPECT_LT(live() - before, 200000) << c.what;
    EXPECT_EQ(made() - made_before, c.blocks) << c.what;
    c.give_back(p);
    EXPECT_EQ(live(), before) << c.what;
    EXPECT_EQ(made() - made_before, c.blocks) << c.what;
  }
}

// A block of many large pages' worth starts on a large page and is counted
// whole, from the throwing and the nothrow forms alike: its memory is first
// touched a large page at a time.
TEST(Allocation, ALargeBlockLiesOnLargePagesAndIsCounted) {
  constexpr std::size_t kLarge = 5 * (std::size_t{1} << 20) + 123;
  for (const bool nothrow : {false, true}) {
    SCOPED_TRACE(nothrow);
    const std::int64_t before = live();
    char* p = nothrow ? new (std::nothrow) char[kLarge] : new char[kLarge];
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t{2} << 20), 0u);
    EXPECT_GE(live() - before, static_cast<std::int64_t>(kLarge));
    p[0] = 1;
    p[kLarge - 1] = 1;
    delete[] p;
    EXPECT_EQ(live(), before);
  }
}

// The heap's reach is the most bytes small blocks have held at once: a
// block beyond the most so far pushes it out, one made in room freed below
// it does not, and a large block (laid on pages of its own) never does. It
// is counted from where it stood when the count was started.
TEST(Allocation, TheHeapReachesTheMostSmallBlocksHaveHeldAtOnce) {
  const auto reached = [] { return *kiv_cli::allocation::heap_reached(); };
  {
    // Room made and freed before the count starts is not counted.
    auto before_start = std::make_unique<char[]>(1 << 20);
  }
  kiv_cli::allocation::reach_from_here();
  EXPECT_EQ(reached(), 0);
  {
    auto within = std::make_unique<char[]>(1 << 19);
    EXPECT_EQ(reached(), 0) << "room reached before the count began was counted";
  }
  // Blocks held past the most held before the count began (however much
  // the tests before this one held) reach past it.
  std::vector<std::unique_ptr<char[]>> held;
  held.reserve(1 << 14);
  while (reached() == 0 && held.size() < held.capacity()) held.push_back(std::make_unique<char[]>(1 << 20));
  const std::int64_t after_first = reached();
  EXPECT_GT(after_first, 0);
  EXPECT_LE(after_first, (1 << 20) + (1 << 16));
  held.back().reset();
  held.back() = std::make_unique<char[]>(1 << 20);
  EXPECT_EQ(reached(), after_first) << "room freed below the reach was counted again";
  // Held beside it, at the reach (less any room freed since): the heap
  // reaches further by about its size.
  const std::int64_t live_before = live();
  auto second = std::make_unique<char[]>(200000);
  const std::int64_t second_bytes = live() - live_before;
  EXPECT_GE(second_bytes, 200000);
  EXPECT_LE(reached() - after_first, second_bytes);
  EXPECT_GE(reached() - after_first, second_bytes - (1 << 14));
  const std::int64_t before_large = reached();
  auto large = std::make_unique<char[]>(5 * (std::size_t{1} << 20));
  EXPECT_EQ(reached(), before_large) << "a large block reached into the heap";
}

// With the heap kept, a buffer of a few megabytes made again once it is
// freed lies where it lay: its pages are not given back and touched anew.
// (Under AddressSanitizer its own allocator serves every block, and holds a
// freed one back from reuse on purpose.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(Allocation, ABufferMadeAgainLiesInThePagesItHadOnceTheHeapIsKept) {
  kiv_cli::allocation::keep_the_heap();
  constexpr std::size_t kBuffer = 3 * (std::size_t{1} << 20);
  for (int round = 0; round < 3; ++round) {
    auto first = std::make_unique<char[]>(kBuffer);
    const void* where = first.get();
    first[0] = first[kBuffer - 1] = 1;
    first.reset();
    auto again = std::make_unique<char[]>(kBuffer);
    EXPECT_EQ(static_cast<const void*>(again.get()), where) << round;
  }
}
#endif

// The hard stop: the throwing allocation that takes the bytes live past it
// is refused with `Stopped` (a std::bad_alloc, what operator new may throw),
// its block given back and the count it would have reached kept; the stop
// is then lifted, so the refusal may allocate. The nothrow forms only count.
TEST(Allocation, TheHardStopRefusesTheAllocationThatPassesItOnce) {
  using kiv_cli::allocation::Stopped;
  using kiv_cli::allocation::stop_past;
  const auto lifted = [] { stop_past(std::numeric_limits<double>::infinity()); };
  const std::int64_t before = live();
  stop_past(static_cast<double>(before + 1000000));
  // Below the stop, blocks are made as ever.
  auto small = std::make_unique<std::vector<char>>(100000);
  try {
    ::operator delete(::operator new(2000000));
    ADD_FAILURE() << "an allocation past the stop was not refused";
  } catch (const Stopped& stopped) {
    const std::bad_alloc& as_system = stopped;
    EXPECT_NE(std::string(as_system.what()), "");
    EXPECT_GE(kiv_cli::allocation::stopped_at(), before + 2000000);
    EXPECT_LT(kiv_cli::allocation::stopped_at(), before + 2300000);
  } catch (...) {
    lifted();
    FAIL() << "stopped with another exception";
  }
  EXPECT_LT(live() - before, 200000) << "the refused block is not given back";
  // Lifted once thrown: the same allocation now succeeds.
  EXPECT_NO_THROW(::operator delete(::operator new(2000000)));

  // Every throwing form is refused (called as functions: a new-expression
  // whose block is not used may be left out by the compiler) ...
  const std::align_val_t wide{alignof(Wide)};
  const std::function<void()> throwing[] = {
      [] { ::operator delete(::operator new(2000000)); },
      [] { ::operator delete[](::operator new[](2000000)); },
      [wide] { ::operator delete(::operator new(2000000, wide), wide); },
      [wide] { ::operator delete[](::operator new[](2000000, wide), wide); },
  };
  for (const auto& allocate : throwing) {
    stop_past(static_cast<double>(live() + 1000000));
    EXPECT_THROW(allocate(), Stopped);
  }
  // ... and the nothrow forms count but are never refused.
  struct Nothrow {
    void* (*make)(std::align_val_t);
    void (*give_back)(void*, std::align_val_t);
  };
  const Nothrow nothrow[] = {
      {[](std::align_val_t) { return ::operator new(2000000, std::nothrow); },
       [](void* p, std::align_val_t) { ::operator delete(p); }},
      {[](std::align_val_t) { return ::operator new[](2000000, std::nothrow); },
       [](void* p, std::align_val_t) { ::operator delete[](p); }},
      {[](std::align_val_t a) { return ::operator new(2000000, a, std::nothrow); },
       [](void* p, std::align_val_t a) { ::operator delete(p, a); }},
      {[](std::align_val_t a) { return ::operator new[](2000000, a, std::nothrow); },
       [](void* p, std::align_val_t a) { ::operator delete[](p, a); }},
  };
  for (const Nothrow& form : nothrow) {
    const std::int64_t held = live();
    stop_past(static_cast<double>(held + 1000000));
    void* kept = form.make(wide);
    EXPECT_NE(kept, nullptr);
    EXPECT_GE(live() - held, 2000000);
    form.give_back(kept, wide);
  }
  // A stop that is no number stops nothing.
  for (double none : {std::numeric_limits<double>::quiet_NaN(), -1.0, std::numeric_limits<double>::infinity()}) {
    stop_past(none);
    EXPECT_NO_THROW(::operator delete(::operator new(4000000))) << none;
  }
  lifted();
  small.reset();
  EXPECT_EQ(live(), before);
}

}  // namespace allocation_test
