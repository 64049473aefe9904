// The straightforward resampler and encoder texture loading started with:
// one list of taps per destination position, every sum from zero. The
// library's own must give the same bytes (d3dx9_image_test), faster
// (image_bench).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "d3dx9_image.h"
#include "d3dx9tex.h"

namespace reference {

// Resamples 32-bit pictures in two passes and encodes pixels into texture formats, one pixel at a
// time. AxisTaps lists, for each destination position on one axis, the source positions that count
// and their weights. Resample builds such a list for each axis, sums across the rows into a float
// buffer, sums that down the columns and lets Pack round once at the end. EncodeRow is independent
// of this and turns finished pixels into bytes. Nothing is kept between calls.
struct Tap {
    UINT index;
    float weight;
};

// Both sizes must be at least 1: srcSize - 1 is unsigned and would wrap at zero. The weights of
// each position add up to 1, apart from float rounding.
inline std::vector<std::vector<Tap>> AxisTaps(UINT srcSize, UINT dstSize, DWORD kind) {
    std::vector<std::vector<Tap>> taps(dstSize);
    const double scale = static_cast<double>(srcSize) / dstSize;
    // Decided for each axis alone: 7 x 5 to 3 x 9 with the box filter averages across and
    // interpolates down. An axis that does not shrink falls through to the linear branch.
    const bool average = (kind == D3DX_FILTER_TRIANGLE || kind == D3DX_FILTER_BOX) && dstSize < srcSize;
    for (UINT d = 0; d < dstSize; ++d) {
        std::vector<Tap>& t = taps[d];
        if (kind == D3DX_FILTER_POINT) {
            // Takes the source pixel under the destination's centre. For 2 to 4, d = 1 gives 0.75
            // and so pixel 0, and d = 2 gives 1.25 and so pixel 1.
            UINT s = static_cast<UINT>((d + 0.5) * scale);
            t.push_back({std::min(s, srcSize - 1), 1.0f});
        } else if (average) {
            // The destination pixel covers the span from begin to end, and each source pixel
            // weighs by its share of it. For 3 to 2 the first span is 0 to 1.5, with weights 2/3
            // and 1/3.
            double begin = d * scale, end = (d + 1) * scale;
            UINT first = static_cast<UINT>(begin);
            UINT last = std::min(srcSize - 1, static_cast<UINT>(std::ceil(end)) - 1);
            for (UINT s = first; s <= last; ++s) {
                double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
                if (overlap > 0) t.push_back({s, static_cast<float>(overlap / scale)});
            }
        } else {
            // Positions are measured between pixel centres. For 2 to 4, d = 1 lands at 0.25, so
            // the weights are 0.75 and 0.25; d = 0 lands at -0.25 and takes the edge pixel alone.
            double pos = (d + 0.5) * scale - 0.5;
            if (pos <= 0) {
                t.push_back({0, 1.0f});
            } else if (pos >= srcSize - 1) {
                t.push_back({srcSize - 1, 1.0f});
            } else {
                UINT s = static_cast<UINT>(pos);
                float f = static_cast<float>(pos - s);
                t.push_back({s, 1.0f - f});
                if (f > 0) t.push_back({s + 1, f});
            }
        }
    }
    return taps;
}

inline std::uint32_t Pack(const float c[4]) {
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        // Adding 0.5 before the cast rounds halves up, so 127.5 becomes 128. The clamp has to come
        // before the cast, as converting a float outside the integer's range is undefined.
        float v = std::min(255.0f, std::max(0.0f, c[i] + 0.5f));
        out |= static_cast<std::uint32_t>(v) << (8 * i);
    }
    return out;
}

// The filtering path only (kinds POINT, LINEAR, TRIANGLE and BOX, sizes that differ).
inline d3dx::Image Resample(const d3dx::Image& src, UINT width, UINT height, DWORD kind) {
    d3dx::Image dst;
    dst.width = width;
    dst.height = height;
    dst.pixels.assign(static_cast<size_t>(width) * height, 0u);
    auto xt = AxisTaps(src.width, width, kind);
    auto yt = AxisTaps(src.height, height, kind);
    // Destination width by source height, four floats a pixel. The values stay unrounded between
    // the passes, and rounding or swapping the passes could change the final bytes.
    std::vector<float> rows(static_cast<size_t>(width) * src.height * 4, 0.0f);
    for (UINT y = 0; y < src.height; ++y) {
        const std::uint32_t* in = &src.pixels[static_cast<size_t>(y) * src.width];
        float* out = &rows[static_cast<size_t>(y) * width * 4];
        for (UINT x = 0; x < width; ++x)
            for (const Tap& t : xt[x]) {
                std::uint32_t p = in[t.index];
                for (int c = 0; c < 4; ++c) out[x * 4 + c] += t.weight * ((p >> (8 * c)) & 0xFF);
            }
    }
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : yt[y]) {
                const float* in = &rows[(static_cast<size_t>(t.index) * width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * in[c];
            }
            dst.pixels[static_cast<size_t>(y) * width + x] = Pack(acc);
        }
    return dst;
}

// The caller provides count times BytesPerPixel(format) bytes at out. A format outside the switch
// returns with nothing written.
inline void EncodeRow(D3DFORMAT format, const std::uint32_t* argb, UINT count, std::uint8_t* out) {
    for (UINT i = 0; i < count; ++i) {
        const std::uint32_t p = argb[i];
        const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 256, so white stays 255, and the 128 rounds to nearest.
        const std::uint32_t lum = (r * 77 + g * 150 + b * 29 + 128) >> 8;
        std::uint32_t v = 0;
        switch (format) {
            case D3DFMT_A8R8G8B8:
                v = p;
                break;
            case D3DFMT_X8R8G8B8:
                v = p | 0xFF000000u;
                break;
            case D3DFMT_R5G6B5:
                // Narrow channels drop their low bits without rounding.
                v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
                break;
            case D3DFMT_X1R5G5B5:
                v = 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                break;
            case D3DFMT_A1R5G5B5:
                v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                break;
            case D3DFMT_A4R4G4B4:
                v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
                break;
            case D3DFMT_X4R4G4B4:
                v = 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
                break;
            case D3DFMT_A8L8:
                v = (a << 8) | lum;
                break;
            case D3DFMT_A8:
                v = a;
                break;
            case D3DFMT_L8:
                v = lum;
                break;
            default:
                return;
        }
        const UINT n = d3dx::BytesPerPixel(format);
        // Bytes go out lowest first whatever the host's byte order is; 0xFC08 becomes 08 FC.
        for (UINT k = 0; k < n; ++k) *out++ = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

}  // namespace reference
