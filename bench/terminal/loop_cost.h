// The frame loop's cost on a pty, side by side with the yardsticks: CPU per
// frame against the ncurses reader under the same keys (a fair one, which
// scrolls and draws only what changed), the time from Esc to the end,
// system calls per frame while a key is held (through strace), and start to
// first frame against less on the same pty. Each prints its figures.
#pragma once

namespace loop_cost {

// The baseline, when not null, is another build of the reader measured by
// turns with the program, for a before and after.

// 70 key events a second for 10 s into each program, five rounds by turns.
void CpuPerFrame(const char* program, const char* ncurses_reader, const char* baseline);

// Esc alone, and Down then Esc in one write, to each program's end: the
// median of several runs each.
void EscToExit(const char* program, const char* ncurses_reader, const char* baseline);

// A Down held for 2 s with the X server's default autorepeat shape (a
// press, 660 ms, then 25 a second), the program under strace.
void SystemCallsPerFrame(const char* program);

// Median of 30 interleaved starts of each, to the first whole frame.
void StartToFirstFrame(const char* program, const char* text_file, const char* baseline);

}  // namespace loop_cost
