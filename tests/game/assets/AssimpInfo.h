#pragma once
// What the independent assimp tool reports for a model file: the figures of
// `assimp info <file> -r` (a raw import, no post-processing). Triangles are
// unrolled there: every face has its own three vertices.

#include <cstdio>
#include <cstdlib>
#include <string>

struct AssimpFigures {
    bool ok = false;
    long meshes = -1, materials = -1, vertices = -1, faces = -1;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

inline AssimpFigures RunAssimpInfo(const std::string& path) {
    AssimpFigures f;
    std::string command = "assimp info '" + path + "' -r 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return f;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        auto number = [&](const char* key, long& out) {
            if (out < 0 && s.rfind(key, 0) == 0) out = std::strtol(s.c_str() + std::string(key).size(), nullptr, 10);
        };
        number("Meshes:", f.meshes);
        number("Materials:", f.materials);
        number("Vertices:", f.vertices);
        number("Faces:", f.faces);
        if (s.rfind("Minimum point", 0) == 0)
            std::sscanf(s.c_str(), "Minimum point (%f %f %f)", &f.min[0], &f.min[1], &f.min[2]);
        if (s.rfind("Maximum point", 0) == 0)
            std::sscanf(s.c_str(), "Maximum point (%f %f %f)", &f.max[0], &f.max[1], &f.max[2]);
    }
    f.ok = pclose(p) == 0 && f.faces >= 0 && f.vertices >= 0;
    return f;
}

// Where Debian's assimp-testmodels keeps its models.
inline std::string AssimpModelsDir() {
    return "/usr/share/assimp/models";
}
