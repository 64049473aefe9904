/*
 * Builds the hero, the ghost, two robots and the spider from code alone: an animated MD2 model and
 * a painted 256 x 256 skin for each. An asset function adds bones and mesh parts to a Rig, then
 * Animate asks a pose function for the joint angles of each frame and lets the rig turn them into
 * vertex positions. Pose functions and rigs agree only through bone numbers, so bones must be
 * added in the order the poses index them. Likewise the atlas rectangles given to the parts must
 * match the areas painted later in the same function.
 */
#include "content/CreatureModels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "content/AnimationRanges.h"
#include "content/Paint.h"

namespace content {

namespace {

// ---------------------------------------------------------------------------
// A small bone rig: every vertex follows one bone; a bone turns about its
// pivot and carries its children.

struct RigPose {
    std::vector<V3> angles;  // per bone: x pitch, y yaw, z roll (radians)
    // Added to the pivot of a bone without a parent, so it moves the whole model; the children
    // follow because their pivots are worked out from the parent's.
    V3 rootOffset{0, 0, 0};
    // Shrinks or grows the model about the root bone's pivot: distances between pivots and from
    // vertex to pivot are multiplied by it, while the root pivot itself stays where rootOffset
    // puts it.
    float rootScale = 1.0f;
};

// Holds one rest mesh and the bones that bend it. Parts and pivots are both given in the model's
// rest coordinates, not relative to the parent bone, and Evaluate takes the differences itself.
class Rig {
public:
    // Returns the bone's index, which is also its place in RigPose::angles. A parent must be added
    // before its children, since Evaluate goes through the bones once in this order and reads the
    // parent's finished result. A negative parent marks a root.
    int AddBone(int parent, const V3& pivot) {
        bones_.push_back({parent, pivot});
        return static_cast<int>(bones_.size() - 1);
    }
    void AddPart(int bone, const Mesh& part) {
        mesh_.Append(part);
        // Resize fills only the new entries with this bone and keeps the old ones. If the mesh
        // grows from 100 to 140 vertices, entries 100 to 139 get the bone, so the parts need no
        // list of their own.
        vertexBone_.resize(mesh_.pos.size(), bone);
    }
    size_t BoneCount() const { return bones_.size(); }
    const Mesh& RestMesh() const { return mesh_; }

    // Works out every bone's accumulated turn and posed pivot first, then places each vertex by
    // its own bone. The rest mesh is not changed, so frames do not depend on one another and can
    // be evaluated in any order.
    std::vector<V3> Evaluate(const RigPose& pose) const {
        std::vector<M3> rot(bones_.size());
        std::vector<V3> pivot(bones_.size());
        for (size_t b = 0; b < bones_.size(); ++b) {
            // A pose with fewer angles than there are bones leaves the remaining bones unturned
            // relative to their parents.
            M3 local = RotYPR(b < pose.angles.size() ? pose.angles[b] : V3{0, 0, 0});
            int parent = bones_[b].parent;
            if (parent < 0) {
                rot[b] = local;
                pivot[b] = bones_[b].pivot + pose.rootOffset;
            } else {
                rot[b] = local * rot[static_cast<size_t>(parent)];
                // The joint keeps its rest distance from the parent's joint, turned by the parent
                // and scaled. With the hero's pelvis at height 2.5 and chest at 2.9, an unturned
                // pose at scale 1 puts the chest pivot 0.4 above the posed pelvis pivot.
                pivot[b] = rot[static_cast<size_t>(parent)].Apply(bones_[b].pivot -
                                                                  bones_[static_cast<size_t>(parent)].pivot) *
                               pose.rootScale +
                           pivot[static_cast<size_t>(parent)];
            }
        }
        std::vector<V3> out(mesh_.pos.size());
        for (size_t i = 0; i < mesh_.pos.size(); ++i) {
            size_t b = static_cast<size_t>(vertexBone_[i]);
            // Taking the bone's rest pivot off first makes the vertex turn about its joint instead
            // of the model's origin; the posed pivot then carries it to where the joint has moved.
            out[i] = rot[b].Apply((mesh_.pos[i] - bones_[b].pivot) * pose.rootScale) + pivot[b];
        }
        return out;
    }

private:
    struct Bone {
        int parent;
        V3 pivot;
    };
    std::vector<Bone> bones_;
    Mesh mesh_;
    // Runs parallel to mesh_.pos: entry i is the one bone that moves vertex i. There are no
    // blended weights, so parts meet by overlapping, not by stretching.
    std::vector<int> vertexBone_;
};

// Builds the MD2 model from the rig and a pose for every frame, with frame 0
// centred on the origin (the shift applies to every frame alike).
Md2Model Animate(const Rig& rig, int frameCount, const std::function<RigPose(int)>& poseOf,
                 const std::function<std::string(int)>& nameOf, const std::string& skin) {
    Md2Model m;
    m.skin = skin;
    // Texture coordinates and triangles are shared by all frames; only positions change, which
    // works because Evaluate keeps the order of the vertices.
    m.uv = rig.RestMesh().uv;
    m.tris = rig.RestMesh().tris;
    for (int f = 0; f < frameCount; ++f) {
        m.frames.push_back(rig.Evaluate(poseOf(f)));
        m.frameNames.push_back(nameOf(f));
    }
    // Needs at least one frame and a mesh with at least one vertex, as the first vertex of frame 0
    // starts the bounding box.
    V3 lo = m.frames[0][0], hi = m.frames[0][0];
    for (const V3& p : m.frames[0]) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // This is the middle of the bounding box, not the mean of the vertices, so densely meshed
    // parts do not pull it. Centring each frame by itself would cancel the bobbing, jumping and
    // falling that the poses put into the root offset.
    V3 centre = (lo + hi) * 0.5f;
    for (auto& frame : m.frames)
        for (V3& p : frame) p = p - centre;
    return m;
}

// Frame names: the range the frame belongs to (the last range that holds
// it), shortened, with the frame's number within it.
std::string FrameName(const FrameRange* ranges, size_t count, int frame) {
    // A frame outside every range keeps this name and its absolute number: hero frame 81 becomes
    // idle81, and frame 161 becomes idle161.
    const char* name = "idle";
    int first = 0;
    for (size_t i = 0; i < count; ++i)
        if (frame >= ranges[i].first && frame <= ranges[i].last) {
            // The search does not stop at the first hit, because ranges share frames. Hero frame
            // 73 lies in Death (70 to 73) and in DeathEnd (73 to 74); the later entry wins and
            // gives deathend00.
            name = ranges[i].name;
            first = ranges[i].first;
        }
    char buf[32];
    // Cutting the name to ten characters leaves room for the number and the closing zero in the 16
    // bytes that an MD2 frame name has. GunDeathEnd has eleven, so frame 172 becomes gundeathen00.
    std::snprintf(buf, sizeof buf, "%.10s%02d", name, frame - first);
    std::string s = buf;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The phase counts whole turns, not radians: 0.25 gives 1 and 0.75 gives -1. A phase of t times a
// whole number therefore ends a cycle where it began, which the looping poses depend on.
float Wave(float phase) {
    return std::sin(2 * kPi * phase);
}
float Ease(float t) {
    return Smooth(t);
}
// 0 -> 1 -> 0 over t in [0, 1].
float Bump(float t) {
    // Without the clamp the sine would go negative outside the interval. JumpPose passes values
    // below 0 and above 1 and expects no tuck there.
    return std::sin(kPi * Clamp(t, 0.0f, 1.0f));
}

// Atlas rectangles of a 256 x 256 skin, inset by a pixel so that filtering
// does not bleed across regions.
UvRect Region(int x0, int y0, int x1, int y1) {
    // The extra half pixel aims at texel centres: for Region(0, 0, 128, 128) the edges are 1.5 /
    // 256 and 126.5 / 256, the centres of pixels 1 and 126.
    const float s = 1.0f / 256.0f;
    return {(x0 + 1.5f) * s, (y0 + 1.5f) * s, (x1 - 1.5f) * s, (y1 - 1.5f) * s};
}

// ---------------------------------------------------------------------------
// The hero.

enum HeroBone {
    // The order must be that of the AddBone calls in HeroAsset, because the angles are handed over
    // by position. Swapping two entries on one side only would bend the wrong joints without any
    // error.
    kPelvis,
    kChest,
    kHead,
    kArmR,
    kForeR,
    kArmL,
    kForeL,
    kThighR,
    kShinR,
    kThighL,
    kShinL,
    kTail,
    // Not a bone but the number of them; it sizes the angle array, so it has to stay last.
    kHeroBones
};

// The hero's angles by bone name, all zero until set, so a pose function names only the joints it
// moves. The unit and axes are those of RigPose::angles.
struct HeroPose {
    V3 a[kHeroBones] = {};
    V3 root{0, 0, 0};
};

// One breathing cycle for t from 0 to 1. At t = 0 every wave is zero, which makes StandPose(0,
// gun) the neutral pose that the attack, pain, death and jump poses start from and partly
// overwrite.
HeroPose StandPose(float t, bool gun) {
    HeroPose p;
    float w = Wave(t);
    p.root.y = 0.05f * w;
    p.a[kChest] = {0.03f * w, 0, 0};
    p.a[kHead] = {0.05f * Wave(t * 2), 0.35f * Wave(t), 0};
    p.a[kArmR] = {0.08f * w, 0, 0.15f + 0.04f * w};
    p.a[kArmL] = {-0.08f * w, 0, -0.15f - 0.04f * w};
    p.a[kForeR] = {-0.15f, 0, 0};
    p.a[kForeL] = {-0.15f, 0, 0};
    p.a[kTail] = {0, 0.5f * Wave(t * 2), 0};
    if (gun) {
        // Both arms held forward, as if carrying a snow blaster.
        p.a[kArmR] = {-1.25f + 0.05f * w, 0.2f, 0.05f};
        p.a[kArmL] = {-1.25f + 0.05f * w, -0.35f, -0.05f};
        p.a[kForeR] = {-0.35f, 0, 0};
        p.a[kForeL] = {-0.55f, 0, 0};
    }
    return p;
}

// One full stride, two steps, for t from 0 to 1. Arm and thigh of the same side get opposite
// signs, so each arm swings against its own leg.
HeroPose RunPose(float t, bool gun) {
    HeroPose p;
    float s = Wave(t), c = std::cos(2 * kPi * t);
    // The absolute value lifts the body twice per stride, highest when the legs are furthest
    // apart, and lets it sink by 0.05 as they pass.
    p.root.y = 0.18f * std::fabs(s) - 0.05f;
    p.a[kPelvis] = {0.1f, 0.12f * s, 0};
    p.a[kChest] = {0.2f, -0.2f * s, 0};
    // Offsets most of the turning below it: pelvis, chest and head yaw by 0.12, -0.2 and 0.1 times
    // s, so the head keeps facing nearly straight ahead.
    p.a[kHead] = {-0.2f, 0.1f * s, 0};
    p.a[kThighR] = {-0.75f * s, 0, 0.03f};
    p.a[kThighL] = {0.75f * s, 0, -0.03f};
    // A negative pitch brings a hanging limb forward. The cosine is positive while the right thigh
    // is moving forward, so the knee folds then and is nearly straight on the way back: at t = 0
    // the right shin is at 1.0 and the left at 0.25.
    p.a[kShinR] = {0.25f + 0.75f * std::max(0.0f, c), 0, 0};
    p.a[kShinL] = {0.25f + 0.75f * std::max(0.0f, -c), 0, 0};
    p.a[kArmR] = {0.7f * s, 0, 0.2f};
    p.a[kArmL] = {-0.7f * s, 0, -0.2f};
    p.a[kForeR] = {-0.7f, 0, 0};
    p.a[kForeL] = {-0.7f, 0, 0};
    p.a[kTail] = {0.3f, 0.4f * s, 0};
    if (gun) {
        p.a[kArmR] = {-1.2f + 0.1f * s, 0.2f, 0.05f};
        p.a[kArmL] = {-1.2f + 0.1f * s, -0.35f, -0.05f};
        p.a[kForeR] = {-0.35f, 0, 0};
        p.a[kForeL] = {-0.55f, 0, 0};
    }
    return p;
}

// A single action that does not loop. The leg movement serves both variants; with the blaster the
// arms and chest computed for the throw are replaced at the end.
HeroPose AttackPose(float t, bool gun) {
    HeroPose p = StandPose(0, false);
    // Wind up (0 - 0.4), throw (0.4 - 0.7), recover (0.7 - 1).
    float arm, fore, twist;
    // Each phase starts from the values the one before it aims at (arm 2.4 at t = 0.4, -1.7 at
    // 0.7). Change such a number in both branches, or the arm jumps between two frames.
    if (t < 0.4f) {
        float k = Ease(t / 0.4f);
        arm = Lerp(0.0f, 2.4f, k);
        fore = Lerp(-0.15f, -1.2f, k);
        twist = Lerp(0.0f, -0.45f, k);
    } else if (t < 0.7f) {
        float k = Ease((t - 0.4f) / 0.3f);
        arm = Lerp(2.4f, -1.7f, k);
        fore = Lerp(-1.2f, -0.1f, k);
        twist = Lerp(-0.45f, 0.4f, k);
    } else {
        float k = Ease((t - 0.7f) / 0.3f);
        arm = Lerp(-1.7f, 0.0f, k);
        fore = Lerp(-0.1f, -0.15f, k);
        twist = Lerp(0.4f, 0.0f, k);
    }
    p.a[kArmR] = {arm, 0, 0.25f};
    p.a[kForeR] = {fore, 0, 0};
    p.a[kChest] = {0.1f * Bump(t), twist, 0};
    p.a[kArmL] = {-0.5f * Bump(t), 0, -0.35f};
    p.a[kThighR] = {0.25f * Bump(t), 0, 0};
    p.a[kThighL] = {-0.35f * Bump(t), 0, 0};
    p.a[kShinL] = {0.3f * Bump(t), 0, 0};
    if (gun) {
        // Recoil of the blaster instead of a throw.
        float kick = Bump(t);
        // Both arms get the same kick on top of the holding pose, from -1.3 to -1.8 at t = 0.5 and
        // back, so the hands stay together on the weapon.
        p.a[kArmR] = {-1.3f - 0.5f * kick, 0.2f, 0.05f};
        p.a[kArmL] = {-1.3f - 0.5f * kick, -0.35f, -0.05f};
        p.a[kForeR] = {-0.3f + 0.25f * kick, 0, 0};
        p.a[kForeL] = {-0.5f + 0.25f * kick, 0, 0};
        p.a[kChest] = {-0.2f * kick, 0, 0};
    }
    return p;
}

// A flinch that grows to its full size at t = 0.5 and dies away again. With the blaster the arms
// keep the holding pose of StandPose and only the body recoils.
HeroPose PainPose(float t, bool gun) {
    HeroPose p = StandPose(0, gun);
    float k = Bump(t);
    p.a[kChest] = {-0.4f * k, 0.15f * k, 0};
    p.a[kHead] = {-0.5f * k, 0, 0.2f * k};
    p.a[kPelvis] = {-0.1f * k, 0, 0};
    p.root.z = -0.3f * k;
    if (!gun) {
        p.a[kArmR] = {-0.6f * k, 0, 0.15f + 1.0f * k};
        p.a[kArmL] = {-0.6f * k, 0, -0.15f - 1.0f * k};
    }
    p.a[kThighR] = {-0.2f * k, 0, 0};
    p.a[kShinR] = {0.4f * k, 0, 0};
    return p;
}

HeroPose DeathPose(float t, bool gun) {
    HeroPose p = StandPose(0, gun);
    float k = Ease(t);
    // The pelvis is the root bone, so this one angle, about 83 degrees at the end, lays the whole
    // body on its back. The root offset has to lower it at the same time, or it would lie in the
    // air at hip height.
    p.a[kPelvis] = {-1.45f * k, 0, 0};
    p.root = {0, -2.0f * k, -0.4f * k};
    p.a[kHead] = {-0.3f * k, 0.4f * k, 0};
    // Both arms are flung out with or without the blaster; only the forearms keep the bend that
    // StandPose gave them.
    p.a[kArmR] = {-0.3f * k, 0, 0.15f + 1.2f * k};
    p.a[kArmL] = {-0.3f * k, 0, -0.15f - 1.2f * k};
    p.a[kThighR] = {-0.5f * k, 0, 0.2f * k};
    p.a[kThighL] = {-0.2f * k, 0, -0.25f * k};
    p.a[kShinR] = {0.6f * k, 0, 0};
    return p;
}

HeroPose JumpPose(float t, bool gun) {
    // Crouch, push off, tuck in the air, reach for the ground.
    HeroPose p = StandPose(0, gun);
    // Three overlapping weights drive every joint: crouch falls from 1 to 0 by t = 0.2, tuck rises
    // and falls between 0.2 and 0.8, and reach grows from 0.75 to 1. For frame 77 of the plain set
    // t is 0.5, so tuck alone is 1 and the root is 0.3 up.
    float crouch = t < 0.2f ? 1.0f - t / 0.2f : 0.0f;
    float tuck = Bump((t - 0.2f) / 0.6f);
    float reach = t > 0.75f ? (t - 0.75f) / 0.25f : 0.0f;
    p.root.y = -0.6f * crouch + 0.3f * tuck;
    p.a[kThighR] = {-0.9f * crouch - 1.0f * tuck - 0.4f * reach, 0, 0.05f};
    p.a[kThighL] = {-0.9f * crouch - 0.8f * tuck - 0.4f * reach, 0, -0.05f};
    p.a[kShinR] = {1.3f * crouch + 1.4f * tuck + 0.3f * reach, 0, 0};
    p.a[kShinL] = {1.3f * crouch + 1.2f * tuck + 0.3f * reach, 0, 0};
    p.a[kChest] = {0.35f * crouch + 0.15f * tuck, 0, 0};
    if (!gun) {
        p.a[kArmR] = {0.6f * crouch - 2.4f * tuck, 0, 0.3f + 0.4f * tuck};
        p.a[kArmL] = {0.6f * crouch - 2.4f * tuck, 0, -0.3f - 0.4f * tuck};
    }
    p.a[kTail] = {0.6f * tuck, 0, 0};
    return p;
}

// Maps a frame number to a pose. The tests check upper bounds only and must stay in ascending
// order. The limits repeat the numbers of kHeroRanges by hand, so a changed range has to be
// changed here too.
HeroPose HeroFrame(int f) {
    // Runs from 0 at f0 to exactly 1 at f1, for actions that must reach their last pose. The
    // looping poses divide by the number of frames instead: run frame 49 gets 0.9, and frame 40
    // follows without a doubled pose.
    auto local = [](int f0, int f1, int f) { return f1 > f0 ? static_cast<float>(f - f0) / (f1 - f0) : 0.0f; };
    // Plain set.
    if (f <= 39) return StandPose(f / 40.0f, false);
    if (f <= 49) return RunPose((f - 40) / 10.0f, false);
    if (f <= 64) return AttackPose(local(50, 64, f), false);
    // The ends lie one frame outside the range, so that no frame is spent on the pose without a
    // flinch: frames 65 to 69 get 1/6 to 5/6, and the first already shows half the recoil.
    if (f <= 69) return PainPose(local(64, 70, f), false);
    if (f <= 73) return DeathPose(local(70, 73, f), false);
    if (f <= 80) return JumpPose(local(74, 80, f), false);
    // Frames 81 to 99 belong to no named range; they are filled with another standing cycle so
    // that the numbering up to the blaster set has no hole.
    if (f <= 99) return StandPose((f - 81) / 19.0f, false);
    // Set with the blaster.
    if (f <= 138) return StandPose((f - 100) / 39.0f, true);
    if (f <= 148) return RunPose((f - 139) / 10.0f, true);
    if (f <= 160) return AttackPose(local(149, 160, f), true);
    if (f == 161) return StandPose(0, true);
    if (f <= 168) return PainPose(local(161, 169, f), true);
    if (f <= 172) return DeathPose(local(169, 172, f), true);
    return JumpPose(local(173, 179, f), true);
}

CreatureAsset HeroAsset() {
    CreatureAsset a;
    a.modelPath = "Creatures/brakka.md2";
    a.texturePath = "Textures/vorlak.jpg";
    // These eight rectangles tile the skin without gaps. Each is painted further down with the
    // same pixel numbers, so moving one means changing both places.
    const UvRect fur = Region(0, 0, 128, 128), face = Region(128, 0, 256, 128), belly = Region(0, 128, 64, 192);
    const UvRect scarf = Region(64, 128, 128, 192), skin = Region(128, 128, 192, 192), ear = Region(192, 128, 256, 192);
    const UvRect furDark = Region(0, 192, 128, 256), scarfEnd = Region(128, 192, 256, 256);

    Rig rig;
    // The indices returned here must equal the HeroBone values. Each pivot sits at the joint where
    // the part turns, such as shoulder, elbow, hip or knee.
    int pelvis = rig.AddBone(-1, {0, 2.5f, 0});
    int chest = rig.AddBone(pelvis, {0, 2.9f, 0});
    int head = rig.AddBone(chest, {0, 4.7f, 0});
    int armR = rig.AddBone(chest, {1.1f, 4.35f, 0});
    int foreR = rig.AddBone(armR, {1.3f, 3.2f, 0});
    int armL = rig.AddBone(chest, {-1.1f, 4.35f, 0});
    int foreL = rig.AddBone(armL, {-1.3f, 3.2f, 0});
    int thighR = rig.AddBone(pelvis, {0.55f, 2.35f, 0});
    int shinR = rig.AddBone(thighR, {0.55f, 1.25f, 0});
    int thighL = rig.AddBone(pelvis, {-0.55f, 2.35f, 0});
    int shinL = rig.AddBone(thighL, {-0.55f, 1.25f, 0});
    int tail = rig.AddBone(pelvis, {0, 2.5f, -0.6f});

    const int seg = 10, rings = 6;
    rig.AddPart(pelvis, Ellipsoid({0, 2.55f, 0}, {0.95f, 0.62f, 0.72f}, seg, rings, fur));
    rig.AddPart(chest, Ellipsoid({0, 3.7f, 0.0f}, {1.1f, 1.05f, 0.82f}, seg, rings, fur));
    // The belly is a second ellipsoid pushed through the front of the chest: it reaches z = 0.42 +
    // 0.45 = 0.87 where the chest ends at 0.82. The face stands out of the head in the same way.
    rig.AddPart(chest, Ellipsoid({0, 3.55f, 0.42f}, {0.72f, 0.8f, 0.45f}, seg, rings, belly));
    rig.AddPart(chest, Ellipsoid({0, 4.62f, 0.02f}, {0.78f, 0.2f, 0.68f}, seg, 4, scarf));
    {
        // The end of the scarf hangs down the back.
        Mesh end = Frustum(0.13f, 0.17f, 3.5f, 4.55f, 6, scarfEnd, true);
        // The tapered piece is made around the vertical axis, then flattened in depth and moved
        // behind the back. It hangs on the chest bone, so it does not swing by itself.
        Transform(end, {1, 0.999f, 0.6f}, M3{}, V3{0.35f, 0, -0.8f});
        rig.AddPart(chest, end);
    }
    rig.AddPart(head, Ellipsoid({0, 5.35f, 0.0f}, {0.82f, 0.78f, 0.76f}, seg, rings, fur));
    rig.AddPart(head, Ellipsoid({0, 5.22f, 0.48f}, {0.58f, 0.52f, 0.38f}, seg, rings, face));
    rig.AddPart(head, Ellipsoid({0.8f, 5.42f, -0.02f}, {0.16f, 0.24f, 0.2f}, 6, 4, ear));
    rig.AddPart(head, Ellipsoid({-0.8f, 5.42f, -0.02f}, {0.16f, 0.24f, 0.2f}, 6, 4, ear));
    rig.AddPart(armR, Ellipsoid({1.22f, 3.78f, 0}, {0.33f, 0.72f, 0.33f}, 8, 5, fur));
    rig.AddPart(foreR, Ellipsoid({1.36f, 2.65f, 0}, {0.29f, 0.66f, 0.29f}, 8, 5, furDark));
    rig.AddPart(foreR, Ellipsoid({1.42f, 1.92f, 0.06f}, {0.3f, 0.3f, 0.26f}, 6, 4, skin));
    rig.AddPart(armL, Ellipsoid({-1.22f, 3.78f, 0}, {0.33f, 0.72f, 0.33f}, 8, 5, fur));
    rig.AddPart(foreL, Ellipsoid({-1.36f, 2.65f, 0}, {0.29f, 0.66f, 0.29f}, 8, 5, furDark));
    rig.AddPart(foreL, Ellipsoid({-1.42f, 1.92f, 0.06f}, {0.3f, 0.3f, 0.26f}, 6, 4, skin));
    rig.AddPart(thighR, Ellipsoid({0.55f, 1.82f, 0}, {0.4f, 0.66f, 0.42f}, 8, 5, fur));
    rig.AddPart(shinR, Ellipsoid({0.55f, 0.78f, 0}, {0.33f, 0.6f, 0.35f}, 8, 5, furDark));
    rig.AddPart(shinR, Ellipsoid({0.55f, 0.17f, 0.25f}, {0.34f, 0.17f, 0.52f}, 6, 4, skin));
    rig.AddPart(thighL, Ellipsoid({-0.55f, 1.82f, 0}, {0.4f, 0.66f, 0.42f}, 8, 5, fur));
    rig.AddPart(shinL, Ellipsoid({-0.55f, 0.78f, 0}, {0.33f, 0.6f, 0.35f}, 8, 5, furDark));
    rig.AddPart(shinL, Ellipsoid({-0.55f, 0.17f, 0.25f}, {0.34f, 0.17f, 0.52f}, 6, 4, skin));
    rig.AddPart(tail, Ellipsoid({0, 2.45f, -0.8f}, {0.22f, 0.22f, 0.3f}, 6, 4, furDark));

    a.model = Animate(
        rig, kHeroFrameCount,
        [](int f) {
            HeroPose hp = HeroFrame(f);
            RigPose rp;
            // Copies the array in HeroBone order; this is where bone names turn into plain
            // positions.
            rp.angles.assign(hp.a, hp.a + kHeroBones);
            rp.rootOffset = hp.root;
            return rp;
        },
        [](int f) { return FrameName(kHeroRanges, sizeof(kHeroRanges) / sizeof(kHeroRanges[0]), f); }, a.texturePath);

    // Skin.
    Image s(256, 256);
    // Within a rectangle the order of painting counts: the noise covers the whole area, so
    // strokes, stripes and features have to come after it.
    NoiseFill(s, 0, 0, 128, 128, MakeRgb(128, 98, 76), MakeRgb(176, 142, 112), 10, 4, 101);
    Strokes(s, 0, 0, 128, 128, MakeRgb(104, 78, 60), 500, 7, 0.2f, 1, 102);
    Strokes(s, 0, 0, 128, 128, MakeRgb(196, 166, 136), 250, 6, -0.2f, 1, 103);
    // Face: the front of the face ellipsoid is the middle of its rectangle.
    NoiseFill(s, 128, 0, 256, 128, MakeRgb(226, 156, 146), MakeRgb(240, 178, 168), 14, 3, 104);
    {
        // 192 is the middle of the face rectangle, 128 to 256. The eyes lie evenly at 13 pixels to
        // either side, while both pupils are moved one pixel the same way, so that the two eyes
        // look in one direction.
        float cx = 192, eyeY = 40;
        s.FillEllipse(cx - 13, eyeY, 9, 11, MakeRgb(255, 255, 255));
        s.FillEllipse(cx + 13, eyeY, 9, 11, MakeRgb(255, 255, 255));
        s.FillCircle(cx - 12, eyeY + 2, 5, MakeRgb(40, 24, 16));
        s.FillCircle(cx + 14, eyeY + 2, 5, MakeRgb(40, 24, 16));
        s.FillCircle(cx - 11, eyeY, 1.6f, MakeRgb(255, 255, 255));
        s.FillCircle(cx + 15, eyeY, 1.6f, MakeRgb(255, 255, 255));
        s.Line(cx - 24, eyeY - 16, cx - 5, eyeY - 13, 3, MakeRgb(90, 60, 44));
        s.Line(cx + 5, eyeY - 13, cx + 24, eyeY - 16, 3, MakeRgb(90, 60, 44));
        s.FillEllipse(cx - 4, 62, 2.5f, 2, MakeRgb(70, 40, 36));
        s.FillEllipse(cx + 4, 62, 2.5f, 2, MakeRgb(70, 40, 36));
        s.Line(cx - 14, 76, cx, 82, 2.5f, MakeRgb(120, 50, 50));
        s.Line(cx, 82, cx + 14, 76, 2.5f, MakeRgb(120, 50, 50));
        s.FillEllipse(cx - 26, 64, 8, 5, MakeRgb(246, 150, 150, 150));
        s.FillEllipse(cx + 26, 64, 8, 5, MakeRgb(246, 150, 150, 150));
    }
    NoiseFill(s, 0, 128, 64, 192, MakeRgb(226, 208, 180), MakeRgb(244, 230, 206), 8, 3, 105);
    NoiseFill(s, 64, 128, 128, 192, MakeRgb(176, 24, 30), MakeRgb(214, 44, 46), 5, 3, 106);
    for (int y = 128; y < 192; y += 8) s.FillRect(64, static_cast<float>(y), 128, y + 2.0f, MakeRgb(240, 220, 210));
    NoiseFill(s, 128, 128, 192, 192, MakeRgb(206, 144, 134), MakeRgb(230, 170, 160), 6, 3, 107);
    NoiseFill(s, 192, 128, 256, 192, MakeRgb(216, 150, 140), MakeRgb(170, 130, 104), 12, 2, 108);
    NoiseFill(s, 0, 192, 128, 256, MakeRgb(104, 78, 60), MakeRgb(146, 114, 88), 10, 4, 109);
    Strokes(s, 0, 192, 128, 256, MakeRgb(80, 58, 44), 400, 6, 0.1f, 1, 110);
    NoiseFill(s, 128, 192, 256, 256, MakeRgb(176, 24, 30), MakeRgb(214, 44, 46), 5, 3, 111);
    for (int y = 196; y < 256; y += 10) s.FillRect(128, static_cast<float>(y), 256, y + 3.0f, MakeRgb(240, 220, 210));
    a.skin = s;
    return a;
}

// ---------------------------------------------------------------------------
// The GrimVorlak: a hooded ghost of a monkey that floats, arms reaching out,
// its cloak trailing in three wavy pieces.

enum GrimBone { gBody, gHead, gArmR, gForeR, gArmL, gForeL, gTail1, gTail2, gTail3, kGrimBones };

// Frames 0 to 64 are a long drifting loop outside the named ranges, 65 to 69 a short loop that
// Stand and Pain both use, and 70 to 73 the death. The two loops fill in shared variables for the
// code at the end.
RigPose GrimPose(int f) {
    RigPose p;
    p.angles.assign(kGrimBones, V3{0, 0, 0});
    // Both loops set t, bob and sway before they are read; the death branch returns without using
    // the last two.
    float t, bob, reach = 0, sway;
    if (f <= 64) {
        t = f / 65.0f;
        bob = 0.25f * Wave(t * 2);
        sway = 0.3f * Wave(t);
        reach = 0.2f + 0.15f * Wave(t * 3);
    } else if (f <= 69) {
        t = (f - 65) / 5.0f;
        bob = 0.45f * Wave(t);
        sway = 0.2f * Wave(t + 0.25f);
        reach = 0.5f + 0.5f * Bump(t);
    } else {
        t = (f - 70) / 3.0f;
        float k = Ease(t);
        // The ghost shrinks to 0.4 of its size while it sinks and its arms spread. Joints not
        // named in this branch stay at zero.
        p.rootScale = 1.0f - 0.6f * k;
        p.rootOffset = {0, -1.5f * k, 0};
        p.angles[gBody] = {0.6f * k, 0, 0.4f * k};
        p.angles[gArmR] = {0, 0, 1.2f * k};
        p.angles[gArmL] = {0, 0, -1.2f * k};
        p.angles[gTail1] = {0.8f * k, 0, 0};
        return p;
    }
    p.rootOffset = {0, bob, 0};
    p.angles[gBody] = {0.1f, sway * 0.3f, 0};
    p.angles[gHead] = {0.05f * Wave(t * 2), sway, 0};
    // The reach decides how far the arms are lifted forward: 0.5 gives a pitch of -0.85, and 1
    // gives -1.4.
    p.angles[gArmR] = {-1.1f * reach - 0.3f, 0, 0.3f};
    p.angles[gArmL] = {-1.1f * reach - 0.3f + 0.2f * Wave(t * 2), 0, -0.3f};
    p.angles[gForeR] = {-0.4f * reach, 0, 0};
    p.angles[gForeL] = {-0.4f * reach, 0, 0};
    p.angles[gTail1] = {0.25f + 0.2f * Wave(t * 2), 0.2f * Wave(t), 0};
    // Each piece down the cloak swings wider (0.2, 0.3, 0.4) and with a shifted phase, and it also
    // inherits the turn of the piece above. Together this reads as a wave running to the tip.
    p.angles[gTail2] = {0.3f * Wave(t * 2 + 0.2f), 0.3f * Wave(t + 0.3f), 0};
    p.angles[gTail3] = {0.4f * Wave(t * 2 + 0.4f), 0.4f * Wave(t + 0.5f), 0};
    return p;
}

CreatureAsset GrimVorlakAsset() {
    CreatureAsset a;
    a.modelPath = "Creatures/grimvorlak.md2";
    // A PNG, unlike the other skins, because this one carries an alpha channel and JPEG has none.
    a.texturePath = "Textures/grimvorlak.png";
    const UvRect cloak = Region(0, 0, 128, 128), hood = Region(128, 0, 256, 128), hands = Region(0, 128, 128, 256);
    const UvRect rags = Region(128, 128, 256, 256);
    Rig rig;
    // Bones are added in the order of GrimBone, which GrimPose uses as indices.
    int body = rig.AddBone(-1, {0, 3.5f, 0});
    int head = rig.AddBone(body, {0, 5.0f, 0});
    int armR = rig.AddBone(body, {1.1f, 4.7f, 0});
    int foreR = rig.AddBone(armR, {1.3f, 3.5f, 0.1f});
    int armL = rig.AddBone(body, {-1.1f, 4.7f, 0});
    int foreL = rig.AddBone(armL, {-1.3f, 3.5f, 0.1f});
    int t1 = rig.AddBone(body, {0, 2.2f, 0});
    int t2 = rig.AddBone(t1, {0, 1.3f, -0.2f});
    int t3 = rig.AddBone(t2, {0, 0.5f, -0.4f});
    rig.AddPart(body, Lathe({{0.0f, 2.2f}, {1.2f, 2.3f}, {1.25f, 3.2f}, {1.05f, 4.4f}, {0.6f, 4.95f}, {0.0f, 5.05f}},
                            10, cloak, false, false));
    rig.AddPart(head, Ellipsoid({0, 5.7f, 0.0f}, {0.85f, 0.9f, 0.9f}, 10, 6, hood));
    for (int side : {1, -1}) {
        // Wide sleeves from the shoulder down to the elbow.
        Mesh sleeve = Frustum(0.3f, 0.44f, 3.45f, 4.8f, 6, cloak, true);
        // The sleeve is made around the vertical axis and then moved out to the shoulder at x =
        // 1.2 or -1.2. It follows the upper arm, while the hand follows the forearm.
        Transform(sleeve, {1, 1, 1}, M3{}, V3{1.2f * side, 0, 0});
        rig.AddPart(side > 0 ? armR : armL, sleeve);
    }
    rig.AddPart(foreR, Ellipsoid({1.35f, 2.9f, 0.1f}, {0.3f, 0.7f, 0.3f}, 6, 4, hands));
    rig.AddPart(foreL, Ellipsoid({-1.35f, 2.9f, 0.1f}, {0.3f, 0.7f, 0.3f}, 6, 4, hands));
    // The three pieces overlap in height (t1 from 1.3 to 2.3, t2 from 0.5 to 1.35, t3 up to 0.55),
    // which hides the joints when the pieces bend.
    rig.AddPart(t1, Frustum(0.7f, 1.15f, 1.3f, 2.3f, 8, rags, false));
    rig.AddPart(t2, Frustum(0.35f, 0.72f, 0.5f, 1.35f, 8, rags, false));
    rig.AddPart(t3, Lathe({{0.0f, -0.3f}, {0.2f, 0.0f}, {0.38f, 0.55f}}, 8, rags, false, false));
    a.model = Animate(
        rig, kGrimVorlakFrameCount, GrimPose,
        [](int f) { return FrameName(kGrimVorlakRanges, sizeof(kGrimVorlakRanges) / sizeof(kGrimVorlakRanges[0]), f); },
        a.texturePath);
    Image s(256, 256, MakeRgb(0, 0, 0, 255));
    NoiseFill(s, 0, 0, 128, 128, MakeRgb(40, 20, 60), MakeRgb(84, 52, 120), 12, 4, 201);
    Strokes(s, 0, 0, 128, 128, MakeRgb(120, 90, 170), 200, 14, 0.05f, 1, 202);
    NoiseFill(s, 128, 0, 256, 128, MakeRgb(30, 14, 46), MakeRgb(70, 40, 100), 12, 4, 203);
    // The face in the hood: glowing eyes in the dark.
    s.FillEllipse(192, 64, 30, 34, MakeRgb(8, 4, 14));
    s.FillEllipse(180, 58, 8, 5, MakeRgb(140, 255, 200));
    s.FillEllipse(204, 58, 8, 5, MakeRgb(140, 255, 200));
    s.FillEllipse(180, 58, 4, 2.5f, MakeRgb(240, 255, 250));
    s.FillEllipse(204, 58, 4, 2.5f, MakeRgb(240, 255, 250));
    s.Line(178, 80, 206, 80, 2, MakeRgb(100, 200, 160));
    NoiseFill(s, 0, 128, 128, 256, MakeRgb(120, 150, 140), MakeRgb(180, 210, 200), 8, 3, 204);
    NoiseFill(s, 128, 128, 256, 256, MakeRgb(30, 16, 48), MakeRgb(96, 70, 130), 6, 4, 205);
    Strokes(s, 128, 128, 256, 256, MakeRgb(150, 130, 200), 240, 18, 0, 1, 206);
    // Ghostly: the whole skin is partly transparent, the rags more so toward
    // their ends (the game draws this group with blending).
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Runs after all painting, since it replaces the alpha of every pixel and keeps the
            // colour. In the rags alpha falls by one per row, from 190 at y = 128 to 63 at y =
            // 255; the hood gets 225 and the rest 200.
            Rgba c = s.Get(x, y);
            int alpha = 200;
            if (x >= 128 && y >= 128) alpha = 190 - (y - 128);
            if (x >= 128 && y < 128) alpha = 225;
            c.a = static_cast<uint8_t>(std::clamp(alpha, 40, 255));
            s.Set(x, y, c);
        }
    a.skin = s;
    return a;
}

// ---------------------------------------------------------------------------
// The bots: walking robots on two legs. The RedBot is the bigger, spiked one.

enum BotBone { bHip, bTorso, bHead, bArmR, bArmL, bLegR, bFootR, bLegL, bFootL, bAntenna, kBotBones };

// Angles do not depend on how big the robot is, but offsets do, so size must be the scale that
// BotAsset gave the rig. Bones left unset keep zero, apart from the arms, which are held slightly
// away from the body.
RigPose BotPose(int f, float size) {
    RigPose p;
    p.angles.assign(kBotBones, V3{0, 0, 0});
    p.angles[bArmR] = {0, 0, 0.12f};
    p.angles[bArmL] = {0, 0, -0.12f};
    if (f <= 1) {
        // Standing: the antenna and head twitch between the two frames.
        p.angles[bAntenna] = {0.15f * (f == 0 ? 1.0f : -1.0f), 0, 0};
        p.angles[bHead] = {0, 0.08f * (f == 0 ? 1.0f : -1.0f), 0};
        return p;
    }
    if (f <= 9) {
        // Eight frames make one stride: frame 2 is at 1/8 and frame 9 at 1, where the legs are
        // back in the middle. Frame 1 is also the first of the Run range but takes the standing
        // pose above.
        float t = (f - 1) / 8.0f, s = Wave(t);
        p.rootOffset = {0, 0.15f * std::fabs(s) * size, 0};
        p.angles[bLegR] = {-0.6f * s, 0, 0};
        p.angles[bLegL] = {0.6f * s, 0, 0};
        // While a leg is forward its foot turns back by half the leg's angle: -0.6 and 0.3 leave
        // the sole tilted by 0.3 instead of 0.6.
        p.angles[bFootR] = {0.3f * std::max(0.0f, s), 0, 0};
        p.angles[bFootL] = {0.3f * std::max(0.0f, -s), 0, 0};
        p.angles[bArmR] = {0.5f * s, 0, 0.12f};
        p.angles[bArmL] = {-0.5f * s, 0, -0.12f};
        p.angles[bTorso] = {0.12f, 0.15f * s, 0};
        p.angles[bAntenna] = {0.3f * s, 0, 0};
        return p;
    }
    if (f <= 13) {
        // Punch with the right arm.
        float t = (f - 10) / 3.0f, k = Bump(t);
        p.angles[bArmR] = {-1.5f * k, 0, 0.12f};
        p.angles[bTorso] = {0.1f * k, -0.4f * k, 0};
        p.angles[bArmL] = {0.4f * k, 0, -0.12f};
        p.angles[bLegL] = {-0.3f * k, 0, 0};
        return p;
    }
    if (f <= 20) {
        // Jolted: the torso shakes and the head rattles.
        float t = (f - 14) / 6.0f, k = 1.0f - t;
        // The sign changes with every frame while k falls to zero. The torso rolls by 0.22 at
        // frame 14 and by -0.18 at frame 15, and it is upright again at frame 20.
        float flip = (f % 2 == 0) ? 1.0f : -1.0f;
        p.angles[bTorso] = {-0.25f * k, 0, 0.22f * k * flip};
        p.angles[bHead] = {0.3f * k * flip, 0.4f * k * flip, 0.2f * k};
        p.angles[bArmR] = {-0.8f * k, 0, 0.12f + 0.6f * k};
        p.angles[bArmL] = {-0.8f * k, 0, -0.12f - 0.6f * k};
        p.angles[bAntenna] = {0.6f * k * flip, 0, 0};
        return p;
    }
    // Dying (21 - 28): topples forward; lying (28 - 29) with a last twitch.
    float t = Clamp((f - 21) / 7.0f, 0.0f, 1.0f), k = Ease(t);
    p.angles[bHip] = {1.45f * k, 0, 0.1f * k};
    p.rootOffset = {0, -2.2f * size * k, 0.4f * size * k};
    p.angles[bHead] = {0.4f * k, 0.3f * k, 0};
    p.angles[bArmR] = {-1.2f * k, 0, 0.12f + 0.5f * k};
    p.angles[bArmL] = {-1.0f * k, 0, -0.12f - 0.7f * k};
    p.angles[bLegR] = {-0.3f * k, 0, 0};
    p.angles[bAntenna] = {f == 29 ? -0.9f : 0.5f * k, 0, 0};
    if (f == 29) p.angles[bArmL].x += 0.35f;
    return p;
}

// One builder for both robots: the flag chooses the paths, the scale, the spikes and the colours,
// while bones, parts and atlas layout are shared. A change to the body therefore shows on both.
CreatureAsset BotAsset(bool red) {
    CreatureAsset a;
    a.modelPath = red ? "Creatures/redbot.md2" : "Creatures/bluebot.md2";
    a.texturePath = red ? "Textures/redbot.jpg" : "Textures/bluebot.jpg";
    const float s = red ? 1.3f : 1.0f;  // the RedBot is bigger
    const UvRect panel = Region(0, 0, 128, 128), face = Region(128, 0, 256, 128), joint = Region(0, 128, 128, 256);
    const UvRect trim = Region(128, 128, 256, 256);
    Rig rig;
    // Follows the order of BotBone. Every pivot and corner is multiplied by s, which keeps the
    // proportions and leaves joints and boxes aligned at either size.
    int hip = rig.AddBone(-1, V3{0, 1.9f, 0} * s);
    int torso = rig.AddBone(hip, V3{0, 2.1f, 0} * s);
    int head = rig.AddBone(torso, V3{0, 3.6f, 0} * s);
    int armR = rig.AddBone(torso, V3{1.15f, 3.2f, 0} * s);
    int armL = rig.AddBone(torso, V3{-1.15f, 3.2f, 0} * s);
    int legR = rig.AddBone(hip, V3{0.5f, 1.8f, 0} * s);
    int footR = rig.AddBone(legR, V3{0.5f, 0.5f, 0} * s);
    int legL = rig.AddBone(hip, V3{-0.5f, 1.8f, 0} * s);
    int footL = rig.AddBone(legL, V3{-0.5f, 0.5f, 0} * s);
    int antenna = rig.AddBone(head, V3{0.3f, 4.5f, 0} * s);
    auto box = [&](int bone, V3 mn, V3 mx, const UvRect& r) { rig.AddPart(bone, Box(mn * s, mx * s, r)); };
    auto faceBox = [&](int bone, V3 mn, V3 mx) {
        // The front (+z) face shows the visor; the others are panels.
        rig.AddPart(bone, Box(mn * s, mx * s, std::array<UvRect, 6>{panel, panel, panel, panel, face, panel}));
    };
    box(hip, {-0.9f, 1.6f, -0.55f}, {0.9f, 2.15f, 0.55f}, joint);
    box(torso, {-1.0f, 2.1f, -0.7f}, {1.0f, 3.5f, 0.7f}, panel);
    // The plate starts at z = 0.69, just inside the torso's front at 0.7, so no gap shows behind
    // it.
    box(torso, {-0.6f, 2.4f, 0.69f}, {0.6f, 3.2f, 0.85f}, trim);
    faceBox(head, {-0.62f, 3.55f, -0.55f}, {0.62f, 4.45f, 0.6f});
    box(armR, {1.0f, 2.0f, -0.28f}, {1.45f, 3.35f, 0.28f}, joint);
    box(armR, {1.02f, 1.55f, -0.32f}, {1.5f, 2.05f, 0.36f}, trim);
    box(armL, {-1.45f, 2.0f, -0.28f}, {-1.0f, 3.35f, 0.28f}, joint);
    box(armL, {-1.5f, 1.55f, -0.32f}, {-1.02f, 2.05f, 0.36f}, trim);
    box(legR, {0.25f, 0.5f, -0.28f}, {0.78f, 1.8f, 0.28f}, joint);
    box(footR, {0.2f, 0.0f, -0.35f}, {0.82f, 0.5f, 0.6f}, trim);
    box(legL, {-0.78f, 0.5f, -0.28f}, {-0.25f, 1.8f, 0.28f}, joint);
    box(footL, {-0.82f, 0.0f, -0.35f}, {-0.2f, 0.5f, 0.6f}, trim);
    {
        Mesh stick = Frustum(0.06f * s, 0.04f * s, 4.45f * s, 5.1f * s, 5, trim, true);
        Transform(stick, {1, 1, 1}, M3{}, V3{0.3f, 0, 0} * s);
        rig.AddPart(antenna, stick);
        rig.AddPart(antenna, Ellipsoid(V3{0.3f, 5.15f, 0} * s, V3{0.14f, 0.14f, 0.14f} * s, 6, 4, face));
    }
    if (red) {
        // Shoulder spikes and a crest.
        for (float side : {1.0f, -1.0f}) {
            Mesh spike = Frustum(0.25f * s, 0.0f, 0, 0.8f * s, 6, trim, true);
            // The spike is made at the origin so that it tilts about its own base, and only then
            // moved to the shoulder. The side flips both the tilt and the position; the spikes sit
            // on the arm bones and swing with them.
            Transform(spike, {1, 1, 1}, RotZ(-0.5f * side), V3{1.2f * side, 3.4f, 0} * s);
            rig.AddPart(side > 0 ? armR : armL, spike);
        }
        Mesh crest = Frustum(0.2f * s, 0.0f, 0, 0.55f * s, 6, trim, true);
        Transform(crest, {1, 1, 1}, M3{}, V3{-0.25f, 4.45f, 0} * s);
        rig.AddPart(head, crest);
    }
    // The scale is captured by value and passed on, so that the bobbing and the fall grow with the
    // model.
    a.model = Animate(
        rig, kBotFrameCount, [s](int f) { return BotPose(f, s); },
        [](int f) { return FrameName(kBotRanges, sizeof(kBotRanges) / sizeof(kBotRanges[0]), f); }, a.texturePath);
    Image img(256, 256);
    Rgba base = red ? MakeRgb(170, 34, 30) : MakeRgb(40, 92, 190);
    Rgba light = red ? MakeRgb(220, 70, 56) : MakeRgb(90, 150, 235);
    NoiseFill(img, 0, 0, 128, 128, base, light, 20, 3, red ? 301 : 311);
    for (int k = 0; k < 4; ++k) {
        // Four upright frames side by side, the first from x = 6 to 30 and the last from 96 to
        // 120, all within the panel rectangle.
        img.StrokeRoundRect(6 + k * 30.0f, 6, 30 + k * 30.0f, 122, 3, 2, Scale(base, 0.6f));
    }
    for (int y = 14; y < 128; y += 28)
        for (int x = 14; x < 128; x += 30)
            img.FillCircle(static_cast<float>(x), static_cast<float>(y), 2.2f, MakeRgb(200, 200, 210));
    NoiseFill(img, 128, 0, 256, 128, Scale(base, 0.7f), base, 20, 2, red ? 302 : 312);
    Rgba eye = red ? MakeRgb(255, 220, 40) : MakeRgb(120, 255, 250);
    img.FillRoundRect(142, 30, 242, 70, 14, MakeRgb(20, 20, 28));
    img.FillEllipse(172, 50, 12, 9, eye);
    img.FillEllipse(212, 50, 12, 9, eye);
    img.FillEllipse(172, 50, 5, 4, MakeRgb(255, 255, 255));
    img.FillEllipse(212, 50, 5, 4, MakeRgb(255, 255, 255));
    for (int x = 150; x < 236; x += 10) img.FillRect(static_cast<float>(x), 88, x + 6.0f, 104, MakeRgb(60, 60, 70));
    NoiseFill(img, 0, 128, 128, 256, MakeRgb(70, 72, 80), MakeRgb(130, 132, 140), 6, 3, red ? 303 : 313);
    for (int y = 136; y < 256; y += 16) img.FillRect(0, static_cast<float>(y), 128, y + 3.0f, MakeRgb(50, 50, 56));
    NoiseFill(img, 128, 128, 256, 256, MakeRgb(200, 180, 60), MakeRgb(240, 220, 110), 10, 2, red ? 304 : 314);
    for (int k = -8; k < 8; ++k) img.Line(128 + k * 20.0f, 256, 128 + k * 20.0f + 128, 128, 7, MakeRgb(30, 30, 34));
    a.skin = img;
    return a;
}

// ---------------------------------------------------------------------------
// The spider: body, abdomen and eight legs of two segments.

CreatureAsset SpiderAsset() {
    CreatureAsset a;
    a.modelPath = "Creatures/spider.md2";
    a.texturePath = "Textures/spider.jpg";
    const UvRect body = Region(0, 0, 128, 128), abdomen = Region(128, 0, 256, 128), leg = Region(0, 128, 256, 256);
    Rig rig;
    int root = rig.AddBone(-1, {0, 1.6f, 0});
    rig.AddPart(root, Ellipsoid({0, 1.6f, 0.7f}, {1.0f, 0.75f, 1.0f}, 10, 6, body));
    rig.AddPart(root, Ellipsoid({0, 1.9f, -1.3f}, {1.35f, 1.05f, 1.5f}, 10, 6, abdomen));
    // Fangs.
    for (float side : {0.3f, -0.3f}) {
        Mesh fang = Frustum(0.12f, 0.0f, 0, 0.5f, 5, leg, true);
        Transform(fang, {1, 1, 1}, RotX(2.6f), V3{side, 1.3f, 1.55f});
        rig.AddPart(root, fang);
    }
    std::vector<int> upper, lower;
    for (int i = 0; i < 8; ++i) {
        float side = i < 4 ? 1.0f : -1.0f;
        // Legs 0 to 3 stand on the +x side and 4 to 7 on the other, each row from front to back at
        // z = 1.2, 0.65, 0.1 and -0.45.
        float z = 1.2f - 0.55f * (i % 4);
        V3 hipP{0.8f * side, 1.6f, z};
        // Knees and feet fan out from z = 0.4: the front leg goes from 1.2 at the hip to 1.6 at
        // the knee and 1.92 at the foot, while the rear one bends backward. The knee is higher
        // than the hip, which gives the arched leg.
        V3 kneeP{2.4f * side, 2.6f, z + (z - 0.4f) * 0.5f};
        V3 footP{3.4f * side, 0.0f, z + (z - 0.4f) * 0.9f};
        int up = rig.AddBone(root, hipP);
        int lo = rig.AddBone(up, kneeP);
        rig.AddPart(up, Tube({hipP, (hipP + kneeP) * 0.5f + V3{0, 0.1f, 0}, kneeP}, {0.2f, 0.18f, 0.15f}, 5, leg));
        // The last radius is zero, so the leg ends in a point on the ground.
        rig.AddPart(lo, Tube({kneeP, (kneeP + footP) * 0.5f, footP}, {0.15f, 0.12f, 0.0f}, 5, leg));
        upper.push_back(up);
        lower.push_back(lo);
    }
    a.model = Animate(
        rig, kSpiderFrameCount,
        [upper, lower](int f) {
            RigPose p;
            // The root and two bones for each of the eight legs. The full size is needed because
            // the loop below writes by bone index.
            p.angles.assign(1 + 16, V3{0, 0, 0});
            float t = f / 10.0f;
            p.rootOffset = {0, 0.08f * Wave(t * 2), 0};
            for (int i = 0; i < 8; ++i) {
                // Alternating tetrapod gait: legs 0, 2, 5, 7 against 1, 3, 4, 6.
                bool groupA = (i == 0 || i == 2 || i == 5 || i == 7);
                // Half a turn of difference gives the two groups opposite signs, so one sweeps
                // forward as the other sweeps back. Multiplying by side mirrors the turn, and the
                // left and right legs of a group move the same way along the body.
                float ph = Wave(t + (groupA ? 0.0f : 0.5f));
                float side = i < 4 ? 1.0f : -1.0f;
                p.angles[static_cast<size_t>(upper[static_cast<size_t>(i)])] = {0, 0.35f * ph * side,
                                                                                0.15f * std::max(0.0f, ph) * side};
                p.angles[static_cast<size_t>(lower[static_cast<size_t>(i)])] = {0, 0, -0.1f * ph * side};
            }
            return p;
        },
        [](int f) { return FrameName(kSpiderRanges, 1, f); }, a.texturePath);
    Image s(256, 256);
    NoiseFill(s, 0, 0, 128, 128, MakeRgb(24, 20, 22), MakeRgb(70, 56, 52), 8, 4, 401);
    Strokes(s, 0, 0, 128, 128, MakeRgb(110, 96, 86), 400, 5, 0.3f, 1, 402);
    // Eyes at the front of the body.
    for (int k = 0; k < 4; ++k) {
        float x = 64 + (k - 1.5f) * 10;
        s.FillCircle(x, 36 + (k % 2) * 4.0f, 4, MakeRgb(200, 20, 20));
        s.FillCircle(x + 1, 35 + (k % 2) * 4.0f, 1.3f, MakeRgb(255, 220, 220));
    }
    NoiseFill(s, 128, 0, 256, 128, MakeRgb(30, 24, 28), MakeRgb(80, 60, 60), 10, 4, 403);
    // A red hourglass on the back.
    s.FillPolygon({170, 40, 214, 40, 198, 64, 214, 88, 170, 88, 186, 64}, MakeRgb(210, 30, 30));
    NoiseFill(s, 0, 128, 256, 256, MakeRgb(30, 26, 26), MakeRgb(76, 62, 58), 6, 3, 404);
    for (int y = 140; y < 256; y += 24) s.FillRect(0, static_cast<float>(y), 256, y + 5.0f, MakeRgb(140, 40, 36));
    a.skin = s;
    return a;
}

}  // namespace

CreatureAsset BuildHero() {
    return HeroAsset();
}
CreatureAsset BuildGrimVorlak() {
    return GrimVorlakAsset();
}
CreatureAsset BuildBlueBot() {
    return BotAsset(false);
}
CreatureAsset BuildRedBot() {
    return BotAsset(true);
}
CreatureAsset BuildSpider() {
    return SpiderAsset();
}

// Builds everything anew on each call; the order here is the order of the returned vector.
std::vector<CreatureAsset> BuildCreatures() {
    return {BuildHero(), BuildGrimVorlak(), BuildBlueBot(), BuildRedBot(), BuildSpider()};
}

// Half the height of frame 0 alone, so a jump or a fall in later frames does not count. Animate
// centres that frame, which makes this also the distance from the origin down to the lowest
// vertex. A model without frames or vertices throws std::out_of_range through at().
float HalfHeight(const Md2Model& m) {
    float lo = m.frames.at(0).at(0).y, hi = lo;
    for (const V3& p : m.frames[0]) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    return (hi - lo) / 2;
}

}  // namespace content
