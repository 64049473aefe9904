/*
 * Defines the shared level values, which start out null or zero.
 */
#include "game/level/LevelState.h"

LevelWorld* CurrentWorld = nullptr;
uint32_t BananaTotal = 0;
uint32_t BananaGroup = 0;
Entity* BlobShadow = nullptr;
