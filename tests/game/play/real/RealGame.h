// Play on the real back end: the game's own graphics start-up (the back end
// loaded by file name from the run folder, real GL through SDL's offscreen
// driver, real physics), the demo content, a fake clock and scripted input.
// The input device is the one double: the real one reads the desktop's
// keyboard, which a headless test cannot press.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeBackEndScope.h"
#include "game/level/LevelWorld.h"

// Records every text drawn and hands it on to the real font set.
class RecordingFonts : public FakeFonts {
public:
    explicit RecordingFonts(FontSet* real) : real_(real) {}
    void AttachRenderer(Renderer** r) override { real_->AttachRenderer(r); }
    bool OnResetDevice() override { return real_->OnResetDevice(); }
    void OnLostDevice() override { real_->OnLostDevice(); }
    bool CreateStyledFont(int w, int h, bool b, bool i, const char* face, int slot) override {
        return real_->CreateStyledFont(w, h, b, i, face, slot);
    }
    bool CreatePlainFont(int w, int h, const char* face, int slot) override {
        return real_->CreatePlainFont(w, h, face, slot);
    }
    bool DrawTextBox(int x, int y, int w, int h, const char* text, int slot) override {
        FakeFonts::DrawTextBox(x, y, w, h, text, slot);
        real_->Color = Color;
        return real_->DrawTextBox(x, y, w, h, text, slot);
    }
    bool DrawTextAt(int x, int y, const char* text, int slot) override {
        FakeFonts::DrawTextAt(x, y, text, slot);
        real_->Color = Color;
        return real_->DrawTextAt(x, y, text, slot);
    }
    bool Drew(const std::string& text) const { return Shows(text); }

private:
    FontSet* real_;
};

// The game started in the run folder with its demo content.
class RealGame : public ::testing::Test {
public:
    // Once for the whole program (a global test environment): the game's
    // graphics start-up, and its shut-down at the end.
    static void StartUp();
    static void CloseDown();

protected:
    void SetUp() override;
    void TearDown() override;

    // Chooses level n (1 to 4) as the level-select glue does and runs the
    // loading state pass by pass, each pass a drawn frame; the passes it took.
    int LoadLevel(int n);
    // One play pass on the fake clock: a logic tick, drawn when draw is set.
    bool Pass(bool draw = false, bool tick = true);
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Pass();
    }

    Entity* HeroBody();
    Vec3 HeroAt();
    // Places the hero's body at p, at rest.
    void PutHero(Vec3 p);
    // The first object of the given kind in the world, or null.
    WorldObject* FindObject(int32_t kind);

    static RecordingFonts* fonts_;
    static FontSet* realFonts_;
    static InputDevice* realInput_;
    FakeInput input;
    float needBananas = 99999.0f;
    float clock = 100.0f;
};
