/*
 * Fills a device's state with starting values and answers the questions asked about that state:
 * whether an enumeration value may index a state array, how a vertex is laid out, what a pixel
 * format can be used for, and what a value is called in a log. DeviceState::SetDefaults is the one
 * function that writes device state; the others work from their arguments alone and keep nothing
 * between calls. The checks are separate from the tables, so a caller has to run the matching
 * Is... test before indexing with a value it did not choose itself.
 */
#include "d3d9_state.h"

#include <cstring>

namespace d3d9 {

void DeviceState::SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool depthBuffer) {
    // Must come first, since it wipes the whole struct. It also gives the material, the lights,
    // their enable flags and the state slots not named below their value of zero. Works only while
    // the struct stays plain data: a member with a constructor or virtual functions would be
    // overwritten.
    std::memset(this, 0, sizeof *this);
    DWORD* rs = renderStates;
    rs[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    // ONE and ZERO give source * 1 + destination * 0, so turning blending on without choosing
    // factors still just replaces the pixel.
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // Render states are DWORD slots, so float values are stored as bit patterns: 1.0f becomes
    // 0x3F800000, not 1. States stored this way must also be listed in IsFloatRenderState.
    rs[D3DRS_FOGSTART] = FloatToDword(0.0f);
    rs[D3DRS_FOGEND] = FloatToDword(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatToDword(1.0f);
    rs[D3DRS_RANGEFOGENABLE] = FALSE;
    rs[D3DRS_STENCILENABLE] = FALSE;
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILREF] = 0;
    // All bits set, because the zero left by the memset would mask out every stencil bit in
    // comparisons and writes.
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = FloatToDword(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    // One bit each for red, green, blue and alpha; zero would stop all colour output.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SCISSORTESTENABLE] = FALSE;
    rs[D3DRS_ANTIALIASEDLINEENABLE] = FALSE;
    rs[D3DRS_TWOSIDEDSTENCILMODE] = FALSE;
    // The CCW set applies to counter-clockwise faces only while two-sided stencil mode is on,
    // which it is not by default.
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;

    for (int s = 0; s < D3D9_MAX_TEXTURE_STAGES; ++s) {
        DWORD* ss = samplerStates[s];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_BORDERCOLOR] = 0;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        // No mip filter means only one level is sampled, even if the texture has a full chain.
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MIPMAPLODBIAS] = 0;
        ss[D3DSAMP_MAXMIPLEVEL] = 0;
        ss[D3DSAMP_MAXANISOTROPY] = 1;

        DWORD* ts = stageStates[s];
        // Only stage 0 starts active: it multiplies the texture by the current colour, which at
        // the first stage is the diffuse colour. A disabled colour operation ends the cascade, so
        // later stages have no effect until set.
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        // Stage 0 takes alpha from its first argument, the texture, so diffuse alpha does not
        // count by default.
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number: stage 2 uses set 2.
        ts[D3DTSS_TEXCOORDINDEX] = (DWORD)s;
    }

    // A zero matrix would collapse all geometry to a point, so each slot needs an explicit
    // identity.
    for (int t = 0; t < D3DTS_COUNT; ++t) transforms[t] = IdentityMatrix();
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = backBufferWidth;
    viewport.Height = backBufferHeight;
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    // Zero has no position bits, so DecodeFvf refuses it until a real format is set.
    fvf = 0;
}

// A range test, not a membership test: an unnamed number between the bounds passes too. The upper
// bound is also the size of renderStates, so a value that passes is a valid index. The three
// checks below work the same way for their arrays.
bool IsRenderState(D3DRENDERSTATETYPE state) {
    return state >= D3DRS_ZENABLE && state < D3DRS_COUNT;
}
bool IsSamplerState(D3DSAMPLERSTATETYPE type) {
    return type >= D3DSAMP_ADDRESSU && type < D3DSAMP_COUNT;
}
bool IsStageState(D3DTEXTURESTAGESTATETYPE type) {
    return type >= D3DTSS_COLOROP && type < D3DTSS_COUNT;
}
bool IsTransform(D3DTRANSFORMSTATETYPE type) {
    return type >= D3DTS_WORLD && type < D3DTS_COUNT;
}

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// White light shining along +z, with ambient and specular left black. Zero range and attenuation
// still pass IsValidLight because the type is directional.
D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 l;
    std::memset(&l, 0, sizeof l);
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse.r = l.Diffuse.g = l.Diffuse.b = 1.0f;
    l.Direction.z = 1.0f;
    return l;
}

bool IsValidLight(const D3DLIGHT9& light) {
    if (light.Type != D3DLIGHT_POINT && light.Type != D3DLIGHT_SPOT && light.Type != D3DLIGHT_DIRECTIONAL) return false;
    if (light.Range < 0.0f) return false;
    if (light.Type == D3DLIGHT_SPOT) {
        if (light.Theta < 0.0f || light.Phi < light.Theta || light.Phi > 3.1415927f) return false;
    }
    if (light.Type != D3DLIGHT_DIRECTIONAL) {
        if (light.Attenuation0 < 0.0f || light.Attenuation1 < 0.0f || light.Attenuation2 < 0.0f) return false;
        // Attenuation divides by a0 + a1 * d + a2 * d * d, so with all three at zero the divisor
        // would be zero at every distance. One positive term is enough.
        if (light.Attenuation0 == 0.0f && light.Attenuation1 == 0.0f && light.Attenuation2 == 0.0f) return false;
    }
    return true;
}

// Walks the fields in the fixed order in which Direct3D stores them, adding each one's size to a
// running offset. Position, normal, diffuse and one texture set give normal 12, diffuse 24,
// texCoord[0] 28 and stride 36. On failure *layout is left untouched, as the result is built in a
// local copy.
bool DecodeFvf(DWORD fvf, FvfLayout* layout) {
    const DWORD known = D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                        D3DFVF_TEXCOUNT_MASK;
    // Also refuses the bits that select texture coordinate sizes other than two floats, which the
    // fixed 8 bytes per set below relies on.
    if (fvf & ~known) return false;
    FvfLayout l;
    std::memset(&l, 0, sizeof l);
    // Absence has to be -1, since 0 is a real offset, that of the position.
    l.normal = l.pointSize = l.diffuse = l.specular = -1;
    for (int& t : l.texCoord) t = -1;
    UINT offset = 0;
    // Compared as a whole field: XYZ and XYZRHW set together pass the mask above but match neither
    // branch, and are refused.
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        l.position = 0;
        offset = 12;
    } else if (position == D3DFVF_XYZRHW) {
        l.position = 0;
        l.pretransformed = true;
        offset = 16;
    } else {
        return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        // Pretransformed vertices skip transform and lighting, so a normal has no use there.
        if (l.pretransformed) return false;
        l.normal = (int)offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.pointSize = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = (int)offset;
        offset += 4;
    }
    int sets = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field is wider than the eight sets allowed; this keeps the loop inside texCoord.
    if (sets > 8) return false;
    l.texCoordSets = sets;
    for (int i = 0; i < sets; ++i) {
        l.texCoord[i] = (int)offset;
        offset += 8;
    }
    l.stride = offset;
    *layout = l;
    return true;
}

UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    // Needed for strips and fans, whose + 1 or + 2 would otherwise report vertices for an empty
    // draw. Four triangles take 12 vertices as a list but 6 as a strip or fan.
    if (primitiveCount == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST:
            return primitiveCount;
        case D3DPT_LINELIST:
            return primitiveCount * 2;
        case D3DPT_LINESTRIP:
            return primitiveCount + 1;
        case D3DPT_TRIANGLELIST:
            return primitiveCount * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitiveCount + 2;
        default:
            return 0;
    }
}

// A size here does not make a format usable as a texture: R8G8B8 has 3 bytes but IsTextureFormat
// refuses it. Depth formats give 0.
UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        default:
            return 0;
    }
}

bool IsTextureFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
            return true;
        default:
            return false;
    }
}

bool IsBackBufferFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return true;
        default:
            return false;
    }
}

// The back buffer formats without an alpha channel; the two with alpha are accepted by
// IsBackBufferFormat only.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D16:
            return true;
        default:
            return false;
    }
}

// Each of these also passes IsDepthFormat, so a format added here belongs there too.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// Only the larger side matters, as the smaller one reaches 1 earlier and stays there: 256 x 64
// takes eight halvings, so 9 levels. A size of 0 x 0 gives 1.
UINT FullMipCount(UINT width, UINT height) {
    UINT size = width > height ? width : height;
    UINT levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Lists the same states that SetDefaults sets by name, so a new state belongs in both. A number
// that passes IsRenderState can still give "?". The result is a string literal, which the caller
// must not free.
const char* RenderStateName(D3DRENDERSTATETYPE state) {
    switch (state) {
// The name tables below stay as written: one line of NAME entries per row.
// clang-format off
#define NAME(x) \
    case x: return #x;
        // NAME stays defined for the functions below, up to the #undef in ResultName, so another
        // name table has to go before that point.
        NAME(D3DRS_ZENABLE) NAME(D3DRS_FILLMODE) NAME(D3DRS_SHADEMODE) NAME(D3DRS_ZWRITEENABLE)
        NAME(D3DRS_ALPHATESTENABLE) NAME(D3DRS_LASTPIXEL) NAME(D3DRS_SRCBLEND) NAME(D3DRS_DESTBLEND)
        NAME(D3DRS_CULLMODE) NAME(D3DRS_ZFUNC) NAME(D3DRS_ALPHAREF) NAME(D3DRS_ALPHAFUNC) NAME(D3DRS_DITHERENABLE)
        NAME(D3DRS_ALPHABLENDENABLE) NAME(D3DRS_FOGENABLE) NAME(D3DRS_SPECULARENABLE) NAME(D3DRS_FOGCOLOR)
        NAME(D3DRS_FOGTABLEMODE) NAME(D3DRS_FOGSTART) NAME(D3DRS_FOGEND) NAME(D3DRS_FOGDENSITY)
        NAME(D3DRS_RANGEFOGENABLE) NAME(D3DRS_STENCILENABLE) NAME(D3DRS_STENCILFAIL) NAME(D3DRS_STENCILZFAIL)
        NAME(D3DRS_STENCILPASS) NAME(D3DRS_STENCILFUNC) NAME(D3DRS_STENCILREF) NAME(D3DRS_STENCILMASK)
        NAME(D3DRS_STENCILWRITEMASK) NAME(D3DRS_TEXTUREFACTOR) NAME(D3DRS_CLIPPING) NAME(D3DRS_LIGHTING)
        NAME(D3DRS_AMBIENT) NAME(D3DRS_FOGVERTEXMODE) NAME(D3DRS_COLORVERTEX) NAME(D3DRS_LOCALVIEWER)
        NAME(D3DRS_NORMALIZENORMALS) NAME(D3DRS_DIFFUSEMATERIALSOURCE) NAME(D3DRS_SPECULARMATERIALSOURCE)
        NAME(D3DRS_AMBIENTMATERIALSOURCE) NAME(D3DRS_EMISSIVEMATERIALSOURCE) NAME(D3DRS_POINTSIZE)
        NAME(D3DRS_MULTISAMPLEANTIALIAS) NAME(D3DRS_COLORWRITEENABLE) NAME(D3DRS_BLENDOP)
        NAME(D3DRS_SCISSORTESTENABLE) NAME(D3DRS_ANTIALIASEDLINEENABLE) NAME(D3DRS_TWOSIDEDSTENCILMODE)
        NAME(D3DRS_CCW_STENCILFAIL) NAME(D3DRS_CCW_STENCILZFAIL) NAME(D3DRS_CCW_STENCILPASS)
        NAME(D3DRS_CCW_STENCILFUNC)
        default: return "?";
    }
}

const char* SamplerStateName(D3DSAMPLERSTATETYPE type) {
    switch (type) {
        NAME(D3DSAMP_ADDRESSU) NAME(D3DSAMP_ADDRESSV) NAME(D3DSAMP_ADDRESSW) NAME(D3DSAMP_BORDERCOLOR)
        NAME(D3DSAMP_MAGFILTER) NAME(D3DSAMP_MINFILTER) NAME(D3DSAMP_MIPFILTER) NAME(D3DSAMP_MIPMAPLODBIAS)
        NAME(D3DSAMP_MAXMIPLEVEL) NAME(D3DSAMP_MAXANISOTROPY)
        default: return "?";
    }
}

const char* StageStateName(D3DTEXTURESTAGESTATETYPE type) {
    switch (type) {
        NAME(D3DTSS_COLOROP) NAME(D3DTSS_COLORARG1) NAME(D3DTSS_COLORARG2) NAME(D3DTSS_ALPHAOP)
        NAME(D3DTSS_ALPHAARG1) NAME(D3DTSS_ALPHAARG2) NAME(D3DTSS_TEXCOORDINDEX)
        default: return "?";
    }
}

const char* TransformName(D3DTRANSFORMSTATETYPE type) {
    switch (type) {
        NAME(D3DTS_WORLD) NAME(D3DTS_VIEW) NAME(D3DTS_PROJECTION) NAME(D3DTS_TEXTURE0) NAME(D3DTS_TEXTURE1)
        NAME(D3DTS_TEXTURE2) NAME(D3DTS_TEXTURE3) NAME(D3DTS_TEXTURE4) NAME(D3DTS_TEXTURE5) NAME(D3DTS_TEXTURE6)
        NAME(D3DTS_TEXTURE7)
        default: return "?";
    }
}

const char* PrimitiveName(D3DPRIMITIVETYPE type) {
    switch (type) {
        NAME(D3DPT_POINTLIST) NAME(D3DPT_LINELIST) NAME(D3DPT_LINESTRIP) NAME(D3DPT_TRIANGLELIST)
        NAME(D3DPT_TRIANGLESTRIP) NAME(D3DPT_TRIANGLEFAN)
        default: return "?";
    }
}

const char* FormatName(D3DFORMAT format) {
    switch (format) {
        NAME(D3DFMT_UNKNOWN) NAME(D3DFMT_R8G8B8) NAME(D3DFMT_A8R8G8B8) NAME(D3DFMT_X8R8G8B8) NAME(D3DFMT_R5G6B5)
        NAME(D3DFMT_X1R5G5B5) NAME(D3DFMT_A1R5G5B5) NAME(D3DFMT_A4R4G4B4) NAME(D3DFMT_X4R4G4B4) NAME(D3DFMT_A8)
        NAME(D3DFMT_L8) NAME(D3DFMT_A8L8) NAME(D3DFMT_D16_LOCKABLE) NAME(D3DFMT_D32) NAME(D3DFMT_D15S1)
        NAME(D3DFMT_D24S8) NAME(D3DFMT_D24X8) NAME(D3DFMT_D24X4S4) NAME(D3DFMT_D16) NAME(D3DFMT_INDEX16)
        NAME(D3DFMT_INDEX32) NAME(D3DFMT_VERTEXDATA)
        default: return "?";
    }
}

// The # operator takes the argument as spelled, before macro expansion, so a code that is itself a
// macro still prints its name. Two names with equal values cannot both be listed: duplicate case
// labels do not compile.
const char* ResultName(HRESULT result) {
    switch (result) {
        NAME(D3D_OK) NAME(D3DERR_WRONGTEXTUREFORMAT) NAME(D3DERR_UNSUPPORTEDCOLOROPERATION)
        NAME(D3DERR_TOOMANYOPERATIONS) NAME(D3DERR_DRIVERINTERNALERROR) NAME(D3DERR_NOTFOUND) NAME(D3DERR_MOREDATA)
        NAME(D3DERR_DEVICELOST) NAME(D3DERR_DEVICENOTRESET) NAME(D3DERR_NOTAVAILABLE) NAME(D3DERR_OUTOFVIDEOMEMORY)
        NAME(D3DERR_INVALIDCALL) NAME(D3DERR_WASSTILLDRAWING) NAME(E_OUTOFMEMORY) NAME(E_NOINTERFACE)
#undef NAME
            // clang-format on
            default : return "?";
    }
}

// The same four states that SetDefaults stores through FloatToDword. Printed as an integer, a
// point size of 1.0 would read 1065353216.
bool IsFloatRenderState(D3DRENDERSTATETYPE state) {
    return state == D3DRS_FOGSTART || state == D3DRS_FOGEND || state == D3DRS_FOGDENSITY || state == D3DRS_POINTSIZE;
}

}  // namespace d3d9
