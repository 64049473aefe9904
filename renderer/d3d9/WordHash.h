// FNV-1a over 32-bit words: the key of the tables that let entities share
// data with the same bytes (keyframes, drawn corners). Equal hashes are
// always compared in full, so the hash only has to spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct WordHash {
    uint64_t value = 14695981039346656037ull;

    void Mix(uint32_t word) { value = (value ^ word) * 1099511628211ull; }

    // Every whole word of the bytes, in order.
    void MixBytes(const void* data, size_t bytes) {
        const unsigned char* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i + sizeof(uint32_t) <= bytes; i += sizeof(uint32_t)) {
            uint32_t word;
            std::memcpy(&word, b + i, sizeof word);
            Mix(word);
        }
    }
};
