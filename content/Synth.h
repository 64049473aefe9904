/*
 * Oscillators are pure functions of a phase from 0 to 1 that the caller advances and wraps.
 * Filters keep their past output between calls, so one filter object must serve one continuous
 * signal, fed in order. Finished sounds are plain mono float buffers, which the helpers at the end
 * join, layer, scale or give a tail. Times are in seconds and the sample rate is passed in, except
 * for mixing offsets, which count samples.
 */
#pragma once
// Building blocks of the synthesised sound: oscillators, envelopes, filters,
// vowel formants, a small reverb and buffer helpers.

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/Math.h"

namespace content {
namespace synth {

enum class Wave { Sine, Square, Saw, Triangle };

inline float Saw(float phase) {
    return 2.0f * phase - 1.0f;
}
inline float Pulse(float phase, float width) {
    return phase < width ? 1.0f : -1.0f;
}
inline float Osc(Wave w, float phase) {
    switch (w) {
        case Wave::Sine:
            return std::sin(2 * kPi * phase);
        case Wave::Square:
            return phase < 0.5f ? 0.8f : -0.8f;
        case Wave::Saw:
            return Saw(phase);
        case Wave::Triangle:
            // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back, so the wave has no jump
            // when the phase wraps.
            return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
    }
    return 0;
}

// Linear attack from 0 and release to 0 at the end of `total` seconds.
inline float Envelope(float t, float total, float attack, float release) {
    float a = attack > 0 ? std::min(1.0f, t / attack) : 1.0f;
    float r = release > 0 ? std::min(1.0f, (total - t) / release) : 1.0f;
    // The lower of the two ramps wins. If attack and release overlap, full level is not reached:
    // with 0.1 s for total, attack and release, the peak is 0.5. Times past the end give 0.
    return std::max(0.0f, std::min(a, r));
}

struct OnePole {
    float y = 0;
    float Lowpass(float x, float hz, float rate) {
        // The coefficient is kept while the cut-off stays the same.
        if (hz != lastHz_ || rate != lastRate_) {
            // The share of the gap to the input that is closed per sample. At 1400 Hz and a rate
            // of 22050 it is about 0.33, and a higher cut-off brings it nearer to 1.
            a_ = 1.0f - std::exp(-2 * kPi * hz / rate);
            lastHz_ = hz;
            lastRate_ = rate;
        }
        y += a_ * (x - y);
        return y;
    }

private:
    // The impossible values of -1 make the first call compute the coefficient.
    float a_ = 0, lastHz_ = -1, lastRate_ = -1;
};

// Band-pass biquad (constant peak gain).
struct Biquad {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Sets coefficients only and leaves the sample history alone, so it can be called in
    // mid-signal. All are divided by a0 here, and the middle input coefficient of this band-pass
    // is zero, so it has no field. q must not be zero.
    void BandPass(float hz, float q, float rate) {
        float w = 2 * kPi * hz / rate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    float Process(float x) {
        float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value is moved first, as the next line overwrites x1.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Centre frequencies in Hz of three resonances, and the level of each.
struct Vowel {
    float f[3];
    float gain[3];
};
inline constexpr Vowel kVowelA = {{800, 1150, 2900}, {1.0f, 0.6f, 0.25f}};
inline constexpr Vowel kVowelE = {{400, 1700, 2600}, {1.0f, 0.5f, 0.3f}};
inline constexpr Vowel kVowelI = {{300, 2200, 3000}, {1.0f, 0.4f, 0.3f}};
inline constexpr Vowel kVowelO = {{450, 800, 2830}, {1.0f, 0.5f, 0.15f}};
inline constexpr Vowel kVowelU = {{325, 700, 2530}, {1.0f, 0.35f, 0.1f}};

inline Vowel MixVowel(const Vowel& a, const Vowel& b, float t) {
    Vowel v;
    for (int k = 0; k < 3; ++k) {
        v.f[k] = Lerp(a.f[k], b.f[k], t);
        v.gain[k] = Lerp(a.gain[k], b.gain[k], t);
    }
    return v;
}

// Three band-passes side by side, each fed the same input and summed by gain. Until the first Set
// the coefficients are zero and the output is silent.
struct Formants {
    Biquad band[3];
    float gain[3] = {1, 1, 1};
    void Set(const Vowel& v, float rate) {
        for (int k = 0; k < 3; ++k) {
            band[k].BandPass(v.f[k], 6.0f + 2.0f * k, rate);
            gain[k] = v.gain[k];
        }
    }
    float Process(float x) {
        float y = 0;
        for (int k = 0; k < 3; ++k) y += band[k].Process(x) * gain[k];
        return y;
    }
};

inline std::vector<float> Silence(float seconds, float rate) {
    return std::vector<float>(static_cast<size_t>(seconds * rate), 0.0f);
}
inline void Append(std::vector<float>& a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
}
inline void Mix(std::vector<float>& dst, const std::vector<float>& src, size_t at, float gain) {
    // Grows the target when the source runs past its end, so nothing is cut off. The offset is in
    // samples.
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}
inline void Add(std::vector<float>& a, const std::vector<float>& b) {
    Mix(a, b, 0, 1.0f);
}
inline std::vector<float> Scale(std::vector<float> v, float g) {
    for (float& s : v) s *= g;
    return v;
}
inline void Normalise(std::vector<float>& v, float peak) {
    float m = 0;
    for (float s : v) m = std::max(m, std::fabs(s));
    // An all-silent buffer has no peak to scale by and is left as it is.
    if (m > 0)
        for (float& s : v) s *= peak / m;
}

// Schroeder reverb: four combs and two all-passes; adds a tail.
inline std::vector<float> Reverb(const std::vector<float>& in, float rate, float wet) {
    const float combDelay[4] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
    const float allDelay[2] = {0.005f, 0.0017f};
    std::vector<float> dry = in;
    // Room for the echoes after the input ends. 1.2 s is about 27 rounds of the longest comb, by
    // which time the feedback has fallen to around 0.1 percent.
    dry.resize(in.size() + static_cast<size_t>(rate * 1.2f), 0.0f);
    std::vector<float> sum(dry.size(), 0.0f);
    for (float d : combDelay) {
        // The delay in whole samples, 654 for the first comb at 22050 Hz. The rate must be high
        // enough to give each delay at least one sample, as the index wraps modulo n.
        size_t n = static_cast<size_t>(d * rate);
        std::vector<float> buf(n, 0.0f);
        size_t p = 0;
        for (size_t i = 0; i < dry.size(); ++i) {
            float y = buf[p];
            buf[p] = dry[i] + y * 0.78f;
            p = (p + 1) % n;
            // Each comb reads the dry signal on its own, and a quarter of each is summed.
            sum[i] += y * 0.25f;
        }
    }
    // Unlike the combs, these run one after the other and rewrite the sum in place, so the second
    // works on the output of the first.
    for (float d : allDelay) {
        size_t n = static_cast<size_t>(d * rate);
        std::vector<float> buf(n, 0.0f);
        size_t p = 0;
        for (size_t i = 0; i < sum.size(); ++i) {
            float b = buf[p];
            float y = -0.5f * sum[i] + b;
            buf[p] = sum[i] + 0.5f * b;
            p = (p + 1) % n;
            sum[i] = y;
        }
    }
    // The dry part falls only half as fast as the wet part rises: wet 0.6 keeps 0.7 of the dry
    // signal.
    for (size_t i = 0; i < dry.size(); ++i) dry[i] = dry[i] * (1 - wet * 0.5f) + sum[i] * wet;
    return dry;
}

}  // namespace synth
}  // namespace content
