// The model builders' way of failing: what went wrong goes where the caller
// asked for it (nowhere when why is null), and the builder gives false.
#pragma once

#include <string>

inline bool Refuse(std::string* why, const std::string& what) {
    if (why) *why = what;
    return false;
}
