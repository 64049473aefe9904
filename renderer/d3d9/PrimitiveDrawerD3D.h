// PrimitiveDrawerD3D: the PrimitiveDrawer on the renderer's Direct3D device:
// 1000 texture slots, the sprite matrix and textured sprite quads, the vertex
// builders and the untextured primitive draws.
#ifndef QUORVEL_PRIMITIVE_DRAWER_D3D_H
#define QUORVEL_PRIMITIVE_DRAWER_D3D_H

#include <d3d9.h>
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QuorvelRenderer.h"

class RendererD3D;

// The vertex of sprite quads (vertex format 0x152); it never crosses the interface.
struct SpriteVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 36, "SpriteVertex is 36 bytes");
static_assert(offsetof(SpriteVertex, colour) == 24, "SpriteVertex colour at 24");
static_assert(offsetof(SpriteVertex, u) == 28, "SpriteVertex texture coordinates at 28");

constexpr DWORD kDrawVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr DWORD kSpriteVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(kDrawVertexFvf == 0x52, "DrawVertex format");
static_assert(kSpriteVertexFvf == 0x152, "SpriteVertex format");

class PrimitiveDrawerD3D : public PrimitiveDrawer {
public:
    // Draws on the device of the renderer given (none: every draw fails).
    explicit PrimitiveDrawerD3D(RendererD3D* maker = nullptr);
    ~PrimitiveDrawerD3D() override;

    void AttachRenderer(Renderer** owner) override;
    void SetScreenSpace(bool on) override;
    void Begin() override;
    void End() override;

    bool MakePoint(float x, float y, float z, DrawVertex* out) override;
    bool MakePoint2D(float x, float y, DrawVertex* out) override;
    bool MakeLine(float x1, float y1, float z1, float x2, float y2, float z2, DrawVertex* out) override;
    bool MakeLine2D(float x1, float y1, float x2, float y2, DrawVertex* out) override;
    bool MakeRect(float x1, float y1, float x2, float y2, float z, DrawVertex* out) override;
    bool MakeRect2D(float x1, float y1, float x2, float y2, DrawVertex* out) override;
    bool MakeTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                      DrawVertex* out) override;
    bool MakeTriangle2D(float x1, float y1, float x2, float y2, float x3, float y3, DrawVertex* out) override;
    bool MakeCircle(float cx, float cy, float z, int radius, int count, DrawVertex* out) override;
    bool MakeCircle2D(float cx, float cy, int radius, int count, DrawVertex* out) override;

    bool DrawPoints(int count, const DrawVertex* vertices) override;
    bool DrawLines(int count, const DrawVertex* vertices) override;
    bool DrawRectOutlines(int count, const DrawVertex* vertices) override;
    bool DrawRects(int count, const DrawVertex* vertices) override;
    bool DrawTrianglesWire(int count, const DrawVertex* vertices) override;
    bool DrawTriangles(int count, const DrawVertex* vertices) override;
    bool DrawPolyline(int count, const DrawVertex* vertices) override;
    bool DrawFan(int count, const DrawVertex* vertices) override;

    void ResetSpriteTransform() override;
    void TranslateSprite(float x, float y, float z) override;
    void RotateSprite(float x, float y, float z) override;
    void ScaleSprite(float x, float y, float z) override;

    bool LoadTexture(const char* file, int textureId) override;
    bool LoadTextureKeyed(const char* file, uint32_t rgb, int textureId) override;
    bool LoadTextureKeyedUnfiltered(const char* file, uint32_t rgb, int textureId) override;
    void ReleaseTexture(int textureId) override;
    bool GetImageInfo(const char* file, uint32_t* width, uint32_t* height, uint32_t* depth) override;

    bool DrawSpriteZ(float w, float h, float z, int textureId) override;
    bool DrawSprite(float w, float h, int textureId) override;
    bool DrawSpriteAt(float x, float y, float z, float w, float h, int textureId) override;
    bool DrawSpriteAt2D(float x, float y, float w, float h, int textureId) override;
    bool DrawSpriteRegion(float w, float h, float uStart, float vStart, float uEnd, float vEnd, int textureId) override;
    bool BindTexture(int textureId) override;
    bool UnbindTexture() override;

    // ---- state (read by tests and by the scene side) ------------------------
    RendererD3D* renderer = nullptr;
    D3DXMATRIX spriteMatrix;  // identity at construction
    IDirect3DTexture9* textures[kTextureSlotCount] = {};

    // The texture in a slot, or null for an empty slot or an id outside 0..999.
    IDirect3DTexture9* TextureAt(int textureId) const;

    // The renderer's view x projection and its inverse, for the viewport and
    // matrices they were made from (screen-space drawing maps every vertex).
    struct ScreenMapCache {
        D3DXMATRIX view, projection, combined, inverse;
        D3DVIEWPORT9 viewport;
        bool known = false;
        bool valid = false;
    };

private:
    RendererD3D* maker_;
    ScreenMapCache screenMap_;
    IDirect3DDevice9* Device() const;
    bool LoadInto(const char* file, int textureId, D3DCOLOR key, DWORD filter);
    bool DrawSpriteQuad(float w, float h, float depth, float u0, float v0, float u1, float v1, int textureId);
    bool DrawRectsImpl(int count, const DrawVertex* vertices, bool mayHandOver);
    bool DrawRectOutlinesImpl(int count, const DrawVertex* vertices, bool mayHandOver);
    bool DrawThickLines(int count, const DrawVertex* vertices);
    bool DrawCopy(D3DPRIMITIVETYPE type, UINT primitives, const DrawVertex* vertices);
};

#endif
