// The menu pictures and the level ground as a player meets them: the
// level-select map's legend names every mark it draws, the level panel's
// rounded corners show the screen behind, the title's help note leaves the
// Credits button alone, the last credits picture sits in the middle of the
// screen, and a frozen lake ends along its circle, not in whole cells' steps.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "ContentFolder.h"
#include "content/GameFiles.h"
#include "content/LevelDesigns.h"
#include "content/Terrain.h"

using content_test::GeneratedPath;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> px{nullptr, stbi_image_free};
    explicit Picture(const std::string& relative) {
        int n = 0;
        px.reset(stbi_load(GeneratedPath(relative).c_str(), &w, &h, &n, 3));
    }
    const stbi_uc* At(int x, int y) const { return px.get() + 3 * (static_cast<size_t>(y) * w + x); }
    int Distance(int x, int y, const Picture& other, int ox, int oy) const {
        const stbi_uc *a = At(x, y), *b = other.At(ox, oy);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};

TEST(MenuPictures, TheMapLegendMarksTheBuggyAsTheMapDoes) {
    // Level 1 has the buggy: its legend entry follows Start, Exit and Banana,
    // a red square with a white rim at the legend's mark column.
    Picture map(content::kLevelSelectPictures[13]);
    ASSERT_TRUE(map.px);
    const int M = map.h, cx = M + 14, cy = 20 + 3 * 30 + 9;
    const stbi_uc* centre = map.At(cx, cy);
    EXPECT_GT(centre[0], 190);
    EXPECT_LT(centre[1], 80);
    EXPECT_LT(centre[2], 80);
    // Square: its corner is red too, where a round mark would show the
    // legend's dark ground.
    const stbi_uc* corner = map.At(cx - 4, cy - 4);
    EXPECT_GT(corner[0], 190);
    EXPECT_LT(corner[1], 80);
    // The next entry is the level's creature, a round mark.
    const stbi_uc* next = map.At(cx - 6, cy + 30 - 6);
    EXPECT_LT(next[0], 60);
}

TEST(MenuPictures, LevelPanelsShowTheBackgroundPastTheirRoundedCorners) {
    // A panel covers the background from (0, 134); outside its rounded frame
    // (corner radius 18 from (8, 4)) it is the background itself.
    Picture background(content::kLevelSelectPictures[0]);
    ASSERT_TRUE(background.px);
    for (int k = 8; k <= 12; ++k) {
        SCOPED_TRACE(content::kLevelSelectPictures[k]);
        Picture panel(content::kLevelSelectPictures[k]);
        ASSERT_TRUE(panel.px);
        for (int x : {10, panel.w - 11})
            for (int y : {6, panel.h - 7})
                EXPECT_LT(panel.Distance(x, y, background, x, 134 + y), 12) << x << ", " << y;
        // Inside the frame the dark backdrop lies over it.
        const stbi_uc* inside = panel.At(300, 250);
        EXPECT_LT(inside[0] + inside[1] + inside[2], 250);
    }
}

TEST(MenuPictures, TheHelpNoteLeavesTheCreditsButtonAsItIs) {
    // Strip 0 is drawn normally, strip 1 while Help is hovered: the Credits
    // button (x 861 to 1009, y 711 to 749 of the screen, the strip at
    // (854, 668)) looks the same in both; the note sits above it.
    Picture plain(content::kTitlePictures[3]), help(content::kTitlePictures[4]);
    ASSERT_TRUE(plain.px);
    ASSERT_TRUE(help.px);
    long differ = 0, noteDiffers = 0;
    for (int y = 711 - 668; y < 749 - 668; ++y)
        for (int x = 861 - 854; x < 1009 - 854; ++x) differ += plain.Distance(x, y, help, x, y) > 60;
    for (int y = 4; y < 38; ++y)
        for (int x = 10; x < 160; ++x) noteDiffers += plain.Distance(x, y, help, x, y) > 60;
    EXPECT_LT(differ, 20);
    EXPECT_GT(noteDiffers, 1000);
}

TEST(MenuPictures, TheLastCreditsPictureSitsInTheMiddleOfTheScreen) {
    // The credits screen draws an end picture 640 x 640 on the 1024 x 768
    // screen, centred 50 above the middle, over black.
    for (const char* const* series : {content::kCreditsEndPictures, content::kCreditsCompletePictures}) {
        SCOPED_TRACE(series[5]);
        Picture last(series[5]);
        ASSERT_TRUE(last.px);
        int top = last.h, bottom = -1;
        for (int y = 0; y < last.h; ++y)
            for (int x = 0; x < last.w; ++x) {
                const stbi_uc* p = last.At(x, y);
                if (p[0] + p[1] + p[2] > 24) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_LT(top, bottom);
        const float scale = 640.0f / last.h, pictureTop = 768 / 2 - 50 - 320;
        const float above = pictureTop + top * scale, below = 768 - (pictureTop + (bottom + 1) * scale);
        EXPECT_NEAR(above, below, 3.0f);
        EXPECT_GT(above, 20.0f);
    }
}

// Point in the triangle's shadow on the ground (x, z).
bool Inside(float px, float pz, const content::V3& a, const content::V3& b, const content::V3& c) {
    auto side = [](float x0, float z0, float x1, float z1, float x, float z) {
        return (x1 - x0) * (z - z0) - (z1 - z0) * (x - x0);
    };
    const float d0 = side(a.x, a.z, b.x, b.z, px, pz), d1 = side(b.x, b.z, c.x, c.z, px, pz),
                d2 = side(c.x, c.z, a.x, a.z, px, pz);
    const bool neg = d0 < 0 || d1 < 0 || d2<0, pos = d0> 0 || d1 > 0 || d2 > 0;
    return !(neg && pos);
}

TEST(LevelGround, TheFrozenLakeEndsAlongItsCircle) {
    const auto levels = content::BuildLevelDesigns(content::CreatureSizes{});
    int lakes = 0;
    for (const auto& level : levels) {
        const content::Terrain& ground = level.terrain;
        if (ground.Spec().lakes.empty()) continue;
        const content::Model3dsFile model = ground.BuildModel();
        // The ice faces, back at world size.
        std::vector<std::array<content::V3, 3>> ice;
        for (const auto& object : model.objects) {
            if (object.name.rfind("ice", 0) != 0) continue;
            for (const auto& t : object.mesh.tris) {
                std::array<content::V3, 3> f;
                for (int k = 0; k < 3; ++k) f[k] = object.mesh.pos[t[k]] * content::kLevelMeshScale;
                ice.push_back(f);
            }
        }
        ASSERT_FALSE(ice.empty()) << level.title;
        for (const auto& lake : ground.Spec().lakes) {
            ++lakes;
            // Round the shore, a little inside the circle is ice everywhere,
            // a little outside nowhere: the edge stays within 2 units of it.
            for (int k = 0; k < 720; ++k) {
                const float a = 2 * 3.14159265f * k / 720;
                for (float r : {lake.radius - 2.0f, lake.radius + 0.5f}) {
                    const float x = lake.x + r * std::cos(a), z = lake.z + r * std::sin(a);
                    bool covered = false;
                    for (const auto& f : ice)
                        if (Inside(x, z, f[0], f[1], f[2])) {
                            covered = true;
                            break;
                        }
                    EXPECT_EQ(covered, r < lake.radius) << level.title << " at angle " << a << ", radius " << r;
                }
            }
        }
    }
    EXPECT_GT(lakes, 0);
}

}  // namespace
