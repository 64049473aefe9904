// D3DX 9 textures from image files, decoded with stb_image.
//
// Provided (everything else does not exist):
//   D3DXGetImageInfoFromFileA, D3DXCreateTextureFromFileA, D3DXCreateTextureFromFileExA,
//   D3DXIMAGE_INFO, D3DXIMAGE_FILEFORMAT, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE,
//   D3DX_FILTER_*, D3DXERR_INVALIDDATA
//
// File formats: BMP, JPEG and PNG, told apart by their first bytes. File names may use '\'
// as the folder separator; it is read as '/'.
//
// Texture creation, as the original does it:
//   - width and height D3DX_DEFAULT (or 0): the image's size rounded up to powers of two;
//     D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE: the image's size; otherwise the size given. A size
//     above the device's maximum is halved until it fits;
//   - mip levels D3DX_DEFAULT (or 0): the full chain down to 1 x 1; D3DX_FROM_FILE: one;
//   - format D3DFMT_UNKNOWN: A8R8G8B8 when the image has alpha or a colour key is given,
//     else X8R8G8B8; explicit formats are converted to;
//   - the colour key is an ARGB value (images without alpha read as alpha 0xFF); a source pixel
//     equal to it becomes transparent black (0x00000000) before any resampling;
//   - image filter D3DX_DEFAULT is TRIANGLE, mip filter D3DX_DEFAULT is BOX. NONE copies the
//     image unscaled into the top-left corner (the rest transparent black); POINT takes the
//     nearest pixel; LINEAR interpolates; TRIANGLE and BOX average the covered area when
//     shrinking and interpolate when enlarging. Each mip level is made from the one above it;
//   - row 0 of the image is texture coordinate v = 0 (the top row of every level);
//   - a texture in D3DPOOL_DEFAULT is made with D3DUSAGE_DYNAMIC added, so that it can be filled.
#pragma once

#include <d3d9.h>

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

// The image data cannot be read.
#define D3DXERR_INVALIDDATA MAKE_HRESULT(1, 0x876, 2905)

enum D3DXIMAGE_FILEFORMAT { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_PNG = 3, D3DXIFF_FORCE_DWORD = 0x7fffffff };

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;                    // 1 for every 2D image
    UINT MipLevels;                // 1
    D3DFORMAT Format;              // the file's pixels: A8R8G8B8, R8G8B8, A8L8 or L8
    D3DRESOURCETYPE ResourceType;  // D3DRTYPE_TEXTURE
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

#ifndef PALETTEENTRY_DEFINED
#define PALETTEENTRY_DEFINED
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
#endif

// D3D_OK; D3DERR_INVALIDCALL for a null argument; D3DERR_NOTFOUND when the file does not open;
// D3DXERR_INVALIDDATA when it is not a readable BMP, JPEG or PNG. The info is untouched on failure.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo);

// D3DXCreateTextureFromFileExA with every choice at its default and the managed pool.
HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, LPDIRECT3DTEXTURE9* texture);

// Results as D3DXGetImageInfoFromFileA, or the failure of the device's CreateTexture or
// LockRect. *texture is null on failure. srcInfo (may be null) gets the file's information.
// palette is not used (no palette formats are made).
HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     LPDIRECT3DTEXTURE9* texture);
