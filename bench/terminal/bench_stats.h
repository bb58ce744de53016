// What the terminal benchmarks read of a process and how they sum up a
// series: one copy for the bytes, start-up and frame-loop measures.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// The CPU time the process has had so far, from /proc (0 once it is gone).
inline uint64_t CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  uint64_t ns = 0;
  in >> ns;
  return ns;
}

// One field of /proc/PID/status ("VmRSS", ...) as it stands there, or "?".
inline std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      line = line.substr(field.size() + 1);
      line.erase(0, line.find_first_not_of(" \t"));
      return line;
    }
  }
  return "?";
}

// The median of the values, the mean of the middle two for an even count
// (0 for none).
template <typename T>
double Median(std::vector<T> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? static_cast<double>(v[mid])
                      : (static_cast<double>(v[mid - 1]) + static_cast<double>(v[mid])) / 2;
}

}  // namespace bench
