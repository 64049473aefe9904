// FontSetD3D: the FontSet on D3DX fonts, ten slots on the renderer's device and
// one colour for all text.
#ifndef QUORVEL_FONT_SET_D3D_H
#define QUORVEL_FONT_SET_D3D_H

#include <d3dx9.h>

#include <cstdint>

#include "QuorvelRenderer.h"

class RendererD3D;

class FontSetD3D : public FontSet {
public:
    static constexpr int kSlots = 10;

    // Draws on the device of the renderer given (none: every draw fails).
    explicit FontSetD3D(RendererD3D* maker = nullptr) : renderer(maker), maker_(maker) {}
    // Releases every font still in a slot.
    ~FontSetD3D() override;

    void AttachRenderer(Renderer** owner) override;
    bool OnResetDevice() override;
    void OnLostDevice() override;
    // A slot outside 0..9 or a null face: false, nothing changes. Otherwise the slot's old
    // font goes first; after a failure the slot is empty.
    bool CreateStyledFont(int width, int height, bool bold, bool italic, const char* face, int slot) override;
    bool CreatePlainFont(int width, int height, const char* face, int slot) override;
    // True when the text drawn has a height (so an empty text gives false).
    bool DrawTextBox(int x, int y, int w, int h, const char* text, int slot) override;
    bool DrawTextAt(int x, int y, const char* text, int slot) override;

    RendererD3D* renderer = nullptr;
    ID3DXFont* fonts[kSlots] = {};
    int32_t widths[kSlots] = {};
    int32_t heights[kSlots] = {};

private:
    RendererD3D* maker_;
    bool Usable(const char* text, int slot) const;
    bool Draw(RECT rect, DWORD format, const char* text, int slot);
};

#endif
