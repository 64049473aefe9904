/*
 * Builds the sound effects as float samples and packs them as WAV files. A few generators for
 * voices, tones, noise, bells and brass each return a buffer, and one switch layers, joins and
 * filters these for each index before setting the peak level. The batch builder runs through the
 * indices and encodes each result under the name at the same index. Noise and jitter come from
 * constant seeds, so a rebuild repeats the same random draws.
 */
#include "content/Sound.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "content/BinaryWriter.h"
#include "content/GameFiles.h"
#include "content/Math.h"
#include "content/Rng.h"
#include "content/Synth.h"

namespace content {

// Writes the 44-byte header and then the samples. The sizes go in front of the data, so they are
// worked out from the sample count first: one second at 22050 Hz has 44100 data bytes.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
    BinaryWriter w;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    w.Bytes("RIFF", 4);
    // The RIFF size leaves out its own field and the tag before it, which is 8 of the 44 header
    // bytes, hence 36.
    w.U32(36 + dataBytes);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);  // PCM
    w.U16(1);  // mono
    w.U32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per sample frame, then bits per sample. The three must agree
    // with the mono 16-bit format above.
    w.U32(static_cast<uint32_t>(rate * 2));
    w.U16(2);
    w.U16(16);
    w.Bytes("data", 4);
    w.U32(dataBytes);
    // Clamping comes before the conversion because a louder sample would not fit in 16 bits. The
    // range is symmetric: -1 becomes -32767.
    for (float s : samples) w.I16(static_cast<int16_t>(std::lround(Clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return w.Take();
}

namespace {

using namespace synth;

// Held as a float so that i / R is a time in seconds and not an integer division.
constexpr float R = static_cast<float>(kEffectRate);

// A voice: a buzzing source at a gliding pitch through vowel formants.
std::vector<float> Voice(float seconds, float f0a, float f0b, Vowel va, Vowel vb, float breath, float vibrato,
                         uint64_t seed, float attack = 0.02f, float release = 0.12f) {
    const int n = static_cast<int>(seconds * R);
    std::vector<float> out(static_cast<size_t>(n));
    Formants formants;
    Rng rng(seed);
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = i / static_cast<float>(n);
        // The pitch glides by equal ratios, not equal steps, as the ear hears it: from 320 to 85
        // Hz the halfway point is about 165 Hz. Both pitches must be above zero.
        float f0 = f0a * std::pow(f0b / f0a, t) * (1.0f + vibrato * std::sin(2 * kPi * 5.5f * i / R));
        // Phase is summed sample by sample, so a changing pitch bends the wave without a jump. It
        // is wrapped to 0..1, the range the oscillators expect.
        phase += f0 / R;
        phase -= std::floor(phase);
        float src = Pulse(phase, 0.35f) * 0.6f + Saw(phase) * 0.4f;
        // Breath goes in before the formants so that the noise takes on the vowel as well. A high
        // value such as 0.9 turns the voice into a whisper.
        src += breath * rng.Range(-1.0f, 1.0f);
        // The vowel moves with t, so the filters are retuned for each sample. Only their
        // coefficients and gains change, and the ringing carries on.
        formants.Set(MixVowel(va, vb, t), R);
        float env = Envelope(i / R, seconds, attack, release);
        out[static_cast<size_t>(i)] = formants.Process(src) * env;
    }
    return out;
}

std::vector<float> Tone(float seconds, float fa, float fb, Wave wave, float attack, float release, float vibrato = 0) {
    const int n = static_cast<int>(seconds * R);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = i / static_cast<float>(n);
        // The same glide by ratio as in the voice, so fa and fb must be above zero. The vibrato
        // here runs at 6 Hz.
        float f = fa * std::pow(fb / fa, t) * (1.0f + vibrato * std::sin(2 * kPi * 6.0f * i / R));
        phase += f / R;
        phase -= std::floor(phase);
        out[static_cast<size_t>(i)] = Osc(wave, phase) * Envelope(i / R, seconds, attack, release);
    }
    return out;
}

std::vector<float> Noise(float seconds, uint64_t seed, float lowpassHz, float highpassHz, float attack, float release) {
    const int n = static_cast<int>(seconds * R);
    std::vector<float> out(static_cast<size_t>(n));
    Rng rng(seed);
    OnePole lp, hp;
    for (int i = 0; i < n; ++i) {
        float x = rng.Range(-1.0f, 1.0f);
        float l = lp.Lowpass(x, lowpassHz, R);
        // Taking the low-passed part away from the signal leaves the highs. Together the two
        // filters keep roughly the band from highpassHz to lowpassHz, and each needs its own
        // memory.
        float h = l - hp.Lowpass(l, highpassHz, R);
        out[static_cast<size_t>(i)] = h * Envelope(i / R, seconds, attack, release);
    }
    return out;
}

std::vector<float> Bell(float freq, float seconds) {
    const int n = static_cast<int>(seconds * R);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = i / R;
        // A rise over 2.5 ms avoids a click at the start. The decay leaves about 7 percent of the
        // level after 0.45 s.
        float e = std::exp(-t * 6.0f) * std::min(1.0f, t * 400);
        // The upper partials sit slightly off 2 and 4 times the pitch, which gives a metallic
        // shimmer. The highest one has an extra decay, so the strike is bright and the ring is
        // mellow.
        out[static_cast<size_t>(i)] = e * (std::sin(2 * kPi * freq * t) + 0.4f * std::sin(2 * kPi * freq * 2.01f * t) +
                                           0.2f * std::sin(2 * kPi * freq * 3.98f * t) * std::exp(-t * 10));
    }
    return out;
}

std::vector<float> Brass(float freq, float seconds, float vibrato = 0.0f) {
    const int n = static_cast<int>(seconds * R);
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0;
    OnePole lp;
    for (int i = 0; i < n; ++i) {
        float t = i / R;
        // The vibrato grows to its full depth over the first half second, so short notes stay
        // almost steady.
        float f = freq * (1.0f + vibrato * std::sin(2 * kPi * 5.0f * t) * std::min(1.0f, t * 2));
        phase += f / R;
        phase -= std::floor(phase);
        float env = Envelope(t, seconds, 0.03f, 0.15f);
        // The cut-off follows the loudness, from 600 Hz in silence to 3200 Hz at full level, so a
        // note brightens as it swells.
        float bright = 600 + 2600 * env;
        out[static_cast<size_t>(i)] = lp.Lowpass(Saw(phase), bright, R) * env;
    }
    return out;
}

// Each case fills s, and the shared last step sets the peak. Gains inside a case therefore settle
// the balance between its layers, not how loud the finished effect is.
std::vector<float> Effect(int index) {
    std::vector<float> s;
    switch (index) {
        case 0:  // hero: a short "hup" of effort
            s = Voice(0.24f, 250, 310, kVowelU, kVowelA, 0.08f, 0.0f, 1, 0.01f, 0.08f);
            break;
        case 1:  // hero: "hah", the throw
            s = Voice(0.32f, 240, 190, kVowelA, kVowelA, 0.2f, 0.0f, 2, 0.01f, 0.12f);
            break;
        case 2:  // hero hurt: "ow!"
            s = Voice(0.5f, 390, 240, kVowelA, kVowelU, 0.06f, 0.02f, 3, 0.01f, 0.2f);
            break;
        case 3:  // hero dies: a long falling wail
            s = Voice(1.4f, 320, 85, kVowelO, kVowelU, 0.05f, 0.05f, 4, 0.02f, 0.5f);
            break;
        case 4:  // GrimVorlak: ghostly moan
            s = Voice(1.5f, 110, 96, kVowelO, kVowelU, 0.25f, 0.04f, 5, 0.3f, 0.5f);
            Add(s, Scale(Noise(1.5f, 6, 5000, 1500, 0.4f, 0.6f), 0.25f));
            // The reverb adds 1.2 s of tail, so this 1.5 s moan becomes 2.7 s long.
            s = Reverb(s, R, 0.6f);
            break;
        case 5:  // GrimVorlak: whisper
            s = Voice(1.1f, 140, 120, kVowelA, kVowelE, 0.9f, 0.0f, 7, 0.15f, 0.5f);
            s = Reverb(s, R, 0.6f);
            break;
        case 6:  // GrimVorlak hurt: a shriek
            s = Voice(0.6f, 620, 900, kVowelE, kVowelI, 0.2f, 0.06f, 8, 0.01f, 0.25f);
            s = Reverb(s, R, 0.5f);
            break;
        case 7:  // GrimVorlak dies: fades away
            s = Voice(1.9f, 520, 60, kVowelA, kVowelU, 0.3f, 0.08f, 9, 0.02f, 0.9f);
            s = Reverb(s, R, 0.75f);
            break;
        case 8:  // bot: two beeps
            s = Tone(0.1f, 880, 880, Wave::Square, 0.003f, 0.02f);
            Append(s, Silence(0.04f, R));
            Append(s, Tone(0.12f, 1320, 1320, Wave::Square, 0.003f, 0.03f));
            s = Scale(s, 0.5f);
            break;
        case 9: {  // bot: servo whirr
            s = Tone(0.55f, 150, 230, Wave::Saw, 0.03f, 0.1f, 0.03f);
            OnePole lp;
            for (float& v : s) v = lp.Lowpass(v, 1400, R);
            break;
        }
        case 10: {  // bot hurt: an electric zap
            s = Noise(0.45f, 10, 9000, 800, 0.002f, 0.2f);
            std::vector<float> buzz = Tone(0.45f, 300, 180, Wave::Square, 0.002f, 0.2f);
            for (size_t i = 0; i < s.size(); ++i) {
                // Switches between full level and 30 percent 38 times a second for an electric
                // stutter. Both buffers are made with the same duration, so buzz has a sample for
                // each index of s.
                float gate = std::sin(2 * kPi * 38.0f * i / R) > 0 ? 1.0f : 0.3f;
                s[i] = (0.6f * s[i] + 0.5f * buzz[i]) * gate;
            }
            break;
        }
        case 11: {  // bot dies: powering down, with crackle
            s = Tone(1.3f, 420, 28, Wave::Saw, 0.005f, 0.3f);
            OnePole lp;
            for (float& v : s) v = lp.Lowpass(v, 1800, R);
            std::vector<float> crackle = Noise(1.3f, 11, 7000, 2000, 0.01f, 0.4f);
            Rng rng(12);
            // About one sample in fifty is tripled and the rest drop to 8 percent, which turns
            // even noise into separate pops over a faint hiss.
            for (size_t i = 0; i < crackle.size(); ++i) crackle[i] *= rng.Chance(0.02f) ? 3.0f : 0.08f;
            Add(s, crackle);
            break;
        }
        case 12: {  // spider: chitter
            s = Silence(0.55f, R);
            Rng rng(13);
            for (int k = 0; k < 14; ++k) {
                std::vector<float> click = Noise(0.012f, 100 + k, 6000, 2500, 0.001f, 0.008f);
                // Clicks start 36 ms apart with up to 6 ms of jitter, so the rhythm is not
                // mechanical. The last starts by 0.494 s and lasts 12 ms, inside the 0.55 s
                // buffer.
                size_t at = static_cast<size_t>((0.02f + k * 0.036f + rng.Range(0, 0.006f)) * R);
                for (size_t i = 0; i < click.size() && at + i < s.size(); ++i) s[at + i] += click[i] * 1.8f;
            }
            break;
        }
        case 13:  // spider: hiss
            s = Noise(0.7f, 14, 10000, 3000, 0.06f, 0.35f);
            break;
        case 14:  // spider hurt: squeal
            s = Tone(0.32f, 1500, 2300, Wave::Sine, 0.005f, 0.1f, 0.04f);
            Add(s, Scale(Noise(0.32f, 15, 8000, 3000, 0.002f, 0.1f), 0.3f));
            break;
        case 15:  // spider dies: a falling squeal and a crunch
            s = Tone(0.8f, 1900, 380, Wave::Triangle, 0.005f, 0.3f, 0.05f);
            Add(s, Scale(Noise(0.8f, 16, 3000, 200, 0.3f, 0.3f), 0.6f));
            break;
        case 16:  // menu: a two-tone blip
            s = Tone(0.045f, 1200, 1200, Wave::Sine, 0.002f, 0.01f);
            Append(s, Tone(0.06f, 1800, 1800, Wave::Sine, 0.002f, 0.03f));
            s = Scale(s, 0.6f);
            break;
        case 17: {  // gunshot: a thump with a burst of noise
            s = Noise(0.35f, 17, 2500, 60, 0.001f, 0.25f);
            Add(s, Tone(0.35f, 95, 38, Wave::Sine, 0.001f, 0.25f));
            break;
        }
        case 18: {  // banana: a rising bell arpeggio
            s = Silence(0.7f, R);
            const float notes[4] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
            // Notes start 60 ms apart but ring for 0.45 s, so they overlap. The last ends at 0.63
            // s.
            for (int k = 0; k < 4; ++k) Mix(s, Bell(notes[k], 0.45f), static_cast<size_t>(k * 0.06f * R), 0.5f);
            break;
        }
        case 19: {  // level complete: a short fanfare
            s = Silence(2.4f, R);
            // The major chords C, F, G and a higher C. The first three last 0.28 s at steps of 0.3
            // s, which leaves a short gap between them, and the last is held until 2.3 s.
            const float chords[4][3] = {
                {261.6f, 329.6f, 392.0f}, {349.2f, 440.0f, 523.3f}, {392.0f, 493.9f, 587.3f}, {523.3f, 659.3f, 784.0f}};
            const float starts[4] = {0.0f, 0.3f, 0.6f, 0.9f}, lengths[4] = {0.28f, 0.28f, 0.28f, 1.4f};
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 3; ++k)
                    Mix(s, Brass(chords[c][k], lengths[c], c == 3 ? 0.006f : 0.0f), static_cast<size_t>(starts[c] * R),
                        0.3f);
            s = Reverb(s, R, 0.3f);
            break;
        }
        case 20: {  // level failed: four falling notes, the last one wavering
            s = Silence(2.6f, R);
            const float notes[4] = {392.0f, 370.0f, 349.2f, 329.6f};
            // The last note starts at 1.35 s and lasts 1.3 s. It ends at 2.65 s, past the silent
            // buffer, which the mixing step lengthens to fit.
            for (int k = 0; k < 4; ++k)
                Mix(s, Brass(notes[k], k == 3 ? 1.3f : 0.42f, k == 3 ? 0.03f : 0.0f),
                    static_cast<size_t>(k * 0.45f * R), 0.5f);
            break;
        }
        default:
            throw std::invalid_argument("no such sound effect");
    }
    // A peak of 0.89 stays below the clamp in the WAV encoder, so no sample is flattened there.
    Normalise(s, 0.89f);
    return s;
}

}  // namespace

std::vector<float> SynthesiseEffect(int index) {
    return Effect(index);
}

std::vector<SoundFile> BuildSoundEffects() {
    std::vector<SoundFile> out;
    // The loop bound, the cases 0 to 20 and the order of the name table belong together. A new
    // effect needs a change in all three.
    for (int i = 0; i < 21; ++i) out.push_back({kSoundNames[i], EncodeWav(Effect(i), kEffectRate)});
    return out;
}

}  // namespace content
