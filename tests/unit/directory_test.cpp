// The game's steps into users\ and the way back at the end of a call.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"
#include "platform/directory.h"
#include "platform/error.h"

namespace {
namespace fs = std::filesystem;

TEST(GameDirectory, AnEndWhileInUsersGoesBackToTheGameDirectory) {
  harness::ScratchDirectory scratch;
  fs::create_directory("users");
  const fs::path game = fs::current_path();
  ChangeDirectory("users");
  ASSERT_EQ(fs::current_path(), game / "users");
  ReturnToGameDirectory();
  EXPECT_EQ(fs::current_path(), game);
  ReturnToGameDirectory();  // once home, it stays
  EXPECT_EQ(fs::current_path(), game);
}

TEST(GameDirectory, AfterTheGameCameBackItselfNothingMoves) {
  harness::ScratchDirectory scratch;
  fs::create_directories("users/deeper");
  const fs::path game = fs::current_path();
  ChangeDirectory("users");
  ChangeDirectory("..");
  fs::current_path("users/deeper");  // someone else's move is left alone
  ReturnToGameDirectory();
  EXPECT_EQ(fs::current_path(), game / "users" / "deeper");
  fs::current_path(game);
}

TEST(GameDirectory, AFailedStepIsNoStep) {
  harness::ScratchDirectory scratch;
  const fs::path game = fs::current_path();
  EXPECT_THROW(ChangeDirectory("missing"), DoorError);
  fs::create_directory("users");
  ChangeDirectory("users");
  ReturnToGameDirectory();
  EXPECT_EQ(fs::current_path(), game);
}
}  // namespace
