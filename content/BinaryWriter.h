/*
 * Collects the bytes of a file in memory, low byte first whatever the host's own order, because
 * the wider integer writers split a value by shifts until it reaches U8. A caller that learns a
 * length or offset late can note Size(), write a placeholder and fill it in with PatchU32.
 */
#pragma once
// Little-endian byte buffer for the binary formats the generator writes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace content {

class BinaryWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    // The characters followed by one zero byte.
    void CString(const std::string& s) {
        Bytes(s.data(), s.size());
        U8(0);
    }
    // Exactly n bytes: the characters, padded with zeros.
    void FixedString(const std::string& s, size_t n) {
        // A string longer than n is cut, and one of exactly n characters gets no closing zero.
        for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    // Overwrites bytes already written and never grows the buffer: at + 3 must be below Size().
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace content
