// Reading the settings file and the data files (MAC vendors, SNMP object
// names) whole, without waiting and within a bound: whatever the name
// leads to, a FIFO, a device or a socket is refused at once (none of them
// ends, or ends when it will), and so is a file larger than the bound.
#pragma once

#include <cstddef>
#include <string>

namespace kestle {

// The most a settings file may hold, and a data file.
inline constexpr size_t kMaxSettingsFileBytes = size_t{4} << 20;
inline constexpr size_t kMaxDataFileBytes = size_t{64} << 20;

// What was wrong with a file that could not be read.
struct ReadFailure {
  bool Missing = false;  // no such file
  std::string Why;       // "not a regular file", "larger than 4 MiB", the system's reason
};

// Reads the file at `path` into `text`. False, with `failure` (when given)
// saying why, when it cannot be read, is not a regular file or holds more
// than `limit` bytes.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& text,
                   ReadFailure* failure = nullptr);

}  // namespace kestle
