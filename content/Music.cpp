// The five music tracks: a small sequencer (pad chords, bass, a lead melody
// built from repeating motifs, bells and drums) rendered to samples and
// encoded as MP3 with LAME.

#include <lame.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "content/GameFiles.h"
#include "content/Math.h"
#include "content/Rng.h"
#include "content/Sound.h"
#include "content/Synth.h"

namespace content {

namespace {

using namespace synth;

constexpr float R = static_cast<float>(kMusicRate);

struct SongPlan {
    int bpm;
    int root;  // MIDI note of the key's tonic
    bool minor;
    // Degrees count from 0, so 0, 4, 5, 3 with root 60 in major builds chords on 60, 67, 69 and
    // 65. Must not be empty, as Render divides by its size.
    std::vector<int> progression;  // scale degree of each bar's chord, repeating
    // Render rounds up to whole groups of four bars, so 64 s at 116 bpm becomes 32 bars, about 66
    // s.
    float minSeconds;
    uint64_t seed;
    Wave lead;
    bool bells;
    bool drivingDrums;
    float leadVibrato;
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

float Hz(int midi) {
    return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f);
}

// The MIDI note of scale step `step` (may exceed 7 or go negative).
int ScaleNote(const SongPlan& s, int step) {
    const int* scale = s.minor ? kMinor : kMajor;
    // Rounds toward minus infinity, which plain division doesn't do for negative steps, so idx
    // stays in 0..6. In major with root 60, step -1 gives octave -1 and idx 6, thus 60 - 12 + 11 =
    // 59.
    int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    int idx = step - octave * 7;
    return s.root + 12 * octave + scale[idx];
}

// Adds one note to what buf already holds, from sample index at, and writes for seconds plus
// release. The attack must be shorter than seconds: held is set only after it, and while held is 0
// the release is silent.
void Note(std::vector<float>& buf, size_t at, float seconds, float freq, Wave wave, float gain, float attack,
          float decay, float sustain, float release, float vibrato, float cutoff) {
    const size_t n = static_cast<size_t>((seconds + release) * R);
    if (buf.size() < at + n) buf.resize(at + n, 0.0f);
    float phase = 0, phase2 = 0.37f;
    OnePole lp;
    // The decay toward the sustain level, as a factor per sample.
    const float fall = std::exp(-1.0f / (std::max(decay, 1e-3f) * R));
    float excess = 1.0f, held = 0;
    const size_t attackEnd = static_cast<size_t>(attack * R), noteEnd = static_cast<size_t>(seconds * R);
    const float vibratoStep = 2 * kPi * 5.2f / R;
    for (size_t i = 0; i < n; ++i) {
        float env;
        if (i < attackEnd) {
            env = static_cast<float>(i) / attackEnd;
        } else if (i < noteEnd) {
            env = sustain + (1 - sustain) * excess;
            excess *= fall;
            held = env;
        } else {
            // The release starts from the last level reached, not from sustain, so a short note
            // that hasn't finished decaying ends without a jump.
            env = held * std::max(0.0f, 1 - static_cast<float>(i - noteEnd) / (release * R));
        }
        float f = freq;
        // The vibrato fades in over the first third of a second, as i * 3 / R reaches 1 at i = R /
        // 3.
        if (vibrato > 0) f *= 1.0f + vibrato * std::sin(vibratoStep * i) * std::min(1.0f, i * 3 / R);
        phase += f / R;
        if (phase >= 1) phase -= 1;
        phase2 += f * 1.004f / R;
        if (phase2 >= 1) phase2 -= 1;
        float v = 0.6f * Osc(wave, phase) + 0.4f * Osc(wave, phase2);
        if (cutoff > 0) v = lp.Lowpass(v, cutoff, R);
        buf[at + i] += v * env * gain;
    }
}

void Kick(std::vector<float>& buf, size_t at, float gain) {
    const size_t n = static_cast<size_t>(0.3f * R);
    if (buf.size() < at + n) buf.resize(at + n, 0.0f);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        float t = i / R;
        float f = 45 + 110 * std::exp(-t * 30);
        // The pitch drops from 155 Hz toward 45 Hz, so the phase is summed sample by sample;
        // multiplying the current f by t would give the wrong pitch.
        phase += f / R;
        buf[at + i] += std::sin(2 * kPi * phase) * std::exp(-t * 9) * gain;
    }
}

void Snare(std::vector<float>& buf, size_t at, float gain, Rng& rng) {
    const size_t n = static_cast<size_t>(0.2f * R);
    if (buf.size() < at + n) buf.resize(at + n, 0.0f);
    OnePole hp;
    for (size_t i = 0; i < n; ++i) {
        float t = i / R;
        float noise = rng.Range(-1.0f, 1.0f);
        // Noise minus its low-passed copy leaves the high part. Hat does the same with a higher
        // cutoff.
        float h = noise - hp.Lowpass(noise, 1200, R);
        buf[at + i] += (0.7f * h + 0.3f * std::sin(2 * kPi * 190 * t)) * std::exp(-t * 18) * gain;
    }
}

void Hat(std::vector<float>& buf, size_t at, float gain, Rng& rng) {
    const size_t n = static_cast<size_t>(0.05f * R);
    if (buf.size() < at + n) buf.resize(at + n, 0.0f);
    OnePole lp;
    for (size_t i = 0; i < n; ++i) {
        float t = i / R;
        float noise = rng.Range(-1.0f, 1.0f);
        float h = noise - lp.Lowpass(noise, 6000, R);
        buf[at + i] += h * std::exp(-t * 70) * gain;
    }
}

void BellNote(std::vector<float>& buf, size_t at, float freq, float gain) {
    const size_t n = static_cast<size_t>(0.7f * R);
    if (buf.size() < at + n) buf.resize(at + n, 0.0f);
    // Two partials by the recurrence y[n] = 2 cos(w) y[n-1] - y[n-2], each
    // with a decay applied as a factor per sample.
    const float w1 = 2 * kPi * freq / R, w2 = 2 * kPi * freq * 2.76f / R;
    const float k1 = 2 * std::cos(w1), k2 = 2 * std::cos(w2);
    float a1 = 0, b1 = -std::sin(w1), a2 = 0, b2 = -std::sin(w2);  // y[-1] = 0, y[-2] = sin(-w)
    // The upper partial fades nearly three times as fast as the lower one, so the strike is bright
    // and the tail plain.
    const float fall1 = std::exp(-4.5f / R), fall2 = std::exp(-12.5f / R);
    float e1 = 1, e2 = 0.3f;
    const size_t attack = static_cast<size_t>(R / 300);
    for (size_t i = 0; i < n; ++i) {
        float y1 = k1 * a1 - b1, y2 = k2 * a2 - b2;
        b1 = a1;
        a1 = y1;
        b2 = a2;
        a2 = y2;
        float rise = i < attack ? static_cast<float>(i) / attack : 1.0f;
        buf[at + i] += gain * rise * (e1 * y1 + e2 * y2);
        e1 *= fall1;
        e2 *= fall2;
    }
}

// A melody motif: per eighth of a bar, a scale step (relative to the chord)
// or a rest; held notes last until the next onset.
struct Motif {
    std::vector<int> steps;  // 8 per bar; -100 marks a rest, -99 a held note
    int bars = 2;
};

// Picks one rhythm row per bar and walks a scale step through its onsets. Render relies on eight
// entries per bar to tell which bar an entry falls in.
Motif MakeMotif(Rng& rng, int bars) {
    static const int rhythms[6][8] = {{1, 0, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 1, 0, 1, 0},
                                      {1, 0, 1, 1, 1, 0, 1, 1}, {1, 0, 0, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 1, 0}};
    Motif m;
    m.bars = bars;
    int step = rng.Below(3) * 2;  // start on a chord tone
    for (int b = 0; b < bars; ++b) {
        const int* r = rhythms[rng.Below(6)];
        for (int k = 0; k < 8; ++k) {
            if (!r[k]) {
                m.steps.push_back(k == 0 ? -100 : -99);
                continue;
            }
            if (k == 0 || k == 4) {
                // Strong beats land on chord tones.
                int choices[3] = {0, 2, 4};
                int target = choices[rng.Below(3)] + (rng.Chance(0.3f) ? 7 : 0);
                step = target;
            } else {
                step += rng.Below(5) - 2;
                // Weak beats drift by -2 to 2 steps before this limit. After a strong beat at 11,
                // a move of +1 gives 12, cut to 9.
                step = std::clamp(step, -2, 9);
            }
            m.steps.push_back(step);
        }
    }
    // End the motif on a long chord tone.
    m.steps[m.steps.size() - 4] = (m.steps.back() >= 0 ? 0 : 0);
    // In a two-bar motif entry 12 sounds and 13 to 15 hold it, so the last note takes half a bar
    // whatever the rhythm row held.
    for (size_t i = m.steps.size() - 3; i < m.steps.size(); ++i) m.steps[i] = -99;
    return m;
}

// Gives each part a buffer of its own so that the echo falls on the lead alone, then sums them and
// cuts the result to the song's length, dropping tails beyond it.
std::vector<float> Render(const SongPlan& s) {
    const float beat = 60.0f / s.bpm, barSec = 4 * beat;
    int bars = static_cast<int>(std::ceil(s.minSeconds / barSec));
    // The progressions in Plan are four chords long, so a multiple of four bars ends the song on a
    // full round: 31 becomes 34 / 4 * 4 = 32.
    bars = (bars + 3) / 4 * 4;
    const size_t total = static_cast<size_t>(bars * barSec * R);
    // Room for the song and the tails of its last notes, so the parts never grow.
    const size_t room = total + static_cast<size_t>(3 * R);
    std::vector<float> pad(room), bass(room), lead(room), bells(room), drums(room);
    Rng rng(s.seed);
    // The motifs are drawn before the drums use the same generator; otherwise any change to the
    // drums would change the tune.
    Motif a = MakeMotif(rng, 2), b = MakeMotif(rng, 2), c = MakeMotif(rng, 2);

    for (int bar = 0; bar < bars; ++bar) {
        const int degree = s.progression[static_cast<size_t>(bar) % s.progression.size()];
        const size_t barStart = static_cast<size_t>(bar * barSec * R);
        // Pad: the chord, held through the bar.
        for (int k = 0; k < 3; ++k)
            Note(pad, barStart, barSec * 0.95f, Hz(ScaleNote(s, degree + 2 * k) - 12), Wave::Saw, 0.09f, 0.25f, 1.0f,
                 0.8f, 0.3f, 0.0f, 900);
        // Bass: the chord's root on the beats (eighths when driving).
        int hits = s.drivingDrums ? 8 : 4;
        for (int k = 0; k < hits; ++k) {
            float len = barSec / hits * 0.85f;
            int note = ScaleNote(s, degree) - 24 + ((k % 4 == 3 && !s.drivingDrums) ? 12 : 0);
            Note(bass, barStart + static_cast<size_t>(k * barSec / hits * R), len, Hz(note), Wave::Saw, 0.32f, 0.005f,
                 0.15f, 0.4f, 0.05f, 0.0f, 420);
        }
        // Bells: an arpeggio of the chord in sixteenths.
        if (s.bells && bar % 8 >= 2)
            for (int k = 0; k < 16; ++k) {
                static const int order[4] = {0, 2, 4, 7};
                // Root, third, fifth and octave of the chord, an octave up: with root 57 in minor,
                // degree 0 gives 69, 72, 76 and 81.
                int note = ScaleNote(s, degree + order[k % 4]) + 12;
                BellNote(bells, barStart + static_cast<size_t>(k * barSec / 16 * R), Hz(note), 0.06f);
            }
        // Drums: none in the first two bars.
        if (bar >= 2) {
            for (int k = 0; k < 4; ++k) {
                size_t at = barStart + static_cast<size_t>(k * beat * R);
                // Without driving drums the kick falls on the first and third beats; the snare
                // takes the second and fourth either way.
                if (s.drivingDrums || k % 2 == 0) Kick(drums, at, 0.55f);
                if (k % 2 == 1) Snare(drums, at, 0.28f, rng);
            }
            int hatCount = s.drivingDrums ? 16 : 8;
            for (int k = 0; k < hatCount; ++k)
                Hat(drums, barStart + static_cast<size_t>(k * barSec / hatCount * R), k % 2 ? 0.07f : 0.11f, rng);
        }
    }
    // Lead: sections of 16 bars, the motifs in the order A A B A, then C B;
    // silent for the first four bars of the song.
    for (int bar = 4; bar < bars; bar += 2) {
        // Counts two-bar blocks from bar 4, repeating after eight. Blocks 0 to 7 play a, a, b, a,
        // a, a, c, b, so bar 16 is block 6 and plays c.
        int section = ((bar - 4) / 2) % 8;
        const Motif& m = (section == 2 || section == 7) ? b : (section == 6 ? c : a);
        bool higher = (bar / 16) % 2 == 1;
        const float eighth = beat / 2;
        for (size_t k = 0; k < m.steps.size(); ++k) {
            int st = m.steps[k];
            if (st <= -99) continue;
            // Counts the onset and the holds after it: an onset followed by three -99 entries
            // lasts four eighths.
            size_t hold = 1;
            while (k + hold < m.steps.size() && m.steps[k + hold] == -99) ++hold;
            int barOf = bar + static_cast<int>(k / 8);
            if (barOf >= bars) break;
            // Steps are relative to the chord of the bar they fall in, so a motif's second bar
            // follows the next chord.
            int degree = s.progression[static_cast<size_t>(barOf) % s.progression.size()];
            int note = ScaleNote(s, degree + st) + 12 + (higher ? 12 : 0);
            size_t at = static_cast<size_t>((bar * barSec + k * eighth) * R);
            Note(lead, at, eighth * hold * 0.9f, Hz(note), s.lead, 0.16f, 0.01f, 0.25f, 0.6f, 0.08f, s.leadVibrato,
                 3200);
        }
    }
    // An echo on the lead, a dotted eighth behind.
    {
        size_t d = static_cast<size_t>(0.75f * beat * R);
        lead.resize(std::max(lead.size(), total), 0.0f);
        // Runs forward in place, so it reads samples that already carry echo, and the repeats fade
        // as 0.35, 0.1225 and so on. Reading from a copy would give a single echo.
        for (size_t i = d; i < lead.size(); ++i) lead[i] += lead[i - d] * 0.35f;
    }
    std::vector<float> out(total, 0.0f);
    for (const auto* part : {&pad, &bass, &lead, &bells, &drums})
        for (size_t i = 0; i < total && i < part->size(); ++i) out[i] += (*part)[i];
    // Bends the sum of the five parts smoothly into -1..1 instead of clipping it; a sum of 1
    // becomes about 0.83.
    for (float& v : out) v = std::tanh(v * 1.2f);
    Normalise(out, 0.9f);
    return out;
}

// The track numbers follow the order of paths in BuildMusic; changing one without the other would
// put a tune under the wrong file name.
SongPlan Plan(int track) {
    switch (track) {
        case 0:
            return {116, 60, false, {0, 4, 5, 3}, 64, 9001, Wave::Square, false, false, 0.004f};
        case 1:
            return {96, 57, true, {0, 5, 2, 6}, 64, 9002, Wave::Triangle, true, false, 0.006f};
        case 2:
            return {84, 62, true, {0, 3, 0, 4}, 64, 9003, Wave::Triangle, true, false, 0.012f};
        case 3:
            return {138, 64, true, {0, 6, 5, 6}, 64, 9004, Wave::Saw, false, true, 0.003f};
        case 4:
            return {104, 67, false, {0, 5, 3, 4}, 128, 9005, Wave::Square, true, false, 0.005f};
        default:
            throw std::invalid_argument("no such music track");
    }
}

// Held by EncodeMp3 while it sets up LAME, as BuildMusic runs several encoders at once.
std::mutex lameInitLock;

}  // namespace

std::vector<float> SynthesiseTrack(int track) {
    return Render(Plan(track));
}

// Returns a mono stream of constant bitrate. The settings have to come before lame_init_params,
// which puts them into effect. Once lame_init has succeeded, each throw written here closes gf
// first, since nothing else frees it.
std::vector<uint8_t> EncodeMp3(const std::vector<float>& samples, int rate, int kbps) {
    lame_global_flags* gf = nullptr;
    {
        // LAME fills shared tables when it first starts.
        std::lock_guard<std::mutex> hold(lameInitLock);
        gf = lame_init();
        if (!gf) throw std::runtime_error("cannot start the MP3 encoder");
        lame_set_num_channels(gf, 1);
        lame_set_mode(gf, MONO);
        lame_set_in_samplerate(gf, rate);
        lame_set_out_samplerate(gf, rate);
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, kbps);
        lame_set_quality(gf, 7);
        lame_set_bWriteVbrTag(gf, 0);
        lame_set_write_id3tag_automatic(gf, 0);
        if (lame_init_params(gf) < 0) {
            lame_close(gf);
            throw std::runtime_error("the MP3 encoder refused its settings");
        }
    }
    std::vector<short> pcm(samples.size());
    // Without the clamp a sample of 1.1 would scale to 36044, beyond the range of a 16-bit short.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(Clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    std::vector<uint8_t> out;
    const int chunk = 8192;
    // LAME's worst case is 1.25 times the samples plus 7200 bytes, here 10240 + 7200 = 17440. The
    // flush reuses the buffer.
    std::vector<unsigned char> buf(static_cast<size_t>(chunk * 5 / 4 + 7200));
    for (size_t at = 0; at < pcm.size(); at += chunk) {
        int n = static_cast<int>(std::min(static_cast<size_t>(chunk), pcm.size() - at));
        // The one channel is passed as both left and right. A result of 0 is normal: LAME keeps
        // samples back until it can write a frame.
        int got = lame_encode_buffer(gf, &pcm[at], &pcm[at], n, buf.data(), static_cast<int>(buf.size()));
        if (got < 0) {
            lame_close(gf);
            throw std::runtime_error("MP3 encoding failed");
        }
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    // Fetches what LAME still holds; without it the end of the track would be lost.
    int got = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
    lame_close(gf);
    return out;
}

std::vector<SoundFile> BuildMusic() {
    const char* paths[5] = {kLevelMusic[0], kLevelMusic[1], kLevelMusic[2], kLevelMusic[3], kCreditsMusic};
    // Sized before the threads start and not resized while they run, so each worker can write its
    // own slot without a lock.
    std::vector<SoundFile> out(5);
    std::vector<std::thread> workers;
    std::vector<std::string> errors(5);
    for (int t = 0; t < 5; ++t)
        workers.emplace_back([&, t] {
            // An exception that leaves a thread's function ends the program, so its text is kept
            // and thrown again from the calling thread.
            try {
                out[static_cast<size_t>(t)] = {paths[t], EncodeMp3(SynthesiseTrack(t), kMusicRate, 48)};
            } catch (const std::exception& e) {
                errors[static_cast<size_t>(t)] = e.what();
            }
        });
    // The joins must come before errors is read, and before a throw destroys the vectors the
    // workers refer to.
    for (auto& w : workers) w.join();
    for (const auto& e : errors)
        if (!e.empty()) throw std::runtime_error(e);
    return out;
}

}  // namespace content
