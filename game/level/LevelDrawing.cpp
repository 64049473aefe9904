// The level object drawing pass: LevelWorld::Draw.
#include "game/level/LevelDrawing.h"

#include <cmath>

#include "game/level/LevelWorld.h"
#include "game/shell/ShellState.h"

namespace {

// Entity::Scale rebuilds the entity's convex hull from its scaled vertices.
// A drawn mesh keeps the uniform scale it was built with, so the hull it
// would rebuild every frame is the one it has: scale only when the factors
// differ.
void ScaleOnce(Entity* mesh, float s) {
    const Vec3 f = mesh->ScaleFactors;
    if (f.x != s || f.y != s || f.z != s) mesh->Scale(s, s, s);
}

// Goals and walls are never drawn, nor a banana already taken.
bool HasNothingToDraw(const WorldObject* object) {
    return !object->mesh || object->kind == ObjectKind::Goal || object->kind == ObjectKind::Wall ||
           (!object->body && object->kind == ObjectKind::BananaTaken);
}

// Draws one object; false when its draw call failed.
bool DrawObject(WorldObject* object) {
    if (HasNothingToDraw(object)) return true;
    Entity* mesh = object->mesh;
    if (Entity* body = object->body) {
        // An MD2 model: its drawn mesh is brought to the body for the draw,
        // then parked far below the level until the next frame.
        object->position = body->Position;
        const float s = object->modelScale;
        mesh->ResetTransform();
        ScaleOnce(mesh, s);
        mesh->Rotate(object->rotation.x, object->rotation.y, object->rotation.z);
        mesh->Translate(object->position.x, object->position.y, object->position.z);
        const bool ok = mesh->Draw();
        mesh->ResetTransform();
        mesh->Translate(0.0f, MeshParkHeight, 0.0f);
        return ok;
    }
    object->position = mesh->Position;
    return mesh->DrawWithTransparency();
}

// Draws a creature group: upright joint and unfrozen body, group colour, draw.
bool DrawCreatures(CreatureGroup* group, float red, float green, float blue) {
    bool ok = true;
    for (WorldObject* object : group->objects) {
        if (!object) continue;
        if (Entity* body = object->body) {
            EnsureUprightJoint(body);
            body->SetFrozen(false);
        }
        if (Entity* mesh = object->mesh) {
            mesh->SetGroupDiffuse("default", red, green, blue);
            mesh->SetGroupAmbient("default", red, green, blue);
        }
        if (!DrawObject(object)) ok = false;
    }
    return ok;
}

float Distance(float ax, float ay, float az, Vec3 b) {
    const float dx = b.x - ax, dy = b.y - ay, dz = b.z - az;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void EnsureUprightJoint(Entity* body) {
    if (!body || body->GetUserFlag()) return;
    body->CreateUpVector(Vec3{0.0f, 1.0f, 0.0f});
    body->SetUserFlag(true);
}

bool LevelWorld::Draw(uint32_t cullGroup, bool hideHeroGroup, bool flash, float eyeX, float eyeY, float eyeZ,
                      float maxDistance) {
    bool result = true;
    // Every GrimVorlak group is drawn after all others, blended and unfogged.
    CreatureGroup* grimGroups[kMaxCreatureGroups] = {};
    int grimCount = 0;
    Scene* scene = GameScene;

    for (int i = 0; i < kMaxObjectGroups; ++i) {
        if (ObjectGroup* group = objectGroups[i]) {
            group->drawer->BindTexture(static_cast<int>(group->index) + kObjectTextureBase);
            bool ok = true;
            for (WorldObject* object : group->objects) {
                if (!object) continue;
                if (static_cast<uint32_t>(i) == cullGroup) {
                    if (HasNothingToDraw(object)) continue;  // no distance or ray needed
                    const Vec3 p = (object->body ? object->body : object->mesh)->Position;
                    const float d = Distance(eyeX, eyeY, eyeZ, p);
                    if (!(d < maxDistance)) continue;
                    if (d >= BananaRayDistance && scene) {
                        const double f = scene->RayCast(nullptr, Vec3{eyeX, eyeY, eyeZ}, p);
                        if (f < ClearRayFraction) continue;  // something static lies between
                    }
                } else if (object->kind == ObjectKind::Car && object->mesh) {
                    object->mesh->SetFrozen(false);
                }
                if (!DrawObject(object)) ok = false;
            }
            group->drawer->UnbindTexture();
            if (!ok) result = false;
        }
        if (CreatureGroup* group = creatureGroups[i]) {
            if (group->kind == CreatureKind::GrimVorlak) {
                grimGroups[grimCount++] = group;
                continue;
            }
            if (group->kind == CreatureKind::Hero && hideHeroGroup) continue;
            const bool red = group->kind == CreatureKind::Hero && flash;
            group->drawer->BindTexture(static_cast<int>(group->index) + kCreatureTextureBase);
            const bool ok = DrawCreatures(group, 1.0f, red ? 0.0f : 1.0f, red ? 0.0f : 1.0f);
            group->drawer->UnbindTexture();
            if (!ok) result = false;
        }
    }

    if (grimCount > 0) {
        Renderer* r = GameRenderer;
        if (r) {
            r->SetBlending(true);
            r->SetFog(false, 0, 0.0f, 0.0f, 0.0f, 0);
        }
        for (int g = 0; g < grimCount; ++g) {
            CreatureGroup* group = grimGroups[g];
            group->drawer->BindTexture(static_cast<int>(group->index) + kCreatureTextureBase);
            DrawCreatures(group, 1.0f, 1.0f, 1.0f);  // failures here do not count
            group->drawer->UnbindTexture();
        }
        if (r) r->SetBlending(false);
    }
    return result;
}
