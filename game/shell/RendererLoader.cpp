/*
 * Binds the game to a renderer library loaded at run time, then builds and tears down what is made
 * through it. StartGraphics loads the library into GameHolder and makes scene, drawer, font set
 * and input in turn, copying each into a global pointer as soon as it exists. Those globals record
 * how far start-up got: ShutDown destroys the sub-objects whose pointer is set and clears it.
 */
#include "game/shell/RendererLoader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace {

constexpr const char* kErrorCaption = "Quorvel - Error";

struct KnownKind {
    const char* kind;
    const char* failure;
};
// The table decides only whether a kind is known and which text a failed load shows; the library
// opened is the fileName given to Load.
constexpr KnownKind kKinds[] = {
    {"Direct3D", "Loading QuorvelD3D.dll Failed"},
    {"Direct3DConsole", "Loading QuorvelD3DConsole.dll Failed"},
    {"OpenGL", "Loading QuorvelOGL.dll Failed"},
};

void ShowError(const char* text) {
    MessageBoxA(nullptr, text, kErrorCaption, MB_ICONERROR);
}

}  // namespace

bool RendererLoader::CreateHolder(RendererHolder** holder) {
    *holder = new (std::nothrow) RendererHolder{nullptr, nullptr};
    // The nothrow form gives null when memory runs out, so the caller gets false and not an
    // exception.
    return *holder != nullptr;
}

int RendererLoader::Load(RendererHolder* holder, const char* kind, const char* fileName) {
    const KnownKind* known = nullptr;
    for (const KnownKind& k : kKinds)
        if (std::strcmp(kind, k.kind) == 0) {
            known = &k;
            break;
        }
    if (!known) {
        char text[256];
        std::snprintf(text, sizeof text, "'%s' Not Supported", kind);
        ShowError(text);
        return -1;
    }

    // Stored in the holder at once, because ReleaseRenderer looks up the destroy export through
    // it.
    holder->module = LoadLibraryA(fileName);
    if (!holder->module) {
        ShowError(known->failure);
        return -1;
    }
    auto create = reinterpret_cast<CreateQuorvelRendererFn>(GetProcAddress(holder->module, QUORVEL_CREATE_EXPORT));
    if (!create) {
        // No message box for this one, as ever; the cause still goes to standard error.
        std::fprintf(stderr, "Brakka: the back end %s has no \"%s\"\n", fileName, QUORVEL_CREATE_EXPORT);
        return -1;
    }
    if (create(holder->module, &holder->renderer) < 0) {
        ShowError("CreateQuorvelRenderer() Failed");
        // Clears whatever the failed call may have written, so that ReleaseRenderer finds no
        // renderer and does not call destroy.
        holder->renderer = nullptr;
        return -1;
    }
    return 1;
}

void RendererLoader::ReleaseRenderer(RendererHolder* holder) {
    if (!holder || !holder->module) return;
    auto destroy = reinterpret_cast<DestroyQuorvelRendererFn>(GetProcAddress(holder->module, QUORVEL_DESTROY_EXPORT));
    // A library without the export cannot free its renderer: leave it be rather
    // than call through a null pointer.
    if (!destroy || !holder->renderer) return;
    if (destroy(&holder->renderer) < 0) holder->renderer = nullptr;
}

void RendererLoader::DestroyHolder(RendererHolder** holder) {
    // A null *holder is fine here: ReleaseRenderer returns at once and deleting null does nothing.
    ReleaseRenderer(*holder);
    delete *holder;
    *holder = nullptr;
}

const char* BackEndFileName(bool hardwareVertexProcessing) {
    return hardwareVertexProcessing ? "QuorvelD3Dhw.dll" : "QuorvelD3Dsw.dll";
}

namespace {

// A step of the graphics start-up that failed: its cause on standard error.
bool StartFailed(const char* step, bool shutDown) {
    // The result is false in every case, which lets a failing step report, optionally shut down
    // and return in one statement.
    std::fprintf(stderr, "Brakka: graphics start-up failed: %s\n", step);
    if (shutDown) ShutDown();
    return false;
}

}  // namespace

bool StartGraphics(uint32_t width, uint32_t height, bool windowed) {
    if (RendererLoader::Load(GameHolder, "Direct3D", BackEndFileName(UserSettings.HardwareVertexProcessing)) != 1)
        return StartFailed("the back end could not be loaded", true);
    // Set only after a successful load. If Load fails, GameRenderer is not assigned here and
    // ShutDown has just the holder to free.
    GameRenderer = GameHolder->renderer;

    const int init = GameRenderer->Initialize(kWindowTitle, static_cast<int>(width), static_cast<int>(height), 0x40,
                                              true, windowed, 0, UserSettings.Multisample);
    if (init != 1) {
        char step[96];
        std::snprintf(step, sizeof step, "the renderer could not start on the window (Initialize gave %d)", init);
        return StartFailed(step, true);
    }

    if (GameRenderer->CreateScene() != 1) return StartFailed("the scene could not be made", true);
    // Each global is filled right after its object is made, so that a later step that fails with a
    // shut-down finds it and destroys it.
    GameScene = GameRenderer->SceneObject;

    if (GameRenderer->CreateDrawer() != 1) return StartFailed("the drawer could not be made", true);
    GameDrawer = GameRenderer->DrawerObject;

    if (GameRenderer->CreateFontSet() != 1) return StartFailed("the font set could not be made", true);
    GameFontSet = GameRenderer->FontSetObject;
    // The font size follows the screen scale and the cast cuts off the fraction: an sx of 1.28
    // gives 17.92, so 17.
    if (!GameFontSet->CreateStyledFont(static_cast<int>(UserSettings.sx * 14.0f),
                                       static_cast<int>(UserSettings.sy * 24.0f), true, false, "Verdana", 0))
        return StartFailed("the font \"Verdana\" could not be made", false);

    if (GameRenderer->CreateInput() != 1) return StartFailed("the input device could not be made", true);
    GameInput = GameRenderer->InputObject;
    if (GameInput->Initialize() == 0) return StartFailed("the input device could not start", false);

    GameHooks.MakeLevelObjects(GameRenderer);

    if (!GameRenderer->AddViewport(0, 0, static_cast<int>(UserSettings.Width), static_cast<int>(UserSettings.Height)))
        return StartFailed("the viewport could not be set", false);

    GameScene->Color = 0xFFFFFFFF;
    for (int i = 0; i < 5; ++i) {
        GameScene->CreateLight(LightPoint, i);
        GameScene->SetLightAttenuation(1.0f, 0.0f, 0.0f, i);
        // All five lights, slots 0 to 4, exist from here on but start switched off.
        GameScene->DisableLight(i);
    }

    if (!GameRenderer->SetProjection(LevelParams.Camera.FOV, LevelParams.Camera.Near, LevelParams.Camera.Far))
        return StartFailed("the projection could not be set", false);

    GameScene->SetSolverModel(8, 0);
    GameRenderer->SetTextureFilter(4);
    GameScene->Color = 0xFFFFFFFF;
    return true;
}

void ShutDown() {
    GameHooks.ReleaseSounds();
    // Screens go before the drawer is destroyed, because deleting them releases their drawer
    // slots.
    GameHooks.DeleteScreensForShutDown();

    // Skipped when no renderer was made or an earlier run cleared the pointer. Inside, the
    // sub-objects go first, since their destroy calls are made through the renderer.
    if (GameHolder && GameRenderer) {
        if (GameDrawer) {
            GameRenderer->DestroyDrawer();
            GameDrawer = nullptr;
        }
        if (GameScene) {
            GameRenderer->DestroyScene();
            GameScene = nullptr;
        }
        if (GameFontSet) {
            GameRenderer->DestroyFontSet();
            GameFontSet = nullptr;
        }
        if (GameInput) {
            GameRenderer->DestroyInput();
            GameInput = nullptr;
        }
        RendererLoader::ReleaseRenderer(GameHolder);
        GameRenderer = nullptr;
    }
    // Stands outside the block above so that the holder is freed even when the back end never
    // loaded.
    if (GameHolder) RendererLoader::DestroyHolder(&GameHolder);
}
