// What texture loading does with the pixels of a 1024 x 768 screen picture:
// stretched to 1024 x 1024 with the triangle filter, its mip chain made
// level by level with the box filter, and every level encoded as
// X8R8G8B8; beside the straightforward implementation it replaced (the
// same bytes, checked by d3dx9_image_test), in one run, repeated. The
// in-place form writes each level where the texture keeps it, without a
// picture of its own or an encoding pass (the same bytes, checked by
// d3dx9_texture_test).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ResampleReference.h"
#include "d3dx9_image.h"

namespace {

d3dx::Image Picture() {
    d3dx::Image im;
    im.width = 1024;
    im.height = 768;
    im.pixels.resize(static_cast<size_t>(im.width) * im.height);
    std::uint32_t s = 7;
    for (std::uint32_t& p : im.pixels) {
        s = s * 1664525u + 1013904223u;
        p = 0xFF000000u | (s >> 8);
    }
    return im;
}

template <typename ResampleFn, typename EncodeFn>
size_t LoadPixels(const d3dx::Image& src, ResampleFn resample, EncodeFn encode, std::vector<std::uint8_t>& out) {
    size_t bytes = 0;
    d3dx::Image level = resample(src, 1024, 1024, D3DX_FILTER_TRIANGLE);
    for (UINT w = 1024; w >= 1; w /= 2) {
        if (w < 1024) level = resample(level, w, w, D3DX_FILTER_BOX);
        out.resize(static_cast<size_t>(w) * 4);
        for (UINT y = 0; y < level.height; ++y) {
            encode(D3DFMT_X8R8G8B8, &level.pixels[static_cast<size_t>(y) * level.width], level.width, out.data());
            bytes += out.size();
        }
    }
    return bytes;
}

void BM_ScreenPictureTexturePixels(benchmark::State& state) {
    const d3dx::Image src = Picture();
    std::vector<std::uint8_t> row;
    for (auto _ : state) benchmark::DoNotOptimize(LoadPixels(src, d3dx::Resample, d3dx::EncodeRow, row));
}
BENCHMARK(BM_ScreenPictureTexturePixels)->Unit(benchmark::kMillisecond)->Repetitions(5);

// What texture loading does now with the same picture: each level resampled
// straight into its place in the texture's bits (here a buffer of the level's
// size, as a lock gives it), with the alpha byte set as X8R8G8B8 stores it,
// and every later level made from those bits.
void BM_ScreenPictureTextureLevelsInPlace(benchmark::State& state) {
    const d3dx::Image src = Picture();
    std::vector<std::vector<std::uint32_t>> bits;
    for (UINT w = 1024; w >= 1; w /= 2) bits.emplace_back(static_cast<size_t>(w) * w);
    for (auto _ : state) {
        d3dx::PixelRows from{src.pixels.data(), src.width, src.height, src.width};
        size_t l = 0;
        for (UINT w = 1024; w >= 1; w /= 2, ++l) {
            d3dx::ResampleInto(from, bits[l].data(), w, w, w, w == 1024 ? D3DX_FILTER_TRIANGLE : D3DX_FILTER_BOX,
                               0xFF000000u);
            from = {bits[l].data(), w, w, w};
        }
        benchmark::DoNotOptimize(bits.back().data());
    }
}
BENCHMARK(BM_ScreenPictureTextureLevelsInPlace)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Reference: the implementation it replaced.
void BM_ScreenPictureTexturePixelsReference(benchmark::State& state) {
    const d3dx::Image src = Picture();
    std::vector<std::uint8_t> row;
    for (auto _ : state) benchmark::DoNotOptimize(LoadPixels(src, reference::Resample, reference::EncodeRow, row));
}
BENCHMARK(BM_ScreenPictureTexturePixelsReference)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
