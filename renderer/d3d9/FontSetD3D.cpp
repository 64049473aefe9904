// FontSetD3D: text through D3DX fonts on the renderer's device.
#include "FontSetD3D.h"

#include <climits>
#include <cstring>

#include "RendererD3D.h"

namespace {

// Callers add in 64 bits and narrow here, so a box that would end at 2147483657 ends at 2147483647
// instead of wrapping to a negative edge.
LONG Clamp(long long v) {
    return static_cast<LONG>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
}

}  // namespace

FontSetD3D::~FontSetD3D() {
    for (ID3DXFont*& font : fonts)
        if (font) {
            font->Release();
            font = nullptr;
        }
}

void FontSetD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker_, owner);
}

bool FontSetD3D::OnResetDevice() {
    for (ID3DXFont* font : fonts)
        if (font) font->OnResetDevice();
    return true;
}

// D3DX fonts hold device resources that must be let go before the device is reset; OnResetDevice
// takes them up again afterwards.
void FontSetD3D::OnLostDevice() {
    for (ID3DXFont* font : fonts)
        if (font) font->OnLostDevice();
}

bool FontSetD3D::CreateStyledFont(int width, int height, bool bold, bool italic, const char* face, int slot) {
    if (slot < 0 || slot >= kSlots || !face) return false;
    if (fonts[slot]) {
        fonts[slot]->Release();
        fonts[slot] = nullptr;
    }
    // The sizes are kept because DrawTextAt works out its box from them.
    widths[slot] = width;
    heights[slot] = height;
    IDirect3DDevice9* device = renderer ? renderer->device : nullptr;
    HRESULT hr =
        D3DXCreateFontA(device, height, static_cast<UINT>(width), bold ? 700 : 400, 1, italic ? TRUE : FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face, &fonts[slot]);
    if (FAILED(hr)) fonts[slot] = nullptr;
    return SUCCEEDED(hr);
}

bool FontSetD3D::CreatePlainFont(int width, int height, const char* face, int slot) {
    return CreateStyledFont(width, height, false, false, face, slot);
}

bool FontSetD3D::Usable(const char* text, int slot) const {
    return text && slot >= 0 && slot < kSlots && fonts[slot];
}

// Checks neither slot nor text, so callers must pass Usable first. The -1 tells D3DX that the text
// ends at its null character, and the result is the drawn height, where 0 means failure.
bool FontSetD3D::Draw(RECT rect, DWORD format, const char* text, int slot) {
    return fonts[slot]->DrawTextA(nullptr, text, -1, &rect, format, Color) != 0;
}

bool FontSetD3D::DrawTextBox(int x, int y, int w, int h, const char* text, int slot) {
    if (!Usable(text, slot)) return false;
    RECT rect{x, y, Clamp(static_cast<long long>(x) + w), Clamp(static_cast<long long>(y) + h)};
    return Draw(rect, DT_NOCLIP | DT_WORDBREAK, text, slot);
}

bool FontSetD3D::DrawTextAt(int x, int y, const char* text, int slot) {
    if (!Usable(text, slot)) return false;
    const long long length = static_cast<long long>(std::strlen(text));
    // The width is estimated as one cell per character plus one spare: "abc" at x 5 with width 10
    // reaches 45. DT_NOCLIP lets wider glyphs run past the box.
    RECT rect{x, y, Clamp(x + (length + 1) * widths[slot]), Clamp(static_cast<long long>(y) + heights[slot])};
    return Draw(rect, DT_NOCLIP, text, slot);
}
