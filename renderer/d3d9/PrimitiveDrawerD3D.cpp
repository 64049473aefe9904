// PrimitiveDrawerD3D: textures, the sprite matrix, sprite quads, the vertex
// builders and the primitive draws (thin, and thick as screen-space quads).
#include "PrimitiveDrawerD3D.h"

#include <cmath>
#include <cstring>
#include <new>

#include "RendererD3D.h"

namespace {

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Bounds every use of textures[] that takes a caller's id. Negative ids are rejected as well as
// those at or above kTextureSlotCount.
bool ValidId(int id) {
    return id >= 0 && id < kTextureSlotCount;
}

// The mapping between the render target's pixels (x right, y down, z the
// device depth) and world space, through the renderer's applied viewport,
// projection and view with no world matrix. The arithmetic is that of
// D3DXVec3Project and D3DXVec3Unproject, with the inverse made once per draw.
// The product and its inverse are kept in the drawer's cache and made again
// only when the view, projection or viewport change.
class ScreenMap {
public:
    // Takes the product and inverse from the drawer's cache when the inputs match byte for byte. A
    // byte difference between equal values, such as 0.0 and -0.0, costs a rebuild and cannot give
    // a stale result.
    ScreenMap(const RendererD3D& r, PrimitiveDrawerD3D::ScreenMapCache& cache) : viewport_(r.appliedViewport) {
        // known must be tested first: until the first build the cached matrices and viewport hold
        // no values worth comparing.
        if (!cache.known || std::memcmp(&cache.view, &r.view, sizeof cache.view) != 0 ||
            std::memcmp(&cache.projection, &r.projection, sizeof cache.projection) != 0 ||
            std::memcmp(&cache.viewport, &r.appliedViewport, sizeof cache.viewport) != 0) {
            cache.view = r.view;
            cache.projection = r.projection;
            cache.viewport = r.appliedViewport;
            // D3DX transforms row vectors, so the view comes first and the projection second.
            D3DXMatrixMultiply(&cache.combined, &r.view, &r.projection);
            // D3DXMatrixInverse returns null for a singular matrix. That outcome is cached too, so
            // callers keep getting Valid() == false until one of the inputs changes.
            cache.valid = D3DXMatrixInverse(&cache.inverse, nullptr, &cache.combined) != nullptr;
            cache.known = true;
        }
        combined_ = cache.combined;
        inverse_ = cache.inverse;
        valid_ = cache.valid;
    }
    bool Valid() const { return valid_; }

    // World to pixels. The view x projection product goes in as the projection, and the null view
    // and world count as identity.
    D3DXVECTOR3 Project(const D3DXVECTOR3& p) const {
        D3DXVECTOR3 out;
        D3DXVec3Project(&out, &p, &viewport_, &combined_, nullptr, nullptr);
        return out;
    }
    // Pixels to world: undoes the viewport by hand, then applies the cached inverse. With an 800 x
    // 600 viewport at 0,0, pixel (400, 0) becomes (0, 1) in clip space, the middle of the top
    // edge. Meaningful only when Valid() is true.
    D3DXVECTOR3 Unproject(const D3DXVECTOR3& s) const {
        float w = (float)viewport_.Width, h = (float)viewport_.Height;
        float dz = viewport_.MaxZ - viewport_.MinZ;
        D3DXVECTOR3 c;
        // A viewport with no extent on an axis gives 0 there instead of a division by zero.
        c.x = w != 0.0f ? 2.0f * (s.x - (float)viewport_.X) / w - 1.0f : 0.0f;
        c.y = h != 0.0f ? 1.0f - 2.0f * (s.y - (float)viewport_.Y) / h : 0.0f;
        c.z = dz != 0.0f ? (s.z - viewport_.MinZ) / dz : 0.0f;
        D3DXVECTOR3 out;
        // TransformCoord also divides by the resulting w, which the inverse of a perspective
        // projection needs.
        D3DXVec3TransformCoord(&out, &c, &inverse_);
        return out;
    }

private:
    D3DVIEWPORT9 viewport_;
    D3DXMATRIX combined_;
    D3DXMATRIX inverse_;
    bool valid_ = false;
};

D3DXVECTOR3 PositionOf(const DrawVertex& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void SetPosition(DrawVertex* v, const D3DXVECTOR3& p) {
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
}

// The normalised screen direction from b to a (z dropped), scaled by hw.
D3DXVECTOR3 ScaledDirection(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float hw) {
    // With z at 0 the length is measured in pixels alone, and adding the result to a point leaves
    // its depth unchanged.
    D3DXVECTOR3 d(a.x - b.x, a.y - b.y, 0.0f);
    D3DXVec3Normalize(&d, &d);
    return d * hw;
}

}  // namespace

// maker_ keeps the constructing renderer while renderer can be replaced by AttachRenderer. The
// matrix is set here because a D3DXMATRIX starts with undefined elements.
PrimitiveDrawerD3D::PrimitiveDrawerD3D(RendererD3D* maker) : renderer(maker), maker_(maker) {
    D3DXMatrixIdentity(&spriteMatrix);
}

// The drawer owns one reference for each filled slot and gives it back here.
PrimitiveDrawerD3D::~PrimitiveDrawerD3D() {
    for (IDirect3DTexture9*& t : textures) {
        if (t) t->Release();
        t = nullptr;
    }
}

// A non-null result also proves that renderer is set. The draw methods rely on this: once Device()
// has passed, they use renderer without a test of its own.
IDirect3DDevice9* PrimitiveDrawerD3D::Device() const {
    return renderer ? renderer->device : nullptr;
}

// No reference is added for the caller. The slot remains the owner, so the pointer may stop being
// valid once the slot is reloaded or released.
IDirect3DTexture9* PrimitiveDrawerD3D::TextureAt(int id) const {
    return ValidId(id) ? textures[id] : nullptr;
}

// The screen map cache needs no reset here, since it compares matrix and viewport contents and not
// the renderer they came from.
void PrimitiveDrawerD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker_, owner);
}

void PrimitiveDrawerD3D::SetScreenSpace(bool on) {
    ScreenSpace = on;
}

// Needed before the primitive draws, which set neither the world transform nor the vertex format
// themselves. Their vertices reach the device in world coordinates, so any other world matrix
// would move them a second time.
void PrimitiveDrawerD3D::Begin() {
    IDirect3DDevice9* dev = Device();
    if (!dev) return;
    D3DXMATRIX identity = Identity();
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetFVF(kDrawVertexFvf);
}

void PrimitiveDrawerD3D::End() {}

// ---- sprite matrix ----------------------------------------------------------

void PrimitiveDrawerD3D::ResetSpriteTransform() {
    D3DXMatrixIdentity(&spriteMatrix);
}

// Multiplies on the right, so each new step acts after the earlier ones. Scaling by 2 and then
// translating by 10 takes x = 1 to 12; the opposite order takes it to 22.
void PrimitiveDrawerD3D::TranslateSprite(float x, float y, float z) {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMatrixMultiply(&spriteMatrix, &spriteMatrix, &t);
}

// The sum of the arguments is the angle in radians and their shares of it form the axis. (0, 0,
// 1.5) turns by 1.5 about +z; (0, 0, -1.5) gives the same axis with angle -1.5, so the sign of a
// single-axis turn is kept.
void PrimitiveDrawerD3D::RotateSprite(float x, float y, float z) {
    float s = x + y + z;
    // A zero sum leaves the matrix alone and avoids dividing by zero below.
    if (s == 0.0f) return;
    D3DXVECTOR3 axis(x / s, y / s, z / s);
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis, s);
    D3DXMatrixMultiply(&spriteMatrix, &spriteMatrix, &r);
}

// Applied after the existing steps, so it also scales any translation already in the matrix.
void PrimitiveDrawerD3D::ScaleSprite(float x, float y, float z) {
    D3DXMATRIX t;
    D3DXMatrixScaling(&t, x, y, z);
    D3DXMatrixMultiply(&spriteMatrix, &spriteMatrix, &t);
}

// ---- textures ---------------------------------------------------------------

bool PrimitiveDrawerD3D::LoadInto(const char* file, int id, D3DCOLOR key, DWORD filter) {
    IDirect3DDevice9* dev = Device();
    if (!ValidId(id) || !file || !dev) return false;
    // Into a temporary first: a failed load leaves the slot as it was.
    IDirect3DTexture9* loaded = nullptr;
    // The managed pool lets the runtime restore the texture after a device reset, so slots need no
    // reload then. The one filter argument serves both the image and its mip levels.
    HRESULT hr = D3DXCreateTextureFromFileExA(dev, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                              D3DPOOL_MANAGED, filter, filter, key, nullptr, nullptr, &loaded);
    if (FAILED(hr) || !loaded) return false;
    // The old texture is let go only now that its replacement exists; without this its reference
    // would leak.
    if (textures[id]) textures[id]->Release();
    textures[id] = loaded;
    return true;
}

// A key of 0 turns colour keying off in D3DX.
bool PrimitiveDrawerD3D::LoadTexture(const char* file, int id) {
    return LoadInto(file, id, 0, D3DX_DEFAULT);
}

// The key must carry full alpha to match opaque pixels: 0x00FF00FF becomes 0xFFFF00FF. It also
// keeps black usable as a key, since 0xFF000000 is not the 0 that switches keying off.
bool PrimitiveDrawerD3D::LoadTextureKeyed(const char* file, uint32_t rgb, int id) {
    return LoadInto(file, id, 0xFF000000u | rgb, D3DX_DEFAULT);
}

// Same key rule as LoadTextureKeyed, but with no filtering, so key-coloured pixels are not blended
// with their neighbours.
bool PrimitiveDrawerD3D::LoadTextureKeyedUnfiltered(const char* file, uint32_t rgb, int id) {
    return LoadInto(file, id, 0xFF000000u | rgb, D3DX_FILTER_NONE);
}

// An empty slot or an id out of range is ignored. Clearing the slot keeps a later load or the
// destructor from releasing the texture twice.
void PrimitiveDrawerD3D::ReleaseTexture(int id) {
    if (!ValidId(id) || !textures[id]) return;
    textures[id]->Release();
    textures[id] = nullptr;
}

// Reads the file's image information without creating a texture, so it works with no device
// attached. Each output may be null, and none is written on failure. Depth is that of a volume
// image in pixels, not bits per pixel.
bool PrimitiveDrawerD3D::GetImageInfo(const char* file, uint32_t* width, uint32_t* height, uint32_t* depth) {
    if (!file) return false;
    D3DXIMAGE_INFO info;
    if (FAILED(D3DXGetImageInfoFromFileA(file, &info))) return false;
    if (width) *width = info.Width;
    if (height) *height = info.Height;
    if (depth) *depth = info.Depth;
    return true;
}

// A valid id whose slot is empty binds null, which is not treated as an error; only a bad id, a
// missing device or a failed call returns false.
bool PrimitiveDrawerD3D::BindTexture(int id) {
    IDirect3DDevice9* dev = Device();
    if (!dev || !ValidId(id)) return false;
    return SUCCEEDED(dev->SetTexture(0, textures[id]));
}

bool PrimitiveDrawerD3D::UnbindTexture() {
    IDirect3DDevice9* dev = Device();
    return dev && SUCCEEDED(dev->SetTexture(0, nullptr));
}

// ---- sprites ----------------------------------------------------------------

bool PrimitiveDrawerD3D::DrawSpriteQuad(float w, float h, float depth, float u0, float v0, float u1, float v1, int id) {
    IDirect3DDevice9* dev = Device();
    if (!dev) return false;
    // Sprite vertices carry texture coordinates that the primitive vertices lack, so the format is
    // switched for this draw only.
    dev->SetFVF(kSpriteVertexFvf);
    bool worldChanged = false;
    const D3DXMATRIX identity = Identity();
    // Every way out puts back the vertex format and the world transform.
    auto fail = [&]() {
        if (worldChanged) dev->SetTransform(D3DTS_WORLD, &identity);
        dev->SetFVF(kDrawVertexFvf);
        return false;
    };

    // Screen y grows downwards, world y upwards: either way the image's top row
    // is at the top of the quad.
    float c = ScreenSpace ? -h * 0.5f : h * 0.5f;
    // Strip order: top left, top right, bottom left, bottom right. The quad is centred on the
    // origin, so spriteMatrix turns and scales it about its middle. For w = 64 and h = 32 the
    // corners lie at x = -32 and 32, y = -16 and 16.
    SpriteVertex v[4] = {
        {-w * 0.5f, c, depth, 0, 0, -1, Color, u0, v0},
        {w * 0.5f, c, depth, 0, 0, -1, Color, u1, v0},
        {-w * 0.5f, -c, depth, 0, 0, -1, Color, u0, v1},
        {w * 0.5f, -c, depth, 0, 0, -1, Color, u1, v1},
    };
    // In screen space the sprite matrix works on pixels, so it is applied here on the CPU before
    // the corners are mapped to world space. The device's world transform must then still be the
    // identity set by Begin. In world space the device applies the matrix instead.
    if (ScreenSpace) {
        ScreenMap map(*renderer, screenMap_);
        if (!map.Valid()) return fail();
        for (SpriteVertex& s : v) {
            D3DXVECTOR3 p(s.x, s.y, s.z);
            D3DXVECTOR4 t;
            // The fourth component is not used: the translate, rotate and scale steps all leave it
            // at 1.
            D3DXVec3Transform(&t, &p, &spriteMatrix);
            D3DXVECTOR3 world = map.Unproject(D3DXVECTOR3(t.x, t.y, t.z));
            s.x = world.x;
            s.y = world.y;
            s.z = world.z;
        }
    } else {
        // Set before the call, so that fail() restores the identity even when SetTransform itself
        // reports an error.
        worldChanged = true;
        if (FAILED(dev->SetTransform(D3DTS_WORLD, &spriteMatrix))) return fail();
    }
    if (!BindTexture(id)) return fail();
    if (FAILED(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpriteVertex)))) {
        // The texture must not stay bound, or later untextured primitives would be drawn with
        // stage 0 still set.
        UnbindTexture();
        return fail();
    }
    if (!UnbindTexture()) return fail();
    bool ok = SUCCEEDED(dev->SetTransform(D3DTS_WORLD, &identity));
    dev->SetFVF(kDrawVertexFvf);
    return ok;
}

bool PrimitiveDrawerD3D::DrawSpriteZ(float w, float h, float z, int id) {
    return DrawSpriteQuad(w, h, z, 0.0f, 0.0f, 1.0f, 1.0f, id);
}

bool PrimitiveDrawerD3D::DrawSprite(float w, float h, int id) {
    return DrawSpriteQuad(w, h, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, id);
}

// The region is given in texture coordinates, not pixels: u from 0 to 0.5 stretches the left half
// of the image over the whole quad.
bool PrimitiveDrawerD3D::DrawSpriteRegion(float w, float h, float uStart, float vStart, float uEnd, float vEnd,
                                          int id) {
    return DrawSpriteQuad(w, h, 0.0f, uStart, vStart, uEnd, vEnd, id);
}

// x and y name the corner with the smallest coordinates, while the quad is built around its
// centre, hence the half-size shift: x = 100 and w = 64 put the centre at 132 and the edges at 100
// and 164. The caller's sprite matrix has no effect on this draw and is put back afterwards.
bool PrimitiveDrawerD3D::DrawSpriteAt(float x, float y, float z, float w, float h, int id) {
    D3DXMATRIX saved = spriteMatrix;
    ResetSpriteTransform();
    TranslateSprite(x + w * 0.5f, y + h * 0.5f, z);
    bool ok = DrawSprite(w, h, id);
    spriteMatrix = saved;
    return ok;
}

// Uses the same 0.1 depth as the 2D vertex builders, so sprites and primitives made this way share
// one depth.
bool PrimitiveDrawerD3D::DrawSpriteAt2D(float x, float y, float w, float h, int id) {
    return DrawSpriteAt(x, y, 0.1f, w, h, id);
}

// ---- vertex builders ----------------------------------------------------------

bool PrimitiveDrawerD3D::MakePoint(float x, float y, float z, DrawVertex* out) {
    // Writes only position and colour; Color is read now, so changing it later does not recolour
    // vertices already built.
    if (!out) return false;
    out->x = x;
    out->y = y;
    out->z = z;
    out->colour = Color;
    return true;
}

bool PrimitiveDrawerD3D::MakePoint2D(float x, float y, DrawVertex* out) {
    return MakePoint(x, y, 0.1f, out);
}

// out must have room for two vertices, the layout that DrawLines reads per line.
bool PrimitiveDrawerD3D::MakeLine(float x1, float y1, float z1, float x2, float y2, float z2, DrawVertex* out) {
    if (!out) return false;
    MakePoint(x1, y1, z1, &out[0]);
    MakePoint(x2, y2, z2, &out[1]);
    return true;
}

bool PrimitiveDrawerD3D::MakeLine2D(float x1, float y1, float x2, float y2, DrawVertex* out) {
    return MakeLine(x1, y1, 0.1f, x2, y2, 0.1f, out);
}

// out must have room for four vertices in strip order: (x1,y1), (x2,y1), (x1,y2), (x2,y2). The
// outline code depends on this order when it walks the corners as 0, 1, 3, 2.
bool PrimitiveDrawerD3D::MakeRect(float x1, float y1, float x2, float y2, float z, DrawVertex* out) {
    if (!out) return false;
    MakePoint(x1, y1, z, &out[0]);
    MakePoint(x2, y1, z, &out[1]);
    MakePoint(x1, y2, z, &out[2]);
    MakePoint(x2, y2, z, &out[3]);
    return true;
}

bool PrimitiveDrawerD3D::MakeRect2D(float x1, float y1, float x2, float y2, DrawVertex* out) {
    return MakeRect(x1, y1, x2, y2, 0.1f, out);
}

bool PrimitiveDrawerD3D::MakeTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                                      float z3, DrawVertex* out) {
    if (!out) return false;
    MakePoint(x1, y1, z1, &out[0]);
    MakePoint(x2, y2, z2, &out[1]);
    MakePoint(x3, y3, z3, &out[2]);
    return true;
}

bool PrimitiveDrawerD3D::MakeTriangle2D(float x1, float y1, float x2, float y2, float x3, float y3, DrawVertex* out) {
    return MakeTriangle(x1, y1, 0.1f, x2, y2, 0.1f, x3, y3, 0.1f, out);
}

bool PrimitiveDrawerD3D::MakeCircle(float cx, float cy, float z, int radius, int count, DrawVertex* out) {
    // The step divides by count - 2: a fan needs the centre and at least two rim points.
    if (!out || count < 3) return false;
    // The last rim point lands on the first and closes the fan. With count = 6 the step is a
    // quarter turn, and the five rim points lie at 90, 180, 270, 360 and 450 degrees, giving four
    // triangles in DrawFan.
    const float step = 6.2831855f / (float)(count - 2);
    const float r = (float)radius;
    MakePoint(cx, cy, z, &out[0]);
    for (int i = 1; i < count; ++i) {
        float a = (float)i * step;
        MakePoint(cx + r * std::cos(a), cy + r * std::sin(a), z, &out[i]);
    }
    return true;
}

bool PrimitiveDrawerD3D::MakeCircle2D(float cx, float cy, int radius, int count, DrawVertex* out) {
    return MakeCircle(cx, cy, 0.1f, radius, count, out);
}

// ---- primitive draws ------------------------------------------------------------

// Draws a working copy of the vertices (unprojected first in screen space).
bool PrimitiveDrawerD3D::DrawCopy(D3DPRIMITIVETYPE type, UINT primitives, const DrawVertex* vertices) {
    IDirect3DDevice9* dev = Device();
    if (!dev) return false;
    UINT n = 0;
    // Works out how many vertices the device will read for this primitive count: 4 strip segments
    // read 5 vertices, 3 listed triangles read 9. The default covers triangle strips and fans,
    // where 3 triangles read 5.
    switch (type) {
        case D3DPT_POINTLIST:
            n = primitives;
            break;
        case D3DPT_LINELIST:
            n = primitives * 2;
            break;
        case D3DPT_LINESTRIP:
            n = primitives + 1;
            break;
        case D3DPT_TRIANGLELIST:
            n = primitives * 3;
            break;
        default:
            n = primitives + 2;
            break;
    }
    try {
        // The caller's array is const and may be drawn again, so unprojection writes to this copy.
        // An allocation failure is turned into a false return instead of an exception.
        std::vector<DrawVertex> copy(vertices, vertices + n);
        if (ScreenSpace) {
            ScreenMap map(*renderer, screenMap_);
            if (!map.Valid()) return false;
            for (DrawVertex& v : copy) SetPosition(&v, map.Unproject(PositionOf(v)));
        }
        return SUCCEEDED(dev->DrawPrimitiveUP(type, primitives, copy.data(), sizeof(DrawVertex)));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PrimitiveDrawerD3D::DrawPoints(int count, const DrawVertex* vertices) {
    if (count <= 0 || !vertices || !Device()) return false;
    if (LineWidth > 1) {
        // Each point becomes a rectangle of four copies, which the thick rectangle
        // rule widens into a square LineWidth pixels wide.
        try {
            std::vector<DrawVertex> rects((size_t)count * 4);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 4; ++c) rects[(size_t)i * 4 + c] = vertices[i];
            // With LineWidth 4, a point at pixel (10, 10) becomes a square from 8 to 12 on both
            // axes. Passing through DrawRects also means the wireframe switch applies to it.
            return DrawRects(count, rects.data());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return DrawCopy(D3DPT_POINTLIST, (UINT)count, vertices);
}

// count is the number of lines, so vertices must hold twice as many entries.
bool PrimitiveDrawerD3D::DrawLines(int count, const DrawVertex* vertices) {
    if (count <= 0 || !vertices || !Device()) return false;
    if (LineWidth > 1) return DrawThickLines(count, vertices);
    return DrawCopy(D3DPT_LINELIST, (UINT)count, vertices);
}

// Each line becomes a quad that runs hw beyond both ends and hw to each side,
// made in pixels. World-space lines are projected, widened by the same rule as
// screen-space ones and unprojected, so both keep the clockwise corner order
// that the default cull mode draws.
bool PrimitiveDrawerD3D::DrawThickLines(int count, const DrawVertex* vertices) {
    // No argument checks here: DrawLines has already tested the count, the array and the device.
    IDirect3DDevice9* dev = Device();
    ScreenMap map(*renderer, screenMap_);
    if (!map.Valid()) return false;
    const float hw = (float)LineWidth * 0.5f;
    for (int i = 0; i < count; ++i) {
        const DrawVertex& e0 = vertices[(size_t)i * 2];
        const DrawVertex& e1 = vertices[(size_t)i * 2 + 1];
        D3DXVECTOR3 p0 = PositionOf(e0), p1 = PositionOf(e1);
        if (!ScreenSpace) {
            p0 = map.Project(p0);
            p1 = map.Project(p1);
        }
        // d points from p1 to p0 and n is square to it, both hw long. For p0 = (0,0), p1 = (10,0)
        // and LineWidth 4, d = (-2,0) and n = (0,2), so the corners are (-2,2), (-2,-2), (12,2)
        // and (12,-2).
        D3DXVECTOR3 d = ScaledDirection(p0, p1, hw);
        D3DXVECTOR3 n(d.y, -d.x, 0.0f);
        // Starting from copies of the end points keeps their colours, so a line with two colours
        // still blends along its length.
        DrawVertex quad[4] = {e0, e0, e1, e1};
        SetPosition(&quad[0], map.Unproject(p0 + n + d));
        SetPosition(&quad[1], map.Unproject(p0 - n + d));
        SetPosition(&quad[2], map.Unproject(p1 + n - d));
        SetPosition(&quad[3], map.Unproject(p1 - n - d));
        // Lines go out one at a time, so a failure leaves the earlier ones already drawn.
        if (FAILED(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(DrawVertex)))) return false;
    }
    return true;
}

bool PrimitiveDrawerD3D::DrawRects(int count, const DrawVertex* vertices) {
    return DrawRectsImpl(count, vertices, true);
}

bool PrimitiveDrawerD3D::DrawRectOutlines(int count, const DrawVertex* vertices) {
    return DrawRectOutlinesImpl(count, vertices, true);
}

// Rectangles and outlines hand over to each other at most once per call, so
// that wireframe and point fill both on cannot send them back and forth.
bool PrimitiveDrawerD3D::DrawRectsImpl(int count, const DrawVertex* vertices, bool mayHandOver) {
    if (count <= 0 || !vertices || !Device()) return false;
    // In wireframe mode the outline stands in for the filled rectangle; passing false stops it
    // from handing the work back.
    if (mayHandOver && renderer->GetWireframe()) return DrawRectOutlinesImpl(count, vertices, false);
    IDirect3DDevice9* dev = Device();
    ScreenMap map(*renderer, screenMap_);
    const bool thick = LineWidth > 1;
    // Thick rectangles are widened in pixels and screen-space ones placed by
    // pixels: those need the mapping. Thin world-space ones are drawn as given.
    if ((thick || ScreenSpace) && !map.Valid()) return false;
    const float hw = (float)LineWidth * 0.5f;
    // Signs that push each corner outwards by hw, in MakeRect's order. They presume that corner 0
    // appears top left on the screen and corner 3 bottom right. With LineWidth 4, pixels (0,0) to
    // (10,10) grow to (-2,-2) to (12,12). Four equal points open into a square.
    static const float kCornerX[4] = {-1, 1, -1, 1};
    static const float kCornerY[4] = {-1, -1, 1, 1};
    for (int r = 0; r < count; ++r) {
        DrawVertex quad[4];
        for (int c = 0; c < 4; ++c) {
            quad[c] = vertices[(size_t)r * 4 + c];
            D3DXVECTOR3 p = PositionOf(quad[c]);
            if (thick) {
                // Widening happens in pixels, so world-space corners are projected first; the
                // depth from the projection is kept for the way back.
                if (!ScreenSpace) p = map.Project(p);
                p.x += kCornerX[c] * hw;
                p.y += kCornerY[c] * hw;
                p = map.Unproject(p);
            } else if (ScreenSpace) {
                p = map.Unproject(p);
            }
            SetPosition(&quad[c], p);
        }
        if (FAILED(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(DrawVertex)))) return false;
    }
    return true;
}

bool PrimitiveDrawerD3D::DrawRectOutlinesImpl(int count, const DrawVertex* vertices, bool mayHandOver) {
    if (count <= 0 || !vertices || !Device()) return false;
    // The reverse hand-over: with point fill on, the rectangle is drawn filled.
    if (mayHandOver && renderer->GetPointFill()) return DrawRectsImpl(count, vertices, false);
    if (LineWidth > 1) {
        const float hw = (float)LineWidth * 0.5f;
        try {
            // Eight vertices per rectangle: four separate lines of two ends each.
            std::vector<DrawVertex> lines((size_t)count * 8);
            for (int r = 0; r < count; ++r) {
                const DrawVertex* c = vertices + (size_t)r * 4;
                DrawVertex* l = lines.data() + (size_t)r * 8;
                l[0] = c[0];
                // The first and third lines are shortened by hw at both ends because
                // DrawThickLines adds hw back. In screen space, with x from 0 to 100 and LineWidth
                // 4, this line runs from 2 to 98 and is drawn from 0 to 100. The two side lines
                // keep their full length, and their own extension fills the corners.
                l[0].x += hw;
                l[1] = c[1];
                l[1].x -= hw;
                l[2] = c[1];
                l[3] = c[3];
                l[4] = c[3];
                l[4].x -= hw;
                l[5] = c[2];
                l[5].x += hw;
                l[6] = c[2];
                l[7] = c[0];
            }
            // LineWidth is above 1 here, so DrawLines takes the thick path that the shortening
            // above counts on.
            return DrawLines(count * 4, lines.data());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (int r = 0; r < count; ++r) {
        const DrawVertex* c = vertices + (size_t)r * 4;
        // Corners are stored in strip order, so going round the edge means 0, 1, 3, 2; the
        // repeated first corner closes the loop.
        const DrawVertex loop[5] = {c[0], c[1], c[3], c[2], c[0]};
        if (!DrawCopy(D3DPT_LINESTRIP, 4, loop)) return false;
    }
    return true;
}

bool PrimitiveDrawerD3D::DrawTrianglesWire(int count, const DrawVertex* vertices) {
    if (count <= 0 || !vertices || !Device()) return false;
    // No hand-over flag is needed, as DrawTriangles does not call back into this method.
    if (renderer->GetPointFill()) return DrawTriangles(count, vertices);
    if (LineWidth > 1) {
        try {
            // Six vertices per triangle: its three edges as separate lines, each corner used
            // twice.
            std::vector<DrawVertex> lines((size_t)count * 6);
            for (int t = 0; t < count; ++t) {
                const DrawVertex* c = vertices + (size_t)t * 3;
                DrawVertex* l = lines.data() + (size_t)t * 6;
                l[0] = c[0];
                l[1] = c[1];
                l[2] = c[1];
                l[3] = c[2];
                l[4] = c[2];
                l[5] = c[0];
            }
            return DrawLines(count * 3, lines.data());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // The renderer's fill state is shared, so the previous setting is restored whether or not the
    // draw succeeds. DrawCopy catches a failed allocation itself, so that case reaches the restore
    // too.
    bool wireframe = renderer->GetWireframe();
    renderer->SetWireframe(true);
    bool ok = DrawCopy(D3DPT_TRIANGLELIST, (UINT)count, vertices);
    renderer->SetWireframe(wireframe);
    return ok;
}

bool PrimitiveDrawerD3D::DrawTriangles(int count, const DrawVertex* vertices) {
    if (count <= 0 || !vertices || !Device()) return false;
    if (LineWidth <= 1) return DrawCopy(D3DPT_TRIANGLELIST, (UINT)count, vertices);
    IDirect3DDevice9* dev = Device();
    ScreenMap map(*renderer, screenMap_);
    if (!map.Valid()) return false;
    const float hw = (float)LineWidth * 0.5f;
    for (int t = 0; t < count; ++t) {
        // A copy keeps the corner colours and leaves the caller's vertices untouched while
        // positions are replaced.
        DrawVertex tri[3] = {vertices[(size_t)t * 3], vertices[(size_t)t * 3 + 1], vertices[(size_t)t * 3 + 2]};
        D3DXVECTOR3 p = PositionOf(tri[0]), q = PositionOf(tri[1]), r = PositionOf(tri[2]);
        if (!ScreenSpace) {
            p = map.Project(p);
            q = map.Project(q);
            r = map.Project(r);
        }
        // Each corner moves outwards along the bisector of its angle.
        D3DXVECTOR3 pq = ScaledDirection(p, q, hw), qr = ScaledDirection(q, r, hw), rp = ScaledDirection(r, p, hw);
        // Each corner moves by hw away from both neighbours. For p = (0,0), q = (10,0), r = (0,10)
        // and hw = 1, pq is (-1,0) and rp is (0,1), so p goes to (-1,-1). All three directions
        // come from the original corners, so the order of these writes does not matter.
        SetPosition(&tri[0], map.Unproject(p + pq - rp));
        SetPosition(&tri[1], map.Unproject(q + qr - pq));
        SetPosition(&tri[2], map.Unproject(r + rp - qr));
        if (FAILED(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(DrawVertex)))) return false;
    }
    return true;
}

bool PrimitiveDrawerD3D::DrawPolyline(int count, const DrawVertex* vertices) {
    if (count <= 0 || !vertices || !Device()) return false;
    // With point fill on, the points are drawn as a filled fan around the first one, which needs
    // at least three of them.
    if (renderer->GetPointFill()) return DrawFan(count, vertices);
    if (count < 2) return false;  // a strip needs one segment
    // Neighbouring points share a segment end, so 4 points make 3 segments; the strip is not
    // closed unless the caller repeats the first point.
    return DrawCopy(D3DPT_LINESTRIP, (UINT)(count - 1), vertices);
}

bool PrimitiveDrawerD3D::DrawFan(int count, const DrawVertex* vertices) {
    if (count < 3 || !vertices || !Device()) return false;  // a fan needs one triangle
    // Every triangle shares vertex 0, so 6 vertices make 4 triangles, the number MakeCircle lays
    // out for count = 6.
    return DrawCopy(D3DPT_TRIANGLEFAN, (UINT)(count - 2), vertices);
}
