// D3DX 9 fonts on SDL2_ttf, with faces found through fontconfig.
//
// Provided (everything else does not exist):
//   D3DXCreateFontA; ID3DXFont: DrawTextA, OnLostDevice, OnResetDevice, GetDevice, and
//   QueryInterface/AddRef/Release; the DT_ format flags DT_LEFT, DT_TOP, DT_CENTER, DT_RIGHT,
//   DT_VCENTER, DT_BOTTOM, DT_WORDBREAK, DT_SINGLELINE, DT_NOCLIP, DT_CALCRECT (defined with
//   DrawTextA's in windows.h, which d3d9.h includes); the font
//   weights, character sets, precisions, qualities and pitches D3DXCreateFontA takes.
//
// Behaviour kept from the original:
//   - the height given is the cell height (ascent + descent) in pixels, and lines are that far
//     apart; a negative height is the character height (the em size); 0 is a default of 16;
//   - a width above 0 is the average character width (that of "x"); the glyphs are stretched
//     or narrowed to it. 0 keeps the face's own proportions;
//   - weight 600 and above is bold; a face without a bold (or italic) style is emboldened
//     (or slanted);
//   - the face name is resolved by fontconfig to an installed face (e.g. "Verdana" to
//     DejaVu Sans), so a font is made for any name;
//   - text is single-byte (each byte one character of ISO 8859-1); the layout rules are those
//     of DrawText (d3dx9_textlayout.h). The result is the height of the text (for DT_VCENTER and
//     DT_BOTTOM the offset from the rectangle's top to the text's bottom); 0 for an empty text.
//     Without DT_NOCLIP the text is clipped to the rectangle; DT_CALCRECT only measures: the
//     rectangle's right and bottom are moved to fit the text;
//   - the colour is a D3DCOLOR (ARGB), alpha included;
//   - after OnLostDevice the font frees what it keeps on the device; OnResetDevice, or the next
//     DrawTextA, makes it again.
#pragma once

#include <d3d9.h>

#ifndef FW_NORMAL
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#endif

#ifndef DEFAULT_CHARSET
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0
#endif

// Sprites are not provided: DrawTextA takes only a null sprite.
struct ID3DXSprite;
typedef ID3DXSprite* LPD3DXSPRITE;

struct ID3DXFont : public IUnknown {
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* device) = 0;  // adds a reference
    // The height of the text drawn (see above); 0 on failure or for an empty text. count -1:
    // the text runs to its terminating zero. The device's states are as they were afterwards.
    virtual INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// D3D_OK; D3DERR_INVALIDCALL for a null device, face or output; D3DXERR_INVALIDDATA when no
// face can be opened. The font keeps a reference to the device.
HRESULT D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName,
                        LPD3DXFONT* font);
