// DirectInput 8: the system keyboard and mouse over SDL2 and the Win32 layer's windows.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "dinput_sdl.h"
#include "win32_com.h"
#include "win32_sdl.h"

// DirectInput8Create hands out a factory whose CreateDevice makes keyboard or mouse devices. A
// keyboard is polled from SDL's key array at each read, while a mouse gathers motion, wheel and
// button events through an observer and GetDeviceState drains the sums. A device needs
// SetDataFormat before Acquire, and Acquire before its state can be read. Acquire and
// GetDeviceState both pump events and recheck focus first, so a foreground device can lose its
// acquisition inside either call. Mouse devices share one count that decides SDL's process-wide
// relative mode.
const GUID IID_IDirectInput8A = {0x4a6f0c01, 0x51e2, 0x4d3b, {0x9a, 0x10, 0x44, 0x71, 0x6e, 0x70, 0x75, 0x38}};
const GUID IID_IDirectInputDevice8A = {0x4a6f0c02, 0x51e2, 0x4d3b, {0x9a, 0x10, 0x44, 0x71, 0x6e, 0x70, 0x75, 0x38}};
const GUID GUID_SysKeyboard = {0x4a6f0c10, 0x51e2, 0x4d3b, {0x9a, 0x10, 0x4b, 0x65, 0x79, 0x62, 0x64, 0x00}};
const GUID GUID_SysMouse = {0x4a6f0c11, 0x51e2, 0x4d3b, {0x9a, 0x10, 0x4d, 0x6f, 0x75, 0x73, 0x65, 0x00}};

// Of these fields only dwDataSize is consulted here: it is the size SetDataFormat accepts and the
// exact buffer size GetDeviceState demands, 256 bytes for the keyboard with one per DIK code.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 0, 0, sizeof(DIMOUSESTATE), 0, nullptr};

namespace {

const GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum class Kind { Keyboard, Mouse };

// Mouse devices whose relative mode is on; SDL has one relative mode for the process.
int g_relativeUsers = 0;

class Device final : public win32::ComObject<IDirectInputDevice8A> {
public:
    // Only a mouse registers an observer, and it does so at creation; Observe discards events
    // until the device is acquired.
    explicit Device(Kind kind) : kind_(kind) {
        if (kind_ == Kind::Mouse) observer_ = Win32_AddEventObserver(&Device::Observe, this);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IDirectInputDevice8A || riid == kIID_IUnknown) {
            AddRef();
            *object = static_cast<IDirectInputDevice8A*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The format can't change while acquired. The match is by data size alone, and the caller's
    // format is not kept.
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
        if (!format) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        const DIDATAFORMAT& expected = kind_ == Kind::Keyboard ? c_dfDIKeyboard : c_dfDIMouse;
        if (format->dwDataSize != expected.dwDataSize) return DIERR_INVALIDPARAM;
        hasFormat_ = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (acquired_) return DIERR_ACQUIRED;
        const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0, nonExclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
        const bool foreground = (flags & DISCL_FOREGROUND) != 0, background = (flags & DISCL_BACKGROUND) != 0;
        // Each pair needs exactly one flag. Equal values mean both or neither were given, so flags
        // of 0 fail, while DISCL_NONEXCLUSIVE | DISCL_FOREGROUND passes. A failed call leaves the
        // earlier window and focus rule in place.
        if (exclusive == nonExclusive || foreground == background) return DIERR_INVALIDPARAM;
        if (!Win32_GetSDLWindow(window)) return E_HANDLE;
        window_ = window;
        foreground_ = foreground;
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (!hasFormat_) return DIERR_INVALIDPARAM;
        Win32_PumpEvents();
        // Run before the acquired_ test, so that a device whose window has lost focus is dropped
        // and goes through the full acquisition below instead of answering DI_NOEFFECT.
        CheckFocus();
        if (acquired_) return DI_NOEFFECT;
        if (foreground_ && !Win32_WindowHasFocus(window_)) return DIERR_OTHERAPPHASPRIO;
        acquired_ = true;
        lost_ = false;
        if (kind_ == Kind::Mouse) {
            // Discards movement left unread from an earlier acquisition, so the first read reports
            // only what happened since this one.
            dx_ = dy_ = dz_ = 0;
            // Button events were ignored while unacquired, so the levels are seeded from SDL's
            // current state; a button already held down reads as pressed without a new event.
            const Uint32 b = SDL_GetMouseState(nullptr, nullptr);
            buttons_[0] = (b & SDL_BUTTON_LMASK) != 0;
            buttons_[1] = (b & SDL_BUTTON_RMASK) != 0;
            buttons_[2] = (b & SDL_BUTTON_MMASK) != 0;
            buttons_[3] = (b & SDL_BUTTON_X1MASK) != 0;
            UpdateRelativeMode();
        }
        return DI_OK;
    }

    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        Drop();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD cbData, LPVOID data) override {
        if (!data) return DIERR_INVALIDPARAM;
        if (!hasFormat_) return DIERR_NOTINITIALIZED;
        const DWORD size = kind_ == Kind::Keyboard ? c_dfDIKeyboard.dwDataSize : c_dfDIMouse.dwDataSize;
        // The read functions fill the whole structure without a size of their own to check, so
        // this test is what keeps them inside the caller's buffer.
        if (cbData != size) return DIERR_INVALIDPARAM;
        Win32_PumpEvents();
        CheckFocus();
        if (!acquired_) {
            // A focus loss is reported once as DIERR_INPUTLOST; later reads give DIERR_NOTACQUIRED
            // until Acquire succeeds. After a plain Unacquire lost_ is false, so the first read
            // already gives DIERR_NOTACQUIRED.
            if (lost_) {
                lost_ = false;
                return DIERR_INPUTLOST;
            }
            return DIERR_NOTACQUIRED;
        }
        if (kind_ == Kind::Keyboard)
            ReadKeyboard(static_cast<BYTE*>(data));
        else
            ReadMouse(static_cast<DIMOUSESTATE*>(data));
        return DI_OK;
    }

private:
    // Dropping first gives back this device's share of relative mode. The observer must then be
    // removed, because it holds a raw pointer to this object.
    ~Device() override {
        if (acquired_) Drop();
        if (observer_) Win32_RemoveEventObserver(observer_);
    }

    // A foreground device loses its acquisition with the window's focus.
    void CheckFocus() {
        if (acquired_ && foreground_ && !Win32_WindowHasFocus(window_)) {
            Drop();
            lost_ = true;
        }
    }

    void Drop() {
        // Cleared before UpdateRelativeMode, which reads it to decide that relative mode is no
        // longer wanted.
        acquired_ = false;
        if (kind_ == Kind::Mouse) UpdateRelativeMode();
    }

    // Relative mode follows the mouse's acquisition while the system cursor is hidden, so that
    // the game's cursor warps do not read as movement; with the cursor shown the pointer stays free.
    void UpdateRelativeMode() {
        const bool want = acquired_ && SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
        // Acting only on a change makes each device count at most once in g_relativeUsers. With
        // two mice wanting the mode the count is 2; dropping one leaves 1 and the mode stays on,
        // and dropping the other turns it off.
        if (want == relative_) return;
        relative_ = want;
        g_relativeUsers += want ? 1 : -1;
        SDL_SetRelativeMouseMode(g_relativeUsers > 0 ? SDL_TRUE : SDL_FALSE);  // may be unsupported: then plain motion
    }

    void ReadKeyboard(BYTE* keys) const {
        // Keys are only ever set after this clear, so a DIK code reads as down if any scancode
        // mapped to it is held. An extended key with code 0x1D lands at index 0x9D; a BYTE index
        // can't leave the 256 entries.
        std::memset(keys, 0, 256);
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int sc = 0; sc < count; ++sc)
            if (state[sc]) {
                const BYTE dik = DInput_DikFromScancode(static_cast<SDL_Scancode>(sc));
                if (dik) keys[dik] = 0x80;
            }
    }

    void ReadMouse(DIMOUSESTATE* state) {
        // Checked again at each read because the cursor may have been shown or hidden since the
        // mouse was acquired.
        UpdateRelativeMode();
        state->lX = dx_;
        state->lY = dy_;
        state->lZ = dz_;
        // Movement is relative to the previous read, so the sums restart at zero; button levels
        // persist.
        dx_ = dy_ = dz_ = 0;
        for (int i = 0; i < 4; ++i) state->rgbButtons[i] = buttons_[i] ? 0x80 : 0x00;
    }

    // Movement between reads, held at the ends of LONG's range instead of overflowing.
    static void Accumulate(LONG* sum, int64_t delta) {
        *sum = static_cast<LONG>(std::clamp<int64_t>(*sum + delta, INT32_MIN, INT32_MAX));
    }

    static void Observe(const SDL_Event& event, void* user) {
        Device* self = static_cast<Device*>(user);
        self->CheckFocus();  // input that arrives after the focus went is not ours
        if (!self->acquired_) return;
        switch (event.type) {
            case SDL_MOUSEMOTION:
                // SDL also reports touches as mouse events under this id; they are skipped here
                // and in the wheel and button cases.
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                Accumulate(&self->dx_, event.motion.xrel);
                Accumulate(&self->dy_, event.motion.yrel);
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
                // One wheel notch counts as 120, so y = 2 adds 240. A flipped wheel reports the
                // opposite sign, so y = -2 also adds 240. Widening to 64 bits before multiplying
                // avoids int overflow.
                Accumulate(&self->dz_, static_cast<int64_t>(event.wheel.y) * 120 *
                                           (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID) break;
                int index = -1;
                switch (event.button.button) {
                    case SDL_BUTTON_LEFT:
                        index = 0;
                        break;
                    case SDL_BUTTON_RIGHT:
                        index = 1;
                        break;
                    case SDL_BUTTON_MIDDLE:
                        index = 2;
                        break;
                    case SDL_BUTTON_X1:
                        index = 3;
                        break;
                    default:
                        break;
                }
                // Buttons without a slot keep index -1 and are ignored.
                if (index >= 0) self->buttons_[index] = event.type == SDL_MOUSEBUTTONDOWN;
                break;
            }
            default:
                break;
        }
    }

    Kind kind_;
    HWND window_ = nullptr;
    bool foreground_ = true;
    bool hasFormat_ = false;
    bool acquired_ = false;
    // Set only when focus loss ended the acquisition; cleared by the read that reports it or by
    // the next successful Acquire.
    bool lost_ = false;
    // Whether this device is currently counted in g_relativeUsers.
    bool relative_ = false;
    // Zero means no observer is registered, as for a keyboard.
    int observer_ = 0;
    LONG dx_ = 0, dy_ = 0, dz_ = 0;
    bool buttons_[4] = {false, false, false, false};
};

class DirectInput final : public win32::ComObject<IDirectInput8A> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IDirectInput8A || riid == kIID_IUnknown) {
            AddRef();
            *object = static_cast<IDirectInput8A*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        // Aggregation is refused. The output is already null by then, so this and every later
        // failure leaves the caller with a null pointer.
        if (outer) return DIERR_NOINTERFACE;
        Kind kind;
        if (guid == GUID_SysKeyboard)
            kind = Kind::Keyboard;
        else if (guid == GUID_SysMouse)
            kind = Kind::Mouse;
        else
            return DIERR_DEVICENOTREG;
        Device* made = new (std::nothrow) Device(kind);
        if (!made) return DIERR_OUTOFMEMORY;
        *device = made;
        return DI_OK;
    }

private:
    ~DirectInput() override = default;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    // Exactly 0x0800 is accepted: 0x0700 gives the old-version error and 0x0801 the beta one.
    if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
    if (!(riid == IID_IDirectInput8A)) return DIERR_NOINTERFACE;
    if (outer) return DIERR_NOINTERFACE;
    DirectInput* made = new (std::nothrow) DirectInput();
    if (!made) return DIERR_OUTOFMEMORY;
    *out = static_cast<IDirectInput8A*>(made);
    return DI_OK;
}
