#include "common/once_function.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace corvina {
namespace {

TEST(OnceFunction, OwnsMoveOnlyValuesAndReleasesThemWhenTheCallReturns) {
  auto owned = std::make_unique<int>(41);
  auto shared = std::make_shared<int>(0);
  const std::weak_ptr<int> watched = shared;
  OnceFunction<int(int)> add(
      [owned = std::move(owned), shared = std::move(shared)](int more) { return *owned + more; });
  ASSERT_TRUE(add);
  EXPECT_FALSE(watched.expired());

  EXPECT_EQ(std::move(add)(1), 42);
  // The call empties it, and what the body captured is gone with the call.
  EXPECT_FALSE(add);  // NOLINT(bugprone-use-after-move): the emptied state is the point
  EXPECT_TRUE(watched.expired());
}

TEST(OnceFunction, MovesWithItsBodyAndIsEmptyByDefaultOrWhenReset) {
  std::string ran;
  OnceFunction<void(std::string)> first([&ran](std::string text) { ran = std::move(text); });
  OnceFunction<void(std::string)> second = std::move(first);
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  ASSERT_TRUE(second);
  std::move(second)("once");
  EXPECT_EQ(ran, "once");

  OnceFunction<void()> none;
  EXPECT_FALSE(none);
  OnceFunction<void()> reset([] {});
  reset = nullptr;
  EXPECT_FALSE(reset);
}

}  // namespace
}  // namespace corvina
