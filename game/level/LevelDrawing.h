// The level object drawing pass, LevelWorld::Draw (declared with LevelWorld
// in LevelWorld.h): each group's texture, the banana group culled by distance
// and by a line-of-sight ray, MD2 meshes brought to their bodies and parked
// again, 3DS objects drawn where they stand, the hero's group red while it
// flashes, and every GrimVorlak group last, blended and without fog.
#pragma once

class Entity;

// Distance beyond which a banana needs a clear ray to the eye.
constexpr float BananaRayDistance = 70.0f;
// Ray fraction at or above which the way counts as clear.
constexpr float ClearRayFraction = 1.2f;
// Height at which drawn MD2 meshes wait between frames.
constexpr float MeshParkHeight = -3000.0f;

// Whether a creature body already carries its upright joint; the pass makes
// exactly one per body. Forgotten when the level's objects are freed.
bool HasUprightJoint(const Entity* body);
void ForgetUprightJoints();
