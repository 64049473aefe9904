// The builders with a model file cache: a file placed again is not read
// again, the entities are the ones the builders make without the cache, a
// file changed in between is read afresh, and a file that does not build
// fails with the message it gives without the cache, every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ModelFixtures.h"
#include "RecordingScene.h"
#include "game/assets/Md2Model.h"
#include "game/assets/ModelFileCache.h"
#include "game/assets/ObjectMeshBuilder.h"

namespace {

namespace fs = std::filesystem;

// Two quads of material "shared", one triangle of "other", one unused material.
Bytes ObjectFile(float z = 5.0f) {
    // Only the z of c's three vertices depends on the argument, so files made with 5 and 6 differ
    // in content but not in length.
    return Main3ds(Material("shared", 255, 0, 0) + Material("other", 0, 255, 0) + Material("unused", 1, 2, 3) +
                   QuadObject("a", "shared") + QuadObject("b", "shared", false) +
                   Object("c", VertexList({{0, 0, z}, {1, 0, z}, {0, 1, z}}) +
                                   FaceList({{0, 1, 2}}, FaceMaterial("other", {0}))));
}

// Raises every vertex of every frame by lift. The counts of vertices and frames stay the same, and
// so does the size of the file.
Bytes CreatureFile(int lift = 0) {
    Md2Spec spec = TetraSpec();
    for (auto& frame : spec.frames)
        for (V3& p : frame) p.z += static_cast<float>(lift);
    return MakeMd2(spec);
}

// One of the two builders, with or without a cache; the entities it made
// are the scene's.
struct Builder {
    const char* name;
    // Gives the bytes of a model file. Variants 0 and 1 must have equal sizes and build different
    // vertices, which the change test checks before it relies on it.
    Bytes (*file)(int variant);
    // Builds into the scene from the file at the path, at the given scale. A null cache means the
    // builder works without one; on failure the string holds the reason.
    std::function<bool(Scene*, const std::string&, float, std::string&, ModelFileCache*)> build;
};

const Builder kBuilders[] = {
    {"3DS", [](int variant) { return ObjectFile(5.0f + static_cast<float>(variant)); },
     [](Scene* scene, const std::string& path, float scale, std::string& why, ModelFileCache* cache) {
         // The slot only satisfies the signature; the tests look at the entities through the
         // scene's own list.
         Entity* slot = nullptr;
         return BuildEntityFrom3DS(scene, slot, path.c_str(), scale, &why, cache);
     }},
    {"MD2", [](int variant) { return CreatureFile(variant); },
     [](Scene* scene, const std::string& path, float scale, std::string& why, ModelFileCache* cache) {
         // This builder fills two entity slots and a centre. All three are dropped here, since the
         // recording scene keeps what was made.
         Entity *mesh = nullptr, *body = nullptr;
         Vec3 centre{};
         return BuildEntityFromMD2(scene, mesh, body, path.c_str(), scale, centre, &why, cache);
     }},
};

bool SameBytes(const std::vector<SceneVertex>& a, const std::vector<SceneVertex>& b) {
    // The comparison is bit for bit, so even 0.0 and -0.0 count as different. Empty vectors are
    // settled first, because their data() may be null and memcmp must not be given null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Everything the recording scene kept of two entities, compared.
void ExpectSameEntity(const RecordingEntity& a, const RecordingEntity& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_TRUE(SameBytes(a.vertices, b.vertices));
    EXPECT_EQ(a.texCoords, b.texCoords);
    // An assertion rather than an expectation: it leaves this function on a mismatch, so the loop
    // below never indexes past the end of b.frames. The calling test goes on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t f = 0; f < a.frames.size(); ++f) EXPECT_TRUE(SameBytes(a.frames[f], b.frames[f])) << "frame " << f;
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.finished, b.finished);
    EXPECT_EQ(a.looping, b.looping);
    EXPECT_EQ(std::memcmp(a.radii, b.radii, sizeof a.radii), 0);
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (size_t g = 0; g < a.groups.size(); ++g) {
        EXPECT_EQ(a.groups[g].name, b.groups[g].name);
        EXPECT_EQ(a.groups[g].indices, b.groups[g].indices);
        EXPECT_EQ(a.groups[g].texIndices, b.groups[g].texIndices);
        EXPECT_EQ(std::memcmp(a.groups[g].diffuse, b.groups[g].diffuse, sizeof a.groups[g].diffuse), 0);
        EXPECT_EQ(std::memcmp(a.groups[g].ambient, b.groups[g].ambient, sizeof a.groups[g].ambient), 0);
        EXPECT_EQ(std::memcmp(a.groups[g].specular, b.groups[g].specular, sizeof a.groups[g].specular), 0);
    }
}

class ModelCache : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("model_cache_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "folder");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ModelCache, APlacedAgainFileIsReadOnceAndBuildsTheSameEntities) {
    for (const Builder& b : kBuilders) {
        SCOPED_TRACE(b.name);
        const std::string path = Path(std::string("model.") + b.name);
        WriteFile(path, b.file(0));
        // The scale changes between placings while the file does not, so one read has to serve
        // both scales. Going back to 1.0 would show up a kept model that the 2.5 build had
        // altered.
        const float scales[] = {1.0f, 2.5f, 1.0f};
        RecordingScene plain, cached;
        ModelFileCache cache;
        for (float s : scales) {
            std::string why;
            ASSERT_TRUE(b.build(&plain, path, s, why, nullptr)) << why;
            ASSERT_TRUE(b.build(&cached, path, s, why, &cache)) << why;
        }
        // Three builds went through this cache and one read served them. The plain builds were
        // given no cache, so they do not count here.
        EXPECT_EQ(cache.FilesRead(), 1);
        ASSERT_EQ(plain.entities.size(), cached.entities.size());
        // Both scenes got the same builds in the same order, so entities with the same index
        // belong together.
        for (size_t e = 0; e < plain.entities.size(); ++e) {
            SCOPED_TRACE("entity " + std::to_string(e));
            ExpectSameEntity(*plain.entities[e], *cached.entities[e]);
        }
    }
}

// Sets the file's time of last change to the nanosecond after the one it has.
void NextNanosecond(const std::string& path, const struct stat& before) {
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Carries into the seconds when needed: 999999999 ns plus one becomes 0 ns of the next second,
    // as utimensat takes only values below 1000000000.
    if (++times[1].tv_nsec >= 1000000000L) times[1].tv_nsec = 0, ++times[1].tv_sec;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(ModelCache, AFileChangedInBetweenIsReadAgain) {
    struct Change {
        const char* what;
        std::function<void(const std::string& path, const Bytes& other)> apply;
    };
    const Change changes[] = {
        // The same size, written in place: only the time tells.
        {"written in place",
         [](const std::string& path, const Bytes& other) {
             struct stat before {};
             // The old times must be taken before the write, which itself sets a new time of
             // change. Setting old time plus one nanosecond afterwards makes the difference
             // certain and as small as it can be, however coarse the file system's clock.
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             WriteFile(path, other);
             NextNanosecond(path, before);
         }},
        {"renamed over",
         [](const std::string& path, const Bytes& other) {
             // The new content is complete under another name before the rename, so the path goes
             // from the old file to a different one in a single step.
             WriteFile(path + ".new", other);
             fs::rename(path + ".new", path);
         }},
    };
    for (const Builder& b : kBuilders) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(b.name) + ", " + c.what);
            const std::string path = Path(std::string("changing.") + b.name);
            // Both changes use the same path, so this puts variant 0 back before each. The cache
            // below is new each time and knows nothing of the round before.
            WriteFile(path, b.file(0));
            const Bytes other = b.file(1);
            // With equal sizes, a cache that compared only sizes would miss the change and fail
            // this test.
            ASSERT_EQ(other.size(), b.file(0).size());
            RecordingScene plain, cached;
            ModelFileCache cache;
            std::string why;
            ASSERT_TRUE(b.build(&cached, path, 1.0f, why, &cache)) << why;
            c.apply(path, other);
            ASSERT_TRUE(b.build(&cached, path, 1.0f, why, &cache)) << why;
            ASSERT_TRUE(b.build(&cached, path, 1.0f, why, &cache)) << why;
            // Built after the change, so the plain scene holds the new file's entities and serves
            // as the model for the later cached builds.
            ASSERT_TRUE(b.build(&plain, path, 1.0f, why, nullptr)) << why;
            // One read for the old file and one for the new; the third build finds the new file
            // already kept.
            EXPECT_EQ(cache.FilesRead(), 2);
            // Three builds with the cache, one without; the first shows the old
            // file, the later ones the new file.
            const size_t k = plain.entities.size();
            ASSERT_EQ(cached.entities.size(), 3 * k);
            // Makes sure the two variants really look different; otherwise the comparisons below
            // would pass with stale entities too.
            EXPECT_FALSE(SameBytes(cached.entities[0]->vertices, plain.entities[0]->vertices));
            // Each build adds k entities to the cached scene, so build 1 starts at index k and
            // build 2 at 2 * k.
            for (size_t build = 1; build < 3; ++build)
                for (size_t e = 0; e < k; ++e) ExpectSameEntity(*cached.entities[build * k + e], *plain.entities[e]);
        }
    }
}

TEST_F(ModelCache, WhatDoesNotBuildFailsAsWithoutTheCacheEveryTime) {
    struct Case {
        const char* what;
        // Makes what stands at path; null: nothing.
        std::function<void(const std::string& path, const Builder& b)> make;
        // When set, the builder gets a null scene along with a file that is good in itself.
        bool noScene = false;
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"folder", [](const std::string& path, const Builder&) { fs::create_directories(path); }},
        {"empty file", [](const std::string& path, const Builder&) { WriteFile(path, {}); }},
        {"cut short",
         [](const std::string& path, const Builder& b) {
             Bytes cut = b.file(0);
             cut.resize(cut.size() / 2);
             WriteFile(path, cut);
         }},
        {"3DS without vertices",
         [](const std::string& path, const Builder&) { WriteFile(path, Main3ds(Material("m", 1, 1, 1))); }},
        {"FIFO", [](const std::string& path, const Builder&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"no scene", [](const std::string& path, const Builder& b) { WriteFile(path, b.file(0)); }, true},
    };
    // Counts on across both builders, so each case has a path nobody used before. The missing file
    // is then really missing, and mkfifo does not meet an existing name.
    int n = 0;
    for (const Builder& b : kBuilders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.name) + ", " + c.what);
            const std::string path = Path("failing" + std::to_string(n++));
            if (c.make) c.make(path, b);
            RecordingScene scene;
            Scene* target = c.noScene ? nullptr : &scene;
            std::string plainWhy;
            // The run without the cache supplies the expected message. It uses the same path, so a
            // message that names the file can still match.
            ASSERT_FALSE(b.build(target, path, 1.0f, plainWhy, nullptr));
            ASSERT_FALSE(plainWhy.empty());
            ModelFileCache cache;
            // The second round meets a cache that has already seen the failure; it must neither
            // succeed nor change the message.
            for (int i = 0; i < 2; ++i) {
                std::string why;
                EXPECT_FALSE(b.build(target, path, 1.0f, why, &cache));
                EXPECT_EQ(why, plainWhy);
            }
            // All three attempts share this scene, so an entity left behind by one of them would
            // be counted here.
            EXPECT_EQ(scene.LiveEntities(), 0);
        }
    }
}

TEST_F(ModelCache, AFileGoneOrReplacedAfterItsReadFailsAsWithoutTheCache) {
    const std::function<void(const std::string&)> replacements[] = {
        [](const std::string& path) { fs::remove(path); },
        [](const std::string& path) {
            // The file has to go first: a folder cannot be made where a regular file stands.
            fs::remove(path);
            fs::create_directories(path);
        },
        [](const std::string& path) {
            fs::remove(path);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        },
    };
    int n = 0;
    for (const Builder& b : kBuilders) {
        for (const auto& replace : replacements) {
            // The number runs on over both builders: 0 to 2 are the 3DS rounds, 3 to 5 the MD2
            // rounds, each in the order of the list above.
            SCOPED_TRACE(std::string(b.name) + ", replacement " + std::to_string(n));
            const std::string path = Path("going" + std::to_string(n++));
            WriteFile(path, b.file(0));
            RecordingScene scene;
            ModelFileCache cache;
            std::string why, plainWhy;
            ASSERT_TRUE(b.build(&scene, path, 1.0f, why, &cache)) << why;
            // The first build's entities stay in the scene, so the failed builds are measured
            // against this count and not against zero.
            const int built = scene.LiveEntities();
            replace(path);
            ASSERT_FALSE(b.build(&scene, path, 1.0f, plainWhy, nullptr));
            // The cache read this path successfully a moment ago, yet the build must fail: what
            // stands at the path now decides, not what was kept.
            EXPECT_FALSE(b.build(&scene, path, 1.0f, why, &cache));
            EXPECT_EQ(why, plainWhy);
            EXPECT_EQ(scene.LiveEntities(), built);
        }
    }
}

}  // namespace
