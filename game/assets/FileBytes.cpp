// Whole-file reads that never block and never size a buffer from a seek.
#include "game/assets/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Opens path for reading without blocking and checks it is a regular file;
// the descriptor (or -1, with why set) and the file's status.
int OpenRegular(const char* path, struct stat& st, std::string& why) {
    if (!path || !*path) {
        why = "no file name";
        return -1;
    }
    const std::string name = std::string("\"") + path + "\"";
    int fd;
    do {
        // O_NONBLOCK lets the open of a FIFO with no writer return at once, O_NOCTTY keeps a
        // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
        // programs started by exec.
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = "cannot open " + name + ": " + std::strerror(errno);
        return -1;
    }
    // The status comes from the descriptor, not the path, so type and size belong to the file that
    // was opened even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        why = "cannot read the status of " + name + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = name + (S_ISDIR(st.st_mode) ? " is a folder, not a file" : " is not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    id.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    // The status change time also moves when a rewritten file has its modification time set back.
    id.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    id.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return id;
}

}  // namespace

bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why) {
    FileIdentity unused;
    return ReadRegularFile(path, maxBytes, bytes, why, unused);
}

bool RegularFileIdentity(const char* path, FileIdentity& identity) {
    struct stat st {};
    // stat follows symbolic links as the open does, so a link yields its target's identity. On
    // false, identity is left as it was.
    if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity = IdentityOf(st);
    return true;
}

bool ReadRegularFile(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& why,
                     FileIdentity& identity) {
    bytes.clear();
    why.clear();
    struct stat st {};
    const int fd = OpenRegular(path, st, why);
    if (fd < 0) return false;
    // Set before the size check and the read, so identity may be filled in although the call then
    // returns false.
    identity = IdentityOf(st);
    const std::string name = std::string("\"") + path + "\"";
    bool ok = true;
    // A file of exactly maxBytes is accepted.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        why = name + " is too large (" + std::to_string(static_cast<long long>(st.st_size)) + " bytes, at most " +
              std::to_string(maxBytes) + ")";
        ok = false;
    }
    const size_t size = ok ? static_cast<size_t>(st.st_size) : 0;
    if (ok) {
        // Running out of memory becomes a reason like the others, and control still reaches the
        // close below.
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            why = "no memory to read " + name;
            ok = false;
        }
    }
    size_t got = 0;
    // One read may return less than asked: for 10 bytes, a first read of 4 leaves got at 4 and the
    // next asks for 6. An empty file skips the loop and succeeds.
    while (ok && got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + name + ": " + std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            // End of file before size bytes means the file shrank after its status was taken.
            why = name + " ended after " + std::to_string(got) + " of its " + std::to_string(size) + " bytes";
            ok = false;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    // Swapping with a temporary also frees the buffer, whose capacity clear() would keep.
    if (!ok) std::vector<uint8_t>().swap(bytes);
    return ok;
}

std::string WhyFileUnreadable(const char* path) {
    struct stat st {};
    std::string why;
    // Nothing is read here, so a file whose open succeeds but whose read would fail still gives an
    // empty text.
    const int fd = OpenRegular(path, st, why);
    if (fd >= 0) ::close(fd);
    return why;
}
