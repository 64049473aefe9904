// The library's only two exported functions. The back end is built with hidden
// visibility; these two alone are given default visibility and C names, so the
// game finds them by name with GetProcAddress.
#include <new>

#include "QuorvelRenderer.h"
#include "RendererD3D.h"

#define QUORVEL_EXPORT extern "C" __attribute__((visibility("default")))

QUORVEL_EXPORT int CreateQuorvelRenderer(HMODULE module, Renderer** out) {
    if (!out || *out) return -1;
    Renderer* renderer = new (std::nothrow) RendererD3D(module);
    if (!renderer) return -1;
    *out = renderer;
    return 1;
}

QUORVEL_EXPORT int DestroyQuorvelRenderer(Renderer** p) {
    if (!p || !*p) return -1;
    delete *p;
    *p = nullptr;
    return 1;
}
