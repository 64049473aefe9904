#pragma once
// The folder the generator writes into. It makes the subfolders as needed and
// remembers every file written, so that the generator can check at the end
// that it wrote every file the game opens.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace content {

class OutputFolder {
public:
    explicit OutputFolder(std::string root);

    // Writes the bytes to root/relativePath (forward slashes). Throws
    // std::runtime_error naming the path when the file cannot be written.
    void Write(const std::string& relativePath, const std::vector<uint8_t>& bytes);
    void WriteText(const std::string& relativePath, const std::string& text);

    bool Wrote(const std::string& relativePath) const { return written_.count(relativePath) != 0; }
    const std::set<std::string>& Written() const { return written_; }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::set<std::string> written_;
};

}  // namespace content
