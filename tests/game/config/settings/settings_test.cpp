// The settings file: a table of files and the settings they give.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "game/config/Settings.h"

namespace {

// The member defaults are the values a file gives when it says nothing usable, so Expect{} stands
// for a full set of defaults and a row states just what its text changes.
struct Expect {
    uint32_t width = 1024;
    uint32_t height = 768;
    int32_t multisample = 0;
    bool hardware = false;
    bool windowed = true;
    float mouse = 0.5f;
    float music = 0.5f;
    float sound = 1.0f;
};

struct Case {
    const char* name;
    const char* text;  // null: no file at all
    Expect expect;
};

// Runs the change on a fresh Expect, so no row can inherit from another. The parameter is a plain
// function pointer, which a lambda converts to only while it captures nothing.
Expect With(void (*change)(Expect&)) {
    Expect e;
    change(e);
    return e;
}

const Case kCases[] = {
    {"no file", nullptr, Expect{}},
    {"empty file", "", Expect{}},
    {"every key at its default",
     "[Resolution]\nWidth=1024\nHeight=768\nMultisample=0\n[Settings]\nVertexProcessing=SW\nWindowed=1\n"
     "MouseSensitivity=0.5\nMusicVolume=0.5\nSoundVolume=1.0\n",
     Expect{}},
    {"every key set",
     "[Resolution]\nWidth=1280\nHeight=1024\nMultisample=4\n[Settings]\nVertexProcessing=HW\nWindowed=0\n"
     "MouseSensitivity=1.25\nMusicVolume=0.25\nSoundVolume=0.75\n",
     With([](Expect& e) {
         // Each value here differs from its default, so a key that is not read shows up as a
         // failed comparison.
         e.width = 1280;
         e.height = 1024;
         e.multisample = 4;
         e.hardware = true;
         e.windowed = false;
         e.mouse = 1.25f;
         e.music = 0.25f;
         e.sound = 0.75f;
     })},
    {"keys and sections without regard to case",
     "[resolution]\nWIDTH=800\nheight=600\n[SETTINGS]\nvertexprocessing=HW\n", With([](Expect& e) {
         // Case is ignored in section and key names but not in the value: HW stays upper case
         // here, and the two rows after this one show that hw and HWX do not count.
         e.width = 800;
         e.height = 600;
         e.hardware = true;
     })},
    {"HW matched exactly: lower case", "[Settings]\nVertexProcessing=hw\n", Expect{}},
    {"HW matched exactly: longer", "[Settings]\nVertexProcessing=HWX\n", Expect{}},
    {"a key in the wrong section", "[Settings]\nWidth=640\n[Resolution]\nWindowed=0\n", Expect{}},
    {"non-numeric values", "[Resolution]\nMultisample=four\n[Settings]\nWindowed=yes\nMouseSensitivity=fast\n",
     With([](Expect& e) {
         e.windowed = false;  // no number: 0, full screen
         // A key that is present without a number gives 0, not the default 0.5 of a missing key.
         // Multisample=four gives 0 too, which equals its default and so needs no line.
         e.mouse = 0.0f;
     })},
    {"leading numbers", "[Resolution]\nWidth=800px\nMultisample=2x\n[Settings]\nMusicVolume=.3 loud\n",
     With([](Expect& e) {
         // Reading stops at the first character that cannot belong to the number: 800px gives 800
         // and 2x gives 2.
         e.width = 800;
         e.multisample = 2;
         e.music = 0.3f;
     })},
    {"sizes of 0 or less keep the defaults", "[Resolution]\nWidth=0\nHeight=-600\n", Expect{}},
    {"a non-numeric size keeps the default", "[Resolution]\nWidth=wide\nHeight=600\n",
     With([](Expect& e) { e.height = 600; })},
    {"a size beyond 32 bits is held, not wrapped", "[Resolution]\nWidth=99999999999\n",
     With([](Expect& e) { e.width = 2147483647u; })},
    {"numbers are decimal only: no inf, nan or hexadecimal",
     "[Settings]\nMouseSensitivity=inf\nMusicVolume=nan\nSoundVolume=0x1p3\n", With([](Expect& e) {
         // strtof would take these texts as infinity, NaN and 8, so a reader built on it has to
         // rule them out before the call.
         e.mouse = 0.0f;
         e.music = 0.0f;
         e.sound = 0.0f;  // the leading "0"
     })},
    {"spelled-out infinity and signed forms are no numbers either",
     "[Settings]\nMouseSensitivity=-infinity\nMusicVolume=+NAN(1)\nSoundVolume=0X10\n", With([](Expect& e) {
         e.mouse = 0.0f;
         e.music = 0.0f;
         e.sound = 0.0f;
     })},
    {"floats beyond the float range are held at its ends",
     "[Settings]\nMouseSensitivity=1e39\nMusicVolume=-1e39\nSoundVolume=1e99999\n", With([](Expect& e) {
         // 1e39 lies above FLT_MAX, about 3.4e38, and 1e99999 lies beyond double as well, so both
         // overflows have to end at the limit and not at infinity. The sign is kept.
         e.mouse = FLT_MAX;
         e.music = -FLT_MAX;
         e.sound = FLT_MAX;
     })},
    {"decimal forms as before", "[Settings]\nMouseSensitivity=  +2.5e-1x\nMusicVolume=-.5\nSoundVolume=7.\n",
     With([](Expect& e) {
         // Leading blanks, a plus sign and an exponent are accepted and the x ends the number: 2.5
         // times 0.1 is 0.25. Digits may be missing on one side of the point, as in -.5 and 7.
         e.mouse = 0.25f;
         e.music = -0.5f;
         e.sound = 7.0f;
     })},
    {"lines that are no INI are passed over", "\x01\x02 garbage\n[Settings]\nnonsense\nWindowed=0\n",
     With([](Expect& e) { e.windowed = false; })},
};

// Gives each test a folder of its own. The settings file is not created here, since its absence is
// one of the cases.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/brakka-settings-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/Brakka.ini";
    }
    void TearDown() override {
        // rmdir takes an empty folder only, so the file goes first. If a test made none, remove
        // fails and that is ignored.
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path;
};

TEST_F(SettingsTest, TableOfFiles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The row before has left its file here, and a row with null text needs the path to be
        // absent.
        std::remove(path.c_str());
        // The unnamed stream closes at the end of the statement, so the text is on disk before
        // ReadSettings opens it. Empty text still creates a file, unlike null.
        if (c.text) std::ofstream(path, std::ios::binary) << c.text;
        UserSettings.Width = 1;  // ReadSettings must write every value
        UserSettings.MouseSensitivity = 99.0f;
        ReadSettings(path.c_str());
        const UserSettingsRecord& s = UserSettings;
        EXPECT_EQ(s.Width, c.expect.width);
        EXPECT_EQ(s.Height, c.expect.height);
        EXPECT_EQ(s.Multisample, c.expect.multisample);
        EXPECT_EQ(s.HardwareVertexProcessing, c.expect.hardware);
        EXPECT_EQ(s.Windowed, c.expect.windowed);
        EXPECT_FLOAT_EQ(s.MouseSensitivity, c.expect.mouse);
        EXPECT_FLOAT_EQ(s.MusicVolume, c.expect.music);
        EXPECT_FLOAT_EQ(s.SoundVolume, c.expect.sound);
        // 0.0009765625 is 1/1024 and 0.0013020834 is 1/768 rounded. The comparison is exact, so
        // ReadSettings has to get the same bits as this multiplication; a division could differ in
        // the last one.
        EXPECT_EQ(s.sx, static_cast<float>(s.Width) * 0.0009765625f);
        EXPECT_EQ(s.sy, static_cast<float>(s.Height) * 0.0013020834f);
    }
}

TEST_F(SettingsTest, LayoutScales) {
    struct Scale {
        const char* text;
        float sx, sy;
    };
    // The last row mixes both rules: Width=0 keeps 1024 and gives 1.0, while 600/768 gives
    // 0.78125.
    const Scale scales[] = {
        {"", 1.0f, 1.0f},
        {"[Resolution]\nWidth=800\nHeight=600\n", 0.78125f, 0.78125f},
        {"[Resolution]\nWidth=2048\nHeight=1536\n", 2.0f, 2.0f},
        {"[Resolution]\nWidth=0\nHeight=600\n", 1.0f, 0.78125f},
    };
    for (const Scale& sc : scales) {
        SCOPED_TRACE(sc.text);
        std::ofstream(path, std::ios::binary) << sc.text;
        ReadSettings(path.c_str());
        EXPECT_FLOAT_EQ(UserSettings.sx, sc.sx);
        EXPECT_FLOAT_EQ(UserSettings.sy, sc.sy);
        // A layout number of 1024 x 768 shrinks with the scales, truncated.
        EXPECT_EQ(static_cast<int>(UserSettings.sx * 854.0f), static_cast<int>(854.0f * sc.sx));
    }
    std::ofstream(path, std::ios::binary) << "[Resolution]\nWidth=800\nHeight=600\n";
    ReadSettings(path.c_str());
    // 0.78125 * 14 is 10.9375 and 0.78125 * 24 is 18.75; truncation gives 10 and 18 where rounding
    // would give 11 and 19.
    EXPECT_EQ(static_cast<int>(UserSettings.sx * 14.0f), 10);  // the font width of StartGraphics
    EXPECT_EQ(static_cast<int>(UserSettings.sy * 24.0f), 18);
}

TEST_F(SettingsTest, UnreadablePathGivesDefaults) {
    UserSettings.Width = 5;
    ReadSettings(dir.c_str());  // a folder, not a file
    EXPECT_EQ(UserSettings.Width, 1024u);
    EXPECT_FALSE(UserSettings.HardwareVertexProcessing);
}

// A FIFO by the file's name gives the defaults at once: nothing waits for a
// writer. Read in a child, which is killed if the read never ends.
TEST_F(SettingsTest, AFifoGivesTheDefaultsWithoutWaiting) {
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // What the child writes to UserSettings does not reach this process, so the comparison is made
    // inside the child and comes back as its status, 0 for equal.
    const ChildOutcome outcome = RunInChild([&]() {
        UserSettings.Width = 5;
        UserSettings.MouseSensitivity = 99.0f;
        ReadSettings(path.c_str());
        return UserSettings.Width == 1024u && UserSettings.MouseSensitivity == 0.5f ? 0 : 1;
    });
    ASSERT_TRUE(outcome.finished) << "the read never ended";
    EXPECT_EQ(outcome.status, 0);
}

}  // namespace
