// The frog's croak, sound 306: synthesised from pulse trains through two resonances, "rib-bit", a little
// under half a second, as a WAVE file of 8-bit mono PCM. Deterministic. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <vector>

namespace artgen {

inline constexpr int kCroakSampleRate = 22050;

/// The croak as samples in -1 ... 1.
std::vector<double> CroakSamples();

/// The croak as a WAVE file (RIFF, PCM, 1 channel, 8 bits, kCroakSampleRate).
QByteArray CroakWave();

/// A WAVE file of 8-bit mono PCM from samples in -1 ... 1 (dithered, deterministic).
QByteArray Wave8(const std::vector<double>& samples, int sampleRate);

}  // namespace artgen
