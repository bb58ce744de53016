/*
 * Runs a scripted DOS session in an emulator on a private X display and feeds it keys and pointer
 * events. Boot copies the programs to a temporary drive, has Start bring up the X server, DOSBox
 * and its window in that order, then polls screenshots until the decoder has learned the font.
 * Input and screenshots afterwards go through server_ and window_, which Start sets.
 */
#include "tests/dos/dosbox_session.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace dos_e2e {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, drive_c_ first, so without this the folder would go
// while DOSBox still had it mounted.
DosBoxSession::~DosBoxSession() { Stop(); }

bool DosBoxSession::Boot(const fs::path& programs_dir, const std::vector<std::string>& programs,
                         const std::vector<std::string>& setup, const std::vector<std::string>& commands,
                         ScreenDecoder* decoder, std::chrono::seconds limit, std::string* why,
                         vc::Screen* chart) {
  // An earlier emulator must end before the next line replaces drive_c_, the folder it has
  // mounted.
  Stop();
  drive_c_ = std::make_unique<support::TempFolder>("quillmor-dos-");
  if (drive_c_->path().empty()) {
    *why = "no temporary folder for drive C:";
    return false;
  }
  for (const std::string& program : programs) {
    std::error_code error;
    fs::copy_file(programs_dir / program, drive_c() / program, error);
    if (error) {
      *why = (programs_dir / program).string() + ": " + error.message() + " (build the dos preset first)";
      return false;
    }
  }

  // GLYPHS draws the chart and pause holds it on the screen, so commands cannot overwrite it
  // before it is learned.
  std::vector<std::string> batch = {"@echo off"};
  batch.insert(batch.end(), setup.begin(), setup.end());
  batch.push_back("GLYPHS");
  batch.push_back("pause");
  batch.insert(batch.end(), commands.begin(), commands.end());
  // The emulator's start is not what is measured or tested: a start that
  // fails is tried once more.
  bool started = false;
  // Start begins with Stop, so the second attempt inherits nothing from the first. After a late
  // success why still holds the first failure; it counts only when Boot returns false.
  for (int attempt = 0; attempt < 2 && !started; ++attempt) {
    started = Start(drive_c_->path(), batch, why);
    if (!started) std::fprintf(stderr, "DOSBox did not start (%s)\n", why->c_str());
  }
  if (!started) return false;

  Image shot;
  // Each poll takes a new picture, since the chart may not be drawn yet. shot keeps the one that
  // was learned, and chart is decoded from it.
  const bool learned = support::WaitUntil(
      [&] {
        shot = Screenshot();
        return decoder->Learn(shot, why);
      },
      limit, std::chrono::milliseconds(100));
  if (!learned) {
    *why = "the glyph chart never became readable: " + *why;
    return false;
  }
  if (chart != nullptr) *chart = decoder->Decode(shot);
  // Any key ends the PAUSE, and the commands run.
  Press("space", std::chrono::milliseconds(80));
  return true;
}

// Leaves drive_c_ alone: Start calls this after Boot has filled the folder. With server_ null,
// input does nothing and Screenshot returns an empty picture.
void DosBoxSession::Stop() {
  dosbox_.Stop();
  server_.reset();
}

bool DosBoxSession::Start(const std::string& drive_c, const std::vector<std::string>& commands,
                          std::string* why) {
  Stop();
  // An id from the earlier display means nothing on the new one.
  window_ = 0;
  server_ = std::make_unique<support::XServer>(1024, 768);
  if (!server_->ok()) {
    *why = "Xvfb did not start: " + server_->error();
    return false;
  }

  std::vector<std::string> argv = {
      "dosbox", "-conf", QUILLMOR_SOURCE_DIR "/tools/dos/dosbox.conf", "-c", "mount c " + drive_c,
      "-c",     "c:"};
  // Each command is a -c argument of its own, run after the mount and the change to C:.
  for (const std::string& command : commands) {
    argv.push_back("-c");
    argv.push_back(command);
  }
  if (!server_->Launch(&dosbox_, argv, {"SDL_AUDIODRIVER=dummy"})) {
    *why = "cannot start DOSBox";
    return false;
  }
  window_ = server_->WaitForWindow({"--class", "dosbox"}, std::chrono::seconds(30),
                                   [&] { return dosbox_.Running(); });
  if (window_ == 0) {
    *why = dosbox_.Running() ? "no DOSBox window on " + server_->display() : "DOSBox ended at start-up";
    return false;
  }
  // Xvfb has no window manager: the keyboard goes where the focus is put.
  if (!server_->Focus(window_, std::chrono::seconds(10))) {
    *why = "cannot focus the DOSBox window";
    return false;
  }
  return true;
}

bool DosBoxSession::Xdo(const std::vector<std::string>& args) const { return server_ && server_->Xdo(args); }

// Keys and buttons go through the X server's test extension to the focused
// window, as a device's would: DOSBox ignores button events sent straight
// to its window.
void DosBoxSession::KeyDown(const std::string& key) { Xdo({"keydown", key}); }
void DosBoxSession::KeyUp(const std::string& key) { Xdo({"keyup", key}); }

void DosBoxSession::TypeLine(const std::string& text) {
  Xdo({"type", "--delay", "60", text});
  Press("Return", std::chrono::milliseconds(60));
}

void DosBoxSession::Press(const std::string& key, std::chrono::milliseconds hold) {
  if (server_) server_->Press(key, hold);
}

void DosBoxSession::MovePointer(int x, int y) {
  Xdo({"mousemove", "--window", std::to_string(window_), std::to_string(x), std::to_string(y)});
}

void DosBoxSession::ButtonDown(int button) { Xdo({"mousedown", std::to_string(button)}); }
void DosBoxSession::ButtonUp(int button) { Xdo({"mouseup", std::to_string(button)}); }

Image DosBoxSession::Screenshot() {
  std::optional<Image> shot;
  if (server_ && window_ != 0) shot = server_->Capture(window_);
  return shot ? *shot : Image{};
}

bool DosBoxSession::Running() { return dosbox_.Running(); }

}  // namespace dos_e2e
