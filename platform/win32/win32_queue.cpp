// The message queue: SDL events become window messages here.
#include <vector>

#include "win32_internal.h"
#include "win32_sdl.h"

namespace win32 {
namespace {

std::vector<State::Observer>& observers() {
    return state().observers;
}

HWND handleOf(Uint32 windowId) {
    return Win32_GetWindowFromSDL(SDL_GetWindowFromID(windowId));
}

// Keeps closes from piling up: while a WM_CLOSE still waits in the queue, further clicks on the
// close button add nothing.
bool closeQueued(HWND hwnd) {
    for (const MSG& m : state().queue)
        if (m.hwnd == hwnd && m.message == WM_CLOSE) return true;
    return false;
}

// SDL's and Win32's bits differ for the right and middle buttons: left plus right is 1 + 4 = 5 in
// SDL and 1 + 2 = 3 here, so the mask cannot be passed on as it is.
WPARAM mouseKeys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    return keys;
}

void notify(const SDL_Event& event) {
    // Copy: an observer may remove itself.
    std::vector<State::Observer> list = observers();
    // An observer removed during this pass can still be called for the current event, and one
    // added during it waits for the next.
    for (const State::Observer& o : list) o.fn(event, o.user);
}

}  // namespace

void postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    int x = 0, y = 0;
    // Without video SDL has no mouse to ask, so the message carries 0,0.
    if (state().videoStarted) SDL_GetGlobalMouseState(&x, &y);
    msg.pt.x = x;
    msg.pt.y = y;
    state().queue.push_back(msg);
}

void translateEvent(const SDL_Event& event) {
    State& s = state();
    switch (event.type) {
        case SDL_WINDOWEVENT: {
            HWND hwnd = handleOf(event.window.windowID);
            Window* window = find(hwnd);
            if (!window || window->destroying) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // The active window is recorded before the message is posted, so a repeated
                    // gain, or one for a window already active, posts nothing.
                    if (s.activeWindow != hwnd) {
                        s.activeWindow = hwnd;
                        postMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Only the window on record can clear it: a loss that arrives after another
                    // window has gained focus leaves the new one active.
                    if (s.activeWindow == hwnd) {
                        s.activeWindow = nullptr;
                        postMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
                    }
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    if (!closeQueued(hwnd)) postMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_QUIT:
            // A signal or the last window closing: every window gets one WM_CLOSE.
            for (auto& entry : s.windows) {
                // SDL sends SDL_QUIT after the last window's own close event, so a WM_CLOSE may
                // already wait here.
                Window& w = *entry.second;
                if (!w.destroying && !closeQueued(w.handle)) postMessage(w.handle, WM_CLOSE, 0, 0);
            }
            break;
        case SDL_MOUSEMOTION: {
            HWND hwnd = handleOf(event.motion.windowID);
            if (!find(hwnd)) break;
            // x goes in the low 16 bits and y in the high: 100,50 becomes 0x00320064.
            const LPARAM pos = MAKELPARAM(event.motion.x, event.motion.y);
            const WPARAM keys = mouseKeys(event.motion.state);
            // Like Win32, the queue holds at most one mouse move per window: the
            // newest position replaces a move that is still waiting.
            for (MSG& m : s.queue)
                if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) {
                    m.lParam = pos;
                    m.wParam = keys;
                    m.time = timeGetTime();
                    return;
                }
            postMessage(hwnd, WM_MOUSEMOVE, keys, pos);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hwnd = handleOf(event.button.windowID);
            if (!find(hwnd)) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            UINT message = 0;
            if (event.button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (event.button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (message)
                postMessage(hwnd, message, mouseKeys(SDL_GetMouseState(nullptr, nullptr)),
                            MAKELPARAM(event.button.x, event.button.y));
            break;
        }
        default:
            break;
    }
}

// True means an SDL event was taken, not that a message was queued.
bool pumpEvents() {
    if (!state().videoStarted) return false;
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        notify(event);
        translateEvent(event);
        any = true;
    }
    return any;
}

}  // namespace win32

using namespace win32;

namespace {

bool matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    // A handle of -1 asks for messages without a window, null for those of any window.
    if (window == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd != nullptr) return false;
    } else if (window != nullptr && m.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    // WM_QUIT passes whatever the range, so a loop that takes only mouse messages still learns it
    // has to end.
    if (m.message == WM_QUIT) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

}  // namespace

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    pumpEvents();
    auto& queue = state().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!matches(*it, window, filterMin, filterMax)) continue;
        if (msg) *msg = *it;
        // The message is copied out before the erase, which makes the iterator unusable; a peek
        // without PM_REMOVE finds the same message again.
        if (removeFlags & PM_REMOVE) queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI WaitMessage() {
    pumpEvents();
    State& s = state();
    // One event may yield no message, so the wait goes on until the queue holds something.
    while (s.queue.empty()) {
        if (!s.videoStarted) return FALSE;  // nothing could ever arrive
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return FALSE;
        notify(event);
        translateEvent(event);
        pumpEvents();
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    // No keyboard messages are queued, so there is never a character to make.
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // A message without a window, such as WM_QUIT, has no window procedure to go to.
    if (!msg || !msg->hwnd) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

VOID WINAPI PostQuitMessage(int exitCode) {
    // Goes to the back of the queue, so what was posted earlier stands ahead of it. The widening
    // through intptr_t keeps the sign: an exit code of -1 is -1 again when wParam is cast back to
    // int.
    postMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::intptr_t>(exitCode)), 0);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !find(window)) return FALSE;
    postMessage(window, message, wParam, lParam);
    return TRUE;
}

int Win32_AddEventObserver(Win32_EventObserver observer, void* user) {
    if (!observer) return 0;
    State& s = state();
    // Ids start at 1, so the 0 returned for a null observer is never a valid id.
    const int id = s.nextObserverId++;
    s.observers.push_back({id, observer, user});
    return id;
}

void Win32_RemoveEventObserver(int id) {
    auto& list = observers();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id) {
            list.erase(it);
            return;
        }
}

void Win32_PumpEvents() {
    pumpEvents();
}

// Counts what is already queued; it does not pump, so pending SDL events are not in it.
std::size_t Win32_QueuedMessageCount() {
    return state().queue.size();
}
