// The level object drawing pass, LevelWorld::Draw (declared with LevelWorld
// in LevelWorld.h): each group's texture, the banana group culled by distance
// and by a line-of-sight ray, MD2 meshes brought to their bodies and parked
// again, 3DS objects drawn where they stand, the hero's group red while it
// flashes, and every GrimVorlak group last, blended and without fog.
//
// Every drawn creature body carries exactly one up-vector joint with pin
// (0, 1, 0). The pass marks a body that has its joint with the entity's user
// flag (Entity::SetUserFlag), which nothing else in the game uses, so the
// mark lives and dies with the body.
#pragma once

class Entity;

// Distance beyond which a banana needs a clear ray to the eye.
constexpr float BananaRayDistance = 70.0f;
// Ray fraction at or above which the way counts as clear (a ray that hits
// nothing gives 1.5).
constexpr float ClearRayFraction = 1.2f;
// Height at which drawn MD2 meshes wait between frames.
constexpr float MeshParkHeight = -3000.0f;

// Gives a creature body its upright joint unless it has one already.
void EnsureUprightJoint(Entity* body);
