// D3DX 9 on Linux: the subset the rendering back end calls.
//   d3dx9math.h  matrices, vectors, quaternions (own code)
//   d3dx9tex.h   textures and image information from BMP, JPEG and PNG files (stb_image)
//   d3dx9core.h  fonts (SDL2_ttf, faces found through fontconfig)
// Each header lists the calls it provides; nothing else exists.
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"
#include "d3dx9tex.h"
#include "d3dx9core.h"
