// DirectInput stand-in: the key table, the device protocol, and real input under Xvfb.
#include <dinput.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dinput_sdl.h"
#include "platform/dinput8/XvfbChild.h"
#include "SdlEvents.h"
#include "TestWindow.h"
#include "win32_sdl.h"

namespace {

// A visible window of its own class, gone at the end of the test.
struct TestWindow : testsupport::TestWindow {
    // Every test window is 320 by 240, so the 160, 120 that the mouse test hands to xdotool is its
    // centre.
    explicit TestWindow(const char* title) : testsupport::TestWindow(title, 320, 240) {}
};

// Holds one DirectInput interface for the life of a test and gives it back at the end. The
// constructor cannot return an error, so a refused creation shows only as a null `di`, which has
// to be ruled out before Make is called.
struct DI {
    IDirectInput8A* di = nullptr;
    DI() {
        void* out = nullptr;
        if (DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr) ==
            DI_OK)
            di = static_cast<IDirectInput8A*>(out);
    }
    ~DI() {
        if (di) di->Release();
    }
    // Brings a device to the point where Acquire may be called: created, then given its data
    // format, then tied to a window. It returns null only if the creation fails; a refused format
    // or level is recorded as a test failure and the device still comes back. The caller owns the
    // device and must Release it.
    IDirectInputDevice8A* Make(REFGUID guid, const DIDATAFORMAT& format, HWND hwnd, DWORD level) {
        IDirectInputDevice8A* dev = nullptr;
        if (di->CreateDevice(guid, &dev, nullptr) != DI_OK) return nullptr;
        EXPECT_EQ(dev->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(dev->SetCooperativeLevel(hwnd, level), DI_OK);
        return dev;
    }
};

}  // namespace

TEST(DInputKeyTable, CoversEveryKeyTheGameUses) {
    struct Case {
        SDL_Scancode scancode;
        int dik;
        const char* name;
    };
    // Keypad Enter (0x9C) and Enter (0x1C) differ only by 0x80, so a table that dropped the high
    // bit would mix them up. The F keys are not one run either: F1 is 0x3B, and eleven further on
    // would be 0x46, but F12 is 0x58.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, "Escape"},
        {SDL_SCANCODE_Q, 0x10, "Q"},
        {SDL_SCANCODE_W, 0x11, "W"},
        {SDL_SCANCODE_RETURN, 0x1C, "Enter"},
        {SDL_SCANCODE_A, 0x1E, "A"},
        {SDL_SCANCODE_S, 0x1F, "S"},
        {SDL_SCANCODE_D, 0x20, "D"},
        {SDL_SCANCODE_SPACE, 0x39, "Space"},
        {SDL_SCANCODE_LEFT, 0xCB, "Left"},
        {SDL_SCANCODE_RIGHT, 0xCD, "Right"},
        {SDL_SCANCODE_UP, 0xC8, "Up"},
        {SDL_SCANCODE_DOWN, 0xD0, "Down"},
        {SDL_SCANCODE_KP_ENTER, 0x9C, "keypad Enter"},
        {SDL_SCANCODE_RCTRL, 0x9D, "right Ctrl"},
        {SDL_SCANCODE_F1, 0x3B, "F1"},
        {SDL_SCANCODE_F12, 0x58, "F12"},
        {SDL_SCANCODE_1, 0x02, "1"},
        {SDL_SCANCODE_0, 0x0B, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions are checked, since a right answer one way does not prove the other.
        EXPECT_EQ(DInput_DikFromScancode(c.scancode), c.dik);
        EXPECT_EQ(DInput_ScancodeFromDik(static_cast<BYTE>(c.dik)), c.scancode);
    }
}

TEST(DInputKeyTable, LettersAndDigitsAreDistinctAndRoundTrip) {
    std::set<int> seen;
    // SDL numbers A to Z, then 1 to 9, then 0 without a gap, so this range is exactly the 36
    // letters and digits, with 0 as its last member.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc) {
        BYTE dik = DInput_DikFromScancode(static_cast<SDL_Scancode>(sc));
        EXPECT_NE(dik, 0) << "scancode " << sc;
        // insert reports false in `second` when the code is already in the set, which means two
        // keys share it.
        EXPECT_TRUE(seen.insert(dik).second) << "code " << int(dik) << " used twice";
        EXPECT_EQ(DInput_ScancodeFromDik(dik), sc);
    }
    // Every code that maps back gives the same code again.
    for (int dik = 1; dik < 256; ++dik) {
        SDL_Scancode sc = DInput_ScancodeFromDik(static_cast<BYTE>(dik));
        // Codes without a key give SDL_SCANCODE_UNKNOWN and are passed over. If two codes led to
        // the same scancode, the way back could name only one of them and the other would fail
        // here.
        if (sc != SDL_SCANCODE_UNKNOWN) {
            EXPECT_EQ(DInput_DikFromScancode(sc), dik);
        }
    }
    EXPECT_EQ(DInput_DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    // -1 and SDL_NUM_SCANCODES lie just outside the two ends of the scancode range; both must give
    // 0, the answer for no key, rather than index past a table.
    EXPECT_EQ(DInput_DikFromScancode(static_cast<SDL_Scancode>(-1)), 0);
    EXPECT_EQ(DInput_DikFromScancode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

TEST(DInputCreate, RefusesWrongVersionInterfaceAndDevice) {
    // Starts as a non-null dummy so that the null check after the first refusal proves the call
    // cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A, &out, nullptr), DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, GUID_SysMouse, &out, nullptr), DIERR_NOINTERFACE);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr), DIERR_INVALIDPARAM);

    DI di;
    ASSERT_NE(di.di, nullptr);
    IDirectInputDevice8A* dev = reinterpret_cast<IDirectInputDevice8A*>(1);
    // An interface id is a well-formed GUID that names no device, so the refusal must come from
    // the lookup. `dev` also starts non-null, to show that it is cleared.
    EXPECT_EQ(di.di->CreateDevice(IID_IDirectInput8A, &dev, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(dev, nullptr);
}

// Members are built in the order written and destroyed in reverse, so the window exists before the
// DirectInput interface and outlives it. A failed assertion in SetUp keeps the test body from
// running, so the bodies can use both without checking again.
class DInputOffscreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.hwnd, nullptr);
        ASSERT_NE(di.di, nullptr);
    }
    TestWindow window{"DInputOffscreen"};
    DI di;
};

// Walks one keyboard through its states: no format, format set, window set, acquired, unacquired.
// The order matters, because each expected error depends on the steps already done. Make is not
// used, as it would skip the early states.
TEST_F(DInputOffscreen, DeviceProtocolChecksFormatWindowAndSize) {
    IDirectInputDevice8A* kb = nullptr;
    ASSERT_EQ(di.di->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
    BYTE keys[256];
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTINITIALIZED);  // no format yet
    EXPECT_EQ(kb->Acquire(), DIERR_INVALIDPARAM);
    EXPECT_EQ(kb->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);  // a mouse format on a keyboard
    EXPECT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(kb->SetCooperativeLevel(reinterpret_cast<HWND>(0x1234), DISCL_FOREGROUND | DISCL_NONEXCLUSIVE), E_HANDLE);
    // Foreground and background exclude each other, so asking for both is refused.
    EXPECT_EQ(kb->SetCooperativeLevel(window.hwnd, DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NONEXCLUSIVE),
              DIERR_INVALIDPARAM);
    // Background level keeps the focus out of this test; only the protocol decides the results
    // below.
    EXPECT_EQ(kb->SetCooperativeLevel(window.hwnd, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE), DI_OK);
    EXPECT_EQ(kb->Acquire(), DI_OK);
    // Acquiring twice is not an error: the second call reports that nothing changed.
    EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
    // The size must match the format set earlier: 100 bytes is refused although the buffer itself
    // holds 256.
    EXPECT_EQ(kb->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(kb->Unacquire(), DI_OK);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    // Release returns the references left, so 0 shows that none of the calls above kept an extra
    // one.
    EXPECT_EQ(kb->Release(), 0u);
}

TEST_F(DInputOffscreen, ForegroundDeviceFollowsTheActiveWindow) {
    // Without a desktop, the window the layer activated last holds the focus.
    ASSERT_TRUE(Win32_WindowHasFocus(window.hwnd));
    IDirectInputDevice8A* kb =
        di.Make(GUID_SysKeyboard, c_dfDIKeyboard, window.hwnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(kb, nullptr);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    BYTE keys[256];
    // Filled with 0xFF so that the zeros expected below can only come from the read, which has to
    // write all 256 bytes.
    std::fill(std::begin(keys), std::end(keys), 0xFF);
    ASSERT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    for (BYTE k : keys) EXPECT_EQ(k, 0);  // no key is down

    {
        // Another window takes the focus: the first read after says the input was lost,
        // later reads that the device is not acquired.
        TestWindow other("DInputOffscreenOther");
        // Merely creating `other` moved the focus; no call on the first window was needed.
        ASSERT_FALSE(Win32_WindowHasFocus(window.hwnd));
        EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
        EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
        EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
        // Done while `other` still exists, so the focus returns through this activation and not
        // through the other window's destruction.
        ShowWindow(window.hwnd, SW_SHOW);  // activates the first window again
    }
    ASSERT_TRUE(Win32_WindowHasFocus(window.hwnd));
    // Regaining the focus does not acquire the device again by itself; the caller has to do it, as
    // after any loss.
    EXPECT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    kb->Release();
}

// Movement is a sum that each read empties, while a button is a state that lasts until its release
// event.
TEST_F(DInputOffscreen, MouseMovementsAddUpBetweenReadsAndButtonsFollow) {
    IDirectInputDevice8A* mouse =
        di.Make(GUID_SysMouse, c_dfDIMouse, window.hwnd, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(mouse, nullptr);
    testsupport::PushMouseMotion(50, 50);  // before the acquisition: not counted
    ASSERT_EQ(mouse->Acquire(), DI_OK);

    DIMOUSESTATE st;
    testsupport::PushMouseMotion(3, -2);
    testsupport::PushMouseMotion(1, 5);
    testsupport::PushMouseButton(SDL_BUTTON_LEFT, true);
    testsupport::PushMouseButton(SDL_BUTTON_X1, true);
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
    // 3 + 1 = 4 across and -2 + 5 = 3 down. Had the movement pushed before Acquire counted, these
    // would be 54 and 53.
    EXPECT_EQ(st.lX, 4);
    EXPECT_EQ(st.lY, 3);
    EXPECT_EQ(st.rgbButtons[0], 0x80);
    EXPECT_EQ(st.rgbButtons[1], 0x00);
    EXPECT_EQ(st.rgbButtons[2], 0x00);
    // The first extra button, X1, is index 3; index 2 between it and the right button stays 0.
    EXPECT_EQ(st.rgbButtons[3], 0x80);

    // The next read has only what came since.
    testsupport::PushMouseMotion(-7, 0);
    testsupport::PushMouseButton(SDL_BUTTON_LEFT, false);
    testsupport::PushMouseButton(SDL_BUTTON_RIGHT, true);
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
    EXPECT_EQ(st.lX, -7);
    EXPECT_EQ(st.lY, 0);
    EXPECT_EQ(st.rgbButtons[0], 0x00);
    EXPECT_EQ(st.rgbButtons[1], 0x80);

    // With nothing pushed since the last read, the movement must be zero rather than a repeat of
    // -7.
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
    EXPECT_EQ(st.lX, 0);
    EXPECT_EQ(st.lY, 0);
    mouse->Release();
}

// Between two reads the movements add up to at most the range of a LONG: past
// its ends the sums stop there instead of overflowing. The wheel counts 120 a
// notch, within the same range.
TEST_F(DInputOffscreen, MouseSumsStopAtTheEndsOfTheirRange) {
    IDirectInputDevice8A* mouse =
        di.Make(GUID_SysMouse, c_dfDIMouse, window.hwnd, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> motions;
        std::vector<int> notches;
        LONG x, y, z;
    };
    // The limit applies at each event, not once at the end: INT_MAX + INT_MAX stops at INT_MAX and
    // -5 then gives INT_MAX - 5, whereas limiting only the final total would give INT_MAX. For the
    // wheel, INT_MAX / 100 is 21474836 notches, and times 120 that is 2576980320, above
    // 2147483647. In the last case the first event already reaches the bottom, and one more notch
    // must not wrap round.
    const Case cases[] = {
        {"small movements", {{3, -2}, {1, 5}, {-1, 0}}, {1, 2, -1}, 3, 3, 240},
        {"past the top", {{INT_MAX, INT_MAX - 1}, {1, 2}}, {}, INT_MAX, INT_MAX, 0},
        {"past the bottom", {{INT_MIN, INT_MIN + 1}, {-1, -2}}, {}, INT_MIN, INT_MIN, 0},
        {"back from the top", {{INT_MAX, 0}, {INT_MAX, 0}, {-5, 0}}, {}, INT_MAX - 5, 0, 0},
        {"wheel notches past the range", {}, {INT_MAX / 100}, 0, 0, INT_MAX},
        {"wheel notches past the bottom", {}, {INT_MIN / 100, -1}, 0, 0, INT_MIN},
    };
    DIMOUSESTATE st;
    // All cases share one device and rely on each read emptying the sums, so a failed read ends
    // the test instead of spoiling the cases after it.
    for (const Case& c : cases) {
        for (const auto& m : c.motions) testsupport::PushMouseMotion(m.first, m.second);
        for (int n : c.notches) testsupport::PushMouseWheel(n);
        ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK) << c.name;
        EXPECT_EQ(st.lX, c.x) << c.name;
        EXPECT_EQ(st.lY, c.y) << c.name;
        EXPECT_EQ(st.lZ, c.z) << c.name;
    }
    mouse->Release();
}

// ---- real input under Xvfb ----

TEST(DInputXvfb, HeldKeyReadsDownAndFocusLossUnacquires) {
    // Has to come first: in the parent it returns from the test, so the window and device below
    // are created only in the child.
    XVFB_TEST_BODY_OR_RUN();
    TestWindow window("DInputKeyTest");
    ASSERT_NE(window.hwnd, nullptr);
    const std::string wid = xvfb::WindowId("DInputKeyTest");
    ASSERT_TRUE(xvfb::Focus(wid)) << "xdotool could not focus window '" << wid << "'";
    // The focus change arrives as an X event, so events are pumped on each try until the layer has
    // seen it; a foreground device could not be acquired before that.
    ASSERT_TRUE(xvfb::WaitFor([&] {
        Win32_PumpEvents();
        return Win32_WindowHasFocus(window.hwnd);
    }));

    DI di;
    IDirectInputDevice8A* kb =
        di.Make(GUID_SysKeyboard, c_dfDIKeyboard, window.hwnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(kb, nullptr);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    BYTE keys[256];
    ASSERT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(keys[DIK_Q], 0);

    ASSERT_EQ(xvfb::Run("xdotool keydown q"), 0);
    xvfb::Run("sleep 0.2");
    // Nothing pumps events in this loop, so the read itself must bring in the key press. xdotool
    // keydown leaves the key held, so a later try still finds it down.
    EXPECT_TRUE(xvfb::WaitFor([&] { return kb->GetDeviceState(sizeof keys, keys) == DI_OK && keys[DIK_Q] == 0x80; }));
    ASSERT_EQ(xvfb::Run("xdotool keydown Left"), 0);
    EXPECT_TRUE(
        xvfb::WaitFor([&] { return kb->GetDeviceState(sizeof keys, keys) == DI_OK && keys[DIK_LEFT] == 0x80; }));
    EXPECT_EQ(keys[DIK_Q], 0x80);  // still held
    ASSERT_EQ(xvfb::Run("xdotool keyup q keyup Left"), 0);
    EXPECT_TRUE(xvfb::WaitFor(
        [&] { return kb->GetDeviceState(sizeof keys, keys) == DI_OK && keys[DIK_Q] == 0 && keys[DIK_LEFT] == 0; }));

    // Another window takes the focus: the first read after says the input was lost, later ones
    // that the device is not acquired, and it cannot be acquired until the focus comes back.
    TestWindow other("DInputOtherWindow");
    ASSERT_TRUE(xvfb::Focus(xvfb::WindowId("DInputOtherWindow")));
    // Waits by pumping and not by reading the device, because the first read after the loss is the
    // one that reports DIERR_INPUTLOST and it is checked below.
    ASSERT_TRUE(xvfb::WaitFor([&] {
        Win32_PumpEvents();
        return !Win32_WindowHasFocus(window.hwnd);
    }));
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
    // `other` is still open here, so the focus has to be handed back explicitly.
    ASSERT_TRUE(xvfb::Focus(wid));
    ASSERT_TRUE(xvfb::WaitFor([&] {
        Win32_PumpEvents();
        return Win32_WindowHasFocus(window.hwnd);
    }));
    EXPECT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
    kb->Release();
}

TEST(DInputXvfb, RelativeMouseMovementAndButtons) {
    XVFB_TEST_BODY_OR_RUN();
    TestWindow window("DInputMouseTest");
    ASSERT_NE(window.hwnd, nullptr);
    const std::string wid = xvfb::WindowId("DInputMouseTest");
    ASSERT_TRUE(xvfb::Focus(wid));
    ASSERT_TRUE(xvfb::WaitFor([&] {
        Win32_PumpEvents();
        return Win32_WindowHasFocus(window.hwnd);
    }));
    // Put the pointer inside the window, away from its edges.
    ASSERT_EQ(xvfb::Run("xdotool mousemove --window " + wid + " 160 120"), 0);
    xvfb::Run("sleep 0.1");

    DI di;
    IDirectInputDevice8A* mouse =
        di.Make(GUID_SysMouse, c_dfDIMouse, window.hwnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    DIMOUSESTATE st;
    // Takes away whatever movement placing the pointer may have left, so the sums below start from
    // zero.
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);

    // Small steps stay below the X server's acceleration threshold.
    long sumX = 0, sumY = 0;
    // The `--` ends xdotool's options, so that -2 is read as a distance. The two steps add up to 4
    // across and 2 down.
    ASSERT_EQ(xvfb::Run("xdotool mousemove_relative -- 3 -2 && xdotool mousemove_relative -- 1 4"), 0);
    // The steps may arrive spread over several reads, and each read empties the device's sums, so
    // the test keeps its own totals. The result of WaitFor is not needed, as the checks after it
    // show the totals reached.
    xvfb::WaitFor([&] {
        if (mouse->GetDeviceState(sizeof st, &st) != DI_OK) return false;
        sumX += st.lX;
        sumY += st.lY;
        return sumX == 4 && sumY == 2;
    });
    EXPECT_EQ(sumX, 4);
    EXPECT_EQ(sumY, 2);

    ASSERT_EQ(xvfb::Run("xdotool mousedown 3"), 0);  // X button 3 is the right button
    EXPECT_TRUE(
        xvfb::WaitFor([&] { return mouse->GetDeviceState(sizeof st, &st) == DI_OK && st.rgbButtons[1] == 0x80; }));
    EXPECT_EQ(st.rgbButtons[0], 0);
    ASSERT_EQ(xvfb::Run("xdotool mouseup 3"), 0);
    EXPECT_TRUE(xvfb::WaitFor([&] { return mouse->GetDeviceState(sizeof st, &st) == DI_OK && st.rgbButtons[1] == 0; }));

    // With the cursor hidden (as during play) the game's own cursor warps are not movement.
    ShowCursor(FALSE);
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);  // switches to relative mode
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    SetCursorPos(40, 30);
    xvfb::Run("sleep 0.1");
    sumX = sumY = 0;
    // Adds up several reads so that movement reported by any of them, not just the first, shows in
    // the totals.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
        sumX += st.lX;
        sumY += st.lY;
    }
    EXPECT_EQ(sumX, 0);
    EXPECT_EQ(sumY, 0);
    // Real movement must still count in relative mode; a device that had stopped reporting
    // altogether would also have passed the zero check above.
    ASSERT_EQ(xvfb::Run("xdotool mousemove_relative -- 2 3"), 0);
    xvfb::WaitFor([&] {
        if (mouse->GetDeviceState(sizeof st, &st) != DI_OK) return false;
        sumX += st.lX;
        sumY += st.lY;
        return sumX == 2 && sumY == 3;
    });
    EXPECT_EQ(sumX, 2);
    EXPECT_EQ(sumY, 3);
    ShowCursor(TRUE);
    mouse->Release();
    EXPECT_FALSE(SDL_GetRelativeMouseMode());  // released with the device
}
