#pragma once
// Models read once for a while: the level file places one model file many
// times (a pine per tree, a creature per member of its kind), and each
// placement would read and take apart the same file again. A cache, made for
// one level file read and dropped at its end, keeps each file's prepared
// parts by its path and its identity (device, inode, size, and the times of
// its last change of contents and of status to the nanosecond): a file
// changed since it was read is read again, and a path whose file is missing
// or not a regular file is asked of the file system again, so that it fails
// with the same message as without the cache. Only files that read are kept.

#include <map>
#include <memory>
#include <string>

#include "game/assets/FileBytes.h"
#include "game/assets/Md2Model.h"
#include "game/assets/ObjectMeshBuilder.h"

class ModelFileCache {
public:
    // A 3DS file's parts, or why they make no entity (refused not empty).
    struct Object {
        FileIdentity identity;
        ObjectMeshParts parts;
        std::string refused;
    };
    // An MD2 file's parts, or why they make no entity (refused not empty).
    struct Creature {
        FileIdentity identity;
        CreatureMeshParts parts;
        std::string refused;
    };

    // The 3DS file at path, read and prepared at the first ask and whenever
    // its identity changed; null, with why set to the reader's message, when
    // it does not read. The pointer stays good until the next ask of the
    // same path.
    const Object* ObjectModel(const char* path, std::string& why);
    // The same for an MD2 file.
    const Creature* CreatureModel(const char* path, std::string& why);

    // How many times a file was read (for the tests of what is kept).
    int FilesRead() const { return filesRead_; }

private:
    std::map<std::string, std::unique_ptr<Object>> objects_;
    std::map<std::string, std::unique_ptr<Creature>> creatures_;
    int filesRead_ = 0;
};
