// The device of the OpenGL implementation. Render states go to GL as they are
// set; transforms, lights, materials, texture stages, samplers and fog are
// sent at the next draw, since on GL they depend on each other (lights are
// placed by the view matrix, filtering belongs to the bound texture, the
// colour-material rule depends on the vertex format).
#include <cmath>
#include <cstring>

#include "d3d9_gl_internal.h"

namespace d3d9gl {

namespace {

GLenum CmpToGL(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum BlendToGL(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum BlendOpToGL(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum StencilOpToGL(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return GL_ZERO;
        case D3DSTENCILOP_REPLACE: return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT: return GL_INCR;
        case D3DSTENCILOP_DECRSAT: return GL_DECR;
        case D3DSTENCILOP_INVERT: return GL_INVERT;
        case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

GLenum FogModeToGL(DWORD mode) {
    switch (mode) {
        case D3DFOG_EXP: return GL_EXP;
        case D3DFOG_EXP2: return GL_EXP2;
        default: return GL_LINEAR;
    }
}

GLenum PrimitiveToGL(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLE_FAN;
    }
}

void ColorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

// Direct3D's clip z runs over [0, w], GL's over [-w, w]: z' = 2z - w, folded into
// the z column of the projection.
D3DMATRIX GLProjection(const D3DMATRIX& p) {
    D3DMATRIX r = p;
    for (int i = 0; i < 4; ++i) r.m[i][2] = 2.0f * p.m[i][2] - p.m[i][3];
    return r;
}

GLint TextureArgToGL(DWORD arg, int unit) {
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        case D3DTA_CURRENT: return unit == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        default: return GL_PRIMARY_COLOR;  // diffuse (and specular, which this layer does not interpolate apart)
    }
}

GLint OperandToGL(DWORD arg, bool alpha) {
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// Sets one half (colour or alpha) of a GL_COMBINE unit from a Direct3D stage operation.
void SetCombine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, int unit) {
    GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    GLenum src0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
    GLenum src1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
    GLenum opd0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    GLenum opd1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    GLint mode = GL_MODULATE;
    GLint scaleValue = 1;
    DWORD a0 = arg1, a1 = arg2;
    switch (op) {
        case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
        case D3DTOP_SELECTARG2: mode = GL_REPLACE; a0 = arg2; break;
        case D3DTOP_MODULATE2X: scaleValue = 2; break;
        case D3DTOP_MODULATE4X: scaleValue = 4; break;
        case D3DTOP_ADD: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        case D3DTOP_DISABLE: mode = GL_REPLACE; a0 = D3DTA_CURRENT; break;
        default: break;
    }
    gl.glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    gl.glTexEnvi(GL_TEXTURE_ENV, src0, TextureArgToGL(a0, unit));
    gl.glTexEnvi(GL_TEXTURE_ENV, opd0, OperandToGL(a0, alpha));
    gl.glTexEnvi(GL_TEXTURE_ENV, src1, TextureArgToGL(a1, unit));
    gl.glTexEnvi(GL_TEXTURE_ENV, opd1, OperandToGL(a1, alpha));
    gl.glTexEnvi(GL_TEXTURE_ENV, scale, scaleValue);
}

SamplerParams WantedSampler(const DWORD* ss, GLTexture* t, const GLCore* core) {
    SamplerParams p;
    DWORD mag = ss[D3DSAMP_MAGFILTER], min = ss[D3DSAMP_MINFILTER], mip = ss[D3DSAMP_MIPFILTER];
    p.magFilter = (mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC) ? GL_LINEAR : GL_NEAREST;
    bool minLinear = (min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC);
    if (mip == D3DTEXF_NONE)
        p.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == D3DTEXF_POINT)
        p.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        p.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    auto wrap = [](DWORD a) -> GLint {
        switch (a) {
            case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
            default: return GL_REPEAT;
        }
    };
    p.wrapS = wrap(ss[D3DSAMP_ADDRESSU]);
    p.wrapT = wrap(ss[D3DSAMP_ADDRESSV]);
    DWORD top = t->GetLevelCount() - 1;
    p.baseLevel = (GLint)(ss[D3DSAMP_MAXMIPLEVEL] < top ? ss[D3DSAMP_MAXMIPLEVEL] : top);
    p.anisotropy = 1.0f;
    if (core->anisotropy && (min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC)) {
        float a = (float)ss[D3DSAMP_MAXANISOTROPY];
        if (a < 1.0f) a = 1.0f;
        if (a > core->maxAnisotropy) a = core->maxAnisotropy;
        p.anisotropy = a;
    }
    return p;
}

}  // namespace

GLDevice::GLDevice(GLDirect3D9* d3d, std::shared_ptr<GLCore> core, const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), core_(std::move(core)), link_(std::make_shared<d3d9::DeviceLink>()), params_(params) {
    d3d_->AddRef();
    link_->device = this;
    ReadBackBufferSize(params_);
    st_.SetDefaults(bbWidth_, bbHeight_, params_.EnableAutoDepthStencil != FALSE);
    core_->MakeCurrent();
    ApplyAllState();
}

GLDevice::~GLDevice() {
    ReleaseBindings();
    link_->device = nullptr;
    d3d_->Release();
}

void GLDevice::ReadBackBufferSize(const D3DPRESENT_PARAMETERS& params) {
    bbWidth_ = params.BackBufferWidth;
    bbHeight_ = params.BackBufferHeight;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(core_->window, &w, &h);
    drawableHeight_ = h > 0 ? h : (int)bbHeight_;
}

void GLDevice::ReleaseBindings() {
    for (auto& t : textures_) {
        if (t) t->Release();
        t = nullptr;
    }
    if (stream_) stream_->Release();
    stream_ = nullptr;
}

HRESULT GLDevice::QueryInterface(REFIID, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

ULONG GLDevice::AddRef() { return ++refs_; }

ULONG GLDevice::Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT GLDevice::TestCooperativeLevel() { return D3D_OK; }

HRESULT GLDevice::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    FillCaps(caps, core_.get());
    return D3D_OK;
}

void GLDevice::InvalidateGLState() {
    modelviewDirty_ = projectionDirty_ = lightsDirty_ = stagesDirty_ = materialDirty_ = true;
    fogCoordMode_ = -1;
    fogOn_ = -1;
    fogModeSent_ = -1;
    arraysKnown_ = false;
    for (CombineKey& k : combine_) k.valid = false;
    colorMaterialOn_ = false;
    colorMaterialMode_ = 0;
    for (bool& e : unitEnabled_) e = false;
    for (GLuint& b : core_->bound) b = (GLuint)-1;
    core_->activeUnit = -1;
}

void GLDevice::ApplyAllState() {
    InvalidateGLState();
    gl.glFrontFace(GL_CW);  // front faces are clockwise on screen, as in Direct3D
    if (gl.glProvokingVertex) gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_COLOR_MATERIAL);
    gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    for (int u = 0; u < kUnits; ++u) {
        core_->ActiveUnit(u);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    for (int i = 0; i < D3D9_MAX_LIGHTS; ++i) gl.glDisable(GL_LIGHT0 + i);
    for (int s = D3DRS_ZENABLE; s < D3DRS_COUNT; ++s)
        ApplyRenderState((D3DRENDERSTATETYPE)s, st_.renderStates[s]);
    ApplyViewport();
    gl.glGetError();
}

void GLDevice::RestoreAfterOverlay() {
    static const D3DRENDERSTATETYPE kTouched[] = {
        D3DRS_ZENABLE,          D3DRS_CULLMODE,         D3DRS_LIGHTING,      D3DRS_ALPHATESTENABLE,
        D3DRS_STENCILENABLE,    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,      D3DRS_COLORWRITEENABLE,
        D3DRS_FILLMODE,         D3DRS_SHADEMODE,
    };
    for (D3DRENDERSTATETYPE s : kTouched) ApplyRenderState(s, st_.renderStates[s]);
    ApplyViewport();
    gl.glDisable(GL_SCISSOR_TEST);
    projectionDirty_ = modelviewDirty_ = true;
    colorMaterialOn_ = false;
    materialDirty_ = true;
    fogOn_ = -1;
    for (bool& e : unitEnabled_) e = false;
    for (CombineKey& k : combine_) k.valid = false;
}

void GLDevice::ApplyViewport() {
    const D3DVIEWPORT9& v = st_.viewport;
    gl.glViewport((GLint)v.X, drawableHeight_ - (GLint)v.Y - (GLint)v.Height, (GLsizei)v.Width, (GLsizei)v.Height);
    gl.glDepthRange(v.MinZ, v.MaxZ);
}

void GLDevice::ApplyStencil() {
    const DWORD* rs = st_.renderStates;
    GLint ref = (GLint)(rs[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs[D3DRS_STENCILMASK];
    if (rs[D3DRS_TWOSIDEDSTENCILMODE]) {
        gl.glStencilFuncSeparate(GL_FRONT, CmpToGL(rs[D3DRS_STENCILFUNC]), ref, mask);
        gl.glStencilOpSeparate(GL_FRONT, StencilOpToGL(rs[D3DRS_STENCILFAIL]), StencilOpToGL(rs[D3DRS_STENCILZFAIL]),
                               StencilOpToGL(rs[D3DRS_STENCILPASS]));
        gl.glStencilFuncSeparate(GL_BACK, CmpToGL(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
        gl.glStencilOpSeparate(GL_BACK, StencilOpToGL(rs[D3DRS_CCW_STENCILFAIL]),
                               StencilOpToGL(rs[D3DRS_CCW_STENCILZFAIL]), StencilOpToGL(rs[D3DRS_CCW_STENCILPASS]));
    } else {
        gl.glStencilFunc(CmpToGL(rs[D3DRS_STENCILFUNC]), ref, mask);
        gl.glStencilOp(StencilOpToGL(rs[D3DRS_STENCILFAIL]), StencilOpToGL(rs[D3DRS_STENCILZFAIL]),
                       StencilOpToGL(rs[D3DRS_STENCILPASS]));
    }
    gl.glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
}

void GLDevice::ApplyBlend() {
    const DWORD* rs = st_.renderStates;
    gl.glBlendFunc(BlendToGL(rs[D3DRS_SRCBLEND]), BlendToGL(rs[D3DRS_DESTBLEND]));
    gl.glBlendEquation(BlendOpToGL(rs[D3DRS_BLENDOP]));
}

void GLDevice::ApplyCull() {
    switch (st_.renderStates[D3DRS_CULLMODE]) {
        case D3DCULL_NONE: gl.glDisable(GL_CULL_FACE); break;
        case D3DCULL_CW:
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_FRONT);
            break;
        default:
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_BACK);
            break;
    }
}

void GLDevice::ApplyRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    auto enable = [](GLenum cap, bool on) {
        if (on)
            gl.glEnable(cap);
        else
            gl.glDisable(cap);
    };
    const DWORD* rs = st_.renderStates;
    switch (state) {
        case D3DRS_ZENABLE: enable(GL_DEPTH_TEST, value != D3DZB_FALSE); break;
        case D3DRS_FILLMODE:
            gl.glPolygonMode(GL_FRONT_AND_BACK,
                             value == D3DFILL_POINT ? GL_POINT : value == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
            break;
        case D3DRS_SHADEMODE: gl.glShadeModel(value == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
        case D3DRS_ZWRITEENABLE: gl.glDepthMask(value ? GL_TRUE : GL_FALSE); break;
        case D3DRS_ALPHATESTENABLE: enable(GL_ALPHA_TEST, value != 0); break;
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC:
            // The reference is on a 0-255 scale.
            gl.glAlphaFunc(CmpToGL(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
            break;
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP: ApplyBlend(); break;
        case D3DRS_CULLMODE: ApplyCull(); break;
        case D3DRS_ZFUNC: gl.glDepthFunc(CmpToGL(value)); break;
        case D3DRS_DITHERENABLE: enable(GL_DITHER, value != 0); break;
        case D3DRS_ALPHABLENDENABLE: enable(GL_BLEND, value != 0); break;
        case D3DRS_FOGCOLOR: {
            float c[4];
            ColorToFloats(value, c);
            gl.glFogfv(GL_FOG_COLOR, c);
            break;
        }
        case D3DRS_FOGSTART: gl.glFogf(GL_FOG_START, d3d9::DwordToFloat(value)); break;
        case D3DRS_FOGEND: gl.glFogf(GL_FOG_END, d3d9::DwordToFloat(value)); break;
        case D3DRS_FOGDENSITY: gl.glFogf(GL_FOG_DENSITY, d3d9::DwordToFloat(value)); break;
        case D3DRS_STENCILENABLE: enable(GL_STENCIL_TEST, value != 0); break;
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_STENCILWRITEMASK:
        case D3DRS_TWOSIDEDSTENCILMODE:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS:
        case D3DRS_CCW_STENCILFUNC: ApplyStencil(); break;
        case D3DRS_TEXTUREFACTOR: stagesDirty_ = true; break;
        case D3DRS_LIGHTING: enable(GL_LIGHTING, value != 0); break;
        case D3DRS_AMBIENT: {
            float c[4];
            ColorToFloats(value, c);
            gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
            break;
        }
        case D3DRS_SPECULARENABLE:
            gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
            materialDirty_ = true;
            break;
        case D3DRS_LOCALVIEWER: gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, value ? GL_TRUE : GL_FALSE); break;
        case D3DRS_NORMALIZENORMALS: enable(GL_NORMALIZE, value != 0); break;
        case D3DRS_COLORVERTEX:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE: materialDirty_ = true; break;
        case D3DRS_POINTSIZE: {
            float size = d3d9::DwordToFloat(value);
            gl.glPointSize(size >= 1.0f ? size : 1.0f);
            break;
        }
        case D3DRS_MULTISAMPLEANTIALIAS: enable(GL_MULTISAMPLE, value != 0); break;
        case D3DRS_COLORWRITEENABLE:
            gl.glColorMask((value & D3DCOLORWRITEENABLE_RED) != 0, (value & D3DCOLORWRITEENABLE_GREEN) != 0,
                           (value & D3DCOLORWRITEENABLE_BLUE) != 0, (value & D3DCOLORWRITEENABLE_ALPHA) != 0);
            break;
        case D3DRS_ANTIALIASEDLINEENABLE: enable(GL_LINE_SMOOTH, value != 0); break;
        default: break;  // fog modes are sent per draw; the rest have no GL counterpart
    }
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    if (inScene_) return D3DERR_INVALIDCALL;
    // Resources of the default pool must be released before a reset.
    if (link_->defaultPoolResources > 0) return D3DERR_INVALIDCALL;
    if (params->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    if (!params->Windowed && (!d3d9::IsBackBufferFormat(params->BackBufferFormat) || params->BackBufferWidth == 0 ||
                              params->BackBufferHeight == 0))
        return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil) {
        D3DFORMAT f = params->AutoDepthStencilFormat;
        if (f != D3DFMT_D24S8 && f != D3DFMT_D24X8 && f != D3DFMT_D16) return D3DERR_NOTAVAILABLE;
    }
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    if (params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(core_->window, &w, &h);
        if (params->BackBufferWidth == 0) params->BackBufferWidth = (UINT)w;
        if (params->BackBufferHeight == 0) params->BackBufferHeight = (UINT)h;
    }
    params_ = *params;
    ReadBackBufferSize(params_);
    ReleaseBindings();
    for (bool& d : lightDefined_) d = false;
    st_.SetDefaults(bbWidth_, bbHeight_, params_.EnableAutoDepthStencil != FALSE);
    ApplyAllState();
    return D3D_OK;
}

HRESULT GLDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion) {
    if (sourceRect || destRect || destWindow || dirtyRegion) return D3DERR_INVALIDCALL;
    return core_->Present() ? D3D_OK : D3DERR_DEVICELOST;
}

HRESULT GLDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    bool depth = params_.EnableAutoDepthStencil != FALSE;
    if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !(depth && d3d9::HasStencil(params_.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorToFloats(color, c);
        gl.glClearColor(c[0], c[1], c[2], c[3]);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        gl.glClearDepth(z < 0.0f ? 0.0f : z > 1.0f ? 1.0f : z);
        gl.glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        gl.glClearStencil((GLint)(stencil & 0xFF));
        gl.glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears only inside the viewport, whatever the write masks say.
    const D3DVIEWPORT9& v = st_.viewport;
    LONG vx1 = (LONG)v.X, vy1 = (LONG)v.Y, vx2 = (LONG)(v.X + v.Width), vy2 = (LONG)(v.Y + v.Height);
    gl.glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        if (x1 < vx1) x1 = vx1;
        if (y1 < vy1) y1 = vy1;
        if (x2 > vx2) x2 = vx2;
        if (y2 > vy2) y2 = vy2;
        if (x1 >= x2 || y1 >= y2) return;
        gl.glScissor(x1, drawableHeight_ - y2, x2 - x1, y2 - y1);
        gl.glClear(mask);
    };
    if (count == 0) {
        clearRect(vx1, vy1, vx2, vy2);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    ApplyRenderState(D3DRS_COLORWRITEENABLE, st_.renderStates[D3DRS_COLORWRITEENABLE]);
    ApplyRenderState(D3DRS_ZWRITEENABLE, st_.renderStates[D3DRS_ZWRITEENABLE]);
    ApplyStencil();
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    if ((unsigned long long)v.X + v.Width > bbWidth_ || (unsigned long long)v.Y + v.Height > bbHeight_)
        return D3DERR_INVALIDCALL;
    if (!(v.MinZ >= 0.0f && v.MaxZ <= 1.0f && v.MinZ <= v.MaxZ)) return D3DERR_INVALIDCALL;
    st_.viewport = v;
    if (core_->MakeCurrent()) ApplyViewport();
    return D3D_OK;
}

HRESULT GLDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = st_.viewport;
    return D3D_OK;
}

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || !d3d9::IsTransform(state)) return D3DERR_INVALIDCALL;
    if (std::memcmp(&st_.transforms[state], matrix, sizeof *matrix) == 0) return D3D_OK;  // nothing to resend
    st_.transforms[state] = *matrix;
    if (state == D3DTS_WORLD) modelviewDirty_ = true;
    if (state == D3DTS_VIEW) modelviewDirty_ = lightsDirty_ = true;  // lights are placed by the view
    if (state == D3DTS_PROJECTION) projectionDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || !d3d9::IsTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = st_.transforms[state];
    return D3D_OK;
}

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!d3d9::IsRenderState(state)) return D3DERR_INVALIDCALL;
    st_.renderStates[state] = value;
    if (state == D3DRS_SPECULARENABLE) lightsDirty_ = true;
    if (core_->MakeCurrent()) ApplyRenderState(state, value);
    return D3D_OK;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || !d3d9::IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = st_.renderStates[state];
    return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= D3D9_MAX_TEXTURE_STAGES || !d3d9::IsSamplerState(type)) return D3DERR_INVALIDCALL;
    st_.samplerStates[sampler][type] = value;  // applied to the texture bound at the next draw
    return D3D_OK;
}

HRESULT GLDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= D3D9_MAX_TEXTURE_STAGES || !d3d9::IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = st_.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= D3D9_MAX_TEXTURE_STAGES || !d3d9::IsStageState(type)) return D3DERR_INVALIDCALL;
    st_.stageStates[stage][type] = value;
    stagesDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= D3D9_MAX_TEXTURE_STAGES || !d3d9::IsStageState(type)) return D3DERR_INVALIDCALL;
    *value = st_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= D3D9_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
    GLTexture* t = AsGLTexture(texture);
    if (texture && (!t || t->Core() != core_)) return D3DERR_INVALIDCALL;  // another device's texture
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    stagesDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= D3D9_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetFVF(DWORD fvf) {
    d3d9::FvfLayout layout;
    if (fvf != 0 && !d3d9::DecodeFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
    st_.fvf = fvf;
    return D3D_OK;
}

HRESULT GLDevice::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = st_.fvf;
    return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    st_.material = *material;
    materialDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = st_.material;
    return D3D_OK;
}

HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || index >= D3D9_MAX_LIGHTS || !d3d9::IsValidLight(*light)) return D3DERR_INVALIDCALL;
    st_.lights[index] = *light;
    lightDefined_[index] = true;
    lightsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    if (!light || index >= D3D9_MAX_LIGHTS || !lightDefined_[index]) return D3DERR_INVALIDCALL;
    *light = st_.lights[index];
    return D3D_OK;
}

HRESULT GLDevice::LightEnable(DWORD index, BOOL enable) {
    if (index >= D3D9_MAX_LIGHTS) return D3DERR_INVALIDCALL;
    if (!lightDefined_[index]) {
        st_.lights[index] = d3d9::DefaultLight();
        lightDefined_[index] = true;
    }
    st_.lightEnabled[index] = enable ? TRUE : FALSE;
    lightsDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= D3D9_MAX_LIGHTS || !lightDefined_[index]) return D3DERR_INVALIDCALL;
    *enable = st_.lightEnabled[index];
    return D3D_OK;
}

HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (sharedHandle) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (!d3d9::IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if ((int)width > core_->maxTextureSize || (int)height > core_->maxTextureSize) return D3DERR_INVALIDCALL;
    if (levels > d3d9::FullMipCount(width, height)) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    GLTexture* t = new GLTexture(link_, core_, width, height, levels, usage, format, pool);
    if (t->Name() == 0) {
        t->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = t;
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                     HANDLE* sharedHandle) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    d3d9::FvfLayout layout;
    if (fvf != 0 && (!d3d9::DecodeFvf(fvf, &layout) || length < layout.stride)) return D3DERR_INVALIDCALL;
    *buffer = new d3d9::MemoryVertexBuffer(link_, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    if (buffer) buffer->AddRef();
    if (stream_) stream_->Release();
    stream_ = buffer;
    streamOffset_ = offsetInBytes;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT GLDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) {
    if (stream != 0 || !buffer || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
    *buffer = stream_;
    if (stream_) stream_->AddRef();
    *offsetInBytes = streamOffset_;
    *stride = streamStride_;
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!stream_) return D3DERR_INVALIDCALL;
    auto* vb = static_cast<d3d9::MemoryVertexBuffer*>(stream_);
    if (vb->Locked()) return D3DERR_INVALIDCALL;
    UINT count = d3d9::VertexCount(type, primitiveCount);
    if (count == 0 || streamStride_ == 0) return D3DERR_INVALIDCALL;
    unsigned long long end = streamOffset_ + ((unsigned long long)startVertex + count) * streamStride_;
    if (end > vb->Size()) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, vb->Data() + streamOffset_ + (size_t)startVertex * streamStride_, streamStride_);
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                  UINT vertexStride) {
    if (!vertexData) return D3DERR_INVALIDCALL;
    // The stream source is unset by a draw from user memory, as on Direct3D.
    if (stream_) {
        stream_->Release();
        stream_ = nullptr;
    }
    streamOffset_ = streamStride_ = 0;
    return Draw(type, primitiveCount, static_cast<const std::uint8_t*>(vertexData), vertexStride);
}

void GLDevice::ApplyMaterial() {
    const D3DMATERIAL9& m = st_.material;
    const DWORD* rs = st_.renderStates;
    const float zero[4] = {0, 0, 0, 0};
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : zero);
    float power = m.Power < 0.0f ? 0.0f : m.Power > 128.0f ? 128.0f : m.Power;
    gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
}

void GLDevice::ApplyLights() {
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(&st_.transforms[D3DTS_VIEW]._11);
    modelviewDirty_ = true;
    const float zero[4] = {0, 0, 0, 0};
    for (int i = 0; i < D3D9_MAX_LIGHTS; ++i) {
        GLenum id = GL_LIGHT0 + i;
        if (!st_.lightEnabled[i]) {
            gl.glDisable(id);
            continue;
        }
        const D3DLIGHT9& l = st_.lights[i];
        gl.glEnable(id);
        gl.glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        gl.glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        gl.glLightfv(id, GL_SPECULAR, st_.renderStates[D3DRS_SPECULARENABLE] ? &l.Specular.r : zero);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // GL wants the direction towards the light; Direct3D gives the one it travels.
            float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            gl.glLightfv(id, GL_POSITION, pos);
            gl.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            gl.glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            gl.glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            gl.glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        gl.glLightfv(id, GL_POSITION, pos);
        gl.glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        gl.glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
        gl.glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT) {
            float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            gl.glLightfv(id, GL_SPOT_DIRECTION, dir);
            float cutoff = l.Phi * 0.5f * 57.29578f;
            gl.glLightf(id, GL_SPOT_CUTOFF, cutoff > 90.0f ? 90.0f : cutoff);
            // GL's cone is cos^e; pick e so that the light is half as strong halfway
            // between the inner and the outer cone, as Direct3D's linear falloff is.
            float exponent = 0.0f;
            float mid = (l.Theta + l.Phi) * 0.25f;
            if (l.Phi > l.Theta && l.Falloff > 0.0f && std::cos(mid) > 0.0f && std::cos(mid) < 1.0f)
                exponent = std::log(0.5f) / std::log(std::cos(mid));
            gl.glLightf(id, GL_SPOT_EXPONENT, exponent < 0.0f ? 0.0f : exponent > 128.0f ? 128.0f : exponent);
        } else {
            gl.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    lightsDirty_ = false;
}

void GLDevice::ApplyStages() {
    const DWORD* rs = st_.renderStates;
    bool active = true;
    for (int u = 0; u < kUnits; ++u) {
        const DWORD* ts = st_.stageStates[u];
        GLTexture* t = AsGLTexture(textures_[u]);
        // A stage without a texture ends the cascade: its output is the diffuse colour.
        active = active && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE && t != nullptr;
        if (!active) {
            if (unitEnabled_[u]) {
                core_->ActiveUnit(u);
                gl.glDisable(GL_TEXTURE_2D);
                unitEnabled_[u] = false;
            }
            continue;
        }
        core_->ActiveUnit(u);
        if (!unitEnabled_[u]) {
            gl.glEnable(GL_TEXTURE_2D);
            unitEnabled_[u] = true;
        }
        CombineKey key{ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], ts[D3DTSS_ALPHAOP],
                       ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], rs[D3DRS_TEXTUREFACTOR], true};
        CombineKey& sent = combine_[u];
        if (!sent.valid || std::memcmp(&key, &sent, offsetof(CombineKey, valid)) != 0) {
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            SetCombine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], u);
            SetCombine(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], u);
            float factor[4];
            ColorToFloats(rs[D3DRS_TEXTUREFACTOR], factor);
            gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            sent = key;
        }
        core_->Bind(u, t->Name());
        // Filtering belongs to the stage in Direct3D and to the texture in GL.
        t->Apply(u, WantedSampler(st_.samplerStates[u], t, core_.get()));
    }
    stagesDirty_ = false;
}

void GLDevice::ApplyFog(bool pretransformed, const d3d9::FvfLayout& layout, const std::uint8_t* vertices, UINT count,
                        UINT stride) {
    const DWORD* rs = st_.renderStates;
    DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
    bool on = !pretransformed && rs[D3DRS_FOGENABLE] && (table != D3DFOG_NONE || vertex != D3DFOG_NONE);
    if (!on) {
        if (fogOn_ != 0) gl.glDisable(GL_FOG);
        fogOn_ = 0;
        return;
    }
    if (fogOn_ != 1) gl.glEnable(GL_FOG);
    fogOn_ = 1;
    int fogMode = (int)FogModeToGL(table != D3DFOG_NONE ? table : vertex);
    if (fogMode != fogModeSent_) gl.glFogi(GL_FOG_MODE, fogMode);
    fogModeSent_ = fogMode;
    bool radial = table == D3DFOG_NONE && rs[D3DRS_RANGEFOGENABLE];
    int mode = radial ? (core_->fogDistance ? 1 : 2) : 0;
    if (mode != fogCoordMode_) {
        gl.glFogi(GL_FOG_COORD_SRC, mode == 2 ? GL_FOG_COORD : GL_FRAGMENT_DEPTH);
        if (core_->fogDistance) gl.glFogi(GL_FOG_DISTANCE_MODE_NV, mode == 1 ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
        fogCoordMode_ = mode;
    }
    if (mode == 2) {
        // Range fog without GL's radial mode: the eye-space distance of every vertex.
        D3DMATRIX mv;
        Multiply(st_.transforms[D3DTS_WORLD], st_.transforms[D3DTS_VIEW], &mv);
        scratchFloats_.resize(count);
        for (UINT i = 0; i < count; ++i) {
            float p[3];
            std::memcpy(p, vertices + (size_t)i * stride + layout.position, sizeof p);
            float x = p[0] * mv._11 + p[1] * mv._21 + p[2] * mv._31 + mv._41;
            float y = p[0] * mv._12 + p[1] * mv._22 + p[2] * mv._32 + mv._42;
            float z = p[0] * mv._13 + p[1] * mv._23 + p[2] * mv._33 + mv._43;
            scratchFloats_[i] = std::sqrt(x * x + y * y + z * z);
        }
    }
}

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* vertices, UINT stride) {
    d3d9::FvfLayout layout;
    if (st_.fvf == 0 || !d3d9::DecodeFvf(st_.fvf, &layout)) return D3DERR_INVALIDCALL;
    if (stride < layout.stride) return D3DERR_INVALIDCALL;
    UINT count = d3d9::VertexCount(type, primitiveCount);
    if (count == 0) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    const DWORD* rs = st_.renderStates;
    bool pre = layout.pretransformed;
    bool lit = !pre && rs[D3DRS_LIGHTING];

    if (pre) {
        // Screen-space vertices: pixels of the whole target, depth as given, clipped
        // to the viewport; no lighting and no fog.
        scratchFloats_.resize((size_t)count * 4);
        for (UINT i = 0; i < count; ++i) {
            float p[4];
            std::memcpy(p, vertices + (size_t)i * stride, sizeof p);
            float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* o = &scratchFloats_[(size_t)i * 4];
            o[0] = p[0] * w;
            o[1] = p[1] * w;
            o[2] = p[2] * w;
            o[3] = w;
        }
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glOrtho(0.0, (double)bbWidth_, (double)bbHeight_, 0.0, 0.0, -1.0);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        projectionDirty_ = modelviewDirty_ = true;
        gl.glViewport(0, drawableHeight_ - (GLint)bbHeight_, (GLsizei)bbWidth_, (GLsizei)bbHeight_);
        gl.glDepthRange(0.0, 1.0);
        const D3DVIEWPORT9& v = st_.viewport;
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor((GLint)v.X, drawableHeight_ - (GLint)v.Y - (GLint)v.Height, (GLsizei)v.Width, (GLsizei)v.Height);
        gl.glDisable(GL_LIGHTING);
    } else {
        if (projectionDirty_) {
            D3DMATRIX p = GLProjection(st_.transforms[D3DTS_PROJECTION]);
            gl.glMatrixMode(GL_PROJECTION);
            gl.glLoadMatrixf(&p._11);
            projectionDirty_ = false;
        }
        if (lit && lightsDirty_) ApplyLights();
        if (modelviewDirty_) {
            D3DMATRIX mv;
            Multiply(st_.transforms[D3DTS_WORLD], st_.transforms[D3DTS_VIEW], &mv);
            gl.glMatrixMode(GL_MODELVIEW);
            gl.glLoadMatrixf(&mv._11);
            modelviewDirty_ = false;
        }
    }

    // With lighting on, a vertex colour takes the place of the material colours
    // that name it as their source.
    GLenum cm = 0;
    if (lit && rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0) {
        bool d = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool a = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool e = rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        cm = d && a ? GL_AMBIENT_AND_DIFFUSE : d ? GL_DIFFUSE : a ? GL_AMBIENT : e ? GL_EMISSION : 0;
    }
    if (cm == 0 && colorMaterialOn_) {
        gl.glDisable(GL_COLOR_MATERIAL);
        colorMaterialOn_ = false;
        materialDirty_ = true;  // GL left the last vertex colour in the material
    }
    if (lit && materialDirty_) {
        ApplyMaterial();
        materialDirty_ = false;
    }
    if (cm != 0) {
        if (cm != colorMaterialMode_) {
            gl.glColorMaterial(GL_FRONT_AND_BACK, cm);
            colorMaterialMode_ = cm;
        }
        if (!colorMaterialOn_) {
            gl.glEnable(GL_COLOR_MATERIAL);
            colorMaterialOn_ = true;
        }
    }

    ApplyStages();
    ApplyFog(pre, layout, vertices, count, stride);

    if (count <= kImmediateVertices) {
        DrawImmediate(type, layout, vertices, count, stride);
    } else {
        DrawArrays(type, layout, vertices, count, stride);
    }

    if (pre) {
        ApplyViewport();
        gl.glDisable(GL_SCISSOR_TEST);
        if (rs[D3DRS_LIGHTING]) gl.glEnable(GL_LIGHTING);
    }
    return D3D_OK;
}

// Small draws (sprites, quads of the HUD, short lines) go through GL's
// immediate mode: Mesa keeps consecutive ones in one vertex buffer and draws
// them together when no state changes in between, where every glDrawArrays is
// a draw of its own with its arrays copied and its state checked. Strips and
// fans become separate triangles in the order GL itself breaks them into, with
// the first vertex of each triangle first (the provoking vertex the device
// asks for), so that the triangles, their winding and flat shading stay the same.
void GLDevice::DrawImmediate(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices,
                             UINT count, UINT stride) {
    const bool pre = layout.pretransformed;
    const bool fogCoords = fogCoordMode_ == 2;
    int units[kUnits];
    int unitCount = 0;
    for (int u = 0; u < kUnits; ++u) {
        DWORD set = st_.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (unitEnabled_[u] && (int)set < layout.texCoordSets) units[unitCount++] = u;
    }
    if (layout.normal < 0) gl.glNormal3f(0.0f, 0.0f, 0.0f);
    if (layout.diffuse < 0) gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    auto vertex = [&](UINT i) {
        const std::uint8_t* v = vertices + (size_t)i * stride;
        float f[4];
        if (layout.normal >= 0) {
            std::memcpy(f, v + layout.normal, 3 * sizeof(float));
            gl.glNormal3fv(f);
        }
        if (layout.diffuse >= 0) {
            std::uint32_t c;
            std::memcpy(&c, v + layout.diffuse, 4);
            gl.glColor4ub((GLubyte)(c >> 16), (GLubyte)(c >> 8), (GLubyte)c, (GLubyte)(c >> 24));
        }
        for (int k = 0; k < unitCount; ++k) {
            const int u = units[k];
            DWORD set = st_.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
            std::memcpy(f, v + layout.texCoord[set], 2 * sizeof(float));
            gl.glMultiTexCoord2fv(GL_TEXTURE0 + u, f);
        }
        if (fogCoords) gl.glFogCoordf(scratchFloats_[i]);
        if (pre) {
            gl.glVertex4fv(&scratchFloats_[(size_t)i * 4]);
        } else {
            std::memcpy(f, v + layout.position, 3 * sizeof(float));
            gl.glVertex3fv(f);
        }
    };

    // Without glProvokingVertex GL takes the last vertex for flat shading: then
    // strips and fans stay as they are.
    const bool split = gl.glProvokingVertex != nullptr;
    switch (split ? type : D3DPT_POINTLIST) {
        case D3DPT_TRIANGLESTRIP:
            gl.glBegin(GL_TRIANGLES);
            for (UINT i = 0; i + 2 < count; ++i) {
                const UINT odd = i & 1;
                vertex(i);
                vertex(i + 1 + odd);
                vertex(i + 2 - odd);
            }
            gl.glEnd();
            break;
        case D3DPT_TRIANGLEFAN:
            gl.glBegin(GL_TRIANGLES);
            for (UINT i = 1; i + 1 < count; ++i) {
                vertex(i);
                vertex(i + 1);
                vertex(0);
            }
            gl.glEnd();
            break;
        default:  // lists, and line strips, go as they are
            gl.glBegin(PrimitiveToGL(type));
            for (UINT i = 0; i < count; ++i) vertex(i);
            gl.glEnd();
            break;
    }
}

void GLDevice::DrawArrays(D3DPRIMITIVETYPE type, const d3d9::FvfLayout& layout, const std::uint8_t* vertices,
                          UINT count, UINT stride) {
    const bool pre = layout.pretransformed;
    // Vertex arrays, switched on and off only when that changes.
    const bool known = arraysKnown_;
    auto array = [&](int index, GLenum cap, bool on) {
        if (known && arrayOn_[index] == on) return;
        if (on)
            gl.glEnableClientState(cap);
        else
            gl.glDisableClientState(cap);
        arrayOn_[index] = on;
    };
    if (pre) {
        gl.glVertexPointer(4, GL_FLOAT, 0, scratchFloats_.data());
    } else {
        gl.glVertexPointer(3, GL_FLOAT, (GLsizei)stride, vertices + layout.position);
    }
    array(0, GL_VERTEX_ARRAY, true);
    if (layout.normal >= 0) {
        gl.glNormalPointer(GL_FLOAT, (GLsizei)stride, vertices + layout.normal);
        array(1, GL_NORMAL_ARRAY, true);
    } else {
        array(1, GL_NORMAL_ARRAY, false);
        gl.glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        if (core_->bgraArrays) {
            gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, vertices + layout.diffuse);
        } else {
            scratchColors_.resize(count);
            for (UINT i = 0; i < count; ++i) {
                std::uint32_t c;
                std::memcpy(&c, vertices + (size_t)i * stride + layout.diffuse, 4);
                std::uint8_t* o = reinterpret_cast<std::uint8_t*>(&scratchColors_[i]);
                o[0] = (std::uint8_t)(c >> 16);
                o[1] = (std::uint8_t)(c >> 8);
                o[2] = (std::uint8_t)c;
                o[3] = (std::uint8_t)(c >> 24);
            }
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, scratchColors_.data());
        }
        array(2, GL_COLOR_ARRAY, true);
    } else {
        array(2, GL_COLOR_ARRAY, false);
        gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (int u = 0; u < kUnits; ++u) {
        DWORD set = st_.stageStates[u][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        bool on = unitEnabled_[u] && (int)set < layout.texCoordSets;
        if (!on && known && !arrayOn_[3 + u]) continue;
        core_->ActiveUnit(u);
        if (on) gl.glTexCoordPointer(2, GL_FLOAT, (GLsizei)stride, vertices + layout.texCoord[set]);
        array(3 + u, GL_TEXTURE_COORD_ARRAY, on);
    }
    arraysKnown_ = true;

    // Range fog computed here: one distance per vertex (never with pre-transformed vertices).
    const bool fogCoords = fogCoordMode_ == 2;
    if (fogCoords) {
        gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        gl.glFogCoordPointer(GL_FLOAT, 0, scratchFloats_.data());
    }
    gl.glDrawArrays(PrimitiveToGL(type), 0, (GLsizei)count);
    if (fogCoords) gl.glDisableClientState(GL_FOG_COORD_ARRAY);
}

}  // namespace d3d9gl
