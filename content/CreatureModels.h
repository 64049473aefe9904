#pragma once
// The hero and the four creature kinds: animated MD2 models built from a
// small bone rig, each with its painted 256 x 256 skin. Every model faces +z,
// and frame 0 is centred on the origin, since the game draws the mesh at the
// centre of the body it sizes from frame 0's bounding box.

#include <string>
#include <vector>

#include "content/Image.h"
#include "content/WriterMd2.h"

namespace content {

class TextRenderer;

struct CreatureAsset {
    std::string modelPath;    // "Creatures/....md2"
    std::string texturePath;  // the group texture meant for it
    Md2Model model;
    Image skin;
};

CreatureAsset BuildHero();        // Brakka, the snow monkey
CreatureAsset BuildGrimVorlak();  // hooded ghost that floats
CreatureAsset BuildBlueBot();
CreatureAsset BuildRedBot();
CreatureAsset BuildSpider();

// All five, in the order hero, GrimVorlak, BlueBot, RedBot, Spider.
std::vector<CreatureAsset> BuildCreatures();
// Half the height of a model's first frame: how far its body's centre stands
// above the ground.
float HalfHeight(const Md2Model& model);

}  // namespace content
