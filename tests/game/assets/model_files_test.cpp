// The model readers on what may stand where a model file should be: a
// folder, a FIFO, a device, a missing file. Each is refused with the reason,
// at once, without blocking and without reading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FifoProbe.h"
#include "ModelFixtures.h"
#include "game/assets/Md2Model.h"
#include "game/assets/Model3ds.h"

namespace {

namespace fs = std::filesystem;

struct Reader {
    const char* name;
    // Loads path; false with the reader's reason in why.
    std::function<bool(const std::string& path, std::string& why)> load;
};

const Reader kReaders[] = {
    {"3DS",
     [](const std::string& path, std::string& why) {
         Model3DS m;
         const bool ok = m.Load(path.c_str());
         why = m.Error();
         return ok;
     }},
    {"MD2",
     [](const std::string& path, std::string& why) {
         ModelMD2 m;
         const bool ok = m.LoadFile(path.c_str());
         why = m.Error();
         return ok;
     }},
};

class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("model_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "folder.3ds");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ModelFiles, WhatIsNotARegularFileIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::string path;
        const char* reason;  // part of the reader's message
    };
    const Case cases[] = {
        {"missing file", Path("missing.3ds"), "No such file"},
        {"folder", Path("folder.3ds"), "is a folder, not a file"},
        {"character device", "/dev/null", "is not a regular file"},
        {"folder given with a slash", Path("folder.3ds") + "/", "is a folder, not a file"},
    };
    for (const Reader& r : kReaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.what);
            std::string why;
            EXPECT_FALSE(r.load(c.path, why));
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            EXPECT_NE(why.find(c.path), std::string::npos) << "the message names the file: " << why;
        }
    }
}

TEST_F(ModelFiles, AFifoIsRefusedWithoutBlocking) {
    for (const Reader& r : kReaders) {
        SCOPED_TRACE(r.name);
        FifoProbe fifo(Path("fifo.model"));
        ASSERT_TRUE(fifo.Made());
        std::string why;
        bool ok = true;
        EXPECT_TRUE(fifo.ReturnsWithoutBlocking([&] { ok = r.load(fifo.Path(), why); }))
            << "the reader blocked on a FIFO";
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find("is not a regular file"), std::string::npos) << why;
    }
}

TEST_F(ModelFiles, ARegularFileStillLoads) {
    WriteFile(Path("box.3ds"), Main3ds(Material("wood", 200, 100, 0) + QuadObject("crate", "wood")));
    WriteFile(Path("tetra.md2"), MakeMd2(TetraSpec()));
    std::string why;
    EXPECT_TRUE(kReaders[0].load(Path("box.3ds"), why)) << why;
    EXPECT_TRUE(kReaders[1].load(Path("tetra.md2"), why)) << why;
}

// ModelMD2::Load reads the file its caller opened: a FIFO there is refused
// before any read (the caller's open is the caller's own).
TEST_F(ModelFiles, Md2LoadFromAnOpenFileReadsOnlyARegularFile) {
    FILE* f = std::fopen("/dev/null", "rb");
    ASSERT_NE(f, nullptr);
    ModelMD2 m;
    m.file = f;
    EXPECT_FALSE(m.Load());
    EXPECT_EQ(m.Error(), "not a regular file");
    std::fclose(f);
}

}  // namespace
