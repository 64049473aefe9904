#include "game/save/SaveFile.h"
#include "game/shell/ShellState.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>


static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the save record is stored as the host's bytes");

SaveRecordData SaveRecord = DefaultSaveRecord();

namespace {

std::size_t StdWrite(const void* data, std::size_t size, std::size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}
int StdFlush(void* file) { return std::fflush(static_cast<std::FILE*>(file)); }
int StdClose(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }

const SaveFileIo kStdIo = {StdWrite, StdFlush, StdClose};
SaveFileIo io = kStdIo;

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
  if (size < kSaveRecordSize) return SaveParse::Short;
  if (std::memcmp(data, kSaveSignature, sizeof kSaveSignature) != 0) return SaveParse::BadSignature;
  std::memcpy(out, data, kSaveRecordSize);
  return SaveParse::Ok;
}

bool LoadSaveFile(const char* path) {
  ClearCompleted();
  SaveRecord = DefaultSaveRecord();

  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    if (errno == ENOENT) {
      WriteSaveFile(path);  // a new player: the defaults on disk; a failure only costs the file
    } else {
      // There is a file we may not read: never replace it.
      std::fprintf(stderr, "Could not read the save file '%s' (%s); playing without saved progress.\n", path,
                   std::strerror(errno));
    }
    return true;
  }
  uint8_t bytes[kSaveRecordSize];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    std::fprintf(stderr, "Could not read the save file '%s'; playing without saved progress.\n", path);
    return true;
  }

  SaveRecordData record;
  switch (ParseSaveRecord(bytes, got, &record)) {
  case SaveParse::BadSignature: {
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
  for (int i = 0; i < 4; ++i) LevelCompleted[i] = SaveRecord.bestTime[i] > 0.0f ? 1 : 0;
  return true;
}

bool WriteSaveFile(const char* path) {
  const std::string temp = std::string(path) + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "Could not write the save file '%s': %s\n", temp.c_str(), std::strerror(errno));
    return false;
  }
  errno = 0;
  bool ok = io.write(&SaveRecord, kSaveRecordSize, 1, file) == 1;
  ok = ok && io.flush(file) == 0;
  ok = ok && fsync(fileno(file)) == 0;
  const bool closed = io.close(file) == 0;
  ok = ok && closed;
  ok = ok && std::rename(temp.c_str(), path) == 0;
  if (!ok) {
    const int error = errno;
    std::remove(temp.c_str());
    std::fprintf(stderr, "Could not write the save file '%s': %s; the old file is kept.\n", path,
                 error ? std::strerror(error) : "write failed");
  }
  return ok;
}

void SetSaveFileIo(const SaveFileIo* replacement) { io = replacement ? *replacement : kStdIo; }
