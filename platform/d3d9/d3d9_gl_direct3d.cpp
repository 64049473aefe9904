// The Direct3D object of the OpenGL implementation: the adapter (SDL's first
// display), its format checks and device creation on a window's GL context.
#include <cstring>

#include "d3d9_factory.h"
#include "d3d9_gl_internal.h"
#include "win32_sdl.h"

namespace d3d9gl {

// Turns a window that SDL already owns into a current OpenGL 2.x compatibility context, and
// answers Direct3D capability questions before any such context exists. D3D9_CreateOpenGL builds
// the factory object; its CreateDevice validates the request, switches the display mode if
// fullscreen, then calls CreateCore, whose GLCore goes to the new GLDevice. CreateCore must make
// its context current before it loads this function table and queries the driver. The table and
// g_current are shared by all cores, so GL calls are valid only after MakeCurrent has succeeded on
// the core concerned.
GLFunctions gl;

namespace {

// Loaded again for every context: SDL unloads its GL library with the last GL
// window, and a later window may find it at another address.
bool LoadFunctions() {
    // The same list header is expanded with two macros: a missing required entry makes the result
    // false, while an optional one stays null and must be tested before use, as the drawing code
    // does with glProvokingVertex. A missing entry does not stop the loop through the rest.
    bool ok = true;
#define GL_FUNC(ret, name, params)                                           \
    gl.name = reinterpret_cast<ret(*) params>(SDL_GL_GetProcAddress(#name)); \
    if (!gl.name) ok = false;
#define GL_FUNC_OPTIONAL(ret, name, params) gl.name = reinterpret_cast<ret(*) params>(SDL_GL_GetProcAddress(#name));
#include "d3d9_gl_funcs.h"
#undef GL_FUNC
#undef GL_FUNC_OPTIONAL
    return ok;
}

// The core whose context was last made current here, or null when that is not known. It owns
// nothing, so the destructor has to clear it before the core's memory goes.
GLCore* g_current = nullptr;

// Matches whole names in a space-separated list. Looking for "GL_EXT_abc" in "GL_EXT_abcd
// GL_EXT_abc", the first hit is followed by 'd' and is passed over, and the second ends at the
// terminator and counts. A null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

}  // namespace

// Undoes CreateCore in reverse: the context goes first, then the window reference, then SDL's
// video. The two flags record which steps succeeded, so a core abandoned halfway releases only
// what it took.
GLCore::~GLCore() {
    if (g_current == this) g_current = nullptr;
    // A context whose window SDL no longer has went with SDL's video.
    if (context && holdsWindow && Win32_RetainedWindowAlive(window)) SDL_GL_DeleteContext(context);
    if (holdsWindow) Win32_ReleaseSDLWindow(window);
    if (holdsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GLCore::MakeCurrent() {
    // SDL makes no context current when it destroys the window of the
    // current one: the shortcut holds only while SDL still has this one current.
    if (g_current == this && SDL_GL_GetCurrentContext() == context) return true;
    // Cleared before the attempt, so that a failure below leaves no core wrongly remembered as
    // current.
    g_current = nullptr;
    if (!context || !Win32_RetainedWindowAlive(window)) return false;
    if (SDL_GL_MakeCurrent(window, context) != 0) return false;
    g_current = this;
    return true;
}

// Asks whether the handle still leads to the window this core was made on. A handle that now has
// no window, or a different one, counts as closed, even if the retained window itself is still
// alive.
bool GLCore::WindowOpen() const {
    return Win32_GetSDLWindow(hwnd) == window;
}

bool GLCore::Present() {
    if (!WindowOpen() || !MakeCurrent()) return false;
    // Under SDL's offscreen driver the window is a pbuffer, whose swap does
    // nothing at all: without the flush, Mesa keeps every frame's commands and
    // the memory they hold until some limit of its own, tens of megabytes on.
    gl.glFlush();
    SDL_GL_SwapWindow(window);
    return true;
}

// Moves the server and client selectors together, because glBindTexture follows the first and
// glTexCoordPointer the second. A unit changed by a direct GL call elsewhere would leave
// activeUnit stale and the early return wrong.
void GLCore::ActiveUnit(int unit) {
    if (activeUnit == unit) return;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    gl.glClientActiveTexture(GL_TEXTURE0 + unit);
    activeUnit = unit;
}

// Skips the bind when the unit already has this texture. In that case the active unit is not
// changed either, so a caller that needs the unit active must call ActiveUnit itself.
void GLCore::Bind(int unit, GLuint name) {
    if (bound[unit] == name) return;
    ActiveUnit(unit);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    bound[unit] = name;
}

// Builds a core step by step and returns null on any failure; the shared pointer then runs the
// destructor, which releases whatever had been acquired so far.
std::shared_ptr<GLCore> CreateCore(HWND hwnd, SDL_Window* window) {
    if (!window || Win32_GetSDLWindow(hwnd) != window) return nullptr;
    auto core = std::make_shared<GLCore>();
    core->hwnd = hwnd;
    core->window = window;
    core->holdsVideo = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    core->holdsWindow = Win32_RetainSDLWindow(hwnd) == window;
    if (!core->holdsVideo || !core->holdsWindow) return nullptr;
    // SDL reads these attributes when it creates the context, so they come first. The
    // compatibility profile is needed for the fixed-function calls used in drawing, such as
    // glBegin and glMatrixMode.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    core->context = SDL_GL_CreateContext(window);
    if (!core->context) return nullptr;
    // Forces MakeCurrent past its shortcut, so the new context is bound through SDL before
    // functions are looked up; on some platforms the addresses depend on the current context.
    g_current = nullptr;
    if (!core->MakeCurrent() || !LoadFunctions()) return nullptr;

    const char* ext = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    // Reads single digits from the start of the version string: "2.1 Mesa" gives 2 and 1, "4.6.0"
    // gives 4 and 6. A null string gives 0 and is refused below.
    int major = version ? version[0] - '0' : 0;
    int minor = version && version[1] == '.' ? version[2] - '0' : 0;
    if (major < 2) return nullptr;  // two-sided stencil and the rest need GL 2.0
    core->anisotropy = HasExtension(ext, "GL_EXT_texture_filter_anisotropic") ||
                       HasExtension(ext, "GL_ARB_texture_filter_anisotropic");
    // Mesa's software rasterisers filter anisotropically at many times the cost of
    // trilinear filtering (the drawer benchmark measures it): there the device
    // reports no anisotropy, like a Direct3D driver without it, and anisotropic
    // sampler states filter linearly. BRAKKA_GL_ANISOTROPY=1 keeps it anyway.
    const char* rendererName = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const char* force = SDL_getenv("BRAKKA_GL_ANISOTROPY");
    core->softwareRenderer =
        rendererName && (std::strstr(rendererName, "llvmpipe") || std::strstr(rendererName, "softpipe") ||
                         std::strstr(rendererName, "swrast"));
    // Only a value beginning with '1' overrides the software renderer rule, and it cannot switch
    // on an extension the driver does not list.
    if (core->softwareRenderer && !(force && force[0] == '1')) core->anisotropy = false;
    // The limit is queried only when the feature stays on, since its enum belongs to the
    // extension.
    if (core->anisotropy) gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &core->maxAnisotropy);
    // BRAKKA_GL_NO_FOG_DISTANCE=1 takes the driver as one without radial fog, so
    // that tests reach the device's own range-fog coordinates on any driver.
    const char* noFogDistance = SDL_getenv("BRAKKA_GL_NO_FOG_DISTANCE");
    core->fogDistance = HasExtension(ext, "GL_NV_fog_distance") && !(noFogDistance && noFogDistance[0] == '1');
    // BGRA colour arrays became core in GL 3.2, so 3.1 needs one of the extensions while 3.2 and
    // 4.0 do not. Without them, DrawArrays reorders the colour bytes of every vertex itself.
    core->bgraArrays = HasExtension(ext, "GL_ARB_vertex_array_bgra") || HasExtension(ext, "GL_EXT_vertex_array_bgra") ||
                       major > 3 || (major == 3 && minor >= 2);
    GLint value = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // A failed query leaves value at 0, and the core then keeps its initial texture size.
    if (value > 0) core->maxTextureSize = value;
    gl.glGetIntegerv(GL_STENCIL_BITS, &value);
    core->stencilBits = value;
    gl.glGetIntegerv(GL_DEPTH_BITS, &value);
    core->depthBits = value;
    // Drops an error flag a query above may have raised, so that a later check does not take it
    // for its own.
    gl.glGetError();
    return core;
}

// Fills the caps from a live core, or with assumed limits when core is null because no context
// exists yet.
void FillCaps(D3DCAPS9* caps, const GLCore* core) {
    // Any capability not set below therefore reads as unsupported.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE;
    caps->TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                              D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                        D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                        D3DSTENCILCAPS_TWOSIDED;
    caps->MaxTextureWidth = caps->MaxTextureHeight = core ? (DWORD)core->maxTextureSize : 2048;
    bool aniso = core ? core->anisotropy : true;
    // A value of 1 means no anisotropy. It is derived from the same flag as the capability bits
    // below, so the limit and the bits cannot disagree.
    caps->MaxAnisotropy = aniso ? (core ? (DWORD)core->maxAnisotropy : 16) : 1;
    if (aniso) {
        caps->RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
        caps->TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    }
    caps->MaxActiveLights = D3D9_MAX_LIGHTS;
    caps->MaxTextureBlendStages = kUnits;
    caps->MaxSimultaneousTextures = kUnits;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->MaxPointSize = 64.0f;
}

GLDirect3D9::GLDirect3D9() {
    // SDL counts subsystem references, so this one keeps video running for the object's lifetime
    // and is given back in the destructor.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
}

GLDirect3D9::~GLDirect3D9() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

UINT GLDirect3D9::GetAdapterCount() {
    int n = SDL_GetNumVideoDisplays();
    // However many displays SDL finds, one adapter is reported; zero displays or a negative error
    // code give none.
    return n > 0 ? 1 : 0;
}

HRESULT GLDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return D3DERR_NOTAVAILABLE;
    mode->Width = (UINT)dm.w;
    mode->Height = (UINT)dm.h;
    mode->RefreshRate = (UINT)dm.refresh_rate;
    int bits = SDL_BITSPERPIXEL(dm.format);
    // Depths of 24 and 32 bits both end up as X8R8G8B8, because SDL counts 24 bits for a 32-bit
    // pixel whose top byte is unused.
    mode->Format = bits == 16 ? D3DFMT_R5G6B5 : bits == 15 ? D3DFMT_X1R5G5B5 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT GLDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                     BOOL windowed) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    if (!d3d9::IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (!d3d9::IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT GLDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (!d3d9::IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // The usage bits decide before the resource type does: a depth-stencil request is settled
    // here, even if the render target bit is set too, and only requests with neither bit reach the
    // texture format test.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
        return (checkFormat == D3DFMT_D24S8 || checkFormat == D3DFMT_D24X8 || checkFormat == D3DFMT_D16)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
        return (checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
        return d3d9::IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                                D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (!d3d9::IsBackBufferFormat(surfaceFormat) && !d3d9::IsDepthFormat(surfaceFormat)) return D3DERR_NOTAVAILABLE;
    // The window's GL surface is made before the device, without samples, so only
    // single sampling can be had.
    if (multiSampleType != D3DMULTISAMPLE_NONE) {
        if (qualityLevels) *qualityLevels = 0;
        return D3DERR_NOTAVAILABLE;
    }
    // One level means that quality 0 is the only valid choice.
    if (qualityLevels) *qualityLevels = 1;
    return D3D_OK;
}

HRESULT GLDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                            D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    // Unlike the other checks, this one also accepts a back buffer format as the adapter format.
    if (!d3d9::IsDisplayFormat(adapterFormat) && !d3d9::IsBackBufferFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (!d3d9::IsBackBufferFormat(renderTargetFormat)) return D3DERR_NOTAVAILABLE;
    // The window's surface has a 24-bit depth buffer with 8 stencil bits, which
    // serves D24S8, D24X8 and D16.
    if (depthStencilFormat == D3DFMT_D24S8 || depthStencilFormat == D3DFMT_D24X8 || depthStencilFormat == D3DFMT_D16)
        return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // No context exists at this point, so these are the assumed limits: 2048 texels and anisotropy
    // 16. A core's own figures can differ, for instance an anisotropy of 1 on a software renderer.
    FillCaps(caps, nullptr);
    // FillCaps writes HAL; a caller who asked for REF gets that type back.
    caps->DeviceType = type;
    return D3D_OK;
}

HRESULT GLDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                  D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != D3DADAPTER_DEFAULT || !params) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    // Exactly one vertex processing flag must be set. Software and hardware together equal none of
    // the three values compared below, and neither does 0, so both are refused.
    DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    HWND hwnd = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    SDL_Window* window = Win32_GetSDLWindow(hwnd);
    if (!window) return D3DERR_INVALIDCALL;
    if (params->BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (params->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    // A windowed device may leave its format and size open, and they are filled in further down. A
    // fullscreen one must give both, because they select the display mode.
    if (params->Windowed) {
        if (params->BackBufferFormat != D3DFMT_UNKNOWN && !d3d9::IsBackBufferFormat(params->BackBufferFormat))
            return D3DERR_INVALIDCALL;
    } else {
        if (!d3d9::IsBackBufferFormat(params->BackBufferFormat) || params->BackBufferWidth == 0 ||
            params->BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
    }
    if (params->EnableAutoDepthStencil) {
        D3DFORMAT f = params->AutoDepthStencilFormat;
        if (f != D3DFMT_D24S8 && f != D3DFMT_D24X8 && f != D3DFMT_D16) return D3DERR_NOTAVAILABLE;
    }

    if (!params->Windowed) {
        SDL_DisplayMode mode;
        // The zeroed format leaves the choice of pixel format to SDL, and a refresh rate of 0
        // likewise accepts any rate.
        std::memset(&mode, 0, sizeof mode);
        mode.w = (int)params->BackBufferWidth;
        mode.h = (int)params->BackBufferHeight;
        mode.refresh_rate = (int)params->FullScreen_RefreshRateInHz;
        SDL_SetWindowSize(window, mode.w, mode.h);
        // The display mode is set first because SDL uses it when the window enters fullscreen.
        if (SDL_SetWindowDisplayMode(window, &mode) != 0 || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            return D3DERR_NOTAVAILABLE;
    }

    std::shared_ptr<GLCore> core = CreateCore(hwnd, window);
    if (!core) return D3DERR_NOTAVAILABLE;
    if (params->EnableAutoDepthStencil) {
        // The buffer depths can be read only from a live context, so this check has to wait for
        // CreateCore. A plain depth format needs no stencil bits.
        if (core->depthBits == 0) return D3DERR_NOTAVAILABLE;
        if (d3d9::HasStencil(params->AutoDepthStencilFormat) && core->stencilBits == 0) return D3DERR_NOTAVAILABLE;
    }
    // Each missing dimension is filled on its own: a request of 0 x 480 on an 800 x 600 drawable
    // becomes 800 x 480. The results are written into the caller's structure, which also goes to
    // the device.
    if (params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (params->BackBufferWidth == 0) params->BackBufferWidth = (UINT)w;
        if (params->BackBufferHeight == 0) params->BackBufferHeight = (UINT)h;
    }
    if (params->Windowed && params->BackBufferFormat == D3DFMT_UNKNOWN) {
        D3DDISPLAYMODE mode;
        params->BackBufferFormat = GetAdapterDisplayMode(0, &mode) == D3D_OK ? mode.Format : D3DFMT_X8R8G8B8;
    }
    if (params->BackBufferCount == 0) params->BackBufferCount = 1;
    // The swap interval applies to the current context, so it is set after CreateCore. Every
    // interval other than IMMEDIATE waits for one vertical retrace.
    SDL_GL_SetSwapInterval(params->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    *device = new GLDevice(this, core, *params);
    return D3D_OK;
}

}  // namespace d3d9gl

IDirect3D9* D3D9_CreateOpenGL(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    // The constructor cannot report a failure, so video is started here first. This reference also
    // spans the construction, so the constructor's call only raises the count.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    IDirect3D9* d3d = new d3d9gl::GLDirect3D9();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);  // the object holds its own reference to SDL's video
    return d3d;
}
