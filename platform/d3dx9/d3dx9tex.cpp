// D3DX textures from BMP, JPEG and PNG files through stb_image and the device's textures.
#include "d3dx9tex.h"

#include <fcntl.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "d3dx9_image.h"

namespace {

// A 32-bit word's bytes lie in memory low byte first.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// Image files above this size are refused before anything is allocated (the
// decoder takes at most 2^31 - 1 bytes).
constexpr off_t kMaxImageFileBytes = 0x7fffffff;

// Pictures of at least this many pixels (the screens' pictures) decode beside
// the making of their texture. Smaller ones, such as the 256 x 256 model
// textures, decode in well under a millisecond, and a thread for each made a
// level's file read slower, not faster.
constexpr std::uint64_t kDecodeAsidePixels = 512 * 512;

// The whole file, or false when it does not open, is not a regular file (a
// folder, a pipe or a device: opened without blocking and refused before any
// read), is too large or does not read in full. The size comes from the file
// system, never from a seek.
bool ReadFile(LPCSTR name, std::vector<unsigned char>& bytes) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    struct Descriptor {
        int fd = -1;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file;
    do {
        file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    const int fd = file.fd;
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > kMaxImageFileBytes)
        return false;
    const size_t size = static_cast<size_t>(st.st_size);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // a read error, or the file ended early
        got += static_cast<size_t>(n);
    }
    return true;
}

bool FileFormatOf(const std::vector<unsigned char>& b, D3DXIMAGE_FILEFORMAT* format) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') {
        *format = D3DXIFF_BMP;
    } else if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        *format = D3DXIFF_JPG;
    } else if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        *format = D3DXIFF_PNG;
    } else {
        return false;
    }
    return true;
}

// The file's information from its bytes (stb reads only the header).
HRESULT InfoOf(const std::vector<unsigned char>& bytes, D3DXIMAGE_INFO* info, int* channels) {
    D3DXIMAGE_INFO out{};
    if (!FileFormatOf(bytes, &out.ImageFileFormat) || bytes.size() > 0x7fffffff) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp) || w <= 0 || h <= 0)
        return D3DXERR_INVALIDDATA;
    out.Width = static_cast<UINT>(w);
    out.Height = static_cast<UINT>(h);
    out.Depth = 1;
    out.MipLevels = 1;
    out.ResourceType = D3DRTYPE_TEXTURE;
    switch (comp) {
        case 1:
            out.Format = D3DFMT_L8;
            break;
        case 2:
            out.Format = D3DFMT_A8L8;
            break;
        case 3:
            out.Format = D3DFMT_R8G8B8;
            break;
        default:
            out.Format = D3DFMT_A8R8G8B8;
            break;
    }
    *info = out;
    if (channels) *channels = comp;
    return D3D_OK;
}

// A decoded picture: ARGB words (0xAARRGGBB), row 0 at the top, in the
// decoder's own buffer.
struct Decoded {
    std::unique_ptr<stbi_uc, void (*)(void*)> buffer{nullptr, &stbi_image_free};
    UINT width = 0;
    UINT height = 0;
    std::uint32_t* Pixels() const { return reinterpret_cast<std::uint32_t*>(buffer.get()); }
};

// Decodes to four bytes a pixel and turns each pixel's bytes R, G, B, A into
// its ARGB word where they lie: no second picture is made.
bool Decode(const std::vector<unsigned char>& bytes, Decoded& out) {
    int w = 0, h = 0, comp = 0;
    out.buffer.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4));
    if (!out.buffer || w <= 0 || h <= 0) return false;
    out.width = static_cast<UINT>(w);
    out.height = static_cast<UINT>(h);
    std::uint32_t* px = out.Pixels();
    const size_t count = static_cast<size_t>(w) * h;
    const stbi_uc* p = out.buffer.get();
    if constexpr (kLittleEndian) {
        // The bytes read as a word are 0xAABBGGRR: red and blue change places.
        for (size_t i = 0; i < count; ++i, p += 4) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            px[i] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        }
    } else {
        for (size_t i = 0; i < count; ++i, p += 4)
            px[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[0]) << 16) |
                    (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
    return true;
}

UINT ChooseSize(UINT requested, UINT imageSize, UINT maxSize, bool pow2Only) {
    UINT size;
    if (requested == 0 || requested == D3DX_DEFAULT)
        size = d3dx::NextPowerOfTwo(imageSize);
    else if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        size = pow2Only ? d3dx::NextPowerOfTwo(imageSize) : imageSize;
    else
        size = pow2Only ? d3dx::NextPowerOfTwo(requested) : requested;
    while (size > maxSize && size > 1) size = (size + 1) / 2;
    return size;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileA(LPCSTR srcFile, D3DXIMAGE_INFO* srcInfo) {
    if (!srcFile || !srcInfo) return D3DERR_INVALIDCALL;
    std::vector<unsigned char> bytes;
    if (!ReadFile(srcFile, bytes)) return D3DERR_NOTFOUND;
    return InfoOf(bytes, srcInfo, nullptr);
}

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, LPDIRECT3DTEXTURE9* texture) {
    return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     LPDIRECT3DTEXTURE9* texture) {
    if (texture) *texture = nullptr;
    if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
    const DWORD imageKind = d3dx::FilterKind(filter, D3DX_FILTER_TRIANGLE);
    const DWORD mipKind = d3dx::FilterKind(mipFilter, D3DX_FILTER_BOX);
    if (imageKind == 0 || mipKind == 0) return D3DERR_INVALIDCALL;

    std::vector<unsigned char> bytes;
    if (!ReadFile(srcFile, bytes)) return D3DERR_NOTFOUND;
    D3DXIMAGE_INFO info;
    int channels = 0;
    HRESULT hr = InfoOf(bytes, &info, &channels);
    if (FAILED(hr)) return hr;

    // Everything the texture is made with comes from the file's header.
    D3DCAPS9 caps{};
    bool pow2Only = false;
    UINT maxW = 4096, maxH = 4096;
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        pow2Only = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
        if (caps.MaxTextureWidth) maxW = caps.MaxTextureWidth;
        if (caps.MaxTextureHeight) maxH = caps.MaxTextureHeight;
    }
    const UINT w = ChooseSize(width, info.Width, maxW, pow2Only);
    const UINT h = ChooseSize(height, info.Height, maxH, pow2Only);
    const UINT full = d3dx::FullMipCount(w, h);
    UINT levels;
    if (mipLevels == 0 || mipLevels == D3DX_DEFAULT)
        levels = full;
    else if (mipLevels == D3DX_FROM_FILE)
        levels = 1;
    else
        levels = std::min(mipLevels, full);

    const bool hasAlpha = channels == 2 || channels == 4;
    if (format == D3DFMT_UNKNOWN) format = (hasAlpha || colorKey != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    const UINT bpp = d3dx::BytesPerPixel(format);
    // A default-pool texture can be written only when it is dynamic.
    if (pool == D3DPOOL_DEFAULT) usage |= D3DUSAGE_DYNAMIC;

    // The file's pixels, with the key matched against them before anything
    // is resampled. A large picture decodes on a thread of its own while the
    // device makes the texture (GL's room and the device's copy of every
    // level), which takes about as long; the device is only ever called from
    // this thread. The results, and which failure is reported first, are
    // those of doing one after the other.
    Decoded source;
    bool decoded = false;
    auto decode = [&]() {
        decoded = Decode(bytes, source);
        std::vector<unsigned char>().swap(bytes);
        if (decoded && colorKey != 0) {
            std::uint32_t* px = source.Pixels();
            const size_t count = static_cast<size_t>(source.width) * source.height;
            for (size_t i = 0; i < count; ++i)
                if (px[i] == colorKey) px[i] = 0;
        }
    };
    std::thread aside;
    struct JoinOnExit {  // also when making the texture throws
        std::thread& thread;
        ~JoinOnExit() {
            if (thread.joinable()) thread.join();
        }
    } joinAside{aside};
    if (bpp != 0 && static_cast<std::uint64_t>(info.Width) * info.Height >= kDecodeAsidePixels) {
        try {
            aside = std::thread(decode);
        } catch (const std::system_error&) {
            // no thread to be had: decode here
        }
    }
    const bool decodingAside = aside.joinable();
    if (!decodingAside) decode();
    IDirect3DTexture9* made = nullptr;
    if (bpp != 0 && (decodingAside || decoded))
        hr = device->CreateTexture(w, h, levels, usage, format, pool, &made, nullptr);
    if (decodingAside) aside.join();
    if (!decoded) {
        if (made) made->Release();
        return D3DXERR_INVALIDDATA;
    }
    if (bpp == 0) return D3DERR_NOTAVAILABLE;
    if (FAILED(hr) || !made) {
        if (made) made->Release();
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    }

    // The 32-bit formats hold each pixel as its ARGB word (X8R8G8B8 with the
    // alpha byte set): on a little-endian machine a level is resampled
    // straight into the texture's locked bits, and the next level is made
    // from those bits while they are still locked. Other formats go through a
    // picture of their own, encoded row by row.
    const bool words = kLittleEndian && (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8);
    const std::uint32_t set = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    const d3dx::PixelRows picture{source.Pixels(), source.width, source.height, source.width};
    d3dx::PixelRows above = picture;  // the level before, where it still lies
    d3dx::Image pictures[2];          // the other formats' last two levels, unencoded
    bool aboveLocked = false;         // level l - 1 is still locked (its bits are `above`)
    for (UINT l = 0; l < levels; ++l) {
        const UINT lw = std::max(1u, w >> l), lh = std::max(1u, h >> l);
        // Every level comes from the one before, unfiltered ones from the picture itself.
        const d3dx::PixelRows& from = (l == 0 || mipKind == D3DX_FILTER_NONE) ? picture : above;
        const DWORD kind = l == 0 ? imageKind : mipKind;
        D3DLOCKED_RECT locked{};
        hr = made->LockRect(l, &locked, nullptr, 0);
        if (FAILED(hr) || !locked.pBits) {
            if (aboveLocked) made->UnlockRect(l - 1);
            made->Release();
            return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
        }
        const bool direct = words && locked.Pitch % 4 == 0 &&
                            reinterpret_cast<std::uintptr_t>(locked.pBits) % alignof(std::uint32_t) == 0;
        d3dx::PixelRows here{};
        if (direct) {
            auto* bits = static_cast<std::uint32_t*>(locked.pBits);
            const size_t pitch = static_cast<size_t>(locked.Pitch) / 4;
            d3dx::ResampleInto(from, bits, lw, lh, pitch, kind, set);
            here = {bits, lw, lh, pitch};
        } else {
            d3dx::Image& level = pictures[l & 1];
            level.width = lw;
            level.height = lh;
            level.pixels.resize(static_cast<size_t>(lw) * lh);
            d3dx::ResampleInto(from, level.pixels.data(), lw, lh, lw, kind, 0);
            for (UINT y = 0; y < lh; ++y)
                d3dx::EncodeRow(format, &level.pixels[static_cast<size_t>(y) * lw], lw,
                                static_cast<std::uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
            here = {level.pixels.data(), lw, lh, lw};
        }
        if (aboveLocked) made->UnlockRect(l - 1);
        above = here;
        aboveLocked = direct;
        if (!direct) made->UnlockRect(l);
    }
    if (aboveLocked) made->UnlockRect(levels - 1);
    if (srcInfo) *srcInfo = info;
    *texture = made;
    return D3D_OK;
}
