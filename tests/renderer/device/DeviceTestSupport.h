// Shared by the device-side back-end tests: a temporary working folder (the
// renderer writes its log file into the working directory), a BMP writer for
// texture files, and a stand-in font set that counts the renderer's calls.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "NullBackEnd.h"

namespace devtest {

// Makes a fresh folder and enters it; leaves and removes it on destruction.
class TempWorkDir {
public:
    TempWorkDir() {
        static int made = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("brakka_device_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(++made) + "_" + (info ? info->name() : "x"));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~TempWorkDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
    std::filesystem::path old_;
};

// Writes a 24-bit bottom-up BMP; pixels are 0x00RRGGBB, row 0 the top row.
inline bool WriteBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
    int rowBytes = (w * 3 + 3) & ~3;
    uint32_t size = 54 + (uint32_t)(rowBytes * h);
    std::vector<uint8_t> f(size, 0);
    auto put16 = [&](int at, uint32_t v) {
        f[at] = v & 0xFF;
        f[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xFF;
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    put16(26, 1);
    put16(28, 24);
    put32(34, (uint32_t)(rowBytes * h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &f[54 + (size_t)(h - 1 - y) * rowBytes];
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[(size_t)y * w + x];
            row[x * 3 + 0] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

// A font set that only counts what the renderer tells it.
class CountingFontSet : public NullFontSet {
public:
    bool OnResetDevice() override {
        events.push_back("reset");
        return true;
    }
    void OnLostDevice() override { events.push_back("lost"); }
    std::vector<std::string> events;
};

}  // namespace devtest
