// The save file "BKVD.sav": the best completion time and the medal of each of
// levels 1 to 4, in one 44-byte little-endian record.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

struct SaveRecordData {
    char signature[10];  // "BKSNOW0.8" and a zero byte; checked on load
    uint8_t spare[2];    // 0 in a new file; kept as read
    float bestTime[4];   // seconds, one per level 1..4; -1.0 = none (see IsBestTime)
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

// A bestTime counts as a time only when it is finite and above 0: -1.0, 0, a
// NaN or an infinity stored in a file all mean no time (the level is not
// completed, and the next completion replaces it).
inline bool IsBestTime(float t) {
    return std::isfinite(t) && t > 0.0f;
}

enum class SaveParse {
    Ok,            // a whole record with the right signature
    Short,         // fewer than 44 bytes (0 included) that begin as the signature does: the defaults stand
    BadSignature,  // the first 10 bytes (or all there are, when fewer) differ from the signature's
};

// Reads a record from the bytes of a save file. Ok fills *out from the first
// 44 bytes (bytes after them are ignored); Short and BadSignature set *out to
// the defaults.
SaveParse ParseSaveRecord(const uint8_t* data, std::size_t size, SaveRecordData* out);

// Reads the save file at path into SaveRecord and sets LevelCompleted from it
// (a level counts when IsBestTime holds for its bestTime). A missing file is
// made with the defaults. The open never waits (a FIFO by that name) and
// reads only a regular file. A short file leaves the defaults in memory. A
// file that could not be read (no permission, not a regular file, a read
// error), a read-only file and a file with a wrong signature are never
// replaced in this session: WriteSaveFile then refuses that path and says so
// on standard error. A wrong signature also makes the result false, with a
// message naming the file shown. True otherwise.
bool LoadSaveFile(const char* path = kSaveFile);

// Writes SaveRecord whole: to "<path>.tmp" beside the file, checking every
// write, the flush, the sync and the close, then renames it over the file and
// syncs the folder, so that the new file survives a power loss. On any failure
// before the rename the old file stays as it was; every failure gives false
// and a message on standard error. A path LoadSaveFile found it must keep is
// not written at all.
bool WriteSaveFile(const char* path = kSaveFile);

// The file layer's writes, close and syncs, replaceable by tests that need a
// write error (a full disk) at a chosen point or that watch the syncs. Null
// restores the C library's; so does a null sync.
struct SaveFileIo {
    std::size_t (*write)(const void* data, std::size_t size, std::size_t count, void* file);
    int (*flush)(void* file);
    int (*close)(void* file);
    int (*sync)(int fd);  // the written file's, then the folder's after the rename
};
void SetSaveFileIo(const SaveFileIo* io);
