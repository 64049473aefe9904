// Internal: textures and vertex buffers kept in system memory, shared by the
// OpenGL implementation (which mirrors texture levels into GL textures on
// unlock) and by the recording double.
#ifndef PLATFORM_D3D9_D3D9_MEMORY_RESOURCES_H
#define PLATFORM_D3D9_D3D9_MEMORY_RESOURCES_H

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "win32_com.h"

namespace d3d9 {

// The link from a resource to the device that made it. The device clears it
// when its last public reference goes, so a resource that outlives its device
// answers GetDevice with D3DERR_INVALIDCALL instead of a dangling pointer.
struct DeviceLink {
    IDirect3DDevice9* device = nullptr;
    // Live resources of the default pool: a Reset fails while any exist.
    int defaultPoolResources = 0;
};

class MemoryTexture : public win32::ComObject<IDirect3DTexture9> {
public:
    // levels 0: the full chain. The caller has checked format and sizes.
    MemoryTexture(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                  D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return (DWORD)levels_.size(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    struct Level {
        UINT width;
        UINT height;
        UINT pitch;
        std::vector<std::uint8_t> bits;
        bool locked;
        bool readOnly;
        RECT lockRect;
        // The bits were let go (the device holds the only copy): the next
        // lock gets them back through RestoreLevel.
        bool released;
    };
    const Level& GetLevel(UINT level) const { return levels_[level]; }
    D3DFORMAT Format() const { return format_; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    UINT Width() const { return levels_[0].width; }
    UINT Height() const { return levels_[0].height; }

protected:
    ~MemoryTexture() override;
    // Called after a level was unlocked; rect is the part that was locked.
    virtual void OnUnlock(UINT level, const RECT& rect, bool readOnly) {}
    // Fills l.bits (sized, zeroed) with the level's pixels from wherever
    // they are kept after ReleaseLevelBits; false when they cannot be had.
    virtual bool RestoreLevel(UINT level, Level& l) { return false; }
    // Frees the level's bits; the next lock restores them.
    void ReleaseLevelBits(UINT level);

private:
    std::shared_ptr<DeviceLink> link_;
    std::vector<Level> levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
};

class MemoryVertexBuffer : public win32::ComObject<IDirect3DVertexBuffer9> {
public:
    MemoryVertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    const std::uint8_t* Data() const { return data_.data(); }
    UINT Size() const { return (UINT)data_.size(); }
    D3DPOOL Pool() const { return pool_; }
    bool Locked() const { return locks_ > 0; }

protected:
    ~MemoryVertexBuffer() override;

private:
    std::shared_ptr<DeviceLink> link_;
    std::vector<std::uint8_t> data_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
    int locks_ = 0;
};

}  // namespace d3d9

#endif
