// The numbers of the game's INI files: decimal text only, held inside the
// range of the type they are stored in.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace decimal_text {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace decimal_text

// Decimal text to float as the runtime's conversion does it: leading white
// space skipped, the longest prefix of the form [sign] digits [. digits]
// [e [sign] digits] taken, 0 when there is none. Only decimal numbers count
// (no "inf", "nan" or hexadecimal forms), so the result is always finite:
// values beyond the float range are clamped to the largest finite float of
// that sign.
inline float DecimalFloat(const char* text) {
    using decimal_text::IsDigit;
    using decimal_text::IsSpace;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (IsDigit(*p)) {
        ++p;
        digits = true;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    if (!digits) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    const std::string number(start, p);
    const double value = std::strtod(number.c_str(), nullptr);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// Decimal text to a 32-bit integer: leading white space, an optional sign,
// then digits up to the first other character; 0 without digits. Texts beyond
// the 32-bit range are clamped to it.
inline int32_t DecimalInt(const char* text) {
    using decimal_text::IsDigit;
    using decimal_text::IsSpace;
    const char* p = text;
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t value = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > limit) {
            value = limit;
            while (IsDigit(*p)) ++p;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}
