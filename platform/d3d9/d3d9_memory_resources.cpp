/*
 * Keeps textures and vertex buffers in ordinary memory and hands out pointers into it under the
 * Direct3D lock rules. A texture level goes from LockRect to UnlockRect, which passes the locked
 * rectangle to OnUnlock; a subclass may then drop the bits with ReleaseLevelBits, and the next
 * lock calls RestoreLevel to get them back. Resources share a DeviceLink with their device, which
 * lets them count themselves in the default pool and outlive the device.
 */
#include "d3d9_memory_resources.h"

#include <new>

#include "d3d9_state.h"

namespace d3d9 {

MemoryTexture::MemoryTexture(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool)
    : link_(std::move(link)), usage_(usage), format_(format), pool_(pool) {
    UINT count = levels == 0 ? FullMipCount(width, height) : levels;
    // With automatic mipmaps only the top level is kept here, whatever count was asked for.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) count = 1;
    UINT bpp = BytesPerPixel(format);
    UINT w = width, h = height;
    for (UINT i = 0; i < count; ++i) {
        Level l;
        l.width = w;
        l.height = h;
        l.pitch = w * bpp;
        l.bits.assign((size_t)l.pitch * h, 0);
        l.locked = false;
        l.readOnly = false;
        l.lockRect = RECT{0, 0, 0, 0};
        l.released = false;
        levels_.push_back(std::move(l));
        // Each side halves on its own and stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Counted last, because a constructor that throws during the allocations above gets no
    // destructor call to take the count back.
    if (pool_ == D3DPOOL_DEFAULT) ++link_->defaultPoolResources;
}

MemoryTexture::~MemoryTexture() {
    if (pool_ == D3DPOOL_DEFAULT) --link_->defaultPoolResources;
}

HRESULT MemoryTexture::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = link_->device;
    // The link is empty once the device is gone; the caller then gets a null pointer and an error,
    // otherwise a reference to release.
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT MemoryTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = levels_[level].width;
    desc->Height = levels_[level].height;
    return D3D_OK;
}

HRESULT MemoryTexture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    if (!lockedRect || level >= levels_.size()) return D3DERR_INVALIDCALL;
    // Default-pool textures live in video memory only, unless they were made dynamic.
    if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    if (l.locked) return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, (LONG)l.width, (LONG)l.height};
    // The sign tests come first, so the casts to UINT see no negative values. Empty and inverted
    // rectangles are refused.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || (UINT)r.right > l.width ||
        (UINT)r.bottom > l.height)
        return D3DERR_INVALIDCALL;
    if (l.released) {
        try {
            l.bits.assign((size_t)l.pitch * l.height, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // On failure the zeroed bits are freed again and the level stays marked as released, so a
        // later lock tries once more.
        if (!RestoreLevel(level, l)) {
            std::vector<std::uint8_t>().swap(l.bits);
            return D3DERR_INVALIDCALL;
        }
        l.released = false;
    }
    l.locked = true;
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    l.lockRect = r;
    lockedRect->Pitch = (INT)l.pitch;
    // With 4 bytes per pixel and a pitch of 256, a rectangle at left 8, top 2 starts at byte 2 *
    // 256 + 32 = 544.
    lockedRect->pBits = l.bits.data() + (size_t)r.top * l.pitch + (size_t)r.left * BytesPerPixel(format_);
    return D3D_OK;
}

HRESULT MemoryTexture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // Cleared before the hook runs, since ReleaseLevelBits does nothing on a locked level.
    l.locked = false;
    OnUnlock(level, l.lockRect, l.readOnly);
    return D3D_OK;
}

void MemoryTexture::ReleaseLevelBits(UINT level) {
    if (level >= levels_.size() || levels_[level].locked) return;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::uint8_t>().swap(levels_[level].bits);
    levels_[level].released = true;
}

MemoryVertexBuffer::MemoryVertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf,
                                       D3DPOOL pool)
    : link_(std::move(link)), data_(length, 0), usage_(usage), fvf_(fvf), pool_(pool) {
    if (pool_ == D3DPOOL_DEFAULT) ++link_->defaultPoolResources;
}

MemoryVertexBuffer::~MemoryVertexBuffer() {
    if (pool_ == D3DPOOL_DEFAULT) --link_->defaultPoolResources;
}

HRESULT MemoryVertexBuffer::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = link_->device;
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT MemoryVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = (UINT)data_.size();
    desc->FVF = fvf_;
    return D3D_OK;
}

HRESULT MemoryVertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    UINT size = (UINT)data_.size();
    if (offsetToLock > size) return D3DERR_INVALIDCALL;
    if (sizeToLock == 0) sizeToLock = size - offsetToLock;
    // Comparing with the remainder avoids the overflow that offset plus size could have. In a
    // buffer of 100 bytes, offset 60 with size 50 fails, as only 40 are left; size 0 means those
    // 40.
    if (sizeToLock > size - offsetToLock) return D3DERR_INVALIDCALL;
    ++locks_;
    *data = data_.data() + offsetToLock;
    return D3D_OK;
}

HRESULT MemoryVertexBuffer::Unlock() {
    // Locks nest: each one needs its own Unlock, and one too many is an error.
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

}  // namespace d3d9
