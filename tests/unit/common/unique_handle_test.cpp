#include "common/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace corvina {
namespace {

// A handle kind whose releases the test can see.
std::vector<int> released;
struct CountedTraits {
  using Handle = int;
  static constexpr Handle invalid() { return -1; }
  static void release(Handle handle) { released.push_back(handle); }
};
using Counted = UniqueHandle<CountedTraits>;

TEST(UniqueHandle, ReleasesEachHandleExactlyOnceWhateverPathItsOwnershipTakes) {
  released.clear();
  {
    Counted empty;
    EXPECT_FALSE(empty);
    Counted first(1);
    Counted moved(std::move(first));
    // A moved-from owner is empty by contract.
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(moved.get(), 1);

    Counted second(2);
    second = std::move(moved);  // 2 goes, 1 is kept
    EXPECT_EQ(released, std::vector<int>{2});

    second.reset(3);    // 1 goes
    *second.out() = 4;  // 3 goes before the new handle is written
    EXPECT_EQ(second.get(), 4);

    Counted kept(5);
    EXPECT_EQ(kept.release(), 5);  // given up, never released
  }
  EXPECT_EQ(released, (std::vector<int>{2, 1, 3, 4}));
}

}  // namespace
}  // namespace corvina
