// The reference counting every COM object of the stand-ins shares. An object
// starts with one reference, its maker's; AddRef and Release count, and the
// release of the last reference deletes it. QueryInterface answers
// E_NOINTERFACE unless the class answers for interfaces of its own.
#ifndef PLATFORM_WIN32_WIN32_COM_H
#define PLATFORM_WIN32_WIN32_COM_H

#include <windows.h>

namespace win32 {

template <typename Interface>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        Released(left);
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;
    // Called by every Release with the references left, before a last release
    // deletes the object (the recording double logs it here).
    virtual void Released(ULONG left) {}

private:
    ULONG refs_ = 1;
};

}  // namespace win32

#endif
