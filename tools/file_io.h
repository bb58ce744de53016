// Whole-file reading and writing for the build's host tools.
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// Appends the whole file at path to out; false when it cannot be opened or
// read.
inline bool ReadFile(const char* path, std::string* out) {
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out->append(buffer, got);
  const bool ok = std::ferror(in) == 0;
  return std::fclose(in) == 0 && ok;
}

// Replaces the file at path with size bytes from data; false when it cannot
// be opened, written or closed.
inline bool WriteFile(const char* path, const void* data, size_t size) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && ok;
}

}  // namespace tools
