// The same build writes the same bytes: two separate runs of the generator
// give identical folders.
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
    const std::string a = GeneratedContent::MakeTempFolder("run_a"), b = GeneratedContent::MakeTempFolder("run_b");
    for (const std::string& dir : {a, b}) {
        const std::string command = std::string("'") + BRAKKA_CONTENT_GENERATOR + "' '" + dir + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    auto first = Snapshot(a), second = Snapshot(b);
    fs::remove_all(a);
    fs::remove_all(b);
    ASSERT_GT(first.size(), 100u);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        auto it = second.find(name);
        ASSERT_NE(it, second.end()) << name << " written by one run only";
        EXPECT_TRUE(bytes == it->second) << name << " differs between runs";
    }
}

// The generator in this process writes what the program writes.
TEST(ContentDeterminism, GeneratingInProcessMatchesTheProgram) {
    const std::string dir = GeneratedContent::MakeTempFolder("run_c");
    const std::string command = std::string("'") + BRAKKA_CONTENT_GENERATOR + "' '" + dir + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto program = Snapshot(dir), here = Snapshot(GeneratedContent::Folder());
    fs::remove_all(dir);
    ASSERT_EQ(program.size(), here.size());
    for (const auto& [name, bytes] : program) EXPECT_TRUE(bytes == here[name]) << name;
}

}  // namespace
