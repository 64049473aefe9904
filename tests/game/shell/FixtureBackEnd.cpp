// A small back-end library for the loader's tests: the two exports over the
// recording fakes. FixtureBackEndState gives the test this library's log and
// results. Built twice more without one of the exports (FIXTURE_NO_CREATE,
// FIXTURE_NO_DESTROY).
#include "LoggingBackEnd.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FIXTURE_NO_CREATE
FIXTURE_EXPORT int CreateQuorvelRenderer(HMODULE module, Renderer** out) {
    state().Record(std::string("CreateQuorvelRenderer(") + (module ? "module" : "null") + ")");
    const int result = static_cast<int>(state().Result("CreateQuorvelRenderer", 1));
    if (result < 0) return result;
    if (*out) return -1;
    *out = new LoggingRenderer();
    return 1;
}
#endif

#ifndef FIXTURE_NO_DESTROY
FIXTURE_EXPORT int DestroyQuorvelRenderer(Renderer** renderer) {
    state().Record("DestroyQuorvelRenderer()");
    if (!*renderer) return -1;
    delete *renderer;
    *renderer = nullptr;
    return 1;
}
#endif

FIXTURE_EXPORT FakeBackEndState* FixtureBackEndState() {
    return &state();
}
