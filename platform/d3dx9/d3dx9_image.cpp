// Pixel work of texture loading: colour key, resampling, pixel formats.
#include "d3dx9_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "d3dx9tex.h"

namespace d3dx {

void ApplyColorKey(Image& image, D3DCOLOR key) {
    for (std::uint32_t& p : image.pixels)
        if (p == key) p = 0;
}

UINT NextPowerOfTwo(UINT n) {
    UINT p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

UINT FullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

DWORD FilterKind(DWORD filter, DWORD fallback) {
    if (filter == D3DX_DEFAULT) return fallback;
    DWORD kind = filter & 0xFFFF;
    return (kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX) ? kind : 0;
}

namespace {

struct Tap {
    UINT index;
    float weight;
};

// For each destination position along one axis, its source taps and their
// weights: those of position d are taps[first[d]] .. taps[first[d + 1] - 1].
struct AxisTaps {
    std::vector<UINT> first;
    std::vector<Tap> taps;
};

AxisTaps MakeAxisTaps(UINT srcSize, UINT dstSize, DWORD kind) {
    AxisTaps out;
    out.first.reserve(static_cast<size_t>(dstSize) + 1);
    out.taps.reserve(static_cast<size_t>(dstSize) * 2);
    const double scale = static_cast<double>(srcSize) / dstSize;
    const bool average = (kind == D3DX_FILTER_TRIANGLE || kind == D3DX_FILTER_BOX) && dstSize < srcSize;
    std::vector<Tap>& t = out.taps;
    for (UINT d = 0; d < dstSize; ++d) {
        out.first.push_back(static_cast<UINT>(t.size()));
        if (kind == D3DX_FILTER_POINT) {
            UINT s = static_cast<UINT>((d + 0.5) * scale);
            t.push_back({std::min(s, srcSize - 1), 1.0f});
        } else if (average) {
            // Area average: every source pixel weighs by how much of it the destination covers.
            double begin = d * scale, end = (d + 1) * scale;
            UINT first = static_cast<UINT>(begin);
            UINT last = std::min(srcSize - 1, static_cast<UINT>(std::ceil(end)) - 1);
            for (UINT s = first; s <= last; ++s) {
                double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
                if (overlap > 0) t.push_back({s, static_cast<float>(overlap / scale)});
            }
        } else {
            // Linear interpolation between the two nearest pixel centres, clamped at the edges.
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
    out.first.push_back(static_cast<UINT>(t.size()));
    return out;
}

inline std::uint32_t Pack(const float c[4]) {
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        float v = std::min(255.0f, std::max(0.0f, c[i] + 0.5f));
        out |= static_cast<std::uint32_t>(v) << (8 * i);
    }
    return out;
}

// Pictures of at least this many output pixels are resampled on several
// threads, in at most this many bands.
constexpr size_t kThreadedPixels = 512 * 1024;
constexpr UINT kMaxBands = 4;

// True when an axis of src pixels goes to dst by the area average of pixel
// pairs (src = 2 dst) or stays as it is (src = dst).
bool HalvesOrKeeps(UINT src, UINT dst) {
    return src == dst || (dst > 0 && src == 2 * dst);
}

// The triangle and box filters where each axis halves or stays, as a mip
// level is made from the one before. Each destination pixel is then the mean
// of a 2 x 2, 2 x 1 or 1 x 1 block: the weights are 1/2 or 1, so the float
// sums of the general path are exact, and its rounding of the mean (+0.5,
// cut towards zero) is (sum + n / 2) / n in integers: the same bytes. Taking
// the four corners a, b, c, d of the block (a pixel twice along an axis that
// stays), (a + b + c + d + 2) / 4 is that for every block size.
void HalveBlocks(const std::uint32_t* src, UINT srcW, UINT srcH, size_t srcPitch, std::uint32_t* dst, UINT dstW,
                 UINT dstH, size_t dstPitch, std::uint32_t set) {
    const UINT sx = srcW / dstW, sy = srcH / dstH;  // 1 or 2 each
    constexpr std::uint32_t kLanes = 0x00FF00FFu;   // two channels, 16 bits each
    constexpr std::uint32_t kRound = 0x00020002u;
    for (UINT y = 0; y < dstH; ++y) {
        const std::uint32_t* r0 = src + static_cast<size_t>(y) * sy * srcPitch;
        const std::uint32_t* r1 = r0 + (sy - 1) * srcPitch;
        std::uint32_t* out = dst + static_cast<size_t>(y) * dstPitch;
        for (UINT x = 0; x < dstW; ++x) {
            const UINT x0 = x * sx, x1 = x0 + sx - 1;
            const std::uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            // Blue and red, then green and alpha: each sum reaches 4 * 255 + 2.
            const std::uint32_t br = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + kRound;
            const std::uint32_t ga =
                ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + kRound;
            out[x] = (((br >> 2) & kLanes) | (((ga >> 2) & kLanes) << 8)) | set;
        }
    }
}

}  // namespace

Image Resample(const Image& src, UINT width, UINT height, DWORD kind) {
    Image dst;
    dst.width = width;
    dst.height = height;
    if (width == src.width && height == src.height) {
        // Every filter keeps a picture of its own size as it is.
        dst.pixels = src.pixels;
        return dst;
    }
    dst.pixels.assign(static_cast<size_t>(width) * height, 0u);
    ResampleInto(PixelRows{src.pixels.data(), src.width, src.height, src.width}, dst.pixels.data(), width, height,
                 width, kind, 0);
    return dst;
}

void ResampleInto(const PixelRows& from, std::uint32_t* to, UINT width, UINT height, size_t pitch, DWORD kind,
                  std::uint32_t set) {
    const UINT srcW = from.width, srcH = from.height;
    auto srcRow = [&](UINT y) { return from.pixels + static_cast<size_t>(y) * from.pitch; };
    auto dstRow = [&](UINT y) { return to + static_cast<size_t>(y) * pitch; };
    if (width == srcW && height == srcH) {
        // Every filter keeps a picture of its own size as it is.
        for (UINT y = 0; y < height; ++y) {
            const std::uint32_t* in = srcRow(y);
            std::uint32_t* out = dstRow(y);
            for (UINT x = 0; x < width; ++x) out[x] = in[x] | set;
        }
        return;
    }
    if (srcW == 0 || srcH == 0 || kind == D3DX_FILTER_NONE) {
        // Unfiltered: the picture unscaled in the top left corner, the rest zero.
        const UINT w = std::min(width, srcW), h = std::min(height, srcH);
        for (UINT y = 0; y < height; ++y) {
            std::uint32_t* out = dstRow(y);
            UINT x = 0;
            if (y < h) {
                const std::uint32_t* in = srcRow(y);
                for (; x < w; ++x) out[x] = in[x] | set;
            }
            for (; x < width; ++x) out[x] = set;
        }
        return;
    }
    if ((kind == D3DX_FILTER_TRIANGLE || kind == D3DX_FILTER_BOX) && HalvesOrKeeps(srcW, width) &&
        HalvesOrKeeps(srcH, height)) {
        HalveBlocks(from.pixels, srcW, srcH, from.pitch, to, width, height, pitch, set);
        return;
    }

    // Separable: rows first into float rows, then columns; channels in byte
    // order B, G, R, A. Each sum starts from its first tap's product and adds
    // the others in tap order, so every value is the one a sum from zero
    // gives (0 + x is x for the products here, none negative). A source row
    // is filtered when an output row first needs it, into a window of rows
    // just deep enough for the taps of one output row: the taps move down
    // the picture with the output rows, so no row is filtered twice.
    const AxisTaps xt = MakeAxisTaps(srcW, width, kind);
    const AxisTaps yt = MakeAxisTaps(srcH, height, kind);
    const size_t rowFloats = static_cast<size_t>(width) * 4;
    UINT depth = 1;
    for (UINT y = 0; y < height; ++y) {
        UINT lo = srcH, hi = 0;
        for (UINT k = yt.first[y]; k < yt.first[y + 1]; ++k) {
            lo = std::min(lo, yt.taps[k].index);
            hi = std::max(hi, yt.taps[k].index);
        }
        if (lo <= hi) depth = std::max(depth, hi - lo + 1);
    }
    // Bands of output rows, each with its own window: a large picture's
    // bands are made on several threads at once, every row as one thread
    // would make it.
    auto band = [&](UINT y0, UINT y1) {
        std::vector<float> window(rowFloats * depth);
        std::vector<UINT> held(depth, srcH);  // the source row in each slot; srcH for none
        auto filteredRow = [&](UINT y) -> const float* {
            const UINT slot = y % depth;
            float* out = &window[slot * rowFloats];
            if (held[slot] == y) return out;
            held[slot] = y;
            const std::uint32_t* in = srcRow(y);
            for (UINT x = 0; x < width; ++x, out += 4) {
                UINT k = xt.first[x];
                const UINT end = xt.first[x + 1];
                if (k == end) {
                    out[0] = out[1] = out[2] = out[3] = 0.0f;
                    continue;
                }
                std::uint32_t p = in[xt.taps[k].index];
                float w = xt.taps[k].weight;
                float b = w * (p & 0xFF), g = w * ((p >> 8) & 0xFF), r = w * ((p >> 16) & 0xFF), a = w * (p >> 24);
                for (++k; k < end; ++k) {
                    p = in[xt.taps[k].index];
                    w = xt.taps[k].weight;
                    b += w * (p & 0xFF);
                    g += w * ((p >> 8) & 0xFF);
                    r += w * ((p >> 16) & 0xFF);
                    a += w * (p >> 24);
                }
                out[0] = b;
                out[1] = g;
                out[2] = r;
                out[3] = a;
            }
            return &window[slot * rowFloats];
        };
        std::vector<float> acc(rowFloats);
        for (UINT y = y0; y < y1; ++y) {
            UINT k = yt.first[y];
            const UINT end = yt.first[y + 1];
#if defined(__SSE2__)
            if (k != end) {
                // Pixel by pixel, all four channels at once: each channel gets the
                // same products and sums in the same order as below, and the same
                // rounding (+0.5, clamped, cut towards zero).
                const float* rowsOf[64];
                float weights[64];
                const UINT taps = end - k;
                if (taps <= 64) {
                    for (UINT t = 0; t < taps; ++t) {
                        rowsOf[t] = filteredRow(yt.taps[k + t].index);
                        weights[t] = yt.taps[k + t].weight;
                    }
                    std::uint32_t* out = dstRow(y);
                    const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
                    for (UINT x = 0; x < width; ++x) {
                        const size_t i = static_cast<size_t>(x) * 4;
                        __m128 sum = _mm_mul_ps(_mm_set1_ps(weights[0]), _mm_loadu_ps(rowsOf[0] + i));
                        for (UINT t = 1; t < taps; ++t)
                            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[t]), _mm_loadu_ps(rowsOf[t] + i)));
                        const __m128 v = _mm_min_ps(top, _mm_max_ps(zero, _mm_add_ps(sum, half)));
                        const __m128i whole = _mm_cvttps_epi32(v);
                        const __m128i words = _mm_packs_epi32(whole, whole);
                        out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | set;
                    }
                    continue;
                }
            }
#endif
            if (k == end) {
                std::fill(acc.begin(), acc.end(), 0.0f);
            } else {
                const float w0 = yt.taps[k].weight;
                const float* in0 = filteredRow(yt.taps[k].index);
                for (size_t i = 0; i < rowFloats; ++i) acc[i] = w0 * in0[i];
                for (++k; k < end; ++k) {
                    const float w = yt.taps[k].weight;
                    const float* in = filteredRow(yt.taps[k].index);
                    for (size_t i = 0; i < rowFloats; ++i) acc[i] += w * in[i];
                }
            }
            std::uint32_t* out = dstRow(y);
            for (UINT x = 0; x < width; ++x) out[x] = Pack(&acc[static_cast<size_t>(x) * 4]) | set;
        }
    };
    const size_t work = static_cast<size_t>(width) * height;
    UINT bands = 1;
    if (work >= kThreadedPixels) {
        const unsigned cores = std::thread::hardware_concurrency();
        bands = std::max(1u, std::min({kMaxBands, cores, height}));
    }
    std::vector<std::thread> helpers;
    UINT begin = 0;
    for (UINT i = 0; i < bands; ++i) {
        const UINT end = static_cast<UINT>(static_cast<uint64_t>(height) * (i + 1) / bands);
        if (i + 1 == bands) {
            band(begin, end);
        } else {
            try {
                helpers.emplace_back(band, begin, end);
            } catch (const std::system_error&) {
                band(begin, end);  // no thread to be had: this one does the band
            }
        }
        begin = end;
    }
    for (std::thread& t : helpers) t.join();
}

UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
            return 2;
        case D3DFMT_A8:
        case D3DFMT_L8:
            return 1;
        default:
            return 0;
    }
}

namespace {

// Writes count pixels as n-byte little-endian values made by f.
template <UINT n, typename F>
void EncodeEach(const std::uint32_t* argb, UINT count, std::uint8_t* out, F f) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (n == 4) {
        // A little-endian value is its bytes in memory order: whole words.
        for (UINT i = 0; i < count; ++i, out += 4) {
            const std::uint32_t v = f(argb[i]);
            std::memcpy(out, &v, 4);
        }
        return;
    }
#endif
    for (UINT i = 0; i < count; ++i) {
        const std::uint32_t v = f(argb[i]);
        for (UINT k = 0; k < n; ++k) *out++ = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

inline std::uint32_t R(std::uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline std::uint32_t G(std::uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline std::uint32_t B(std::uint32_t p) {
    return p & 0xFF;
}
inline std::uint32_t A(std::uint32_t p) {
    return p >> 24;
}
inline std::uint32_t Lum(std::uint32_t p) {
    return (R(p) * 77 + G(p) * 150 + B(p) * 29 + 128) >> 8;
}

}  // namespace

void EncodeRow(D3DFORMAT format, const std::uint32_t* argb, UINT count, std::uint8_t* out) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            EncodeEach<4>(argb, count, out, [](std::uint32_t p) { return p; });
            break;
        case D3DFMT_X8R8G8B8:
            EncodeEach<4>(argb, count, out, [](std::uint32_t p) { return p | 0xFF000000u; });
            break;
        case D3DFMT_R5G6B5:
            EncodeEach<2>(argb, count, out,
                          [](std::uint32_t p) { return ((R(p) >> 3) << 11) | ((G(p) >> 2) << 5) | (B(p) >> 3); });
            break;
        case D3DFMT_X1R5G5B5:
            EncodeEach<2>(argb, count, out, [](std::uint32_t p) {
                return 0x8000u | ((R(p) >> 3) << 10) | ((G(p) >> 3) << 5) | (B(p) >> 3);
            });
            break;
        case D3DFMT_A1R5G5B5:
            EncodeEach<2>(argb, count, out, [](std::uint32_t p) {
                return ((A(p) >> 7) << 15) | ((R(p) >> 3) << 10) | ((G(p) >> 3) << 5) | (B(p) >> 3);
            });
            break;
        case D3DFMT_A4R4G4B4:
            EncodeEach<2>(argb, count, out, [](std::uint32_t p) {
                return ((A(p) >> 4) << 12) | ((R(p) >> 4) << 8) | ((G(p) >> 4) << 4) | (B(p) >> 4);
            });
            break;
        case D3DFMT_X4R4G4B4:
            EncodeEach<2>(argb, count, out, [](std::uint32_t p) {
                return 0xF000u | ((R(p) >> 4) << 8) | ((G(p) >> 4) << 4) | (B(p) >> 4);
            });
            break;
        case D3DFMT_A8L8:
            EncodeEach<2>(argb, count, out, [](std::uint32_t p) { return (A(p) << 8) | Lum(p); });
            break;
        case D3DFMT_A8:
            EncodeEach<1>(argb, count, out, [](std::uint32_t p) { return A(p); });
            break;
        case D3DFMT_L8:
            EncodeEach<1>(argb, count, out, [](std::uint32_t p) { return Lum(p); });
            break;
        default:
            return;
    }
}

}  // namespace d3dx
