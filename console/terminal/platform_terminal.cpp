// The platform operations on a terminal: the cell store presented at every
// wait, key flags and mouse answers from the terminal's reports, 70 Hz
// frame pacing on the monotonic clock, and the terminal given back exactly
// as found on every way out.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>
#include <string_view>

#include "console/cell_store.h"
#include "console/cp437.h"
#include "console/key_flags.h"
#include "console/platform.h"
#include "console/refresh_clock.h"
#include "console/terminal/byte_buffer.h"
#include "console/terminal/colorterm.h"
#include "console/terminal/input_decoder.h"
#include "console/terminal/input_tracker.h"
#include "console/terminal/presenter.h"
#include "console/terminal/terminal_session.h"
#include "console/text_device.h"

namespace {

using term::g_terminal;
using term::NowUs;

constexpr uint64_t kFirstTickUs = 1000;
constexpr int64_t kNanosPerMicro = 1000;
// How long the exit waits for the answer to the start-up query, so that a
// late answer does not end up in the shell.
constexpr uint64_t kQueryAnswerUs = 200000;
// How long the exit waits for the release of Esc with the keyboard protocol.
constexpr uint64_t kEscReleaseUs = 500000;

// Keyboard protocol flags pushed when the terminal has it: 1 disambiguate,
// 2 report event types (repeats and releases), 8 report all keys as escape
// codes (so the keypad's keys come as keypad keys).
constexpr std::string_view kProtocolPush = "\x1b[>11u";
constexpr std::string_view kProtocolPop = "\x1b[<u";
// The keyboard protocol query, the 24-bit colour capabilities by their two
// names (XTGETTCAP "RGB" and "Tc", asked one at a time since one unknown
// name spoils a joint answer), then primary device attributes, which every
// terminal answers: an answer to the others before that one means yes.
constexpr std::string_view kQueries = "\x1b[?u\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[c";

constexpr char kSmallNotice[] = "Quillmor needs a terminal of 80x25 or larger. Esc ends it.";

term::InputDecoder decoder;
term::InputTracker tracker(KeyFlags);
term::Presenter presenter;
term::ByteBuffer output;

RefreshClock refresh_clock{0};
uint64_t query_sent_us = 0;
bool in_frame = false;           // between the retrace wait and the frame's end
bool frame_drawn = false;        // nothing is presented before the first frame
bool mouse_on = false;           // the protocol push waits for the mouse modes
bool protocol_pushed = false;
bool direct_colour = false;
bool too_small = false;
bool restored = false;

char stdout_buffer[128];
size_t stdout_size = 0;

// Takes in everything the terminal has sent.
void Intake() {
  uint8_t buffer[512];
  for (;;) {
    const size_t n = g_terminal.Read(buffer, sizeof buffer);
    const uint64_t now = NowUs();
    if (n == 0) {
      decoder.Advance(now, tracker);
      break;
    }
    tracker.BeginRead(now);
    decoder.Feed(buffer, n, now, tracker);
    if (n < sizeof buffer) break;
  }
  if (tracker.direct_colour_seen() && !direct_colour) {
    // The exact VGA palette; the next present repaints in it.
    direct_colour = true;
    presenter.SetDirectColour(true);
  }
  if (tracker.protocol_reply_seen() && !protocol_pushed && mouse_on && !restored) {
    // Pushed last, so it is the first thing popped, while the alternate
    // screen (which has its own protocol flags) is still shown.
    protocol_pushed = true;
    g_terminal.Change(kProtocolPush, kProtocolPop);
    tracker.SetExactKeys(true);
  }
}

void CheckSize() {
  int cols = 0;
  int rows = 0;
  g_terminal.Size(cols, rows);
  // A terminal that does not give its size is taken to be large enough.
  const bool small = cols != 0 && rows != 0 && (cols < kScreenCols || rows < kScreenRows);
  if (small) {
    output.Clear();
    output.Put("\x1b[0m\x1b[H\x1b[2J");
    const std::string_view notice(kSmallNotice, sizeof kSmallNotice - 1);
    output.Put(notice.substr(0, static_cast<size_t>(cols)));
    g_terminal.Write(output.view());
  }
  too_small = small;
  // Whatever the terminal shows now is not the last frame.
  presenter.SetTerminalSize(cols, rows);
  presenter.Invalidate();
}

void Present() {
  if (!frame_drawn || too_small || restored) return;
  output.Clear();
  presenter.Present(g_cell_store, output);
  if (output.size() != 0) g_terminal.Write(output.view());
}

// Waits until deadline_us, taking in input as it comes.
void SleepUntil(uint64_t deadline_us) {
  for (;;) {
    const uint64_t now = NowUs();
    if (now >= deadline_us) break;
    uint64_t wake_at = deadline_us;
    if (decoder.HasDeadline() && decoder.Deadline() < wake_at) wake_at = decoder.Deadline();
    const term::TerminalSession::Wake wake = g_terminal.Wait(wake_at);
    if (wake.resized) CheckSize();
    Intake();
  }
}

// Before the terminal is given back, what it is still to send must not
// reach the shell: the answer to the start-up query when the terminal is
// slow, and with the keyboard protocol the release of the Esc that ended
// the run (after the protocol is popped it would come as text).
void AwaitLastInput() {
  const uint64_t query_until = query_sent_us + kQueryAnswerUs;
  while (!tracker.attributes_reply_seen() && NowUs() < query_until) {
    g_terminal.Wait(query_until);
    Intake();
  }
  const uint64_t release_until = NowUs() + kEscReleaseUs;
  while (tracker.esc_held() && NowUs() < release_until) {
    g_terminal.Wait(release_until);
    Intake();
  }
}

void FlushStandardOutput() {
  size_t done = 0;
  while (done < stdout_size) {
    const ssize_t n = write(STDOUT_FILENO, stdout_buffer + done, stdout_size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  stdout_size = 0;
}

// The screen left behind: the cell store's text (the farewell) in the
// terminal's default colours on the cleared screen, the cursor where the
// text device's cursor stands.
void WriteLastScreen() {
  output.Clear();
  output.Put("\x1b[H\x1b[2J");
  for (int y = 0; y < kScreenRows; ++y) {
    int end = kScreenCols;
    while (end > 0 && CellChar(LoadCell(y * kScreenCols + end - 1)) == kBlank) --end;
    if (end == 0) continue;
    output.PutCursorPosition(1, static_cast<unsigned>(y + 1));
    for (int x = 0; x < end; ++x) output.PutCp437(CellChar(LoadCell(y * kScreenCols + x)));
  }
  output.PutCursorPosition(CursorCol(), CursorRow());
  g_terminal.Write(output.view());
}

}  // namespace

void InitTextScreen() {
  if (!g_terminal.Open()) {
    static const char kNoTerminal[] = "quillmor: no terminal to show the issue on (cannot open /dev/tty)\n";
    ssize_t ignored = write(STDERR_FILENO, kNoTerminal, sizeof kNoTerminal - 1);
    (void)ignored;
    _exit(1);
  }
  g_terminal.CatchSignals();
  g_terminal.EnterRawMode();
  g_terminal.Change("\x1b[?1049h", "\x1b[?1049l");  // the alternate screen, cleared
  g_terminal.Change("\x1b[?25l", "\x1b[?25h");      // the terminal's own cursor hidden
  g_terminal.Change("\x1b[?7l", "\x1b[?7h");        // no auto-wrap: column 80 never scrolls
  // From here on the presenter sets attributes and scroll regions.
  g_terminal.PushUndo("\x1b[0m");
  g_terminal.PushUndo("\x1b[r");
  query_sent_us = NowUs();
  g_terminal.Write(kQueries);
  // 24-bit colour where the environment announces it, as well as where the
  // terminal answers the capability request.
  if (term::ColortermMeansDirectColour(getenv("COLORTERM"))) {
    direct_colour = true;
    presenter.SetDirectColour(true);
  }
  // The clock's phase is free: its first refresh comes a millisecond from
  // now, so the first frame is not held back by a whole refresh.
  refresh_clock = RefreshClock(static_cast<int64_t>(NowUs() + kFirstTickUs) * kNanosPerMicro -
                               kNanosPerSecond / kRefreshHz);
  CheckSize();
  TextDeviceStartBlank(kDosScreenAttr);
}

void WaitRetrace() {
  tracker.SetPassWindow(false);
  in_frame = true;
  const RefreshClock::Wait wait = refresh_clock.Next(static_cast<int64_t>(NowUs()) * kNanosPerMicro);
  if (wait.present) Present();
  SleepUntil(static_cast<uint64_t>((wait.deadline_ns + kNanosPerMicro - 1) / kNanosPerMicro));
}

void Pause(uint16_t ms) {
  tracker.SetPassWindow(false);
  Present();
  SleepUntil(NowUs() + static_cast<uint64_t>(ms) * 1000);
}

void SetCursorShape(uint8_t, uint8_t) {
  // The terminal's cursor is hidden from the start (the request to hide it
  // finds it hidden) and shown again by the undo at exit, which is where
  // the request to show it leads.
}

uint16_t CursorShapeAtStart() { return kDosCursorShape; }

void InstallKeyboardHandler() {
  // Keys typed before the keyboard was taken over (type-ahead) are read
  // now and change nothing, as they would be left to the system on a PC.
  Intake();
  g_terminal.Change("\x1b=", "\x1b>");              // keypad application mode
  g_terminal.Change("\x1b[?2004h", "\x1b[?2004l");  // bracketed paste: pastes ignored whole
  tracker.SetKeyboardInstalled(true);
}

void RemoveKeyboardHandler() { tracker.SetKeyboardInstalled(false); }

void MouseReset() {
  // Any-motion tracking with SGR reports; at exit every mouse mode is off.
  g_terminal.Change("\x1b[?1003h\x1b[?1006h", "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  mouse_on = true;
  Intake();
}

uint8_t MouseCol() {
  if (!in_frame) {
    // The first query of a pass.
    tracker.SetPassWindow(true);
    Intake();
    tracker.PassStart(NowUs());
  } else {
    Intake();
  }
  return tracker.Col();
}

uint8_t MouseRow() {
  Intake();
  return tracker.Row();
}

bool MouseLeft() {
  Intake();
  return tracker.Left();
}

bool MouseRight() {
  Intake();
  return tracker.Right();
}

void IdlePass() {
  tracker.SetPassWindow(true);
  Present();
  if (tracker.HasWork() || KeyFlags.Esc) return;
  const uint64_t deadline = decoder.HasDeadline() ? decoder.Deadline() : 0;
  const term::TerminalSession::Wake wake = g_terminal.Wait(deadline);
  if (wake.resized) CheckSize();
  Intake();
}

void CursorMoved(uint8_t, uint8_t) {}

void FrameComplete(int16_t) {
  in_frame = false;
  frame_drawn = true;
}

void WriteStandardOutput(uint8_t ch) {
  if (stdout_size == sizeof stdout_buffer) FlushStandardOutput();
  stdout_buffer[stdout_size++] = static_cast<char>(ch);
}

void RestoreMachine() {
  if (restored) return;
  restored = true;
  AwaitLastInput();
  g_terminal.UndoAll();
}

void ExitProcess(uint8_t code) {
  if (!restored) {
    // The orderly end: everything undone, unread input thrown away, then
    // the farewell on the cleared screen in the user's own colours.
    RestoreMachine();
    g_terminal.DiscardInput();
    WriteLastScreen();
  }
  FlushStandardOutput();
  _exit(code);
}

void* AllocateStorage(uint16_t size) { return ::operator new(size, std::nothrow); }
void ReleaseStorage(void* block) { ::operator delete(block); }
