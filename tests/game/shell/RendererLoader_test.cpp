// The back-end loader against small fixture libraries, and the graphics
// start-up and shut-down orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "game/config/Settings.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"

namespace {

// Asks a loaded library for the state it keeps of its own calls, planted results and live objects,
// through an export that the fixture libraries carry. The test program has a separate state of its
// own, so results planted there would not reach the library. Returns null when the export is
// missing.
FakeBackEndState* FixtureState(HMODULE module) {
    using StateFn = FakeBackEndState* (*)();
    auto fn = reinterpret_cast<StateFn>(GetProcAddress(module, "FixtureBackEndState"));
    return fn ? fn() : nullptr;
}

// Gives each test a holder with no library loaded and an empty working directory. A test decides
// what Load can find by copying a fixture in first. The copies end in .so while Load is asked for
// .dll, so these tests also depend on the library lookup turning one name into the other.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        InstallFakeHooks();
        ASSERT_TRUE(RendererLoader::CreateHolder(&holder));
    }
    void TearDown() override {
        // The holder is null here when a test has already destroyed it. Otherwise the library's
        // own destroy export goes first and clears the pointer, which makes the plain delete after
        // it do nothing.
        if (holder) {
            RendererLoader::ReleaseRenderer(holder);
            delete holder->renderer;  // left by a library without the destroy export
            delete holder;
        }
        GameHolder = nullptr;
    }
    // Runs Load and returns what it wrote to standard error.
    std::string LoadCapturing(const char* kind, const char* file, int* result) {
        ::testing::internal::CaptureStderr();
        *result = RendererLoader::Load(holder, kind, file);
        // Ends the capture as well as returning the text. Only one capture can be open at a time,
        // so each Load has to be closed off here before the next case starts.
        return ::testing::internal::GetCapturedStderr();
    }

    // Being a member, the directory is entered before SetUp and removed only after TearDown, so
    // library names resolve against it for the whole test.
    TempWorkDir dir;
    RendererHolder* holder = nullptr;
};

TEST_F(LoaderTest, NewHolderHasNoRenderer) {
    EXPECT_EQ(holder->renderer, nullptr);
    // The renderer pointer has to stay the first member, so that the holder's address is also the
    // address of that pointer. A field placed before it would break this.
    EXPECT_EQ(static_cast<void*>(&holder->renderer), static_cast<void*>(holder));
}

TEST_F(LoaderTest, BackEndFileNames) {
    EXPECT_STREQ(BackEndFileName(true), "QuorvelD3Dhw.dll");
    EXPECT_STREQ(BackEndFileName(false), "QuorvelD3Dsw.dll");
}

TEST_F(LoaderTest, MissingLibraryNamesTheKindNotTheFile) {
    struct Case {
        const char* kind;
        const char* file;
        const char* message;
    };
    // The first two rows differ only in the file and expect the same text, and the third asks for
    // Anything.dll but is told of QuorvelD3DConsole.dll. So the name in the message follows from
    // the kind alone.
    const Case cases[] = {
        {"Direct3D", "QuorvelD3Dhw.dll", "Quorvel - Error: Loading QuorvelD3D.dll Failed"},
        {"Direct3D", "QuorvelD3Dsw.dll", "Quorvel - Error: Loading QuorvelD3D.dll Failed"},
        {"Direct3DConsole", "Anything.dll", "Quorvel - Error: Loading QuorvelD3DConsole.dll Failed"},
        {"OpenGL", "QuorvelOGL.dll", "Quorvel - Error: Loading QuorvelOGL.dll Failed"},
    };
    for (const Case& c : cases) {
        // Starts at 0 so that the -1 expected below can only have come from Load.
        int result = 0;
        const std::string err = LoadCapturing(c.kind, c.file, &result);
        EXPECT_EQ(result, -1) << c.kind;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(holder->renderer, nullptr);
    }
}

TEST_F(LoaderTest, UnknownKindIsNotSupportedAndLoadsNothing) {
    // A loadable library is put in place so that a refusal can only be due to the kind, not to a
    // missing file.
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    // The opening quote, 254 letters and the ending zero make up 256 bytes. The other 746 letters,
    // the closing quote and "Not Supported" are cut off, while the "Quorvel - Error: " prefix and
    // the newline still appear, so they do not count against the buffer.
    const std::string longKind(1000, 'k');
    const struct {
        std::string kind;
        std::string message;
    } cases[] = {
        {"direct3d", "Quorvel - Error: 'direct3d' Not Supported"},  // exact, case-sensitive
        {"Direct3D ", "Quorvel - Error: 'Direct3D ' Not Supported"},
        {"", "Quorvel - Error: '' Not Supported"},
        // A long kind is cut to the 256-byte message buffer, never overrun.
        {longKind, "Quorvel - Error: '" + std::string(254, 'k') + "\n"},
    };
    for (const auto& c : cases) {
        int result = 0;
        const std::string err = LoadCapturing(c.kind.c_str(), "QuorvelD3Dsw.dll", &result);
        EXPECT_EQ(result, -1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err.substr(0, 80);
        // The file could have been opened, so a null module shows that the kind is checked before
        // any library is kept.
        EXPECT_EQ(holder->module, nullptr);
    }
}

// No message box, but the cause on standard error.
TEST_F(LoaderTest, MissingCreateExportIsNamedOnStandardErrorOnly) {
    dir.Copy(SHELL_FIXTURE_NO_CREATE, "QuorvelD3Dsw.so");
    int result = 0;
    const std::string err = LoadCapturing("Direct3D", "QuorvelD3Dsw.dll", &result);
    EXPECT_EQ(result, -1);
    // Compares the whole output instead of searching in it, so an additional message would fail
    // the test too.
    EXPECT_EQ(err, "Brakka: the back end QuorvelD3Dsw.dll has no \"CreateQuorvelRenderer\"\n");
    // The module stays set after this failure. A non-null module therefore does not mean that
    // there is a renderer, and code that needs one must test the renderer pointer.
    EXPECT_NE(holder->module, nullptr);
    EXPECT_EQ(holder->renderer, nullptr);
}

TEST_F(LoaderTest, NegativeCreationResultIsReported) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    // Loads the library ahead of the loader so that a result can be planted in it. Loading the
    // same file again gives the same instance, so Load meets the planted -1.
    HMODULE module = LoadLibraryA("QuorvelD3Dsw.dll");
    ASSERT_NE(module, nullptr);
    FixtureState(module)->results["CreateQuorvelRenderer"] = -1;
    int result = 0;
    const std::string err = LoadCapturing("Direct3D", "QuorvelD3Dsw.dll", &result);
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find("Quorvel - Error: CreateQuorvelRenderer() Failed"), std::string::npos) << err;
    EXPECT_EQ(holder->renderer, nullptr);
}

TEST_F(LoaderTest, LoadCreatesAndReleaseDestroysOnce) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    int result = 0;
    // A successful load has to be silent, hence the comparison with an empty string.
    EXPECT_EQ(LoadCapturing("Direct3D", "QuorvelD3Dsw.dll", &result), "");
    ASSERT_EQ(result, 1);
    ASSERT_NE(holder->renderer, nullptr);
    FakeBackEndState* fixture = FixtureState(holder->module);
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->calls, std::vector<std::string>{"CreateQuorvelRenderer(module)"});
    EXPECT_EQ(fixture->renderersAlive, 1);

    RendererLoader::ReleaseRenderer(holder);
    EXPECT_EQ(holder->renderer, nullptr);
    // The fixture's memory belongs to the library, so reading it here relies on ReleaseRenderer
    // destroying the renderer but leaving the library loaded.
    EXPECT_EQ(fixture->renderersAlive, 0);
    // The export cleared the holder, so a second release calls nothing.
    RendererLoader::ReleaseRenderer(holder);
    EXPECT_EQ(fixture->CallsStartingWith("DestroyQuorvelRenderer").size(), 1u);
}

TEST_F(LoaderTest, MissingDestroyExportIsSkipped) {
    dir.Copy(SHELL_FIXTURE_NO_DESTROY, "QuorvelD3Dsw.so");
    int result = 0;
    LoadCapturing("Direct3D", "QuorvelD3Dsw.dll", &result);
    ASSERT_EQ(result, 1);
    FakeBackEndState* fixture = FixtureState(holder->module);
    RendererLoader::ReleaseRenderer(holder);  // no export: nothing to call, no crash
    EXPECT_EQ(fixture->renderersAlive, 1);
    // DestroyHolder frees the holder and nulls the pointer but does not delete a renderer that the
    // library could not destroy. The address has to be saved first, and the test then deletes the
    // object itself, since TearDown skips a null holder.
    Renderer* left = holder->renderer;
    RendererLoader::DestroyHolder(&holder);
    EXPECT_EQ(holder, nullptr);
    delete left;
}

// ---------------------------------------------------------------------------
// StartGraphics and ShutDown
// ---------------------------------------------------------------------------

class StartGraphicsTest : public ::testing::Test {
protected:
    // Loads the library before StartGraphics does, so that tests can plant results and read its
    // log. This extra load is not given back here or in TearDown, which keeps the fixture pointer
    // usable after ShutDown. Only the software file is copied, so a start with the hardware
    // setting on fails unless a test adds the other one.
    void SetUp() override {
        ResetShellState();
        InstallFakeHooks();
        dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
        module = LoadLibraryA("QuorvelD3Dsw.dll");
        ASSERT_NE(module, nullptr);
        fixture = FixtureState(module);
        ASSERT_NE(fixture, nullptr);
        // Sends hook events into the library's log with a "hook:" prefix. One list then shows how
        // hooks and renderer calls interleave, which two separate logs could not.
        hooks().mirror = fixture;
        ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
    }
    void TearDown() override {
        // The hook log is static and outlives the test, so it must not keep a pointer to this
        // fixture. A holder can still be present after a start that failed without shutting down,
        // and is released here.
        hooks().mirror = nullptr;
        if (GameHolder) ShutDown();
    }
    std::vector<std::string> Names() const { return fixture->Names(); }

    TempWorkDir dir;
    HMODULE module = nullptr;
    FakeBackEndState* fixture = nullptr;
};

// Names only, without arguments. Entries 10 to 24 are five lights of three calls each, so light n
// starts at 10 + 3n.
const std::vector<std::string> kStartOrder = {
    "CreateQuorvelRenderer",      "Renderer::Initialize",    "Renderer::CreateScene",
    "Renderer::CreateDrawer",     "Renderer::CreateFontSet", "FontSet::CreateStyledFont",
    "Renderer::CreateInput",      "InputDevice::Initialize", "hook:MakeLevelObjects",
    "Renderer::AddViewport",      "Scene::CreateLight",      "Scene::SetLightAttenuation",
    "Scene::DisableLight",        "Scene::CreateLight",      "Scene::SetLightAttenuation",
    "Scene::DisableLight",        "Scene::CreateLight",      "Scene::SetLightAttenuation",
    "Scene::DisableLight",        "Scene::CreateLight",      "Scene::SetLightAttenuation",
    "Scene::DisableLight",        "Scene::CreateLight",      "Scene::SetLightAttenuation",
    "Scene::DisableLight",        "Renderer::SetProjection", "Scene::SetSolverModel",
    "Renderer::SetTextureFilter",
};

// The two hooks run first, while the renderer still exists. The objects made by the renderer go
// next, and the renderer itself is destroyed last.
const std::vector<std::string> kShutDownOrder = {
    "hook:ReleaseSounds",       "hook:DeleteScreensForShutDown", "Renderer::DestroyDrawer", "Renderer::DestroyScene",
    "Renderer::DestroyFontSet", "Renderer::DestroyInput",        "DestroyQuorvelRenderer",
};

TEST_F(StartGraphicsTest, StartUpOrderAndArguments) {
    UserSettings.Width = 800;
    UserSettings.Height = 600;
    // 0.78125 is both 800 / 1024 and 600 / 768, so the scale agrees with the 800 by 600 passed to
    // StartGraphics, taken against 1024 by 768.
    UserSettings.sx = UserSettings.sy = 0.78125f;
    UserSettings.Multisample = 2;
    ASSERT_TRUE(StartGraphics(800, 600, false));
    EXPECT_EQ(Names(), kStartOrder);

    // The indexes below follow kStartOrder. For example, 22 is 10 + 3 * 4, the start of the light
    // numbered 4. A step added to the start-up shifts every index after it.
    const auto& c = fixture->calls;
    EXPECT_EQ(c[1], "Renderer::Initialize(\"Brakka\", 800, 600, 64, true, false, 0, 2)");
    EXPECT_EQ(c[5], "FontSet::CreateStyledFont(10, 18, true, false, \"Verdana\", 0)");
    EXPECT_EQ(c[9], "Renderer::AddViewport(0, 0, 800, 600)");
    EXPECT_EQ(c[10], "Scene::CreateLight(2, 0)");
    EXPECT_EQ(c[11], "Scene::SetLightAttenuation(1, 0, 0, 0)");
    EXPECT_EQ(c[22], "Scene::CreateLight(2, 4)");
    EXPECT_EQ(c[25], "Renderer::SetProjection(1.5708, 2, 200)");
    EXPECT_EQ(c[26], "Scene::SetSolverModel(8, 0)");
    EXPECT_EQ(c[27], "Renderer::SetTextureFilter(4)");

    ASSERT_NE(GameRenderer, nullptr);
    // The globals are the renderer's own pointers, not separate objects, so they go stale as soon
    // as the renderer destroys what they point to.
    EXPECT_EQ(GameRenderer, GameHolder->renderer);
    EXPECT_EQ(GameDrawer, GameRenderer->DrawerObject);
    EXPECT_EQ(GameScene, GameRenderer->SceneObject);
    EXPECT_EQ(GameFontSet, GameRenderer->FontSetObject);
    EXPECT_EQ(GameInput, GameRenderer->InputObject);
    EXPECT_EQ(GameScene->Color, 0xFFFFFFFFu);
}

TEST_F(StartGraphicsTest, HardwareSettingLoadsTheHardwareFile) {
    UserSettings.HardwareVertexProcessing = true;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(StartGraphics(1024, 768, true));  // only the software file is there
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Loading QuorvelD3D.dll Failed"), std::string::npos);

    // The failed load has already freed the holder, so the second attempt needs a new one.
    // Resetting also puts the settings back to their defaults, which is why the hardware flag is
    // set again.
    ResetShellState();
    InstallFakeHooks();
    UserSettings.HardwareVertexProcessing = true;
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dhw.so");
    ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
    EXPECT_TRUE(StartGraphics(1024, 768, true));
}

TEST_F(StartGraphicsTest, ShutDownOrderLeavesNothing) {
    ASSERT_TRUE(StartGraphics(1024, 768, true));
    fixture->calls.clear();
    ShutDown();
    EXPECT_EQ(Names(), kShutDownOrder);
    EXPECT_EQ(fixture->renderersAlive, 0);
    EXPECT_EQ(fixture->subObjectsAlive, 0);
    EXPECT_EQ(GameHolder, nullptr);
    EXPECT_EQ(GameRenderer, nullptr);
    EXPECT_EQ(GameDrawer, nullptr);
    EXPECT_EQ(GameScene, nullptr);
    EXPECT_EQ(GameFontSet, nullptr);
    EXPECT_EQ(GameInput, nullptr);

    fixture->calls.clear();
    ShutDown();  // a second run finds nothing left to destroy
    // The hooks run even when there is no holder, so whatever is installed there has to bear being
    // called twice.
    EXPECT_EQ(Names(), (std::vector<std::string>{"hook:ReleaseSounds", "hook:DeleteScreensForShutDown"}));
}

TEST_F(StartGraphicsTest, StopsAtTheFirstFailingStep) {
    struct Case {
        const char* op;
        long long result;
        const char* lastStartCall;       // the start-up's last call
        std::vector<std::string> after;  // what ShutDown destroyed, when it ran
        bool shutDown;
    };
    // Zero and negative results both count as failure. Rows with true expect only objects already
    // made to be destroyed: when CreateInput fails, the drawer, scene and font set go, but there
    // is no DestroyInput. Rows with false expect the start to return with everything still in
    // place, so its caller must run ShutDown.
    const std::vector<Case> cases = {
        {"Renderer::Initialize", 0, "Renderer::Initialize", {"DestroyQuorvelRenderer"}, true},
        {"Renderer::Initialize", -1, "Renderer::Initialize", {"DestroyQuorvelRenderer"}, true},
        {"Renderer::Initialize", -2, "Renderer::Initialize", {"DestroyQuorvelRenderer"}, true},
        {"Renderer::CreateScene", 0, "Renderer::CreateScene", {"DestroyQuorvelRenderer"}, true},
        {"Renderer::CreateDrawer",
         -1,
         "Renderer::CreateDrawer",
         {"Renderer::DestroyScene", "DestroyQuorvelRenderer"},
         true},
        {"Renderer::CreateFontSet",
         0,
         "Renderer::CreateFontSet",
         {"Renderer::DestroyDrawer", "Renderer::DestroyScene", "DestroyQuorvelRenderer"},
         true},
        {"FontSet::CreateStyledFont", 0, "FontSet::CreateStyledFont", {}, false},
        {"Renderer::CreateInput",
         0,
         "Renderer::CreateInput",
         {"Renderer::DestroyDrawer", "Renderer::DestroyScene", "Renderer::DestroyFontSet", "DestroyQuorvelRenderer"},
         true},
        {"InputDevice::Initialize", 0, "InputDevice::Initialize", {}, false},
        {"Renderer::AddViewport", 0, "Renderer::AddViewport", {}, false},
        {"Renderer::SetProjection", 0, "Renderer::SetProjection", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " -> " + std::to_string(c.result));
        // Has to come before the reset, which nulls GameHolder without freeing it.
        if (GameHolder) ShutDown();
        ResetShellState();
        InstallFakeHooks();
        // InstallFakeHooks has just replaced the whole hook log, so the mirror must be set again
        // or the hook events would be absent from the names compared below.
        hooks().mirror = fixture;
        // Clears the calls made by the clean-up above and the result planted by the previous case,
        // which would otherwise stop this start too early. The new result is therefore planted
        // after it.
        fixture->Reset();
        fixture->results[c.op] = c.result;
        ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));

        EXPECT_FALSE(StartGraphics(1024, 768, true));
        const std::vector<std::string> names = Names();
        size_t last = 0;
        while (last < names.size() && names[last] != c.lastStartCall) ++last;
        // Guards the iterator arithmetic below, which would run past the end if the call was not
        // found. When Initialize fails it is found at index 1, and the rest starts at index 2 with
        // the first hook.
        ASSERT_LT(last, names.size());
        std::vector<std::string> rest(names.begin() + static_cast<long>(last) + 1, names.end());
        std::vector<std::string> expected;
        if (c.shutDown) {
            expected = {"hook:ReleaseSounds", "hook:DeleteScreensForShutDown"};
            expected.insert(expected.end(), c.after.begin(), c.after.end());
        }
        EXPECT_EQ(rest, expected);
        // The holder is gone exactly when ShutDown ran, which is how a caller can tell the two
        // kinds of failure apart.
        EXPECT_EQ(GameHolder == nullptr, c.shutDown);
    }
}

TEST_F(StartGraphicsTest, ShutDownAfterAFailedLoadOnlyFreesTheHolder) {
    fixture->results["CreateQuorvelRenderer"] = -1;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(StartGraphics(1024, 768, true));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameHolder, nullptr);
    // With no renderer created there is nothing to hand to the destroy export, so it must not be
    // called although the library is loaded.
    EXPECT_FALSE(fixture->Called("DestroyQuorvelRenderer"));
}

}  // namespace
