#include "tools/artgen/sound.h"

#include <algorithm>
#include <cmath>

#include "tools/artgen/paint_kit.h"

namespace artgen {
namespace {

// A two-pole resonance at `frequency` with the given bandwidth (Hz).
class Resonator {
public:
    // Here r is the pole radius, below 1 for a positive bandwidth, so the ringing dies away: 160
    // Hz at a rate of 22050 gives about 0.977. The past outputs y1_ and y2_ are left alone, which
    // lets CroakSamples retune at each sample without restarting the sound.
    void Tune(double frequency, double bandwidth, double rate) {
        const double r = std::exp(-M_PI * bandwidth / rate);
        a1_ = 2 * r * std::cos(2 * M_PI * frequency / rate);
        a2_ = -r * r;
        gain_ = 1 - r;
    }
    double Step(double x) {
        const double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_ = 0, a2_ = 0, gain_ = 0, y1_ = 0, y2_ = 0;
};

struct Note {
    double start, length;  // seconds
    double pulseRate;      // pulses per second
    double formantFrom, formantTo;
};

}  // namespace

std::vector<double> CroakSamples() {
    const double rate = kCroakSampleRate;
    const Note notes[] = {{0.03, 0.12, 78, 820, 600}, {0.21, 0.15, 64, 700, 480}};
    const double total = 0.42;
    std::vector<double> out(static_cast<size_t>(total * rate), 0.0);
    Lcg noise(306);
    for (const Note& note : notes) {
        Resonator low, high;
        const size_t first = static_cast<size_t>(note.start * rate);
        const size_t count = static_cast<size_t>(note.length * rate);
        double phase = 0;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double t = i / rate, u = t / note.length;
            const double formant = note.formantFrom + (note.formantTo - note.formantFrom) * u;
            low.Tune(formant, 160, rate);
            high.Tune(formant * 2.3, 320, rate);
            // A pulse at every period of the pulse rate (its rate sags toward the end), with a breath of
            // noise.
            phase += note.pulseRate * (1.0 - 0.25 * u) / rate;
            double excitation = (noise.Next() - 0.5) * 0.25;
            if (phase >= 1.0) {
                // Subtracting 1 instead of resetting to 0 keeps the remainder, as a period need
                // not be a whole number of samples: 22050 / 78 is about 282.7.
                phase -= 1.0;
                excitation += 9.0;
            }
            const double envelope = std::sin(M_PI * std::min(1.0, u * 1.0)) * (u < 0.08 ? u / 0.08 : 1.0);
            out[first + i] += (low.Step(excitation) * 1.0 + high.Step(excitation) * 0.55) * envelope;
        }
    }
    double peak = 0;
    for (double v : out) peak = std::max(peak, std::abs(v));
    // Pure silence has no peak to divide by.
    if (peak > 0) {
        for (double& v : out) v = v / peak * 0.85;
    }
    return out;
}

QByteArray Wave8(const std::vector<double>& samples, int sampleRate) {
    std::vector<double> s = samples;
    if (s.size() % 2) s.push_back(0.0);  // an even data size needs no pad byte
    const quint32 dataSize = static_cast<quint32>(s.size());
    QByteArray out;
    auto put32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&out](quint16 v) {
        out.append(static_cast<char>(v & 0xff));
        out.append(static_cast<char>(v >> 8));
    };
    out.append("RIFF", 4);
    put32(36 + dataSize);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<quint32>(sampleRate));
    put32(static_cast<quint32>(sampleRate));  // bytes per second
    put16(1);                                 // block align
    put16(8);                                 // bits per sample
    out.append("data", 4);
    put32(dataSize);
    Lcg dither(8);
    for (double v : s) {
        const double d = (dither.Next() - dither.Next()) * 0.5;  // triangular, one step wide
        const long q = std::lround(128.0 + std::clamp(v, -1.0, 1.0) * 127.0 + d);
        out.append(static_cast<char>(static_cast<unsigned char>(std::clamp(q, 0L, 255L))));
    }
    return out;
}

QByteArray CroakWave() {
    return Wave8(CroakSamples(), kCroakSampleRate);
}

}  // namespace artgen
