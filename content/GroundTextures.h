#pragma once
// The tiling textures of the level ground: snow, cliff rock and ice.

#include <vector>

#include "content/ObjectModels.h"

namespace content {

std::vector<TextureAsset> BuildGroundTextures();

}  // namespace content
