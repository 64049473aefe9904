// Until the snow effect is part of the build, the level tests supply the two
// of its symbols that freeing a level refers to. No test makes snow.
#include "game/play/PlayCalls.h"

SnowEffect* CurrentSnow = nullptr;
SnowEffect::~SnowEffect() {}
