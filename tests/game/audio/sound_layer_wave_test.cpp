// What the sound layer makes heard, measured from the file that OpenAL's wave
// writer fills: effects in 2D and 3D in the game's left-handed world, and the
// music, which goes on with no update calls (as in the menus).
#include <fmod.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

#include "game/audio/SoundLayer.h"
#include "game/config/Settings.h"
#include "platform/fmodex/audio_fixtures.h"

namespace {

using audiotest::Recording;
using audiotest::TempDir;
using audiotest::Tone;

struct WaveOutput {
    TempDir dir;
    std::string file = dir.File("out.wav");
    WaveOutput() { audiotest::UseWaveDevice(dir.File("alsoft.conf"), file); }
};
WaveOutput& Output() {
    static WaveOutput output;
    return output;
}
const bool kWaveDeviceChosen = (Output(), true);  // before OpenAL starts

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class SoundLayerWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tone tone;
        tone.seconds = 0.25;
        ASSERT_TRUE(audiotest::WriteWav(effect_, tone));
    }
    // Starts the sound system as the game does, runs body (which sleeps as long
    // as it wants to be heard), shuts the system down and reads the output.
    Recording Record(const std::function<void()>& body) {
        Recording rec;
        EXPECT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
        GameSoundSystem = SoundSystem::Instance();
        FillSoundNames();
        EXPECT_EQ(ResetListener(), kSoundOk);
        body();
        SoundSystem::Instance()->Shutdown();
        GameSoundSystem = nullptr;
        EXPECT_TRUE(audiotest::ReadWav(Output().file, &rec));
        EXPECT_EQ(rec.channels, 2);
        return rec;
    }

    TempDir dir_;
    std::string effect_ = dir_.File("effect.wav");
    FMOD::Channel* channel_ = nullptr;
};

TEST_F(SoundLayerWaveTest, EffectIn2DIsAudible) {
    Recording rec = Record([&] {
        EXPECT_EQ(EffectsPlayer.Play2D(&channel_, effect_.c_str(), true, false, true), kSoundOk);
        Sleep(0.4);
    });
    const double left = rec.Rms(0, 0, rec.Seconds()), right = rec.Rms(1, 0, rec.Seconds());
    EXPECT_GT(left, 0.05);
    EXPECT_NEAR(left, right, 0.1 * left);
}

TEST_F(SoundLayerWaveTest, ThreeDEffectIsHeardOnItsSideOfTheListener) {
    struct Case {
        const char* what;
        float heading;  // the listener faces (sin h, 0, cos h), as the hero does
        float sound[6];
        bool right;
    };
    const Case cases[] = {
        {"after ResetListener, at +x", -1.0f, {3, 0, 0, 0, 0, 0}, true},
        {"after ResetListener, at -x", -1.0f, {-3, 0, 0, 0, 0, 0}, false},
        {"heading a quarter turn (facing +x), at -z", 1.5707964f, {0, 0, -3, 0, 0, 0}, true},
        {"heading a quarter turn (facing +x), at +z", 1.5707964f, {0, 0, 3, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Recording rec = Record([&] {
            if (c.heading >= 0.0f) {
                EXPECT_EQ(
                    GameSoundSystem->UpdateListener(Vec3{0, 0, 0}, Vec3{0, 0, 0},
                                                    Vec3{std::sin(c.heading), 0, std::cos(c.heading)}, Vec3{0, 1, 0}),
                    kSoundOk);
            }
            EXPECT_EQ(EffectsPlayer.Play3D(&channel_, effect_.c_str(), true, false, true, 1.0f, c.sound), kSoundOk);
            Sleep(0.4);
        });
        const double left = rec.Rms(0, 0, rec.Seconds()), right = rec.Rms(1, 0, rec.Seconds());
        const double near = c.right ? right : left, far = c.right ? left : right;
        std::printf("%-44s RMS left %.4f right %.4f\n", c.what, left, right);
        EXPECT_GT(near, 0.02) << c.what;
        EXPECT_GT(near, 2.0 * far) << c.what << ": left " << left << ", right " << right;
    }
}

// The level music (a 2 s track, looping) for more than 10 s with no update
// call: heard without a gap across its loops at the settings' volume, silent
// while paused, heard again when resumed, at the volume it is given, and
// silent once stopped.
TEST_F(SoundLayerWaveTest, MusicPlaysWithoutUpdatesLoopsPausesResumesAndChangesVolume) {
    Tone tone;
    tone.seconds = 2.0;
    tone.frequency = 330.0;
    tone.amplitude = {0.6, 0.6};
    const std::string music = dir_.File("Level1.mp3");
    ASSERT_TRUE(audiotest::WriteMp3(music, tone));
    UserSettings.MusicVolume = 0.5f;
    struct Segment {
        const char* what;
        double seconds;
        float volume;  // 0: silent
        std::function<void()> atStart;
    };
    const Segment segments[] = {
        {"level music at MusicVolume 0.5", 4.5, 0.5f, [&] { PlayLevelMusic(music.c_str()); }},
        {"paused", 1.0, 0.0f, [&] { EXPECT_EQ(MusicChannel->setPaused(true), FMOD_OK); }},
        {"resumed at volume 1", 3.0, 1.0f,
         [&] {
             EXPECT_EQ(MusicPlayer.Resume(MusicChannel), kSoundOk);
             EXPECT_EQ(MusicPlayer.SetVolume(MusicChannel, 1.0f), kSoundOk);
         }},
        {"volume 0.25", 2.5, 0.25f, [&] { EXPECT_EQ(MusicPlayer.SetVolume(MusicChannel, 0.25f), kSoundOk); }},
        {"stopped", 0.6, 0.0f, [&] { StopMusic(); }},
    };
    double heard = 0.0;
    for (const Segment& s : segments) heard += s.volume > 0.0f ? s.seconds : 0.0;
    ASSERT_GE(heard, 10.0);

    Recording rec = Record([&] {
        Sleep(0.2);
        for (const Segment& s : segments) {
            s.atStart();
            Sleep(s.seconds);
        }
    });
    double t = rec.Onset(0.01);
    ASSERT_GE(t, 0.0) << "nothing was heard";
    // The level of the tone at volume 1 in the segment played at volume 1.
    double unit = 0.0, start = t;
    for (const Segment& s : segments) {
        if (s.volume == 1.0f) unit = rec.Rms(0, start + 0.2, start + s.seconds - 0.2);
        start += s.seconds;
    }
    ASSERT_GT(unit, 0.05);
    for (const Segment& s : segments) {
        const double from = t + 0.2, to = t + s.seconds - 0.2;  // away from the switches
        std::printf("%-32s %5.2f..%5.2f s  RMS left %.4f right %.4f (volume-1 level %.4f)\n", s.what, from, to,
                    rec.Rms(0, from, to), rec.Rms(1, from, to), unit);
        if (s.volume > 0.0f) {
            EXPECT_NEAR(rec.Rms(0, from, to) / unit, s.volume, 0.1 * s.volume) << s.what;
            EXPECT_NEAR(rec.Rms(1, from, to) / unit, s.volume, 0.1 * s.volume) << s.what;
            for (double w = from; w + 0.1 <= to; w += 0.1)
                EXPECT_GT(rec.Rms(0, w, w + 0.1), 0.7 * s.volume * unit) << s.what << ": gap at " << w - t << " s";
        } else {
            EXPECT_LT(rec.Rms(0, from, to), 0.002) << s.what;
            EXPECT_LT(rec.Rms(1, from, to), 0.002) << s.what;
        }
        t += s.seconds;
    }
}

TEST_F(SoundLayerWaveTest, MusicWithoutLoopingIsHeardOnce) {
    Tone tone;
    tone.seconds = 0.6;
    tone.amplitude = {0.6, 0.6};
    const std::string music = dir_.File("CodeVorlak.mp3");
    ASSERT_TRUE(audiotest::WriteMp3(music, tone));
    UserSettings.MusicVolume = 1.0f;
    bool playingAtEnd = true;
    Recording rec = Record([&] {
        PlayMusic(music.c_str(), false);
        Sleep(1.4);
        bool playing = false;
        playingAtEnd = MusicChannel->isPlaying(&playing) == FMOD_OK && playing;
    });
    EXPECT_FALSE(playingAtEnd) << "the channel ended by itself";
    const double t = rec.Onset(0.01);
    ASSERT_GE(t, 0.0);
    EXPECT_GT(rec.Rms(0, t + 0.1, t + 0.5), 0.1);
    EXPECT_LT(rec.Rms(0, t + 0.8, rec.Seconds()), 0.002);
}

}  // namespace
