#pragma once
// Synthesised sound: the 21 effects (16-bit mono WAV) and the five music
// tracks (MP3 through LAME).

#include <cstdint>
#include <string>
#include <vector>

namespace content {

inline constexpr int kEffectRate = 22050;
inline constexpr int kMusicRate = 22050;

struct SoundFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// A 16-bit mono PCM WAV file of the samples (-1..1).
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate);
// Mono MP3 of the samples, constant bit rate, without tags.
std::vector<uint8_t> EncodeMp3(const std::vector<float>& samples, int rate, int kbps);

std::vector<float> SynthesiseEffect(int index);  // index into the game's sound-name table
std::vector<SoundFile> BuildSoundEffects();

// Track 0 to 3 are the level tracks, 4 the credits.
std::vector<float> SynthesiseTrack(int track);
// Synthesises and encodes the five tracks (in parallel).
std::vector<SoundFile> BuildMusic();

}  // namespace content
