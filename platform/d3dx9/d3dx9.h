// D3DX 9 on Linux: the subset the rendering back end calls.
//   d3dx9math.h  matrices, vectors, quaternions (own code)
#pragma once

#include <d3d9.h>

#include "d3dx9math.h"
