#pragma once
// The generated content for a test program: the generator runs once, into a
// fresh temporary folder that is removed when the program ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/Generator.h"

namespace content_test {

class GeneratedContent {
public:
    static const std::string& Folder() {
        static GeneratedContent instance;
        return instance.folder_;
    }
    // A fresh empty temporary folder (removed by the caller).
    static std::string MakeTempFolder(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("brakka_" + tag + "_XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }

private:
    GeneratedContent() : folder_(MakeTempFolder("content")) { content::GenerateAll(folder_); }
    ~GeneratedContent() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
};

inline std::string GeneratedPath(const std::string& relative) {
    return GeneratedContent::Folder() + "/" + relative;
}

}  // namespace content_test
