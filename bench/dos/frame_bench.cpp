// FRAMES.COM: times the reader's frame and the text-device routines it is
// made of, on the machine it runs on, with the 8253 timer.
//
// It starts the reader's text screen and mouse, loads the issue and draws
// the fixed series of frames with the top line 1 to LastTop and back, each
// at the start of a refresh, then times each routine over many calls. The
// figures go to DOS standard output (redirect them to a file) after the
// screen has been cleared. Times are in microseconds.
//
// Channel 0 is switched from mode 3 (square wave) to mode 2 (rate
// generator) with the same divisor 65536, so the BIOS tick still comes
// 18.2 times a second and the count read back falls by one per timer clock
// (mode 3 counts by two, and twice per tick); it is put back in mode 3
// before the program ends.
#include <stdint.h>

#include "app/program.h"
#include "console/cursor_shape.h"
#include "console/decimal.h"
#include "console/dos/bios.h"
#include "console/dos/ports.h"
#include "console/platform.h"
#include "console/text_device.h"
#include "document/line_table.h"
#include "viewer/attributes.h"
#include "viewer/indicator.h"
#include "viewer/viewer_session.h"

namespace {

constexpr uint16_t kTimerChannel0Port = 0x40;
constexpr uint16_t kTimerCommandPort = 0x43;
constexpr uint8_t kChannel0Mode2 = 0x34;  // channel 0, low then high byte, mode 2, binary
constexpr uint8_t kChannel0Mode3 = 0x36;  // the same in mode 3, as the BIOS sets it
constexpr uint8_t kChannel0Latch = 0x00;
// One timer clock is 1 / 1,193,182 s: 0.8381 microseconds.
constexpr uint32_t kNanosPerTenClocks = 8381;

constexpr int kPeriodRefreshes = 70;
constexpr uint32_t kRoutineCalls = 100;

ViewerSession session;
volatile int32_t sink;  // keeps the timed results from being optimised away

void Out(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

void ProgramChannel0(uint8_t mode) {
  Out(kTimerCommandPort, mode);
  Out(kTimerChannel0Port, 0);  // divisor 0 is 65536
  Out(kTimerChannel0Port, 0);
}

// Timer clocks since midnight, modulo 2^32: the BIOS tick count in the high
// half and the clocks elapsed within the tick in the low half. Read again
// when a tick came between the two readings of the counter.
uint32_t Now() {
  for (;;) {
    const uint16_t before = bios::TickCount();
    Out(kTimerCommandPort, kChannel0Latch);
    const uint8_t low = ports::In(kTimerChannel0Port);
    const uint8_t high = ports::In(kTimerChannel0Port);
    if (bios::TickCount() != before) continue;
    const uint16_t count = static_cast<uint16_t>(low | high << 8);
    return static_cast<uint32_t>(before) << 16 | static_cast<uint16_t>(0u - count);
  }
}

uint32_t Micros(uint32_t clocks) { return clocks * kNanosPerTenClocks / 10000; }

void Print(const char* s) {
  while (*s != '\0') WriteStandardOutput(static_cast<uint8_t>(*s++));
}

void PrintNumber(uint32_t n) {
  char digits[kDecimalRoom];
  for (int i = LayOutDecimal(n, false, digits); i < kDecimalRoom; ++i) {
    WriteStandardOutput(static_cast<uint8_t>(digits[i]));
  }
}

// One line of the report: the label, then each figure after its name.
void Report(const char* label, uint32_t value, const char* unit) {
  Print(label);
  Print(": ");
  PrintNumber(value);
  Print(unit);
  Print("\r\n");
}

struct Series {
  uint32_t total = 0;
  uint32_t most = 0;
  uint32_t least = 0xFFFFFFFF;
  uint16_t count = 0;
  void Add(uint32_t clocks) {
    total += clocks;
    if (clocks > most) most = clocks;
    if (clocks < least) least = clocks;
    ++count;
  }
};

uint32_t period;  // one refresh, in timer clocks

// One frame at pos, started at a refresh: its drawing time, the refresh its
// own wait for the retrace spends taken off.
uint32_t TimeFrame(int16_t pos) {
  session.state().Pos = pos;
  WaitRetrace();
  const uint32_t start = Now();
  session.DrawFrame();
  return Now() - start - period;
}

// The time of kRoutineCalls calls of a routine, in timer clocks.
template <typename Routine>
uint32_t TimeRoutine(Routine routine) {
  const uint32_t start = Now();
  for (uint32_t i = 0; i < kRoutineCalls; ++i) routine(static_cast<int>(i));
  return Now() - start;
}

// One call's time in nanoseconds, from the time of kRoutineCalls calls.
void ReportRoutine(const char* label, uint32_t clocks) {
  const uint32_t whole = clocks / kRoutineCalls;
  const uint32_t part = clocks % kRoutineCalls;
  Print(label);
  Print(": ");
  PrintNumber(whole * kNanosPerTenClocks / 10 + part * kNanosPerTenClocks / (10 * kRoutineCalls));
  Print(" ns\r\n");
}

}  // namespace

// The start-up's entry: this program's sequence in place of the reader's.
void QuillmorMain() {
  InitTextScreen();
  SetCursorShape(kCursorOffStart, kCursorOffEnd);
  MouseReset();
  LoadIssue();
  ProgramChannel0(kChannel0Mode2);

  WaitRetrace();
  const uint32_t first = Now();
  for (int i = 0; i < kPeriodRefreshes; ++i) WaitRetrace();
  period = (Now() - first) / kPeriodRefreshes;

  const int16_t last_top = LastTop();
  Series frames;
  for (int16_t pos = 1; pos <= last_top; ++pos) frames.Add(TimeFrame(pos));
  for (int16_t pos = last_top; pos >= 1; --pos) frames.Add(TimeFrame(pos));

  // Frames drawn back to back, as a held key draws them: how many refreshes
  // each one takes.
  WaitRetrace();
  const uint32_t run_start = Now();
  for (int16_t pos = 1; pos <= last_top; ++pos) {
    session.state().Pos = pos;
    session.DrawFrame();
  }
  const uint32_t run = Now() - run_start;

  // The routines a frame is made of, each on the screen as the frame uses it.
  CurrentAttr = kBodyAttr;
  // A blank and 79 characters: a body row written to its end.
  int16_t longest = 1;
  while (longest < LineCount && LineText(longest).length < 79) ++longest;
  const Text line{LineText(longest).chars, 79};
  const uint32_t body_rows = TimeRoutine([](int) {
    int16_t k = 1;
    for (uint8_t row = 2; row <= 24; ++row, ++k) {
      MoveCursor(1, row);
      ClearToEol();
      WriteText(' ', LineText(k));
    }
  });
  const uint32_t move = TimeRoutine([](int i) { MoveCursor(1, static_cast<uint8_t>(2 + i % 23)); });
  const uint32_t clear = TimeRoutine([](int i) {
    MoveCursor(1, static_cast<uint8_t>(2 + i % 23));
    ClearToEol();
  });
  const uint32_t write_line = TimeRoutine([&line](int i) {
    MoveCursor(1, static_cast<uint8_t>(2 + i % 23));
    WriteText(' ', line);
  });
  const uint32_t write_number = TimeRoutine([](int i) {
    MoveCursor(75, 25);
    WriteText(static_cast<int32_t>(i), TextOf("% "));
  });
  const uint32_t percent =
      TimeRoutine([last_top](int i) { sink = ComputePercent(static_cast<int16_t>(1 + i * 2), last_top); });
  const uint32_t recolour = TimeRoutine([](int i) {
    const int16_t x = static_cast<int16_t>(i % 80);
    PutCell(x, 10, kPointerAttr, GetCellChar(x, 10));
  });
  const uint32_t mouse = TimeRoutine([](int) { sink = MouseCol() + MouseRow(); });

  ProgramChannel0(kChannel0Mode3);
  ReleaseLines();
  RestoreCursorShape();
  CurrentAttr = kDosScreenAttr;
  ClearScreen();

  Report("refresh", Micros(period), " us");
  Print("frame (");
  PrintNumber(frames.count);
  Print(" frames)");
  Report(" mean", Micros(frames.total / frames.count), " us");
  Report("frame least", Micros(frames.least), " us");
  Report("frame most", Micros(frames.most), " us");
  Report("frame share of a refresh", frames.total / frames.count * 100 / period, " %");
  Report("refreshes per 100 back-to-back frames", run * 100 / period / static_cast<uint32_t>(last_top), "");
  ReportRoutine("23 body rows (move, clear, write)", body_rows);
  ReportRoutine("MoveCursor", move);
  ReportRoutine("MoveCursor + ClearToEol (80 cells)", clear);
  ReportRoutine("MoveCursor + WriteText of ' ' and 79 characters", write_line);
  ReportRoutine("MoveCursor + WriteText of a number and \"% \"", write_number);
  ReportRoutine("ComputePercent", percent);
  ReportRoutine("PutCell(GetCellChar)", recolour);
  ReportRoutine("MouseCol + MouseRow", mouse);
  ExitProcess(0);
}
