// Direct3DCreate9 and the factory hook that lets tests put a double in its place.
#include <d3d9.h>

#include "d3d9_factory.h"

namespace {
D3D9CreateFunction g_create = nullptr;
}

D3D9CreateFunction D3D9_SetCreateFunction(D3D9CreateFunction create) {
    D3D9CreateFunction previous = g_create ? g_create : D3D9_CreateOpenGL;
    g_create = create;
    return previous;
}

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    if (g_create) return g_create(sdkVersion);
    return D3D9_CreateOpenGL(sdkVersion);
}
