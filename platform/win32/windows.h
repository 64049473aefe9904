// The subset of the Win32 interface that the game and the rendering back end
// call, implemented over SDL2 (windows, events, message boxes, cursor, clock)
// and dlopen/dlsym (libraries). Sizes follow the Win32 ABI where code relies on
// them (DWORD and LONG are 32 bits, WPARAM/LPARAM/LRESULT pointer-sized).
//
// Calls provided (nothing else exists):
//   windows and classes: RegisterClassExA, UnregisterClassA, CreateWindowExA,
//     DestroyWindow, ShowWindow, UpdateWindow, FindWindowA, IsWindow,
//     GetClientRect, SendMessageA, PostMessageA, DefWindowProcA
//   message queue: PeekMessageA, WaitMessage, TranslateMessage, DispatchMessageA,
//     PostQuitMessage
//   resources (the program has none of its own): LoadImageA, LoadCursorA,
//     GetStockObject
//   misc: MessageBoxA, timeGetTime, Sleep, ShowCursor, SetCursorPos
//   libraries: GetModuleHandleA, LoadLibraryA, GetProcAddress, FreeLibrary
//   entry: the program defines WinMain; platform_win32_main provides main()
//
// LoadLibraryA maps "Name.dll" to "Name.so" and looks in the working directory,
// then in the program's directory. FindWindowA searches only the windows made
// through CreateWindowExA. PeekMessageA takes at most one message and never
// blocks; WaitMessage blocks until a message is queued and leaves it there.
#ifndef PLATFORM_WIN32_WINDOWS_H
#define PLATFORM_WIN32_WINDOWS_H

#include <cstddef>
#include <cstdint>

// ---- basic types -----------------------------------------------------------
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef float FLOAT;
typedef char CHAR;
typedef void VOID;
typedef WORD ATOM;
typedef std::int32_t HRESULT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#ifndef APIENTRY  // GL's headers may have defined it (to nothing) already
#define APIENTRY
#endif
#define CALLBACK
#define CONST const

// Opaque handles: each is a distinct pointer type so that they do not mix.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HCURSOR__;
struct HBRUSH__;
struct HMENU__;
struct HGDIOBJ__;
typedef HWND__* HWND;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef HICON__* HICON;
typedef HCURSOR__* HCURSOR;
typedef HBRUSH__* HBRUSH;
typedef HMENU__* HMENU;
typedef HGDIOBJ__* HGDIOBJ;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A generic function pointer: cast it to the real signature (GCC accepts
// casts from void (*)() without a warning).
typedef void(WINAPI* FARPROC)();

// ---- result codes ----------------------------------------------------------
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((std::uint32_t)(sev) << 31) | ((std::uint32_t)(fac) << 16) | ((std::uint32_t)(code))))

// ---- COM basics used by the Direct3D and DirectInput stand-ins -------------
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// ---- geometry and messages -------------------------------------------------
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKELONG(a, b) \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEINTRESOURCEA(i) ((LPSTR)((UINT_PTR)((WORD)(i))))

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_COMMAND 0x0111
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_USER 0x0400

// WM_ACTIVATE's low word.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEMOVE's wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010

// PeekMessageA flags.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define CW_USEDEFAULT ((int)0x80000000)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// MessageBoxA flags and results.
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONWARNING 0x00000030L
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1

// Resources.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_DEFAULTSIZE 0x0040
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define BLACK_BRUSH 4
#define WHITE_BRUSH 0

// DrawTextA format flags (also those of the D3DX font).
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

// ---- windows and classes ---------------------------------------------------
// Registers a class by name (names compare without regard to case). Fails (0)
// when cbSize is not sizeof(WNDCLASSEXA), the procedure or the name is missing,
// or the name is already registered.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
// Fails while windows of the class still exist, or when it is not registered.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Makes a top-level SDL window with an OpenGL surface (double buffered, depth 24,
// stencil 8, compatibility profile 2.1). The size is the client size. Sends
// WM_CREATE (a result of -1 refuses the window); a WS_VISIBLE window is shown
// and activated (WM_ACTIVATE with WA_ACTIVE). Returns null on failure.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, then destroys the SDL window; queued messages for it are dropped.
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
// Shows or hides; showing a window that is not active activates it (WM_ACTIVATE).
// Returns whether the window was visible before.
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI UpdateWindow(HWND window);
// Searches the windows made here; a null class or name matches any. Names
// compare without regard to case.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
// The client rectangle: left = top = 0, right and bottom the client size.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// Calls the window's procedure at once.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (or, with a null window, for the thread).
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window; everything else gives 0.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- message queue ---------------------------------------------------------
// Moves pending SDL events into the queue, then takes (PM_REMOVE) or copies
// (PM_NOREMOVE) the first message matching the filter. Never blocks. A WM_QUIT
// is returned like any other message (the result is TRUE).
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until the queue holds a message; the message stays queued. Returns TRUE,
// or FALSE when SDL cannot wait for events.
BOOL WINAPI WaitMessage();
BOOL WINAPI TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window; messages without a (living)
// window go nowhere and give 0.
LRESULT WINAPI DispatchMessageA(const MSG* msg);
VOID WINAPI PostQuitMessage(int exitCode);

// ---- resources -------------------------------------------------------------
// The program carries no icons or menus: LoadImageA gives null. LoadCursorA with
// IDC_ARROW and GetStockObject give handles that stand for the system's own.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HGDIOBJ WINAPI GetStockObject(int object);

// ---- misc ------------------------------------------------------------------
// Shows an SDL message box and writes caption and text to standard error.
// Without a display (or under SDL's offscreen or dummy drivers, or with
// BRAKKA_MESSAGEBOX=stderr in the environment) only standard error is written,
// so that headless runs never wait for a click. Returns IDOK.
int WINAPI MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type);
// Milliseconds of a monotonic clock, truncated to 32 bits (it wraps).
DWORD WINAPI timeGetTime();
VOID WINAPI Sleep(DWORD milliseconds);
// Adds one (TRUE) or takes one (FALSE) from the display counter and returns it;
// the cursor shows while the counter is 0 or more.
int WINAPI ShowCursor(BOOL show);
// Moves the cursor to a point of the screen (global coordinates).
BOOL WINAPI SetCursorPos(int x, int y);

// ---- libraries -------------------------------------------------------------
// Null: the program itself. Otherwise a library already loaded by that name.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// "X.dll" loads "X.so" from the working directory, then the program's directory.
// A name with a '/' is used as given (with the same extension mapping).
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);

// ---- entry -----------------------------------------------------------------
// Defined by the program; called by main() in platform_win32_main.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

#endif
