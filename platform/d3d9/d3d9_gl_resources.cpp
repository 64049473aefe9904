// Textures of the OpenGL implementation, and the hooks of d3d9_gl.h.
#include "d3d9_gl.h"

#include "d3d9_gl_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace d3d9gl {

namespace {

struct UploadFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

UploadFormat UploadFormatOf(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};  // bytes B, G, R, A
        case D3DFMT_X8R8G8B8:
            return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};  // alpha reads as 1
        case D3DFMT_R5G6B5:
            return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case D3DFMT_X1R5G5B5:
            return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A1R5G5B5:
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A4R4G4B4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case D3DFMT_X4R4G4B4:
            return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case D3DFMT_A8:
            return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        case D3DFMT_L8:
            return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        case D3DFMT_A8L8:
            return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        default:
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    }
}

// True when the alpha byte of a 32-bit pixel in memory (its fourth byte)
// is 0xFF.
inline bool AlphaByteSet(std::uint32_t word) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    return bytes[3] == 0xFF;
}

}  // namespace

GLTexture::GLTexture(std::shared_ptr<d3d9::DeviceLink> link, std::shared_ptr<GLCore> core, UINT width, UINT height,
                     UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : MemoryTexture(std::move(link), width, height, levels, usage, format, pool), core_(std::move(core)) {
    if (!core_->MakeCurrent()) return;
    gl.glGenTextures(1, &name_);
    if (name_ == 0) return;
    core_->Bind(0, name_);
    UploadFormat uf = UploadFormatOf(format);
    DWORD count = GetLevelCount();
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)d3d9::FullMipCount(width, height) - 1);
    } else {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)count - 1);
    }
    // GL's room for each level; what the level holds (its bits, all zero so
    // far) goes to GL with the level's first write, or before its first draw
    // when nothing writes it: most levels are written whole at once, and
    // sending the zeros first would send each level twice.
    for (DWORD i = 0; i < count; ++i) {
        const Level& l = GetLevel(i);
        gl.glTexImage2D(GL_TEXTURE_2D, (GLint)i, uf.internal, (GLsizei)l.width, (GLsizei)l.height, 0, uf.format,
                        uf.type, nullptr);
    }
    unsent_.assign(count, true);
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteTextures(1, &name_);
        core_->bound[0] = (GLuint)-1;
        name_ = 0;
    }
}

GLTexture::~GLTexture() {
    if (name_ != 0 && core_->MakeCurrent()) {
        gl.glDeleteTextures(1, &name_);
        for (GLuint& b : core_->bound)
            if (b == name_) b = 0;  // GL falls back to texture 0 on those units
    }
}

// A lock of the whole level is how textures are filled (and read back); a
// lock of a part is how a texture is written piece by piece (font pages),
// which keeps its copy.
static bool WholeLevel(const d3d9::MemoryTexture::Level& l, const RECT& rect) {
    return rect.left == 0 && rect.top == 0 && (UINT)rect.right == l.width && (UINT)rect.bottom == l.height;
}

// Sends the part rect of the level's bits to GL, into the texture bound on
// the active unit; false when GL refused it.
bool GLTexture::Send(UINT level, const RECT& rect) {
    const Level& l = GetLevel(level);
    UploadFormat uf = UploadFormatOf(Format());
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)l.width);
    const std::uint8_t* start =
        l.bits.data() + (size_t)rect.top * l.pitch + (size_t)rect.left * d3d9::BytesPerPixel(Format());
    gl.glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, rect.left, rect.top, rect.right - rect.left,
                       rect.bottom - rect.top, uf.format, uf.type, start);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return gl.glGetError() == GL_NO_ERROR;
}

void GLTexture::Complete() {
    if (name_ == 0 || !core_->MakeCurrent()) return;
    core_->Bind(0, name_);
    SendUnsent(0);
}

void GLTexture::SendUnsent(int unit) {
    for (UINT level = 0; level < unsent_.size(); ++level) {
        if (!unsent_[level]) continue;
        const Level& l = GetLevel(level);
        core_->ActiveUnit(unit);
        if (Send(level, RECT{0, 0, (LONG)l.width, (LONG)l.height})) unsent_[level] = false;
    }
}

void GLTexture::OnUnlock(UINT level, const RECT& rect, bool readOnly) {
    if (name_ == 0 || !core_->MakeCurrent()) return;
    const Level& l = GetLevel(level);
    const bool unsent = level < unsent_.size() && unsent_[level];
    if (!readOnly) {
        core_->Bind(0, name_);
        core_->ActiveUnit(0);
        // A level GL has not had yet goes whole: the bits hold all of it.
        if (!Send(level, unsent ? RECT{0, 0, (LONG)l.width, (LONG)l.height} : rect))
            return;  // GL may not hold what the bits hold: keep them
        if (unsent) unsent_[level] = false;
    } else if (unsent) {
        return;  // the bits are all there is of it
    }
    // A GL device is never lost, so GL's copy is the one kept; a later lock
    // reads it back. Kept where GL would not give the same bytes back.
    if (WholeLevel(l, rect) && ReadsBackExactly(l)) ReleaseLevelBits(level);
}

bool GLTexture::ReadsBackExactly(const Level& l) const {
    // Levels GL makes itself (automatic mipmaps) hold only level 0 here.
    switch (Format()) {
        case D3DFMT_A8R8G8B8:
            return true;
        case D3DFMT_X8R8G8B8: {
            // GL keeps no unused byte: it reads back as 0xFF. The AND of
            // every pixel keeps 0xFF in its alpha byte only when each pixel
            // has it there; taken in blocks of whole words, so the loop runs
            // a vector at a time and stops soon after a pixel that differs.
            const std::uint8_t* bits = l.bits.data();
            const size_t words = l.bits.size() / 4;
            constexpr size_t kBlock = 1024;
            for (size_t i = 0; i < words; i += kBlock) {
                const size_t end = std::min(words, i + kBlock);
                std::uint32_t all = 0xFFFFFFFFu;
                for (size_t k = i; k < end; ++k) {
                    std::uint32_t w;
                    std::memcpy(&w, bits + k * 4, 4);
                    all &= w;
                }
                if (!AlphaByteSet(all)) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

bool GLTexture::RestoreLevel(UINT level, Level& l) {
    if (name_ == 0 || !core_->MakeCurrent()) return false;
    UploadFormat uf = UploadFormatOf(Format());
    core_->Bind(0, name_);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glGetTexImage(GL_TEXTURE_2D, (GLint)level, uf.format, uf.type, l.bits.data());
    return gl.glGetError() == GL_NO_ERROR;
}

void GLTexture::Apply(int unit, const SamplerParams& wanted) {
    core_->Bind(unit, name_);
    SendUnsent(unit);
    if (applied == wanted) return;
    if (applied.minFilter != wanted.minFilter)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted.minFilter);
    if (applied.magFilter != wanted.magFilter)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted.magFilter);
    if (applied.wrapS != wanted.wrapS) gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wanted.wrapS);
    if (applied.wrapT != wanted.wrapT) gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wanted.wrapT);
    if (applied.baseLevel != wanted.baseLevel)
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, wanted.baseLevel);
    if (applied.anisotropy != wanted.anisotropy && core_->anisotropy)
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, wanted.anisotropy);
    applied = wanted;
}

GLTexture* AsGLTexture(IDirect3DBaseTexture9* texture) {
    return dynamic_cast<GLTexture*>(texture);
}

}  // namespace d3d9gl

using d3d9gl::gl;

bool D3D9GL_IsGLDevice(IDirect3DDevice9* device) {
    return dynamic_cast<d3d9gl::GLDevice*>(device) != nullptr;
}

bool D3D9GL_MakeCurrent(IDirect3DDevice9* device) {
    auto* d = dynamic_cast<d3d9gl::GLDevice*>(device);
    return d && d->Core()->MakeCurrent();
}

unsigned int D3D9GL_TextureName(IDirect3DTexture9* texture) {
    d3d9gl::GLTexture* t = d3d9gl::AsGLTexture(texture);
    if (!t) return 0;
    t->Complete();  // whoever uses the name reads GL's copy
    return t->Name();
}

size_t D3D9GL_TextureSystemBytes(IDirect3DTexture9* texture) {
    d3d9gl::GLTexture* t = d3d9gl::AsGLTexture(texture);
    if (!t) return 0;
    size_t bytes = 0;
    for (DWORD i = 0; i < t->GetLevelCount(); ++i) bytes += t->GetLevel(i).bits.capacity();
    return bytes;
}

bool D3D9GL_GetBackBufferSize(IDirect3DDevice9* device, UINT* width, UINT* height) {
    auto* d = dynamic_cast<d3d9gl::GLDevice*>(device);
    if (!d) return false;
    if (width) *width = d->BackBufferWidth();
    if (height) *height = d->BackBufferHeight();
    return true;
}

bool D3D9GL_DrawScreenQuads(IDirect3DDevice9* device, IDirect3DTexture9* texture, const D3D9GL_Quad* quads, int count,
                            D3DCOLOR color) {
    auto* d = dynamic_cast<d3d9gl::GLDevice*>(device);
    if (!d || count < 0 || (count > 0 && !quads)) return false;
    d3d9gl::GLTexture* t = d3d9gl::AsGLTexture(texture);
    if (texture && (!t || t->Core() != d->Core())) return false;
    d3d9gl::GLCore* core = d->Core().get();
    if (!core->MakeCurrent()) return false;
    if (count == 0) return true;

    // The quads are drawn with their own settings; afterwards the device sends
    // its own states again where the quads changed them (cheaper on Mesa than
    // GL's attribute stacks, which mark every state changed).
    for (int u = d3d9gl::kUnits - 1; u >= 1; --u) {
        core->ActiveUnit(u);
        gl.glDisable(GL_TEXTURE_2D);
    }
    core->ActiveUnit(0);
    if (t) {
        gl.glEnable(GL_TEXTURE_2D);
        d3d9gl::SamplerParams nearest;
        nearest.minFilter = GL_NEAREST;
        nearest.magFilter = GL_NEAREST;
        nearest.wrapS = nearest.wrapT = GL_CLAMP_TO_EDGE;
        nearest.baseLevel = 0;
        nearest.anisotropy = 1.0f;
        core->Bind(0, t->Name());
        t->Apply(0, nearest);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        gl.glDisable(GL_TEXTURE_2D);
    }
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_COLOR_MATERIAL);
    gl.glDisable(GL_FOG);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_ALPHA_TEST);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glBlendEquation(GL_FUNC_ADD);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glShadeModel(GL_SMOOTH);
    gl.glViewport(0, d->DrawableHeight() - (GLint)d->BackBufferHeight(), (GLsizei)d->BackBufferWidth(),
                  (GLsizei)d->BackBufferHeight());
    gl.glDepthRange(0.0, 1.0);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glOrtho(0.0, (double)d->BackBufferWidth(), (double)d->BackBufferHeight(), 0.0, -1.0, 1.0);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glColor4f(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    gl.glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const D3D9GL_Quad& q = quads[i];
        gl.glTexCoord2f(q.u0, q.v0);
        gl.glVertex2f(q.x0, q.y0);
        gl.glTexCoord2f(q.u0, q.v1);
        gl.glVertex2f(q.x0, q.y1);
        gl.glTexCoord2f(q.u1, q.v1);
        gl.glVertex2f(q.x1, q.y1);
        gl.glTexCoord2f(q.u1, q.v0);
        gl.glVertex2f(q.x1, q.y0);
    }
    gl.glEnd();
    gl.glDisable(GL_TEXTURE_2D);
    d->RestoreAfterOverlay();
    return true;
}
