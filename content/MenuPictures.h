#pragma once
// The screens' pictures: title, level select and credits.

#include <vector>

#include "content/LevelDesigns.h"
#include "content/ObjectModels.h"

namespace content {

class TextRenderer;

std::vector<TextureAsset> BuildTitlePictures(TextRenderer& text);
std::vector<TextureAsset> BuildLevelSelectPictures(TextRenderer& text, const std::vector<LevelDesign>& levels);
std::vector<TextureAsset> BuildCreditsPictures(TextRenderer& text);

}  // namespace content
