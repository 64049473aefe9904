// The save file: missing, round trip, short, foreign, files start-up must
// not replace, stored times that are no times, writes that fail without
// touching the file already there, and the syncs that make a write last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "game/save/SaveFile.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "tests/support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// The record's raw memory as a string, zero bytes included, so that comparing two records or a
// record and a file is exact to the byte.
std::string Bytes(const SaveRecordData& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A record unlike the defaults, with one time of each kind: levels 0 and 2 hold real times, level
// 1 holds exactly 0 and level 3 keeps the default -1. Loading it should therefore mark only levels
// 0 and 2 as completed.
SaveRecordData Progress() {
    SaveRecordData r = DefaultSaveRecord();
    r.spare[0] = 7;
    r.spare[1] = 9;
    r.bestTime[0] = 95.5f;
    r.bestTime[1] = 0.0f;  // exactly 0 does not count as completed
    r.bestTime[2] = 301.25f;
    r.medal[0] = 2;
    r.medal[2] = 5;
    return r;
}

// Gives each test its own temporary folder and resets the globals that the save code reads and
// writes, so no test sees another's file or progress.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/brakka-save-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/BKVD.sav";
        SaveRecord = DefaultSaveRecord();
        // 9 is a value no load is expected to leave. A flag that reads as 0 afterwards was cleared
        // by the load and did not merely start that way.
        for (uint8_t& c : LevelCompleted) c = 9;
        SetSaveFileIo(nullptr);
    }
    void TearDown() override {
        // The tables that tests install are local variables, gone by now, so the save code must
        // not go on using them.
        SetSaveFileIo(nullptr);
        fs::remove_all(dir);
    }
    void WriteFile(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    std::string ReadFile() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Completed(int i) const { return LevelCompleted[i] != 0; }

    std::string dir, path;
};

TEST_F(SaveFileTest, RecordLayout) {
    const SaveRecordData d = DefaultSaveRecord();
    const std::string b = Bytes(d);
    ASSERT_EQ(b.size(), 44u);
    // The explicit length keeps the three zero bytes; without it the string would end after the
    // nine visible characters.
    EXPECT_EQ(b.substr(0, 12), std::string("BKSNOW0.8\0\0\0", 12));
    float first;
    // memcpy reads the float without assuming that the string's bytes are aligned for one. The
    // first time starts at byte 12, right after the signature and spare bytes, and bytes 40 to 43
    // are the last of the 44.
    std::memcpy(&first, b.data() + 12, 4);
    EXPECT_EQ(first, -1.0f);
    uint32_t medal;
    std::memcpy(&medal, b.data() + 40, 4);
    EXPECT_EQ(medal, 0u);
}

TEST_F(SaveFileTest, MissingFileIsMadeWithTheDefaults) {
    EXPECT_TRUE(LoadSaveFile(path.c_str()));
    EXPECT_EQ(ReadFile(), Bytes(DefaultSaveRecord()));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Completed(i));
    // A write goes through path + ".tmp", and none of it may stay behind once the file is in
    // place.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SaveFileTest, MissingFileThatCannotBeMadeStillStarts) {
    const std::string nowhere = dir + "/no/such/folder/BKVD.sav";
    ::testing::internal::CaptureStderr();
    // Failing to create the file is not a reason to stop: the load still returns true and play
    // begins from the defaults.
    EXPECT_TRUE(LoadSaveFile(nowhere.c_str()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Bytes(SaveRecord), Bytes(DefaultSaveRecord()));
}

TEST_F(SaveFileTest, RoundTripKeepsEveryByte) {
    SaveRecord = Progress();
    ASSERT_TRUE(WriteSaveFile(path.c_str()));
    EXPECT_EQ(ReadFile(), Bytes(Progress()));
    // Clearing the record in memory means the progress checked below can only have come from the
    // file.
    SaveRecord = DefaultSaveRecord();

    EXPECT_TRUE(LoadSaveFile(path.c_str()));
    EXPECT_EQ(Bytes(SaveRecord), Bytes(Progress()));
    EXPECT_TRUE(Completed(0));
    EXPECT_FALSE(Completed(1));
    EXPECT_TRUE(Completed(2));
    EXPECT_FALSE(Completed(3));  // -1.0: none
    // Loading does not write: the file is as it was.
    EXPECT_EQ(ReadFile(), Bytes(Progress()));
}

TEST_F(SaveFileTest, BytesAfterTheRecordAreIgnored) {
    WriteFile(Bytes(Progress()) + "trailing");
    EXPECT_TRUE(LoadSaveFile(path.c_str()));
    EXPECT_EQ(Bytes(SaveRecord), Bytes(Progress()));
}

TEST_F(SaveFileTest, ShortFileGivesTheDefaultsAndIsNotRewritten) {
    const std::string whole = Bytes(Progress());
    // The sizes sit at the edges: nothing, one byte, the signature without and with its zero byte,
    // a cut among the times, and one byte less than a whole record. Each prefix agrees with the
    // signature as far as it goes, so it counts as short and not as foreign.
    for (size_t size : {size_t{0}, size_t{1}, size_t{9}, size_t{10}, size_t{20}, size_t{43}}) {
        SCOPED_TRACE(size);
        const std::string cut = whole.substr(0, size);
        WriteFile(cut);
        // Old progress is put in memory first, so the load has to replace it with the defaults and
        // cannot just leave the record alone.
        SaveRecord = Progress();
        EXPECT_TRUE(LoadSaveFile(path.c_str()));
        EXPECT_EQ(Bytes(SaveRecord), Bytes(DefaultSaveRecord()));
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Completed(i));
        EXPECT_EQ(ReadFile(), cut);
    }
}

TEST_F(SaveFileTest, WrongSignatureStopsAndIsNeverOverwritten) {
    const char* signatures[] = {"BKSNOW0.7", "bksnow0.8", "XXXXXXXXX"};
    for (const char* sig : signatures) {
        SCOPED_TRACE(sig);
        SaveRecordData r = Progress();
        // Only the nine visible characters change; the zero byte at index 9 stays. The second
        // signature shows that case counts.
        std::memcpy(r.signature, sig, 9);
        const std::string foreign = Bytes(r);
        WriteFile(foreign);
        ::testing::internal::CaptureStderr();
        // False tells the caller to stop, unlike a missing or short file, for which the load
        // returns true with the defaults.
        EXPECT_FALSE(LoadSaveFile(path.c_str()));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path), std::string::npos) << err;  // the message names the file
        EXPECT_EQ(ReadFile(), foreign);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Completed(i));
    }
    // The signature's zero byte is part of it.
    SaveRecordData r = Progress();
    r.signature[9] = '!';
    WriteFile(Bytes(r));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSaveFile(path.c_str()));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(SaveFileTest, UnreadableFileIsLeftAlone) {
    fs::create_directory(path);  // a folder where the file should be
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadSaveFile(path.c_str()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(Bytes(SaveRecord), Bytes(DefaultSaveRecord()));
}

// Writes that fail at a chosen point.
int failAt = 0;  // 1 write, 2 flush, 3 close
// Returns 0 items written after putting half an item in the file. For an item of 44 bytes, 22
// reach the temporary file, which the writer then has to discard.
std::size_t FailingWrite(const void* data, std::size_t size, std::size_t count, void* file) {
    if (failAt == 1) {
        std::fwrite(data, 1, size / 2, static_cast<std::FILE*>(file));  // half a record, as a full disk leaves it
        return 0;
    }
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}
int FailingFlush(void* file) {
    // The flush really happens, so at stage 2 the bytes are complete and only the reported result
    // makes the writer give up.
    std::fflush(static_cast<std::FILE*>(file));
    return failAt == 2 ? EOF : 0;
}
int FailingClose(void* file) {
    // The stream is closed even when EOF is reported, so the test leaks no open file.
    std::fclose(static_cast<std::FILE*>(file));
    return failAt == 3 ? EOF : 0;
}

TEST_F(SaveFileTest, FailedWriteLeavesTheOldFileByteForByte) {
    SaveRecord = Progress();
    ASSERT_TRUE(WriteSaveFile(path.c_str()));
    const std::string old = ReadFile();
    // The last entry, the sync, is left null; these stages fail before or without it.
    const SaveFileIo failing = {FailingWrite, FailingFlush, FailingClose, nullptr};
    SetSaveFileIo(&failing);
    for (int stage = 1; stage <= 3; ++stage) {
        SCOPED_TRACE(stage);
        failAt = stage;
        // The time becomes 43, 44 and 45 in turn, so a write that slipped through would differ
        // from the old bytes.
        SaveRecord.bestTime[3] = 42.0f + static_cast<float>(stage);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(WriteSaveFile(path.c_str()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(path), std::string::npos);
        EXPECT_EQ(ReadFile(), old);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
    // With the same table but no failing stage the write succeeds, which shows that the refusals
    // above came from the injected failures. The file then holds the time 45.
    failAt = 0;
    EXPECT_TRUE(WriteSaveFile(path.c_str()));
    EXPECT_EQ(ReadFile(), Bytes(SaveRecord));
}

TEST_F(SaveFileTest, UnwritableTemporaryFileLeavesTheOldFile) {
    SaveRecord = Progress();
    ASSERT_TRUE(WriteSaveFile(path.c_str()));
    const std::string old = ReadFile();
    // A folder of that name cannot be opened for writing as a file, so the write fails before it
    // can touch the save file.
    fs::create_directory(path + ".tmp");  // the temporary file cannot be made
    SaveRecord.bestTime[3] = 10.0f;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSaveFile(path.c_str()));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(), old);
}

// Checks the parser alone, without files. Length and signature are judged together: a wrong byte
// gives BadSignature however short the input is, Short means that the bytes present all match, and
// bytes after the first 44 do not matter.
TEST_F(SaveFileTest, ParseTable) {
    const std::string good = Bytes(Progress());
    SaveRecordData bad = Progress();
    bad.signature[0] = 'C';
    struct Case {
        std::string bytes;
        SaveParse result;
        bool progress;  // the record read is Progress(), else the defaults
    };
    const Case cases[] = {
        {"", SaveParse::Short, false},
        {good.substr(0, 43), SaveParse::Short, false},
        {good, SaveParse::Ok, true},
        {good + good, SaveParse::Ok, true},
        {Bytes(bad), SaveParse::BadSignature, false},
        // A short file: the bytes that are there are compared with the signature's first bytes.
        {"B", SaveParse::Short, false},
        {"BKSNOW0.8", SaveParse::Short, false},
        {good.substr(0, 12), SaveParse::Short, false},
        {"X", SaveParse::BadSignature, false},
        {"BKSNOW0.7", SaveParse::BadSignature, false},
        {std::string("BKSNOW0.8!", 10), SaveParse::BadSignature, false},  // the zero byte differs
        {"#!/bin/sh\n", SaveParse::BadSignature, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        // Starting from Progress shows that a rejected input makes the parser write the defaults
        // instead of leaving the output untouched.
        SaveRecordData out = Progress();
        EXPECT_EQ(ParseSaveRecord(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &out), c.result);
        EXPECT_EQ(Bytes(out), c.progress ? Bytes(Progress()) : Bytes(DefaultSaveRecord()));
    }
}

TEST_F(SaveFileTest, ShortForeignFileStopsAndIsNeverOverwritten) {
    const std::string contents[] = {"X", "bk", "BKSNOW0.7", std::string("BKSNOW0.8!", 10), "[Settings]\nWindowed=0\n"};
    for (const std::string& foreign : contents) {
        SCOPED_TRACE(foreign);
        // Written with the fixture's own stream, so the contents can change between rounds
        // although WriteSaveFile refuses this path.
        WriteFile(foreign);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadSaveFile(path.c_str()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(path), std::string::npos);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Completed(i));
        // Not by a later completed level either.
        SaveRecord.bestTime[0] = 80.0f;
        ::testing::internal::CaptureStderr();
        // The refusal covers saving as well as loading; otherwise finishing a level would destroy
        // a file that belongs to something else.
        EXPECT_FALSE(WriteSaveFile(path.c_str()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
        EXPECT_EQ(ReadFile(), foreign);
    }
}

// A time counts as completed only if it is finite and above zero. FLT_MIN and FLT_MAX are the ends
// of the accepted values tried here; both zeros, negatives, NaN and the infinities leave the level
// open.
TEST_F(SaveFileTest, StoredTimesThatAreNoTimesLeaveTheLevelOpen) {
    const struct {
        float stored;
        bool completed;
    } cases[] = {
        {95.5f, true},  {FLT_MIN, true}, {FLT_MAX, true}, {0.0f, false},     {-1.0f, false},
        {-0.0f, false}, {NAN, false},    {-NAN, false},   {INFINITY, false}, {-INFINITY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveRecordData r = Progress();
        r.bestTime[0] = c.stored;
        WriteFile(Bytes(r));
        EXPECT_TRUE(LoadSaveFile(path.c_str()));
        EXPECT_EQ(Completed(0), c.completed);
        EXPECT_EQ(IsBestTime(c.stored), c.completed);
        // Compared as bytes because NaN is unequal to itself and -0.0 equals 0.0, so comparing
        // floats would fail on the first and miss a change in the second.
        EXPECT_EQ(Bytes(SaveRecord), Bytes(r));  // the record is kept as read
    }
}

// What may stand where the save file should be, and whether start-up may
// replace it later.
struct KeptCase {
    const char* name;
    // A plain function pointer suffices because the lambdas in the table capture nothing. They
    // return void, as the ASSERT macros inside them require.
    void (*make)(const std::string& path, const std::string& bytes);
    bool modesMatter;    // run as an ordinary user: root reads and replaces any file
    bool readsProgress;  // the progress in it is loaded
    bool replaced;       // a completed level writes over it
};

// Writes the bytes first and sets the mode last, since a mode such as 0000 or 0444 would keep an
// ordinary user from writing them. Under root the file is handed to the ordinary user that the
// child runs as, so the owner's permission bits are the ones that apply.
void MakeFile(const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (RunsAsRoot()) {
        ASSERT_EQ(chown(path.c_str(), kNobodyId, kNobodyId), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// The read-only row is the subtle one. Its progress loads, and a rename needs write permission on
// the folder only, so the file survives only if the writer itself respects the mode.
const KeptCase kKeptCases[] = {
    {"a file of ours", [](const std::string& p, const std::string& b) { MakeFile(p, b, 0644); }, true, true, true},
    {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, false, false,
     false},
    {"a folder", [](const std::string& p, const std::string&) { ASSERT_TRUE(fs::create_directory(p)); }, false, false,
     false},
    {"a file without read permission", [](const std::string& p, const std::string& b) { MakeFile(p, b, 0000); }, true,
     false, false},
    {"a read-only file", [](const std::string& p, const std::string& b) { MakeFile(p, b, 0444); }, true, true, false},
};

// The type, mode and bytes of what is at path.
std::string Snapshot(const std::string& path) {
    struct stat st {};
    // lstat describes a link itself and not its target, so a path swapped for a link would show up
    // as a change.
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    std::string s = std::to_string(st.st_mode) + ":";
    // Only regular files are opened; opening a FIFO for reading here would block until a writer
    // came.
    if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s += bytes.str();
    }
    return s;
}

TEST_F(SaveFileTest, WhatStartUpCouldNotReadIsNeverReplaced) {
    if (RunsAsRoot()) {
        // mkdtemp makes a folder that only its owner can enter, so under root the child would
        // otherwise fail on the folder and the modes of the files would never be tested.
        ASSERT_EQ(chown(dir.c_str(), kNobodyId, kNobodyId), 0);  // the ordinary user may replace files in it
    }
    for (const KeptCase& c : kKeptCases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left, whether file, FIFO or folder.
        fs::remove_all(path);
        c.make(path, Bytes(Progress()));
        const std::string before = Snapshot(path);
        const bool readsProgress = c.readsProgress;
        const std::string file = path;
        ::testing::internal::CaptureStderr();
        // In a child: a FIFO that is opened as a file waits for ever for a writer.
        const ChildOutcome outcome = RunInChild(
            [&]() {
                // Each check has its own bit, so the exit status tells which ones failed: 6 is 2 +
                // 4, meaning that both the loaded progress and the result of the write were wrong.
                int failures = 0;
                if (!LoadSaveFile(file.c_str())) failures |= 1;  // the game goes on
                // Both sides are booleans: progress counts as read only if the flag is set and the
                // time is 95.5. The flag alone would not do, as the fixture sets it to 9
                // beforehand.
                if (readsProgress != (LevelCompleted[0] != 0 && SaveRecord.bestTime[0] == 95.5f)) failures |= 2;
                SaveRecord.bestTime[3] = 12.5f;  // a level completed in this session
                if (WriteSaveFile(file.c_str()) != c.replaced) failures |= 4;
                return failures;
            },
            10.0, c.modesMatter);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Checked first because the status of a child that ran into the ten-second limit says
        // nothing about the checks.
        ASSERT_TRUE(outcome.finished) << "start-up or the write never ended";
        EXPECT_EQ(outcome.status, 0) << err;
        if (c.replaced) {
            // The file should hold the loaded progress plus the new time, so a write that started
            // from the defaults would be caught.
            SaveRecordData expected = Progress();
            expected.bestTime[3] = 12.5f;
            EXPECT_EQ(ReadFile(), Bytes(expected));
        } else {
            EXPECT_EQ(Snapshot(path), before);
            EXPECT_NE(err.find("'" + path + "' was not written"), std::string::npos) << err;
        }
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

// The syncs a write makes: on what, and what the save file held at the time.
struct SyncCall {
    bool folder;       // a directory
    bool saveFolder;   // the folder that holds the save file
    std::string held;  // the bytes at the save file's path
};
std::vector<SyncCall> syncs;
std::string syncFolder, syncFile;
int syncFailsOnFolder = 0;

// Notes what is being synced and what the save file's path holds at that moment, which reveals
// whether the rename has already happened. Files get a real fsync; folders do too unless the test
// asks for a failure.
int RecordingSync(int fd) {
    struct stat st {};
    struct stat folder {};
    fstat(fd, &st);
    stat(syncFolder.c_str(), &folder);
    std::ifstream in(syncFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Device and inode together identify the folder, so the check holds however the writer spelled
    // its path.
    syncs.push_back({S_ISDIR(st.st_mode), st.st_dev == folder.st_dev && st.st_ino == folder.st_ino, bytes.str()});
    if (S_ISDIR(st.st_mode) && syncFailsOnFolder) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

TEST_F(SaveFileTest, TheFolderIsSyncedAfterTheRename) {
    const std::string old = Bytes(DefaultSaveRecord());
    WriteFile(old);
    const fs::path previous = fs::current_path();
    // Lets the bare name "BKVD.sav" reach the file. With no slash in the path, the writer has to
    // sync the current folder.
    fs::current_path(dir);
    const struct {
        std::string path;  // as the writer is given it
        bool folderFails;
    } cases[] = {{path, false}, {"BKVD.sav", false}, {dir + "//BKVD.sav", false}, {path, true}};
    // The first three entries are filled in below with plain stdio calls, so only the sync behaves
    // differently.
    SaveFileIo recording = {nullptr, nullptr, nullptr, RecordingSync};
    recording.write = [](const void* d, std::size_t s, std::size_t n, void* f) {
        return std::fwrite(d, s, n, static_cast<std::FILE*>(f));
    };
    recording.flush = [](void* f) { return std::fflush(static_cast<std::FILE*>(f)); };
    recording.close = [](void* f) { return std::fclose(static_cast<std::FILE*>(f)); };
    SetSaveFileIo(&recording);
    float time = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.folderFails ? " (folder sync fails)" : ""));
        syncs.clear();
        syncFolder = dir;
        syncFile = path;
        syncFailsOnFolder = c.folderFails;
        // Gives each case a new time, 11 to 14, so the bytes held before the rename always differ
        // from the record being written.
        SaveRecord.bestTime[0] = time += 1.0f;
        ::testing::internal::CaptureStderr();
        // When the folder sync fails the write reports false, although the rename is done and the
        // new bytes are already in place, as the checks below confirm.
        EXPECT_EQ(WriteSaveFile(c.path.c_str()), !c.folderFails);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // An ASSERT, because the lines below index both entries.
        ASSERT_EQ(syncs.size(), 2u);
        EXPECT_FALSE(syncs[0].folder);  // the new file's bytes, before the rename
        EXPECT_NE(syncs[0].held, Bytes(SaveRecord));
        EXPECT_TRUE(syncs[1].folder);  // then the folder, with the new file in place
        EXPECT_TRUE(syncs[1].saveFolder);
        EXPECT_EQ(syncs[1].held, Bytes(SaveRecord));
        EXPECT_EQ(ReadFile(), Bytes(SaveRecord));
        EXPECT_EQ(err.empty(), !c.folderFails) << err;
        if (c.folderFails) {
            EXPECT_NE(err.find("could not be synced"), std::string::npos) << err;
        }
    }
    SetSaveFileIo(nullptr);
    // Leaves the temporary folder before TearDown removes it, so later tests do not run in a
    // deleted working folder.
    fs::current_path(previous);
}

}  // namespace
