// Newton.h: the rigid-body physics kit as the scene uses it, implemented on
// Bullet 3 (float build). Only the calls listed here exist.
//
// Matrices are 16 floats, row-major, row vectors (the layout of a D3DX
// matrix): rows 0..2 are the body's x, y and z axes, row 3 its position.
// Vectors are 3 floats.
//
// Inventory
//   world:       NewtonCreate, NewtonDestroy, NewtonUpdate, NewtonSetWorldSize,
//                NewtonSetSolverModel, NewtonSetFrictionModel
//   materials:   NewtonMaterialGetDefaultGroupID, NewtonMaterialCreateGroupID,
//                NewtonMaterialSetDefaultCollidable, NewtonMaterialSetDefaultFriction,
//                NewtonMaterialSetDefaultElasticity, NewtonMaterialSetDefaultSoftness,
//                NewtonMaterialSetCollisionCallback
//   contacts:    NewtonMaterialGetContactFaceAttribute,
//   (inside the  NewtonMaterialGetContactPositionAndNormal,
//    callbacks)  NewtonMaterialGetContactNormalSpeed, NewtonMaterialGetContactTangentSpeed,
//                NewtonMaterialGetContactTangentDirections, NewtonMaterialSetContactFrictionState
//   collisions:  NewtonCreateBox, NewtonCreateSphere, NewtonCreateCylinder,
//                NewtonCreateConvexHull, NewtonCreateConvexHullModifier,
//                NewtonConvexHullModifierSetMatrix, NewtonConvexHullModifierGetMatrix,
//                NewtonCreateTreeCollision, NewtonTreeCollisionBeginBuild,
//                NewtonTreeCollisionAddFace, NewtonTreeCollisionEndBuild,
//                NewtonReleaseCollision, NewtonCollisionCalculateAABB
//   bodies:      NewtonCreateBody, NewtonDestroyBody, NewtonBodyGetWorld,
//                NewtonBodySetUserData, NewtonBodyGetUserData,
//                NewtonBodySetMatrix, NewtonBodyGetMatrix,
//                NewtonBodySetMassMatrix, NewtonBodyGetMassMatrix,
//                NewtonBodySetTransformCallback, NewtonBodySetForceAndTorqueCallback,
//                NewtonBodyAddForce, NewtonBodySetVelocity, NewtonBodyGetVelocity,
//                NewtonBodySetOmega, NewtonBodyGetOmega, NewtonAddBodyImpulse,
//                NewtonWorldFreezeBody, NewtonWorldUnfreezeBody, NewtonBodyGetAutoFreeze,
//                NewtonBodySetFreezeTreshold, NewtonBodySetLinearDamping,
//                NewtonBodySetAngularDamping, NewtonBodySetMaterialGroupID,
//                NewtonBodyGetMaterialGroupID, NewtonBodyGetCollision, NewtonBodySetCollision
//   joints:      NewtonConstraintCreateUpVector, NewtonUpVectorSetPin, NewtonUpVectorGetPin,
//                NewtonDestroyJoint
//   queries:     NewtonWorldRayCast
//
// Behaviour the callers rely on
// - NewtonUpdate advances the world by one internal step of the time given,
//   clamped to 0.001 .. 1/60 s. Inside it, in this order: the force callback of
//   every awake dynamic body; for every pair of bodies whose exact bounding
//   boxes overlap (and of which at least one is awake), the pair's begin
//   callback before any contact point exists, then (begin returned non-zero)
//   the process callback once per contact point (a zero result drops the
//   point) and the end callback once; the solver; the transform callback of
//   every body that moved.
// - The world's own gravity is zero: forces come only from force callbacks.
// - A new body joins the collision world at the next update or ray cast, at
//   the matrix and mass it has by then.
// - A pair begins when the bodies' exact boxes come within 0.002 of each
//   other (Bullet's own pair boxes are enlarged by more).
// - A mass below 0.01 makes a body static (its reported mass is 0). Mass and
//   inertia are taken as absolute values; each inertia is clamped to
//   0.01 .. 100 times the mass. The solver works with no less than a quarter
//   of the inertia the body's shape has at its mass (within that range), so
//   that a large body with a small inertia can rest; the reported inertia is
//   the one set.
// - Boxes and convex hulls touch trees, boxes and hulls with whole faces:
//   a body lying on a face gets its contact points all in one step.
// - Velocity, omega and impulse setters wake the body; impulses act on
//   dynamic bodies only.
// - Collisions are reference counted: a body keeps its collision alive, and
//   NewtonReleaseCollision drops the caller's reference.
// - The allocation hooks of a world receive every block the kit allocates
//   while that world is the latest one made; each block is freed through the
//   hook pair that allocated it.
// - Contact friction is isotropic: switching friction off along either
//   tangent of a point switches it off for that point.
#ifndef PLATFORM_NEWTON_NEWTON_H
#define PLATFORM_NEWTON_NEWTON_H

typedef float dFloat;

struct NewtonWorld;
struct NewtonBody;
struct NewtonCollision;
struct NewtonMaterial;
struct NewtonContact;
struct NewtonJoint;

extern "C" {

typedef void* (*NewtonAllocMemory)(int sizeInBytes);
typedef void (*NewtonFreeMemory)(void* ptr, int sizeInBytes);

typedef void (*NewtonSetTransform)(const NewtonBody* body, const dFloat* matrix);
typedef void (*NewtonApplyForceAndTorque)(const NewtonBody* body);

typedef int (*NewtonContactBegin)(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
typedef int (*NewtonContactProcess)(const NewtonMaterial* material, const NewtonContact* contact);
typedef void (*NewtonContactEnd)(const NewtonMaterial* material);

// Called once per body the segment crosses, with that body's nearest hit.
// A result below 1 shortens the segment to that fraction.
typedef dFloat (*NewtonWorldRayFilterCallback)(const NewtonBody* body, const dFloat* hitNormal, int collisionID,
                                               void* userData, dFloat intersectParam);

// World. NewtonCreate returns null when memory runs out.
NewtonWorld* NewtonCreate(NewtonAllocMemory malloc, NewtonFreeMemory mfree);
void NewtonDestroy(const NewtonWorld* world);  // every body, joint and collision of it goes
void NewtonUpdate(const NewtonWorld* world, dFloat timestep);
// A body whose position leaves the box is frozen.
void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint);
void NewtonSetSolverModel(const NewtonWorld* world, int model);    // 0 exact, n: n passes
void NewtonSetFrictionModel(const NewtonWorld* world, int model);  // 0 exact, 1 adaptive

// Material groups and pair properties.
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
int NewtonMaterialCreateGroupID(const NewtonWorld* world);
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction);
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticCoef);
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat softnessCoef);
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process, NewtonContactEnd end);

// Contact queries: valid only inside the contact callbacks, about the contact
// being processed. The normal points from body1 toward body0 of the begin
// callback; the normal speed is positive when the bodies approach.
int NewtonMaterialGetContactFaceAttribute(const NewtonMaterial* material);  // 0: not a tree face
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, dFloat* position, dFloat* normal);
dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact);
dFloat NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact* contact, int index);
void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, dFloat* dir0, dFloat* dir1);
void NewtonMaterialSetContactFrictionState(const NewtonMaterial* material, int state, int index);

// Collisions. offsetMatrix may be null (identity). Null on failure.
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz, const dFloat* offsetMatrix);
// An exact sphere, or an exact ellipsoid when the radii differ.
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY, dFloat radiusZ,
                                    const dFloat* offsetMatrix);
// Axis along x.
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix);
// Null when the points span no volume (fewer than four points off one plane)
// or hold non-finite values.
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* vertexCloud,
                                        int strideInBytes, const dFloat* offsetMatrix);
// Wraps a convex collision in a matrix (scale, shear, shift); identity at first.
NewtonCollision* NewtonCreateConvexHullModifier(const NewtonWorld* world, const NewtonCollision* convexCollision);
void NewtonConvexHullModifierSetMatrix(const NewtonCollision* modifier, const dFloat* matrix);
void NewtonConvexHullModifierGetMatrix(const NewtonCollision* modifier, dFloat* matrix);
// Static triangle tree; every face carries the attribute given when added.
NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world);
void NewtonTreeCollisionBeginBuild(const NewtonCollision* tree);
// A face of vertexCount (3 or more) corners, fanned into triangles.
void NewtonTreeCollisionAddFace(const NewtonCollision* tree, int vertexCount, const dFloat* vertexPtr,
                                int strideInBytes, int faceAttribute);
// optimize: weld equal corners into shared vertices.
void NewtonTreeCollisionEndBuild(const NewtonCollision* tree, int optimize);
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);
void NewtonCollisionCalculateAABB(const NewtonCollision* collision, const dFloat* matrix, dFloat* p0, dFloat* p1);

// Bodies. A new body sits at the identity matrix, static (mass 0), in the
// default material group, auto-freeze on. Null on failure.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body);  // its joints go too
NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body);
void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix);  // scale is dropped
void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix);
void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz);
void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz);
void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
void NewtonBodyAddForce(const NewtonBody* body, const dFloat* force);  // for the current step
void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity);
void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity);
void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega);
void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega);
// The impulse that changes the velocity at the world point pointPosit by pointDeltaVeloc.
void NewtonAddBodyImpulse(const NewtonBody* body, const dFloat* pointDeltaVeloc, const dFloat* pointPosit);
void NewtonWorldFreezeBody(const NewtonWorld* world, const NewtonBody* body);  // stops it, asleep
void NewtonWorldUnfreezeBody(const NewtonWorld* world, const NewtonBody* body);
int NewtonBodyGetAutoFreeze(const NewtonBody* body);
// Squared speed and squared omega below which the body may fall asleep after
// framesCount steps (the world keeps one sleep delay for all bodies).
void NewtonBodySetFreezeTreshold(const NewtonBody* body, dFloat freezeSpeed2, dFloat freezeOmega2, int framesCount);
void NewtonBodySetLinearDamping(const NewtonBody* body, dFloat linearDamp);
void NewtonBodySetAngularDamping(const NewtonBody* body, const dFloat* angularDamp);
void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id);
int NewtonBodyGetMaterialGroupID(const NewtonBody* body);
NewtonCollision* NewtonBodyGetCollision(const NewtonBody* body);
void NewtonBodySetCollision(const NewtonBody* body, const NewtonCollision* collision);

// Up-vector joint: keeps the body's axis that points along pin (in world
// space) at creation aligned with the pin; the body turns freely about it
// and moves freely.
NewtonJoint* NewtonConstraintCreateUpVector(const NewtonWorld* world, const dFloat* pin, const NewtonBody* body);
void NewtonUpVectorSetPin(const NewtonJoint* upVector, const dFloat* pin);
void NewtonUpVectorGetPin(const NewtonJoint* upVector, dFloat* pin);
void NewtonDestroyJoint(const NewtonWorld* world, const NewtonJoint* joint);

// Ray cast from p0 to p1 through the filter. collisionID is the face
// attribute for tree faces, 0 otherwise.
void NewtonWorldRayCast(const NewtonWorld* world, const dFloat* p0, const dFloat* p1,
                        NewtonWorldRayFilterCallback filter, void* userData);

}  // extern "C"

#endif
