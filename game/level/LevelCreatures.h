#pragma once
// The creature part of the level file reader: giving a creature of kind 1 to
// 4 its behaviour record with the record's start values, and its heading.

#include <cstdint>

struct WorldObject;

// Kinds 1 (GrimVorlak), 2 (BlueBot), 3 (RedBot) and 4 (Spider) have a
// behaviour; every other kind has none.
bool IsBehaviourKind(uint32_t kind);

// Makes the kind's behaviour record (GrimVorlakAI, BotAI or SpiderAI) with
// its start values and the health of the kind's level parameters, stores it
// in creature.ai and attaches it with the body mass given: GrimVorlakAI::Attach,
// BotAI::Attach, or for a spider the body's mass, the mesh as a frozen ghost.
// Returns the record's object (the creature), or null when the record could
// not be made.
WorldObject* AttachBehaviour(WorldObject& creature, uint32_t kind, float mass);

// The record's heading := heading; for kinds 1 to 3 also its turn target.
void SetBehaviourHeading(WorldObject& creature, uint32_t kind, float heading);
