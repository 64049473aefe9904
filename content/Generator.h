#pragma once
// Writes the whole content set into a folder.

#include <cstddef>
#include <string>

namespace content {

struct GeneratorReport {
    size_t filesWritten = 0;
};

// Throws std::runtime_error when a file cannot be written or when something
// the game opens was not written.
GeneratorReport GenerateAll(const std::string& folder);

// The settings file with every key at its default.
std::string SettingsText();

}  // namespace content
