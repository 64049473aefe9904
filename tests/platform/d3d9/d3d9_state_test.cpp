// The device state defaults, the vertex-format decoding and the primitive
// arithmetic shared by the OpenGL device and the recording double.
#include <gtest/gtest.h>

#include "d3d9_state.h"

namespace {

// Calls the d3d9 helpers directly, with no window or device, and compares their answers with
// values written out by hand. The first test fills one DeviceState twice, with and without a depth
// buffer, and looks up its tables by the Direct3D enum values. The others feed vertex formats,
// primitive counts, surface formats and lights to the functions and check accepted as well as
// refused input. No test leaves anything behind for another, so their order does not matter.
TEST(DeviceState, DefaultsAreDirect3DOwn) {
    d3d9::DeviceState st;
    st.SetDefaults(640, 480, true);
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_FOGEND, d3d9::FloatToDword(1.0f)},
        {D3DRS_FOGDENSITY, d3d9::FloatToDword(1.0f)},
    };
    for (const Case& c : cases) EXPECT_EQ(st.renderStates[c.state], c.value) << d3d9::RenderStateName(c.state);
    // Stage 0 starts active and stage 1 disabled, so a fill that treats every stage alike fails
    // here.
    EXPECT_EQ(st.stageStates[0][D3DTSS_COLOROP], (DWORD)D3DTOP_MODULATE);
    EXPECT_EQ(st.stageStates[0][D3DTSS_ALPHAOP], (DWORD)D3DTOP_SELECTARG1);
    EXPECT_EQ(st.stageStates[0][D3DTSS_ALPHAARG1], (DWORD)D3DTA_TEXTURE);
    EXPECT_EQ(st.stageStates[1][D3DTSS_COLOROP], (DWORD)D3DTOP_DISABLE);
    // The default coordinate set of a stage is its own number, so stage 3 reads set 3, not set 0.
    EXPECT_EQ(st.stageStates[3][D3DTSS_TEXCOORDINDEX], 3u);
    EXPECT_EQ(st.samplerStates[0][D3DSAMP_MINFILTER], (DWORD)D3DTEXF_POINT);
    EXPECT_EQ(st.samplerStates[0][D3DSAMP_MIPFILTER], (DWORD)D3DTEXF_NONE);
    EXPECT_EQ(st.samplerStates[0][D3DSAMP_MAXANISOTROPY], 1u);
    EXPECT_EQ(st.viewport.Width, 640u);
    EXPECT_EQ(st.viewport.Height, 480u);
    EXPECT_EQ(st.viewport.MaxZ, 1.0f);
    EXPECT_EQ(st.transforms[D3DTS_PROJECTION].m[2][2], 1.0f);

    // The same object is filled again, so SetDefaults has to overwrite the D3DZB_TRUE left by the
    // first call.
    st.SetDefaults(640, 480, false);
    EXPECT_EQ(st.renderStates[D3DRS_ZENABLE], (DWORD)D3DZB_FALSE);
}

TEST(Fvf, LayoutsOfTheBackEndFormats) {
    struct Case {
        DWORD fvf;
        UINT stride;
        int normal, diffuse, sets, tex0, tex1;
    };
    // Offsets are in bytes and -1 marks an absent element. 0x52 is position, normal and diffuse:
    // 12 + 12 + 4 = 28. Each texture set adds 8, giving 36 and 44. With XYZRHW the position takes
    // 16 bytes, so diffuse sits at 16, the texture set at 20, and the stride is 28.
    const Case cases[] = {
        {0x52, 28, 12, 24, 0, -1, -1},   // DrawVertex
        {0x152, 36, 12, 24, 1, 28, -1},  // SpriteVertex
        {0x252, 44, 12, 24, 2, 28, 36},  // SceneVertex
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, -1, 16, 1, 20, -1},
    };
    for (const Case& c : cases) {
        d3d9::FvfLayout l;
        ASSERT_TRUE(d3d9::DecodeFvf(c.fvf, &l)) << c.fvf;
        EXPECT_EQ(l.stride, c.stride) << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << c.fvf;
        EXPECT_EQ(l.texCoordSets, c.sets) << c.fvf;
        EXPECT_EQ(l.texCoord[0], c.tex0) << c.fvf;
        EXPECT_EQ(l.texCoord[1], c.tex1) << c.fvf;
    }
    d3d9::FvfLayout l;
    EXPECT_FALSE(d3d9::DecodeFvf(D3DFVF_NORMAL | D3DFVF_DIFFUSE, &l));             // no position
    EXPECT_FALSE(d3d9::DecodeFvf(D3DFVF_XYZ | 0x1000, &l));                        // unknown bit
    EXPECT_FALSE(d3d9::DecodeFvf(D3DFVF_XYZRHW | D3DFVF_NORMAL, &l));              // screen vertices have no normal
    // The texture count field is four bits wide, so 9 fits in it and has to be refused by value.
    EXPECT_FALSE(d3d9::DecodeFvf(D3DFVF_XYZ | (9 << D3DFVF_TEXCOUNT_SHIFT), &l));  // more than 8 sets
}

TEST(Primitives, VertexCounts) {
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT primitives, vertices;
    };
    // Lists multiply (3 lines need 6 vertices), while strips and fans share vertices: a line strip
    // needs n + 1, a triangle strip or fan n + 2. An unknown type counts as 0 vertices.
    const Case cases[] = {
        {D3DPT_POINTLIST, 5, 5},    {D3DPT_LINELIST, 3, 6},       {D3DPT_LINESTRIP, 4, 5},
        {D3DPT_TRIANGLELIST, 2, 6}, {D3DPT_TRIANGLESTRIP, 2, 4},  {D3DPT_TRIANGLEFAN, 4, 6},
        {D3DPT_TRIANGLELIST, 0, 0}, {(D3DPRIMITIVETYPE)99, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(d3d9::VertexCount(c.type, c.primitives), c.vertices) << c.type;
}

TEST(Formats, FactsAndMipChains) {
    EXPECT_EQ(d3d9::BytesPerPixel(D3DFMT_A8R8G8B8), 4u);
    EXPECT_EQ(d3d9::BytesPerPixel(D3DFMT_R5G6B5), 2u);
    EXPECT_EQ(d3d9::BytesPerPixel(D3DFMT_D24S8), 0u);
    EXPECT_TRUE(d3d9::HasStencil(D3DFMT_D24S8));
    EXPECT_TRUE(d3d9::HasStencil(D3DFMT_D15S1));
    EXPECT_FALSE(d3d9::HasStencil(D3DFMT_D24X8));
    // The longer side sets the count: 256 halves to 1 in nine levels, and 5 goes 5, 2, 1 for
    // three.
    EXPECT_EQ(d3d9::FullMipCount(256, 64), 9u);
    EXPECT_EQ(d3d9::FullMipCount(1, 1), 1u);
    EXPECT_EQ(d3d9::FullMipCount(5, 3), 3u);
}

TEST(Lights, Validation) {
    D3DLIGHT9 l = d3d9::DefaultLight();
    EXPECT_TRUE(d3d9::IsValidLight(l));
    l.Type = (D3DLIGHTTYPE)0;  // the scene's "no valid light type"
    EXPECT_FALSE(d3d9::IsValidLight(l));
    // Starting again from the default light undoes the bad type, so the next refusal can only come
    // from the attenuation.
    l = d3d9::DefaultLight();
    l.Type = D3DLIGHT_POINT;  // a point light needs some attenuation
    EXPECT_FALSE(d3d9::IsValidLight(l));
    l.Attenuation0 = 1.0f;
    EXPECT_TRUE(d3d9::IsValidLight(l));
    // Attenuation0 is still 1 from the step before, so the cone angles alone cause this refusal.
    l.Type = D3DLIGHT_SPOT;
    l.Theta = 1.0f;
    l.Phi = 0.5f;  // inner cone wider than the outer one
    EXPECT_FALSE(d3d9::IsValidLight(l));
}

}  // namespace
