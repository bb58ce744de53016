// The undo stack: the latest change is undone first, and a push that does
// not fit leaves the stack as it was.
#include "console/terminal/undo_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UndoStack, LatestChangeIsUndoneFirst) {
  term::UndoStack stack;
  EXPECT_EQ(stack.Bytes(), "");
  stack.Push("<tty>");
  stack.Push("<screen>");
  stack.Push("<mouse>");
  EXPECT_EQ(stack.Bytes(), "<mouse><screen><tty>");
  stack.Clear();
  EXPECT_EQ(stack.Bytes(), "");
  stack.Push("<again>");
  EXPECT_EQ(stack.Bytes(), "<again>");
}

TEST(UndoStack, APushThatDoesNotFitChangesNothing) {
  term::UndoStack stack;
  stack.Push("kept");
  EXPECT_FALSE(stack.Push(std::string(term::UndoStack::kCapacity, 'x')));
  EXPECT_EQ(stack.Bytes(), "kept");
  EXPECT_TRUE(stack.Push(std::string(term::UndoStack::kCapacity - 4, 'y')));
  EXPECT_EQ(stack.Bytes().size(), term::UndoStack::kCapacity);
}

}  // namespace
