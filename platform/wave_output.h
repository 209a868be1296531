// The sound output the sound module offers the program. The module (plimbo-sound.so, built from
// qt_wave_output.cpp) is the only part that links Qt Multimedia; the program opens it when the first sound
// is played, so that Qt Multimedia, the sound server's client and its codecs are not loaded by a frog that
// never croaks. Everything here is inline: the module needs no symbol of the program.
#pragma once

#include <QString>

namespace platform {

class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    /// False on a machine without a sound output device.
    virtual bool HasDevice() = 0;
    /// Plays the WAVE file at `path` from its beginning and returns at once. `key` names the sound: a play
    /// stops what the same key is playing; `reload` makes it read the file afresh.
    virtual void Play(int key, const QString& path, bool reload) = 0;
};

/// The module's one exported function: a new output, owned by the caller.
using CreateWaveOutputFunction = WaveOutput* (*)();
inline constexpr char kSoundModule[] = "plimbo-sound";
inline constexpr char kCreateWaveOutputSymbol[] = "plimbo_create_wave_output";

}  // namespace platform
