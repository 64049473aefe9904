#include "game/save/SaveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "game/shell/ShellState.h"
#include "platform/crt/crt_file.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the save record is stored as the host's bytes");

SaveRecordData SaveRecord = DefaultSaveRecord();

namespace {

std::size_t StdWrite(const void* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}
int StdFlush(void* file) {
    return std::fflush(static_cast<std::FILE*>(file));
}
int StdClose(void* file) {
    return std::fclose(static_cast<std::FILE*>(file));
}

const SaveFileIo kStdIo = {StdWrite, StdFlush, StdClose, fsync};
SaveFileIo io = kStdIo;

int Sync(int fd) {
    return io.sync ? io.sync(fd) : fsync(fd);
}

// The file this session must not replace, and why (set by LoadSaveFile).
std::string keptPath;
const char* keptReason = "";

void Keep(const char* path, const char* reason) {
    keptPath = path;
    keptReason = reason;
}

// The folder holding path: "." for a bare name.
std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, slash);
}

void ClearCompleted() {
    for (uint8_t& done : LevelCompleted) done = 0;
}

}  // namespace

SaveRecordData DefaultSaveRecord() {
    SaveRecordData r{};
    std::memcpy(r.signature, kSaveSignature, sizeof r.signature);
    r.spare[0] = r.spare[1] = 0;
    for (int i = 0; i < 4; ++i) {
        r.bestTime[i] = -1.0f;
        r.medal[i] = 0;
    }
    return r;
}

SaveParse ParseSaveRecord(const uint8_t* data, std::size_t size, SaveRecordData* out) {
    *out = DefaultSaveRecord();
    // The signature bytes that are there must match, in a short file too: a
    // short file that begins otherwise is some other program's.
    const std::size_t compared = size < sizeof kSaveSignature ? size : sizeof kSaveSignature;
    if (compared > 0 && std::memcmp(data, kSaveSignature, compared) != 0) return SaveParse::BadSignature;
    if (size < kSaveRecordSize) return SaveParse::Short;
    std::memcpy(out, data, kSaveRecordSize);
    return SaveParse::Ok;
}

bool LoadSaveFile(const char* path) {
    ClearCompleted();
    SaveRecord = DefaultSaveRecord();
    keptPath.clear();

    // The open never waits (a FIFO by that name) and reads only a regular file.
    const RegularFile opened = OpenRegularFile(path);
    if (opened.result == RegularFileResult::Missing) {
        WriteSaveFile(path);  // a new player: the defaults on disk; a failure only costs the file
        return true;
    }
    if (!opened.file) {
        // There is something we may not read: never replace it.
        Keep(path, "it could not be read at start-up");
        std::fprintf(
            stderr, "Could not read the save file '%s' (%s); playing without saved progress.\n", path,
            opened.result == RegularFileResult::NotRegular ? "not a regular file" : std::strerror(opened.error));
        return true;
    }
    uint8_t bytes[kSaveRecordSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, opened.file);
    const bool readError = std::ferror(opened.file) != 0;
    std::fclose(opened.file);
    if (readError) {
        Keep(path, "it could not be read at start-up");
        std::fprintf(stderr, "Could not read the save file '%s'; playing without saved progress.\n", path);
        return true;
    }
    // A file we may read but not write was made read-only on purpose: the
    // progress in it counts, and it is never replaced.
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) Keep(path, "it is read-only");

    SaveRecordData record;
    switch (ParseSaveRecord(bytes, got, &record)) {
        case SaveParse::BadSignature: {
            Keep(path, "it is not a Brakka save file");
            char text[512];
            std::snprintf(text, sizeof text,
                          "The save file '%s' is not a Brakka save file. It was left as it is; move it away to start "
                          "with new progress.",
                          path);
            MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
            return false;
        }
        case SaveParse::Short:
            // A cut-off file holds no whole record: the defaults stand, and the file
            // is left for the next completed level to replace.
            return true;
        case SaveParse::Ok:
            break;
    }
    SaveRecord = record;
    for (int i = 0; i < 4; ++i) LevelCompleted[i] = IsBestTime(SaveRecord.bestTime[i]) ? 1 : 0;
    return true;
}

bool WriteSaveFile(const char* path) {
    if (!keptPath.empty() && keptPath == path) {
        std::fprintf(stderr, "The save file '%s' was not written: %s, so it is left as it is.\n", path, keptReason);
        return false;
    }
    const std::string temp = std::string(path) + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "Could not write the save file '%s': %s\n", temp.c_str(), std::strerror(errno));
        return false;
    }
    errno = 0;
    bool ok = io.write(&SaveRecord, kSaveRecordSize, 1, file) == 1;
    ok = ok && io.flush(file) == 0;
    ok = ok && Sync(fileno(file)) == 0;
    const bool closed = io.close(file) == 0;
    ok = ok && closed;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) {
        const int error = errno;
        std::remove(temp.c_str());
        std::fprintf(stderr, "Could not write the save file '%s': %s; the old file is kept.\n", path,
                     error ? std::strerror(error) : "write failed");
        return false;
    }
    // The rename lives in the folder: until the folder is on disk, a power
    // loss can bring the old file back, or leave none.
    const std::string folder = FolderOf(path);
    errno = 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && Sync(dir) == 0;
    const int error = errno;
    if (dir >= 0) close(dir);
    if (!synced) {
        std::fprintf(stderr, "The save file '%s' was written, but its folder '%s' could not be synced (%s).\n", path,
                     folder.c_str(), error ? std::strerror(error) : "sync failed");
        return false;
    }
    return true;
}

void SetSaveFileIo(const SaveFileIo* replacement) {
    io = replacement ? *replacement : kStdIo;
}
