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
constexpr KnownKind kKinds[] = {
    {"Direct3D", "Loading QuorvelD3D.dll Failed"},
    {"Direct3DConsole", "Loading QuorvelD3DConsole.dll Failed"},
    {"OpenGL", "Loading QuorvelOGL.dll Failed"},
};

void ShowError(const char* text) { MessageBoxA(nullptr, text, kErrorCaption, MB_ICONERROR); }

}  // namespace

bool RendererLoader::CreateHolder(RendererHolder** holder) {
  *holder = new (std::nothrow) RendererHolder{nullptr, nullptr};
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

  holder->module = LoadLibraryA(fileName);
  if (!holder->module) {
    ShowError(known->failure);
    return -1;
  }
  auto create = reinterpret_cast<CreateQuorvelRendererFn>(GetProcAddress(holder->module, QUORVEL_CREATE_EXPORT));
  if (!create) return -1;
  if (create(holder->module, &holder->renderer) < 0) {
    ShowError("CreateQuorvelRenderer() Failed");
    holder->renderer = nullptr;
    return -1;
  }
  return 1;
}

void RendererLoader::ReleaseRenderer(RendererHolder* holder) {
  if (!holder || !holder->module) return;
  auto destroy =
      reinterpret_cast<DestroyQuorvelRendererFn>(GetProcAddress(holder->module, QUORVEL_DESTROY_EXPORT));
  // A library without the export cannot free its renderer: leave it be rather
  // than call through a null pointer.
  if (!destroy || !holder->renderer) return;
  if (destroy(&holder->renderer) < 0) holder->renderer = nullptr;
}

void RendererLoader::DestroyHolder(RendererHolder** holder) {
  ReleaseRenderer(*holder);
  delete *holder;
  *holder = nullptr;
}

const char* BackEndFileName(bool hardwareVertexProcessing) {
  return hardwareVertexProcessing ? "QuorvelD3Dhw.dll" : "QuorvelD3Dsw.dll";
}

bool StartGraphics(uint32_t width, uint32_t height, bool windowed) {
  if (RendererLoader::Load(GameHolder, "Direct3D", BackEndFileName(UserSettings.HardwareVertexProcessing)) != 1) {
    ShutDown();
    return false;
  }
  GameRenderer = GameHolder->renderer;

  const int init = GameRenderer->Initialize(kWindowTitle, static_cast<int>(width), static_cast<int>(height),
                                            0x40, true, windowed, 0, UserSettings.Multisample);
  if (init != 1) {
    ShutDown();
    return false;
  }

  if (GameRenderer->CreateScene() != 1) {
    ShutDown();
    return false;
  }
  GameScene = GameRenderer->SceneObject;

  if (GameRenderer->CreateDrawer() != 1) {
    ShutDown();
    return false;
  }
  GameDrawer = GameRenderer->DrawerObject;

  if (GameRenderer->CreateFontSet() != 1) {
    ShutDown();
    return false;
  }
  GameFontSet = GameRenderer->FontSetObject;
  if (!GameFontSet->CreateStyledFont(static_cast<int>(UserSettings.sx * 14.0f), static_cast<int>(UserSettings.sy * 24.0f),
                                     true, false, "Verdana", 0))
    return false;

  if (GameRenderer->CreateInput() != 1) {
    ShutDown();
    return false;
  }
  GameInput = GameRenderer->InputObject;
  if (GameInput->Initialize() == 0) return false;

  GameHooks.MakeLevelObjects(GameRenderer);

  if (!GameRenderer->AddViewport(0, 0, static_cast<int>(UserSettings.Width), static_cast<int>(UserSettings.Height)))
    return false;

  GameScene->Color = 0xFFFFFFFF;
  for (int i = 0; i < 5; ++i) {
    GameScene->CreateLight(LightPoint, i);
    GameScene->SetLightAttenuation(1.0f, 0.0f, 0.0f, i);
    GameScene->DisableLight(i);
  }

  if (!GameRenderer->SetProjection(LevelParams.Camera.FOV, LevelParams.Camera.Near, LevelParams.Camera.Far))
    return false;

  GameScene->SetSolverModel(8, 0);
  GameRenderer->SetTextureFilter(4);
  GameScene->Color = 0xFFFFFFFF;
  return true;
}

void ShutDown() {
  GameHooks.ReleaseSounds();
  GameHooks.DeleteScreensForShutDown();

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
  if (GameHolder) RendererLoader::DestroyHolder(&GameHolder);
}
