// InputDeviceD3D: keyboard and mouse through DirectInput 8.
#include "InputDeviceD3D.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "RendererD3D.h"

namespace {

// Creates one system device with its data format on the window, foreground and
// non-exclusive, and tries to acquire it.
bool MakeDevice(IDirectInput8A* di, REFGUID guid, const DIDATAFORMAT& format, HWND window, IDirectInputDevice8A** out) {
    if (FAILED(di->CreateDevice(guid, out, nullptr)) || !*out) return false;
    if (FAILED((*out)->SetDataFormat(&format))) return false;
    if (FAILED((*out)->SetCooperativeLevel(window, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE))) return false;
    (*out)->Acquire();  // a window without the focus acquires later, through Acquire
    return true;
}

// A mouse sum grown by a movement, held at the ends of the int32 range: years
// of play stay far inside it, and past it the sum stops instead of overflowing.
int32_t AddMovement(int32_t sum, LONG delta) {
    const int64_t grown = static_cast<int64_t>(sum) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(grown, INT32_MIN, INT32_MAX));
}

}  // namespace

InputDeviceD3D::~InputDeviceD3D() {
    ReleaseAll();
}

void InputDeviceD3D::ReleaseAll() {
    for (IDirectInputDevice8A** dev : {&keyboard, &mouse})
        if (*dev) {
            (*dev)->Unacquire();
            (*dev)->Release();
            *dev = nullptr;
        }
    if (directInput) {
        directInput->Release();
        directInput = nullptr;
    }
}

void InputDeviceD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker_, owner);
}

int InputDeviceD3D::Initialize() {
    if (!renderer) return 0;
    ReleaseAll();
    void* di = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &di, nullptr)) ||
        !di)
        return 0;
    directInput = static_cast<IDirectInput8A*>(di);
    if (!MakeDevice(directInput, GUID_SysKeyboard, c_dfDIKeyboard, renderer->window, &keyboard)) return 0;
    if (!MakeDevice(directInput, GUID_SysMouse, c_dfDIMouse, renderer->window, &mouse)) return 0;
    return 1;
}

bool InputDeviceD3D::Acquire() {
    if (keyboard) keyboard->Acquire();
    if (mouse) mouse->Acquire();
    return true;
}

bool InputDeviceD3D::Poll() {
    if (!keyboard || !mouse) return false;
    if (FAILED(keyboard->GetDeviceState(sizeof keyState, keyState))) return false;
    if (FAILED(mouse->GetDeviceState(sizeof mouseState, &mouseState))) return false;
    MouseX = AddMovement(MouseX, mouseState.lX);
    MouseY = AddMovement(MouseY, mouseState.lY);
    MouseDeltaX = mouseState.lX;
    MouseDeltaY = mouseState.lY;
    return true;
}

bool InputDeviceD3D::IsKeyDown(int key) {
    return key >= 0 && key <= 255 && (keyState[key] & 0x80) != 0;
}

bool InputDeviceD3D::IsKeyUp(int key) {
    return !IsKeyDown(key);
}

bool InputDeviceD3D::IsButtonDown(int button) {
    return button >= 0 && button <= 3 && (mouseState.rgbButtons[button] & 0x80) != 0;
}

bool InputDeviceD3D::IsButtonUp(int button) {
    return !IsButtonDown(button);
}
