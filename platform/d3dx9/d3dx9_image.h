// Internal to the D3DX stand-in: the pixel work of texture loading (colour key, resampling
// filters, mip levels, pixel formats), kept free of files and devices so it can be tested alone.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx {

// ARGB pixels (0xAARRGGBB), row 0 at the top.
struct Image {
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Pixels equal to key become transparent black.
void ApplyColorKey(Image& image, D3DCOLOR key);

// The smallest power of two at or above n (n >= 1).
UINT NextPowerOfTwo(UINT n);

// Number of levels of a full chain from width x height down to 1 x 1.
UINT FullMipCount(UINT width, UINT height);

// The filter's base kind (D3DX_FILTER_NONE .. BOX) with D3DX_DEFAULT mapped to `fallback`;
// 0 for an unknown kind.
DWORD FilterKind(DWORD filter, DWORD fallback);

// src resampled to width x height with filter kind NONE, POINT, LINEAR, TRIANGLE or BOX.
Image Resample(const Image& src, UINT width, UINT height, DWORD kind);

// ARGB pixels held elsewhere: height rows of width pixels, each row pitch
// pixels after the one before.
struct PixelRows {
    const std::uint32_t* pixels;
    UINT width;
    UINT height;
    size_t pitch;
};

// What Resample makes, written into width x height pixels at `to` (rows
// pitch pixels apart), each pixel ORed with `set` (0xFF000000 makes every
// pixel opaque, as X8R8G8B8 stores them). Every pixel of the area is written.
// The channels are filtered apart from each other, so the colour of a level
// made from a level whose alpha was set is the colour made from the level
// before the alpha was set.
void ResampleInto(const PixelRows& from, std::uint32_t* to, UINT width, UINT height, size_t pitch, DWORD kind,
                  std::uint32_t set);

// Bytes per pixel of the formats textures are made in, 0 for any other format.
UINT BytesPerPixel(D3DFORMAT format);

// Writes one row of ARGB pixels in the format (BytesPerPixel(format) bytes each, little-endian).
void EncodeRow(D3DFORMAT format, const std::uint32_t* argb, UINT count, std::uint8_t* out);

}  // namespace d3dx
