// The game's side of the back-end binding: loading the library by file name,
// the two exports, and the graphics start-up and shut-down of the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "QuorvelRenderer.h"

// The address of a holder is the Renderer** both exports take: the renderer
// pointer is the first field.
struct RendererHolder {
    Renderer* renderer;
    HMODULE module;
};
static_assert(offsetof(RendererHolder, renderer) == 0, "the exports write the holder's first field");

struct RendererLoader {
    // Allocates a holder with no renderer; false (and *holder null) when it
    // cannot be allocated.
    static bool CreateHolder(RendererHolder** holder);
    // kind must be "Direct3D", "Direct3DConsole" or "OpenGL" (exactly). Loads
    // the library file, finds "CreateQuorvelRenderer" and calls it. 1, or -1
    // on any failure; failures other than a missing export show a message box
    // under "Quorvel - Error".
    static int Load(RendererHolder* holder, const char* kind, const char* fileName);
    // Destroys the held renderer through "DestroyQuorvelRenderer" (looked up on
    // every call; skipped when the library lacks it). The library stays loaded.
    static void ReleaseRenderer(RendererHolder* holder);
    // ReleaseRenderer, then frees the holder and stores null.
    static void DestroyHolder(RendererHolder** holder);
};

// The back-end file the settings ask for: "QuorvelD3Dhw.dll" for hardware
// vertex processing, else "QuorvelD3Dsw.dll".
const char* BackEndFileName(bool hardwareVertexProcessing);

// Loads the back end named by the settings, starts the renderer on the game's
// window ("Brakka") and makes scene, drawer, font set and input device, the
// level world and the chase camera, the viewport, five point lights, the
// projection, the solver model and the texture filter. True when all of it
// succeeded. Load, Initialize and make failures call ShutDown first.
bool StartGraphics(uint32_t width, uint32_t height, bool windowed);

// Releases the sound players' sounds, deletes the screens, destroys the
// sub-objects (drawer, scene, font set, input) and the renderer, and frees the
// holder. Safe on a half-made start-up and when run twice.
void ShutDown();
