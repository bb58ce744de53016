// The undo stack: the latest change is undone first and redone last, and a
// push that does not fit leaves the stack as it was.
#include "console/terminal/undo_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UndoStack, LatestChangeIsUndoneFirst) {
  term::UndoStack stack;
  EXPECT_EQ(stack.Bytes(), "");
  ASSERT_TRUE(stack.Push("<tty>", "[tty]"));
  // A push without a redo still counts for undoing, but Redo() passes over it: below, nothing
  // stands between [tty] and [screen].
  ASSERT_TRUE(stack.Push("<pen>"));
  ASSERT_TRUE(stack.Push("<screen>", "[screen]"));
  ASSERT_TRUE(stack.Push("<mouse>", "[mouse]"));
  EXPECT_EQ(stack.Bytes(), "<mouse><screen><pen><tty>");
  EXPECT_EQ(stack.Redo(), "[tty][screen][mouse]");
  stack.Clear();
  EXPECT_EQ(stack.Bytes(), "");
  EXPECT_EQ(stack.Redo(), "");
  ASSERT_TRUE(stack.Push("<again>", "[again]"));
  EXPECT_EQ(stack.Bytes(), "<again>");
  EXPECT_EQ(stack.Redo(), "[again]");
}

TEST(UndoStack, WhatIsPushedLastIsUndoneAfterEveryChange) {
  term::UndoStack stack;
  ASSERT_TRUE(stack.Push("<screen>", "[screen]"));
  ASSERT_TRUE(stack.PushLast("{wrap found off}"));
  ASSERT_TRUE(stack.Push("<mouse>", "[mouse]"));
  ASSERT_TRUE(stack.PushLast("{mouse found on}"));
  // The two PushLast entries keep their own order of pushing, and both stay behind <mouse>
  // although it was pushed after the first of them.
  EXPECT_EQ(stack.Bytes(), "<mouse><screen>{wrap found off}{mouse found on}");
  EXPECT_EQ(stack.Redo(), "[screen][mouse]");
  EXPECT_FALSE(stack.PushLast(std::string(term::UndoStack::kCapacity, 'x')));
  EXPECT_EQ(stack.Bytes(), "<mouse><screen>{wrap found off}{mouse found on}");
}

TEST(UndoStack, APushThatDoesNotFitChangesNothing) {
  term::UndoStack stack;
  ASSERT_TRUE(stack.Push("kept"));
  EXPECT_FALSE(stack.Push(std::string(term::UndoStack::kCapacity, 'x')));
  EXPECT_EQ(stack.Bytes(), "kept");
  // The undo "u" alone would fit beside the 4 bytes held, so it is the redo that makes this push
  // fail, and neither half may stay.
  EXPECT_FALSE(stack.Push("u", std::string(term::UndoStack::kCapacity + 1, 'x'))) << "a redo too long";
  EXPECT_EQ(stack.Bytes(), "kept");
  EXPECT_EQ(stack.Redo(), "");
  // With the 4 bytes of "kept" held, kCapacity - 4 more fill the stack exactly: the limit itself
  // is allowed, and the refused pushes took no room.
  EXPECT_TRUE(stack.Push(std::string(term::UndoStack::kCapacity - 4, 'y')));
  EXPECT_EQ(stack.Bytes().size(), term::UndoStack::kCapacity);
}

}  // namespace
