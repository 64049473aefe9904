// The game's own readers load every generated file: the settings, the seven
// level parameter files, every 3DS and MD2 model, and the four level files
// (over the recording scene, run from the generated folder as the game runs
// from its run folder).
#include <gtest/gtest.h>

#include <SimpleIni.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "ContentFolder.h"
#include "ContentReaders.h"
#include "RecordingScene.h"
#include "content/AnimationRanges.h"
#include "content/GameFiles.h"
#include "game/assets/Md2Model.h"
#include "game/assets/Model3ds.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"

namespace {

namespace fs = std::filesystem;
using namespace content_test;

// Runs a test body inside the generated folder, as the game runs in its own.
class InContentFolder : public ::testing::Test {
protected:
    // The working directory belongs to the whole process, so the old one is kept for TearDown to
    // put back. From here on the test bodies can open files by bare relative paths such as the
    // entries of content::kLevelFiles.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(GeneratedContent::Folder());
    }
    // Runs even when an ASSERT has left the test body early, so neither level objects nor the
    // changed directory leak into the next test. The freeing is shared by the whole fixture,
    // including tests that load no level.
    void TearDown() override {
        FreeLevelObjects();
        fs::current_path(previous_);
    }
    fs::path previous_;
};

TEST_F(InContentFolder, SettingsReadAsTheDefaults) {
    UserSettings = UserSettingsRecord{};
    UserSettings.Width = 1;  // so that the read visibly sets it
    ReadSettings(content::kSettingsFile);
    EXPECT_EQ(UserSettings.Width, 1024u);
    EXPECT_EQ(UserSettings.Height, 768u);
    EXPECT_FLOAT_EQ(UserSettings.sx, 1.0f);
    EXPECT_EQ(UserSettings.Multisample, 0);
    EXPECT_FALSE(UserSettings.HardwareVertexProcessing);
    EXPECT_TRUE(UserSettings.Windowed);
    EXPECT_FLOAT_EQ(UserSettings.MouseSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(UserSettings.MusicVolume, 0.5f);
    EXPECT_FLOAT_EQ(UserSettings.SoundVolume, 1.0f);
}

// Each file is read twice, by the game's reader into the global LevelParams and by SimpleIni
// directly. The comparisons then show which unit conversions and roundings the game's reader
// applies.
TEST_F(InContentFolder, LevelParameterFilesReadAsWritten) {
    for (const char* file : content::kLevelParamFiles) {
        SCOPED_TRACE(file);
        // Start from values no file holds, so that every field must come from the file.
        LevelParams = LevelParamValues{};
        LevelParams.Brakka.Health = -7;
        LevelParams.Spider.HoldTime = -7;
        LevelParams.Banana.Restore = -7;
        ReadLevelParams(file);
        CSimpleIniA ini(false, false, false);
        ASSERT_EQ(ini.LoadFile(file), SI_OK);
        // A missing key yields "nan", which strtod turns into a NaN. No floating-point comparison
        // below accepts a NaN, so an absent key fails instead of passing as 0.
        auto v = [&](const char* s, const char* k) {
            return static_cast<float>(std::strtod(ini.GetValue(s, k, "nan"), nullptr));
        };
        EXPECT_FLOAT_EQ(LevelParams.Brakka.Health, v("Brakka", "Health"));
        EXPECT_FLOAT_EQ(LevelParams.Spider.HoldTime, v("Spider", "HoldTime"));
        EXPECT_FLOAT_EQ(LevelParams.Banana.Restore, v("Banana", "Restore"));
        // The file gives the angle in degrees and the reader stores radians: 90 in the file
        // becomes about 1.5708.
        EXPECT_NEAR(LevelParams.BlueBot.FOV, v("BlueBot", "FOV") * 0.017453293f, 1e-5f);
        // Times are minutes in the file and seconds in memory, so 2.5 is read as 150.
        EXPECT_NEAR(LevelParams.World.TimeLimit, v("World", "TimeLimit") * 60, 1e-3f);
        EXPECT_NEAR(LevelParams.World.TimePlatinum, v("World", "TimePlatinum") * 60, 1e-3f);
        EXPECT_NEAR(LevelParams.World.TimeBarely, v("World", "TimeBarely") * 60, 1e-3f);
        // The colour is packed with a full alpha byte on top, then red, green and blue: parts 10,
        // 20 and 30 give 0xFF0A141E. Each part must stay within 0 to 255, or its bits would spill
        // into the neighbouring channel.
        EXPECT_EQ(LevelParams.World.BackColor, 0xFF000000u | static_cast<uint32_t>(v("World", "BackR")) << 16 |
                                                   static_cast<uint32_t>(v("World", "BackG")) << 8 |
                                                   static_cast<uint32_t>(v("World", "BackB")));
        EXPECT_EQ(LevelParams.Camera.FogColor, LevelParams.World.BackColor) << "the fog fades into the sky";
        EXPECT_EQ(LevelParams.Camera.Fog, 1);
        EXPECT_FLOAT_EQ(LevelParams.Camera.Far, v("Camera", "Far"));
        // The reader keeps whole units only, so a lifeMax of 7.9 in the file is expected as 7.
        EXPECT_FLOAT_EQ(LevelParams.Snow.lifeMax, std::floor(v("Snow", "lifeMax")));
        EXPECT_EQ(LevelParams.Snow.numAdd, static_cast<int32_t>(v("Snow", "numAdd")));
    }
}

TEST_F(InContentFolder, EveryModelLoadsInTheGamesReaders) {
    int models3ds = 0, modelsMd2 = 0;
    for (const char* dir : {"Objects", "Levels", "Creatures"})
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string path = fs::path(dir) / e.path().filename();
            if (e.path().extension() == ".3ds") {
                Model3DS m;
                ASSERT_TRUE(m.Load(path.c_str())) << path << ": " << m.Error();
                Model3 mine = Parse3ds(ReadBytes(path));
                // The counts are asserted, not just expected, because the loop below uses the
                // game's mesh index on the test parser's list as well. With unequal counts it
                // could read past the end.
                ASSERT_EQ(m.meshCount, static_cast<int32_t>(mine.meshes.size())) << path;
                ASSERT_EQ(m.materialCount, static_cast<int32_t>(mine.materials.size())) << path;
                for (int32_t i = 0; i < m.meshCount; ++i) {
                    const Mesh3DS& mesh = m.meshes[static_cast<size_t>(i)];
                    EXPECT_EQ(mesh.vertexCount,
                              static_cast<int32_t>(mine.meshes[static_cast<size_t>(i)].vertices.size()));
                    // The test parser keeps a flat list of vertex indices, three to a triangle, so
                    // 12 faces match 36 entries.
                    EXPECT_EQ(mesh.faceCount * 3,
                              static_cast<int32_t>(mine.meshes[static_cast<size_t>(i)].faces.size()));
                    EXPECT_TRUE(mesh.hasTexCoords) << path;
                    // A face refers to its material by index, so each index must lie below the
                    // material count. A model with faces but no materials fails here too.
                    for (int32_t f = 0; f < mesh.faceCount; ++f)
                        EXPECT_LT(mesh.faces[static_cast<size_t>(f)].material, static_cast<uint32_t>(m.materialCount));
                }
                // Comes after the last look at m.meshes, since the loop above still reads the
                // arrays.
                m.FreeArrays();
                ++models3ds;
            } else if (e.path().extension() == ".md2") {
                ModelMD2 m;
                ASSERT_TRUE(m.LoadFile(path.c_str())) << path << ": " << m.Error();
                Md2Data mine = ParseMd2(ReadBytes(path));
                EXPECT_EQ(m.frames.size(), static_cast<size_t>(mine.FrameCount()));
                EXPECT_EQ(m.triangles.size(), static_cast<size_t>(mine.TriangleCount()));
                // The game's reading of frame 0 equals ours.
                for (size_t v = 0; v < m.frames[0].positions.size(); ++v) {
                    EXPECT_NEAR(m.frames[0].positions[v].x, mine.frames[0][v].x, 1e-4f);
                    EXPECT_NEAR(m.frames[0].positions[v].y, mine.frames[0][v].y, 1e-4f);
                    EXPECT_NEAR(m.frames[0].positions[v].z, mine.frames[0][v].z, 1e-4f);
                }
                ++modelsMd2;
            }
        }
    // The loop only checks files it finds, so a model that was never written would go unnoticed
    // there. These totals catch that.
    EXPECT_GE(models3ds, 18);
    EXPECT_EQ(modelsMd2, 5);
    // The rocket is built at scale 3 for the projectile pool.
    EXPECT_TRUE(fs::is_regular_file(content::kRocketModel));
}

// InContentFolder already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LevelReadTest : public InContentFolder, public ::testing::WithParamInterface<int> {
protected:
    // Outlives the level objects, which TearDown frees.
    RecordingRenderer renderer;
};

TEST_P(LevelReadTest, LevelFileLoadsWithEveryGroupItsBananasAndItsCreatures) {
    // The parameter is the level number counted from 1, while the array starts at 0: level 1 reads
    // kLevelFiles[0].
    const char* file = content::kLevelFiles[GetParam() - 1];
    LevelFileData mine = ParseLevelFile(ReadBytes(file));
    // Loading fills the globals CurrentWorld and BananaTotal that the checks below read, and the
    // recording scene keeps what the loader asked it to build.
    ASSERT_TRUE(LoadLevelFileWith(file, &renderer.scene, &renderer)) << LevelFileError();
    ASSERT_NE(CurrentWorld, nullptr);

    // The level mesh: every material's group got a texture that exists.
    ASSERT_EQ(renderer.scene.levelMeshes.size(), 1u);
    const RecordingLevelMesh& mesh = *renderer.scene.levelMeshes[0];
    EXPECT_FLOAT_EQ(mesh.scale.x, 5.0f);
    EXPECT_GE(mesh.collisionBuilds, 1);
    ASSERT_FALSE(mesh.groups.empty());
    EXPECT_EQ(mesh.groups[0].name, "snow") << "the ground is the first group (the one culled by distance)";
    for (const auto& g : mesh.groups) {
        EXPECT_TRUE(fs::is_regular_file(g.texture)) << g.name << ": " << g.texture;
        EXPECT_GT(g.diffuse[0], 0.5f) << g.name;
    }

    // Bananas counted, and the groups' textures exist.
    uint32_t bananas = 0;
    // Type 2 marks a banana in the level file, and each comparison adds 0 or 1 to the count.
    for (const auto& g : mine.objectGroups)
        for (const auto& o : g.objects) bananas += o.type == 2;
    EXPECT_EQ(BananaTotal, bananas);
    // Without this, a level with no bananas would pass the equality above as 0 against 0.
    EXPECT_GT(BananaTotal, 0u);
    std::set<int> kinds;
    // Both group tables have ten slots, and a slot may be null, as may an entry in a group's
    // object list. Empty ones are skipped.
    for (int i = 0; i < 10; ++i) {
        if (ObjectGroup* g = CurrentWorld->objectGroups[i]) {
            EXPECT_TRUE(fs::is_regular_file(g->textureFile)) << g->textureFile;
            for (WorldObject* o : g->objects)
                if (o) {
                    kinds.insert(o->kind);
                    EXPECT_NE(o->mesh, nullptr) << o->modelPath;
                }
        }
        if (CreatureGroup* g = CurrentWorld->creatureGroups[i]) {
            EXPECT_TRUE(fs::is_regular_file(g->textureFile)) << g->textureFile;
            for (WorldObject* o : g->objects)
                if (o) {
                    EXPECT_NE(o->mesh, nullptr);
                    EXPECT_NE(o->body, nullptr);
                    EXPECT_NE(o->ai, nullptr) << "creature of kind " << g->kind << " without its behaviour";
                }
        }
    }
    EXPECT_TRUE(kinds.count(2)) << "bananas";
    EXPECT_TRUE(kinds.count(4)) << "the exit";
    EXPECT_TRUE(kinds.count(5)) << "walls";
    // Exact equality is intended: the height and heading must arrive from the file unchanged, with
    // no scaling or rounding on the way.
    EXPECT_EQ(CurrentWorld->startPosition.y, mine.start.y);
    EXPECT_EQ(CurrentWorld->startHeading, mine.startHeading);
    // The drawer holds each group's texture under its slot.
    for (const auto& [slot, texture] : renderer.drawer.textures) EXPECT_TRUE(fs::is_regular_file(texture)) << slot;
}

// The name generator makes a failure read as Level3 rather than as a bare index. A further level
// is tested only once its number is added to this list.
INSTANTIATE_TEST_SUITE_P(Levels, LevelReadTest, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
