// The same build writes the same bytes: the generator program, run on its
// own, writes exactly what the generator writes inside this test process
// (two runs in two processes, with their own address layouts and threads).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "ContentFolder.h"
#include "ContentReaders.h"

namespace {

namespace fs = std::filesystem;
using namespace content_test;

std::map<std::string, Bytes> Snapshot(const std::string& root) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
    return files;
}

TEST(ContentDeterminism, TwoRunsWriteTheSameBytes) {
    const std::string dir = GeneratedContent::MakeTempFolder("second_run");
    const std::string command = std::string("'") + BRAKKA_CONTENT_GENERATOR + "' '" + dir + "' > /dev/null";
    const int rc = std::system(command.c_str());
    auto program = Snapshot(dir), here = Snapshot(GeneratedContent::Folder());
    fs::remove_all(dir);
    ASSERT_EQ(rc, 0) << command;
    ASSERT_GT(here.size(), 100u);
    ASSERT_EQ(program.size(), here.size());
    for (const auto& [name, bytes] : here) {
        auto it = program.find(name);
        ASSERT_NE(it, program.end()) << name << " written by one run only";
        EXPECT_TRUE(bytes == it->second) << name << " differs between the runs";
    }
}

}  // namespace
