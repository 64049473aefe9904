// InputDeviceD3D: the InputDevice on DirectInput 8, a keyboard and a mouse on
// the renderer's window, polled once per frame.
#ifndef QUORVEL_INPUT_DEVICE_D3D_H
#define QUORVEL_INPUT_DEVICE_D3D_H

#include <dinput.h>

#include <cstdint>

#include "QuorvelRenderer.h"

class RendererD3D;

class InputDeviceD3D : public InputDevice {
public:
    // Reads the devices on the window of the renderer given (none: Initialize fails).
    explicit InputDeviceD3D(RendererD3D* maker = nullptr) : renderer(maker), maker_(maker) {}
    // Unacquires and releases the keyboard, then the mouse, then DirectInput.
    ~InputDeviceD3D() override;

    void AttachRenderer(Renderer** owner) override;
    // DirectInput, then the keyboard and the mouse, each with its standard data format,
    // foreground and non-exclusive on the renderer's window, and acquired (a window without
    // the focus acquires later). 1, or 0 at the first failure. A second call starts afresh.
    int Initialize() override;
    bool Acquire() override;
    // Keyboard state, then mouse state; false when either cannot be read (the key state may
    // already be new then). On success the mouse sums grow and the deltas are replaced.
    bool Poll() override;
    // Codes outside 0..255 and buttons outside 0..3 read as up.
    bool IsKeyDown(int key) override;
    bool IsKeyUp(int key) override;
    bool IsButtonDown(int button) override;
    bool IsButtonUp(int button) override;

    RendererD3D* renderer = nullptr;
    IDirectInput8A* directInput = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    IDirectInputDevice8A* mouse = nullptr;
    DIMOUSESTATE mouseState = {};
    uint8_t keyState[256] = {};

private:
    RendererD3D* maker_;
    void ReleaseAll();
};

#endif
