// The layout contract of the built-in issue: which line holds what, how long
// each line is, its leading and trailing blanks and the bytes it may use, and
// how the table of contents points into it.
//
// Every check is about form, never about wording: any text that keeps to the
// layout passes, so the issue's prose can be rewritten freely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/issue_text.h"
#include "document/toc.h"

namespace {

// Holds the built-in issue to a table that gives the kind, length and leading blanks of each line.
// LayoutTable packs the lines into ranges, LineSpecs unrolls them into one entry per line, and the
// tests compare these with what Line cuts out of kBuiltInIssue. Other tests look closer at single
// pieces, such as the logo, the banner and the headings, and the last one ties TocTable to the
// contents lines and kChapters. Lines count from 1, positions within a line from 0. Adding or
// removing a line shifts the table, the chapters and the line numbers written in the tests, so
// they must change together.
constexpr int kLines = 215;
constexpr int kTotalChars = 10486;
constexpr int kTextLines = 178;
constexpr int kEmptyLines = 37;
constexpr int kVisibleChars = 79;  // a body row shows a line's first 79 characters

// Code page 437 bytes the issue may hold beyond printable ASCII.
constexpr unsigned char kLightShade = 0xB0;
constexpr unsigned char kMediumShade = 0xB1;
constexpr unsigned char kDarkShade = 0xB2;
constexpr int kLogoFirst = 2;
constexpr int kLogoLast = 14;

std::string_view Line(int k) {
  const IssueText& doc = kBuiltInIssue;
  size_t start = 0;
  for (int j = 1; j < k; ++j) start += doc.line_length[j - 1];
  return std::string_view(doc.chars + start, doc.line_length[k - 1]);
}

// A line of blanks only counts as leading throughout, and TrailingBlanks counts it as trailing
// throughout: three blanks give 3 in both, an empty line gives 0.
int LeadingBlanks(std::string_view s) {
  const size_t n = s.find_first_not_of(' ');
  return static_cast<int>(n == std::string_view::npos ? s.size() : n);
}

int TrailingBlanks(std::string_view s) {
  const size_t n = s.find_last_not_of(' ');
  return static_cast<int>(n == std::string_view::npos ? s.size() : s.size() - 1 - n);
}

std::string_view Trimmed(std::string_view s) {
  s.remove_prefix(LeadingBlanks(s));
  // The trailing blanks are counted after the front has been cut. For a line of three blanks
  // nothing is left by then and 0 is removed; counting both ends beforehand would remove six
  // characters from three.
  s.remove_suffix(TrailingBlanks(s));
  return s;
}

// Takes an unsigned char because a plain char may be signed: 0xB0 would then be -80 and equal none
// of the shades.
bool IsShade(unsigned char c) { return c == kLightShade || c == kMediumShade || c == kDarkShade; }

bool HasLowercase(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string Upper(std::string_view s) {
  std::string out(s);
  // std::toupper is defined only for EOF and values an unsigned char can hold, so a byte above
  // 0x7F must not reach it as a negative number.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Printable form of a line for failure messages (bytes above 0x7E as \xNN).
std::string Show(std::string_view s) {
  std::string out = "\"";
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // The high four bits come first, then the low four: 0xB2 is shown as \xB2.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out + "\"";
}

// What a line is, in the layout's terms.
enum class Kind {
  kBlankLine,       // blanks only
  kLogo,            // blanks and shade blocks
  kEmpty,           // length 0
  kBanner,          // block letters drawn with capitals, then "!"
  kContents,        // blanks, the entry's number, ". " and the chapter's title
  kHeading,         // a chapter's title and " :"
  kUnderline,       // "-" as long as the heading above
  kBody,            // hard-wrapped prose
  kArrow,           // blanks and the shaft or tip of the arrow
  kSignature,       // blanks and a writer's name
  kReference,       // blanks, a file site's address and a directory path
  kExclamation,     // one five-capital word and "!", thirteen times
  kIntroduction,    // blanks and text, of the exchange
  kExchange,        // a line of the dialogue
  kEditorNote,      // blanks and text in capitals
  kText,            // a short text of the exchange chapter
  kLabel,           // a text ending with ":"
  kClosingHeading,  // blanks and the closing chapter's own title
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kBlankLine: return "blank line";
    case Kind::kLogo: return "logo row";
    case Kind::kEmpty: return "empty line";
    case Kind::kBanner: return "banner row";
    case Kind::kContents: return "contents entry";
    case Kind::kHeading: return "heading";
    case Kind::kUnderline: return "underline";
    case Kind::kBody: return "body text";
    case Kind::kArrow: return "arrow";
    case Kind::kSignature: return "signature";
    case Kind::kReference: return "reference line";
    case Kind::kExclamation: return "exclamation row";
    case Kind::kIntroduction: return "introduction";
    case Kind::kExchange: return "exchange line";
    case Kind::kEditorNote: return "editor's note";
    case Kind::kText: return "text";
    case Kind::kLabel: return "label";
    case Kind::kClosingHeading: return "closing heading";
  }
  // Only a value outside the enumerators gets here. As the switch has no default, a compiler can
  // warn when a new kind has no name.
  return "?";
}

// Consecutive lines of one kind. `leading` gives the blanks before the first
// other character: one value for every line, or one per line. Body text is
// flush left except for a first line indented by `indent_first` blanks.
struct Range {
  int first;
  // Blank, empty, body and text lines have checks that depend on their kind. The other kinds only
  // name the line in failure messages.
  Kind kind;
  // One length for each line, so the size of this list is also the number of lines in the range,
  // and the next range must start right after them.
  std::vector<int> lengths;
  // Left empty where the number is not fixed. Body text does not use it: its blanks follow from
  // indent_first.
  std::vector<int> leading = {};
  int indent_first = 0;
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<Range>& LayoutTable() {
  // clang-format off
  static const std::vector<Range> table = {
      {1, Kind::kBlankLine, {34}},
      {2, Kind::kLogo, {39, 42, 44, 45, 45, 47, 62, 63, 62, 51, 52, 51, 52}, {6, 4, 3, 2, 1, 2, 3, 4, 4, 3, 2, 2, 4}},
      {15, Kind::kEmpty, {0}},
      {16, Kind::kBanner, {33, 33, 32, 26, 32}, {5}},
      {21, Kind::kEmpty, {0, 0}},
      {23, Kind::kContents, {28, 28, 23, 31, 40, 42}, {16}},
      {29, Kind::kEmpty, {0, 0, 0, 0}},
      {33, Kind::kHeading, {11}, {0}},
      {34, Kind::kUnderline, {11}, {0}},
      {35, Kind::kEmpty, {0}},
      {36, Kind::kBody, {79, 74, 75, 75, 82, 84, 42, 83, 83, 86, 47}, {}, 8},
      {47, Kind::kArrow, {47, 47}, {46}},
      {49, Kind::kHeading, {11}, {0}},
      {50, Kind::kUnderline, {11}, {0}},
      {51, Kind::kEmpty, {0}},
      {52, Kind::kBody, {78, 72, 74, 74, 74, 73, 75, 78, 62, 74, 77, 79, 77, 77, 77, 76, 78, 77, 18}, {}, 8},
      {71, Kind::kEmpty, {0}},
      {72, Kind::kSignature, {50}, {40}},
      {73, Kind::kEmpty, {0, 0}},
      {75, Kind::kHeading, {5}, {0}},
      {76, Kind::kUnderline, {5}, {0}},
      {77, Kind::kEmpty, {0}},
      {78, Kind::kBody, {74, 76, 58}, {}, 8},
      {81, Kind::kEmpty, {0}},
      {82, Kind::kReference, {54}, {16}},
      {83, Kind::kEmpty, {0}},
      {84, Kind::kBody, {69, 74, 71, 76, 61, 76, 72, 76, 41}},
      {93, Kind::kEmpty, {0, 0, 0}},
      {96, Kind::kHeading, {14}, {0}},
      {97, Kind::kUnderline, {14}, {0}},
      {98, Kind::kEmpty, {0, 0}},
      {100, Kind::kBody, {71, 73, 75, 73, 75, 72, 72, 75, 74, 74, 73, 76, 74, 67, 74, 74, 76,
                          83, 74, 73, 73, 76, 76, 72, 75, 73, 69, 72, 76, 78, 75, 78, 77, 70,
                          76, 77, 72, 73, 77, 76, 75, 75, 73, 72, 74, 74, 77, 74, 78, 78, 69}, {}, 8},
      {151, Kind::kEmpty, {0}},
      {152, Kind::kExclamation, {78}, {0}},
      {153, Kind::kEmpty, {0, 0}},
      {155, Kind::kHeading, {23}, {0}},
      {156, Kind::kUnderline, {23}, {0}},
      {157, Kind::kEmpty, {0}},
      {158, Kind::kIntroduction, {72}, {2}},
      {159, Kind::kEmpty, {0}},
      {160, Kind::kIntroduction, {54}, {3}},
      {161, Kind::kEmpty, {0}},
      {162, Kind::kExchange, {21, 57, 11, 64, 74, 57, 38, 23, 20, 59, 40, 33, 24, 18, 47, 76, 64, 37, 18, 73}, {3}},
      {182, Kind::kEmpty, {0}},
      {183, Kind::kEditorNote, {48}, {3}},
      {184, Kind::kEmpty, {0, 0}},
      {186, Kind::kText, {11}, {0}},
      {187, Kind::kEmpty, {0, 0}},
      {189, Kind::kText, {60, 76, 43}, {0}},
      {192, Kind::kEmpty, {0}},
      {193, Kind::kLabel, {10}, {0}},
      {194, Kind::kEmpty, {0}},
      {195, Kind::kText, {37}, {0}},
      {196, Kind::kEmpty, {0}},
      {197, Kind::kText, {60}, {0}},
      {198, Kind::kEmpty, {0}},
      {199, Kind::kText, {21, 61}, {0}},
      {201, Kind::kEmpty, {0}},
      {202, Kind::kClosingHeading, {51}, {17}},
      {203, Kind::kEmpty, {0}},
      {204, Kind::kBody, {72, 77, 74, 73, 74, 69, 71, 74, 76, 77, 16}},
      {215, Kind::kSignature, {42}, {21}},
  };
  // clang-format on
  return table;
}

// One line of the layout table.
struct LineSpec {
  int number;
  Kind kind;
  int length;
  int leading;  // -1: not fixed (blank and empty lines)
};

std::vector<LineSpec> LineSpecs() {
  std::vector<LineSpec> specs;
  for (const Range& r : LayoutTable()) {
    for (size_t i = 0; i < r.lengths.size(); ++i) {
      int leading = -1;
      if (r.kind == Kind::kBody) {
        leading = i == 0 ? r.indent_first : 0;
      } else if (r.leading.size() == r.lengths.size()) {
        leading = r.leading[i];
      } else if (!r.leading.empty()) {
        // A single value serves the whole range: the five banner lines all get 5.
        leading = r.leading[0];
      }
      // The number comes from the range's first line and not from a running count, so a gap or an
      // overlap between ranges shows up as a jump in the numbers.
      specs.push_back({r.first + static_cast<int>(i), r.kind, r.lengths[i], leading});
    }
  }
  return specs;
}

// The chapters: where each heading is and which form it takes.
enum class HeadingForm { kCapitals, kAsWritten, kOwnTitle };
// The entries stand in the order of the contents, so contents entry j belongs to kChapters[j - 1].
struct Chapter {
  int heading;
  HeadingForm form;
  int title_length;  // of its contents entry
};
// clang-format off
constexpr Chapter kChapters[kTocEntries] = {
    {33, HeadingForm::kCapitals, 9},   {49, HeadingForm::kCapitals, 9},
    {75, HeadingForm::kCapitals, 3},   {96, HeadingForm::kAsWritten, 12},
    {155, HeadingForm::kAsWritten, 21}, {202, HeadingForm::kOwnTitle, 23},
};
// clang-format on
constexpr int kContentsFirst = 23;
constexpr int kContentsIndent = 16;
// This entry is one character longer than its title needs: 16 + 3 + 3 + 1 = 23.
constexpr int kContentsTrailingBlankLine = 25;
constexpr int kClosingTitleLength = 34;
// Counted from 1, so the arrow's own lines have 46 blanks before it.
constexpr int kArrowColumn = 47;

// The title of contents entry j (1-based), without the trailing blank.
std::string_view ContentsTitle(int j) {
  std::string_view line = Line(kContentsFirst + j - 1);
  // remove_prefix is undefined beyond the end of the view, so a line that is too short is cut to
  // nothing instead. The fixed 3 relies on entry numbers of one digit.
  line.remove_prefix(std::min<size_t>(line.size(), kContentsIndent + 3));  // "N. "
  line.remove_suffix(TrailingBlanks(line));
  return line;
}

TEST(IssueLayout, DocumentHas215LinesAndTheirTotals) {
  ASSERT_EQ(kBuiltInIssue.line_count, kLines);
  int total = 0, text_lines = 0, empty_lines = 0;
  for (int k = 1; k <= kLines; ++k) {
    const std::string_view s = Line(k);
    total += static_cast<int>(s.size());
    (s.empty() ? empty_lines : text_lines) += 1;
  }
  EXPECT_EQ(total, kTotalChars);
  EXPECT_EQ(text_lines, kTextLines);
  EXPECT_EQ(empty_lines, kEmptyLines);
}

TEST(IssueLayout, EveryLineHasItsLengthKindAndLeadingBlanks) {
  const std::vector<LineSpec> specs = LineSpecs();
  ASSERT_EQ(static_cast<int>(specs.size()), kLines);
  // The table is checked before the issue is: a line left out or listed twice would otherwise
  // shift the specs behind it and look like many wrong lines in the text.
  for (size_t i = 0; i < specs.size(); ++i) ASSERT_EQ(specs[i].number, static_cast<int>(i) + 1);
  // Line does not check its argument, so the count has to hold before the loop goes up to the
  // table's last line.
  ASSERT_EQ(kBuiltInIssue.line_count, kLines);

  for (const LineSpec& spec : specs) {
    const std::string_view s = Line(spec.number);
    const std::string where =
        "line " + std::to_string(spec.number) + " (" + KindName(spec.kind) + ") " + Show(s);
    EXPECT_EQ(static_cast<int>(s.size()), spec.length) << where << ": wrong length";
    // A line that is empty against its spec has already failed on its length, so counting its
    // blanks would only add noise.
    if (spec.kind == Kind::kEmpty || s.empty()) continue;
    if (spec.kind == Kind::kBlankLine) {
      EXPECT_EQ(LeadingBlanks(s), static_cast<int>(s.size())) << where << ": must hold blanks only";
      continue;
    }
    EXPECT_EQ(LeadingBlanks(s), spec.leading) << where << ": wrong number of leading blanks";
    // LeadingBlanks gives the full length for a line of blanks, so a line of just the expected
    // blanks would pass the check above.
    EXPECT_LT(LeadingBlanks(s), static_cast<int>(s.size())) << where << ": holds blanks only";
  }
}

TEST(IssueLayout, BytesAreBlanksPrintableAsciiShadesInTheLogoAndThreeAccents) {
  struct Accent {
    unsigned char byte;
    int line;
  };
  constexpr Accent kAccents[] = {{0x8A, 102}, {0x92, 168}, {0x9B, 189}};  // è, Æ, ¢
  // Counting each accent lets the end of the test catch one that is missing or doubled, which the
  // check of its line alone cannot.
  int accents_seen[3] = {0, 0, 0};
  for (int k = 1; k <= kBuiltInIssue.line_count; ++k) {
    const std::string_view s = Line(k);
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const std::string where = "line " + std::to_string(k) + " character " + std::to_string(i + 1);
      // Printable bytes pass first, then shades, then the three accents; what is left, a tab or a
      // line end among them, is reported.
      if (c >= 0x20 && c <= 0x7E) continue;
      if (IsShade(c)) {
        EXPECT_TRUE(k >= kLogoFirst && k <= kLogoLast) << where << ": shade block outside the logo";
        continue;
      }
      bool known = false;
      for (int a = 0; a < 3; ++a) {
        if (c == kAccents[a].byte) {
          known = true;
          ++accents_seen[a];
          // The byte is widened to int because a stream writes an unsigned char as a character,
          // even after std::hex.
          EXPECT_EQ(k, kAccents[a].line)
              << where << ": accented byte 0x" << std::hex << int{c} << " outside its line";
        }
      }
      EXPECT_TRUE(known) << where << ": byte 0x" << std::hex << int{c} << " is not allowed";
    }
  }
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(accents_seen[a], 1) << "accented byte 0x" << std::hex << int{kAccents[a].byte}
                                  << " must occur exactly once";
  }
}

TEST(IssueLayout, LogoIsDrawnInTheThreeShadesWithEveryRowEndingInAShade) {
  std::set<unsigned char> shades;
  for (int k = kLogoFirst; k <= kLogoLast; ++k) {
    const std::string_view s = Line(k);
    // The last two characters are read below, so a shorter row must end the test here.
    ASSERT_GE(s.size(), 2u) << "line " << k;
    for (const char ch : s) {
      const unsigned char c = static_cast<unsigned char>(ch);
      EXPECT_TRUE(c == ' ' || IsShade(c))
          << "line " << k << ": logo rows hold blanks and shades only " << Show(s);
      // The shades are gathered over all the rows: a single row need not use all three.
      if (IsShade(c)) shades.insert(c);
    }
    const unsigned char last = static_cast<unsigned char>(s.back());
    const unsigned char before = static_cast<unsigned char>(s[s.size() - 2]);
    if (k == 7) {
      EXPECT_TRUE(last == ' ' && IsShade(before)) << "line 7 must end with a shade and one blank " << Show(s);
    } else {
      EXPECT_TRUE(IsShade(last)) << "line " << k << " must end with a shade block " << Show(s);
    }
  }
  EXPECT_EQ(shades.size(), 3u) << "the logo uses light, medium and dark shade";
}

TEST(IssueLayout, BannerIsBlockLettersEachDrawnWithItsCapitalThenAnExclamationMark) {
  constexpr int kFirst = 16, kRows = 5, kIndent = 5;
  // Rows 1, 2, 3 and 5 carry the exclamation mark; row 4 is its gap.
  constexpr bool kMarkRow[kRows] = {true, true, true, false, true};
  std::vector<std::string> rows;
  size_t width = 0;
  for (int r = 0; r < kRows; ++r) {
    std::string_view s = Line(kFirst + r);
    for (const char c : s) {
      EXPECT_TRUE(c == ' ' || c == '!' || (c >= 'A' && c <= 'Z'))
          << "line " << kFirst + r << ": banner holds blanks, capitals and \"!\" " << Show(s);
    }
    // The indent is cut off so that column 0 is the first column of the first letter. A row
    // shorter than the indent becomes empty.
    s.remove_prefix(std::min<size_t>(s.size(), kIndent));
    rows.emplace_back(s);
    width = std::max(width, s.size());
  }
  // The rows differ in length: without the indent they have 28, 28, 27, 21 and 27 characters.
  // Padding them all to 28 lets the loops below read any column in any row.
  for (std::string& row : rows) row.resize(width, ' ');

  // Glyphs are runs of columns separated by columns blank in every row.
  struct Glyph {
    std::set<char> chars;
    // Tells for each banner row whether the glyph has a character there, which gives its height
    // and any gap in it.
    bool in_row[kRows] = {};
  };
  std::vector<Glyph> glyphs;
  bool in_glyph = false;
  for (size_t col = 0; col < width; ++col) {
    bool blank_column = true;
    // A column separates glyphs only if it is blank in all five rows; a hole inside a letter,
    // blank in some rows, does not split it.
    for (int r = 0; r < kRows; ++r) blank_column = blank_column && rows[r][col] == ' ';
    if (blank_column) {
      in_glyph = false;
      continue;
    }
    // A glyph opens at the first filled column after a separator, so several blank columns in a
    // row still make one break.
    if (!in_glyph) glyphs.emplace_back();
    in_glyph = true;
    for (int r = 0; r < kRows; ++r) {
      if (rows[r][col] == ' ') continue;
      glyphs.back().chars.insert(rows[r][col]);
      glyphs.back().in_row[r] = true;
    }
  }
  ASSERT_GE(glyphs.size(), 2u) << "the banner needs letters and an exclamation mark";
  // The loop stops before the last glyph, which is the exclamation mark and has rules of its own.
  for (size_t g = 0; g + 1 < glyphs.size(); ++g) {
    // Two different letters with no blank column between them would merge into one glyph and fail
    // here with two characters.
    ASSERT_EQ(glyphs[g].chars.size(), 1u) << "letter " << g + 1 << " must be drawn with one character";
    const char letter = *glyphs[g].chars.begin();
    EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << "letter " << g + 1 << " is drawn with '" << letter << "'";
    for (int r = 0; r < kRows; ++r)
      EXPECT_TRUE(glyphs[g].in_row[r])
          << "letter " << g + 1 << " is five rows high; row " << r + 1 << " is empty";
  }
  const Glyph& mark = glyphs.back();
  EXPECT_EQ(mark.chars, std::set<char>{'!'}) << "the banner ends with an exclamation mark drawn in \"!\"";
  for (int r = 0; r < kRows; ++r) {
    EXPECT_EQ(mark.in_row[r], kMarkRow[r]) << "exclamation mark in banner line " << kFirst + r;
  }
  // The banner begins with its first letter right after the indent.
  for (int r = 0; r < kRows; ++r) EXPECT_NE(rows[r][0], ' ') << "line " << kFirst + r;
}

TEST(IssueLayout, ContentsEntriesAreNumberedTitlesOfTheirLengths) {
  for (int j = 1; j <= kTocEntries; ++j) {
    const int k = kContentsFirst + j - 1;
    const std::string_view s = Line(k);
    // The positions up to kContentsIndent + 2 are read next, so the line must reach that far.
    ASSERT_GE(s.size(), static_cast<size_t>(kContentsIndent + 3)) << "line " << k;
    // Adding j to '0' gives the right digit because the entries number fewer than ten.
    EXPECT_EQ(s[kContentsIndent], static_cast<char>('0' + j)) << "line " << k << ": entry number " << Show(s);
    EXPECT_EQ(s.substr(kContentsIndent + 1, 2), ". ") << "line " << k << " " << Show(s);
    const std::string_view title = ContentsTitle(j);
    EXPECT_EQ(static_cast<int>(title.size()), kChapters[j - 1].title_length)
        << "line " << k << ": title length " << Show(s);
    // ContentsTitle cuts a fixed three characters, so a second blank after the period would be
    // left at the front of the title.
    EXPECT_EQ(LeadingBlanks(title), 0) << "line " << k << " " << Show(s);
    EXPECT_EQ(TrailingBlanks(s), k == kContentsTrailingBlankLine ? 1 : 0)
        << "line " << k << ": trailing blanks " << Show(s);
  }
}

TEST(IssueLayout, HeadingsRepeatTheContentsTitlesAndAreUnderlined) {
  for (int j = 1; j <= kTocEntries; ++j) {
    const Chapter& ch = kChapters[j - 1];
    const std::string_view heading = Line(ch.heading);
    const std::string title(ContentsTitle(j));
    const std::string where =
        "chapter " + std::to_string(j) + " heading, line " + std::to_string(ch.heading) + " " + Show(heading);
    switch (ch.form) {
      case HeadingForm::kCapitals: EXPECT_EQ(heading, Upper(title) + " :") << where; break;
      case HeadingForm::kAsWritten: EXPECT_EQ(heading, title + " :") << where; break;
      case HeadingForm::kOwnTitle: {
        const std::string_view own = Trimmed(heading);
        EXPECT_EQ(static_cast<int>(own.size()), kClosingTitleLength) << where;
        EXPECT_TRUE(own.size() >= 2 && own.substr(own.size() - 2) == " !")
            << where << ": must end with \" !\"";
        EXPECT_NE(own, title) << where << ": must differ from its contents entry";
        EXPECT_TRUE(Line(ch.heading + 1).empty()) << where << ": no underline follows";
        // Inside the switch this continues the loop over the chapters, so the underline checks
        // below are skipped for the closing chapter.
        continue;
      }
    }
    const std::string_view underline = Line(ch.heading + 1);
    EXPECT_EQ(underline.size(), heading.size()) << where << ": underline " << Show(underline);
    // npos means that no character other than '-' was found. An empty line would give that too, so
    // the comparison of lengths above is needed with it.
    EXPECT_EQ(underline.find_first_not_of('-'), std::string_view::npos)
        << where << ": underline " << Show(underline);
  }
  // Both headings are 11 characters long, so their underlines can be equal although the titles
  // differ.
  EXPECT_EQ(Line(34), Line(50)) << "the underlines of chapters 1 and 2 are the same text";
}

TEST(IssueLayout, LineAboveEachHeadingIsEmptyExceptTheArrowTip) {
  for (const Chapter& ch : kChapters) {
    const int above = ch.heading - 1;
    if (above == 48) {
      EXPECT_FALSE(Line(above).empty()) << "line 48 is the tip of the arrow";
    } else {
      EXPECT_TRUE(Line(above).empty())
          << "line " << above << " above heading " << ch.heading << " " << Show(Line(above));
    }
  }
}

TEST(IssueLayout, ArrowPointsDownFromTheEndOfChapterOne) {
  struct ArrowPart {
    int line;
    char c;
  };
  for (const ArrowPart part : {ArrowPart{46, '|'}, ArrowPart{47, '|'}, ArrowPart{48, 'V'}}) {
    const std::string_view s = Line(part.line);
    // All three lines must end in the arrow's column, which puts the parts exactly under each
    // other.
    ASSERT_EQ(static_cast<int>(s.size()), kArrowColumn) << "line " << part.line;
    EXPECT_EQ(s.back(), part.c) << "line " << part.line << " " << Show(s);
    if (part.line != 46) {
      EXPECT_EQ(LeadingBlanks(s), kArrowColumn - 1) << "line " << part.line << " " << Show(s);
    }
  }
}

// Body text is flush left and hard-wrapped: words single-spaced, at most one
// trailing blank, nothing spread out to reach a length.
TEST(IssueLayout, BodyTextIsFlushLeftSingleSpacedProse) {
  for (const LineSpec& spec : LineSpecs()) {
    if (spec.kind != Kind::kBody && spec.kind != Kind::kText) continue;
    const std::string_view s = Line(spec.number);
    // The blanks at both ends go first, or the 8-blank indent of a paragraph would be taken for a
    // run of blanks between words.
    const std::string_view words = Trimmed(s);
    EXPECT_LE(TrailingBlanks(s), 1) << "line " << spec.number << " " << Show(s);
    EXPECT_EQ(words.find("  "), std::string_view::npos)
        << "line " << spec.number << ": run of blanks " << Show(s);
  }
}

TEST(IssueLayout, SignaturesNameAWriter) {
  struct Signature {
    int line;
    int indent;
    std::string_view between;  // after the 7-letter name
    int tail;                  // characters after `between`
  };
  for (const Signature sig : {Signature{72, 40, " ", 2}, Signature{215, 21, " of ", 10}}) {
    const std::string_view s = Line(sig.line);
    const std::string where = "line " + std::to_string(sig.line) + " " + Show(s);
    ASSERT_EQ(static_cast<int>(s.size()), sig.indent + 7 + static_cast<int>(sig.between.size()) + sig.tail)
        << where;
    const std::string_view name = s.substr(sig.indent, 7);
    EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << where << ": a name";
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalpha(static_cast<unsigned char>(c));
    })) << where;
    EXPECT_EQ(s.substr(sig.indent + 7, sig.between.size()), sig.between) << where;
    const std::string_view tail = s.substr(sig.indent + 7 + sig.between.size());
    // What follows the name and the joining text is a single word, with no blank in or after it.
    EXPECT_EQ(tail.find(' '), std::string_view::npos) << where;
  }
}

TEST(IssueLayout, FileSiteReferenceGivesAnAddressAndADirectory) {
  const std::string_view ref = Trimmed(Line(82));
  const size_t gap = ref.find(' ');
  // Without a blank the position would be npos, and gap + 1 would wrap to 0 and make the whole
  // line the path, so the test stops here.
  ASSERT_NE(gap, std::string_view::npos) << Show(ref);
  const std::string_view host = ref.substr(0, gap);
  const std::string_view path = ref.substr(gap + 1);
  EXPECT_NE(host.find('.'), std::string_view::npos) << "a host name " << Show(host);
  EXPECT_TRUE(!path.empty() && path[0] == '/') << "a directory path " << Show(path);
  // The line was split at its first blank, so any further blank would end up in the path and is
  // caught here.
  EXPECT_EQ(path.find(' '), std::string_view::npos) << Show(path);
}

TEST(IssueLayout, ExclamationRowRepeatsOneFiveCapitalWordThirteenTimes) {
  const std::string_view row = Line(152);
  // The word is taken together with its "!", six characters in all, so thirteen of them make the
  // 78 of the layout table.
  const std::string_view word = row.substr(0, 6);
  ASSERT_EQ(row.size(), 13 * word.size());
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(word[i] >= 'A' && word[i] <= 'Z') << Show(word);
  EXPECT_EQ(word[5], '!') << Show(word);
  // The first step compares the word with itself; the other twelve must match it exactly.
  for (size_t i = 0; i < row.size(); i += word.size())
    EXPECT_EQ(row.substr(i, word.size()), word) << "at column " << i + 1;
}

TEST(IssueLayout, ExchangeIsADialogueWithAnswersAfterADash) {
  EXPECT_FALSE(HasLowercase(Line(158))) << "the first introduction is in capitals " << Show(Line(158));
  EXPECT_FALSE(HasLowercase(Line(183))) << "the editor's note is in capitals " << Show(Line(183));
  EXPECT_EQ(Line(193).back(), ':') << "the label " << Show(Line(193));
  for (int k = 162; k <= 181; ++k) {
    const std::string_view s = Line(k);
    const bool answer = k % 2 == 1;
    // This works both ways: an answer must have the dash after its three blanks, and a question
    // must not.
    EXPECT_EQ(s.substr(3, 2) == "- ", answer) << "line " << k << " " << Show(s);
    if (answer) {
      EXPECT_NE(s[5], ' ') << "line " << k << " " << Show(s);
    }
    EXPECT_EQ(TrailingBlanks(s), k == 174 ? 5 : 0) << "line " << k << ": trailing blanks " << Show(s);
    EXPECT_EQ(Trimmed(s).find("  "), std::string_view::npos) << "line " << k << " " << Show(s);
  }
}

TEST(TocTable, PointsAtTheContentsLinesAndTheChapterHeadings) {
  const int last_top = kBuiltInIssue.line_count - 12;
  std::set<int> lines;
  for (int j = 1; j <= kTocEntries; ++j) {
    const TocEntry& e = TocTable[j - 1];
    const std::string where = "entry " + std::to_string(j);
    EXPECT_EQ(e.Line, kContentsFirst + j - 1) << where;
    EXPECT_EQ(e.Target, kChapters[j - 1].heading) << where;
    lines.insert(e.Line);

    // A body row shows character k of its line in column k.
    const std::string_view s = Line(e.Line);
    const int first_col = e.FirstCol, last_col = e.LastCol;
    // The character at first_col is read below, so the line has to be at least that long.
    ASSERT_GE(static_cast<int>(s.size()), first_col) << where;
    // The columns count from 1: after 16 blanks the number is in column 17.
    EXPECT_EQ(first_col, LeadingBlanks(s) + 1) << where << ": column of the entry's number " << Show(s);
    EXPECT_EQ(s[first_col - 1], static_cast<char>('0' + j)) << where;
    EXPECT_EQ(last_col, static_cast<int>(s.size()) - TrailingBlanks(s))
        << where << ": last visible character " << Show(s);

    EXPECT_LE(1, first_col) << where;
    EXPECT_LE(first_col, last_col) << where;
    EXPECT_LE(last_col, kVisibleChars) << where;
    // Target - 1 is used as a line number in the next check, and line numbers start at 1.
    EXPECT_GE(e.Target, 2) << where;
    EXPECT_LE(e.Target - 1, last_top) << where;
    if (j > 1) {
      EXPECT_GT(e.Target, TocTable[j - 2].Target) << where << ": targets ascend";
    }
  }
  // A set keeps equal values once, so two entries on the same line would make it smaller than the
  // table.
  EXPECT_EQ(static_cast<int>(lines.size()), kTocEntries) << "each entry on its own line";
}

}  // namespace
