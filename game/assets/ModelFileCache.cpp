// Prepared model parts kept by path and file identity.
#include "game/assets/ModelFileCache.h"

#include <cstdint>
#include <vector>

#include "game/assets/Model3ds.h"

namespace {

// The kept entry of path when the file there is still the one it was read
// from; null otherwise.
template <class Entry>
Entry* StillCurrent(std::map<std::string, std::unique_ptr<Entry>>& kept, const char* path) {
    auto it = kept.find(path);
    if (it == kept.end()) return nullptr;
    FileIdentity now;
    if (!RegularFileIdentity(path, now) || now != it->second->identity) {
        kept.erase(it);
        return nullptr;
    }
    return it->second.get();
}

}  // namespace

const ModelFileCache::Object* ModelFileCache::ObjectModel(const char* path, std::string& why) {
    why.clear();
    if (Object* kept = StillCurrent(objects_, path)) return kept;
    // What Model3DS::Load does, with the identity of the file read.
    auto entry = std::make_unique<Object>();
    std::vector<uint8_t> bytes;
    ++filesRead_;
    Model3DS model;
    if (!ReadRegularFile(path, Model3DS::kMaxFileSize, bytes, why, entry->identity)) return nullptr;
    if (!model.LoadFromMemory(bytes.data(), bytes.size())) {
        why = model.Error();
        return nullptr;
    }
    std::vector<uint8_t>().swap(bytes);
    if (const char* refused = PrepareObjectMesh(model, entry->parts)) entry->refused = refused;
    Object* made = entry.get();
    objects_[path] = std::move(entry);
    return made;
}

const ModelFileCache::Creature* ModelFileCache::CreatureModel(const char* path, std::string& why) {
    why.clear();
    if (Creature* kept = StillCurrent(creatures_, path)) return kept;
    // What ModelMD2::LoadFile does, with the identity of the file read.
    auto entry = std::make_unique<Creature>();
    std::vector<uint8_t> bytes;
    ++filesRead_;
    if (!ReadRegularFile(path, ModelMD2::kMaxFileSize, bytes, why, entry->identity)) return nullptr;
    ModelMD2 model;
    if (!model.LoadFromMemory(bytes.data(), bytes.size())) {
        why = model.Error();
        return nullptr;
    }
    std::vector<uint8_t>().swap(bytes);
    if (const char* refused = PrepareCreatureMesh(model, entry->parts)) entry->refused = refused;
    Creature* made = entry.get();
    creatures_[path] = std::move(entry);
    return made;
}
