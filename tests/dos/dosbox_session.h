// One DOSBox under an Xvfb display of its own, driven like a user would:
// keys pressed and released, the pointer moved, buttons pressed, and the
// window read back as pictures.
//
// Both processes are ended when the session ends, and the kernel kills
// them should the test process die first.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"
#include "support/x_server.h"
#include "tests/dos/screen_decoder.h"

namespace dos_e2e {

class DosBoxSession {
 public:
  DosBoxSession() = default;
  DosBoxSession(const DosBoxSession&) = delete;
  DosBoxSession& operator=(const DosBoxSession&) = delete;
  ~DosBoxSession();

  // Starts Xvfb and DOSBox (after ending any earlier ones) with
  // tools/dos/dosbox.conf, drive C: the folder
  // drive_c, running the DOS commands in order, and waits for its window.
  // False, with the reason in why, when either does not come up.
  bool Start(const std::string& drive_c, const std::vector<std::string>& commands, std::string* why);

  // The DOS boot of every test and benchmark: copies the programs from the
  // folder programs_dir to a temporary drive C: of the session's own, starts
  // DOSBox (a start that fails is tried once more) with the batch @echo off,
  // setup, GLYPHS, PAUSE and commands, has decoder learn the emulator's
  // font from the glyph chart within limit, and ends the PAUSE so that the
  // commands run. chart, when given, gets the chart's screen. False, with
  // the reason in why, when any step fails.
  bool Boot(const std::filesystem::path& programs_dir, const std::vector<std::string>& programs,
            const std::vector<std::string>& setup, const std::vector<std::string>& commands,
            ScreenDecoder* decoder, std::chrono::seconds limit, std::string* why,
            vc::Screen* chart = nullptr);

  // The drive C: that Boot made; removed when the session ends.
  std::filesystem::path drive_c() const { return drive_c_ ? drive_c_->path() : std::string(); }

  // X key names (Down, Next, End, Escape, space...).
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // Holds a key down for hold, then lets it go.
  void Press(const std::string& key, std::chrono::milliseconds hold);
  // Types text and presses Return, as at the DOS prompt.
  void TypeLine(const std::string& text);

  // Moves the host's pointer to pixel (x, y) of the window. DOSBox's mouse
  // follows the pointer's motion, not its place (and faster for a long
  // move), so where its pointer ends up is read back from the screen.
  void MovePointer(int x, int y);
  // Buttons 1 (left) and 3 (right).
  void ButtonDown(int button);
  void ButtonUp(int button);

  // The window's picture; empty when it cannot be taken.
  Image Screenshot();

  bool Running();

  // Ends DOSBox and Xvfb; Start may be called again afterwards.
  void Stop();

 private:
  bool Xdo(const std::vector<std::string>& args) const;

  std::unique_ptr<support::XServer> server_;
  support::Child dosbox_;
  support::WindowId window_ = 0;
  std::unique_ptr<support::TempFolder> drive_c_;
};

}  // namespace dos_e2e
