// Plays the program's WAVE resources (":/res/sound/<id>") asynchronously: a play returns at once and a new
// play of the same sound restarts it. Behind a small interface, so that tests can record what was played.
// The Qt player uses Qt Multimedia's QSoundEffect, from a module opened at the first play, and stays silent,
// without complaint, on a machine without a sound device. User-interface thread only.
#pragma once

#include <QObject>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wave_output.h"

namespace platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    /// Starts playing WAVE resource `soundId` and returns at once. False when nothing plays: no such
    /// resource, not a WAVE, or no sound device.
    virtual bool PlaySound(int soundId) = 0;
};

/// The player in use: the one a test installed, else the process's Qt player (created on first use as a
/// child of the application object; without one, a player that plays nothing).
SoundPlayer& Sounds();
/// Installs `player` (not owned; null restores the Qt player) and returns the previous one.
SoundPlayer* SetSoundPlayer(SoundPlayer* player);

/// Plays through the sound module's QSoundEffect output (wave_output.h), opened at the first play; without
/// the module the player stays silent and says why once. QSoundEffect reads only from a URL, so the
/// resource's bytes are written once per process to the user's temporary folder ("sound-<id>.wav") and
/// played from there; this serves the compiled resources and those a test supplies alike.
class QtSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit QtSoundPlayer(QObject* parent = nullptr);
    ~QtSoundPlayer() override;

    bool PlaySound(int soundId) override;

private:
    WaveOutput* Output();

    bool opened_ = false;  // the module was tried
    std::unique_ptr<WaveOutput> output_;
    std::map<int, QByteArray> written_;  // what each sound's file holds
};

/// Records every play and plays nothing. Installs itself for its lifetime.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    RecordingSoundPlayer();
    ~RecordingSoundPlayer() override;

    bool PlaySound(int soundId) override;
    std::vector<int> Played() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<int> played_;  // guarded by mutex_
    SoundPlayer* previous_ = nullptr;
};

}  // namespace platform
