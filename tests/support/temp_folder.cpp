/*
 * Creates a uniquely named folder on construction and removes its whole tree on destruction,
 * unless it was kept or could not be made.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

namespace support {

TempFolder::TempFolder(const std::string& prefix) {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      (base != nullptr && *base != '\0' ? std::string(base) : std::string("/tmp")) + "/" + prefix + "XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy. If
  // it fails, path_ stays empty and the destructor removes nothing.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempFolder::~TempFolder() {
  if (path_.empty() || keep_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace support
