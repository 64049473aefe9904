#pragma once
// The named frame ranges (inclusive MD2 frame numbers) that the game plays on
// the hero and on each creature kind. The generated models have frames for
// every range, with motion inside each.

namespace content {

struct FrameRange {
    const char* name;
    int first, last;
};

inline constexpr FrameRange kHeroRanges[] = {
    {"Stand", 0, 39},          {"Run", 40, 49},         {"Attack", 50, 64},    {"Pain", 65, 69},
    {"Death", 70, 73},         {"DeathEnd", 73, 74},    {"Jump", 74, 80},      {"GunStand", 100, 138},
    {"GunRun", 139, 148},      {"GunAttack", 149, 160}, {"GunPain", 162, 168}, {"GunDeath", 169, 172},
    {"GunDeathEnd", 172, 173}, {"GunJump", 173, 179},
};
inline constexpr int kHeroFrameCount = 180;

inline constexpr FrameRange kGrimVorlakRanges[] = {{"Stand", 65, 69}, {"Pain", 65, 69}, {"Death", 70, 73}};
inline constexpr int kGrimVorlakFrameCount = 74;

inline constexpr FrameRange kBotRanges[] = {{"Stand", 0, 1},  {"Run", 1, 9},     {"Attack", 10, 13},
                                            {"Pain", 11, 20}, {"Death", 21, 28}, {"DeathEnd", 28, 29}};
inline constexpr int kBotFrameCount = 30;

// The spider gets no ranges in the game; its model still has a crawl cycle.
inline constexpr FrameRange kSpiderRanges[] = {{"Crawl", 0, 9}};
inline constexpr int kSpiderFrameCount = 10;

}  // namespace content
