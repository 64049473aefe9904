// EntityD3D: the body operations and Scale. Every operation on an entity
// without a body does nothing and reads back zeros.
#include <cmath>
#include <new>

#include "EntityD3D.h"

using namespace scene;

namespace {
NewtonWorld* WorldOf(NewtonBody* body) {
    return body ? NewtonBodyGetWorld(body) : nullptr;
}
Vec3 Read(NewtonBody* body, void (*get)(const NewtonBody*, dFloat*)) {
    if (!body) return Vec3{0, 0, 0};
    dFloat v[3];
    get(body, v);
    return Vec3{v[0], v[1], v[2]};
}
}  // namespace

void EntityD3D::Scale(float x, float y, float z) {
    // A body that the last Scale built from these very factors is the hull a
    // rebuild would make again: it stays, with its joint, hull modifier,
    // freezing and kit settings. What a rebuild also does is done to it: its
    // mass is the kept one again, it stands still and its matrix is the
    // transform. (A placed object whose body kept its speed would fall ever
    // faster between placements: the car model during a ride is placed on the
    // ride body every tick.) A frozen body stands still already and is not
    // woken.
    const bool same = bodyFromScale && ScaleFactors.x == x && ScaleFactors.y == y && ScaleFactors.z == z;
    ScaleFactors = Vec3{x, y, z};
    D3DXMatrixScaling(&scaleMatrix, x, y, z);
    NewtonWorld* world = WorldOf(body);
    if (!world) return;
    if (same) {
        NewtonBodySetMassMatrix(body, mass, ixx, iyy, izz);
        const Vec3 v = GetVelocity(), w = GetOmega();
        if (v.x != 0 || v.y != 0 || v.z != 0 || w.x != 0 || w.y != 0 || w.z != 0) {
            const dFloat zero[3] = {0, 0, 0};
            NewtonBodySetVelocity(body, zero);
            NewtonBodySetOmega(body, zero);
        }
        NewtonBodySetMatrix(body, transform);
        return;
    }
    // Until a new body is made the one there is not of these factors.
    bodyFromScale = false;
    std::vector<SceneVertex> scaled;
    try {
        scaled = baseVertices;
    } catch (const std::bad_alloc&) {
        return;
    }
    for (SceneVertex& v : scaled) {
        D3DXVECTOR3 p(v.x, v.y, v.z), q;
        D3DXVec3TransformCoord(&q, &p, &scaleMatrix);
        v.x = q.x, v.y = q.y, v.z = q.z;
    }
    // The new shape is made first: an entity whose scaled vertices span no
    // volume keeps its old body instead of losing it.
    NewtonCollision* hull = scaled.empty() ? nullptr
                                           : NewtonCreateConvexHull(world, static_cast<int>(scaled.size()),
                                                                    &scaled[0].x, kSceneStride, nullptr);
    if (!hull) return;
    NewtonBody* fresh = NewtonCreateBody(world, hull);
    NewtonReleaseCollision(world, hull);
    if (!fresh) return;
    // The old body goes with its joint and its hull modifier.
    NewtonDestroyBody(world, body);
    body = fresh;
    bodyFromScale = true;
    upVectorJoint = nullptr;
    hasUpVector = false;
    hullModifier = nullptr;
    NewtonBodySetMassMatrix(body, mass, ixx, iyy, izz);
    NewtonBodySetForceAndTorqueCallback(body, BodyForceCallback);
    NewtonBodySetUserData(body, this);
    NewtonBodySetMatrix(body, transform);
}

void EntityD3D::SetMass(float m, float x, float y, float z) {
    if (body) NewtonBodySetMassMatrix(body, m, x, y, z);
    mass = m, ixx = x, iyy = y, izz = z;
}

void EntityD3D::SetPhysicsMode(int mode) {
    if (!body) return;
    switch (mode) {
        case PhysicsStatic:
            NewtonBodySetMassMatrix(body, 0, 1, 1, 1);
            physicsMode = PhysicsStatic;
            break;
        case PhysicsDynamic:
            NewtonBodySetMassMatrix(body, mass, ixx, iyy, izz);
            physicsMode = PhysicsDynamic;
            break;
        case PhysicsGhost:
            physicsMode = PhysicsGhost;
            break;
        default:
            break;
    }
}

int EntityD3D::GetVertexCount() {
    return static_cast<int>(baseVertices.size());
}

void EntityD3D::SetFrozen(bool frozen) {
    if (!body) return;
    NewtonWorld* world = WorldOf(body);
    if (!frozen) {
        NewtonWorldUnfreezeBody(world, body);
        return;
    }
    NewtonWorldFreezeBody(world, body);
    Vec3 angles;
    Position = GetPositionAndRotation(&angles);
    Angles = angles;
}

bool EntityD3D::GetAutoFreeze() {
    return body && NewtonBodyGetAutoFreeze(body) != 0;
}

void EntityD3D::SetFreezeThreshold(float speed, float omega) {
    if (body) NewtonBodySetFreezeTreshold(body, speed * speed, omega * omega, 10);
}

JointHandle EntityD3D::CreateUpVector(Vec3 pin) {
    if (!body) return nullptr;
    const dFloat p[3] = {pin.x, pin.y, pin.z};
    NewtonJoint* joint = NewtonConstraintCreateUpVector(WorldOf(body), p, body);
    if (!joint) return nullptr;
    hasUpVector = true;
    upVectorJoint = joint;
    return joint;
}

void EntityD3D::SetUpVectorPin(Vec3 pin) {
    if (!upVectorJoint) return;
    const dFloat p[3] = {pin.x, pin.y, pin.z};
    NewtonUpVectorSetPin(upVectorJoint, p);
}

Vec3 EntityD3D::GetUpVectorPin() {
    if (!upVectorJoint) return Vec3{0, 0, 0};
    dFloat p[3];
    NewtonUpVectorGetPin(upVectorJoint, p);
    return Vec3{p[0], p[1], p[2]};
}

void EntityD3D::MakeFrictionless() {
    frictionless = true;
    if (!body) return;
    NewtonWorldUnfreezeBody(WorldOf(body), body);
    NewtonBodySetLinearDamping(body, 0);
    const dFloat zero[3] = {0, 0, 0};
    NewtonBodySetAngularDamping(body, zero);
}

void EntityD3D::SetForce(float x, float y, float z) {
    force = Vec3{x, y, z};
}
Vec3 EntityD3D::GetForce() {
    return force;
}
void EntityD3D::AddForce(float x, float y, float z) {
    force = Vec3{force.x + x, force.y + y, force.z + z};
}
void EntityD3D::SetTorque(float x, float y, float z) {
    torque = Vec3{x, y, z};
}
Vec3 EntityD3D::GetTorque() {
    return torque;
}
void EntityD3D::AddTorque(float x, float y, float z) {
    torque = Vec3{torque.x + x, torque.y + y, torque.z + z};
}

void EntityD3D::SetVelocity(float x, float y, float z) {
    if (!body) return;
    const dFloat v[3] = {x, y, z};
    NewtonBodySetVelocity(body, v);
}

Vec3 EntityD3D::GetVelocity() {
    return Read(body, NewtonBodyGetVelocity);
}

void EntityD3D::AddVelocity(float x, float y, float z) {
    if (!body) return;
    Vec3 v = GetVelocity();
    SetVelocity(v.x + x, v.y + y, v.z + z);
}

void EntityD3D::SetOmega(float x, float y, float z) {
    if (!body) return;
    const dFloat w[3] = {x, y, z};
    NewtonBodySetOmega(body, w);
}

Vec3 EntityD3D::GetOmega() {
    return Read(body, NewtonBodyGetOmega);
}

void EntityD3D::AddOmega(float x, float y, float z) {
    if (!body) return;
    Vec3 w = GetOmega();
    SetOmega(w.x + x, w.y + y, w.z + z);
}

void EntityD3D::AddImpulse(Vec3 point, Vec3 deltaVelocity) {
    if (!body) return;
    const dFloat p[3] = {point.x, point.y, point.z};
    const dFloat dv[3] = {deltaVelocity.x, deltaVelocity.y, deltaVelocity.z};
    NewtonAddBodyImpulse(body, dv, p);
}

void EntityD3D::SetExtraValues(float a, float b, float c, float d, float e, float f, float g) {
    const float v[7] = {a, b, c, d, e, f, g};
    for (int i = 0; i < 7; ++i) extraValues[i] = v[i];
}

void EntityD3D::SetUserFlag(bool on) {
    userFlag = on;
}
bool EntityD3D::GetUserFlag() {
    return userFlag;
}

void EntityD3D::SetMaterialGroup(int group) {
    if (body) NewtonBodySetMaterialGroupID(body, group);
}
