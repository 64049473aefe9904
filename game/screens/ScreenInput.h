#pragma once
// Input shared by the four screens: the poll that may re-acquire the devices,
// and the rule that a screen ignores every key and mouse button that was
// already down when the screen was made, until it has been released. Without
// it a click or a key held across a screen change would act on the next
// screen too (the title's exit area lies under the level-select back button).

#include "QuorvelRenderer.h"

// Polls the input device; when that fails, acquires it again. False when the
// device is lost for good (the screens then give the quit state).
bool PollScreenInput(InputDevice* input);

// Keys and buttons held down when a screen was made.
class HeldInput {
public:
    // Takes the state of the device's last poll.
    explicit HeldInput(InputDevice* input);

    // Forgets every key and button that is up at the latest poll.
    void Refresh();

    // Down at the latest poll and not held over from before the screen.
    bool KeyDown(int key) const;
    bool ButtonDown(int button) const;

private:
    InputDevice* input_;
    bool heldKeys_[kKeyCount] = {};
    bool heldButtons_[kMouseButtonCount] = {};
};

// A mouse position relative to the client rectangle, as the hit tests read
// it: the client-relative coordinates and the client size as unsigned 32-bit
// numbers, compared as doubles.
struct ClientPoint {
    double rx, ry, w, h;
};
ClientPoint MakeClientPoint(unsigned x, unsigned y, int left, int top, int width, int height);

// lo < v < hi, strictly: a point on a border belongs to no area.
inline bool Between(double v, double lo, double hi) {
    return lo < v && v < hi;
}
