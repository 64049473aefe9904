// The OpenGL device, read back pixel by pixel: each test shows one behaviour
// that Direct3D has and plain GL does not (or the other way round), and the
// device's translation of it. Colours are exact unless the test says otherwise;
// positions keep one pixel away from primitive edges.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "GLDevice.h"
#include "d3d9_gl.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

struct ColorVertex {
    float x, y, z;
    D3DCOLOR c;
};
const DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR c;
};
const DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

struct TexVertex {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
};
const DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR c;
};
const DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class GLDevice : public testsupport::GLDeviceTest {
protected:
    static constexpr int kW = 128;
    static constexpr int kH = 96;

    GLDevice() : GLDeviceTest(kW, kH) {}

    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(
            device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
            D3D_OK);
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // A pixel in Direct3D's coordinates (origin top-left).
    Rgba Pixel(int x, int y) {
        const testsupport::Rgba p = PixelAt(x, y);
        return Rgba{p.r, p.g, p.b, p.a};
    }
    static D3DCOLOR Argb(const Rgba& p) { return D3DCOLOR_ARGB(0xFF, p.r, p.g, p.b); }

    // A quad in clip space (identity transforms) from (x0, y0) to (x1, y1) at depth z,
    // wound clockwise on screen.
    void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
        ColorVertex v[4] = {{x0, y1, z, c}, {x1, y1, z, c}, {x0, y0, z, c}, {x1, y0, z, c}};
        device_->SetFVF(kColorFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)), D3D_OK);
    }
    void FullQuad(float z, D3DCOLOR c) { Quad(-1, -1, 1, 1, z, c); }

    // Left-handed perspective, 90 degrees, aspect 1, near 1, far 100.
    void UsePerspective() {
        D3DMATRIX proj{};
        proj._11 = 1;
        proj._22 = 1;
        proj._33 = 100.0f / 99.0f;
        proj._34 = 1;
        proj._43 = -100.0f / 99.0f;
        device_->SetTransform(D3DTS_PROJECTION, &proj);
    }

    // A perspective projection and linear range fog from 2 to 6 to green.
    void UseRangeFog() {
        UsePerspective();
        float start = 2.0f, end = 6.0f;
        device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
        device_->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        DWORD s, e;
        std::memcpy(&s, &start, 4);
        std::memcpy(&e, &end, 4);
        device_->SetRenderState(D3DRS_FOGSTART, s);
        device_->SetRenderState(D3DRS_FOGEND, e);
    }
};

TEST_F(GLDevice, ColoursAreArgbInBgraOrder) {
    FullQuad(0.5f, 0xFF123456);
    Rgba p = Pixel(64, 48);
    EXPECT_EQ(p.r, 0x12);
    EXPECT_EQ(p.g, 0x34);
    EXPECT_EQ(p.b, 0x56);
}

TEST_F(GLDevice, ClearIsLimitedToTheViewportAndIgnoresWriteMasks) {
    D3DVIEWPORT9 vp{10, 20, 30, 40, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Argb(Pixel(11, 21)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(39, 59)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(9, 21)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(11, 19)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(40, 59)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(11, 60)), 0xFF000000u);
    // The masks hold again for drawing.
    FullQuad(0.5f, 0xFF00FF00);
    EXPECT_EQ(Argb(Pixel(20, 30)), 0xFFFF0000u);
    // Rectangles are clipped to the viewport too.
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    D3DRECT r{0, 0, 15, 25};
    ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Argb(Pixel(12, 22)), 0xFF0000FFu);
    EXPECT_EQ(Argb(Pixel(5, 5)), 0xFF000000u);
}

TEST_F(GLDevice, ViewportOriginIsTheTopLeftCorner) {
    D3DVIEWPORT9 top{0, 0, kW, kH / 2, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&top), D3D_OK);
    FullQuad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(64, 10)), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(Pixel(64, 80)), 0xFF000000u);
    // Clip-space +y is the top of the viewport.
    D3DVIEWPORT9 right{64, 48, 64, 48, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&right), D3D_OK);
    Quad(-1, 0, 1, 1, 0.5f, 0xFFFF0000);  // upper half of the lower-right quarter
    EXPECT_EQ(Argb(Pixel(100, 55)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(100, 90)), 0xFF000000u);
    D3DVIEWPORT9 outside{100, 0, 40, 10, 0.0f, 1.0f};
    EXPECT_EQ(device_->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(GLDevice, DepthRunsFromZeroToOneWithLessEqual) {
    FullQuad(0.5f, 0xFF0000FF);
    FullQuad(0.7f, 0xFF00FF00);  // behind
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFF0000FFu);
    FullQuad(0.5f, 0xFFFF0000);  // equal depth passes LESSEQUAL
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFFFF0000u);
    // Clip z below 0 is in front of Direct3D's near plane: clipped, though GL's own
    // range would keep it.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    FullQuad(-0.2f, 0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFF000000u);
    FullQuad(0.0f, 0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFFFFFFFFu);
    // The viewport's depth range maps it.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.6f, 0);
    D3DVIEWPORT9 vp{0, 0, kW, kH, 0.5f, 1.0f};
    device_->SetViewport(&vp);
    FullQuad(0.3f, 0xFF00FF00);  // depth 0.65: behind the cleared 0.6
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFF000000u);
    FullQuad(0.1f, 0xFF00FF00);  // depth 0.55
    EXPECT_EQ(Argb(Pixel(64, 48)), 0xFF00FF00u);
}

TEST_F(GLDevice, CullModesFollowScreenWinding) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    ColorVertex cw[3] = {
        {-0.5f, 0.5f, 0.5f, 0xFFFFFFFF}, {0.5f, 0.5f, 0.5f, 0xFFFFFFFF}, {-0.5f, -0.5f, 0.5f, 0xFFFFFFFF}};
    ColorVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        DWORD cull;
        bool cwDrawn, ccwDrawn;
    };
    const Case cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    device_->SetFVF(kColorFvf);
    for (const Case& c : cases) {
        device_->SetRenderState(D3DRS_CULLMODE, c.cull);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(ColorVertex));
        EXPECT_EQ(Argb(Pixel(40, 30)) == 0xFFFFFFFFu, c.cwDrawn) << c.cull;
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ColorVertex));
        EXPECT_EQ(Argb(Pixel(40, 30)) == 0xFFFFFFFFu, c.ccwDrawn) << c.cull;
    }
}

TEST_F(GLDevice, FlatShadingTakesTheFirstVertex) {
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ColorVertex v[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFF0000FF}, {-1, -1, 0.5f, 0xFF0000FF}};
    device_->SetFVF(kColorFvf);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColorVertex));
    EXPECT_EQ(Argb(Pixel(20, 20)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(90, 5)), 0xFFFF0000u);
}

TEST_F(GLDevice, AlphaReferenceIsOnA255Scale) {
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device_->SetRenderState(D3DRS_ALPHAREF, 128);
    Quad(-1, -1, 0, 1, 0.5f, 0x7FFFFFFF);  // alpha 127: fails
    Quad(0, -1, 1, 1, 0.5f, 0x80FFFFFF);   // alpha 128: passes
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFFFFFFFFu);
}

TEST_F(GLDevice, StencilIncrementWraps) {
    device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 255);
    device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);  // left half: 255 + 1 wraps to 0
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 0);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    FullQuad(0.5f, 0xFF00FF00);
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF00FF00u);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFF000000u);
    // DECR wraps the other way: 0 - 1 = 255.
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);
    device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device_->SetRenderState(D3DRS_STENCILREF, 255);
    FullQuad(0.5f, 0xFFFF0000);
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFFFF0000u);
}

class GLDeviceTextured : public GLDevice {
protected:
    // A 2 x 2 texture: red, green / blue, white, every texel with alpha `alpha`.
    IDirect3DTexture9* MakeTexture(std::uint8_t alpha, UINT levels = 1) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        if (!t) return nullptr;
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        const DWORD texels[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
        for (int y = 0; y < 2; ++y) {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < 2; ++x) row[x] = texels[y * 2 + x] | ((DWORD)alpha << 24);
        }
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }
    void TexturedQuad(D3DCOLOR c) {
        TexVertex v[4] = {
            {-1, 1, 0.5f, c, 0, 0}, {1, 1, 0.5f, c, 1, 0}, {-1, -1, 0.5f, c, 0, 1}, {1, -1, 0.5f, c, 1, 1}};
        device_->SetFVF(kTexFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
    }
};

TEST_F(GLDeviceTextured, RowZeroIsTheTopAndPointFilteringKeepsTexels) {
    IDirect3DTexture9* t = MakeTexture(0xFF);
    ASSERT_NE(t, nullptr);
    device_->SetTexture(0, t);
    TexturedQuad(0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(10, 10)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(120, 10)), 0xFF00FF00u);
    EXPECT_EQ(Argb(Pixel(10, 90)), 0xFF0000FFu);
    EXPECT_EQ(Argb(Pixel(120, 90)), 0xFFFFFFFFu);
    // What LockRect reads back is what was written.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<DWORD*>(lr.pBits), 0xFFFF0000u);
    t->UnlockRect(0);
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLDeviceTextured, StageZeroModulatesColourAndTakesAlphaFromTheTexture) {
    IDirect3DTexture9* t = MakeTexture(0xFF);
    device_->SetTexture(0, t);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Vertex alpha 0 must not make the quad vanish: alpha comes from the texture.
    TexturedQuad(0x00808080);
    Rgba p = Pixel(120, 90);  // white texel x grey vertex
    EXPECT_NEAR(p.r, 0x80, 1);
    EXPECT_NEAR(p.g, 0x80, 1);
    EXPECT_NEAR(p.b, 0x80, 1);
    // With no texture the stage passes the diffuse colour and alpha through.
    device_->SetTexture(0, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    TexturedQuad(0x80FF0000);
    p = Pixel(64, 48);
    EXPECT_NEAR(p.r, 0x80, 1);
    EXPECT_EQ(p.g, 0);
    t->Release();
}

TEST_F(GLDeviceTextured, FilteringBelongsToTheStageNotTheTexture) {
    IDirect3DTexture9* t = MakeTexture(0xFF);
    device_->SetTexture(0, t);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    TexturedQuad(0xFFFFFFFF);
    Rgba centre = Pixel(64, 48);  // linear: a blend of all four texels
    EXPECT_GT(centre.r, 0x40);
    EXPECT_GT(centre.g, 0x40);
    EXPECT_GT(centre.b, 0x40);
    EXPECT_LT(centre.r, 0xE0);
    // The same texture object, the stage set back to point: crisp again.
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    TexturedQuad(0xFFFFFFFF);
    Rgba p = Pixel(60, 44);
    EXPECT_EQ(Argb(p), 0xFFFF0000u);
    // A mip filter on a single-level texture still samples it, and anisotropic
    // filtering (the game's filter 4) samples the texel. Where the device leaves
    // anisotropy off (Mesa's software rasterisers) it filters linearly and the
    // texel's centre is its own colour; GL's anisotropic samplers may widen magnified
    // footprints, so elsewhere it is only mostly the texel's colour.
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    device_->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4);
    TexturedQuad(0xFFFFFFFF);
    p = Pixel(32, 24);  // the centre of texel (0, 0)
    D3DCAPS9 caps;
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    if (caps.MaxAnisotropy == 1) {
        EXPECT_GE(p.r, 0xF0);  // half a pixel off the texel's centre
        EXPECT_LE(p.g, 0x10);
        EXPECT_LE(p.b, 0x10);
    } else {
        EXPECT_GT(p.r, p.g + 0x60);
        EXPECT_GT(p.r, p.b + 0x60);
    }
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLDeviceTextured, MipChainAndSubRectangleUploads) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 4u);
    D3DSURFACE_DESC d;
    ASSERT_EQ(t->GetLevelDesc(3, &d), D3D_OK);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Height, 1u);
    EXPECT_EQ(t->GetLevelDesc(4, &d), D3DERR_INVALIDCALL);
    RECT r{2, 1, 4, 3};
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 32);
    EXPECT_EQ(t->LockRect(0, &lr, &r, 0), D3DERR_INVALIDCALL);  // one lock at a time
    t->UnlockRect(0);
    RECT bad{3, 0, 9, 1};
    EXPECT_EQ(t->LockRect(0, &lr, &bad, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->UnlockRect(1), D3DERR_INVALIDCALL);
    t->Release();
}

// Every texel of a level of the texture, row by row, through a lock.
std::vector<std::uint8_t> LockedBytes(IDirect3DTexture9* t, UINT level, UINT bpp) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(level, &d);
    std::vector<std::uint8_t> out;
    D3DLOCKED_RECT lr{};
    if (t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    for (UINT y = 0; y < d.Height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch;
        out.insert(out.end(), row, row + (size_t)d.Width * bpp);
    }
    t->UnlockRect(level);
    return out;
}

// Fills a part of a level with bytes made from seed (every fourth byte
// `fourth` when given), through a lock of that part; the bytes written.
std::vector<std::uint8_t> Fill(IDirect3DTexture9* t, UINT level, const RECT* part, UINT bpp, int seed,
                               int fourth = -1) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(level, &d);
    const RECT r = part ? *part : RECT{0, 0, (LONG)d.Width, (LONG)d.Height};
    D3DLOCKED_RECT lr{};
    std::vector<std::uint8_t> written;
    if (t->LockRect(level, &lr, part, 0) != D3D_OK) return written;
    for (LONG y = 0; y < r.bottom - r.top; ++y)
        for (LONG x = 0; x < (r.right - r.left) * (LONG)bpp; ++x) {
            std::uint8_t v = (std::uint8_t)(seed * 31 + y * 57 + x * 13);
            if (fourth >= 0 && x % 4 == 3) v = (std::uint8_t)fourth;
            static_cast<std::uint8_t*>(lr.pBits)[(size_t)y * lr.Pitch + x] = v;
            written.push_back(v);
        }
    t->UnlockRect(level);
    return written;
}

struct SystemCopyCase {
    const char* name;
    D3DFORMAT format;
    UINT bpp;
    int fourth;  // the unused byte written, -1: any
    bool kept;   // the system copy stays after a whole-level write
};

// An X8R8G8B8 level larger than the check's blocks keeps its system copy when
// any one pixel's unused byte is not 0xFF, wherever that pixel lies.
TEST_F(GLDeviceTextured, OneUnusedByteOtherThan0xFFKeepsTheSystemCopy) {
    const UINT w = 64, h = 40;  // 2,560 pixels
    const long odd[] = {-1, 0, 1023, 1024, 1500, (long)(w * h) - 1};
    for (long at : odd) {
        SCOPED_TRACE(at);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(w, h, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        std::vector<std::uint8_t> bytes = Fill(t, 0, nullptr, 4, 5, 0xFF);
        if (at >= 0) {
            D3DLOCKED_RECT lr{};
            ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
            static_cast<std::uint8_t*>(lr.pBits)[(size_t)at * 4 + 3] = 0xFE;
            bytes[(size_t)at * 4 + 3] = 0xFE;
            t->UnlockRect(0);
        }
        EXPECT_EQ(D3D9GL_TextureSystemBytes(t), at >= 0 ? (size_t)w * h * 4 : 0u);
        EXPECT_EQ(LockedBytes(t, 0, 4), bytes);
        t->Release();
    }
}

// GL holds every texture; the device's system copy of a level goes after the
// level is written whole, unless GL would give other bytes back, and comes
// back through GL for the next lock. Every lock sees the bytes last written.
TEST_F(GLDeviceTextured, SystemCopiesGoWhereGLGivesTheBytesBack) {
    const SystemCopyCase cases[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, -1, false},
        {"X8R8G8B8 with its unused byte 0xFF", D3DFMT_X8R8G8B8, 4, 0xFF, false},
        {"X8R8G8B8 with other unused bytes", D3DFMT_X8R8G8B8, 4, 0x12, true},
        {"R5G6B5", D3DFMT_R5G6B5, 2, -1, true},
    };
    for (const SystemCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device_->CreateTexture(8, 4, 2, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        const size_t full = D3D9GL_TextureSystemBytes(t);
        EXPECT_EQ(full, (size_t)(8 * 4 + 4 * 2) * c.bpp);
        std::vector<std::uint8_t> level0 = Fill(t, 0, nullptr, c.bpp, 1, c.fourth);
        const std::vector<std::uint8_t> level1 = Fill(t, 1, nullptr, c.bpp, 2, c.fourth);
        EXPECT_EQ(D3D9GL_TextureSystemBytes(t), c.kept ? full : 0u);
        EXPECT_EQ(LockedBytes(t, 0, c.bpp), level0);
        EXPECT_EQ(LockedBytes(t, 1, c.bpp), level1);
        EXPECT_EQ(D3D9GL_TextureSystemBytes(t), c.kept ? full : 0u);
        // A part written after the whole: the rest of the level is as it was.
        const RECT part{2, 1, 5, 3};
        const std::vector<std::uint8_t> patch = Fill(t, 0, &part, c.bpp, 3, c.fourth);
        // A level written piece by piece keeps its copy until it is locked whole.
        EXPECT_EQ(D3D9GL_TextureSystemBytes(t), c.kept ? full : (size_t)8 * 4 * c.bpp);
        for (LONG y = 0; y < 2; ++y)
            std::memcpy(&level0[((size_t)(1 + y) * 8 + 2) * c.bpp], &patch[(size_t)y * 3 * c.bpp], 3 * c.bpp);
        EXPECT_EQ(LockedBytes(t, 0, c.bpp), level0);
        EXPECT_EQ(LockedBytes(t, 1, c.bpp), level1);
        t->Release();
    }
    // What GL draws is what was written last.
    IDirect3DTexture9* t = MakeTexture(0xFF);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(D3D9GL_TextureSystemBytes(t), 0u);
    D3DLOCKED_RECT lr;
    RECT texel{1, 0, 2, 1};
    ASSERT_EQ(t->LockRect(0, &lr, &texel, 0), D3D_OK);
    *static_cast<DWORD*>(lr.pBits) = 0xFFFFFF00u;
    t->UnlockRect(0);
    device_->SetTexture(0, t);
    TexturedQuad(0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(10, 10)), 0xFFFF0000u);
    EXPECT_EQ(Argb(Pixel(120, 10)), 0xFFFFFF00u);
    EXPECT_EQ(Argb(Pixel(10, 90)), 0xFF0000FFu);
    device_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLDevice, LightingUsesVertexColourWorldSpaceLightsAndNoGlobalAmbient) {
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 m{};
    m.Diffuse = {0.0f, 0.0f, 1.0f, 1.0f};  // replaced by the vertex colour
    device_->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};  // travelling into the screen
    // The light is set while another view is in force: it stays put in world space.
    D3DMATRIX turned{};
    turned._11 = -1;
    turned._22 = 1;
    turned._33 = -1;
    turned._44 = 1;
    device_->SetTransform(D3DTS_VIEW, &turned);
    ASSERT_EQ(device_->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    device_->SetTransform(D3DTS_VIEW, &identity);
    // A quad facing the viewer (normal -z), lit head-on, and one facing away.
    LitVertex lit[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFF8000},
                        {0, 1, 0.5f, 0, 0, -1, 0xFFFF8000},
                        {-1, -1, 0.5f, 0, 0, -1, 0xFFFF8000},
                        {0, -1, 0.5f, 0, 0, -1, 0xFFFF8000}};
    LitVertex dark[4] = {{0, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF},
                         {1, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF},
                         {0, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF},
                         {1, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF}};
    device_->SetFVF(kLitFvf);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, lit, sizeof(LitVertex));
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, dark, sizeof(LitVertex));
    Rgba p = Pixel(30, 48);
    EXPECT_NEAR(p.r, 0xFF, 1);
    EXPECT_NEAR(p.g, 0x80, 2);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFF000000u);  // no light, no ambient: black

    // Turning both the world and the view by half a turn leaves the quad where it
    // was on screen, but in world space it now faces away from the light: the
    // light must follow the new view.
    device_->SetTransform(D3DTS_WORLD, &turned);
    device_->SetTransform(D3DTS_VIEW, &turned);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, lit, sizeof(LitVertex));
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF000000u);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);

    // Without a vertex colour the material's diffuse colour is used.
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    } plain[4] = {{-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {0, -1, 0.5f, 0, 0, -1}};
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, sizeof(NormalVertex));
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF0000FFu);
    // Switching the light off leaves the face black.
    device_->LightEnable(0, FALSE);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, sizeof(NormalVertex));
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF000000u);
}

TEST_F(GLDevice, RangeFogReachesItsColour) {
    UseRangeFog();
    // Left half at distance 10 and more (fully fogged), right half nearer than the
    // fog's start at every vertex (no fog).
    ColorVertex farQuad[4] = {
        {-10, 10, 10, 0xFFFF0000}, {0, 10, 10, 0xFFFF0000}, {-10, -10, 10, 0xFFFF0000}, {0, -10, 10, 0xFFFF0000}};
    ColorVertex nearQuad[4] = {{0, 1, 1.001f, 0xFFFF0000},
                               {1, 1, 1.001f, 0xFFFF0000},
                               {0, -1, 1.001f, 0xFFFF0000},
                               {1, -1, 1.001f, 0xFFFF0000}};
    device_->SetFVF(kColorFvf);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, farQuad, sizeof(ColorVertex));
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQuad, sizeof(ColorVertex));
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF00FF00u);
    Rgba p = Pixel(100, 48);
    EXPECT_GE(p.r, 0xFC);
    EXPECT_LE(p.g, 3);
}

TEST_F(GLDevice, ScreenVerticesArePixelsOfTheTarget) {
    D3DVIEWPORT9 vp{0, 0, kW / 2, kH / 2, 0.0f, 1.0f};  // does not move them
    device_->SetViewport(&vp);
    ScreenVertex v[4] = {{10, 20, 0.5f, 1, 0xFFFFFFFF},
                         {40, 20, 0.5f, 1, 0xFFFFFFFF},
                         {10, 30, 0.5f, 1, 0xFFFFFFFF},
                         {40, 30, 0.5f, 1, 0xFFFFFFFF}};
    device_->SetFVF(kScreenFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(Argb(Pixel(10, 20)), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(Pixel(39, 29)), 0xFFFFFFFFu);
    EXPECT_EQ(Argb(Pixel(40, 25)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(9, 25)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(20, 30)), 0xFF000000u);
    EXPECT_EQ(Argb(Pixel(20, 19)), 0xFF000000u);
}

TEST_F(GLDevice, ScreenQuadHookLeavesTheDeviceStateAlone) {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);  // culls the clockwise quads below
    D3D9GL_Quad q{0, 0, 64, 96, 0, 0, 1, 1};
    ASSERT_TRUE(D3D9GL_DrawScreenQuads(device_, nullptr, &q, 1, 0xFF0000FF));
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF0000FFu);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFF000000u);
    FullQuad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFF000000u);  // still culled
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    FullQuad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Argb(Pixel(100, 48)), 0xFFFFFFFFu);
    EXPECT_FALSE(D3D9GL_DrawScreenQuads(device_, nullptr, nullptr, 1, 0));
}

// A state set again to the value it holds sends nothing to GL: what GL holds
// must still be that value after the screen quads drew with their own.
TEST_F(GLDevice, AStateSetAgainAfterScreenQuadsStillHolds) {
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3D9GL_Quad q{0, 0, 8, 8, 0, 0, 1, 1};
    ASSERT_TRUE(D3D9GL_DrawScreenQuads(device_, nullptr, &q, 1, 0x80FFFFFF));  // blended itself
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    FullQuad(0.5f, 0x40FF0000);
    EXPECT_EQ(Argb(Pixel(64, 48)) & 0xFFFFFFu, 0xFF0000u);  // written as it is, not blended onto black
    D3DMATERIAL9 m{};
    m.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
    m.Ambient = m.Diffuse;
    device_->SetMaterial(&m);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device_->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    FullQuad(0.5f, 0xFFFF0000);
    EXPECT_EQ(Argb(Pixel(64, 48)) & 0xFFFFFFu, 0x00FF00u);  // the material's green
    ASSERT_TRUE(D3D9GL_DrawScreenQuads(device_, nullptr, &q, 1, 0xFF0000FF));
    device_->SetMaterial(&m);  // the same material again
    FullQuad(0.5f, 0xFFFF0000);
    EXPECT_EQ(Argb(Pixel(64, 48)) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(GLDevice, SoftwareRasterisersReportNoAnisotropy) {
    D3D9GL_MakeCurrent(device_);
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(name, nullptr);
    if (!std::strstr(name, "llvmpipe") && !std::strstr(name, "softpipe")) GTEST_SKIP() << name;
    D3DCAPS9 caps;
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxAnisotropy, 1u);
    EXPECT_EQ(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC, 0u);
}

// Small draws go through GL's immediate mode and large ones through vertex
// arrays: both give the same pixels. Each shape is drawn once as it is and once
// padded past 64 vertices with degenerate triangles, flat shaded with a colour
// per vertex (so a changed provoking vertex shows) and with the default culling
// (so a changed winding shows).
TEST_F(GLDevice, SmallAndLargeDrawsGiveTheSamePixels) {
    const D3DCOLOR kColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF};
    std::vector<ColorVertex> strip, fan, list;
    for (int k = 0; k < 3; ++k) {  // rows downwards, left then right
        float y = 0.9f - 0.9f * k;
        strip.push_back({-0.9f, y, 0.5f, kColours[2 * k]});
        strip.push_back({0.7f + 0.1f * k, y, 0.5f, kColours[2 * k + 1]});
    }
    fan = {{0, 0, 0.5f, kColours[0]},        {-0.8f, 0.8f, 0.5f, kColours[1]},  {0.8f, 0.8f, 0.5f, kColours[2]},
           {0.8f, -0.8f, 0.5f, kColours[3]}, {-0.8f, -0.8f, 0.5f, kColours[4]}, {-0.8f, 0.8f, 0.5f, kColours[5]}};
    list = {{-1, 1, 0.5f, kColours[0]},      {0, 1, 0.5f, kColours[1]},
            {-1, 0, 0.5f, kColours[2]},      {0, 0, 0.5f, kColours[3]},
            {1, 0, 0.5f, kColours[4]},       {1, -1, 0.5f, kColours[5]},
            {0.2f, -1, 0.5f, kColours[6]},   {0.9f, -0.2f, 0.5f, kColours[0]},
            {0.2f, -0.2f, 0.5f, kColours[1]}};  // last one culled
    struct Case {
        const char* name;
        D3DPRIMITIVETYPE type;
        const std::vector<ColorVertex>* vertices;
    };
    const Case cases[] = {
        {"strip", D3DPT_TRIANGLESTRIP, &strip}, {"fan", D3DPT_TRIANGLEFAN, &fan}, {"list", D3DPT_TRIANGLELIST, &list}};
    auto primitives = [](D3DPRIMITIVETYPE type, size_t n) {
        return (UINT)(type == D3DPT_TRIANGLELIST ? n / 3 : n - 2);
    };
    auto frame = [&](D3DPRIMITIVETYPE type, const std::vector<ColorVertex>& v) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->SetFVF(kColorFvf);
        EXPECT_EQ(device_->DrawPrimitiveUP(type, primitives(type, v.size()), v.data(), sizeof(ColorVertex)), D3D_OK);
        D3D9GL_MakeCurrent(device_);
        glFinish();
        std::vector<unsigned char> pixels((size_t)kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    for (const Case& c : cases) {
        std::vector<ColorVertex> padded = *c.vertices;
        // Repeats of the last vertex: degenerate triangles, nothing drawn; whole triangles for the list.
        while (padded.size() <= 90 || padded.size() % 3 != 0) padded.push_back(padded.back());
        std::vector<unsigned char> small = frame(c.type, *c.vertices);
        std::vector<unsigned char> large = frame(c.type, padded);
        // Something of several colours was drawn, and something was culled away.
        size_t lit = 0;
        std::set<std::uint32_t> colours;
        for (size_t i = 0; i < small.size(); i += 4) {
            std::uint32_t rgb = small[i] | (small[i + 1] << 8) | (small[i + 2] << 16);
            lit += rgb != 0;
            colours.insert(rgb);
        }
        EXPECT_GT(lit, 0u) << c.name;
        EXPECT_LT(lit, small.size() / 4) << c.name;
        EXPECT_GE(colours.size(), 3u) << c.name;
        EXPECT_TRUE(small == large) << c.name;
    }
}

// Small unlit draws take their world transform on the CPU with GL holding the
// view alone; every other draw has GL apply world x view. Each step below draws
// a quad of clip-space half-width 0.125 moved by the world and view
// translations, after whatever the step before left GL holding, and looks for
// it in the quarter of the target it should land in (clip x -0.75, -0.25,
// 0.25, 0.75: pixels 16, 48, 80, 112). Screen quads and the screen-quad hook
// leave the transforms as they are.
TEST_F(GLDevice, DrawsTakeTheCurrentWorldAndViewWhicheverPathDrawsThem) {
    auto translation = [](float x) {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        m._41 = x;
        return m;
    };
    enum Kind { kSmallUnlit, kLargeUnlit, kSmallLit, kScreen, kOverlay };
    struct Step {
        const char* name;
        Kind kind;
        float world, view;  // x translations
        int quarter;        // where the quad lands, -1: nothing to look for (screen quads)
    };
    const Step steps[] = {
        {"small, moved by the world", kSmallUnlit, 0.75f, 0.0f, 3},
        {"small, the view changed since", kSmallUnlit, 0.75f, -1.0f, 1},
        {"small, another world", kSmallUnlit, 0.25f, -1.0f, 0},
        {"large after small ones", kLargeUnlit, 1.25f, -1.0f, 2},
        {"small, the large one's transforms", kSmallUnlit, 1.25f, -1.0f, 2},
        {"large again, the same transforms", kLargeUnlit, 1.25f, -1.0f, 2},
        {"small after a large one", kSmallUnlit, 1.75f, -1.0f, 3},
        {"screen quad", kScreen, 0.0f, 0.0f, -1},
        {"small after a screen quad", kSmallUnlit, 0.75f, -1.0f, 1},
        {"the screen-quad hook", kOverlay, 0.0f, 0.0f, -1},
        {"small after the hook", kSmallUnlit, 0.75f, -1.0f, 1},
        {"lit, with a world", kSmallLit, 0.75f, 0.0f, 3},
        {"small after a lit one", kSmallUnlit, -0.25f, 0.0f, 1},
        {"lit, no world", kSmallLit, 0.0f, -0.75f, 0},
        {"small after that", kSmallUnlit, 1.0f, -0.75f, 2},
    };
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    D3DMATERIAL9 white{};
    white.Ambient = {1, 1, 1, 1};
    white.Diffuse = {1, 1, 1, 1};
    device_->SetMaterial(&white);
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const D3DMATRIX world = translation(st.world), view = translation(st.view);
        if (st.kind == kOverlay) {
            D3D9GL_Quad q{0, 0, 4, 4, 0, 0, 1, 1};
            ASSERT_TRUE(D3D9GL_DrawScreenQuads(device_, nullptr, &q, 1, 0xFF0000FF));
            continue;
        }
        if (st.kind != kScreen) {
            device_->SetTransform(D3DTS_WORLD, &world);
            device_->SetTransform(D3DTS_VIEW, &view);
        }
        device_->SetRenderState(D3DRS_LIGHTING, st.kind == kSmallLit ? TRUE : FALSE);
        std::vector<LitVertex> v = {{-0.125f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                                    {0.125f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                                    {-0.125f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                                    {0.125f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF}};
        if (st.kind == kScreen) {
            ScreenVertex q[4] = {{0, 0, 0.5f, 1, 0xFF0000FF},
                                 {4, 0, 0.5f, 1, 0xFF0000FF},
                                 {0, 4, 0.5f, 1, 0xFF0000FF},
                                 {4, 4, 0.5f, 1, 0xFF0000FF}};
            device_->SetFVF(kScreenFvf);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
            continue;
        }
        if (st.kind == kLargeUnlit)
            while (v.size() < 90) v.push_back(v.back());  // degenerate triangles: past immediate mode
        device_->SetFVF(kLitFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, (UINT)v.size() - 2, v.data(), sizeof(LitVertex)),
                  D3D_OK);
        for (int quarter = 0; quarter < 4; ++quarter) {
            const bool drawn = Argb(Pixel(16 + 32 * quarter, kH / 2)) != 0xFF000000u;
            EXPECT_EQ(drawn, quarter == st.quarter) << "quarter " << quarter;
        }
    }
}

// A world transform applied on the CPU (small unlit draws) and one GL applies
// (the same draw padded past immediate mode) give the same pixels.
TEST_F(GLDevice, WorldTransformGivesTheSamePixelsOnEitherPath) {
    D3DMATRIX world{};
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    world._11 = 0.9f * c;
    world._12 = 0.9f * s;
    world._21 = -0.7f * s;
    world._22 = 0.7f * c;
    world._33 = 1.0f;
    world._41 = 0.1f;
    world._42 = -0.05f;
    world._43 = 0.1f;
    world._44 = 1.0f;
    device_->SetTransform(D3DTS_WORLD, &world);
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    const std::vector<ColorVertex> fan = {{0, 0, 0.5f, 0xFFFF0000},       {-0.8f, 0.8f, 0.5f, 0xFF00FF00},
                                          {0.8f, 0.8f, 0.5f, 0xFF0000FF},  {0.8f, -0.8f, 0.5f, 0xFFFFFF00},
                                          {-0.8f, -0.8f, 0.5f, 0xFF00FFFF}, {-0.8f, 0.8f, 0.5f, 0xFFFF00FF}};
    auto frame = [&](const std::vector<ColorVertex>& v) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->SetFVF(kColorFvf);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, (UINT)v.size() - 2, v.data(), sizeof(ColorVertex)),
                  D3D_OK);
        D3D9GL_MakeCurrent(device_);
        glFinish();
        std::vector<unsigned char> pixels((size_t)kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    std::vector<ColorVertex> padded = fan;
    while (padded.size() <= 90) padded.push_back(padded.back());
    const std::vector<unsigned char> small = frame(fan), large = frame(padded);
    size_t lit = 0;
    for (size_t i = 0; i < small.size(); i += 4) lit += (small[i] | small[i + 1] | small[i + 2]) != 0;
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, small.size() / 4);
    EXPECT_TRUE(small == large);
}

// Large triangle lists go to GL without the triangles that lie wholly beyond
// one side of the view volume. A list with such triangles first, in the middle
// and last, and with triangles that reach past several sides at once (each
// corner beyond a different side, one corner behind the eye), gives the pixels
// of the list without the outside triangles; both are padded past immediate
// mode with degenerate triangles. A perspective projection, flat shading and
// a colour per triangle show any triangle lost, moved or out of order.
TEST_F(GLDevice, LargeListsDropOnlyTrianglesWhollyOutsideTheView) {
    UsePerspective();
    device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    using Tri = std::vector<ColorVertex>;
    auto tri = [](float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  D3DCOLOR c) { return Tri{{x0, y0, z0, c}, {x1, y1, z1, c}, {x2, y2, z2, c}}; };
    const std::vector<Tri> inside = {
        tri(-3, -3, 5, -1, -3, 5, -3, -1, 5, 0xFFFF0000),                 // in view
        tri(-50, -10, 8, 50, -10, 8, 0, 60, 8, 0xFF00FF00),              // each corner beyond another side
        tri(-0.5f, -0.5f, 3, 0.5f, -0.5f, 3, 0, 0.2f, -2, 0xFF0000FF),  // one corner behind the eye
        tri(2, 2, 4, 8, 2, 4, 2, 8, 4, 0xFFFFFF00),                      // reaches in at the top right
    };
    const std::vector<Tri> outside = {
        tri(-20, 0, 5, -10, 1, 5, -15, -1, 5, 0xFFFFFFFF),  // left
        tri(20, 0, 5, 10, 1, 5, 15, -1, 5, 0xFFFFFFFF),     // right
        tri(0, 20, 5, 1, 10, 5, -1, 15, 5, 0xFFFFFFFF),     // above
        tri(0, -20, 5, 1, -10, 5, -1, -15, 5, 0xFFFFFFFF),  // below
        tri(0, 0, -5, 1, 0, -5, 0, 1, -5, 0xFFFFFFFF),      // behind the eye
        tri(0, 0, 500, 1, 0, 500, 0, 1, 500, 0xFFFFFFFF),   // beyond the far plane
    };
    auto frame = [&](std::vector<ColorVertex> v) {
        while (v.size() < 90) v.insert(v.end(), 3, v.back());  // degenerate: nothing drawn
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->SetFVF(kColorFvf);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)v.size() / 3, v.data(), sizeof(ColorVertex)),
                  D3D_OK);
        D3D9GL_MakeCurrent(device_);
        glFinish();
        std::vector<unsigned char> pixels((size_t)kW * kH * 4);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    std::vector<ColorVertex> mixed, clean;
    auto add = [](std::vector<ColorVertex>& to, const Tri& t) { to.insert(to.end(), t.begin(), t.end()); };
    add(mixed, outside[0]);
    add(mixed, outside[1]);
    for (size_t i = 0; i < inside.size(); ++i) {
        add(mixed, inside[i]);
        add(clean, inside[i]);
        add(mixed, outside[2 + i % 4]);
    }
    add(mixed, outside[5]);
    const std::vector<unsigned char> expected = frame(clean), drawn = frame(mixed);
    std::set<std::uint32_t> colours;
    for (size_t i = 0; i < expected.size(); i += 4)
        colours.insert(expected[i] | (expected[i + 1] << 8) | (expected[i + 2] << 16));
    EXPECT_EQ(colours.size(), inside.size());  // every inside triangle shows; the large one covers the rest
    EXPECT_TRUE(drawn == expected);
}

TEST_F(GLDevice, DrawsRefuseBadCountsAndFormats) {
    ColorVertex v[3] = {};
    device_->SetFVF(kColorFvf);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, v, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(ColorVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetFVF(0x1000), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream
    EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

// The device as on a driver without GL's radial fog distance: for range fog it
// computes every vertex's eye distance itself and hands GL those coordinates.
class GLDeviceWithoutRadialFog : public GLDevice {
protected:
    void SetUp() override {
        setenv("BRAKKA_GL_NO_FOG_DISTANCE", "1", 1);
        GLDevice::SetUp();
    }
    void TearDown() override {
        GLDevice::TearDown();
        unsetenv("BRAKKA_GL_NO_FOG_DISTANCE");
    }
    // Far (fully fogged) on the left, near (no fog) on the right, as in RangeFogReachesItsColour.
    void DrawFoggedQuads() {
        ColorVertex farQuad[4] = {
            {-10, 10, 10, 0xFFFF0000}, {0, 10, 10, 0xFFFF0000}, {-10, -10, 10, 0xFFFF0000}, {0, -10, 10, 0xFFFF0000}};
        ColorVertex nearQuad[4] = {{0, 1, 1.001f, 0xFFFF0000},
                                   {1, 1, 1.001f, 0xFFFF0000},
                                   {0, -1, 1.001f, 0xFFFF0000},
                                   {1, -1, 1.001f, 0xFFFF0000}};
        device_->SetFVF(kColorFvf);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, farQuad, sizeof(ColorVertex)), D3D_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQuad, sizeof(ColorVertex)), D3D_OK);
    }
};

TEST_F(GLDeviceWithoutRadialFog, ComputedRangeFogReachesItsColour) {
    UseRangeFog();
    DrawFoggedQuads();
    EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF00FF00u);
    Rgba p = Pixel(100, 48);
    EXPECT_GE(p.r, 0xFC);
    EXPECT_LE(p.g, 3);
}

// The play frame turns fog off and on every frame. A draw without fog after
// computed range fog neither reads the coordinates of the earlier, smaller
// draw nor hands them to GL: GL's current fog coordinate and its fog
// coordinate array stay as they were. Immediate-mode draws (at most 64
// vertices) and array draws, with fog switched off and with screen vertices
// (which never have fog).
TEST_F(GLDeviceWithoutRadialFog, DrawsWithoutFogLeaveTheComputedCoordinates) {
    D3D9GL_MakeCurrent(device_);
    auto fogCoordPointer =
        reinterpret_cast<void (*)(GLenum, GLsizei, const void*)>(SDL_GL_GetProcAddress("glFogCoordPointer"));
    ASSERT_NE(fogCoordPointer, nullptr);
    struct Case {
        const char* name;
        bool screenVertices;  // else fog switched off
        int vertices;
    };
    const Case cases[] = {{"fog off, immediate", false, 63},
                          {"fog off, arrays", false, 300},
                          {"screen vertices, immediate", true, 63},
                          {"screen vertices, arrays", true, 300}};
    const float sentinel[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        UseRangeFog();
        DrawFoggedQuads();  // 4 computed coordinates
        D3D9GL_MakeCurrent(device_);
        float before = 0.0f;
        glGetFloatv(GL_CURRENT_FOG_COORD, &before);
        fogCoordPointer(GL_FLOAT, 0, sentinel);

        if (c.screenVertices) {
            std::vector<ScreenVertex> v((size_t)c.vertices, ScreenVertex{100, 10, 0.5f, 1, 0xFF0000FF});
            for (size_t i = 0; i < v.size(); ++i) v[i].x += (float)(i % 3 == 1);
            for (size_t i = 0; i < v.size(); ++i) v[i].y += (float)(i % 3 == 2);
            device_->SetFVF(kScreenFvf);
            ASSERT_EQ(
                device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)c.vertices / 3, v.data(), sizeof(ScreenVertex)),
                D3D_OK)
                << c.name;
        } else {
            device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
            std::vector<ColorVertex> v((size_t)c.vertices, ColorVertex{0.5f, 0.5f, 2.0f, 0xFF0000FF});
            for (size_t i = 0; i < v.size(); ++i) v[i].x += 0.05f * (float)(i % 3 == 1);
            for (size_t i = 0; i < v.size(); ++i) v[i].y += 0.05f * (float)(i % 3 == 2);
            device_->SetFVF(kColorFvf);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)c.vertices / 3, v.data(), sizeof(ColorVertex)),
                      D3D_OK)
                << c.name;
        }

        D3D9GL_MakeCurrent(device_);
        glFinish();
        float after = -1.0f;
        glGetFloatv(GL_CURRENT_FOG_COORD, &after);
        EXPECT_EQ(after, before) << c.name;
        void* pointer = nullptr;
        glGetPointerv(GL_FOG_COORD_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, static_cast<const void*>(sentinel)) << c.name;
        // Fog on again: the computed coordinates still fog the far quad.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        UseRangeFog();
        DrawFoggedQuads();
        EXPECT_EQ(Argb(Pixel(30, 48)), 0xFF00FF00u) << c.name;
    }
}

}  // namespace
