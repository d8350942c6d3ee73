// The counting hook under every allocation: the bytes live rise with each
// block made through operator new, in every form, and fall back when it is
// given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation.h"

namespace allocation_test {

std::int64_t live() { return *kiv_cli::allocation::live_bytes(); }

struct alignas(64) Wide {
  char bytes[64];
};

TEST(Allocation, TheBytesLiveRiseAndFallWithEveryFormOfNewAndDelete) {
  struct Case {
    const char* what;
    void* (*make)();
    void (*give_back)(void*);
  };
  const Case cases[] = {
      {"new", [] { return static_cast<void*>(new std::vector<char>(100000)); },
       [](void* p) { delete static_cast<std::vector<char>*>(p); }},
      {"new[]", [] { return static_cast<void*>(new char[100000]); }, [](void* p) { delete[] static_cast<char*>(p); }},
      {"nothrow new", [] { return static_cast<void*>(new (std::nothrow) char[100000]); },
       [](void* p) { delete[] static_cast<char*>(p); }},
      {"aligned new[]", [] { return static_cast<void*>(new Wide[2000]); },
       [](void* p) { delete[] static_cast<Wide*>(p); }},
      {"a string", [] { return static_cast<void*>(new std::string(100000, 'x')); },
       [](void* p) { delete static_cast<std::string*>(p); }},
  };
  for (const Case& c : cases) {
    const std::int64_t before = live();
    void* p = c.make();
    EXPECT_GE(live() - before, 100000) << c.what;
    EXPECT_LT(live() - before, 200000) << c.what;
    c.give_back(p);
    EXPECT_EQ(live(), before) << c.what;
  }
}

}  // namespace allocation_test
