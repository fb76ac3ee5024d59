// The root's question: answered by its buttons, "no" when a newer question replaces it.
#include "shell/root_questions.h"

#include "support/await.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QCoro::Task<> keep(QCoro::Task<bool> task, std::optional<bool>* into) { *into = co_await std::move(task); }

TEST(RootQuestionsTest, EachQuestionGetsItsOwnAnswer) {
  auto questions = std::make_unique<RootQuestions>();
  std::optional<bool> first;
  std::optional<bool> second;
  keep(questions->ask("One", "first?", "No", "Yes"), &first);
  EXPECT_TRUE(questions->asking());
  keep(questions->ask("Two", "second?", "No", "Yes"), &second);
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
  EXPECT_EQ(first, false);  // replaced by the newer one
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(questions->title(), "Two");
  questions->answer(true);
  ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
  EXPECT_EQ(second, true);
  EXPECT_FALSE(questions->asking());
}

}  // namespace
