// The game's start-up through the real loader and the built back end: the
// library is loaded by file name from the working folder, the renderer starts
// on the game's window, the four sub-objects and the font in slot 0 exist,
// and frames clear and present to that window.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>

#include "DeviceTestSupport.h"
#include "GameStartUp.h"
#include "win32_sdl.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace {

int levelObjectsMade = 0;

TEST(GameStartup, RealLoaderStartsTheRendererOnTheGameWindow) {
    devtest::TempWorkDir dir;
    std::filesystem::copy_file(QUORVEL_LIBRARY_PATH, dir.Path("QuorvelD3Dsw.so"));

    // The level objects are not this test's business; it only counts them.
    HWND window = devtest::OpenGameWindowForStartUp([](Renderer*) { ++levelObjectsMade; });
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
    ASSERT_TRUE(StartGraphics(UserSettings.Width, UserSettings.Height, UserSettings.Windowed));

    ASSERT_NE(GameRenderer, nullptr);
    EXPECT_NE(GameDrawer, nullptr);
    EXPECT_NE(GameScene, nullptr);
    EXPECT_NE(GameFontSet, nullptr);
    EXPECT_NE(GameInput, nullptr);
    EXPECT_EQ(levelObjectsMade, 1);
    EXPECT_EQ(GameRenderer->GetViewportCount(), 1);
    EXPECT_EQ(GameRenderer->GetTextureFilter(), 4);
    // The library keeps its own copy of the platform layer: its GL context is
    // seen here only as the thread's current one.
    // The font in slot 0 draws.
    EXPECT_TRUE(GameFontSet->DrawTextAt(10, 10, "Brakka", 0));
    EXPECT_FALSE(GameFontSet->DrawTextAt(10, 10, "Brakka", 1));

    for (uint32_t colour : {0xFF204080u, 0xFF804020u}) {
        ASSERT_TRUE(GameRenderer->Clear(true, true, true, colour));
        ASSERT_TRUE(GameRenderer->BeginScene());
        // The renderer found the game's window and draws on it.
        ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), Win32_GetSDLWindow(window));
        unsigned char p[4] = {};
        glReadPixels(512, 384, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        EXPECT_EQ(0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2], colour);
        ASSERT_TRUE(GameRenderer->EndScene());
        EXPECT_TRUE(GameRenderer->Present());
    }

    ShutDown();
    EXPECT_EQ(GameHolder, nullptr);
    EXPECT_EQ(GameRenderer, nullptr);
    DestroyWindow(window);
}

}  // namespace
