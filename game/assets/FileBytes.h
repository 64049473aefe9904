#pragma once
// Reading a whole file into memory for the game's readers. The file is
// opened without blocking (a FIFO or a device in its place never stalls the
// game), checked to be a regular file before anything is read, sized from
// the file system rather than from a seek, and read in full: a folder, a
// pipe, a file above the limit or one that ends early is refused with the
// reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the regular file at path into bytes. False, with bytes empty and why
// naming the file and the reason, when it cannot be opened, is not a regular
// file, holds more than maxBytes bytes or cannot be read in full.
bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why);

// Why the file at path cannot be read as a regular file ("no such file", "is
// a folder", ...), or an empty text when it can be opened and is one.
std::string WhyFileUnreadable(const char* path);
