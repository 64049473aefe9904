/*
 * Puts a finished file in place in stages: check the path, make the parent folders, write a
 * temporary neighbour, rename it, and only then record the name. A failure at any stage throws
 * before the name is recorded, so the written set holds names whose rename succeeded.
 */
#include "content/OutputFolder.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace content {

OutputFolder::OutputFolder(std::string root) : root_(std::move(root)) {}

void OutputFolder::Write(const std::string& relativePath, const std::vector<uint8_t>& bytes) {
    // The ".." test looks at the text and not at path parts, so a name such as "a..b" is refused
    // too.
    if (relativePath.empty() || relativePath[0] == '/' || relativePath.find("..") != std::string::npos)
        throw std::runtime_error("refusing to write outside the output folder: " + relativePath);
    std::filesystem::path full = std::filesystem::path(root_) / relativePath;
    std::error_code ec;
    std::filesystem::create_directories(full.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot make folder " + full.parent_path().string() + ": " + ec.message());
    // Write to a temporary name and rename, so that a reader never sees half a file.
    std::filesystem::path temp = full;
    temp += ".part";
    FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + full.string());
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the expression so that it runs even after a short write. Buffered
    // bytes may fail only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("cannot write " + full.string());
    }
    std::filesystem::rename(temp, full, ec);
    if (ec) throw std::runtime_error("cannot write " + full.string() + ": " + ec.message());
    written_.insert(relativePath);
}

void OutputFolder::WriteText(const std::string& relativePath, const std::string& text) {
    Write(relativePath, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace content
