// What the sound library stand-in makes heard, measured from the file that
// OpenAL's wave writer fills: 2D and 3D placement in left- and right-handed
// coordinates, the default roll-off, and streams fed with no update calls.
#include <fmod.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "audio_fixtures.h"

using audiotest::Recording;
using audiotest::TempDir;
using audiotest::Tone;

namespace {

// Every device of this program is the wave writer; set before OpenAL starts.
struct WaveOutput {
    // Declared before file, whose initializer calls dir.File: members are built in declaration
    // order, so swapping the two would use an unbuilt directory.
    TempDir dir;
    std::string file = dir.File("out.wav");
    WaveOutput() { audiotest::UseWaveDevice(dir.File("alsoft.conf"), file); }
};
// The static is built on the first call and shared by all recordings, so each run writes to the
// same path and has to be read before the next run starts.
WaveOutput& Output() {
    static WaveOutput output;
    return output;
}
// Initializing this constant calls Output() during start-up, before main runs a test, so the
// device is chosen before any system is created.
const bool kWaveDeviceChosen = (Output(), true);

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class FmodexWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tone tone;
        tone.seconds = 0.25;
        ASSERT_TRUE(audiotest::WriteWav(dir_.File("mono.wav"), tone));
        // Two amplitudes, one for each channel, make the second file stereo; the length of 0.25 s
        // carries over from the first.
        tone.amplitude = {0.5, 0.5};
        ASSERT_TRUE(audiotest::WriteWav(dir_.File("stereo.wav"), tone));
    }

    // Opens a system on the wave writer, runs play, lets it sound for seconds
    // without update calls, closes the device and reads what it wrote.
    Recording Record(FMOD_INITFLAGS flags, double seconds, const std::function<void(FMOD::System*)>& play) {
        // The checks here are EXPECT, because ASSERT needs a function returning void. The device
        // is released before the file is read, so that the writer has finished with it.
        Recording rec;
        FMOD::System* s = nullptr;
        EXPECT_EQ(FMOD_System_Create(&s), FMOD_OK);
        EXPECT_EQ(s->init(32, flags, nullptr), FMOD_OK);
        play(s);
        Sleep(seconds);
        EXPECT_EQ(s->release(), FMOD_OK);
        EXPECT_TRUE(audiotest::ReadWav(Output().file, &rec));
        EXPECT_EQ(rec.channels, 2);
        return rec;
    }

    // Starts the channel paused, so that a caller can place it before its first sample is heard.
    // Nothing sounds until the caller unpauses it.
    FMOD::Channel* Play(FMOD::System* s, const std::string& name, FMOD_MODE mode) {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(s->createSound(dir_.File(name).c_str(), mode, nullptr, &sound), FMOD_OK);
        FMOD::Channel* ch = nullptr;
        EXPECT_EQ(s->playSound(FMOD_CHANNEL_FREE, sound, true, &ch), FMOD_OK);
        return ch;
    }

    TempDir dir_;
};

TEST_F(FmodexWaveTest, TwoDSoundIsHeardInBothChannels) {
    for (const char* file : {"mono.wav", "stereo.wav"}) {
        Recording rec = Record(FMOD_INIT_NORMAL, 0.4, [&](FMOD::System* s) {
            EXPECT_EQ(Play(s, file, FMOD_DEFAULT)->setPaused(false), FMOD_OK);
        });
        // Measured over the whole recording, so start-up delay does not matter, but the silence
        // after the 0.25 s tone lowers both levels alike.
        const double left = rec.Rms(0, 0, rec.Seconds()), right = rec.Rms(1, 0, rec.Seconds());
        EXPECT_GT(left, 0.05) << file;
        EXPECT_NEAR(left, right, 0.1 * left) << file;
    }
}

TEST_F(FmodexWaveTest, ThreeDSoundIsHeardOnItsSide) {
    struct Case {
        const char* what;
        FMOD_INITFLAGS flags;
        FMOD_VECTOR listener, forward, sound;
        const char* file;
        // True when the right channel, index 1, must be the louder one.
        bool right;
    };
    const FMOD_VECTOR origin{0, 0, 0}, plusZ{0, 0, 1}, minusZ{0, 0, -1}, plusX{1, 0, 0};
    // With y up, the right-hand side is up x forward in left-handed coordinates and forward x up
    // in right-handed ones. Facing +x left-handed, y x x gives -z, so a sound at z -3 is on the
    // right. With the listener at x 10, a sound at x 5 lies at -5 from it and is heard left,
    // though its own x is positive.
    const Case cases[] = {
        {"left-handed, facing +z, sound at +x", FMOD_INIT_NORMAL, origin, plusZ, {3, 0, 0}, "mono.wav", true},
        {"left-handed, facing +z, sound at -x", FMOD_INIT_NORMAL, origin, plusZ, {-3, 0, 0}, "mono.wav", false},
        {"left-handed, facing +x, sound at -z", FMOD_INIT_NORMAL, origin, plusX, {0, 0, -3}, "mono.wav", true},
        {"left-handed, listener at x 10, sound at x 5",
         FMOD_INIT_NORMAL,
         {10, 0, 0},
         plusZ,
         {5, 0, 0},
         "mono.wav",
         false},
        {"left-handed, stereo file mixed to one point", FMOD_INIT_NORMAL, origin, plusZ, {3, 0, 0}, "stereo.wav", true},
        {"right-handed, facing -z, sound at +x", FMOD_INIT_3D_RIGHTHANDED, origin, minusZ, {3, 0, 0}, "mono.wav", true},
        {"right-handed, facing +z, sound at +x", FMOD_INIT_3D_RIGHTHANDED, origin, plusZ, {3, 0, 0}, "mono.wav", false},
    };
    for (const Case& c : cases) {
        Recording rec = Record(c.flags, 0.4, [&](FMOD::System* s) {
            const FMOD_VECTOR up{0, 1, 0}, still{0, 0, 0};
            EXPECT_EQ(s->set3DListenerAttributes(0, &c.listener, &still, &c.forward, &up), FMOD_OK);
            FMOD::Channel* ch = Play(s, c.file, FMOD_3D);
            EXPECT_EQ(ch->set3DAttributes(&c.sound, &still), FMOD_OK);
            EXPECT_EQ(ch->setPaused(false), FMOD_OK);
        });
        const double left = rec.Rms(0, 0, rec.Seconds()), right = rec.Rms(1, 0, rec.Seconds());
        const double near = c.right ? right : left, far = c.right ? left : right;
        // The floor keeps a ratio between two nearly silent channels from passing as placement.
        EXPECT_GT(near, 0.02) << c.what;
        EXPECT_GT(near, 2.0 * far) << c.what << ": left " << left << ", right " << right;
    }
}

TEST_F(FmodexWaveTest, DefaultRollOffIsInverseFromOneUnit) {
    // Straight ahead at distance d: gain min / (min + (d - min)) with min 1,
    // and full gain closer than 1.
    struct Case {
        float distance;
        double gain;
    };
    // At 4 the gain is 1 / (1 + 3) = 0.25. At 0.5 the bare formula would give 2, so that case
    // checks the clamp to 1. The entry with distance 1 must stay first, as its level becomes the
    // reference.
    const Case cases[] = {{1.0f, 1.0}, {0.5f, 1.0}, {4.0f, 0.25}, {16.0f, 1.0 / 16}};
    double reference = 0.0;
    for (const Case& c : cases) {
        Recording rec = Record(FMOD_INIT_NORMAL, 0.4, [&](FMOD::System* s) {
            FMOD::Channel* ch = Play(s, "mono.wav", FMOD_3D);
            // No listener is set in this test, so "ahead" relies on the default one standing at
            // the origin and facing +z.
            const FMOD_VECTOR ahead{0, 0, c.distance};
            EXPECT_EQ(ch->set3DAttributes(&ahead, nullptr), FMOD_OK);
            EXPECT_EQ(ch->setPaused(false), FMOD_OK);
        });
        const double level = rec.Rms(0, 0, rec.Seconds()) + rec.Rms(1, 0, rec.Seconds());
        EXPECT_NEAR(rec.Rms(0, 0, rec.Seconds()), rec.Rms(1, 0, rec.Seconds()), 0.1 * level) << "ahead is centred";
        if (reference == 0.0) reference = level;
        // The tolerance scales with the gain: at 16 units the ratio may differ from 0.0625 by
        // about 0.009.
        EXPECT_NEAR(level / reference, c.gain, 0.15 * c.gain) << "distance " << c.distance;
    }
}

TEST_F(FmodexWaveTest, StreamsAreFedWithoutUpdateCalls) {
    Tone tone;
    tone.seconds = 0.3;
    ASSERT_TRUE(audiotest::WriteMp3(dir_.File("short.mp3"), tone));
    // Looping: the 0.3 s file, far shorter than the 1.5 s played and than the
    // queue of decoded buffers, is heard without a gap.
    Recording rec = Record(FMOD_INIT_NORMAL, 1.5, [&](FMOD::System* s) {
        EXPECT_EQ(Play(s, "short.mp3", FMOD_CREATESTREAM | FMOD_LOOP_NORMAL)->setPaused(false), FMOD_OK);
    });
    // Later windows count from the first audible sample, so the device's start-up delay cannot
    // pass for a gap.
    double onset = rec.Onset(0.02);
    ASSERT_GE(onset, 0.0);
    const double level = rec.Rms(0, onset, onset + 1.2);
    EXPECT_GT(level, 0.1);
    // Windows start 0.05 s after the onset and step by 0.1 s, the last ending near 1.25 s. Half
    // the level means a quarter of the energy, so a dropout in a steady tone fails once it fills
    // about 75 ms of a window.
    for (double t = onset + 0.05; t + 0.1 <= onset + 1.3; t += 0.1)
        EXPECT_GT(rec.Rms(0, t, t + 0.1), 0.5 * level) << "gap at " << t - onset << " s";

    // Not looping: heard once, then silence.
    rec = Record(FMOD_INIT_NORMAL, 0.9, [&](FMOD::System* s) {
        EXPECT_EQ(Play(s, "short.mp3", FMOD_CREATESTREAM)->setPaused(false), FMOD_OK);
    });
    onset = rec.Onset(0.02);
    ASSERT_GE(onset, 0.0);
    EXPECT_GT(rec.Rms(0, onset + 0.05, onset + 0.25), 0.1);
    // The wait until 0.45 s leaves 0.15 s beyond the nominal 0.3 s for the padding MP3 coding
    // adds; a second pass of the file would still be sounding then.
    EXPECT_LT(rec.Rms(0, onset + 0.45, rec.Seconds()), 0.002);
}

}  // namespace
