// The back end's input device: made by the renderer, on the renderer's window, through the
// DirectInput stand-in. Offscreen, the activated window holds the focus and mouse events are
// pushed into SDL; under Xvfb, xdotool gives real keys and motion.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "InputDeviceD3D.h"
#include "RendererD3D.h"
#include "SdlEvents.h"
#include "TestWindow.h"
#include "platform/dinput8/XvfbChild.h"
#include "win32_sdl.h"

namespace {

HWND MakeWindow(const char* title) {
    return testsupport::OpenWindow(title, 320, 240);
}

// A renderer (not initialised: the input device needs only its window) and its input device.
struct Rig {
    explicit Rig(HWND window) : renderer(new RendererD3D(nullptr)) {
        renderer->SetWindowHandle(window);
        EXPECT_EQ(renderer->CreateInput(), 1);
        input = renderer->InputObject;
    }
    ~Rig() {
        renderer->DestroyInput();
        EXPECT_EQ(renderer->InputObject, nullptr);
    }
    std::unique_ptr<RendererD3D> renderer;
    InputDevice* input = nullptr;
};

}  // namespace

TEST(InputDevice, NewDeviceHasEverythingUpAndRefusesCodesOutOfRange) {
    Rig rig(nullptr);
    ASSERT_NE(rig.input, nullptr);
    EXPECT_EQ(rig.input->MouseX, 0);
    EXPECT_EQ(rig.input->MouseY, 0);
    EXPECT_EQ(rig.input->MouseDeltaX, 0);
    EXPECT_EQ(rig.input->MouseDeltaY, 0);
    for (int key : {INT_MIN, -1, 0, 0x01, 0x10, 0xCB, 255, 256, 1000, INT_MAX}) {
        EXPECT_FALSE(rig.input->IsKeyDown(key)) << key;
        EXPECT_TRUE(rig.input->IsKeyUp(key)) << key;
    }
    for (int button : {INT_MIN, -1, 0, 1, 3, 4, INT_MAX}) {
        EXPECT_FALSE(rig.input->IsButtonDown(button)) << button;
        EXPECT_TRUE(rig.input->IsButtonUp(button)) << button;
    }
    // Out-of-range codes read as up even when every byte of the state is set.
    auto* d = static_cast<InputDeviceD3D*>(rig.input);
    for (uint8_t& b : d->keyState) b = 0x80;
    for (uint8_t& b : d->mouseState.rgbButtons) b = 0x80;
    EXPECT_TRUE(rig.input->IsKeyDown(255));
    EXPECT_FALSE(rig.input->IsKeyDown(256));
    EXPECT_TRUE(rig.input->IsKeyUp(-1));
    EXPECT_TRUE(rig.input->IsButtonDown(3));
    EXPECT_FALSE(rig.input->IsButtonDown(4));
    EXPECT_TRUE(rig.input->IsButtonUp(-1));
    // Polling before a successful initialisation fails and changes nothing.
    EXPECT_FALSE(rig.input->Poll());
    EXPECT_TRUE(rig.input->Acquire());
}

TEST(InputDevice, InitializeNeedsTheRenderersWindow) {
    Rig rig(nullptr);
    EXPECT_EQ(rig.input->Initialize(), 0);
    EXPECT_FALSE(rig.input->Poll());
}

TEST(InputDevice, MouseMovementsAddUpAndAFailedPollChangesNothing) {
    HWND window = MakeWindow("InputDeviceMouse");
    ASSERT_NE(window, nullptr);
    {
        Rig rig(window);
        ASSERT_EQ(rig.input->Initialize(), 1);
        ASSERT_TRUE(rig.input->Poll());

        testsupport::PushMouseMotion(3, -2);
        testsupport::PushMouseButton(SDL_BUTTON_LEFT, true);
        ASSERT_TRUE(rig.input->Poll());
        EXPECT_TRUE(rig.input->IsButtonDown(0));
        EXPECT_TRUE(rig.input->IsButtonUp(1));
        testsupport::PushMouseMotion(1, 5);
        testsupport::PushMouseButton(SDL_BUTTON_LEFT, false);
        testsupport::PushMouseButton(SDL_BUTTON_RIGHT, true);
        ASSERT_TRUE(rig.input->Poll());
        EXPECT_EQ(rig.input->MouseX, 4);
        EXPECT_EQ(rig.input->MouseY, 3);
        EXPECT_EQ(rig.input->MouseDeltaX, 1);
        EXPECT_EQ(rig.input->MouseDeltaY, 5);
        EXPECT_TRUE(rig.input->IsButtonUp(0));
        EXPECT_TRUE(rig.input->IsButtonDown(1));

        // Another window takes the focus: the poll fails and the mouse members stay.
        HWND other = MakeWindow("InputDeviceOther");
        testsupport::PushMouseMotion(50, 50);
        EXPECT_FALSE(rig.input->Poll());
        EXPECT_FALSE(rig.input->Poll());
        EXPECT_TRUE(rig.input->Acquire());  // reports true even when it cannot acquire
        EXPECT_FALSE(rig.input->Poll());
        EXPECT_EQ(rig.input->MouseX, 4);
        EXPECT_EQ(rig.input->MouseY, 3);
        EXPECT_EQ(rig.input->MouseDeltaX, 1);
        EXPECT_EQ(rig.input->MouseDeltaY, 5);

        // Focus back, acquired again: polls work and movement while away is not counted.
        DestroyWindow(other);
        ShowWindow(window, SW_SHOW);
        EXPECT_TRUE(rig.input->Acquire());
        ASSERT_TRUE(rig.input->Poll());
        EXPECT_EQ(rig.input->MouseDeltaX, 0);
        EXPECT_EQ(rig.input->MouseX, 4);

        // The keyboard reads and the mouse does not: the poll fails and the
        // mouse members stay.
        const bool right = rig.input->IsButtonDown(1);
        testsupport::PushMouseMotion(7, 7);
        testsupport::PushMouseButton(SDL_BUTTON_RIGHT, !right);
        static_cast<InputDeviceD3D*>(rig.input)->mouse->Unacquire();
        EXPECT_FALSE(rig.input->Poll());
        EXPECT_EQ(rig.input->MouseX, 4);
        EXPECT_EQ(rig.input->MouseY, 3);
        EXPECT_EQ(rig.input->MouseDeltaX, 0);
        EXPECT_EQ(rig.input->IsButtonDown(1), right);
        EXPECT_TRUE(rig.input->Acquire());
        EXPECT_TRUE(rig.input->Poll());
    }
    DestroyWindow(window);
}

// The sums since creation stop at the ends of the int32 range instead of
// overflowing; within it they add up as before.
TEST(InputDevice, MouseSumsStopAtTheEndsOfTheirRange) {
    HWND window = MakeWindow("InputDeviceMouseRange");
    ASSERT_NE(window, nullptr);
    {
        Rig rig(window);
        ASSERT_EQ(rig.input->Initialize(), 1);
        ASSERT_TRUE(rig.input->Poll());
        struct Case {
            const char* name;
            int32_t startX, startY;
            int moveX, moveY;
            int32_t x, y;
        };
        const Case cases[] = {
            {"inside the range", 1000, -1000, 7, -9, 1007, -1009},
            {"to the top", INT32_MAX - 5, INT32_MAX - 1, 5, 1, INT32_MAX, INT32_MAX},
            {"past the top", INT32_MAX - 1, INT32_MAX, 2, INT32_MAX, INT32_MAX, INT32_MAX},
            {"past the bottom", INT32_MIN + 1, INT32_MIN, -2, INT32_MIN, INT32_MIN, INT32_MIN},
            {"back from the top", INT32_MAX, INT32_MIN, -3, 3, INT32_MAX - 3, INT32_MIN + 3},
        };
        for (const Case& c : cases) {
            rig.input->MouseX = c.startX;
            rig.input->MouseY = c.startY;
            testsupport::PushMouseMotion(c.moveX, c.moveY);
            ASSERT_TRUE(rig.input->Poll()) << c.name;
            EXPECT_EQ(rig.input->MouseX, c.x) << c.name;
            EXPECT_EQ(rig.input->MouseY, c.y) << c.name;
            EXPECT_EQ(rig.input->MouseDeltaX, c.moveX) << c.name;
            EXPECT_EQ(rig.input->MouseDeltaY, c.moveY) << c.name;
        }
    }
    DestroyWindow(window);
}

TEST(InputDevice, KeyHeldThroughXdotoolReadsDownAfterAPoll) {
    XVFB_TEST_BODY_OR_RUN();
    HWND window = MakeWindow("InputDeviceKeys");
    ASSERT_NE(window, nullptr);
    const std::string wid = xvfb::WindowId("InputDeviceKeys");
    ASSERT_TRUE(xvfb::Focus(wid));
    ASSERT_TRUE(xvfb::WaitFor([&] {
        Win32_PumpEvents();
        return Win32_WindowHasFocus(window);
    }));
    Rig rig(window);
    ASSERT_EQ(rig.input->Initialize(), 1);
    ASSERT_TRUE(rig.input->Poll());
    EXPECT_TRUE(rig.input->IsKeyUp(0x11));

    // The game's named controls, each held, polled, and let go.
    struct Key {
        const char* name;
        int code;
    };
    const Key keys[] = {{"w", 0x11},     {"Escape", 0x01}, {"Left", 0xCB}, {"Right", 0xCD},
                        {"space", 0x39}, {"Return", 0x1C}, {"q", 0x10}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(xvfb::Run(std::string("xdotool keydown ") + k.name), 0);
        xvfb::Run("sleep 0.1");
        EXPECT_TRUE(xvfb::WaitFor([&] { return rig.input->Poll() && rig.input->IsKeyDown(k.code); }));
        EXPECT_FALSE(rig.input->IsKeyUp(k.code));
        ASSERT_EQ(xvfb::Run(std::string("xdotool keyup ") + k.name), 0);
        EXPECT_TRUE(xvfb::WaitFor([&] { return rig.input->Poll() && rig.input->IsKeyUp(k.code); }));
    }

    // Mouse look during play: cursor hidden, relative motion unaccelerated.
    ShowCursor(FALSE);
    ASSERT_TRUE(rig.input->Poll());
    const int startX = rig.input->MouseX, startY = rig.input->MouseY;
    ASSERT_EQ(xvfb::Run("xdotool mousemove_relative -- 3 -2"), 0);
    EXPECT_TRUE(xvfb::WaitFor([&] { return rig.input->Poll() && rig.input->MouseDeltaX != 0; }));
    EXPECT_EQ(rig.input->MouseDeltaX, 3);
    EXPECT_EQ(rig.input->MouseDeltaY, -2);
    ASSERT_EQ(xvfb::Run("xdotool mousemove_relative -- 1 5"), 0);
    EXPECT_TRUE(xvfb::WaitFor([&] { return rig.input->Poll() && rig.input->MouseDeltaX != 0; }));
    EXPECT_EQ(rig.input->MouseDeltaX, 1);
    EXPECT_EQ(rig.input->MouseDeltaY, 5);
    EXPECT_EQ(rig.input->MouseX - startX, 4);
    EXPECT_EQ(rig.input->MouseY - startY, 3);
    ShowCursor(TRUE);
}
