// Test fixtures for the sound code: temporary folders, generated WAV and MP3
// files, OpenAL's wave writer as the output device, and measurements of what
// it wrote.
#pragma once

#include <string>
#include <vector>

namespace audiotest {

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A sine tone: frequency in Hz, peak amplitude 0..1, for each channel (a
// channel with amplitude 0 is silent).
struct Tone {
    int rate = 44100;
    double seconds = 0.5;
    double frequency = 440.0;
    std::vector<double> amplitude = {0.5};  // one entry per channel
};

// 16-bit PCM WAV through libsndfile. False when it cannot be written.
bool WriteWav(const std::string& path, const Tone& tone);
// MP3 through libmp3lame (128 kbit/s, with the encoder's gapless tag).
bool WriteMp3(const std::string& path, const Tone& tone);
bool WriteText(const std::string& path, const std::string& text);

// Makes every OpenAL device of this process the wave writer, writing to
// outputFile. Must run before the process's first OpenAL call (a static
// initialiser of the test program): OpenAL reads its configuration once.
void UseWaveDevice(const std::string& configFile, const std::string& outputFile);
// Makes this process find no OpenAL device at all (a driver that does not
// exist). Same rule as UseWaveDevice.
void UseNoDevice();

// Interleaved float samples of a WAV file.
struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    double Seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0.0; }
    // RMS of one channel over [from, to) seconds (clipped to the recording).
    double Rms(int channel, double from, double to) const;
    // The first time at which a 20 ms window of channel 0 or 1 has an RMS above
    // threshold; -1 when none has.
    double Onset(double threshold) const;
};
bool ReadWav(const std::string& path, Recording* out);

// Open file descriptors of this process.
int OpenFileCount();
// Resident memory of this process in KiB, after handing freed memory back.
long ResidentKiB();

}  // namespace audiotest
