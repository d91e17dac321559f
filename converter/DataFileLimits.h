#pragma once
// The size limit of exported data files. The program and the converter library refuse a longer
// file before reading it, so this header depends on nothing but the standard library.

#include <cstdint>

namespace DataFileLimits {

// Far above any real data file (an image of 4096 bytes, its identity memory, a log and a few
// texts), so that a hostile file cannot fill the memory.
inline constexpr int64_t MaxFileSize = 16 * 1024 * 1024;

} // namespace DataFileLimits
