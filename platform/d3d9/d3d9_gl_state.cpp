// State translation and application of the OpenGL device. Render states go to
// GL as they are set; transforms, lights, materials, texture stages, samplers
// and fog are sent at the next draw, since on GL they depend on each other
// (lights are placed by the view matrix, filtering belongs to the bound
// texture, the colour-material rule depends on the vertex format).
#include <cmath>
#include <cstring>

#include "d3d9_gl_internal.h"

namespace d3d9gl {

// D3DCOLOR is packed as 0xAARRGGBB, while GL takes floats in r, g, b, a order, so the top byte
// ends up last. 0x80FF0000 becomes {1, 0, 0, 0.502}.
void ColorToFloats(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

namespace {

// Serves the depth, alpha and stencil tests alike. A value outside the enumeration, zero included,
// shares the GL_ALWAYS result with D3DCMP_ALWAYS, so the test passes.
GLenum CmpToGL(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum BlendToGL(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// Both APIs take SUBTRACT as source minus destination and REVSUBTRACT as the reverse, so the
// operands need no swap.
GLenum BlendOpToGL(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// The names cross over: GL_INCR and GL_DECR clamp, which Direct3D calls INCRSAT and DECRSAT, while
// its plain INCR and DECR wrap. From 255 in an 8-bit buffer, INCRSAT stays at 255 and INCR goes to
// 0.
GLenum StencilOpToGL(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// The mask drops the complement and alpha-replicate bits, which OperandToGL reads from the same
// argument.
GLint TextureArgToGL(DWORD arg, int unit) {
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE:
            return GL_TEXTURE;
        case D3DTA_TFACTOR:
            return GL_CONSTANT;
        // Stage 0 has no earlier result, so "current" means the diffuse colour there; later units
        // read the output of the unit before.
        case D3DTA_CURRENT:
            return unit == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        default:
            return GL_PRIMARY_COLOR;  // diffuse (and specular, which this layer does not interpolate apart)
    }
}

// GL accepts only alpha operands in the alpha half of a combiner, so that half gets them even
// without D3DTA_ALPHAREPLICATE. D3DTA_TEXTURE | D3DTA_COMPLEMENT gives GL_ONE_MINUS_SRC_COLOR for
// colour and GL_ONE_MINUS_SRC_ALPHA for alpha.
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
    // D3DTOP_MODULATE and operations without a case keep these defaults; the 2X and 4X forms
    // change only the scale. The scale is sent every time, or a unit that last ran MODULATE4X
    // would go on multiplying by 4.
    GLint mode = GL_MODULATE;
    GLint scaleValue = 1;
    DWORD a0 = arg1, a1 = arg2;
    switch (op) {
        case D3DTOP_SELECTARG1:
            mode = GL_REPLACE;
            break;
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            // GL_REPLACE reads source 0 only, so the second argument has to move into that slot.
            a0 = arg2;
            break;
        case D3DTOP_MODULATE2X:
            scaleValue = 2;
            break;
        case D3DTOP_MODULATE4X:
            scaleValue = 4;
            break;
        case D3DTOP_ADD:
            mode = GL_ADD;
            break;
        case D3DTOP_ADDSIGNED:
            mode = GL_ADD_SIGNED;
            break;
        case D3DTOP_SUBTRACT:
            mode = GL_SUBTRACT;
            break;
        case D3DTOP_DISABLE:
            mode = GL_REPLACE;
            // A disabled half hands on the value so far. This serves the alpha half, since
            // ApplyStages switches off a unit whose colour operation is disabled before it gets
            // here.
            a0 = D3DTA_CURRENT;
            break;
        default:
            break;
    }
    gl.glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    gl.glTexEnvi(GL_TEXTURE_ENV, src0, TextureArgToGL(a0, unit));
    gl.glTexEnvi(GL_TEXTURE_ENV, opd0, OperandToGL(a0, alpha));
    gl.glTexEnvi(GL_TEXTURE_ENV, src1, TextureArgToGL(a1, unit));
    gl.glTexEnvi(GL_TEXTURE_ENV, opd1, OperandToGL(a1, alpha));
    gl.glTexEnvi(GL_TEXTURE_ENV, scale, scaleValue);
}

// Reduces the sampler states of a stage to the values GL keeps in the texture itself. It makes no
// GL calls; the texture is asked only for its level count.
SamplerParams WantedSampler(const DWORD* ss, GLTexture* t, const GLCore* core) {
    SamplerParams p;
    DWORD mag = ss[D3DSAMP_MAGFILTER], min = ss[D3DSAMP_MINFILTER], mip = ss[D3DSAMP_MIPFILTER];
    // GL has no anisotropic filter value: anisotropy is a separate parameter on top of linear
    // filtering, so it counts as linear here and gets its degree below.
    p.magFilter = (mag == D3DTEXF_LINEAR || mag == D3DTEXF_ANISOTROPIC) ? GL_LINEAR : GL_NEAREST;
    bool minLinear = (min == D3DTEXF_LINEAR || min == D3DTEXF_ANISOTROPIC);
    // GL joins the filter within a level and the choice between levels in one value. A linear
    // minification filter with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST; without a mip
    // filter only the base level is sampled.
    if (mip == D3DTEXF_NONE)
        p.minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == D3DTEXF_POINT)
        p.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        p.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    auto wrap = [](DWORD a) -> GLint {
        switch (a) {
            case D3DTADDRESS_MIRROR:
                return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP:
                return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER:
                return GL_CLAMP_TO_BORDER;
            default:
                return GL_REPEAT;
        }
    };
    p.wrapS = wrap(ss[D3DSAMP_ADDRESSU]);
    p.wrapT = wrap(ss[D3DSAMP_ADDRESSV]);
    DWORD top = t->GetLevelCount() - 1;
    // The state names the largest level allowed, which is GL's base level. It is held to the last
    // level that exists: with 4 levels, a value of 9 gives 3. The texture must have at least one
    // level, as the subtraction above is unsigned.
    p.baseLevel = (GLint)(ss[D3DSAMP_MAXMIPLEVEL] < top ? ss[D3DSAMP_MAXMIPLEVEL] : top);
    p.anisotropy = 1.0f;
    if (core->anisotropy && (min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC)) {
        // GL raises an error for an anisotropy below 1, so a state of 0 becomes 1; a state of 16
        // on a device that allows 8 becomes 8.
        float a = (float)ss[D3DSAMP_MAXANISOTROPY];
        if (a < 1.0f) a = 1.0f;
        if (a > core->maxAnisotropy) a = core->maxAnisotropy;
        p.anisotropy = a;
    }
    return p;
}

}  // namespace

// Forgets what is known of the context, without GL calls, so that the next draw sends everything.
// The -1 values match no real setting. The false values do claim that colour material and the
// texture units are off; ApplyAllState makes that true right afterwards.
void GLDevice::InvalidateGLState() {
    modelviewDirty_ = projectionDirty_ = lightsDirty_ = stagesDirty_ = materialDirty_ = true;
    viewLoaded_ = false;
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

// Brings a context in an unknown state in line with rec_. The caches must be reset first; render
// states and viewport then go out at once, while transforms, lights, material and stages are left
// dirty for the next draw.
void GLDevice::ApplyAllState() {
    InvalidateGLState();
    gl.glFrontFace(GL_CW);  // front faces are clockwise on screen, as in Direct3D
    // Flat shading in Direct3D takes the colour of a primitive's first vertex, GL by default that
    // of the last. The function pointer may be null.
    if (gl.glProvokingVertex) gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Rows in MemoryTexture are not padded. Under GL's default alignment of 4, a 16-bit image 3
    // pixels wide, with rows of 6 bytes, would be read askew.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_COLOR_MATERIAL);
    gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // The units must really be off here: ApplyStages sends a disable only where unitEnabled_ is
    // true, and that has just been cleared.
    for (int u = 0; u < kUnits; ++u) {
        core_->ActiveUnit(u);
        gl.glDisable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    }
    for (int i = 0; i < D3D9_MAX_LIGHTS; ++i) gl.glDisable(GL_LIGHT0 + i);
    // The range also covers numbers that ApplyRenderState has no case for; its default branch
    // skips them.
    for (int s = D3DRS_ZENABLE; s < D3DRS_COUNT; ++s) ApplyRenderState((D3DRENDERSTATETYPE)s, rec_.st.renderStates[s]);
    ApplyViewport();
    gl.glGetError();
}

// Resends only the states listed, so an overlay that changes another one needs a new entry here.
// D3DRS_SRCBLEND is enough for all blending, because ApplyBlend sends both factors and the
// equation together.
void GLDevice::RestoreAfterOverlay() {
    static const D3DRENDERSTATETYPE kTouched[] = {
        D3DRS_ZENABLE,          D3DRS_CULLMODE, D3DRS_LIGHTING,         D3DRS_ALPHATESTENABLE, D3DRS_STENCILENABLE,
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_COLORWRITEENABLE, D3DRS_FILLMODE,        D3DRS_SHADEMODE,
    };
    for (D3DRENDERSTATETYPE s : kTouched) ApplyRenderState(s, rec_.st.renderStates[s]);
    ApplyViewport();
    gl.glDisable(GL_SCISSOR_TEST);
    projectionDirty_ = modelviewDirty_ = true;
    viewLoaded_ = false;
    // No GL call backs this value or the cleared unitEnabled_ entries, so they hold only if the
    // overlay leaves colour material and texturing disabled.
    colorMaterialOn_ = false;
    materialDirty_ = true;
    fogOn_ = -1;
    for (bool& e : unitEnabled_) e = false;
    for (CombineKey& k : combine_) k.valid = false;
}

void GLDevice::ApplyViewport() {
    const D3DVIEWPORT9& v = rec_.st.viewport;
    // Direct3D counts Y down from the top, GL up from the bottom. In a drawable 600 high, Y 100
    // with Height 200 gives 300. The result depends on drawableHeight_, so a new height calls for
    // a new ApplyViewport.
    gl.glViewport((GLint)v.X, drawableHeight_ - (GLint)v.Y - (GLint)v.Height, (GLsizei)v.Width, (GLsizei)v.Height);
    gl.glDepthRange(v.MinZ, v.MaxZ);
}

void GLDevice::ApplyStencil() {
    const DWORD* rs = rec_.st.renderStates;
    GLint ref = (GLint)(rs[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs[D3DRS_STENCILMASK];
    // Front faces are clockwise, so GL_FRONT takes the ordinary states and GL_BACK the CCW ones;
    // reference and masks are shared. The one-sided calls below set both faces, which undoes an
    // earlier two-sided setup.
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
    const DWORD* rs = rec_.st.renderStates;
    gl.glBlendFunc(BlendToGL(rs[D3DRS_SRCBLEND]), BlendToGL(rs[D3DRS_DESTBLEND]));
    gl.glBlendEquation(BlendOpToGL(rs[D3DRS_BLENDOP]));
}

// With clockwise front faces, culling clockwise means GL_FRONT. Any value other than NONE and CW
// culls the back faces.
void GLDevice::ApplyCull() {
    switch (rec_.st.renderStates[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            gl.glDisable(GL_CULL_FACE);
            break;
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

// The record must hold the new value before this is called: the alpha test, blend, cull and
// stencil cases read rec_ and not the argument, as their GL calls need several states at once.
void GLDevice::ApplyRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    auto enable = [](GLenum cap, bool on) {
        if (on)
            gl.glEnable(cap);
        else
            gl.glDisable(cap);
    };
    const DWORD* rs = rec_.st.renderStates;
    switch (state) {
        case D3DRS_ZENABLE:
            enable(GL_DEPTH_TEST, value != D3DZB_FALSE);
            break;
        case D3DRS_FILLMODE:
            gl.glPolygonMode(GL_FRONT_AND_BACK, value == D3DFILL_POINT       ? GL_POINT
                                                : value == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
            break;
        case D3DRS_SHADEMODE:
            gl.glShadeModel(value == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
            break;
        case D3DRS_ZWRITEENABLE:
            gl.glDepthMask(value ? GL_TRUE : GL_FALSE);
            break;
        case D3DRS_ALPHATESTENABLE:
            enable(GL_ALPHA_TEST, value != 0);
            break;
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC:
            // The reference is on a 0-255 scale.
            gl.glAlphaFunc(CmpToGL(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
            break;
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
            ApplyBlend();
            break;
        case D3DRS_CULLMODE:
            ApplyCull();
            break;
        case D3DRS_ZFUNC:
            gl.glDepthFunc(CmpToGL(value));
            break;
        case D3DRS_DITHERENABLE:
            enable(GL_DITHER, value != 0);
            break;
        case D3DRS_ALPHABLENDENABLE:
            enable(GL_BLEND, value != 0);
            break;
        case D3DRS_FOGCOLOR: {
            float c[4];
            ColorToFloats(value, c);
            gl.glFogfv(GL_FOG_COLOR, c);
            break;
        }
        case D3DRS_FOGSTART:
            // Float states travel as raw bits in a DWORD. A numeric cast would turn 1.0, stored as
            // 0x3F800000, into 1065353216.
            gl.glFogf(GL_FOG_START, d3d9::DwordToFloat(value));
            break;
        case D3DRS_FOGEND:
            gl.glFogf(GL_FOG_END, d3d9::DwordToFloat(value));
            break;
        case D3DRS_FOGDENSITY:
            gl.glFogf(GL_FOG_DENSITY, d3d9::DwordToFloat(value));
            break;
        case D3DRS_STENCILENABLE:
            enable(GL_STENCIL_TEST, value != 0);
            break;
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
        case D3DRS_CCW_STENCILFUNC:
            ApplyStencil();
            break;
        case D3DRS_TEXTUREFACTOR:
            // In GL the factor is a constant of each texture unit, so ApplyStages sends it as part
            // of the combiner setup.
            stagesDirty_ = true;
            break;
        case D3DRS_LIGHTING:
            enable(GL_LIGHTING, value != 0);
            break;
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
        case D3DRS_LOCALVIEWER:
            gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, value ? GL_TRUE : GL_FALSE);
            break;
        case D3DRS_NORMALIZENORMALS:
            enable(GL_NORMALIZE, value != 0);
            break;
        case D3DRS_COLORVERTEX:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE:
            materialDirty_ = true;
            break;
        case D3DRS_POINTSIZE: {
            float size = d3d9::DwordToFloat(value);
            // GL rejects sizes of zero or less. Written this way round, the test also turns a NaN
            // into 1.
            gl.glPointSize(size >= 1.0f ? size : 1.0f);
            break;
        }
        case D3DRS_MULTISAMPLEANTIALIAS:
            enable(GL_MULTISAMPLE, value != 0);
            break;
        case D3DRS_COLORWRITEENABLE:
            gl.glColorMask((value & D3DCOLORWRITEENABLE_RED) != 0, (value & D3DCOLORWRITEENABLE_GREEN) != 0,
                           (value & D3DCOLORWRITEENABLE_BLUE) != 0, (value & D3DCOLORWRITEENABLE_ALPHA) != 0);
            break;
        case D3DRS_ANTIALIASEDLINEENABLE:
            enable(GL_LINE_SMOOTH, value != 0);
            break;
        default:
            break;  // fog modes are sent per draw; the rest have no GL counterpart
    }
}

// Each colour is passed by the address of its first component, which relies on r, g, b and a being
// adjacent floats. Unlike ApplyLights and ApplyStages, this does not clear its own dirty flag.
void GLDevice::ApplyMaterial() {
    const D3DMATERIAL9& m = rec_.st.material;
    const DWORD* rs = rec_.st.renderStates;
    const float zero[4] = {0, 0, 0, 0};
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : zero);
    // GL accepts a shininess from 0 to 128 and keeps the old one on an error, so a power of 200 is
    // sent as 128.
    float power = m.Power < 0.0f ? 0.0f : m.Power > 128.0f ? 128.0f : m.Power;
    gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, power);
}

// GL transforms a light's position by the modelview matrix current when it is set, and Direct3D
// lights are in world space. The view matrix alone must therefore be loaded before the loop. No
// transpose is needed: row vectors stored by rows have the same layout as GL's column vectors
// stored by columns.
void GLDevice::ApplyLights() {
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(&rec_.st.transforms[D3DTS_VIEW]._11);
    // The matrix now in GL lacks the world transform, so it has to be loaded again before drawing.
    modelviewDirty_ = true;
    viewLoaded_ = true;
    const float zero[4] = {0, 0, 0, 0};
    for (int i = 0; i < D3D9_MAX_LIGHTS; ++i) {
        GLenum id = GL_LIGHT0 + i;
        if (!rec_.st.lightEnabled[i]) {
            gl.glDisable(id);
            continue;
        }
        const D3DLIGHT9& l = rec_.st.lights[i];
        gl.glEnable(id);
        gl.glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
        gl.glLightfv(id, GL_AMBIENT, &l.Ambient.r);
        gl.glLightfv(id, GL_SPECULAR, rec_.st.renderStates[D3DRS_SPECULARENABLE] ? &l.Specular.r : zero);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // GL wants the direction towards the light; Direct3D gives the one it travels.
            float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            gl.glLightfv(id, GL_POSITION, pos);
            // GL keeps the parameters of each light, so one that was a spot before would keep its
            // cone; 180 means no cone.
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
            // Phi is the whole outer cone in radians, GL wants half of it in degrees: 1.5708 gives
            // 45. Apart from 180, GL takes nothing above 90.
            float cutoff = l.Phi * 0.5f * 57.29578f;
            gl.glLightf(id, GL_SPOT_CUTOFF, cutoff > 90.0f ? 90.0f : cutoff);
            // GL's cone is cos^e; pick e so that the light is half as strong halfway
            // between the inner and the outer cone, as Direct3D's linear falloff is.
            float exponent = 0.0f;
            // This is the mean of the two half angles. Theta 0.5 and Phi 1.0 give 0.375, whose
            // cosine is 0.9305, and an exponent of about 9.6. The cosine tests keep the logarithm
            // defined and the divisor from being zero; otherwise the exponent stays 0, an even
            // cone.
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
    const DWORD* rs = rec_.st.renderStates;
    // Once false this stays false, so with stage 1 empty a texture on stage 2 is not used either.
    bool active = true;
    for (int u = 0; u < kUnits; ++u) {
        const DWORD* ts = rec_.st.stageStates[u];
        GLTexture* t = AsGLTexture(rec_.Texture(u));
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
        CombineKey key{ts[D3DTSS_COLOROP],   ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],    ts[D3DTSS_ALPHAOP],
                       ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], rs[D3DRS_TEXTUREFACTOR], true};
        CombineKey& sent = combine_[u];
        // The comparison stops where the valid member starts, so a new field of the key must be
        // placed before it to count.
        if (!sent.valid || std::memcmp(&key, &sent, offsetof(CombineKey, valid)) != 0) {
            gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            SetCombine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], u);
            SetCombine(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], u);
            float factor[4];
            ColorToFloats(rs[D3DRS_TEXTUREFACTOR], factor);
            gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            sent = key;
        }
        // Binding and sampler values are handled on each pass, outside the key. The bind comes
        // first because GL sets filtering on the texture bound to the active unit.
        core_->Bind(u, t->Name());
        // Filtering belongs to the stage in Direct3D and to the texture in GL.
        t->Apply(u, WantedSampler(rec_.st.samplerStates[u], t, core_.get()));
    }
    stagesDirty_ = false;
}

}  // namespace d3d9gl
