#pragma once
// Painting helpers shared by the textures, skins and screen pictures.

#include <cstdint>

#include "content/Image.h"

namespace content {

// Fills the rectangle with a blend of two colours driven by fractal noise.
// period > 0 makes the noise tile over the whole picture width.
void NoiseFill(Image& img, int x0, int y0, int x1, int y1, Rgba a, Rgba b, float scale, int octaves, uint32_t seed,
               int period = 0);
// Scatters small dots of the colour over the rectangle.
void Speckle(Image& img, int x0, int y0, int x1, int y1, Rgba c, int count, float radiusMin, float radiusMax,
             uint32_t seed);
// Short strokes in the direction (dx, dy), as fur or grain.
void Strokes(Image& img, int x0, int y0, int x1, int y1, Rgba c, int count, float length, float dx, float dy,
             uint32_t seed);
// Multiplies the rectangle by a brightness that grows from top (topFactor)
// to bottom (bottomFactor).
void Shade(Image& img, int x0, int y0, int x1, int y1, float topFactor, float bottomFactor);
// Falling snow on a picture: soft white dots.
void SnowFlakes(Image& img, int count, uint32_t seed, float maxRadius = 3.0f);
// A jagged mountain range silhouette between baseY and peakY.
void Mountains(Image& img, float baseY, float peakY, Rgba body, Rgba snowCap, uint32_t seed, float roughness);
// A stylised pine tree standing at (x, groundY).
void PineTree(Image& img, float x, float groundY, float height, Rgba needles, Rgba snow);
// The hero's face as a round badge (used on screens and skins).
void MonkeyFace(Image& img, float cx, float cy, float r);
// A banana lying diagonally, centred at (cx, cy).
void BananaIcon(Image& img, float cx, float cy, float size, float angle = -0.6f);

}  // namespace content
