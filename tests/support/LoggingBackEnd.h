// A logging back end for the shell's tests: every operation of the
// renderer, drawer, input device, font set and scene appends one line
// "Interface::Operation(args)" to a shared log, and returns a result the test
// may set per operation (default: true, 1, null or zero). The renderer's make
// operations make the fake sub-objects; its destroy operations delete them.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "QuorvelRenderer.h"
#include "LoggingBackEnd_generated.h"

struct FakeBackEndState {
    std::vector<std::string> calls;
    std::map<std::string, long long> results;  // "Renderer::Initialize" -> -1
    int renderersAlive = 0;
    int subObjectsAlive = 0;

    void Record(const std::string& call) { calls.push_back(call); }
    long long Result(const std::string& op, long long fallback) const {
        auto it = results.find(op);
        return it == results.end() ? fallback : it->second;
    }
    // The calls whose text starts with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    // Calls of the given operations only (matched on "Interface::Operation"), in order.
    std::vector<std::string> Names() const;
    bool Called(const std::string& op) const;
    void Reset() { *this = FakeBackEndState(); }
};

// The state of this copy of the fakes (the test program's, or the fixture
// library's own).
FakeBackEndState& state();

inline std::string Arg(const char* s) {
    return s ? "\"" + std::string(s) + "\"" : std::string("null");
}
inline std::string Arg(bool b) {
    return b ? "true" : "false";
}
template <class T>
std::string Arg(T* p) {
    return p ? "ptr" : "null";
}
template <class T>
std::string Arg(const T* p) {
    return p ? "ptr" : "null";
}
inline std::string Arg(Vec3 v) {
    std::ostringstream s;
    s << v.x << " " << v.y << " " << v.z;
    return s.str();
}
template <class T>
std::string Arg(T v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

class LoggingRenderer : public Renderer {
public:
    LoggingRenderer() { ++state().renderersAlive; }
    ~LoggingRenderer() override { --state().renderersAlive; }
    LOGGINGRENDERER_OPERATIONS
    Renderer** self = nullptr;  // what the sub-objects are attached to
};

class LoggingDrawer : public PrimitiveDrawer {
public:
    LoggingDrawer() { ++state().subObjectsAlive; }
    ~LoggingDrawer() override { --state().subObjectsAlive; }
    LOGGINGDRAWER_OPERATIONS
};

class LoggingInput : public InputDevice {
public:
    LoggingInput() { ++state().subObjectsAlive; }
    ~LoggingInput() override { --state().subObjectsAlive; }
    LOGGINGINPUT_OPERATIONS
};

class LoggingFontSet : public FontSet {
public:
    LoggingFontSet() { ++state().subObjectsAlive; }
    ~LoggingFontSet() override { --state().subObjectsAlive; }
    LOGGINGFONTSET_OPERATIONS
};

class LoggingScene : public Scene {
public:
    LoggingScene() { ++state().subObjectsAlive; }
    ~LoggingScene() override { --state().subObjectsAlive; }
    LOGGINGSCENE_OPERATIONS
};
