// The platform operations on a terminal: the cell store presented at every
// wait, key flags and mouse answers from the terminal's reports, 70 Hz
// frame pacing on the monotonic clock, and on every way out each change
// taken back: the tty modes as found, and every mode the reader set as the
// terminal says it found it (where it answers the mode queries), otherwise
// at its default.
//
// This file is glue: the modes are the table of terminal_modes.h, the
// start-up negotiation is negotiation.h, the session and its signal path
// terminal_session.h, the screen left at exit last_screen.h.
#include "console/platform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <new>
#include <string_view>

#include "console/cell_store.h"
#include "console/cp437.h"
#include "console/fatal_error.h"
#include "console/key_flags.h"
#include "console/refresh_clock.h"
#include "console/terminal/byte_buffer.h"
#include "console/terminal/colorterm.h"
#include "console/terminal/input_decoder.h"
#include "console/terminal/input_router.h"
#include "console/terminal/input_trace.h"
#include "console/terminal/input_tracker.h"
#include "console/terminal/last_screen.h"
#include "console/terminal/line_ends.h"
#include "console/terminal/locale_note.h"
#include "console/terminal/negotiation.h"
#include "console/terminal/page_size.h"
#include "console/terminal/presenter.h"
#include "console/terminal/query_answers.h"
#include "console/terminal/term_name.h"
#include "console/terminal/terminal_modes.h"
#include "console/terminal/terminal_session.h"
#include "console/terminal/word_wrap.h"
#include "console/text_device.h"

namespace {

using term::NowUs;

// The session on the controlling terminal; its signal handlers reach it
// through the registration it makes when it starts catching signals.
term::TerminalSession g_terminal;

// How long the exit waits for the release of Esc with the keyboard protocol.
constexpr uint64_t kEscReleaseUs = 500000;

// Keyboard protocol flags pushed when the terminal has it: 1 disambiguate,
// 2 report event types (repeats and releases), 8 report all keys as escape
// codes (so the keypad's keys come as keypad keys). Asked for again after
// the push: the answer says which flags the terminal took.
constexpr std::string_view kProtocolPush = "\x1b[>11u";
constexpr std::string_view kProtocolPop = "\x1b[<u";
constexpr std::string_view kProtocolQuery = "\x1b[?u";
// Secondary device attributes, asked where TERM names GNU screen: screen
// answers with its own id, tmux (which may set that TERM too) with another.
constexpr std::string_view kSecondaryQuery = "\x1b[>c";
// Set by the presenter from the first frame on (attributes, scroll regions),
// so taken back at exit whatever it left.
constexpr std::string_view kPenUndo = "\x1b[0m";
constexpr std::string_view kScrollRegionUndo = "\x1b[r";

constexpr char kSmallNotice[] = "Quillmor needs a terminal of 80x25 or larger. Esc ends it.";
constexpr int kSmallNoticeMaxLines = sizeof kSmallNotice;  // one character a line at the most

// Everything the terminal backend keeps between the platform operations.
struct TerminalMachine {
  term::InputDecoder decoder;
  term::InputTracker tracker;
  term::QueryAnswers answers;
  term::Negotiation negotiation;
  term::InputRouter input{answers, tracker};
  term::Presenter presenter;
  term::ByteBuffer output;

  RefreshClock refresh_clock{0};
  bool clock_started = false;  // the first retrace wait sets the clock's phase
  bool frame_drawn = false;    // nothing is presented before the first frame
  bool too_small = false;
  bool restored = false;
  bool slow_link = false;  // the decoder has been told the link delays

  char stdout_buffer[128] = {};
  size_t stdout_size = 0;
};

TerminalMachine machine;

// All the bytes put in buffer: where one found no room the program ends
// rather than send a cut sequence (no present, notice or restore comes near
// the buffer's room).
std::string_view Whole(const term::ByteBuffer& buffer) {
  if (buffer.overflowed()) FatalError(kErrorOutputOverflow);
  return buffer.view();
}

// Ends the program before it has changed the terminal: "quillmor: ", the
// reason and, where error is not 0, the system's word for it, as one line on
// standard error; exit status 1.
[[noreturn]] void RefuseToStart(const char* reason, int error) {
  char line[256];
  const int n = error != 0 ? snprintf(line, sizeof line, "quillmor: %s (%s)\n", reason, strerror(error))
                           : snprintf(line, sizeof line, "quillmor: %s\n", reason);
  if (n > 0) {
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    (void)ignored;
  }
  _exit(1);
}

// Makes the changes of one stage of the start, each with its undo.
void ChangeModes(term::ModeStage stage) {
  const term::StageBytes& bytes = term::kStageBytes[static_cast<int>(stage)];
  g_terminal.Change(bytes.change.view(), bytes.undo.view());
}

// Carries out what the negotiation decided.
void CarryOut(const term::Negotiation::Actions& actions) {
  if (actions.erase_in_default_colours) machine.presenter.SetErasesInColour(false);
  if (actions.erase_in_colour) machine.presenter.SetErasesInColour(true);
  if (actions.ask_terminal_id) g_terminal.Write(kSecondaryQuery);
  // The exact VGA palette; the next present repaints in it.
  if (actions.direct_colour) machine.presenter.SetDirectColour(true);
  if (actions.give_back_found_modes) {
    term::ByteBuffer& restore = machine.output;
    restore.Clear();
    machine.answers.found_modes().AppendRestore(restore);
    if (restore.size() != 0) g_terminal.PushUndoLast(Whole(restore));
  }
  if (actions.reset_modes_found_set) {
    // The keypad acts with Num Lock on too where the terminal lets Num
    // Lock give it digits only through a mode of its own: reset while the
    // reader runs, and set again at exit, as it was found.
    const term::StageBytes where_set = machine.answers.found_modes().WhereSetChange();
    if (where_set.change.size != 0) g_terminal.Change(where_set.change.view(), where_set.undo.view());
  }
  if (actions.push_protocol) {
    // Pushed last, so it is the first thing popped, while the alternate
    // screen (which has its own protocol flags) is still shown. Releases
    // are used once the terminal says it reports them.
    g_terminal.Change(kProtocolPush, kProtocolPop);
    g_terminal.Write(kProtocolQuery);
    machine.answers.AwaitProtocolFlags(NowUs());
  }
  // While an answer is owed, a lone ESC may be its start.
  machine.decoder.SetAnswerDue(machine.answers.owed_until());
}

// What the answers taken in so far lead to; nothing more is pushed once Esc
// has been pressed or the machine is being given back.
void Negotiate() {
  CarryOut(machine.negotiation.Step(machine.answers, NowUs(), KeyFlags.Esc != 0 || machine.restored));
}

// Takes in everything the terminal has sent; when the terminal is known
// to have sent nothing (not `readable`), only what time alone decides.
// Everything there is now arrived by now: the reads it takes to drain it
// are the reader's own and all carry this one time.
void Intake(bool readable = true) {
  const term::QueryAnswers& answers = machine.answers;
  const uint64_t now = NowUs();
  // The events go through the trace when one is written.
  term::EventSink& sink = term::g_input_trace.on() ? static_cast<term::EventSink&>(term::g_input_trace)
                                                   : static_cast<term::EventSink&>(machine.input);
  const bool knew_cut = machine.decoder.link_cuts();
  uint8_t buffer[512];
  machine.decoder.Advance(now, sink);
  while (readable) {
    const size_t n = g_terminal.Read(buffer, sizeof buffer);
    if (n != 0) machine.decoder.Feed(buffer, n, now, sink);
    if (n < sizeof buffer) break;
  }
  // A link whose answers come late may hold back part of a sequence.
  if (answers.slow_link() && !machine.slow_link) {
    machine.slow_link = true;
    machine.decoder.SetSlowLink();
    term::g_input_trace.Note(
        now, "the link delays: the start-up answer took 50 ms or more; every ESC waits 400 ms");
  }
  if (machine.decoder.link_cuts() && !knew_cut) {
    term::g_input_trace.Note(now, "the link cuts: a sequence's bytes came apart; every ESC waits 400 ms");
  }
  Negotiate();
}

// The notice on the cleared terminal, word-wrapped to its width in as many
// rows as it has.
void ShowSmallNotice(int cols, int rows) {
  std::string_view lines[kSmallNoticeMaxLines];
  const int count =
      term::WrapWords(kSmallNotice, cols, lines, rows < kSmallNoticeMaxLines ? rows : kSmallNoticeMaxLines);
  term::ByteBuffer& output = machine.output;
  output.Clear();
  output.Put("\x1b[0m\x1b[H\x1b[2J");
  for (int i = 0; i < count; ++i) {
    output.PutCursorPosition(1, static_cast<unsigned>(i + 1));
    output.Put(lines[i]);
  }
  g_terminal.Write(Whole(output));
}

void CheckSize() {
  int cols = 0;
  int rows = 0;
  g_terminal.Size(cols, rows);
  const bool small = !term::ShowsWholePage(cols, rows);
  if (small && !g_terminal.given_back()) ShowSmallNotice(cols, rows);
  // While the notice shows, nothing but Esc acts on the page behind it.
  if (small != machine.too_small) {
    term::g_input_trace.Note(NowUs(),
                             small ? "the terminal is too small: the page hidden" : "the page shown again");
  }
  machine.too_small = small;
  machine.tracker.SetPageHidden(small);
  // Whatever the terminal shows now is not the last frame.
  machine.presenter.SetTerminalSize(cols, rows);
  machine.presenter.Invalidate();
}

// Waits until input arrives, the terminal changes or deadline_us passes
// (0: no deadline), then takes in what came. The terminal is read only
// when the wait says it has sent something (or after a continue): the
// waits are the only reads while the reader runs, so a frame costs no read
// that finds nothing.
void WaitAndTakeIn(uint64_t deadline_us) {
  term::g_input_trace.Flush();
  const term::TerminalSession::Wake wake = g_terminal.Wait(deadline_us);
  // A resize, or the terminal taken again after a stop: the whole page is
  // drawn afresh (or the notice, at the size it now has).
  if (wake.resized || wake.retaken) CheckSize();
  Intake(wake.input || wake.continued);
}

void Present() {
  if (!machine.frame_drawn || machine.too_small || machine.restored || g_terminal.given_back()) return;
  machine.output.Clear();
  machine.presenter.Present(g_cell_store, machine.output);
  if (machine.output.size() != 0) g_terminal.Write(Whole(machine.output));
}

// Waits until deadline_us, taking in input as it comes. It looks at the
// terminal at least once, even when the deadline has passed, so that input
// is taken in while every frame runs late.
void SleepUntil(uint64_t deadline_us) {
  do {
    uint64_t wake_at = deadline_us;
    if (machine.decoder.HasDeadline() && machine.decoder.Deadline() < wake_at)
      wake_at = machine.decoder.Deadline();
    WaitAndTakeIn(wake_at);
  } while (NowUs() < deadline_us);
}

// Before the terminal is given back, what it is still to send must not
// reach the shell: an answer to a query that has not come yet (a slow
// link), and with the keyboard protocol the release of the Esc that ended
// the run (after the protocol is popped it would come as text).
void AwaitLastInput() {
  while (machine.answers.owed() && NowUs() < machine.answers.owed_until()) {
    WaitAndTakeIn(machine.answers.owed_until());
  }
  const uint64_t release_until = NowUs() + kEscReleaseUs;
  while (machine.tracker.esc_held() && NowUs() < release_until) WaitAndTakeIn(release_until);
}

// Writes what the fatal-error path gave for standard output. A terminal in
// its own modes (given back by now) ends a line with the line feed alone and
// adds the carriage return itself, so there the message's CR LF is written
// as LF: one line end, as the terminal expects. A file or pipe gets the bytes
// as they are.
void FlushStandardOutput() {
  struct termios modes = {};
  const bool adds_return = isatty(STDOUT_FILENO) && tcgetattr(STDOUT_FILENO, &modes) == 0 &&
                           term::AddsReturnToLineFeed(modes.c_oflag);
  size_t size = machine.stdout_size;
  if (adds_return) size = term::DropReturnsBeforeLineFeeds(machine.stdout_buffer, size);
  machine.stdout_size = 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, machine.stdout_buffer + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// The screen left behind (last_screen.h): the farewell on the cleared
// terminal, at the size it has now.
void WriteLastScreen() {
  int cols = 0;
  int rows = 0;
  g_terminal.Size(cols, rows);
  term::ByteBuffer& output = machine.output;
  output.Clear();
  term::AppendLastScreen(g_cell_store, CursorCol(), CursorRow(), cols, rows, output);
  g_terminal.Write(Whole(output));
}

}  // namespace

void InitTextScreen() {
  // Nothing full-screen works on a dumb terminal; it is left untouched.
  if (term::TermIsDumb(getenv("TERM"))) RefuseToStart("this terminal (TERM=dumb) cannot show the issue", 0);
  if (!g_terminal.Open()) RefuseToStart("no terminal to show the issue on (cannot open /dev/tty)", 0);
  if (!g_terminal.CatchSignals()) RefuseToStart("cannot set up the stack for signal handlers", errno);
  if (!g_terminal.EnterRawMode()) RefuseToStart("cannot put the terminal in raw mode", errno);
  if (term::g_input_trace.on()) {
    machine.decoder.SetObserver(&term::g_input_trace);
    term::g_input_trace.SetNext(&machine.input);
    term::g_input_trace.Start(NowUs(), getenv("TERM"), getenv("COLORTERM"));
  }
  // The modes about to be changed, as they are now.
  g_terminal.Write(term::kModeQueries.view());
  ChangeModes(term::ModeStage::kScreen);
  g_terminal.PushUndo(kPenUndo);
  g_terminal.PushUndo(kScrollRegionUndo);
  CarryOut(machine.negotiation.Start(term::TermMayEraseInDefaultColours(getenv("TERM")),
                                     term::ColortermMeansDirectColour(getenv("COLORTERM"))));
  g_terminal.Write(machine.negotiation.queries());
  machine.answers.Asked(NowUs());
  machine.decoder.SetAnswerDue(machine.answers.owed_until());
  CheckSize();
  TextDeviceStartBlank(kDosScreenAttr);
}

void WaitRetrace() {
  machine.tracker.WaitStarts();
  const int64_t now_ns = static_cast<int64_t>(NowUs()) * kNanosPerMicro;
  if (!machine.clock_started) {
    // The clock's phase is free: its first refresh begins at this first
    // wait, so the first frame is drawn at once and goes out as soon as it
    // is ready, never held back to a later tick. (A nanosecond after it: a
    // refresh that begins at the wait's own moment has already begun, and
    // the wait would take the next one.)
    machine.clock_started = true;
    machine.refresh_clock = RefreshClock::FirstRefreshAt(now_ns + 1);
  }
  const RefreshClock::Wait wait = machine.refresh_clock.Next(now_ns);
  if (wait.present) Present();
  SleepUntil(static_cast<uint64_t>(wait.deadline_us()));
}

void Pause(uint16_t ms) {
  machine.tracker.WaitStarts();
  machine.refresh_clock.Rest();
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
  // now and change nothing. On a PC they would wait in the BIOS buffer for
  // the shell; here what the terminal sends is mixed with the answers to
  // the start-up queries, so nothing read is handed on: whatever is still
  // unread at exit is thrown away too.
  Intake();
  ChangeModes(term::ModeStage::kKeyboard);
  machine.tracker.SetKeyboardInstalled(true);
}

void RemoveKeyboardHandler() { machine.tracker.SetKeyboardInstalled(false); }

void MouseReset() {
  ChangeModes(term::ModeStage::kMouse);
  machine.negotiation.MouseOn();
  Intake();
}

// The pass sees what the waits before it (a frame's, the pause's, the wait
// for input) took in up to their end, a moment ago.
void StartPass() {
  const uint64_t now = NowUs();
  machine.tracker.PassStart(now);
  if (term::g_input_trace.on()) term::g_input_trace.Pass(now, machine.tracker);
}

// The queries read nothing: they answer from what the pass start saw.
uint8_t MouseCol() { return machine.tracker.Col(); }

uint8_t MouseRow() { return machine.tracker.Row(); }

bool MouseLeft() { return machine.tracker.Left(); }

bool MouseRight() { return machine.tracker.Right(); }

int8_t MouseWheel() { return machine.tracker.TakeWheel(); }

void IdlePass() {
  machine.refresh_clock.Rest();
  Present();
  if (machine.tracker.HasWork() || KeyFlags.Esc) return;
  // Woken by the decoder's deadline, when a held key is let go, or when
  // the wait for the start-up answers ends: the modes found go into the
  // undo then, for a signal as much as for Esc.
  uint64_t deadline = 0;
  const auto wake_by = [&deadline](uint64_t at_us) {
    if (at_us != 0 && (deadline == 0 || at_us < deadline)) deadline = at_us;
  };
  if (machine.decoder.HasDeadline()) wake_by(machine.decoder.Deadline());
  wake_by(machine.tracker.Deadline());
  wake_by(machine.negotiation.Deadline(machine.answers));
  WaitAndTakeIn(deadline);
}

void CursorMoved(uint8_t, uint8_t) {}

void FrameComplete(int16_t pos) {
  machine.frame_drawn = true;
  if (term::g_input_trace.on()) term::g_input_trace.Frame(NowUs(), pos);
}

void WriteStandardOutput(uint8_t ch) {
  if (machine.stdout_size == sizeof machine.stdout_buffer) FlushStandardOutput();
  machine.stdout_buffer[machine.stdout_size++] = static_cast<char>(ch);
}

void RestoreMachine() {
  if (machine.restored) return;
  machine.restored = true;
  AwaitLastInput();
  // The modes as found are given back with whatever answers came.
  Negotiate();
  g_terminal.UndoAll();
}

void ExitProcess(uint8_t code) {
  if (!machine.restored) {
    // The orderly end: everything undone, unread input thrown away, then
    // the farewell on the cleared screen in the user's own colours.
    RestoreMachine();
    g_terminal.DiscardInput();
    WriteLastScreen();
    term::WriteLocaleNote(STDERR_FILENO);
  }
  term::g_input_trace.Flush();
  FlushStandardOutput();
  _exit(code);
}

void* AllocateStorage(uint16_t size) { return ::operator new(size, std::nothrow); }
void ReleaseStorage(void* block) { ::operator delete(block); }
