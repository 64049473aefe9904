// File decoders of the sound library stand-in: libsndfile for WAV (and the
// other formats it reads), libmpg123 for MP3. Both hand out 16-bit frames.
#include <fcntl.h>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "fmod_internal.h"

namespace fmodex {
namespace {

constexpr int kMaxRate = 768000;

class SndfileDecoder : public Decoder {
public:
    explicit SndfileDecoder(SNDFILE* file) : file_(file) {}
    ~SndfileDecoder() override { sf_close(file_); }
    long Read(int16_t* out, long frames) override {
        sf_count_t n = sf_readf_short(file_, out, frames);
        if (n > 0) return static_cast<long>(n);
        return sf_error(file_) == SF_ERR_NO_ERROR ? 0 : -1;
    }
    bool Rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }

private:
    SNDFILE* file_;
};

class Mpg123Decoder : public Decoder {
public:
    Mpg123Decoder(mpg123_handle* handle, int fd) : handle_(handle), fd_(fd) {}
    ~Mpg123Decoder() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        close(fd_);  // mpg123_open_fd leaves the descriptor open
    }
    long Read(int16_t* out, long frames) override {
        const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(out);
        size_t want = static_cast<size_t>(frames) * frameBytes;
        size_t got = 0;
        // The output format is locked at open, so a new-format notice changes
        // nothing and reading simply goes on.
        for (int tries = 0; got < want && tries < 64; ++tries) {
            size_t done = 0;
            int r = mpg123_read(handle_, bytes + got, want - got, &done);
            got += done;
            if (r == MPG123_DONE) break;
            if (r == MPG123_OK || r == MPG123_NEW_FORMAT || r == MPG123_NEED_MORE) continue;
            if (got == 0) return -1;
            break;
        }
        return static_cast<long>(got / frameBytes);
    }
    bool Rewind() override { return mpg123_seek(handle_, 0, SEEK_SET) >= 0; }

private:
    mpg123_handle* handle_;
    int fd_;
};

bool LooksLikeMpeg(const unsigned char* b, ssize_t n) {
    if (n >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return true;
    // An MPEG audio frame header: 11 sync bits, a valid version and layer.
    return n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0;
}

FMOD_RESULT OpenSndfile(int fd, std::unique_ptr<Decoder>* out) {
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, 1);  // closes fd, also on failure
    if (!file) return FMOD_ERR_FORMAT;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.samplerate > kMaxRate) {
        sf_close(file);
        return FMOD_ERR_FORMAT;
    }
    // Floating-point files are scaled into the 16-bit range rather than clipped.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    auto decoder = std::make_unique<SndfileDecoder>(file);
    decoder->channels = info.channels;
    decoder->rate = info.samplerate;
    *out = std::move(decoder);
    return FMOD_OK;
}

FMOD_RESULT OpenMpg123(int fd, std::unique_ptr<Decoder>* out) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &err);
    if (!handle) {
        close(fd);
        return FMOD_ERR_MEMORY;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Accept every rate, but only 16-bit signed output.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open_fd(handle, fd) != MPG123_OK) {
        mpg123_delete(handle);
        close(fd);
        return FMOD_ERR_FORMAT;
    }
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || channels < 1 || channels > 2 ||
        rate < 1 || rate > kMaxRate || encoding != MPG123_ENC_SIGNED_16) {
        mpg123_close(handle);
        mpg123_delete(handle);
        close(fd);
        return FMOD_ERR_FORMAT;
    }
    // Hold the format the stream started with for the whole file.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, encoding);
    auto decoder = std::make_unique<Mpg123Decoder>(handle, fd);
    decoder->channels = channels;
    decoder->rate = static_cast<int>(rate);
    *out = std::move(decoder);
    return FMOD_OK;
}

}  // namespace

FMOD_RESULT OpenDecoder(const char* path, std::unique_ptr<Decoder>* out) {
    // Opened without blocking, so that a FIFO in place of the file is refused
    // below instead of waiting for a writer; a regular file then reads as usual.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? FMOD_ERR_FILE_NOTFOUND : FMOD_ERR_FILE_BAD;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        close(fd);
        return FMOD_ERR_FILE_BAD;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return FMOD_ERR_FILE_BAD;
    }
    unsigned char head[4] = {};
    ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 0) {
        close(fd);
        return FMOD_ERR_FILE_BAD;
    }
    return LooksLikeMpeg(head, n) ? OpenMpg123(fd, out) : OpenSndfile(fd, out);
}

}  // namespace fmodex
