// Loading the issue into the LineTable and giving the lines back.
#include "document/line_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/virtual_run.h"
#include "support/frame_oracle.h"

namespace {

// A small document of the given lines, held for the test.
struct OwnDocument {
  std::string chars;
  std::vector<uint16_t> lengths;
  // Points into chars and lengths, so it is valid only while this object lives and neither is
  // changed.
  IssueText text{};
  explicit OwnDocument(const std::vector<std::string>& lines) {
    for (const auto& l : lines) {
      chars += l;
      lengths.push_back(static_cast<uint16_t>(l.size()));
    }
    // Set after the loop because appending may move both buffers, which would leave pointers taken
    // earlier dangling.
    text = IssueText{chars.data(), lengths.data(), static_cast<int16_t>(lines.size())};
  }
};

TEST(LineTable, LoadIssueCopiesEveryLineWhole) {
  LineCount = 0;
  LoadIssue();
  EXPECT_EQ(LineCount, 215);
  EXPECT_EQ(LastTop(), 203);
  for (int k = 1; k <= LineCount; ++k) {
    // Lines are numbered from 1, and the text is compared by its stored length, not up to a
    // terminator.
    const Text t = LineText(static_cast<int16_t>(k));
    ASSERT_EQ(std::string(t.chars, t.length), oracle::Line(kBuiltInIssue, k)) << "line " << k;
  }
  EXPECT_EQ(LineText(1).length, 34);  // blanks kept
  EXPECT_EQ(LineText(15).length, 0);  // empty, not blank
  EXPECT_EQ(LineText(45).length, 86);
  ReleaseLines();
}

TEST(LineTable, ALineLongerThan255CharactersIsCut) {
  OwnDocument doc({std::string(300, 'x'), "", "ab "});
  IssueOverride = &doc.text;
  LineCount = 0;
  LoadIssue();
  // Cleared before the first ASSERT, which may return early, so that no later load follows a
  // pointer to the destroyed doc.
  IssueOverride = nullptr;
  ASSERT_EQ(LineCount, 3);
  EXPECT_EQ(LineText(1).length, 255);
  EXPECT_EQ(LineText(2).length, 0);
  EXPECT_EQ(std::string(LineText(3).chars, 3), "ab ");
  ReleaseLines();
}

TEST(LineTable, StorageIsTakenFirstLineFirstAndGivenBackLastLineFirst) {
  vc::Script s;
  s.At(0).KeyDown(vc::Key::Esc);
  const vc::RunResult r = vc::Run(s);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.allocations, 215);
  std::vector<int> want;
  // Allocations are numbered from 0, so the 215 lines are expected back as 214, 213, down to 0.
  for (int k = 214; k >= 0; --k) want.push_back(k);
  EXPECT_EQ(r.release_order, want);
}

TEST(LineTable, ADocumentWithoutLinesReleasesNothingAndStillEndsInOrder) {
  OwnDocument empty({});
  vc::Script s;
  s.At(0).KeyDown(vc::Key::Esc);
  vc::Options o;
  o.document = &empty.text;
  const vc::RunResult r = vc::Run(s, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.release_order.empty());
  EXPECT_EQ(r.final_screen, oracle::Farewell());
  EXPECT_FALSE(r.keyboard_installed_at_exit);
  // Stops the test here when the list is empty, since back() below needs an element.
  ASSERT_FALSE(r.cursor_shapes.empty());
  EXPECT_EQ(r.cursor_shapes.back().start, 0x06);  // the shape found at start
  EXPECT_EQ(r.cursor_shapes.back().end, 0x07);
}

}  // namespace
