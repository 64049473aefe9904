// Internal to the OpenGL implementation of the Direct3D 9 stand-in.
#ifndef PLATFORM_D3D9_D3D9_GL_INTERNAL_H
#define PLATFORM_D3D9_D3D9_GL_INTERNAL_H

#include <d3d9.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>

#include "d3d9_device_record.h"
#include "d3d9_memory_resources.h"
#include "d3d9_state.h"

#ifndef GL_FOG_DISTANCE_MODE_NV
#define GL_FOG_DISTANCE_MODE_NV 0x855A
#define GL_EYE_RADIAL_NV 0x855B
#define GL_EYE_PLANE_ABSOLUTE_NV 0x855C
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_FIRST_VERTEX_CONVENTION
#define GL_FIRST_VERTEX_CONVENTION 0x8E4D
#endif

namespace d3d9gl {

// The GL entry points, loaded once from the first context made.
struct GLFunctions {
#define GL_FUNC(ret, name, params) ret(*name) params;
#include "d3d9_gl_funcs.h"
#undef GL_FUNC
#undef GL_FUNC_OPTIONAL
};
extern GLFunctions gl;

// Number of GL texture units the device drives (Direct3D stages 0..kUnits-1).
constexpr int kUnits = 4;

// One GL context on one SDL window, shared by a device and the resources it
// made; it goes when the last of them goes. It holds SDL's video and its
// window (Win32_RetainSDLWindow) for as long, so the window closing first (as
// it does when the game quits) leaves the context, and SDL's GL library, there
// for the releases that follow.
struct GLCore {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool holdsVideo = false;        // a reference on SDL's video subsystem
    bool holdsWindow = false;       // the window kept through Win32_RetainSDLWindow
    bool anisotropy = false;        // EXT_texture_filter_anisotropic, and used (see CreateCore)
    bool softwareRenderer = false;  // Mesa's llvmpipe, softpipe or swrast
    float maxAnisotropy = 1.0f;
    bool fogDistance = false;  // NV_fog_distance (radial fog in GL itself)
    bool bgraArrays = false;   // colour arrays in GL_BGRA order
    int maxTextureSize = 2048;
    int stencilBits = 0;
    int depthBits = 0;
    GLuint bound[kUnits] = {};  // texture bound on each unit, as this layer last set it
    int activeUnit = -1;

    ~GLCore();
    // Makes the context current (a no-op when it already is). False when the
    // context is gone (SDL's video ended under it): then no GL call may be
    // made, and a GL object being released just forgets its name.
    bool MakeCurrent();
    // True while the window handle the context was made on is still a window.
    bool WindowOpen() const;
    // Shows the back buffer: hands the frame's commands to GL and swaps the
    // window's buffers. False when the window is closed or the context is gone.
    bool Present();
    void ActiveUnit(int unit);
    void Bind(int unit, GLuint name);
};

// Makes a context on the window and loads the GL entry points. Null on failure.
std::shared_ptr<GLCore> CreateCore(HWND hwnd, SDL_Window* window);

// GL texture parameters as last applied to a texture object.
struct SamplerParams {
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLint magFilter = GL_LINEAR;
    GLint wrapS = GL_REPEAT;
    GLint wrapT = GL_REPEAT;
    GLint baseLevel = 0;
    float anisotropy = 1.0f;
    bool operator==(const SamplerParams& o) const {
        return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT &&
               baseLevel == o.baseLevel && anisotropy == o.anisotropy;
    }
};

class GLTexture : public d3d9::MemoryTexture {
public:
    GLTexture(std::shared_ptr<d3d9::DeviceLink> link, std::shared_ptr<GLCore> core, UINT width, UINT height,
              UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    GLuint Name() const { return name_; }
    const std::shared_ptr<GLCore>& Core() const { return core_; }
    SamplerParams applied;
    // Sends what GL has not had yet, then sets the parameters on the texture
    // (bound on unit) where they differ from those applied.
    void Apply(int unit, const SamplerParams& wanted);
    // Gives GL every level's bits that it has not had yet.
    void Complete();

protected:
    ~GLTexture() override;
    void OnUnlock(UINT level, const RECT& rect, bool readOnly) override;
    bool RestoreLevel(UINT level, Level& l) override;

private:
    // The level's pixels read back from GL equal its bits exactly.
    bool ReadsBackExactly(const Level& l) const;
    bool Send(UINT level, const RECT& rect);
    // Sends the levels GL has not had yet, with the texture bound on unit.
    void SendUnsent(int unit);
    std::shared_ptr<GLCore> core_;
    GLuint name_ = 0;
    std::vector<bool> unsent_;  // per level: GL has not had its bits yet
};

// The GL texture behind a base texture of this implementation, else null.
GLTexture* AsGLTexture(IDirect3DBaseTexture9* texture);

class GLDirect3D9;

class GLDevice : public win32::ComObject<IDirect3DDevice9> {
public:
    GLDevice(GLDirect3D9* d3d, std::shared_ptr<GLCore> core, const D3DPRESENT_PARAMETERS& params);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;

    // For the hooks of d3d9_gl.h.
    const std::shared_ptr<GLCore>& Core() const { return core_; }
    UINT BackBufferWidth() const { return bbWidth_; }
    UINT BackBufferHeight() const { return bbHeight_; }
    int DrawableHeight() const { return drawableHeight_; }
    // Forgets what the device knows about the GL state, so the next draw sends it again.
    void InvalidateGLState();
    // Puts back the GL state that D3D9GL_DrawScreenQuads changes, from the device's
    // own record of its states.
    void RestoreAfterOverlay();

private:
    ~GLDevice() override;

    void ApplyAllState();
    void ApplyRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void ApplyViewport();
    void ApplyStencil();
    void ApplyBlend();
    void ApplyCull();
    void ApplyStages();
    void ApplyMaterial();
    void ApplyLights();
    // Sends the fog of a draw. True when the draw has fog coordinates computed
    // here (range fog without GL's radial distance): one per vertex in
    // scratchFloats_, for this draw only.
    bool ApplyFog(bool pretransformed, const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                  UINT stride);
    // Drops the triangles of a list that lie wholly outside the view volume:
    // the count of vertices kept, those in scratchVertices_ when fewer than count.
    UINT KeepTrianglesInView(const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count, UINT stride);
    // Range fog whose coordinates ApplyFog computes (from the world and view transforms).
    bool RangeFogComputedHere() const;
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* vertices, UINT stride);
    // Draws of at most this many vertices go through immediate mode.
    static constexpr UINT kImmediateVertices = 64;
    // With placed, the positions are the four floats per vertex in scratchFloats_
    // (pre-transformed vertices, or vertices the world transform was applied to here).
    void DrawImmediate(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                       UINT stride, bool fogCoords, bool placed);
    void DrawArrays(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                    UINT stride, bool fogCoords);
    void ReadBackBufferSize(const D3DPRESENT_PARAMETERS& params);

    GLDirect3D9* d3d_;
    std::shared_ptr<GLCore> core_;
    std::shared_ptr<d3d9::DeviceLink> link_;
    D3DPRESENT_PARAMETERS params_;
    UINT bbWidth_ = 0;
    UINT bbHeight_ = 0;
    int drawableHeight_ = 0;
    bool inScene_ = false;

    d3d9::DeviceRecord rec_;

    bool modelviewDirty_ = true;
    // GL's modelview holds exactly the view transform: what a draw whose world
    // transform is applied here needs, so that a run of small unlit draws with
    // their own world transforms (sprites, snow flakes) changes no GL state and
    // Mesa draws them together.
    bool viewLoaded_ = false;
    bool projectionDirty_ = true;
    bool lightsDirty_ = true;
    bool stagesDirty_ = true;
    bool materialDirty_ = true;
    bool colorMaterialOn_ = false;
    GLenum colorMaterialMode_ = 0;
    bool unitEnabled_[kUnits] = {};
    // The combiner settings last sent to each unit, so unchanged ones are not sent again.
    struct CombineKey {
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, factor;
        bool valid;
    };
    CombineKey combine_[kUnits] = {};
    // Client arrays as last enabled: 0 vertex, 1 normal, 2 colour, 3.. texture units.
    bool arrayOn_[3 + kUnits] = {};
    bool arraysKnown_ = false;
    int fogOn_ = -1;
    int fogModeSent_ = -1;
    // The fog coordinate source last sent to GL: 0 fragment depth, 1 radial by GL,
    // 2 coordinates computed here.
    int fogCoordMode_ = -1;

    std::vector<float> scratchFloats_;
    std::vector<std::uint32_t> scratchColors_;
    std::vector<std::uint8_t> scratchVertices_;
    std::vector<std::uint8_t> outcodes_;
};

class GLDirect3D9 : public win32::ComObject<IDirect3D9> {
public:
    GLDirect3D9();
    UINT GetAdapterCount() override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

private:
    ~GLDirect3D9() override;
};

// A Direct3D colour (A8R8G8B8) as GL's red, green, blue and alpha in [0, 1].
void ColorToFloats(D3DCOLOR c, float out[4]);

// Capabilities reported before a device exists, and filled in from GL by the device.
void FillCaps(D3DCAPS9* caps, const GLCore* core);

}  // namespace d3d9gl

#endif
