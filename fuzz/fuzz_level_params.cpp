// libFuzzer target: the level parameter reader over arbitrary INI text.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "game/config/LevelParams.h"

namespace {
// The divisors the game's random draws form from these values.
bool Steps(float lo, float hi, float scale) {
    return std::trunc(static_cast<double>((hi - lo) * scale)) >= 1.0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadLevelParamsFromMemory(reinterpret_cast<const char*>(data), size);
    const LevelParamValues& p = LevelParams;
    if ((p.World.BackColor >> 24) != 0xFF || (p.Camera.FogColor >> 24) != 0xFF) std::abort();
    if (!Steps(p.BlueBot.MinTurn, p.BlueBot.MaxTurn, 10) || !Steps(p.RedBot.MinTurn, p.RedBot.MaxTurn, 10) ||
        !Steps(p.GrimVorlak.MinTurn, p.GrimVorlak.MaxTurn, 10) ||
        !Steps(p.GrimVorlak.MinSwitchSec, p.GrimVorlak.MaxSwitchSec, 10) ||
        !Steps(p.Spider.MinTurn, p.Spider.MaxTurn, 10))
        std::abort();
    if (!(p.Snow.lifeMax >= 1.0f) || !Steps(0, p.Snow.speedMax, 1000) || !Steps(p.Snow.sizeMin, p.Snow.sizeMax, 1000))
        std::abort();
    return 0;
}
