// Keyframe stepping and shadow-volume edges as tables.
#include <cmath>
#include <cstring>
#include <limits>

#include "SceneFixture.h"

namespace {

class SceneAnimation : public SceneFixture {
protected:
    // A mesh of one triangle whose frame k lies at height k, with a hull body.
    EntityD3D* Animated(int frameCount) {
        std::vector<SceneVertex> base(4);
        const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i)
            base[i].x = p[i][0], base[i].y = p[i][1], base[i].z = p[i][2], base[i].u = base[i].v = 0;
        EntityD3D* e = Keep(scene->CreateMesh(4, base.data()));
        const int tri[3] = {0, 1, 2};
        scene->AddMeshTriangles(e, "body", 1, tri);
        scene->FinishMeshAsConvexHull(e);
        frames.assign(frameCount, base);
        for (int k = 0; k < frameCount; ++k)
            for (auto& v : frames[k]) v.y += k, v.u = static_cast<float>(k);
        std::vector<SceneVertex*> ptrs;
        for (auto& f : frames) ptrs.push_back(f.data());
        EXPECT_EQ(e->SetAnimationFrames(frameCount, ptrs.data()), 1);
        return e;
    }
    std::vector<std::vector<SceneVertex>> frames;
};

struct StepCase {
    const char* name;
    int start, end;
    bool looping;
    int previousBefore, currentBefore;  // set after the range is selected
    float periods;                      // advance, in periods of fps 20
    int previousAfter, currentAfter;
};

TEST_F(SceneAnimation, StepTable) {
    const StepCase cases[] = {
        {"looping 10..13 at 13 by 2.5 periods", 10, 13, true, 12, 13, 2.5f, 13, 11},
        {"wrap onto previous moves one on", 0, 5, true, 1, 2, 6.5f, 2, 3},
        {"wrap onto previous past the end restarts", 0, 3, true, 1, 2, 4.5f, 2, 0},
        {"not looping stops at the end", 0, 3, false, 1, 2, 5.5f, 3, 3},
        {"within the range", 0, 39, true, 0, 1, 3.5f, 1, 4},
        {"a one-frame range stays on its frame", 4, 4, true, 3, 4, 3.5f, 4, 4},
        {"a one-frame range, not looping", 4, 4, false, 3, 4, 3.5f, 4, 4},
        {"a reversed range keeps its first frame", 6, 2, true, 5, 6, 2.5f, 6, 6},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntityD3D* e = Animated(40);
        e->AddAnimation(c.start, c.end, "r");
        e->SetLooping(c.looping);
        e->SetFramesPerSecond(20);
        ASSERT_TRUE(e->SelectAnimation("r"));
        e->previous = c.previousBefore;
        e->current = c.currentBefore;
        e->AdvanceAnimation(c.periods * 0.05f);
        EXPECT_EQ(e->previous, c.previousAfter);
        EXPECT_EQ(e->current, c.currentAfter);
        EXPECT_GE(e->current, 0);
        EXPECT_LT(e->current, 40);
    }
}

TEST_F(SceneAnimation, PlayFromSetUpShowsTheNextFrameAndInterpolates) {
    EntityD3D* e = Animated(40);
    e->AddAnimation(0, 39, "run");
    e->SetFramesPerSecond(20);
    e->SetLooping(true);
    ASSERT_TRUE(e->PlayAnimation("run"));
    EXPECT_EQ(e->current, 1);  // start equalled previous
    e->AdvanceAnimation(0.05f);
    EXPECT_EQ(e->previous, 0);
    EXPECT_FLOAT_EQ(e->workingVertices[0].y, 1.0f);  // f = 1: frame 1 exactly
    EXPECT_FLOAT_EQ(e->workingVertices[0].u, 1.0f);
    e->AdvanceAnimation(0.05f);
    EXPECT_EQ(e->previous, 1);
    EXPECT_EQ(e->current, 2);
    EXPECT_FLOAT_EQ(e->workingVertices[0].y, 2.0f);
    // A shorter advance only re-interpolates.
    e->AdvanceAnimation(-0.025f);
    EXPECT_EQ(e->current, 2);
    EXPECT_NEAR(e->workingVertices[0].y, 1.5f, 1e-5f);
    EXPECT_FALSE(e->SelectAnimation("walk"));
    EXPECT_EQ(e->current, 2);
}

TEST_F(SceneAnimation, GuardsAgainstBadRatesAndSteps) {
    EntityD3D* e = Animated(3);
    e->AddAnimation(0, 2, "a");
    e->SelectAnimation("a");
    struct Case {
        float fps, dt;
    } cases[] = {{0, 10},
                 {-5, 10},
                 {std::numeric_limits<float>::infinity(), 1},
                 {20, std::numeric_limits<float>::quiet_NaN()},
                 {20, std::numeric_limits<float>::infinity()}};
    for (const Case& c : cases) {
        e->SetFramesPerSecond(c.fps);
        const int before = e->current;
        e->AdvanceAnimation(c.dt);
        EXPECT_EQ(e->current, before) << c.fps << " " << c.dt;
        EXPECT_TRUE(std::isfinite(e->workingVertices[0].y));
    }
    // A huge step on a looping range finishes and lands inside it.
    e->SetFramesPerSecond(1000);
    e->SetLooping(true);
    e->AdvanceAnimation(1e7f);
    EXPECT_GE(e->current, 0);
    EXPECT_LE(e->current, 2);
    // Ranges past the frames show the last frame instead of reading beyond.
    e->AddAnimation(5, 90, "far");
    e->SetLooping(false);
    e->PlayAnimation("far");
    e->AdvanceAnimation(1);
    EXPECT_FLOAT_EQ(e->workingVertices[0].y, 2.0f);
    EXPECT_TRUE(e->IsAnimationFinished());
}

TEST_F(SceneAnimation, StopAndFinish) {
    EntityD3D* e = Animated(10);
    e->AddAnimation(2, 5, "once");
    e->SetFramesPerSecond(20);
    e->PlayAnimation("once");
    e->StopAnimation();
    EXPECT_FALSE(e->IsAnimationFinished());
    EXPECT_FALSE(e->playing);
    e->PlayAnimation("once");
    scene->Step(1.0f);
    EXPECT_TRUE(e->IsAnimationFinished());
    EXPECT_EQ(e->previous, 5);
    EXPECT_FLOAT_EQ(e->workingVertices[0].y, 5.0f);
}

TEST_F(SceneAnimation, HullModifierGrowsWithTheFrame) {
    EntityD3D* e = Animated(1);
    ASSERT_NE(e->hullModifier, nullptr);
    // A frame twice the set-up size gives a modifier scale of 2, not 1/2.
    std::vector<SceneVertex> big = e->baseVertices;
    for (auto& v : big) v.x *= 2, v.y *= 2, v.z *= 2;
    SceneVertex* f[2] = {e->baseVertices.data(), big.data()};
    e->SetAnimationFrames(2, f);
    EXPECT_NEAR(e->frameMatrices[1]._11, 2.0f, 1e-3f);
    EXPECT_NEAR(e->frameMatrices[0]._11, 1.0f, 1e-3f);
    // A flat frame does not divide by zero.
    std::vector<SceneVertex> flat = e->baseVertices;
    for (auto& v : flat) v.y = 0;
    SceneVertex* g[1] = {flat.data()};
    e->SetAnimationFrames(1, g);
    EXPECT_FLOAT_EQ(e->frameMatrices[0]._22, 1.0f);
    // The modifier follows the previous frame at each step.
    e->SetAnimationFrames(2, f);
    e->AddAnimation(0, 1, "grow");
    e->SetFramesPerSecond(10);
    e->SetLooping(false);
    e->PlayAnimation("grow");
    e->AdvanceAnimation(0.35f);
    dFloat m[16];
    NewtonConvexHullModifierGetMatrix(e->hullModifier, m);
    EXPECT_NEAR(m[0], 2.0f, 1e-3f);
    // Scale replaces the body and forgets the modifier.
    e->Scale(1, 1, 1);
    EXPECT_EQ(e->hullModifier, nullptr);
    e->AdvanceAnimation(0.35f);  // no stale modifier is touched
}

// A later set of frames measures against the set-up shape, whatever frame the
// modifier holds when it comes: the scales are those of a first set.
TEST_F(SceneAnimation, ALaterSetOfFramesScalesFromTheSetUpShape) {
    struct Case {
        const char* name;
        std::vector<float> first;  // each frame's size over the set-up size
        float advance;             // seconds played at 10 frames a second before the second set
        std::vector<float> second;
    };
    const Case cases[] = {
        {"same frames, not played", {1, 2}, 0.0f, {1, 2}},
        {"same frames after frame 1", {1, 2}, 0.35f, {1, 2}},
        {"larger frames after frame 1", {1, 2}, 0.35f, {1, 3}},
        {"smaller frames after a shrunk frame", {1, 0.5f}, 0.35f, {0.25f, 1}},
    };
    for (const Case& c : cases) {
        EntityD3D* e = Animated(1);
        ASSERT_NE(e->hullModifier, nullptr) << c.name;
        auto set = [&](const std::vector<float>& scales) {
            std::vector<std::vector<SceneVertex>> made;
            for (float k : scales) {
                made.push_back(e->baseVertices);
                for (auto& v : made.back()) v.x *= k, v.y *= k, v.z *= k;
            }
            std::vector<SceneVertex*> ptrs;
            for (auto& f : made) ptrs.push_back(f.data());
            ASSERT_EQ(e->SetAnimationFrames(static_cast<int>(ptrs.size()), ptrs.data()), 1) << c.name;
        };
        set(c.first);
        e->AddAnimation(0, 1, "grow");
        e->SetFramesPerSecond(10);
        e->SetLooping(false);
        e->PlayAnimation("grow");
        e->AdvanceAnimation(c.advance);
        set(c.second);
        for (size_t i = 0; i < c.second.size(); ++i) {
            EXPECT_NEAR(e->frameMatrices[i]._11, c.second[i], 1e-3f) << c.name << " frame " << i;
            EXPECT_NEAR(e->frameMatrices[i]._22, c.second[i], 1e-3f) << c.name << " frame " << i;
        }
    }
}

// The frames are measured as the entity's scale places them, mirrored ones
// too: a frame twice the set-up size and moved by t, under scale S, has a
// matrix that doubles and moves by S((2 - 1)·c + t), c the set-up centre.
TEST_F(SceneAnimation, FramesAreMeasuredUnderTheEntitysScale) {
    const float scales[][3] = {{1, 1, 1}, {2, 0.5f, 3}, {-1, 1, 1}, {1, -2, 0.5f}, {-3, -1, -0.5f}};
    const float t[3] = {0.5f, 1, -0.25f}, c[3] = {0.5f, 0.5f, 0.5f};
    for (const auto& s : scales) {
        SCOPED_TRACE(::testing::Message() << s[0] << ", " << s[1] << ", " << s[2]);
        EntityD3D* e = Animated(1);
        e->Scale(s[0], s[1], s[2]);
        std::vector<SceneVertex> moved = e->baseVertices;
        for (auto& v : moved) v.x = 2 * v.x + t[0], v.y = 2 * v.y + t[1], v.z = 2 * v.z + t[2];
        SceneVertex* f[2] = {e->baseVertices.data(), moved.data()};
        ASSERT_EQ(e->SetAnimationFrames(2, f), 1);
        const D3DXMATRIX& m = e->frameMatrices[1];
        EXPECT_NEAR(m._11, 2.0f, 1e-3f);
        EXPECT_NEAR(m._22, 2.0f, 1e-3f);
        EXPECT_NEAR(m._33, 2.0f, 1e-3f);
        EXPECT_NEAR(m._41, s[0] * (c[0] + t[0]), 2e-3f);
        EXPECT_NEAR(m._42, s[1] * (c[1] + t[1]), 2e-3f);
        EXPECT_NEAR(m._43, s[2] * (c[2] + t[2]), 2e-3f);
        EXPECT_NEAR(e->frameMatrices[0]._11, 1.0f, 1e-3f);
        EXPECT_NEAR(e->frameMatrices[0]._41, 0.0f, 1e-3f);
    }
}

struct EdgeCase {
    const char* name;
    float x, y, z;
    int edges;
};

TEST_F(SceneAnimation, ShadowVolumeEdgeTable) {
    const EdgeCase cases[] = {
        // Top, left and front lit; each keeps its four outer edges.
        {"oblique light", 0.1f, -1, 0.2f, 12},
        // Edge-on faces count as lit: the top and the four sides.
        {"straight down", 0, -1, 0, 20},
        {"along +x", 1, 0, 0, 20},
    };
    renderer->farPlane = 100;
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntityD3D* box = Keep(scene->CreateBox(2, 2, 2));
        box->ResetTransform();
        box->BuildShadowVolume(c.x, c.y, c.z);
        EXPECT_EQ(box->edgeCount, c.edges);
        EXPECT_EQ(box->volumeTriangleCount, 2 * c.edges);
        EXPECT_EQ(box->volumeReady, 1);
    }
    // A light of length 2 extrudes twice as far: E = direction x far x 0.1.
    EntityD3D* box = Keep(scene->CreateBox(2, 2, 2));
    box->ResetTransform();
    box->BuildShadowVolume(0, -2, 0);
    float lowest = 0;
    for (int i = 0; i < box->volumeTriangleCount * 3; ++i) lowest = std::min(lowest, box->shadowVolume[i].y);
    EXPECT_NEAR(lowest, -1 - 20, 1e-3f);
    // Before any build there is nothing to draw.
    EntityD3D* fresh = Keep(scene->CreateBox(1, 1, 1));
    EXPECT_FALSE(fresh->DrawShadowVolume());
}

TEST_F(SceneAnimation, ShadowBuffersGrowWithLaterTriangles) {
    std::vector<SceneVertex> v(8);
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (int i = 0; i < 8; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
    EntityD3D* e = Keep(scene->CreateMesh(8, v.data()));
    const int one[3] = {0, 1, 2};
    scene->AddMeshTriangles(e, "a", 1, one);
    ASSERT_TRUE(scene->FinishMeshAsConvexHull(e));
    // Many triangles after the finish: building the volume stays inside the buffers.
    std::vector<int> more;
    for (int t = 0; t < 200; ++t) more.insert(more.end(), {t % 8, (t + 3) % 8, (t + 5) % 8});
    ASSERT_TRUE(scene->AddMeshTriangles(e, "b", 200, more.data()));
    renderer->farPlane = 10;
    e->BuildShadowVolume(0.3f, -1, 0.2f);
    EXPECT_LE(static_cast<size_t>(e->edgeCount) * 2, e->shadowEdges.size());
    EXPECT_LE(static_cast<size_t>(e->volumeTriangleCount) * 3, e->shadowVolume.size());
}

// Entities given frames with the same bytes hold one copy of them; frames that
// differ anywhere are kept apart; the copy outlives the entity that made it
// for as long as another holds it, and the caller's arrays may go at once.
TEST_F(SceneAnimation, EqualFramesAreSharedAndStayTheirOwn) {
    EntityD3D* first = Animated(6);
    const std::vector<std::vector<SceneVertex>> kept = frames;
    EntityD3D* same = Animated(6);
    // The same frames except one coordinate of the last frame's last vertex.
    std::vector<std::vector<SceneVertex>> other = kept;
    other[5][3].z += 0.5f;
    EntityD3D* differs = Keep(scene->CreateMesh(4, kept[0].data()));
    const int tri[3] = {0, 1, 2};
    scene->AddMeshTriangles(differs, "body", 1, tri);
    ASSERT_TRUE(scene->FinishMeshAsConvexHull(differs));
    {
        std::vector<std::vector<SceneVertex>> given = other;
        std::vector<SceneVertex*> ptrs;
        for (auto& f : given) ptrs.push_back(f.data());
        ASSERT_EQ(differs->SetAnimationFrames(6, ptrs.data()), 1);
        for (auto& f : given) std::fill(f.begin(), f.end(), SceneVertex{});  // the caller's copy is its own
    }
    ASSERT_TRUE(first->frameVertices && same->frameVertices && differs->frameVertices);
    EXPECT_EQ(first->frameVertices.get(), same->frameVertices.get());
    EXPECT_NE(first->frameVertices.get(), differs->frameVertices.get());

    // Each shows its own frames: frame 5 of the one that differs has the moved vertex.
    auto showLast = [](EntityD3D* e) {
        e->AddAnimation(5, 5, "last");
        e->SetFramesPerSecond(20);
        EXPECT_TRUE(e->SelectAnimation("last"));
        e->previous = e->current = 5;
        e->AdvanceAnimation(0.01f);
        return e->workingVertices[3];
    };
    EXPECT_FLOAT_EQ(showLast(differs).z, other[5][3].z);
    EXPECT_FLOAT_EQ(showLast(same).z, kept[5][3].z);

    // The first entity goes; the one sharing with it still has the frames, and
    // a later entity with the same frames shares them too.
    const EntityD3D::AnimationFrames* shared = same->frameVertices.get();
    entities.erase(std::find(entities.begin(), entities.end(), first));
    scene->DestroyEntity(first);
    EXPECT_FLOAT_EQ(showLast(same).y, kept[5][3].y);
    EntityD3D* later = Animated(6);
    EXPECT_EQ(later->frameVertices.get(), shared);
    // Fewer frames of the same vertices are other frames.
    EntityD3D* shorter = Animated(5);
    EXPECT_NE(shorter->frameVertices.get(), shared);
    EXPECT_EQ(shorter->frameVertices->frameCount, 5u);
}

// Frames given right after equal ones share them only when every bit the
// animation reads is the same: a change to one position, normal or texture
// coordinate bit (a -0 for a +0 too), or a texture coordinate where the kept
// frames have none, keeps them apart; fields the animation does not read
// do not. Frames equal to older ones than the last still find them.
TEST_F(SceneAnimation, FramesGivenAgainAreSharedOnlyWhenEveryReadBitIsEqual) {
    auto withFrames = [&](std::vector<std::vector<SceneVertex>> given) {
        EntityD3D* e = Keep(scene->CreateMesh(4, given[0].data()));
        const int tri[3] = {0, 1, 2};
        scene->AddMeshTriangles(e, "body", 1, tri);
        EXPECT_TRUE(scene->FinishMeshAsConvexHull(e));
        std::vector<SceneVertex*> ptrs;
        for (auto& f : given) ptrs.push_back(f.data());
        EXPECT_EQ(e->SetAnimationFrames(static_cast<int>(ptrs.size()), ptrs.data()), 1);
        return e;
    };
    struct Case {
        const char* what;
        bool withUv;  // the first frames have texture coordinates
        void (*change)(SceneVertex& v);
        bool shared;
    };
    const Case cases[] = {
        {"a position", true, [](SceneVertex& v) { v.y += 0.25f; }, false},
        {"a zero position's sign", true, [](SceneVertex& v) { v.z = -0.0f; }, false},
        {"a normal", true, [](SceneVertex& v) { v.nx = 0.5f; }, false},
        {"u", true, [](SceneVertex& v) { v.u += 1.0f; }, false},
        {"v", true, [](SceneVertex& v) { v.v = 0.75f; }, false},
        {"a coordinate where there were none", false, [](SceneVertex& v) { v.v = 0.5f; }, false},
        {"a zero coordinate's sign where there were none", false, [](SceneVertex& v) { v.u = -0.0f; }, false},
        {"the colour", true, [](SceneVertex& v) { v.colour = 0xFF00FF00u; }, true},
        {"the second coordinates", true, [](SceneVertex& v) { v.u2 = v.v2 = 3.0f; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<SceneVertex>> first(3, std::vector<SceneVertex>(4));
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 4; ++i) {
                SceneVertex& v = first[f][i];
                v.x = static_cast<float>(i == 1) + 0.125f * f, v.y = static_cast<float>(i == 2), v.z = 0.0f;
                v.u = c.withUv ? 0.5f * i : 0.0f, v.v = 0.0f;
            }
        std::vector<std::vector<SceneVertex>> changed = first;
        c.change(changed[2][3]);
        EntityD3D* a = withFrames(first);
        EntityD3D* b = withFrames(changed);
        ASSERT_TRUE(a->frameVertices && b->frameVertices);
        EXPECT_EQ(a->frameVertices == b->frameVertices, c.shared);
        // Frames equal to the first again share the first's, also after others.
        EntityD3D* again = withFrames(first);
        EXPECT_EQ(again->frameVertices, a->frameVertices);
        // Each shows its own frame 2 (a zero's sign is lost to the blend).
        if (c.shared || std::strstr(c.what, "sign")) continue;
        auto lastVertex = [](EntityD3D* e) {
            e->AddAnimation(2, 2, "last");
            e->SetFramesPerSecond(20);
            EXPECT_TRUE(e->SelectAnimation("last"));
            e->previous = e->current = 2;
            e->AdvanceAnimation(0.01f);
            return e->workingVertices[3];
        };
        const SceneVertex shown = lastVertex(b), kept = lastVertex(a);
        const float want[8] = {changed[2][3].x,  changed[2][3].y,  changed[2][3].z, changed[2][3].nx,
                               changed[2][3].ny, changed[2][3].nz, changed[2][3].u, changed[2][3].v};
        const float got[8] = {shown.x, shown.y, shown.z, shown.nx, shown.ny, shown.nz, shown.u, shown.v};
        EXPECT_EQ(std::memcmp(want, got, sizeof want), 0);
        const float old[8] = {kept.x, kept.y, kept.z, kept.nx, kept.ny, kept.nz, kept.u, kept.v};
        EXPECT_NE(std::memcmp(old, got, sizeof old), 0);
    }
}

// The animation gives the working vertices the frames' positions, normals and
// texture coordinates as they were given, also when no frame has texture
// coordinates (kept as none) and the mesh's own were not zero.
TEST_F(SceneAnimation, FramesGiveTheirOwnTextureCoordinates) {
    struct UvCase {
        const char* name;
        float u, v;  // of every frame vertex
    };
    const UvCase cases[] = {{"none", 0.0f, 0.0f}, {"some", 0.25f, 0.75f}, {"negative zero", -0.0f, 0.0f}};
    for (const UvCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneVertex> base(4);
        for (int i = 0; i < 4; ++i)
            base[i].x = float(i), base[i].y = 0, base[i].z = float(i % 2), base[i].u = 5, base[i].v = 6;
        EntityD3D* e = Keep(scene->CreateMesh(4, base.data()));
        const int tri[3] = {0, 1, 2};
        scene->AddMeshTriangles(e, "body", 1, tri);
        ASSERT_TRUE(scene->FinishMeshAsConvexHull(e));
        std::vector<std::vector<SceneVertex>> given(2, base);
        for (int f = 0; f < 2; ++f)
            for (SceneVertex& v : given[f])
                v.y = float(f), v.nx = 0.5f, v.ny = -0.5f, v.nz = 0.125f, v.u = c.u, v.v = c.v;
        SceneVertex* ptrs[2] = {given[0].data(), given[1].data()};
        ASSERT_EQ(e->SetAnimationFrames(2, ptrs), 1);
        e->AddAnimation(1, 1, "one");
        e->SetFramesPerSecond(20);
        ASSERT_TRUE(e->SelectAnimation("one"));
        e->previous = e->current = 1;
        e->AdvanceAnimation(0.01f);
        for (const SceneVertex& w : e->workingVertices) {
            EXPECT_FLOAT_EQ(w.y, 1.0f);
            EXPECT_FLOAT_EQ(w.nx, 0.5f);
            EXPECT_FLOAT_EQ(w.ny, -0.5f);
            EXPECT_FLOAT_EQ(w.nz, 0.125f);
            EXPECT_EQ(std::signbit(w.u), std::signbit(c.u));
            EXPECT_FLOAT_EQ(w.u, c.u);
            EXPECT_FLOAT_EQ(w.v, c.v);
        }
    }
}

// Finished meshes and primitives hold no shadow-volume room until they build
// a volume; the first build makes room for every triangle.
TEST_F(SceneAnimation, ShadowRoomComesWithTheFirstVolume) {
    EntityD3D* box = Keep(scene->CreateBox(2, 2, 2));
    EntityD3D* mesh = Animated(2);
    for (EntityD3D* e : {box, mesh}) {
        EXPECT_EQ(e->shadowVolume.capacity(), 0u);
        EXPECT_EQ(e->shadowEdges.capacity(), 0u);
    }
    renderer->farPlane = 10;
    for (EntityD3D* e : {box, mesh}) {
        e->ResetTransform();
        e->BuildShadowVolume(0, -1, 0);
        const size_t triangles = static_cast<size_t>(e->TotalTriangles());
        EXPECT_GE(e->shadowVolume.size(), triangles * 18);
        EXPECT_GE(e->shadowEdges.size(), triangles * 6);
        EXPECT_GT(e->volumeTriangleCount, 0);
    }
}

}  // namespace
