// D3DX fonts: faces from fontconfig, glyphs from SDL2_ttf in atlas textures of the device,
// laid out as DrawText does and drawn as screen-space quads.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <iterator>
#include <vector>

#include "d3d9_gl.h"
#include "d3dx9core.h"
#include "d3dx9_textlayout.h"
#include "d3dx9tex.h"
#include "win32_com.h"

namespace {

// Makes a font object that draws single-byte text on a Direct3D 9 device. D3DXCreateFontA
// constructs a Font and calls Open once, which resolves the face, settles the two resolutions and
// fills the advance table. DrawTextA then lays the text out from that table, fetches each glyph
// through GlyphOf, which renders it into an atlas page on first need, and collects clipped quads
// that Draw submits page by page. Glyph cache, pages and shelf position belong together and are
// dropped together; the next draw rebuilds them.
const GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct FaceFile {
    std::string path;
    int index = 0;
    bool bold = false;    // the face itself is bold
    bool italic = false;  // the face itself is slanted
};

// The installed face fontconfig picks for the name and style.
bool ResolveFace(const char* name, bool bold, bool italic, FaceFile* out) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    // An empty name adds no family, leaving the choice to fontconfig's substitutions below.
    if (name[0]) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before the match: they apply the configured aliases and fill
    // in the defaults the matcher relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The string belongs to match, so it is copied before that pattern is destroyed.
        out->path = reinterpret_cast<const char*>(file);
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
        // Demibold already counts as bold, so Open does not embolden such a face a second time.
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
            out->bold = weight >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) out->italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

// Keeps SDL_ttf started while any font lives.
struct TtfUser {
    // SDL_ttf counts its starts, so each successful TTF_Init needs one TTF_Quit; after a failed
    // one none is owed.
    bool ok;
    TtfUser() : ok(TTF_Init() == 0) {}
    ~TtfUser() {
        if (ok) TTF_Quit();
    }
};

// Holds one reference to the device and owns the SDL_ttf font and the atlas pages. Open must
// succeed before anything is drawn or measured.
class Font final : public win32::ComObject<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }

    // Opens the face and finds the sizes that give the cell height and the average width.
    bool Open(INT height, UINT width, bool bold, bool italic, bool antialiased, const char* face) {
        if (!ttf_.ok) return false;
        FaceFile file;
        if (!ResolveFace(face, bold, italic, &file)) return false;
        const int cell = height > 0 ? height : 0;
        const int em = height < 0 ? -height : 0;
        // Height 20 asks for a 20-pixel cell, -20 for a 20-pixel em, 0 for an em of 16. At 72 dpi
        // one point is one pixel, so pt can be given in pixels; for a cell it is only a starting
        // size that the vertical search below scales.
        const int pt = cell > 0 ? cell : (em > 0 ? em : 16);
        font_ = TTF_OpenFontIndexDPI(file.path.c_str(), pt, file.index, 72, 72);
        if (!font_) return false;
        int style = TTF_STYLE_NORMAL;
        if (bold && !file.bold) style |= TTF_STYLE_BOLD;
        if (italic && !file.italic) style |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font_, style);
        TTF_SetFontHinting(font_, TTF_HINTING_NORMAL);
        antialiased_ = antialiased;
        pt_ = pt;

        // The vertical resolution that makes the cell height (ascent + descent) the one asked for:
        // the largest whose height does not exceed it. Sizes FreeType refuses (below a pixel)
        // count as height 0.
        if (cell > 0) {
            int lo = 1, hi = 2000;
            // mid rounds up because lo = mid must make progress: with lo 5 and hi 6, rounding down
            // would test 5 for ever.
            while (lo < hi) {
                int mid = (lo + hi + 1) / 2;
                if (HeightAt(mid) <= cell)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            vdpi_ = lo;
        }
        // The search leaves the font at the last size it tried, so the chosen one is set again.
        if (!SetSize()) {
            vdpi_ = 72;
            if (!SetSize()) return false;
        }
        // The horizontal resolution that makes "x" as wide as the width asked for.
        if (width > 0 && TTF_GlyphIsProvided32(font_, 'x')) {
            const int target = static_cast<int>(std::min<UINT>(width, 100000));
            int lo = 1, hi = 20000;
            while (lo < hi) {
                int mid = (lo + hi + 1) / 2;
                if (XAdvanceAt(mid) <= target)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // Take the neighbour above when it comes closer.
            const int below = XAdvanceAt(lo), above = XAdvanceAt(lo + 1);
            // With target 10, advances of 7 and 11 pick the upper resolution (1 off against 3); 9
            // and 12 keep the lower, as does a tie.
            hdpi_ = (above - target < target - below) ? lo + 1 : lo;
            if (!SetSize()) {
                hdpi_ = 72;
                if (!SetSize()) return false;
            }
        }
        // A requested cell height is used as the line spacing even when the face comes out a
        // little smaller.
        lineHeight_ = cell > 0 ? cell : TTF_FontHeight(font_);
        // Filled last because advances depend on the final size. Control characters get 0, which
        // matches DrawTextA skipping them.
        for (int c = 0; c < 256; ++c) advance_[c] = c < 0x20 ? 0 : AdvanceOf(static_cast<Uint32>(c));
        return true;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == kIID_IUnknown) {
            AddRef();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT GetDevice(LPDIRECT3DDEVICE9* device) override {
        if (!device) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT OnLostDevice() override {
        DropPages();
        return D3D_OK;
    }
    // Nothing to rebuild here: GlyphOf makes pages again when a glyph is first needed.
    HRESULT OnResetDevice() override { return D3D_OK; }

    INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) override {
        if (sprite || !text || !rect) return 0;
        // Any negative count means zero-terminated text; otherwise strnlen stops at count or at an
        // earlier zero.
        const size_t length = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
        const int boxW = rect->right - rect->left, boxH = rect->bottom - rect->top;
        d3dx::TextLayout layout = d3dx::LayoutText(text, length, format, boxW, boxH, lineHeight_,
                                                   [this](const char* s, size_t n) { return Measure(s, n); });
        if (layout.lines.empty()) return 0;
        int result = layout.height;
        // Two lines of 16 centred in a box of 100 start at 34, so the result is 66.
        if (format & (DT_VCENTER | DT_BOTTOM)) result = layout.lines.front().y + layout.height;

        // Measuring returns before any glyph is rendered, and leaves left and top alone.
        if (format & DT_CALCRECT) {
            rect->right = rect->left + layout.width;
            rect->bottom = rect->top + layout.height;
            return result;
        }
        quads_.clear();
        for (const d3dx::TextLine& line : layout.lines) {
            int pen = rect->left + line.x;
            const int top = rect->top + line.y;
            for (size_t i = line.begin; i < line.end; ++i) {
                // char may be signed; the cast keeps bytes from 0x80 up as indices 128 to 255.
                const unsigned char c = static_cast<unsigned char>(text[i]);
                if (c < 0x20) continue;
                const Glyph* g = GlyphOf(c);
                // A glyph without a bitmap, such as the space, draws nothing but still moves the
                // pen. Passing this test also means Place has run, so pageSize_ is not 0 in the
                // division below.
                if (g && g->w > 0) {
                    D3D9GL_Quad q;
                    q.x0 = static_cast<float>(pen + g->offsetX);
                    q.y0 = static_cast<float>(top);
                    q.x1 = q.x0 + g->w;
                    q.y1 = q.y0 + g->h;
                    const float inv = 1.0f / pageSize_;
                    q.u0 = g->x * inv;
                    q.v0 = g->y * inv;
                    q.u1 = (g->x + g->w) * inv;
                    q.v1 = (g->y + g->h) * inv;
                    // Clip alters q, so the stored quad is already cut; one wholly outside the
                    // rectangle is left out.
                    if ((format & DT_NOCLIP) || Clip(q, *rect)) quads_.push_back({g->page, q});
                }
                pen += advance_[c];
            }
        }
        Draw(color);
        return result;
    }

private:
    struct Glyph {
        int page;
        int x, y, w, h;  // place in the atlas page; w 0 for a glyph with no ink
        int offsetX;     // from the pen position to the bitmap's left edge
    };
    struct PageQuad {
        int page;
        D3D9GL_Quad quad;
    };

    // Pages go before the device reference, and the font is closed here because ttf_, a member,
    // shuts SDL_ttf down only after this body has run.
    ~Font() override {
        DropPages();
        if (font_) TTF_CloseFont(font_);
        device_->Release();
    }

    // Cell height at a vertical resolution; 0 when FreeType refuses the size.
    int HeightAt(int vdpi) {
        // Leaves the font at the size tried, so callers finish with SetSize.
        if (TTF_SetFontSizeDPI(font_, pt_, hdpi_, vdpi) != 0) return 0;
        return TTF_FontHeight(font_);
    }
    // Advance of "x" at a horizontal resolution; 0 when FreeType refuses the size.
    int XAdvanceAt(int hdpi) {
        if (TTF_SetFontSizeDPI(font_, pt_, hdpi, vdpi_) != 0) return 0;
        return AdvanceOf('x');
    }
    bool SetSize() { return TTF_SetFontSizeDPI(font_, pt_, hdpi_, vdpi_) == 0; }
    int AdvanceOf(Uint32 c) {
        int minx, maxx, miny, maxy, advance = 0;
        if (TTF_GlyphMetrics32(font_, c, &minx, &maxx, &miny, &maxy, &advance) != 0) return 0;
        return advance;
    }

    int Measure(const char* s, size_t n) const {
        int w = 0;
        // A plain sum of advances, without kerning, just as DrawTextA moves the pen, so measured
        // and drawn widths agree.
        for (size_t i = 0; i < n; ++i) w += advance_[static_cast<unsigned char>(s[i])];
        return w;
    }

    // Cuts the quad to the rectangle, texture coordinates with it; false when nothing is left.
    static bool Clip(D3D9GL_Quad& q, const RECT& r) {
        const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
        const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
        if (q.x1 <= l || q.x0 >= rr || q.y1 <= t || q.y0 >= b) return false;
        // Texture units per pixel, taken before any edge moves. For a quad from x 4 to 20 on a 512
        // page, du is 1/512; a rectangle starting at 10 then moves u0 by 6/512.
        const float du = (q.u1 - q.u0) / (q.x1 - q.x0), dv = (q.v1 - q.v0) / (q.y1 - q.y0);
        if (q.x0 < l) {
            q.u0 += (l - q.x0) * du;
            q.x0 = l;
        }
        if (q.x1 > rr) {
            q.u1 -= (q.x1 - rr) * du;
            q.x1 = rr;
        }
        if (q.y0 < t) {
            q.v0 += (t - q.y0) * dv;
            q.y0 = t;
        }
        if (q.y1 > b) {
            q.v1 -= (q.y1 - b) * dv;
            q.y1 = b;
        }
        return true;
    }

    void DropPages() {
        for (IDirect3DTexture9* t : pages_)
            if (t) t->Release();
        pages_.clear();
        // The glyph entries refer to the released pages, so they have to be forgotten with them.
        std::fill(std::begin(known_), std::end(known_), false);
        shelfX_ = shelfY_ = shelfH_ = 0;
    }

    // The glyph of a Latin-1 character, rendered into an atlas page on first use.
    const Glyph* GlyphOf(unsigned char c) {
        if (known_[c]) return &glyphs_[c];
        Glyph g{0, 0, 0, 0, 0, 0};
        int minx = 0, maxx, miny, maxy, advance;
        // Only a glyph reaching left of the pen is shifted: minx -2 gives offset -2, minx 3 gives
        // 0.
        if (TTF_GlyphMetrics32(font_, c, &minx, &maxx, &miny, &maxy, &advance) == 0) g.offsetX = std::min(0, minx);
        // Rendered white so that the text colour can be applied by multiplication when drawing,
        // and one atlas serves every colour.
        SDL_Color white{255, 255, 255, 255};
        SDL_Surface* rendered =
            antialiased_ ? TTF_RenderGlyph32_Blended(font_, c, white) : TTF_RenderGlyph32_Solid(font_, c, white);
        // ARGB8888 has the same pixel layout as the page's A8R8G8B8, which lets Upload copy rows
        // unchanged.
        SDL_Surface* argb = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (rendered) SDL_FreeSurface(rendered);
        // The order matters: blank glyphs take no atlas room, and w, set by Place, goes back to 0
        // when the upload fails, so that no quad samples the unwritten spot.
        if (argb && HasInk(argb) && Place(argb->w, argb->h, &g) && !Upload(argb, g)) g.w = 0;
        if (argb) SDL_FreeSurface(argb);
        glyphs_[c] = g;
        // Marked known even with w 0, so a blank is not rendered again on each use.
        known_[c] = true;
        return &glyphs_[c];
    }

    static bool HasInk(SDL_Surface* s) {
        for (int y = 0; y < s->h; ++y) {
            const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] >> 24) return true;
        }
        return false;
    }

    // Finds room in the atlas (shelf packing), making a new page when the last one is full.
    bool Place(int w, int h, Glyph* g) {
        // Fixed at the first glyph placed, from the line height: 48 gives 512, 49 gives 1024, 113
        // gives 2048.
        if (pageSize_ == 0) pageSize_ = lineHeight_ <= 48 ? 512 : (lineHeight_ <= 112 ? 1024 : 2048);
        if (w + 1 > pageSize_ || h + 1 > pageSize_) return false;
        // On a 512 page with shelfX_ at 500, a 20-wide glyph needs 521, so a new shelf opens below
        // the tallest glyph of the old one.
        if (pages_.empty() || shelfX_ + w + 1 > pageSize_) {
            shelfX_ = 0;
            shelfY_ += shelfH_;
            shelfH_ = 0;
        }
        if (pages_.empty() || shelfY_ + h + 1 > pageSize_) {
            IDirect3DTexture9* page = nullptr;
            if (FAILED(device_->CreateTexture(pageSize_, pageSize_, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                              nullptr)) ||
                !page)
                return false;
            // A new texture's contents are not defined, and the gaps between glyphs must be
            // transparent.
            if (!ClearPage(page)) {
                page->Release();
                return false;
            }
            pages_.push_back(page);
            shelfX_ = shelfY_ = shelfH_ = 0;
        }
        g->page = static_cast<int>(pages_.size()) - 1;
        g->x = shelfX_;
        g->y = shelfY_;
        g->w = w;
        g->h = h;
        shelfX_ += w + 1;  // one clear texel between glyphs
        shelfH_ = std::max(shelfH_, h + 1);
        return true;
    }

    bool ClearPage(IDirect3DTexture9* page) {
        D3DLOCKED_RECT lr{};
        if (FAILED(page->LockRect(0, &lr, nullptr, 0))) return false;
        // Cleared row by row, because Pitch can exceed the pageSize_ * 4 bytes of pixels.
        for (int y = 0; y < pageSize_; ++y) std::memset(static_cast<Uint8*>(lr.pBits) + y * lr.Pitch, 0, pageSize_ * 4);
        page->UnlockRect(0);
        return true;
    }

    bool Upload(SDL_Surface* s, const Glyph& g) {
        RECT r{g.x, g.y, g.x + g.w, g.y + g.h};
        D3DLOCKED_RECT lr{};
        if (FAILED(pages_[g.page]->LockRect(0, &lr, &r, 0))) return false;
        // pBits points at the locked rectangle's corner, so rows are counted from 0 here, not from
        // g.y.
        for (int y = 0; y < g.h; ++y)
            std::memcpy(static_cast<Uint8*>(lr.pBits) + y * lr.Pitch,
                        static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(g.w) * 4);
        pages_[g.page]->UnlockRect(0);
        return true;
    }

    // One draw per atlas page (almost always a single page).
    void Draw(D3DCOLOR color) {
        if (quads_.empty()) return;
        const bool onePage =
            std::all_of(quads_.begin(), quads_.end(), [&](const PageQuad& q) { return q.page == quads_.front().page; });
        // Grouping by page lets each page go out in one run; the stable sort keeps text order
        // within a page.
        if (!onePage)
            std::stable_sort(quads_.begin(), quads_.end(),
                             [](const PageQuad& a, const PageQuad& b) { return a.page < b.page; });
        for (size_t i = 0; i < quads_.size();) {
            const int page = quads_[i].page;
            run_.clear();
            for (; i < quads_.size() && quads_[i].page == page; ++i) run_.push_back(quads_[i].quad);
            if (!D3D9GL_DrawScreenQuads(device_, pages_[page], run_.data(), static_cast<int>(run_.size()), color))
                DrawThroughDevice(pages_[page], run_, color);
        }
    }

    // For devices other than the OpenGL one: pre-transformed triangles through the device's
    // own calls, with every state touched put back afterwards.
    void DrawThroughDevice(IDirect3DTexture9* page, const std::vector<D3D9GL_Quad>& quads, D3DCOLOR color) {
        struct Vertex {
            float x, y, z, rhw;
            D3DCOLOR color;
            float u, v;
        };
        static_assert(sizeof(Vertex) == 28, "XYZRHW | DIFFUSE | TEX1 vertex is 28 bytes");
        std::vector<Vertex> v;
        v.reserve(quads.size() * 6);
        for (const D3D9GL_Quad& q : quads) {
            // Direct3D 9 puts pixel centres on whole coordinates: shift by half a pixel so that
            // texels land one to one.
            const float x0 = q.x0 - 0.5f, y0 = q.y0 - 0.5f, x1 = q.x1 - 0.5f, y1 = q.y1 - 0.5f;
            const Vertex a{x0, y0, 0, 1, color, q.u0, q.v0}, b{x1, y0, 0, 1, color, q.u1, q.v0};
            const Vertex c{x0, y1, 0, 1, color, q.u0, q.v1}, d{x1, y1, 0, 1, color, q.u1, q.v1};
            // Two triangles per quad sharing the edge b-c; culling is turned off below, so their
            // winding does not matter.
            v.insert(v.end(), {a, b, c, c, b, d});
        }
        // Each list of states is paired by position with the list of values after it, so an entry
        // must be added to both. These give ordinary alpha blending without a depth test.
        static const D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,        D3DRS_DESTBLEND,
                                                     D3DRS_ZENABLE,          D3DRS_CULLMODE,        D3DRS_LIGHTING,
                                                     D3DRS_FOGENABLE,        D3DRS_ALPHATESTENABLE, D3DRS_FILLMODE};
        static const DWORD kValues[] = {
            TRUE,  D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DZB_FALSE, D3DCULL_NONE, FALSE, FALSE,
            FALSE, D3DFILL_SOLID};
        static const D3DTEXTURESTAGESTATETYPE kStage[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                          D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
        // Texture times vertex colour: the glyph texels are white, so the result has the text
        // colour, with its alpha scaled by the glyph's coverage.
        static const DWORD kStageValues[] = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                             D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
        static const D3DSAMPLERSTATETYPE kSamplers[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};
        static const DWORD kSamplerValues[] = {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE};
        constexpr int kS = sizeof kStates / sizeof kStates[0], kT = sizeof kStage / sizeof kStage[0];
        constexpr int kM = sizeof kSamplers / sizeof kSamplers[0];

        DWORD fvf = 0, states[kS], stage[kT], samplers[kM];
        device_->GetFVF(&fvf);
        IDirect3DBaseTexture9* texture = nullptr;
        // GetTexture adds a reference, which is released below once the texture is set again.
        device_->GetTexture(0, &texture);
        for (int i = 0; i < kS; ++i) device_->GetRenderState(kStates[i], &states[i]);
        for (int i = 0; i < kT; ++i) device_->GetTextureStageState(0, kStage[i], &stage[i]);
        for (int i = 0; i < kM; ++i) device_->GetSamplerState(0, kSamplers[i], &samplers[i]);

        for (int i = 0; i < kS; ++i) device_->SetRenderState(kStates[i], kValues[i]);
        for (int i = 0; i < kT; ++i) device_->SetTextureStageState(0, kStage[i], kStageValues[i]);
        for (int i = 0; i < kM; ++i) device_->SetSamplerState(0, kSamplers[i], kSamplerValues[i]);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device_->SetTexture(0, page);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(quads.size() * 2), v.data(), sizeof(Vertex));

        device_->SetTexture(0, texture);
        if (texture) texture->Release();
        device_->SetFVF(fvf);
        for (int i = 0; i < kS; ++i) device_->SetRenderState(kStates[i], states[i]);
        for (int i = 0; i < kT; ++i) device_->SetTextureStageState(0, kStage[i], stage[i]);
        for (int i = 0; i < kM; ++i) device_->SetSamplerState(0, kSamplers[i], samplers[i]);
    }

    IDirect3DDevice9* device_;
    TtfUser ttf_;
    TTF_Font* font_ = nullptr;
    bool antialiased_ = true;
    int pt_ = 16;
    int hdpi_ = 72;
    int vdpi_ = 72;
    int lineHeight_ = 16;
    // Pen movement in pixels for each byte value, used for both layout and drawing.
    int advance_[256] = {};
    int pageSize_ = 0;
    std::vector<IDirect3DTexture9*> pages_;
    // Glyphs by Latin-1 code, each rendered on first use.
    Glyph glyphs_[256] = {};
    bool known_[256] = {};
    // Next free x on the current shelf, that shelf's top, and its height so far, all in the last
    // page.
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::vector<PageQuad> quads_;
    std::vector<D3D9GL_Quad> run_;
};

}  // namespace

HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName,
                        LPD3DXFONT* font) {
    // The output is cleared first, so that it reads null after each failure that follows.
    if (font) *font = nullptr;
    if (!device || !faceName || !font) return D3DERR_INVALIDCALL;
    Font* made = new (std::nothrow) Font(device);
    if (!made) return E_OUTOFMEMORY;
    if (!made->Open(height, width, weight >= FW_SEMIBOLD, italic != FALSE, quality != NONANTIALIASED_QUALITY,
                    faceName)) {
        // The destructor copes with a font that Open never got to load, since font_ is then null.
        made->Release();
        return D3DXERR_INVALIDDATA;
    }
    *font = made;
    return D3D_OK;
}
