// The save file: missing, round trip, short, foreign, and writes that fail
// without touching the file already there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/save/SaveFile.h"
#include "game/shell/ShellState.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const SaveRecordData& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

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

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brakka-save-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/BKVD.sav";
    SaveRecord = DefaultSaveRecord();
    for (uint8_t& c : LevelCompleted) c = 9;
    SetSaveFileIo(nullptr);
  }
  void TearDown() override {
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
  EXPECT_EQ(b.substr(0, 12), std::string("BKSNOW0.8\0\0\0", 12));
  float first;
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
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SaveFileTest, MissingFileThatCannotBeMadeStillStarts) {
  const std::string nowhere = dir + "/no/such/folder/BKVD.sav";
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(LoadSaveFile(nowhere.c_str()));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Bytes(SaveRecord), Bytes(DefaultSaveRecord()));
}

TEST_F(SaveFileTest, RoundTripKeepsEveryByte) {
  SaveRecord = Progress();
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  EXPECT_EQ(ReadFile(), Bytes(Progress()));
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
  for (size_t size : {size_t{0}, size_t{1}, size_t{9}, size_t{10}, size_t{20}, size_t{43}}) {
    SCOPED_TRACE(size);
    const std::string cut = whole.substr(0, size);
    WriteFile(cut);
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
    std::memcpy(r.signature, sig, 9);
    const std::string foreign = Bytes(r);
    WriteFile(foreign);
    ::testing::internal::CaptureStderr();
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
std::size_t FailingWrite(const void* data, std::size_t size, std::size_t count, void* file) {
  if (failAt == 1) {
    std::fwrite(data, 1, size / 2, static_cast<std::FILE*>(file));  // half a record, as a full disk leaves it
    return 0;
  }
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}
int FailingFlush(void* file) {
  std::fflush(static_cast<std::FILE*>(file));
  return failAt == 2 ? EOF : 0;
}
int FailingClose(void* file) {
  std::fclose(static_cast<std::FILE*>(file));
  return failAt == 3 ? EOF : 0;
}

TEST_F(SaveFileTest, FailedWriteLeavesTheOldFileByteForByte) {
  SaveRecord = Progress();
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const std::string old = ReadFile();
  const SaveFileIo failing = {FailingWrite, FailingFlush, FailingClose};
  SetSaveFileIo(&failing);
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    failAt = stage;
    SaveRecord.bestTime[3] = 42.0f + static_cast<float>(stage);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSaveFile(path.c_str()));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(path), std::string::npos);
    EXPECT_EQ(ReadFile(), old);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
  failAt = 0;
  EXPECT_TRUE(WriteSaveFile(path.c_str()));
  EXPECT_EQ(ReadFile(), Bytes(SaveRecord));
}

TEST_F(SaveFileTest, UnwritableTemporaryFileLeavesTheOldFile) {
  SaveRecord = Progress();
  ASSERT_TRUE(WriteSaveFile(path.c_str()));
  const std::string old = ReadFile();
  fs::create_directory(path + ".tmp");  // the temporary file cannot be made
  SaveRecord.bestTime[3] = 10.0f;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSaveFile(path.c_str()));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(), old);
}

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
  };
  for (const Case& c : cases) {
    SaveRecordData out = Progress();
    EXPECT_EQ(ParseSaveRecord(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &out), c.result);
    EXPECT_EQ(Bytes(out), c.progress ? Bytes(Progress()) : Bytes(DefaultSaveRecord()));
  }
}

}  // namespace
