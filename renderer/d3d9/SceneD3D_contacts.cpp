// SceneD3D: contact watching by id and the three contact callbacks.
#include <algorithm>
#include <cstdint>
#include <new>

#include "EntityD3D.h"
#include "LevelMeshD3D.h"
#include "SceneD3D.h"

namespace scene {

// Matches the bodies Newton reports as touching against watches registered under integer ids, and
// keeps the outcome for later polling. WatchContact and WatchLevelContact append watches to a list
// per id. During a step the begin callback finds pair watches, the process callback finds level
// watches by face attribute and measures points, and the end callback copies the current watch
// into the record of its id. Flags latch a touch until reset. The tables and the current contact
// are function-local statics, so scenes share them, and watches hold borrowed pointers that must
// be forgotten before an entity or mesh is deleted.
ContactWatchTables& Contacts() {
    static ContactWatchTables tables{};
    return tables;
}

ContactCurrentState& CurrentContact() {
    static ContactCurrentState state;
    return state;
}

namespace {

bool ValidId(int id) {
    return id >= 0 && id < kContactIdCount;
}

// Keeps the vector sorted and free of duplicates: adding 5 to {2, 7} gives {2, 5, 7}, and adding
// it again changes nothing. The forget functions rely on this order when they erase an id through
// lower_bound. The insert can throw bad_alloc, which the callers catch.
void AddId(std::vector<int>& ids, int id) {
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) ids.insert(it, id);
}

// Frees the record and the watches of one id and lowers its flag. The id list, the pair index and
// the current watch are left alone, so the caller must clear or invalidate them, or they keep
// pointers to deleted watches.
void FreePairId(int id) {
    ContactWatchTables& t = Contacts();
    delete t.pairRecords[id];
    t.pairRecords[id] = nullptr;
    for (ContactWatch* w = t.pairLists[id]; w;) {
        ContactWatch* next = w->next;
        delete w;
        w = next;
    }
    t.pairLists[id] = nullptr;
    t.pairFlags[id] = 0;
}

void FreeLevelId(int id) {
    ContactWatchTables& t = Contacts();
    delete t.levelRecords[id];
    t.levelRecords[id] = nullptr;
    for (LevelContactWatch* w = t.levelLists[id]; w;) {
        LevelContactWatch* next = w->next;
        delete w;
        w = next;
    }
    t.levelLists[id] = nullptr;
    t.levelFlags[id] = 0;
}

// Records are allocated on first use, so an id that never matched has none. Returns null when
// memory runs out, which CopyToRecord and MatchPairWatch tolerate.
ContactRecord* RecordOf(ContactRecord** slot) {
    if (!*slot) *slot = new (std::nothrow) ContactRecord{};
    return *slot;
}

template <typename Watch>
void CopyToRecord(const Watch* w, ContactRecord* r) {
    if (!r) return;
    r->position = w->position;
    r->normal = w->normal;
    r->tangent = w->tangent;
    r->normalSpeed = w->normalSpeed;
    r->tangentSpeed = w->tangentSpeed;
}

// The normal-speed and tangent rules shared by pair and level watches.
template <typename Watch>
void TakePoint(Watch* w, const NewtonMaterial* material, const NewtonContact* contact) {
    const float s = NewtonMaterialGetContactNormalSpeed(material, contact);
    // Position and normal follow the fastest approach since the match zeroed the speed: for normal
    // speeds 2, 5, 3 they stay with the second point. The tangent below is overwritten by each
    // point, so there the last one counts.
    if (s > w->normalSpeed) {
        dFloat p[3], n[3];
        NewtonMaterialGetContactPositionAndNormal(material, p, n);
        w->normalSpeed = s;
        w->position = Vec3{p[0], p[1], p[2]};
        w->normal = Vec3{n[0], n[1], n[2]};
    }
    const float t0 = NewtonMaterialGetContactTangentSpeed(material, contact, 0);
    const float t1 = NewtonMaterialGetContactTangentSpeed(material, contact, 1);
    dFloat d0[3], d1[3];
    NewtonMaterialGetContactTangentDirections(material, d0, d1);
    if (t1 > t0) {
        w->tangentSpeed = t1;
        w->tangent = Vec3{d1[0], d1[1], d1[2]};
    } else {
        w->tangentSpeed = t0;
        w->tangent = Vec3{d0[0], d0[1], d0[2]};
    }
}

int IndexOf(const Entity* e) {
    return static_cast<const EntityD3D*>(e)->index;
}

// The smaller index fills the high half and the larger one the low half, so the order of the
// bodies does not matter: (7, 3) and (3, 7) both give (3 << 32) | 7.
uint64_t PairKey(int i0, int i1) {
    const uint32_t lo = static_cast<uint32_t>(std::min(i0, i1));
    const uint32_t hi = static_cast<uint32_t>(std::max(i0, i1));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

bool KeyLess(const ContactPairEntry& x, const ContactPairEntry& y) {
    return x.key < y.key;
}

// Rebuilds the lookup of pair watches by entity indices; false when memory
// runs out (the callback then walks the lists).
bool BuildPairIndex(ContactWatchTables& t) {
    try {
        t.pairIndex.clear();
        t.pairIndexWaiting.clear();
        for (int id : t.pairIds) {
            for (ContactWatch* w = t.pairLists[id]; w; w = w->next) {
                const int a = IndexOf(w->a), b = IndexOf(w->b);
                const ContactPairEntry entry{PairKey(a, b), w, id};
                t.pairIndex.push_back(entry);
                // A negative index means the entity is not in the table yet. Its key will change
                // when it enters, so the entry is remembered for PairIndexReady to recheck.
                if (a < 0 || b < 0) t.pairIndexWaiting.push_back(entry);
            }
        }
    } catch (const std::bad_alloc&) {
        // The stale flag is still set on this path, so the next begin callback tries the build
        // again.
        t.pairIndex.clear();
        t.pairIndexWaiting.clear();
        return false;
    }
    // Stable: the entries of one key keep the order of the lists.
    std::stable_sort(t.pairIndex.begin(), t.pairIndex.end(), KeyLess);
    t.pairIndexStale = false;
    return true;
}

// The lookup is current: built since the last change of the lists, and no
// waiting entity has entered the table since.
bool PairIndexReady(ContactWatchTables& t) {
    // The waiting entries are read only while the index is current, because a stale one may still
    // point to watches that have been deleted.
    if (!t.pairIndexStale) {
        for (const ContactPairEntry& e : t.pairIndexWaiting) {
            if (PairKey(IndexOf(e.watch->a), IndexOf(e.watch->b)) != e.key) {
                t.pairIndexStale = true;
                break;
            }
        }
    }
    return !t.pairIndexStale || BuildPairIndex(t);
}

// A pair watch of id matched by the touching pair: latched, made current,
// and its record given the watch's indices.
void MatchPairWatch(ContactWatchTables& t, ContactCurrentState& cur, ContactWatch* w, int id, int a, int b) {
    // Zeroed speeds make a new touch start its maximum afresh. When several watches match one
    // pair, each latches its flag, but the last one stays current and it alone collects the
    // contact points.
    w->normalSpeed = 0;
    w->tangentSpeed = 0;
    t.pairFlags[id] = 1;
    cur.pairWatch = w;
    cur.pairId = id;
    if (ContactRecord* r = RecordOf(&t.pairRecords[id])) {
        // The indices follow the order of the watch, not that of the bodies: a watch on (7, 3)
        // records indexA 7 even if Newton reports 3 first.
        r->indexA = a;
        r->indexB = b;
    }
}

bool SamePair(int a, int b, int i0, int i1) {
    return (a == i0 && b == i1) || (a == i1 && b == i0);
}

}  // namespace

void ClearContactTables() {
    ContactWatchTables& t = Contacts();
    for (int id = 0; id < kContactIdCount; ++id) {
        FreeLevelId(id);
        FreePairId(id);
    }
    t.pairIds.clear();
    t.levelIds.clear();
    t.pairIndex.clear();
    t.pairIndexWaiting.clear();
    t.pairIndexStale = true;
    // The current state may point to a watch just freed, so it is reset together with the tables.
    CurrentContact() = ContactCurrentState();
}

// Unlinks and deletes the pair and level watches that name the entity, whichever side it is on.
// Flags and records of the ids stay, so a touch already latched can still be read afterwards.
void ForgetWatchesOf(const Entity* entity) {
    if (!entity) return;
    ContactWatchTables& t = Contacts();
    ContactCurrentState& cur = CurrentContact();
    t.pairIndexStale = true;
    // The loop runs over a copy because it erases ids from the original when their list becomes
    // empty.
    for (int id : std::vector<int>(t.pairIds)) {
        // Walking by the address of the link lets a watch be unlinked the same way at the head or
        // in the middle. After a removal the link already points to the next watch, so it is not
        // advanced.
        for (ContactWatch** at = &t.pairLists[id]; *at;) {
            ContactWatch* w = *at;
            if (w->a != entity && w->b != entity) {
                at = &w->next;
                continue;
            }
            *at = w->next;
            if (cur.pairWatch == w) cur.pairWatch = nullptr;
            delete w;
        }
        if (!t.pairLists[id]) t.pairIds.erase(std::lower_bound(t.pairIds.begin(), t.pairIds.end(), id));
    }
    for (int id : std::vector<int>(t.levelIds)) {
        for (LevelContactWatch** at = &t.levelLists[id]; *at;) {
            LevelContactWatch* w = *at;
            if (w->entity != entity) {
                at = &w->next;
                continue;
            }
            *at = w->next;
            if (cur.levelWatch == w) cur.levelWatch = nullptr;
            delete w;
        }
        if (!t.levelLists[id]) t.levelIds.erase(std::lower_bound(t.levelIds.begin(), t.levelIds.end(), id));
    }
    if (cur.levelEntity == entity) cur.levelEntity = nullptr;
}

// Level counterpart of ForgetWatchesOf. The pair index stays valid, since level watches are not
// part of it.
void ForgetWatchesOfMesh(const LevelMesh* mesh) {
    if (!mesh) return;
    ContactWatchTables& t = Contacts();
    ContactCurrentState& cur = CurrentContact();
    for (int id : std::vector<int>(t.levelIds)) {
        for (LevelContactWatch** at = &t.levelLists[id]; *at;) {
            LevelContactWatch* w = *at;
            if (w->mesh != mesh) {
                at = &w->next;
                continue;
            }
            *at = w->next;
            if (cur.levelWatch == w) cur.levelWatch = nullptr;
            delete w;
        }
        if (!t.levelLists[id]) t.levelIds.erase(std::lower_bound(t.levelIds.begin(), t.levelIds.end(), id));
    }
    if (cur.levelMesh == mesh) cur.levelMesh = nullptr;
}

int ContactBeginCallback(const NewtonMaterial*, const NewtonBody* body0, const NewtonBody* body1) {
    EntityD3D* e0 = static_cast<EntityD3D*>(NewtonBodyGetUserData(body0));
    EntityD3D* e1 = static_cast<EntityD3D*>(NewtonBodyGetUserData(body1));
    ContactCurrentState& cur = CurrentContact();
    cur.pairWatch = nullptr;
    cur.levelWatch = nullptr;
    cur.levelMesh = nullptr;
    // A body without an entity as user data is taken as the level side. The entity is kept for
    // ContactProcessCallback, which needs it to match level watches once the face attribute is
    // known.
    if (!e0 || !e1) {
        EntityD3D* e = e0 ? e0 : e1;
        cur.levelEntity = e;
        return (e && e->physicsMode == PhysicsGhost) ? 0 : 1;
    }
    ContactWatchTables& t = Contacts();
    const int i0 = e0->index, i1 = e1->index;
    if (PairIndexReady(t)) {
        // Only the watches of this pair, in the order of the lists.
        const ContactPairEntry probe{PairKey(i0, i1), nullptr, 0};
        const auto range = std::equal_range(t.pairIndex.begin(), t.pairIndex.end(), probe, KeyLess);
        for (auto it = range.first; it != range.second; ++it) {
            const int a = IndexOf(it->watch->a), b = IndexOf(it->watch->b);
            if (SamePair(a, b, i0, i1)) MatchPairWatch(t, cur, it->watch, it->id, a, b);
        }
    } else {
        // Without the index the lists are walked by ascending id and in order of insertion, as the
        // index was filled, so the same watch ends up current.
        for (int id : t.pairIds) {
            for (ContactWatch* w = t.pairLists[id]; w; w = w->next) {
                const int a = IndexOf(w->a), b = IndexOf(w->b);
                if (SamePair(a, b, i0, i1)) MatchPairWatch(t, cur, w, id, a, b);
            }
        }
    }
    // Zero makes Newton drop the pair. The watches were latched before this, so a ghost entity
    // passes through others yet still reports the touch through HasContact.
    return (e0->physicsMode == PhysicsGhost || e1->physicsMode == PhysicsGhost) ? 0 : 1;
}

int ContactProcessCallback(const NewtonMaterial* material, const NewtonContact* contact) {
    ContactCurrentState& cur = CurrentContact();
    const int attribute = NewtonMaterialGetContactFaceAttribute(material);
    // Level faces carry attributes from 1 upwards, so zero or less means a contact between two
    // entities.
    if (attribute <= 0) {
        if (!cur.pairWatch) return 1;
        TakePoint(cur.pairWatch, material, contact);
        return 1;
    }
    EntityD3D* e = static_cast<EntityD3D*>(cur.levelEntity);
    if (!e) return 1;
    // Friction is switched off for both tangent directions, and before the watches are searched,
    // so it applies to unwatched level faces too.
    if (e->frictionless) {
        NewtonMaterialSetContactFrictionState(material, 0, 0);
        NewtonMaterialSetContactFrictionState(material, 0, 1);
    }
    ContactWatchTables& t = Contacts();
    bool matched = false;
    for (int id : t.levelIds) {
        // A latched id is passed over until ResetLevelContact clears its flag. Pair watches
        // differ: they match again at each begin callback.
        if (t.levelFlags[id]) continue;
        for (LevelContactWatch* w = t.levelLists[id]; w; w = w->next) {
            if (w->faceAttribute != attribute || static_cast<EntityD3D*>(w->entity)->index != e->index) continue;
            w->normalSpeed = 0;
            w->tangentSpeed = 0;
            t.levelFlags[id] = 1;
            cur.levelWatch = w;
            cur.levelId = id;
            cur.levelMesh = w->mesh;
            matched = true;
        }
    }
    if (!matched || !cur.levelWatch) return 1;
    TakePoint(cur.levelWatch, material, contact);
    if (e->physicsMode == PhysicsGhost) return 0;
    const LevelMeshD3D* mesh = static_cast<const LevelMeshD3D*>(cur.levelMesh);
    // Undoes the packing done in WatchLevelContact: attribute 2005 gives 2005 % 1000 - 1 = 4, the
    // group index. The range test guards the access to groups.
    const int g = attribute % 1000 - 1;
    if (mesh && g >= 0 && g < static_cast<int>(mesh->groups.size()) &&
        mesh->groups[g].collisionMode == GroupCollisionPassThrough)
        return 0;
    return 1;
}

// Copies the measured values out of the current watches. A pair record keeps the indices set by
// MatchPairWatch, because CopyToRecord does not touch them.
void ContactEndCallback(const NewtonMaterial*) {
    ContactCurrentState& cur = CurrentContact();
    ContactWatchTables& t = Contacts();
    if (cur.pairWatch && ValidId(cur.pairId)) CopyToRecord(cur.pairWatch, RecordOf(&t.pairRecords[cur.pairId]));
    if (cur.levelWatch && ValidId(cur.levelId)) CopyToRecord(cur.levelWatch, RecordOf(&t.levelRecords[cur.levelId]));
}

}  // namespace scene

using namespace scene;

// Appends a watch, so one id may cover several pairs and a repeated pair is simply stored twice.
// Neither entity needs to be in the table yet.
bool SceneD3D::WatchContact(Entity* a, Entity* b, int id) {
    if (!ValidId(id) || !a || !b) return false;
    ContactWatch* w = new (std::nothrow) ContactWatch();
    if (!w) return false;
    w->a = a;
    w->b = b;
    ContactWatchTables& t = Contacts();
    t.pairIndexStale = true;
    ContactWatch** tail = &t.pairLists[id];
    while (*tail) tail = &(*tail)->next;
    *tail = w;
    // If the id cannot be noted, the watch is taken off again. It was the last node, so clearing
    // the link that led to it is enough.
    try {
        AddId(t.pairIds, id);
    } catch (const std::bad_alloc&) {
        *tail = nullptr;
        delete w;
        return false;
    }
    return true;
}

void SceneD3D::ClearContactWatches() {
    for (int id = 0; id < kContactIdCount; ++id) {
        FreePairId(id);
        ResetContact(id);
    }
    Contacts().pairIds.clear();
    Contacts().pairIndexStale = true;
    CurrentContact().pairWatch = nullptr;
}

bool SceneD3D::HasContact(int id) {
    return ValidId(id) && Contacts().pairFlags[id] != 0;
}

void SceneD3D::ResetContact(int id) {
    if (ValidId(id)) Contacts().pairFlags[id] = 0;
}

// Returns a copy, or an empty record for an invalid id or one that never matched. ResetContact
// lowers the flag alone, so the last values stay readable.
ContactRecord SceneD3D::GetContact(int id) {
    if (!ValidId(id) || !Contacts().pairRecords[id]) return ContactRecord{};
    return *Contacts().pairRecords[id];
}

bool SceneD3D::WatchLevelContact(LevelMesh* levelMesh, const char* group, Entity* entity, int id) {
    if (!ValidId(id) || !levelMesh || !group || !entity) return false;
    LevelMeshD3D* mesh = static_cast<LevelMeshD3D*>(levelMesh);
    LevelContactWatch* w = new (std::nothrow) LevelContactWatch();
    if (!w) return false;
    w->mesh = mesh;
    w->entity = entity;
    ContactWatchTables& t = Contacts();
    LevelContactWatch** tail = &t.levelLists[id];
    while (*tail) tail = &(*tail)->next;
    *tail = w;
    try {
        AddId(t.levelIds, id);
    } catch (const std::bad_alloc&) {
        *tail = nullptr;
        delete w;
        return false;
    }
    // The attribute packs mesh and group into one number: meshCounter 2 and group index 4 give
    // 2005. An attribute of 0 cannot match, because ContactProcessCallback handles such contacts
    // before it looks at level watches.
    const int g = mesh->FindGroup(group);
    if (g < 0) return false;
    // A mesh never built has no faces to match.
    w->faceAttribute = mesh->meshCounter >= 0 ? mesh->meshCounter * 1000 + g + 1 : 0;
    return true;
}

void SceneD3D::ClearLevelContactWatches() {
    for (int id = 0; id < kContactIdCount; ++id) {
        FreeLevelId(id);
        ResetLevelContact(id);
    }
    Contacts().levelIds.clear();
    // A callback must not find the watch just freed through the current state.
    CurrentContact().levelWatch = nullptr;
}

bool SceneD3D::HasLevelContact(int id) {
    return ValidId(id) && Contacts().levelFlags[id] != 0;
}

// Clearing the flag also rearms the id, since ContactProcessCallback skips level ids that are
// still latched.
void SceneD3D::ResetLevelContact(int id) {
    if (ValidId(id)) Contacts().levelFlags[id] = 0;
}

ContactRecord SceneD3D::GetLevelContact(int id) {
    if (!ValidId(id) || !Contacts().levelRecords[id]) return ContactRecord{};
    return *Contacts().levelRecords[id];
}
