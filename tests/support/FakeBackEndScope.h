// The fakes installed as the game's process-wide back-end pointers for the
// life of a test; restores the previous pointers on destruction.
#pragma once

#include "BackEndFakes.h"

struct FakeBackEndScope {
    FakeRenderer renderer;
    FakeScene scene;
    FakeDrawer drawer;
    FakeFonts fonts;
    FakeInput input;
    FakeBackEndScope();
    ~FakeBackEndScope();
};
