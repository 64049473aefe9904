// The level parameter reader: conversions, text defaults, the carry-over of
// keys without a default from one level's file to the next, the values
// raised so that the random draws made from them cannot divide by zero, the
// times and camera values held where their users can take them, and paths
// that are no regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "game/config/LevelParams.h"

namespace {

namespace fs = std::filesystem;

// Writes small INI texts to files, has the reader load them into the global LevelParams and checks
// the fields that result. The reader changes that global in place, so what a test sees also
// depends on what was there before: SetUp puts in the built-in values, and two reads without a
// reset between them act like two levels played in a row. Many tests run a table of cases, some of
// which carry small functions that fetch a field once the read is done. The files live in a folder
// of the test's own, which TearDown removes.
class LevelParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that run in one process share this global, so values read by an earlier test would
        // otherwise carry over into this one.
        LevelParams = LevelParamValues{};
        // The process id and the test's name keep tests that run at the same time in several
        // processes out of each other's folders.
        dir_ = fs::temp_directory_path() / ("level_params_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Also runs when a failed ASSERT has ended the test body early, so no folder is left behind.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller can open the path. Binary mode keeps the line ends exactly as the test wrote
        // them.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Overwrites the same Level.ini on each call and does not reset LevelParams, so keys without a
    // text default keep what the previous Read left.
    void Read(const std::string& text) { ReadLevelParams(Write("Level.ini", text).c_str()); }

    fs::path dir_;
};

TEST_F(LevelParamsTest, BuiltInValuesBeforeAnyRead) {
    // A fresh object rather than the global: this checks the member initialisers alone. The
    // 1.5707964 below is 90 degrees in radians, and 900 is 15 minutes in seconds.
    LevelParamValues p;
    EXPECT_FLOAT_EQ(p.Brakka.Health, 100.0f);
    EXPECT_FLOAT_EQ(p.RedBot.Health, 500.0f);
    EXPECT_FLOAT_EQ(p.BlueBot.Health, 100.0f);
    EXPECT_FLOAT_EQ(p.GrimVorlak.Health, 50.0f);
    EXPECT_FLOAT_EQ(p.Spider.Health, 10.0f);
    EXPECT_FLOAT_EQ(p.Camera.FOV, 1.5707964f);
    EXPECT_EQ(p.Camera.FogColor, 0xFF7F7F7Fu);
    EXPECT_FLOAT_EQ(p.World.TimeLimit, 900.0f);
    EXPECT_EQ(p.Snow.numAdd, 10);
}

TEST_F(LevelParamsTest, OnlyTimeLimitGivenFillsTextDefaultsAndKeepsTheRest) {
    // 77 and 321 differ from the built-in 100 and 200, so a reader that reset these fields instead
    // of leaving them alone would be caught.
    LevelParams.Brakka.Health = 77.0f;
    LevelParams.Camera.Far = 321.0f;
    Read("[World]\nTimeLimit=2\n");
    const LevelParamValues& p = LevelParams;
    // The file gives minutes and the field holds seconds: 2 becomes 120. The four times below are
    // missing from the file and come from their text defaults, for example 180 s for gold.
    EXPECT_FLOAT_EQ(p.World.TimeLimit, 120.0f);
    EXPECT_FLOAT_EQ(p.World.TimeSilver, 240.0f);
    EXPECT_FLOAT_EQ(p.World.TimeGold, 180.0f);
    EXPECT_FLOAT_EQ(p.World.TimePlatinum, 120.0f);
    EXPECT_FLOAT_EQ(p.World.TimeBarely, 15.0f);
    EXPECT_EQ(p.World.BackColor, 0xFF000000u);
    EXPECT_FLOAT_EQ(p.World.AmbientR, 0.5f);
    EXPECT_FLOAT_EQ(p.World.AmbientG, 0.5f);
    EXPECT_FLOAT_EQ(p.World.AmbientB, 0.5f);
    EXPECT_FLOAT_EQ(p.Snow.sizeMin, 1.0f);
    EXPECT_FLOAT_EQ(p.Snow.sizeMax, 2.0f);
    EXPECT_FLOAT_EQ(p.Snow.speedMax, 70.0f);
    EXPECT_FLOAT_EQ(p.Snow.lifeMax, 10.0f);
    EXPECT_FLOAT_EQ(p.Snow.heightAbove, 50.0f);
    EXPECT_FLOAT_EQ(p.Snow.addInterval, 0.001f);
    EXPECT_EQ(p.Snow.numAdd, 10);
    EXPECT_FLOAT_EQ(p.Brakka.Health, 77.0f);  // no text default: kept
    EXPECT_FLOAT_EQ(p.Camera.Far, 321.0f);
}

TEST_F(LevelParamsTest, MissingFileCountsAsEmpty) {
    LevelParams.Banana.Restore = 42.0f;
    // Set away from 900 so that the check below proves the text default was written, not just that
    // the field was left untouched.
    LevelParams.World.TimeLimit = 1.0f;
    ReadLevelParams((dir_ / "nothing.ini").string().c_str());
    EXPECT_FLOAT_EQ(LevelParams.Banana.Restore, 42.0f);
    EXPECT_FLOAT_EQ(LevelParams.World.TimeLimit, 900.0f);
    // A null path is accepted and, like the missing file, leaves Restore alone.
    ReadLevelParams(nullptr);
    EXPECT_FLOAT_EQ(LevelParams.Banana.Restore, 42.0f);
}

// Reading level 2 after level 1: a key without a text default that level 2
// lacks keeps level 1's value; a key with a text default falls back to it.
TEST_F(LevelParamsTest, CarryOverBetweenLevels) {
    struct Case {
        const char* what;
        std::string level1, level2;
        // A lambda without captures converts to this plain function pointer. It reads the global
        // when called, so it sees the state after both reads.
        float (*get)();
        float expected;
    };
    const Case cases[] = {
        {"Banana.Restore kept when level 2 has no Banana section", "[Banana]\nRestore=25\n", "[World]\nGravity=-10\n",
         [] { return LevelParams.Banana.Restore; }, 25.0f},
        {"Brakka.Health kept when level 2 lacks the key", "[Brakka]\nHealth=80\n", "[Brakka]\nMaxVelo=3\n",
         [] { return LevelParams.Brakka.Health; }, 80.0f},
        {"Camera.FOV kept (degrees stored as radians)", "[Camera]\nFOV=60\n", "", [] { return LevelParams.Camera.FOV; },
         1.0471976f},
        {"Spider.HoldTime kept", "[Spider]\nHoldTime=4.5\n", "[Spider]\nHealth=3\n",
         [] { return LevelParams.Spider.HoldTime; }, 4.5f},
        {"World.TimeLimit falls back to its text default", "[World]\nTimeLimit=5\n", "",
         [] { return LevelParams.World.TimeLimit; }, 900.0f},
        {"Brakka.SnowDelay falls back to 0.9", "[Brakka]\nSnowDelay=2\n", "",
         [] { return LevelParams.Brakka.SnowDelay; }, 0.9f},
        {"BlueBot.MinTurn falls back to 3.0", "[BlueBot]\nMinTurn=1\n", "", [] { return LevelParams.BlueBot.MinTurn; },
         3.0f},
        {"Snow.sizeMax falls back to 2.0", "[Snow]\nsizeMax=9\n", "", [] { return LevelParams.Snow.sizeMax; }, 2.0f},
        {"level 2's own value wins", "[Banana]\nRestore=25\n", "[Banana]\nRestore=5\n",
         [] { return LevelParams.Banana.Restore; }, 5.0f},
    };
    for (const Case& c : cases) {
        // The reset belongs before the pair of reads. Between them it would wipe out the very
        // values whose carry-over is tested.
        LevelParams = LevelParamValues{};
        ReadLevelParams(Write("Level1.ini", c.level1).c_str());
        ReadLevelParams(Write("Level2.ini", c.level2).c_str());
        EXPECT_NEAR(c.get(), c.expected, 1e-6f) << c.what;
    }
}

TEST_F(LevelParamsTest, FogColourComponentsWithoutDefaultKeepTheirBytes) {
    Read("[Camera]\nFogR=16\nFogG=32\nFogB=48\n");
    // The colour is packed as alpha, red, green, blue from the top byte down: 16, 32 and 48 are
    // 0x10, 0x20 and 0x30, under an alpha of 0xFF.
    EXPECT_EQ(LevelParams.Camera.FogColor, 0xFF102030u);
    // Just the green byte is replaced, by 0xFF. Red 0x10 and blue 0x30 must survive from the read
    // before, so the reader has to merge into the packed value instead of building it anew.
    Read("[Camera]\nFogG=255\n");
    EXPECT_EQ(LevelParams.Camera.FogColor, 0xFF10FF30u);
    Read("");
    EXPECT_EQ(LevelParams.Camera.FogColor, 0xFF10FF30u);
}

TEST_F(LevelParamsTest, Conversions) {
    struct Case {
        std::string text;
        // Integer fields are cast to float in the getters so that one signature serves the whole
        // table.
        float (*get)();
        float expected;
    };
    // A number is taken from the longest leading part that forms a plain decimal: "-12.5e1xyz"
    // gives -125, "7e" gives 7, and "0x10" stops after the 0. Text with no such part, "inf" and
    // "nan" included, gives 0. Whole-number values drop their fraction towards zero, so 3.9
    // becomes 3 and -2.5 becomes -2; lifeMax is cut this way too, although its field is a float.
    // Section and key names match in either case.
    const Case cases[] = {
        {"[Camera]\nFOV=60\n", [] { return LevelParams.Camera.FOV; }, 1.0471976f},
        {"[Snow]\nlifeMax=12.7\n", [] { return LevelParams.Snow.lifeMax; }, 12.0f},
        {"[Snow]\nnumAdd=3.9\n", [] { return float(LevelParams.Snow.numAdd); }, 3.0f},
        {"[Snow]\nnumAdd=-2.5\n", [] { return float(LevelParams.Snow.numAdd); }, -2.0f},
        {"[Spider]\nHealth=lots\n", [] { return LevelParams.Spider.Health; }, 0.0f},
        {"[Spider]\nHealth=  -12.5e1xyz\n", [] { return LevelParams.Spider.Health; }, -125.0f},
        {"[Spider]\nHealth=.5\n", [] { return LevelParams.Spider.Health; }, 0.5f},
        {"[Spider]\nHealth=7e\n", [] { return LevelParams.Spider.Health; }, 7.0f},
        {"[Spider]\nHealth=inf\n", [] { return LevelParams.Spider.Health; }, 0.0f},
        {"[Spider]\nHealth=nan\n", [] { return LevelParams.Spider.Health; }, 0.0f},
        {"[Spider]\nHealth=0x10\n", [] { return LevelParams.Spider.Health; }, 0.0f},
        {"[World]\nDeadBodyDamage=10.0\n", [] { return float(LevelParams.World.DeadBodyDamage); }, 10.0f},
        {"[World]\nDeadBodyDamage=x\n", [] { return float(LevelParams.World.DeadBodyDamage); }, 0.0f},
        {"[Camera]\nFog=0\n", [] { return float(LevelParams.Camera.Fog); }, 0.0f},
        {"[Camera]\nFog=2\n", [] { return float(LevelParams.Camera.Fog); }, 2.0f},
        {"[brakka]\nhealth=33\n", [] { return LevelParams.Brakka.Health; }, 33.0f},
        {"[WORLD]\nTIMELIMIT=0.5\n", [] { return LevelParams.World.TimeLimit; }, 30.0f},
    };
    for (const Case& c : cases) {
        // Without the reset, a value left by an earlier row, such as a Spider.Health of 0, could
        // make a later row pass by accident.
        LevelParams = LevelParamValues{};
        Read(c.text);
        EXPECT_FLOAT_EQ(c.get(), c.expected) << c.text;
    }
}

TEST_F(LevelParamsTest, SameKeyInDifferentSectionsFillsDifferentFields) {
    // Five sections share one key name, so a lookup that ignored the section would put the same
    // number in several fields.
    Read("[Brakka]\nHealth=1\n[BlueBot]\nHealth=2\n[RedBot]\nHealth=3\n[GrimVorlak]\nHealth=4\n[Spider]\nHealth=5\n");
    EXPECT_FLOAT_EQ(LevelParams.Brakka.Health, 1.0f);
    EXPECT_FLOAT_EQ(LevelParams.BlueBot.Health, 2.0f);
    EXPECT_FLOAT_EQ(LevelParams.RedBot.Health, 3.0f);
    EXPECT_FLOAT_EQ(LevelParams.GrimVorlak.Health, 4.0f);
    EXPECT_FLOAT_EQ(LevelParams.Spider.Health, 5.0f);
}

TEST_F(LevelParamsTest, ColoursArePackedAndClamped) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // Each component is cut to a whole number and held within 0 to 255 before packing: 0.9 becomes
    // 0, 300 becomes 255 and -5 becomes 0. Without the clamp, 256 would spill out of its byte into
    // the green one.
    const Case cases[] = {
        {"[World]\nBackR=255\nBackG=128\nBackB=0.9\n", 0xFFFF8000u},
        {"[World]\nBackR=300\nBackG=-5\nBackB=256\n", 0xFFFF00FFu},
        {"[World]\nBackR=99999999999999\nBackG=1e30\nBackB=-1e30\n", 0xFFFFFF00u},
        {"[World]\nBackG=abc\n", 0xFF000000u},
    };
    // No reset is needed here, because the background components have text defaults. The last row
    // shows it: red was 255 in the row before and is back to 0 though the file doesn't mention it.
    for (const Case& c : cases) {
        Read(c.text);
        EXPECT_EQ(LevelParams.World.BackColor, c.expected) << c.text;
    }
}

TEST_F(LevelParamsTest, HugeNumbersAreClamped) {
    Read(
        "[World]\nDeadBodyDamage=99999999999999999999\n[Camera]\nFog=-99999999999999999999\n"
        "[Snow]\nnumAdd=1e30\n[Brakka]\nHealth=1e999\nMaxVelo=-1e999\n");
    // Converting a float beyond the range of int is undefined in C++, so the limit has to be
    // applied before the cast.
    EXPECT_EQ(LevelParams.World.DeadBodyDamage, INT32_MAX);
    EXPECT_EQ(LevelParams.Camera.Fog, INT32_MIN);
    EXPECT_EQ(LevelParams.Snow.numAdd, INT32_MAX);
    // 1e999 is too large even for a double. It must end as a huge finite number, since an infinity
    // would spread through later arithmetic.
    EXPECT_TRUE(std::isfinite(LevelParams.Brakka.Health));
    EXPECT_GT(LevelParams.Brakka.Health, 1e38f);
    EXPECT_LT(LevelParams.Brakka.MaxVelo, -1e38f);
    Read("[Snow]\nnumAdd=-1e30\nlifeMax=99999999999999\n");
    EXPECT_EQ(LevelParams.Snow.numAdd, INT32_MIN);
    // lifeMax goes through a whole number first, so it stops at INT32_MAX, which rounds to
    // 2147483648 as a float.
    EXPECT_FLOAT_EQ(LevelParams.Snow.lifeMax, float(INT32_MAX));
}

// The users draw (rand() mod trunc((max - min) * 10)) and
// (rand() mod trunc(bound * 1000)); each divisor must be at least 1.
// (Counted in double here so that the huge spans of the table stay defined.)
double Steps10(float lo, float hi) {
    // The difference and the product are taken in float, so rounding counts. From 3 to 3.1f the
    // span is slightly under 0.1, and times 10 that truncates to 0; a raised maximum must
    // therefore lie a touch above the decimal value.
    return std::trunc(static_cast<double>((hi - lo) * 10.0f));
}
double Steps1000(float bound) {
    // For a bound of 0.0005 the product is 0.5, which truncates to 0; 0.001 is the smallest round
    // bound that gives 1.
    return std::trunc(static_cast<double>(bound * 1000.0f));
}

TEST_F(LevelParamsTest, SpansThatWouldDivideByZeroAreRaised) {
    struct Case {
        const char* text;
        float (*lo)();
        float (*hi)();
        float expectLo, expectHi;
    };
    // The minimum stays as read and the maximum is moved up, also when the two are reversed: 5 and
    // 1 become 5 and 5.1. A span can be too small without being empty: 2 to 2.05 gives 0.5,
    // truncated to 0. At 1e38 adding 0.1 changes nothing, so the maximum has to move to a larger
    // float, still within the tolerance. The last row has a span of 40 steps and must stay as it
    // is.
    const Case cases[] = {
        {"[BlueBot]\nMinTurn=3\nMaxTurn=3\n", [] { return LevelParams.BlueBot.MinTurn; },
         [] { return LevelParams.BlueBot.MaxTurn; }, 3.0f, 3.1f},
        {"[RedBot]\nMinTurn=5\nMaxTurn=1\n", [] { return LevelParams.RedBot.MinTurn; },
         [] { return LevelParams.RedBot.MaxTurn; }, 5.0f, 5.1f},
        {"[GrimVorlak]\nMinSwitchSec=2\nMaxSwitchSec=2.05\n", [] { return LevelParams.GrimVorlak.MinSwitchSec; },
         [] { return LevelParams.GrimVorlak.MaxSwitchSec; }, 2.0f, 2.1f},
        {"[GrimVorlak]\nMinTurn=0\nMaxTurn=0\n", [] { return LevelParams.GrimVorlak.MinTurn; },
         [] { return LevelParams.GrimVorlak.MaxTurn; }, 0.0f, 0.1f},
        {"[Spider]\nMinTurn=1e38\nMaxTurn=1e38\n", [] { return LevelParams.Spider.MinTurn; },
         [] { return LevelParams.Spider.MaxTurn; }, 1e38f, 1e38f},
        {"[Snow]\nsizeMin=1\nsizeMax=1\n", [] { return LevelParams.Snow.sizeMin; },
         [] { return LevelParams.Snow.sizeMax; }, 1.0f, 1.001f},
        {"[BlueBot]\nMinTurn=2\nMaxTurn=6\n", [] { return LevelParams.BlueBot.MinTurn; },
         [] { return LevelParams.BlueBot.MaxTurn; }, 2.0f, 6.0f},
    };
    for (const Case& c : cases) {
        LevelParams = LevelParamValues{};
        Read(c.text);
        EXPECT_NEAR(c.lo(), c.expectLo, std::fabs(c.expectLo) * 1e-6f) << c.text;
        // The tolerance grows with the value to leave room for the small excess over 3.1 or 2.1
        // that the step count needs. The fixed part covers expected values near zero.
        EXPECT_NEAR(c.hi(), c.expectHi, std::fabs(c.expectHi) * 1e-6f + 1e-6f) << c.text;
        // A prefix test: the Snow sizes are drawn in thousandths, the other spans in tenths, so
        // the divisor to check depends on the section.
        const bool snow = std::string(c.text).rfind("[Snow]", 0) == 0;
        if (snow)
            EXPECT_GE(Steps1000(c.hi() - c.lo()), 1) << c.text;
        else
            EXPECT_GE(Steps10(c.lo(), c.hi()), 1) << c.text;
    }
    // Several bad spans in one file, read over the last row's values: mending one must not keep
    // the others from being mended.
    Read(
        "[BlueBot]\nMinTurn=3\nMaxTurn=3\n[GrimVorlak]\nMinSwitchSec=9\nMaxSwitchSec=1\n[Snow]\nsizeMin=4\nsizeMax="
        "0\n");
    EXPECT_GE(Steps10(LevelParams.BlueBot.MinTurn, LevelParams.BlueBot.MaxTurn), 1);
    EXPECT_GE(Steps10(LevelParams.GrimVorlak.MinSwitchSec, LevelParams.GrimVorlak.MaxSwitchSec), 1);
    EXPECT_GE(Steps1000(LevelParams.Snow.sizeMax - LevelParams.Snow.sizeMin), 1);
}

TEST_F(LevelParamsTest, SnowBoundsThatWouldDivideByZeroAreRaised) {
    struct Case {
        const char* text;
        float expectLife, expectSpeed;
    };
    // lifeMax loses its fraction before the lower limit applies, so 0.9 becomes 0 and is then
    // raised to 1. Negative bounds are raised just like zero, and values already at the limit
    // stay.
    const Case cases[] = {
        {"[Snow]\nlifeMax=0\nspeedMax=0\n", 1.0f, 0.001f},   {"[Snow]\nlifeMax=0.9\nspeedMax=0.0005\n", 1.0f, 0.001f},
        {"[Snow]\nlifeMax=-5\nspeedMax=-3\n", 1.0f, 0.001f}, {"[Snow]\nlifeMax=2\nspeedMax=0.001\n", 2.0f, 0.001f},
        {"[Snow]\nlifeMax=1\nspeedMax=55\n", 1.0f, 55.0f},
    };
    for (const Case& c : cases) {
        Read(c.text);
        EXPECT_FLOAT_EQ(LevelParams.Snow.lifeMax, c.expectLife) << c.text;
        EXPECT_FLOAT_EQ(LevelParams.Snow.speedMax, c.expectSpeed) << c.text;
        EXPECT_GE(Steps1000(LevelParams.Snow.lifeMax), 1) << c.text;
        EXPECT_GE(Steps1000(LevelParams.Snow.speedMax), 1) << c.text;
    }
}

TEST_F(LevelParamsTest, ReadsFromMemoryLikeFromAFile) {
    const std::string text = "[Banana]\nRestore=12\n[Camera]\nFogR=1\nFogG=2\nFogB=3\n";
    // The length is passed along with the pointer, so the text's end is given by its size.
    ReadLevelParamsFromMemory(text.data(), text.size());
    EXPECT_FLOAT_EQ(LevelParams.Banana.Restore, 12.0f);
    EXPECT_EQ(LevelParams.Camera.FogColor, 0xFF010203u);
    // Null with a size of 0 counts as an empty file: Restore has no text default and stays at 12.
    ReadLevelParamsFromMemory(nullptr, 0);
    EXPECT_FLOAT_EQ(LevelParams.Banana.Restore, 12.0f);
}

// Times are shown as minutes and seconds through a 32-bit count of whole
// seconds: the five World times are held within the largest float below 2^31.
TEST_F(LevelParamsTest, TimesAreHeldWithinTheRangeOfWholeSeconds) {
    const struct {
        const char* value;  // minutes, as the file gives them
        float seconds;
    } cases[] = {
        {"15", 900.0f},
        {"35791394", 2147483520.0f},  // 2147483640 s: beyond the last float below 2^31
        {"1e38", 2147483520.0f},
        {"1e999", 2147483520.0f},
        {"-1e38", -2147483520.0f},
        {"35791000", 2147460000.0f},  // inside the range: as read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        // The five keys get the same text, so one expected number serves them all, and a field
        // left out of the limit shows up in the loop below.
        Read("[World]\nTimeLimit=" + v + "\nTimeBarely=" + v + "\nTimeSilver=" + v + "\nTimeGold=" + v +
             "\nTimePlatinum=" + v + "\n");
        const WorldParams& w = LevelParams.World;
        for (float t : {w.TimeLimit, w.TimeBarely, w.TimeSilver, w.TimeGold, w.TimePlatinum}) {
            // Exact comparison works because the limit is itself a float: near 2^31 floats lie 128
            // apart, and 2147483520 is 2^31 - 128.
            EXPECT_EQ(t, c.seconds);
            // The check is made after floor, as whole seconds are what must fit: at least -2^31
            // and strictly below 2^31.
            EXPECT_LT(std::floor(t), 2147483648.0f);
            EXPECT_GE(std::floor(t), -2147483648.0f);
        }
    }
}

// An FOV, Near or Far that gives no perspective projection would leave
// every frame black: such values get the built-in ones, the FOV on its own,
// Near and Far together.
TEST_F(LevelParamsTest, CameraValuesThatGiveNoProjectionGetTheBuiltInOnes) {
    // 90 degrees in radians, the built-in FOV; the table's texts give degrees.
    const float kFov = 1.5707964f;
    const struct {
        const char* text;
        float fov, nearZ, farZ;
    } cases[] = {
        {"FOV=0", kFov, 2.0f, 200.0f},
        {"FOV=180", kFov, 2.0f, 200.0f},
        {"FOV=-30", kFov, 2.0f, 200.0f},
        {"FOV=500", kFov, 2.0f, 200.0f},
        {"FOV=1e-44", kFov, 2.0f, 200.0f},  // a scale of 1 / tan(0): infinite
        {"FOV=nan", kFov, 2.0f, 200.0f},    // no number: 0
        {"Near=0", kFov, 2.0f, 200.0f},
        {"Near=-1", kFov, 2.0f, 200.0f},
        {"Far=0", kFov, 2.0f, 200.0f},
        {"Near=10\nFar=5", kFov, 2.0f, 200.0f},
        {"Near=5\nFar=5", kFov, 2.0f, 200.0f},
        {"Near=300", kFov, 2.0f, 200.0f},          // beyond the far plane kept from before
        {"Near=2\nFar=1e39", kFov, 2.0f, 200.0f},  // Near x Far leaves the float range
        {"FOV=0\nNear=0\nFar=0", kFov, 2.0f, 200.0f},
        // Values that give a projection are kept.
        {"FOV=60\nNear=0.5\nFar=1000", 1.0471976f, 0.5f, 1000.0f},
        {"FOV=179\nNear=0.001\nFar=0.002", 3.1241393f, 0.001f, 0.002f},
        {"Near=1\nFar=1e39", kFov, 1.0f, FLT_MAX},
        {"FOV=0\nNear=1\nFar=50", kFov, 1.0f, 50.0f},
        {"FOV=45\nFar=0", 0.7853982f, 2.0f, 200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows that set just one of Near and Far are judged against the built-in other one.
        // Near=300 fails because Far is 200, so a Far left by an earlier row could change the
        // result.
        LevelParams = LevelParamValues{};
        Read(std::string("[Camera]\n") + c.text + "\n");
        // The FOV goes through a conversion from degrees and may differ in the last bits; Near and
        // Far are stored as read, so they are compared exactly.
        EXPECT_FLOAT_EQ(LevelParams.Camera.FOV, c.fov);
        EXPECT_EQ(LevelParams.Camera.Near, c.nearZ);
        EXPECT_EQ(LevelParams.Camera.Far, c.farZ);
    }
    // A value kept from the file before is one that worked.
    Read("[Camera]\nNear=5\nFar=500\n");
    // Near=5 from the previous file is valid by itself, yet it is replaced as well: the pair is
    // mended as a whole, which gives 2 and 200 instead of 5 and 200.
    Read("[Camera]\nFar=0\n");
    EXPECT_EQ(LevelParams.Camera.Near, 2.0f);
    EXPECT_EQ(LevelParams.Camera.Far, 200.0f);
}

// A folder or a FIFO by the file's name counts as no file. Read in a child:
// an open that waits for a FIFO's writer never returns, and a folder handed
// to the INI loader asks for an allocation of 2^63 bytes.
TEST_F(LevelParamsTest, PathsThatAreNoRegularFileCountAsEmpty) {
    const struct {
        const char* name;
        // The ASSERT macros return from the function that contains them, so these makers have to
        // return void.
        void (*make)(const std::string& path);
    } cases[] = {
        {"a folder", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / "Level1.ini").string();
        // Both cases use the same path, so the folder from the first has to go before the FIFO can
        // be made.
        fs::remove_all(path);
        c.make(path);
        const ChildOutcome outcome = RunInChild([&]() {
            // The two values tell an empty read from no read at all: TimeLimit has to change from
            // 1 to 900 while Restore has to stay at 33.
            LevelParams.World.TimeLimit = 1.0f;
            LevelParams.Banana.Restore = 33.0f;
            ReadLevelParams(path.c_str());
            // Every key missing: text defaults given, the rest kept.
            return LevelParams.World.TimeLimit == 900.0f && LevelParams.Banana.Restore == 33.0f ? 0 : 1;
        });
        // Checked first and fatally, since a child that never finished has no exit to judge. The
        // next two checks separate a reader that brought the process down from one that returned
        // with wrong values, which gives status 1.
        ASSERT_TRUE(outcome.finished) << "the read never ended";
        EXPECT_TRUE(outcome.exited) << "the reader ended the process";
        EXPECT_EQ(outcome.status, 0);
    }
}

}  // namespace
