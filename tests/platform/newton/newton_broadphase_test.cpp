// The kit's use of Bullet's broadphase: bodies placed by hand between two
// updates, as drawn meshes are placed for their draw and parked again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "NewtonInternal.h"

namespace {

const dFloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Place(NewtonBody* b, float x, float y, float z) {
    dFloat m[16];
    std::memcpy(m, kIdentity, sizeof(kIdentity));
    m[12] = x;
    m[13] = y;
    m[14] = z;
    NewtonBodySetMatrix(b, m);
}

bool Resting(const NewtonBody* b) {
    const btDbvtProxy* p = static_cast<const btDbvtProxy*>(b->rigid->getBroadphaseHandle());
    return p && p->stage == btDbvtBroadphase::STAGECOUNT;
}

struct PlacingCase {
    const char* name;
    bool backToPark;    // put back where it rested before the update
    bool stillResting;  // among the broadphase's resting proxies after it
};

// A parked static box inside a heap of frozen spheres, moved between updates.
TEST(NewtonBroadphase, ABodyPutBackBeforeTheUpdateStaysAtRest) {
    const PlacingCase cases[] = {
        {"placed and parked again", true, true},
        {"placed and left there", false, false},
    };
    for (const PlacingCase& c : cases) {
        NewtonWorld* world = NewtonCreate(nullptr, nullptr);
        ASSERT_NE(world, nullptr);
        NewtonCollision* box = NewtonCreateBox(world, 2, 2, 2, nullptr);
        NewtonBody* mesh = NewtonCreateBody(world, box);
        NewtonReleaseCollision(world, box);
        Place(mesh, 0, -300, 0);
        std::vector<NewtonBody*> heap;
        for (int i = 0; i < 10; ++i) {
            NewtonCollision* sphere = NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, nullptr);
            NewtonBody* b = NewtonCreateBody(world, sphere);
            NewtonReleaseCollision(world, sphere);
            Place(b, 0.1f * i, -300, 0);
            NewtonBodySetMassMatrix(b, 1, 1, 1, 1);
            NewtonWorldFreezeBody(world, b);
            heap.push_back(b);
        }
        for (int i = 0; i < 4; ++i) NewtonUpdate(world, 1.0f / 60);
        ASSERT_TRUE(Resting(mesh)) << c.name;
        for (int frame = 0; frame < 3; ++frame) {
            Place(mesh, 40.0f + frame, 5, 0);  // drawn there
            if (c.backToPark) Place(mesh, 0, -300, 0);
            NewtonUpdate(world, 1.0f / 60);
        }
        EXPECT_EQ(Resting(mesh), c.stillResting) << c.name;
        for (NewtonBody* b : heap) EXPECT_TRUE(Resting(b)) << c.name;
        NewtonDestroy(world);
    }
}

}  // namespace
