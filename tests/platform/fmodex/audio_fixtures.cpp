/*
 * Makes the inputs and takes the measurements for the sound tests. One sine generator feeds both
 * the WAV and the MP3 writer, so a given Tone hands both encoders the same 16-bit samples. The two
 * device functions act through environment variables, and UseWaveDevice also writes the
 * configuration file that one of them names. ReadWav loads a recording back as floats, and Onset
 * then slides Rms over it to find where the sound begins. The two process measurements read
 * /proc/self, which ties them to Linux.
 */
#include "audio_fixtures.h"

#include <dirent.h>
#include <lame/lame.h>
#include <malloc.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace audiotest {

// mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated copy
// of the pattern. When it fails, path_ stays empty and the destructor removes nothing.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brakka-audio-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {

// Returns interleaved samples. With the default rate and length and amplitudes {0.5, 0.25} this is
// 22050 frames, or 44100 shorts, and a sine value of 1 gives 16384 and 8192. Scaling by 32767
// keeps amplitude 1 within a short.
std::vector<short> ToneSamples(const Tone& tone) {
    const int channels = static_cast<int>(tone.amplitude.size());
    const long frames = std::lround(tone.seconds * tone.rate);
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (long i = 0; i < frames; ++i) {
        double s = std::sin(2.0 * M_PI * tone.frequency * double(i) / tone.rate);
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] = static_cast<short>(std::lround(s * tone.amplitude[c] * 32767.0));
    }
    return pcm;
}

}  // namespace

bool WriteWav(const std::string& path, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = static_cast<int>(tone.amplitude.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> pcm = ToneSamples(tone);
    sf_count_t frames = static_cast<sf_count_t>(pcm.size() / info.channels);
    bool ok = sf_writef_short(f, pcm.data(), frames) == frames;
    // sf_close stands first so that the file is closed even after a short write.
    return sf_close(f) == 0 && ok;
}

bool WriteMp3(const std::string& path, const Tone& tone) {
    const int channels = static_cast<int>(tone.amplitude.size());
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, tone.rate);
    // Left unset, the output rate would be LAME's own choice, which may differ from the tone's.
    lame_set_out_samplerate(lame, tone.rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 1);  // the info frame that lets the decoder trim the padding
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<short> pcm = ToneSamples(tone);
    const int frames = static_cast<int>(pcm.size() / channels);
    // LAME's worst case is 1.25 bytes per sample plus 7200, and the flush below uses the same
    // buffer again. For 22050 frames this gives 34762 + 16384 = 51146 bytes.
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * frames + 7200) + 16384);
    // The interleaved call expects two channels, so mono goes through the planar call with the
    // same buffer as left and right.
    int n = channels == 1 ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), int(out.size()))
                          : lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), int(out.size()));
    bool ok = n >= 0;
    // Opened for reading as well, because lame_mp3_tags_fid goes back to the start of the file to
    // fill in the tag frame.
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) ok = false;
    if (ok) ok = std::fwrite(out.data(), 1, n, f) == size_t(n);
    if (ok) {
        int m = lame_encode_flush(lame, out.data(), int(out.size()));
        ok = m >= 0 && std::fwrite(out.data(), 1, m, f) == size_t(m);
    }
    // Has to follow the flush, when the final frame count is known, and come before the file is
    // closed.
    if (ok) lame_mp3_tags_fid(lame, f);
    if (f) ok = std::fclose(f) == 0 && ok;
    lame_close(lame);
    return ok;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f);
}

void UseWaveDevice(const std::string& configFile, const std::string& outputFile) {
    std::ofstream conf(configFile);
    conf << "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\nhrtf=false\n[wave]\nfile=" << outputFile
         << "\n";
    conf.close();
    unsetenv("ALSOFT_DRIVERS");  // it would win over the file's drivers line
    setenv("ALSOFT_CONF", configFile.c_str(), 1);
}

void UseNoDevice() {
    unsetenv("ALSOFT_CONF");
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
}

// The times become frame numbers by truncation: 0 to 0.02 s at 44100 Hz covers frames 0 to 881. A
// steady sine of peak 0.5 measures about 0.354. An empty range or a channel the recording lacks
// gives 0.
double Recording::Rms(int channel, double from, double to) const {
    if (channels == 0 || channel >= channels) return 0.0;
    const long frames = long(samples.size() / channels);
    long a = std::max(0L, long(from * rate)), b = std::min(frames, long(to * rate));
    if (b <= a) return 0.0;
    double sum = 0.0;
    for (long i = a; i < b; ++i) {
        double s = samples[size_t(i) * channels + channel];
        sum += s * s;
    }
    return std::sqrt(sum / double(b - a));
}

// The windows overlap, starting 5 ms apart, and the start of the first loud one is returned. The
// answer can therefore lie up to almost 20 ms before the sound: a tone starting at 0.100 s may
// already be found at 0.085 s. A recording shorter than one window gives -1.
double Recording::Onset(double threshold) const {
    for (double t = 0.0; t + 0.02 <= Seconds(); t += 0.005) {
        for (int c = 0; c < std::min(channels, 2); ++c)
            if (Rms(c, t, t + 0.02) > threshold) return t;
    }
    return -1.0;
}

bool ReadWav(const std::string& path, Recording* out) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    out->rate = info.samplerate;
    out->channels = info.channels;
    out->samples.clear();
    std::vector<float> chunk(4096 * size_t(info.channels));
    sf_count_t n;
    // sf_readf_float counts frames, not samples, hence the factor of info.channels. The last chunk
    // is usually short, so just the part that was read is appended.
    while ((n = sf_readf_float(f, chunk.data(), 4096)) > 0)
        out->samples.insert(out->samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
    sf_close(f);
    return true;
}

int OpenFileCount() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    // Skips the "." and ".." entries. With descriptors 0, 1 and 2 open, the listing also shows the
    // one opendir took, so the count is 4 and the result 3.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++count;
    closedir(d);
    return count - 1;  // the directory stream itself
}

long ResidentKiB() {
    malloc_trim(0);  // memory freed earlier would otherwise hide new growth
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    // statm counts in pages: with 4096-byte pages, 1000 resident pages are 4000 KiB.
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace audiotest
