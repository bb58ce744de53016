// A folder of a test's own for the files it writes: made with mkdtemp
// under $TMPDIR (or /tmp), so no two runs, nor two users, share a name,
// and removed with everything in it when the test is done with it.
#pragma once

#include <string>

namespace support {

class TempFolder {
 public:
  // Makes a new folder named prefix followed by six random characters;
  // path() is empty when it cannot be made.
  explicit TempFolder(const std::string& prefix = "quillmor-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Leaves the folder and its files in place when this is destroyed, for a
  // look after a failure.
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

}  // namespace support
