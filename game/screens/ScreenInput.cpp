/*
 * Polls the device and filters out input held over from an earlier screen. HeldInput snapshots
 * what is down when it is made; Refresh, called after each successful poll, only ever clears those
 * marks, so a key counts again once it has been seen up.
 */
#include "game/screens/ScreenInput.h"

#include <cstdint>

bool PollScreenInput(InputDevice* input) {
    if (input->Poll()) return true;
    return input->Acquire();
}

HeldInput::HeldInput(InputDevice* input) : input_(input) {
    for (int key = 0; key < kKeyCount; ++key) heldKeys_[key] = input_->IsKeyDown(key);
    for (int button = 0; button < kMouseButtonCount; ++button) heldButtons_[button] = input_->IsButtonDown(button);
}

void HeldInput::Refresh() {
    for (int key = 0; key < kKeyCount; ++key)
        if (heldKeys_[key] && !input_->IsKeyDown(key)) heldKeys_[key] = false;
    for (int button = 0; button < kMouseButtonCount; ++button)
        if (heldButtons_[button] && !input_->IsButtonDown(button)) heldButtons_[button] = false;
}

bool HeldInput::KeyDown(int key) const {
    if (key < 0 || key >= kKeyCount) return false;
    return !heldKeys_[key] && input_->IsKeyDown(key);
}

bool HeldInput::ButtonDown(int button) const {
    if (button < 0 || button >= kMouseButtonCount) return false;
    return !heldButtons_[button] && input_->IsButtonDown(button);
}

// The subtraction wraps for a mouse left of or above the client area: x = 5 with left = 10 gives
// 4294967291, far beyond any usual width, so no area matches.
ClientPoint MakeClientPoint(unsigned x, unsigned y, int left, int top, int width, int height) {
    ClientPoint p;
    p.rx = static_cast<double>(static_cast<uint32_t>(x - static_cast<unsigned>(left)));
    p.ry = static_cast<double>(static_cast<uint32_t>(y - static_cast<unsigned>(top)));
    p.w = static_cast<double>(static_cast<uint32_t>(width));
    p.h = static_cast<double>(static_cast<uint32_t>(height));
    return p;
}
