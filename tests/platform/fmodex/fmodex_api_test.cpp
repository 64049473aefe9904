// The sound library stand-in on OpenAL's null device: results, sound files,
// defaults, channel handles and their lifetimes.
#include <fmod.hpp>
#include <fmod_errors.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <thread>

#include "FifoProbe.h"
#include "audio_fixtures.h"

using audiotest::TempDir;
using audiotest::Tone;

namespace {

// Gives each test a running system of its own and a folder with a short mono WAV and a long stereo
// tone as WAV and MP3. TearDown releases the system before dir_ is destroyed, so streams are
// closed before their files are deleted.
class FmodexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FMOD_System_Create(&system_), FMOD_OK);
        // With 32 channels the valid explicit channel indexes are 0 to 31, which
        // PlaySoundArguments relies on.
        ASSERT_EQ(system_->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        Tone shortTone;
        shortTone.seconds = 0.05;
        ASSERT_TRUE(audiotest::WriteWav(dir_.File("short.wav"), shortTone));
        Tone longTone;
        // Two seconds leave room for a test to find an unlooped play still running when it checks
        // it.
        longTone.seconds = 2.0;
        longTone.amplitude = {0.5, 0.25};
        ASSERT_TRUE(audiotest::WriteWav(dir_.File("long.wav"), longTone));
        ASSERT_TRUE(audiotest::WriteMp3(dir_.File("long.mp3"), longTone));
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when system_ may still be null. Sounds that a
        // test leaves unreleased go with the system.
        if (system_) {
            EXPECT_EQ(system_->release(), FMOD_OK);
        }
    }
    // A failure is recorded but does not stop the test, so the caller can get a null pointer back.
    FMOD::Sound* Make(const std::string& name, FMOD_MODE mode) {
        FMOD::Sound* s = nullptr;
        EXPECT_EQ(system_->createSound(dir_.File(name).c_str(), mode, nullptr, &s), FMOD_OK) << name;
        return s;
    }
    // Checks on each call that the result and the flag agree: FMOD_OK goes with true, and an error
    // with false. The flag starts as true, so an isPlaying that fails without writing to it is
    // caught as well.
    static bool Playing(FMOD::Channel* ch) {
        bool playing = true;
        FMOD_RESULT r = ch->isPlaying(&playing);
        EXPECT_EQ(r == FMOD_OK, playing);
        return playing;
    }

    TempDir dir_;
    FMOD::System* system_ = nullptr;
};

TEST(FmodexSystem, CreateAndInitResults) {
    EXPECT_EQ(FMOD_System_Create(nullptr), FMOD_ERR_INVALID_PARAM);
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD_System_Create(&s), FMOD_OK);
    ASSERT_NE(s, nullptr);

    // Calls before init.
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* ch = nullptr;
    const FMOD_VECTOR v{0, 0, 0};
    EXPECT_EQ(s->update(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(s->createSound("any.wav", FMOD_DEFAULT, nullptr, &sound), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(s->set3DListenerAttributes(0, &v, &v, nullptr, nullptr), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(s->playSound(FMOD_CHANNEL_FREE, nullptr, false, &ch), FMOD_ERR_UNINITIALIZED);
    // Closing a system that was never started is no error, and it leaves the system fit for the
    // init calls below.
    EXPECT_EQ(s->close(), FMOD_OK);

    struct Case {
        int channels;
        FMOD_INITFLAGS flags;
        void* extra;
        FMOD_RESULT expected;
    };
    int dummy = 0;
    // Each row spoils one argument: the channel count, the flags or the extra driver data. A
    // refused init must leave the system unstarted, or the good init after the loop would return
    // FMOD_ERR_INITIALIZED.
    const Case bad[] = {
        {0, FMOD_INIT_NORMAL, nullptr, FMOD_ERR_INVALID_PARAM},
        {-5, FMOD_INIT_NORMAL, nullptr, FMOD_ERR_INVALID_PARAM},
        {4094, FMOD_INIT_NORMAL, nullptr, FMOD_ERR_INVALID_PARAM},
        {32, 0x100u, nullptr, FMOD_ERR_INVALID_PARAM},
        {32, FMOD_INIT_NORMAL, &dummy, FMOD_ERR_INVALID_PARAM},
    };
    for (const Case& c : bad) EXPECT_EQ(s->init(c.channels, c.flags, c.extra), c.expected) << c.channels;

    EXPECT_EQ(s->init(310, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // A second init is refused and the running system carries on, as the update after it shows.
    EXPECT_EQ(s->init(310, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(s->update(), FMOD_OK);
    // A closed system can start again.
    EXPECT_EQ(s->close(), FMOD_OK);
    EXPECT_EQ(s->update(), FMOD_ERR_UNINITIALIZED);
    // The restart uses another channel count and another flag, so neither is fixed by the first
    // init.
    EXPECT_EQ(s->init(8, FMOD_INIT_3D_RIGHTHANDED, nullptr), FMOD_OK);
    EXPECT_EQ(s->release(), FMOD_OK);
}

TEST(FmodexErrors, EveryResultHasItsOwnText) {
    std::set<std::string> texts;
    // Walks the result codes as consecutive numbers from FMOD_OK, which is 0, to the last one used
    // here. The set drops duplicates, so two codes sharing one text would leave it one entry short
    // of the expected size.
    for (int r = FMOD_OK; r <= FMOD_ERR_UNINITIALIZED; ++r) texts.insert(FMOD_ErrorString(static_cast<FMOD_RESULT>(r)));
    EXPECT_EQ(texts.size(), size_t(FMOD_ERR_UNINITIALIZED) + 1);
}

// Tells the kinds of failure apart: a path that does not exist is FMOD_ERR_FILE_NOTFOUND, a folder
// or an empty file is FMOD_ERR_FILE_BAD, and contents that cannot be played, four channels
// included, are FMOD_ERR_FORMAT.
TEST_F(FmodexTest, CreateSoundResults) {
    Tone quad;
    quad.amplitude = {0.5, 0.5, 0.5, 0.5};
    ASSERT_TRUE(audiotest::WriteWav(dir_.File("quad.wav"), quad));
    ASSERT_TRUE(audiotest::WriteText(dir_.File("empty.wav"), ""));
    ASSERT_TRUE(audiotest::WriteText(dir_.File("text.wav"), "this is not a sound file at all"));
    // The explicit length matters because the bytes include zeros. Without it the string would end
    // at the first zero, after five bytes instead of 16. The two MP3 fragments below need it for
    // the same reason.
    ASSERT_TRUE(audiotest::WriteText(dir_.File("header.wav"), std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)));
    ASSERT_TRUE(audiotest::WriteText(dir_.File("sync.mp3"), std::string("\xFF\xFB\x90\x00 and then nothing", 20)));
    ASSERT_TRUE(audiotest::WriteText(dir_.File("tag.mp3"), std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)));
    struct Case {
        const char* name;
        FMOD_MODE mode;
        FMOD_RESULT expected;
    };
    const Case cases[] = {
        {"short.wav", FMOD_DEFAULT, FMOD_OK},
        {"long.wav", FMOD_3D | FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, FMOD_OK},
        {"long.mp3", FMOD_CREATESTREAM, FMOD_OK},
        {"long.mp3", FMOD_3D, FMOD_OK},
        {"missing.wav", FMOD_DEFAULT, FMOD_ERR_FILE_NOTFOUND},
        {"missing.wav", FMOD_CREATESTREAM, FMOD_ERR_FILE_NOTFOUND},
        {"nofolder/x.wav", FMOD_DEFAULT, FMOD_ERR_FILE_NOTFOUND},
        {"", FMOD_DEFAULT, FMOD_ERR_FILE_BAD},  // the folder itself
        {"empty.wav", FMOD_DEFAULT, FMOD_ERR_FILE_BAD},
        {"text.wav", FMOD_DEFAULT, FMOD_ERR_FORMAT},
        {"header.wav", FMOD_CREATESTREAM, FMOD_ERR_FORMAT},
        {"sync.mp3", FMOD_CREATESTREAM, FMOD_ERR_FORMAT},
        {"tag.mp3", FMOD_DEFAULT, FMOD_ERR_FORMAT},
        {"quad.wav", FMOD_DEFAULT, FMOD_ERR_FORMAT},
        {"short.wav", 0x4000u, FMOD_ERR_INVALID_PARAM},
    };
    // Counted after the test files are written and before the first createSound, so the comparison
    // after the loop covers every row of the table.
    const int filesBefore = audiotest::OpenFileCount();
    for (const Case& c : cases) {
        // Starts as a non-null pointer so that the null check below proves createSound cleared it
        // on failure. A null start would pass even if nothing had been written.
        FMOD::Sound* s = reinterpret_cast<FMOD::Sound*>(&dir_);
        EXPECT_EQ(system_->createSound(dir_.File(c.name).c_str(), c.mode, nullptr, &s), c.expected) << c.name;
        if (c.expected != FMOD_OK) {
            EXPECT_EQ(s, nullptr) << c.name;
        } else if (s) {
            EXPECT_EQ(s->release(), FMOD_OK);
        }
    }
    EXPECT_EQ(audiotest::OpenFileCount(), filesBefore) << "a failed or released sound left a file open";
    FMOD::Sound* s = nullptr;
    EXPECT_EQ(system_->createSound(nullptr, FMOD_DEFAULT, nullptr, &s), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system_->createSound("x.wav", FMOD_DEFAULT, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
}

// A FIFO named as a sound is refused at once, for a sample and for a stream,
// instead of waiting in the open for a writer.
TEST_F(FmodexTest, AFifoNamedAsASoundIsRefusedWithoutWaiting) {
    FifoProbe fifo(dir_.File("pipe.wav"));
    ASSERT_TRUE(fifo.Made());
    for (FMOD_MODE mode : {FMOD_DEFAULT, FMOD_CREATESTREAM}) {
        FMOD::Sound* s = nullptr;
        // Starts as FMOD_OK so that the check for FMOD_ERR_FILE_BAD fails if the call never stored
        // its result.
        FMOD_RESULT result = FMOD_OK;
        EXPECT_TRUE(fifo.ReturnsWithoutBlocking([&] {
            result = system_->createSound(fifo.Path().c_str(), mode, nullptr, &s);
        })) << mode;
        EXPECT_EQ(result, FMOD_ERR_FILE_BAD) << mode;
        EXPECT_EQ(s, nullptr) << mode;
    }
}

TEST_F(FmodexTest, StreamKeepsItsFileOpenUntilReleased) {
    const int before = audiotest::OpenFileCount();
    FMOD::Sound* stream = Make("long.mp3", FMOD_CREATESTREAM);
    FMOD::Sound* whole = Make("long.wav", FMOD_DEFAULT);
    // Two sounds exist but one more file is open: the stream reads on from its file, while the
    // other sound was loaded whole and has closed its own.
    EXPECT_EQ(audiotest::OpenFileCount(), before + 1);
    EXPECT_EQ(stream->release(), FMOD_OK);
    EXPECT_EQ(audiotest::OpenFileCount(), before);
    EXPECT_EQ(whole->release(), FMOD_OK);
}

TEST_F(FmodexTest, Defaults) {
    FMOD::Sound* s = Make("short.wav", FMOD_DEFAULT);
    // The starting values differ from the expected defaults, so an output that getDefaults leaves
    // unwritten shows up.
    float frequency = 0, volume = 0, pan = 5;
    int priority = -1;
    ASSERT_EQ(s->getDefaults(&frequency, &volume, &pan, &priority), FMOD_OK);
    EXPECT_EQ(frequency, 44100.0f);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_EQ(priority, 128);
    // Each output is optional, even all four at once.
    EXPECT_EQ(s->getDefaults(nullptr, nullptr, nullptr, nullptr), FMOD_OK);

    // The volume 2 is stored as 1 and the pan -3 as -1. The priority 0 is valid, while the table
    // below has -1 and 257 refused.
    EXPECT_EQ(s->setDefaults(22050.0f, 2.0f, -3.0f, 0), FMOD_OK);  // volume and pan clamp
    ASSERT_EQ(s->getDefaults(&frequency, &volume, &pan, &priority), FMOD_OK);
    EXPECT_EQ(frequency, 22050.0f);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(pan, -1.0f);
    EXPECT_EQ(priority, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float frequency, volume, pan;
        int priority;
    };
    // One value is wrong in each row. NaN is refused rather than clamped, and a frequency has to
    // be above zero.
    const Case bad[] = {{0.0f, 1, 0, 128},    {-1.0f, 1, 0, 128}, {nan, 1, 0, 128},  {44100, nan, 0, 128},
                        {44100, 1, nan, 128}, {44100, 1, 0, -1},  {44100, 1, 0, 257}};
    for (const Case& c : bad)
        EXPECT_EQ(s->setDefaults(c.frequency, c.volume, c.pan, c.priority), FMOD_ERR_INVALID_PARAM);
    // The rows with a good frequency of 44100 matter here: had it been stored before the other
    // arguments were checked, 22050 would be gone.
    ASSERT_EQ(s->getDefaults(&frequency, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(frequency, 22050.0f) << "a refused setDefaults changed nothing";
}

TEST_F(FmodexTest, PlaySoundArguments) {
    FMOD::Sound* s = Make("short.wav", FMOD_DEFAULT);
    FMOD::Channel* ch = nullptr;
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_FREE, nullptr, false, &ch), FMOD_ERR_INVALID_PARAM);
    // FMOD_CHANNEL_REUSE reads the old handle through this pointer, so null is refused.
    // FMOD_CHANNEL_FREE just writes to it and accepts null below.
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, s, false, nullptr), FMOD_ERR_INVALID_PARAM);
    // 32 is one past the last channel, and 31 is accepted further down. The value -3 lies below
    // the two special indexes, FMOD_CHANNEL_FREE (-1) and FMOD_CHANNEL_REUSE (-2).
    EXPECT_EQ(system_->playSound(static_cast<FMOD_CHANNELINDEX>(32), s, false, &ch), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system_->playSound(static_cast<FMOD_CHANNELINDEX>(-3), s, false, &ch), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(ch, nullptr);
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_FREE, s, true, nullptr), FMOD_OK);  // no handle wanted
    EXPECT_EQ(system_->playSound(static_cast<FMOD_CHANNELINDEX>(31), s, true, &ch), FMOD_OK);
    // The play was started paused, and a paused play still counts as playing.
    EXPECT_TRUE(Playing(ch));

    // A sound of another system is not this system's to play.
    FMOD::System* other = nullptr;
    ASSERT_EQ(FMOD_System_Create(&other), FMOD_OK);
    ASSERT_EQ(other->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound* foreign = nullptr;
    ASSERT_EQ(other->createSound(dir_.File("short.wav").c_str(), FMOD_DEFAULT, nullptr, &foreign), FMOD_OK);
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_FREE, foreign, false, &ch), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(other->release(), FMOD_OK);
    // The pointer outlived its sound, and the call on it has to answer with an error instead of
    // reaching into the released system.
    EXPECT_EQ(foreign->release(), FMOD_ERR_INVALID_HANDLE) << "released with its system";
}

// Ends five plays in five ways: by stop, by running out as a sample and as a stream, by release of
// the sound, and by replacement. The loop at the end then holds all five handles to the same rule,
// that each call is refused.
TEST_F(FmodexTest, HandleEndsWithItsPlay) {
    FMOD::Sound* loop = Make("long.wav", FMOD_LOOP_NORMAL);
    FMOD::Sound* shortSound = Make("short.wav", FMOD_DEFAULT);
    FMOD::Sound* shortStream = Make("short.wav", FMOD_CREATESTREAM);
    FMOD::Channel* stopped = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, loop, false, &stopped), FMOD_OK);
    EXPECT_TRUE(Playing(stopped));
    EXPECT_EQ(stopped->stop(), FMOD_OK);

    // A play that runs out ends its handle with no update call.
    FMOD::Channel* ended = nullptr;
    FMOD::Channel* endedStream = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, shortSound, false, &ended), FMOD_OK);
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, shortStream, false, &endedStream), FMOD_OK);
    // Waits at most 200 times 10 ms, or 2 s, for sounds of 0.05 s. Polling stops early once both
    // plays are over, and a play that does not end fails in the final loop.
    for (int i = 0; i < 200 && (Playing(ended) || Playing(endedStream)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // A play whose sound was released.
    FMOD::Sound* doomed = Make("long.wav", FMOD_DEFAULT);
    FMOD::Channel* orphan = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, doomed, false, &orphan), FMOD_OK);
    ASSERT_EQ(doomed->release(), FMOD_OK);

    // A paused play that is replaced through its handle.
    FMOD::Channel* replaced = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, loop, true, &replaced), FMOD_OK);
    // FMOD_CHANNEL_REUSE reads this variable and then overwrites it with the new handle, so the
    // old handle is kept apart in replaced for the checks below.
    FMOD::Channel* replacement = replaced;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, loop, false, &replacement), FMOD_OK);
    EXPECT_NE(replacement, replaced);
    EXPECT_TRUE(Playing(replacement));

    const FMOD_VECTOR v{1, 2, 3};
    for (FMOD::Channel* h : {stopped, ended, endedStream, orphan, replaced}) {
        EXPECT_FALSE(Playing(h));
        EXPECT_EQ(h->stop(), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(h->setPaused(false), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(h->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(h->set3DAttributes(&v, &v), FMOD_ERR_INVALID_HANDLE);
    }
    EXPECT_TRUE(Playing(replacement)) << "calls on stale handles touched the channel's new play";
}

// With a handle whose play is over, or with null, FMOD_CHANNEL_REUSE has no channel to take over
// and acts like FMOD_CHANNEL_FREE. That both plays run at the end shows that the null case did not
// take the channel of the first.
TEST_F(FmodexTest, ReuseOfAnEndedHandleTakesAFreeChannel) {
    FMOD::Sound* s = Make("long.wav", FMOD_DEFAULT);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    ASSERT_EQ(ch->stop(), FMOD_OK);
    FMOD::Channel* again = ch;
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, s, false, &again), FMOD_OK);
    EXPECT_TRUE(Playing(again));
    FMOD::Channel* fromNull = nullptr;
    EXPECT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, s, false, &fromNull), FMOD_OK);
    EXPECT_TRUE(Playing(fromNull));
    EXPECT_TRUE(Playing(again));
}

// Playing a stream again ends its earlier play, so s1 dies as s2 starts. A sound loaded whole has
// no such limit, and w1 and w2 run side by side.
TEST_F(FmodexTest, StreamPlaysOnOneChannelAtATime) {
    FMOD::Sound* stream = Make("long.mp3", FMOD_CREATESTREAM);
    FMOD::Sound* whole = Make("long.wav", FMOD_DEFAULT);
    FMOD::Channel *s1 = nullptr, *s2 = nullptr, *w1 = nullptr, *w2 = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, stream, false, &s1), FMOD_OK);
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, stream, false, &s2), FMOD_OK);
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, whole, false, &w1), FMOD_OK);
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, whole, false, &w2), FMOD_OK);
    EXPECT_FALSE(Playing(s1));
    EXPECT_TRUE(Playing(s2));
    EXPECT_TRUE(Playing(w1));
    EXPECT_TRUE(Playing(w2));
}

// c2 plays a flat sound and c3 one made with FMOD_3D. Position calls are accepted for c3 alone,
// where a null vector is allowed but a NaN or an infinity in either vector is refused.
TEST_F(FmodexTest, ChannelCallArguments) {
    FMOD::Sound* flat = Make("long.wav", FMOD_DEFAULT);
    FMOD::Sound* placed = Make("long.wav", FMOD_3D);
    FMOD::Channel *c2 = nullptr, *c3 = nullptr;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, flat, false, &c2), FMOD_OK);
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_FREE, placed, true, &c3), FMOD_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FMOD_VECTOR ok{1, 0, 2}, bad{0, nan, 0}, inf{std::numeric_limits<float>::infinity(), 0, 0};
    EXPECT_EQ(c2->set3DAttributes(&ok, &ok), FMOD_ERR_NEEDS3D);
    EXPECT_EQ(c3->set3DAttributes(&ok, &ok), FMOD_OK);
    EXPECT_EQ(c3->set3DAttributes(&ok, nullptr), FMOD_OK);
    EXPECT_EQ(c3->set3DAttributes(nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(c3->set3DAttributes(&bad, &ok), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(c3->set3DAttributes(&ok, &inf), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(c2->setVolume(nan), FMOD_ERR_INVALID_PARAM);
    // Volumes out of range are accepted, unlike NaN, which the line before has refused.
    EXPECT_EQ(c2->setVolume(7.0f), FMOD_OK);
    EXPECT_EQ(c2->setVolume(-1.0f), FMOD_OK);
    EXPECT_EQ(c3->setPaused(false), FMOD_OK);
    EXPECT_EQ(c3->setPaused(true), FMOD_OK);
    EXPECT_EQ(c3->setPaused(true), FMOD_OK);
    EXPECT_TRUE(Playing(c3)) << "a paused play goes on";
    EXPECT_EQ(c3->isPlaying(nullptr), FMOD_ERR_INVALID_PARAM);

    const FMOD_VECTOR fwd{0, 0, 1}, up{0, 1, 0}, zero{0, 0, 0};
    EXPECT_EQ(system_->set3DListenerAttributes(0, &ok, &ok, &fwd, &up), FMOD_OK);
    // Each listener vector may be left out, but forward and up belong together: the last check
    // gives forward without up and is refused. So are a forward vector of length zero and a
    // listener index other than 0.
    EXPECT_EQ(system_->set3DListenerAttributes(0, nullptr, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(system_->set3DListenerAttributes(1, &ok, &ok, &fwd, &up), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system_->set3DListenerAttributes(0, &bad, nullptr, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system_->set3DListenerAttributes(0, nullptr, nullptr, &zero, &up), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system_->set3DListenerAttributes(0, nullptr, nullptr, &fwd, nullptr), FMOD_ERR_INVALID_PARAM);
}

TEST(FmodexChannels, BusyChannelsAreTakenLeastImportantAndOldestFirst) {
    TempDir dir;
    Tone tone;
    tone.seconds = 1.0;
    ASSERT_TRUE(audiotest::WriteWav(dir.File("t.wav"), tone));
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD_System_Create(&s), FMOD_OK);
    // Two channels are enough to make each play after the second compete for one.
    ASSERT_EQ(s->init(2, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound *normal = nullptr, *important = nullptr;
    ASSERT_EQ(s->createSound(dir.File("t.wav").c_str(), FMOD_LOOP_NORMAL, nullptr, &normal), FMOD_OK);
    ASSERT_EQ(s->createSound(dir.File("t.wav").c_str(), FMOD_LOOP_NORMAL, nullptr, &important), FMOD_OK);
    // A lower number is more important: this sound has 10, and the other keeps the default of 128.
    ASSERT_EQ(important->setDefaults(44100, 1, 0, 10), FMOD_OK);
    FMOD::Channel *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, important, false, &a), FMOD_OK);
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, normal, false, &b), FMOD_OK);
    // Both channels are busy with priorities 10 and 128. The new play, also 128, may replace an
    // equal but not a more important one, so b ends and a goes on.
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, normal, false, &c), FMOD_OK);  // takes b's channel
    bool playing = false;
    EXPECT_EQ(a->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(b->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(c->isPlaying(&playing), FMOD_OK);
    // With both channels more important than the new sound, it gets none.
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, important, false, &d), FMOD_OK);  // takes c's
    // Both channels now hold plays of priority 10, and the new one has 200, so there is nothing it
    // may replace. playSound fails, and the null check below shows that it also clears the handle
    // passed in.
    ASSERT_EQ(normal->setDefaults(44100, 1, 0, 200), FMOD_OK);
    EXPECT_EQ(s->playSound(FMOD_CHANNEL_FREE, normal, false, &b), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(d->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(s->release(), FMOD_OK);
}

TEST(FmodexChannels, HandlesOutliveTheirSystem) {
    TempDir dir;
    Tone tone;
    ASSERT_TRUE(audiotest::WriteWav(dir.File("t.wav"), tone));
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD_System_Create(&s), FMOD_OK);
    ASSERT_EQ(s->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(s->createSound(dir.File("t.wav").c_str(), FMOD_CREATESTREAM, nullptr, &sound), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(s->playSound(FMOD_CHANNEL_FREE, sound, false, &ch), FMOD_OK);
    // Counted while the stream is playing, so its file is included, and the system's release has
    // to bring the count down by exactly one.
    const int files = audiotest::OpenFileCount();
    EXPECT_EQ(s->release(), FMOD_OK);
    EXPECT_EQ(audiotest::OpenFileCount(), files - 1) << "the system's release closed the stream's file";
    EXPECT_EQ(ch->stop(), FMOD_ERR_INVALID_HANDLE);
    // Starts as true to show that isPlaying writes false even when it refuses the handle.
    bool playing = true;
    EXPECT_EQ(ch->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);

    // A new system whose channels take the same slots does not answer old handles.
    FMOD::System* t = nullptr;
    ASSERT_EQ(FMOD_System_Create(&t), FMOD_OK);
    ASSERT_EQ(t->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // This sound loops, so the fresh play cannot run out before the last check on it.
    ASSERT_EQ(t->createSound(dir.File("t.wav").c_str(), FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
    FMOD::Channel* fresh = nullptr;
    ASSERT_EQ(t->playSound(FMOD_CHANNEL_FREE, sound, false, &fresh), FMOD_OK);
    EXPECT_EQ(ch->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(fresh->isPlaying(&playing), FMOD_OK);
    EXPECT_EQ(t->release(), FMOD_OK);
}

// A stopped handle stays refused however many plays its channel has had
// since: it never names a later play again, so it cannot move or stop that
// play, and a REUSE play on it takes a free channel, not that one. 2^17 plays
// on one channel, each ending the one before.
TEST_F(FmodexTest, StaleHandleStaysRefusedAfterManyPlaysOnItsChannel) {
    FMOD::Sound* loop = Make("long.wav", FMOD_3D | FMOD_LOOP_NORMAL);
    FMOD::Channel* stale = nullptr;
    ASSERT_EQ(system_->playSound(static_cast<FMOD_CHANNELINDEX>(0), loop, false, &stale), FMOD_OK);
    ASSERT_EQ(stale->stop(), FMOD_OK);
    FMOD::Channel* live = nullptr;
    // 131072 plays. A handle with a 16-bit play count would repeat after 65536 of them, and one
    // with 17 bits on the very last, so the loop catches both.
    constexpr int kPlays = 1 << 17;
    for (int i = 0; i < kPlays; ++i) {
        // Naming index 0 puts each play on the channel the stopped handle came from.
        // FMOD_CHANNEL_FREE could choose another one while the last play still holds channel 0.
        ASSERT_EQ(system_->playSound(static_cast<FMOD_CHANNELINDEX>(0), loop, true, &live), FMOD_OK) << i;
        ASSERT_NE(live, stale) << "after " << i + 1 << " plays the stopped handle names channel 0's play again";
    }
    ASSERT_EQ(live->setPaused(false), FMOD_OK);
    const FMOD_VECTOR far{100, 0, 0};
    EXPECT_EQ(stale->set3DAttributes(&far, nullptr), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stale->setPaused(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stale->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(Playing(stale));
    // A copy, because playSound overwrites the handle it is given. That live still plays
    // afterwards shows the new play went to another channel.
    FMOD::Channel* reused = stale;
    ASSERT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, loop, false, &reused), FMOD_OK);
    EXPECT_NE(reused, live);
    EXPECT_TRUE(Playing(live)) << "calls on the stale handle ended channel 0's play";
    EXPECT_TRUE(Playing(reused));
    // Nor is a pointer of the caller's taken for a handle.
    int notAHandle = 0;
    EXPECT_EQ(reinterpret_cast<FMOD::Channel*>(&notAHandle)->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(Playing(live));
}

// Systems that are never released, one with a stream playing and one that
// was closed and started again, give back their OpenAL devices and contexts
// as the process ends. OpenAL says on standard error when it finds one left
// open.
TEST(FmodexSystem, ProcessEndClosesEverySystemLeftOpen) {
    // A plain fork copies just the calling thread, which does not suit a library with threads of
    // its own. In this style the child runs the test program anew and comes to the EXPECT_EXIT
    // below by itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    Tone tone;
    tone.seconds = 2.0;
    ASSERT_TRUE(audiotest::WriteWav(dir.File("t.wav"), tone));
    auto startTwo = [&] {
        static FMOD::System *a = nullptr, *b = nullptr;  // kept to the end, as the game keeps its system
        if (FMOD_System_Create(&a) != FMOD_OK || a->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return false;
        if (FMOD_System_Create(&b) != FMOD_OK || b->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return false;
        // Closing and starting b again gives it a second device in its lifetime, so the exit has
        // to close the one from the restart.
        if (b->close() != FMOD_OK || b->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return false;
        FMOD::Sound* s = nullptr;
        FMOD::Channel* ch = nullptr;
        return a->createSound(dir.File("t.wav").c_str(), FMOD_CREATESTREAM, nullptr, &s) == FMOD_OK &&
               a->playSound(FMOD_CHANNEL_FREE, s, false, &ch) == FMOD_OK;
    };
    // std::exit runs the exit handlers and the destructors of static objects, which is where the
    // closing has to happen. Exit code 2 means that the setup failed, and the matcher searches the
    // child's standard error for OpenAL's message.
    EXPECT_EXIT(std::exit(startTwo() ? 0 : 2), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("not closed")));
}

// Each turn releases its sound while it is playing, which ends the play and leaves ch stale, so
// the next FMOD_CHANNEL_REUSE starts on a free channel. One file left open per turn would add up
// to 2000 by the final count.
TEST_F(FmodexTest, RepeatedPlaysHoldNoFilesOrSounds) {
    FMOD::Channel* ch = nullptr;
    const int files = audiotest::OpenFileCount();
    for (int i = 0; i < 2000; ++i) {
        FMOD::Sound* s = nullptr;
        ASSERT_EQ(system_->createSound(dir_.File("short.wav").c_str(), FMOD_3D | FMOD_CREATESTREAM, nullptr, &s),
                  FMOD_OK);
        ASSERT_EQ(system_->playSound(FMOD_CHANNEL_REUSE, s, false, &ch), FMOD_OK);
        ASSERT_EQ(s->release(), FMOD_OK);
    }
    EXPECT_EQ(audiotest::OpenFileCount(), files);
}

}  // namespace
