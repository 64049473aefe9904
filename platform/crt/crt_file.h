// Opening a file for reading only when it is a regular file.
//
// A plain fopen of a FIFO waits for a writer that may never come, and a folder
// or a device opens but has no size to read. OpenRegularFile opens without
// blocking, looks at what it opened before anything is read, and hands a
// regular file back as a stdio stream in blocking mode.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

enum class RegularFileResult {
    Opened,      // a regular file, open for reading
    Missing,     // nothing by that name (ENOENT)
    NotRegular,  // a folder, FIFO, device or socket: not opened for reading
    Failed,      // the open itself failed (error holds errno)
};

struct RegularFile {
    std::FILE* file = nullptr;  // open ("rb") only when result is Opened; the caller closes it
    RegularFileResult result = RegularFileResult::Failed;
    int error = 0;  // errno of the failed step, 0 when opened
};

inline RegularFile OpenRegularFile(const char* path) {
    RegularFile r;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.result = r.error == ENOENT ? RegularFileResult::Missing : RegularFileResult::Failed;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        r.result = RegularFileResult::NotRegular;
        return r;
    }
    // A regular file never blocks, but the stream reads as any other: clear the
    // non-blocking flag so that no read can end early with EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    r.file = ::fdopen(fd, "rb");
    if (!r.file) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    r.result = RegularFileResult::Opened;
    return r;
}
