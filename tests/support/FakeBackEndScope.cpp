/*
 * Swaps the five global back-end pointers for a scope's own fakes and keeps the earlier values on
 * a stack that the destructor pops, so nested scopes must end in the reverse order of their
 * creation.
 */
#include "FakeBackEndScope.h"

#include <vector>

#include "game/shell/ShellState.h"

namespace {
struct Saved {
    Renderer* renderer;
    Scene* scene;
    PrimitiveDrawer* drawer;
    FontSet* fonts;
    InputDevice* input;
};
std::vector<Saved> saved;
}  // namespace

FakeBackEndScope::FakeBackEndScope() {
    saved.push_back({GameRenderer, GameScene, GameDrawer, GameFontSet, GameInput});
    // The renderer's create operations answer 1 only once these members are set.
    renderer.DrawerObject = &drawer;
    renderer.SceneObject = &scene;
    renderer.FontSetObject = &fonts;
    renderer.InputObject = &input;
    GameRenderer = &renderer;
    GameScene = &scene;
    GameDrawer = &drawer;
    GameFontSet = &fonts;
    GameInput = &input;
}

FakeBackEndScope::~FakeBackEndScope() {
    const Saved s = saved.back();
    saved.pop_back();
    GameRenderer = s.renderer;
    GameScene = s.scene;
    GameDrawer = s.drawer;
    GameFontSet = s.fonts;
    GameInput = s.input;
}
