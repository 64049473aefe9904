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

// What tells one file's contents from another's without reading them: the
// file's device and inode, its size, and the times of its last change of
// contents and of status, to the nanosecond. A file written, replaced or
// renamed over has another identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
               modifiedNanoseconds == o.modifiedNanoseconds && changedSeconds == o.changedSeconds &&
               changedNanoseconds == o.changedNanoseconds;
    }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The same read, which also gives the identity of the file it read (taken
// from the open file, so it names the bytes read even when the path is
// renamed over meanwhile).
bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why,
                     FileIdentity& identity);

// The identity of the regular file at path now, without opening it; false
// when it is missing, not a regular file or cannot be looked at.
bool RegularFileIdentity(const char* path, FileIdentity& identity);

// Why the file at path cannot be read as a regular file ("no such file", "is
// a folder", ...), or an empty text when it can be opened and is one.
std::string WhyFileUnreadable(const char* path);
