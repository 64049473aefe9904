// The save file "BKVD.sav": the best completion time and the medal of each of
// levels 1 to 4, in one 44-byte little-endian record.
#pragma once

#include <cstddef>
#include <cstdint>

struct SaveRecordData {
  char signature[10];  // "BKSNOW0.8" and a zero byte; checked on load
  uint8_t spare[2];    // 0 in a new file; kept as read
  float bestTime[4];   // seconds, one per level 1..4; -1.0 = none
  uint32_t medal[4];   // the MedalRank of each level 1..4
};
static_assert(sizeof(SaveRecordData) == 44, "the save record is 44 bytes");
static_assert(offsetof(SaveRecordData, spare) == 10, "spare bytes at 10");
static_assert(offsetof(SaveRecordData, bestTime) == 12, "bestTime at 12");
static_assert(offsetof(SaveRecordData, medal) == 28, "medal at 28");

// The record of this run: the defaults until LoadSaveFile, updated by the
// results screen.
extern SaveRecordData SaveRecord;

constexpr const char* kSaveFile = "BKVD.sav";
constexpr std::size_t kSaveRecordSize = sizeof(SaveRecordData);
constexpr char kSaveSignature[10] = {'B', 'K', 'S', 'N', 'O', 'W', '0', '.', '8', '\0'};

// The defaults: signature, zero spare bytes, bestTime -1.0 and medal 0.
SaveRecordData DefaultSaveRecord();

enum class SaveParse {
  Ok,            // a whole record with the right signature
  Short,         // fewer than 44 bytes (0 included): no whole record, the defaults stand
  BadSignature,  // a whole record whose first 10 bytes are not the signature
};

// Reads a record from the bytes of a save file. Ok fills *out from the first
// 44 bytes (bytes after them are ignored); Short and BadSignature set *out to
// the defaults.
SaveParse ParseSaveRecord(const uint8_t* data, std::size_t size, SaveRecordData* out);

// Reads the save file at path into SaveRecord and sets LevelCompleted from it
// (a level counts when its bestTime is above 0). A missing file is made with
// the defaults. A short or unreadable file leaves the defaults in memory and
// is not touched. A file with a wrong signature is never written: the result
// is false and a message naming the file has been shown. True otherwise.
bool LoadSaveFile(const char* path = kSaveFile);

// Writes SaveRecord whole: to "<path>.tmp" beside the file, checking every
// write, the flush and the close, then renames it over the file. On any
// failure the old file stays as it was and the result is false.
bool WriteSaveFile(const char* path = kSaveFile);

// The file layer's writes and close, replaceable by tests that need a write
// error (a full disk) at a chosen point. Null restores the C library's.
struct SaveFileIo {
  std::size_t (*write)(const void* data, std::size_t size, std::size_t count, void* file);
  int (*flush)(void* file);
  int (*close)(void* file);
};
void SetSaveFileIo(const SaveFileIo* io);
