// The input trace as a user sends it with a bug report: what it says of
// each sequence, event, pass and frame, what it keeps out (typed and pasted
// text), its file's access and its bound.
#include "console/terminal/input_trace.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

using term::InputDecoder;
using term::InputTrace;
using term::InputTracker;

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A sink that takes the events the trace hands on.
struct Counter : term::EventSink {
  int events = 0;
  void OnEvent(const term::InputEvent&) override { ++events; }
};

void Feed(InputDecoder& decoder, term::EventSink& sink, const std::string& bytes, uint64_t at_us) {
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), at_us, sink);
}

// A trace opened in a folder of its own and started at 1 s under TERM
// term, observing a decoder, the events handed on to a Counter.
struct OpenTrace {
  support::TempFolder folder{"quillmor-trace-"};
  std::string path;
  InputTrace trace;
  Counter counter;
  InputDecoder decoder;

  void Open(const char* term) {
    ASSERT_FALSE(folder.path().empty());
    path = folder.File("trace");
    ASSERT_TRUE(trace.Open(path.c_str()));
    trace.Start(1000000, term, nullptr);
    trace.SetNext(&counter);
    decoder.SetObserver(&trace);
  }
};

TEST(InputTrace, SaysHowEachByteWasReadAndWhatEachPassSaw) {
  OpenTrace traced;
  ASSERT_NO_FATAL_FAILURE(traced.Open("xterm-256color"));
  InputTrace& trace = traced.trace;
  InputDecoder& decoder = traced.decoder;
  const std::string& path = traced.path;
  for (const KeyEntry& entry : kKeyTable) FlagOf(KeyFlags, entry.key) = 0;
  InputTracker tracker;
  tracker.SetKeyboardInstalled(true);
  trace.SetNext(&tracker);

  Feed(decoder, trace, "\x1b[B", 1001000);
  Feed(decoder, trace, "hunter2 \xc3\xa9", 1002000);                      // typed text
  Feed(decoder, trace, "\x1b[200~my password\x1b[201~\r\x1bq", 1003000);  // a paste, Enter, Esc then q
  Feed(decoder, trace, "\x1b[<0;41;25M\x1b[1;5", 1004000);
  Feed(decoder, trace, "\x1b[O", 1005000);
  tracker.PassStart(1006000);
  trace.Pass(1006000, tracker);
  trace.Frame(1007000, 2);
  trace.Note(1008000, "a note");
  trace.Flush();

  const std::string text = Contents(path);
  for (const char* line : {
           "   0.000 start   quillmor test, TERM=xterm-256color, COLORTERM=(not set)\n",
           "   1.000 decode  ESC [ B\n",
           "   1.000 event   key down press\n",
           "   2.000 text    10 bytes of text, not written out (they do nothing): 1 digits, 6 letters, 1 "
           "other "
           "characters, 2 bytes of UTF-8 or other scripts\n",
           "   3.000 decode  ESC [ 2 0 0 ~\n",
           "   3.000 paste   11 bytes, not written out: a paste does nothing\n",
           "   3.000 decode  0x0d  (a control byte: does nothing)\n",
           "   3.000 decode  ESC  (before a byte that begins nothing: the Esc key)\n",
           "   3.000 event   key esc press (the bare ESC byte)\n",
           "   4.000 decode  ESC [ < 0 ; 4 1 ; 2 5 M\n",
           "   4.000 event   mouse button 0 press at 41,25\n",
           "   5.000 decode  ESC [ 1 ; 5  (cut short by another ESC)\n",
           "   5.000 event   focus out\n",
           "   6.000 pass    sees esc down left, pointer 40,24; a tap down left\n",
           "   7.000 frame   top line 2\n",
           "   8.000 note    a note\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
  // Nothing typed or pasted is in it.
  for (const char* secret : {"hunter", "password", "\xc3\xa9", "q\n"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  }
  // The events went on to the tracker.
  EXPECT_EQ(KeyFlags.Esc, 1);
  // Readable and writable by its owner alone.
  struct stat st = {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InputTrace, KeysOfTextReportedAsSequencesAreCountedNotWritten) {
  // With the keyboard protocol every key comes as a sequence, letters and
  // digits too: those carry what was typed, and are counted like text;
  // the keys that do something, and those named by the protocol's own
  // codes (Num Lock, the keypad), are written as they came.
  const struct {
    const char* what;
    std::string bytes;
    std::string line;    // in the trace
    std::string secret;  // not in the trace
  } cases[] = {
      {"letters and a digit, pressed and released",
       "\x1b[104u\x1b[104;1:3u\x1b[117;1:1u\x1b[117;1:3u\x1b[50u\x1b[50;1:3u",
       "   1.000 keys    3 keys of text reported, not written out (they do nothing): 1 digits, 2 letters\n",
       "1 0 4"},
      {"a repeat counts again", "\x1b[112u\x1b[112;1:2u\x1b[112;1:3u",
       "   1.000 keys    2 keys of text reported, not written out (they do nothing): 2 letters\n", "1 1 2"},
      {"with Shift, its alternate and Ctrl", "\x1b[97:65;2u\x1b[99;5u",
       "   1.000 keys    2 keys of text reported, not written out (they do nothing): 2 letters\n", "9 7"},
      {"a space and a character of another script", "\x1b[32u\x1b[233u",
       "   1.000 keys    2 keys of text reported, not written out (they do nothing): 1 other characters, 1 "
       "characters of other scripts\n",
       "2 3 3"},
      {"xterm's other keys", "\x1b[27;5;113~",
       "   1.000 keys    1 keys of text reported, not written out (they do nothing): 1 letters\n", "1 1 3"},
      {"then typed text, each on a line of its own", "\x1b[120ux",
       "   1.000 keys    1 keys of text reported, not written out (they do nothing): 1 letters\n"
       "       1.000 text    1 bytes of text, not written out (they do nothing): 1 letters\n",
       "1 2 0"},
      {"Esc, Enter and Backspace are written", "\x1b[27u\x1b[13u\x1b[127u",
       "   1.000 decode  ESC [ 2 7 u\n       1.000 event   key esc press\n       1.000 decode  ESC [ 1 3 u\n"
       "       1.000 decode  ESC [ 1 2 7 u\n",
       "keys"},
      {"Num Lock and the keypad's 8 are written", "\x1b[57360u\x1b[57407;129u",
       "   1.000 decode  ESC [ 5 7 3 6 0 u\n       1.000 decode  ESC [ 5 7 4 0 7 ; 1 2 9 u\n"
       "       1.000 event   key up press\n",
       "keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTrace traced;
    ASSERT_NO_FATAL_FAILURE(traced.Open("xterm-kitty"));
    Feed(traced.decoder, traced.trace, c.bytes, 1001000);
    traced.trace.Flush();
    const std::string text = Contents(traced.path);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "in\n" << text;
    EXPECT_EQ(text.find(c.secret), std::string::npos) << c.secret << " in\n" << text;
  }
}

TEST(InputTrace, StopsAtItsBound) {
  support::TempFolder folder("quillmor-trace-");
  const std::string path = folder.File("trace");
  InputTrace trace(20000);
  ASSERT_TRUE(trace.Open(path.c_str()));
  for (int i = 0; i < 5000; ++i) {
    trace.Frame(static_cast<uint64_t>(i) * 1000, i);
    if (i % 100 == 0) trace.Flush();
  }
  trace.Flush();
  const std::string text = Contents(path);
  EXPECT_GE(text.size(), 20000u);
  EXPECT_LT(text.size(), 20000u + 8192u + 512u) << "a buffer's worth past the bound at the most";
  EXPECT_NE(text.find("trace: its limit reached, nothing more is written\n"), std::string::npos);
  EXPECT_EQ(text.find("top line 4999"), std::string::npos);
}

TEST(InputTrace, AFileThatCannotBeWrittenIsSaidSoAndTracesNothing) {
  support::TempFolder folder("quillmor-trace-");
  InputTrace trace;
  errno = 0;
  EXPECT_FALSE(trace.Open(folder.File("no-such-folder/trace").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(trace.on());
  trace.Frame(0, 1);  // does nothing, and does not fail
  trace.Flush();
}

}  // namespace
