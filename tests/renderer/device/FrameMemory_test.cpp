// The memory of a run drawn frame after frame through the built back end on
// SDL's offscreen driver, as the game and the tests run it: whatever one frame
// needs is given back by the frames after it. There the back buffer is a
// pbuffer, whose swap does nothing, so nothing but the device hands the
// frame's commands to GL.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "GameStartUp.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace {

// Bytes of the heap in use (small blocks and mapped large ones): steadier
// than the resident size, which follows the allocator's own caching.
long long HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

class FrameMemory : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(QUORVEL_LIBRARY_PATH, dir.Path("QuorvelD3Dsw.so"));
        std::vector<uint32_t> pixels(32 * 32, 0x00C08040);
        ASSERT_TRUE(devtest::WriteBmp(dir.Path("sprite.bmp"), 32, 32, pixels));
        window = devtest::OpenGameWindowForStartUp([](Renderer*) {});
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
        ASSERT_TRUE(StartGraphics(UserSettings.Width, UserSettings.Height, UserSettings.Windowed));
        ASSERT_TRUE(GameDrawer->LoadTexture("sprite.bmp", 1));
    }
    void TearDown() override {
        ShutDown();
        if (window) DestroyWindow(window);
    }

    // One frame as the game's screens draw one, with draw() between the
    // drawer's Begin and End, then presented.
    template <class Draw>
    void Frame(Draw draw) {
        ASSERT_TRUE(GameRenderer->Clear(true, true, true, 0));
        ASSERT_TRUE(GameRenderer->SetCamera(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}));
        ASSERT_TRUE(GameRenderer->BeginScene());
        GameDrawer->Begin();
        GameRenderer->SetLighting(false);
        GameRenderer->SetDepthTest(false);
        draw();
        GameDrawer->End();
        ASSERT_TRUE(GameRenderer->EndScene());
        ASSERT_TRUE(GameRenderer->Present());
    }

    // The most the heap grew over many frames, after a first stretch that
    // lets every cache and pool of the driver reach its size. The most, not
    // the end's: GL may let work pile up to some size of its own and then
    // hand it all back at once.
    template <class Draw>
    long long Growth(Draw draw, int frames) {
        for (int i = 0; i < 300; ++i) Frame(draw);
        const long long before = HeapBytes();
        long long most = before;
        for (int i = 0; i < frames; ++i) {
            Frame(draw);
            most = std::max(most, HeapBytes());
        }
        return most - before;
    }

    devtest::TempWorkDir dir;
    HWND window = nullptr;
};

// The probes: a hundred sprites a frame, and ten lines of text a frame.
TEST_F(FrameMemory, DrawnFramesDoNotAddUpInMemory) {
    const int frames = 400;
    const long long sprites = Growth(
        [] {
            for (int i = 0; i < 100; ++i)
                GameDrawer->DrawSpriteAt2D(static_cast<float>(i % 10) * 30.0f, static_cast<float>(i / 10) * 22.0f,
                                           24.0f, 18.0f, 1);
        },
        frames);
    const long long text = Growth(
        [] {
            for (int line = 0; line < 10; ++line)
                GameFontSet->DrawTextAt(4, 4 + line * 22, "Bananas 10 / 10   Time 4:01", 0);
        },
        frames);
    // Text grew by about 200 KB a frame while nothing handed the frames to GL;
    // a pool of the driver may still grow once by a megabyte or so.
    EXPECT_LT(sprites, 8 << 20) << "bytes over " << frames << " frames of 100 sprites";
    EXPECT_LT(text, 8 << 20) << "bytes over " << frames << " frames of 10 lines of text";
    std::printf("most heap growth over %d frames: %lld bytes (sprites), %lld bytes (text)\n", frames, sprites, text);
}

}  // namespace
