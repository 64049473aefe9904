/*
 * Offers in-memory drawer, font and input back ends that a test hands to a screen and then
 * inspects. Sprite, text and release calls are appended to public vectors in the order made, so an
 * index is also a place in the paint order, and a test that wants one frame must clear the vector
 * itself. Geometry, font creation and binding just report success. Input flows the other way: the
 * test writes the coming state, a successful Poll copies it into the current state, and the
 * queries answer from that.
 */
#pragma once
// Recording stand-ins for the drawer, the font set and the input device, so
// that the screens' logic and drawing can be read back call by call.

#include <string>
#include <vector>

#include "QuorvelRenderer.h"

// Filled by position in the push_back calls below, so the member order must not change.
// Whole-picture draws store the texture rectangle 0, 0, 1, 1; DrawSpriteRegion stores the one it
// is given.
struct SpriteCall {
  float x, y, w, h;  // corner for DrawSpriteAt2D; centre (the translation) for the centred forms
  float u0, v0, u1, v1;
  int slot;
};

// Tracks translation alone. Rotation and scale are dropped, so a recorded w and h are the
// arguments as passed, whatever ScaleSprite was told.
class FakeDrawer : public PrimitiveDrawer {
 public:
  // Indexed directly by texture id with no range check, so ids must lie in 0 to kTextureSlotCount
  // - 1. An empty string marks a slot with nothing loaded.
  std::vector<std::string> slotFile = std::vector<std::string>(kTextureSlotCount);
  // Keeps repeats, and also releases of slots that were already empty, so a double release can be
  // counted.
  std::vector<int> releases;
  std::vector<SpriteCall> sprites;
  float tx = 0, ty = 0;

  void AttachRenderer(Renderer**) override {}
  void SetScreenSpace(bool on) override { ScreenSpace = on; }
  void Begin() override {}
  void End() override {}
  // The Make functions return true without writing the vertices, so the buffer keeps whatever the
  // caller had in it.
  bool MakePoint(float, float, float, DrawVertex*) override { return true; }
  bool MakePoint2D(float, float, DrawVertex*) override { return true; }
  bool MakeLine(float, float, float, float, float, float, DrawVertex*) override { return true; }
  bool MakeLine2D(float, float, float, float, DrawVertex*) override { return true; }
  bool MakeRect(float, float, float, float, float, DrawVertex*) override { return true; }
  bool MakeRect2D(float, float, float, float, DrawVertex*) override { return true; }
  bool MakeTriangle(float, float, float, float, float, float, float, float, float, DrawVertex*) override {
    return true;
  }
  bool MakeTriangle2D(float, float, float, float, float, float, DrawVertex*) override { return true; }
  bool MakeCircle(float, float, float, int, int, DrawVertex*) override { return true; }
  bool MakeCircle2D(float, float, int, int, DrawVertex*) override { return true; }
  bool DrawPoints(int, const DrawVertex*) override { return true; }
  bool DrawLines(int, const DrawVertex*) override { return true; }
  bool DrawRectOutlines(int, const DrawVertex*) override { return true; }
  bool DrawRects(int, const DrawVertex*) override { return true; }
  bool DrawTrianglesWire(int, const DrawVertex*) override { return true; }
  bool DrawTriangles(int, const DrawVertex*) override { return true; }
  bool DrawPolyline(int, const DrawVertex*) override { return true; }
  bool DrawFan(int, const DrawVertex*) override { return true; }
  void ResetSpriteTransform() override { tx = ty = 0; }
  // Adds up until the next reset: (10, 5) and then (3, 0) puts the next centred sprite at (13, 5).
  void TranslateSprite(float x, float y, float) override {
    tx += x;
    ty += y;
  }
  void RotateSprite(float, float, float) override {}
  void ScaleSprite(float, float, float) override {}
  // Succeeds without opening the file, so a wrong path shows up only when a test compares
  // slotFile.
  bool LoadTexture(const char* file, int id) override {
    slotFile[id] = file;
    return true;
  }
  bool LoadTextureKeyed(const char* file, uint32_t, int id) override { return LoadTexture(file, id); }
  bool LoadTextureKeyedUnfiltered(const char* file, uint32_t, int id) override { return LoadTexture(file, id); }
  void ReleaseTexture(int id) override {
    releases.push_back(id);
    slotFile[id].clear();
  }
  // Fails and leaves the three outputs unwritten, so a caller has to take its path for an unknown
  // image size.
  bool GetImageInfo(const char*, uint32_t*, uint32_t*, uint32_t*) override { return false; }
  bool DrawSpriteZ(float w, float h, float, int id) override { return DrawSprite(w, h, id); }
  bool DrawSprite(float w, float h, int id) override {
    sprites.push_back({tx, ty, w, h, 0, 0, 1, 1, id});
    return true;
  }
  // Uses the position passed in and ignores tx and ty, unlike DrawSprite and DrawSpriteRegion.
  bool DrawSpriteAt(float x, float y, float, float w, float h, int id) override {
    sprites.push_back({x, y, w, h, 0, 0, 1, 1, id});
    return true;
  }
  bool DrawSpriteAt2D(float x, float y, float w, float h, int id) override { return DrawSpriteAt(x, y, 0.1f, w, h, id); }
  bool DrawSpriteRegion(float w, float h, float u0, float v0, float u1, float v1, int id) override {
    sprites.push_back({tx, ty, w, h, u0, v0, u1, v1, id});
    return true;
  }
  bool BindTexture(int) override { return true; }
  bool UnbindTexture() override { return true; }
};

struct TextCall {
  int x, y, w, h;
  std::string text;
  uint32_t colour;
};

class FakeFontSet : public FontSet {
 public:
  std::vector<TextCall> texts;
  void AttachRenderer(Renderer**) override {}
  bool OnResetDevice() override { return true; }
  void OnLostDevice() override {}
  bool CreateStyledFont(int, int, bool, bool, const char*, int) override { return true; }
  bool CreatePlainFont(int, int, const char*, int) override { return true; }
  bool DrawTextBox(int x, int y, int w, int h, const char* text, int) override {
    // Color is inherited from FontSet and copied here, so a later colour change does not alter
    // texts already recorded.
    texts.push_back({x, y, w, h, text, Color});
    return true;
  }
  bool DrawTextAt(int x, int y, const char* text, int slot) override { return DrawTextBox(x, y, 0, 0, text, slot); }
  // Compares the whole string, so a trailing newline or a partial match counts as different.
  bool Shows(const std::string& text) const {
    for (const TextCall& t : texts)
      if (t.text == text) return true;
    return false;
  }
};

class FakeInput : public InputDevice {
 public:
  bool keys[kKeyCount] = {};
  bool buttons[kMouseButtonCount] = {};
  bool pollWorks = true;
  bool acquireWorks = true;
  // What the next poll reads; the state the screens see changes only at a poll.
  bool nextKeys[kKeyCount] = {};
  bool nextButtons[kMouseButtonCount] = {};

  void AttachRenderer(Renderer**) override {}
  int Initialize() override { return 1; }
  bool Acquire() override { return acquireWorks; }
  // A failed poll returns before copying, so the keys and buttons keep their last state.
  bool Poll() override {
    if (!pollWorks) return false;
    for (int k = 0; k < kKeyCount; ++k) keys[k] = nextKeys[k];
    for (int b = 0; b < kMouseButtonCount; ++b) buttons[b] = nextButtons[b];
    return true;
  }
  // An index out of range reads as not down, and therefore as up in IsKeyUp.
  bool IsKeyDown(int key) override { return key >= 0 && key < kKeyCount && keys[key]; }
  bool IsKeyUp(int key) override { return !IsKeyDown(key); }
  bool IsButtonDown(int b) override { return b >= 0 && b < kMouseButtonCount && buttons[b]; }
  bool IsButtonUp(int b) override { return !IsButtonDown(b); }

  // Sets what the device reads from now on, as if polled already.
  void Hold(int key, bool down) { keys[key] = nextKeys[key] = down; }
  // Writes both arrays; with the current one alone, the next Poll would overwrite the change with
  // the old state.
  void HoldButton(int b, bool down) { buttons[b] = nextButtons[b] = down; }
};
