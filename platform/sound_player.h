// Plays the program's WAVE resources (":/res/sound/<id>") asynchronously: a play returns at once. Behind a
// small interface, so that tests can record what was played.
// The helper player starts the program's croak helper (lib/plimbo/plimbo-croak, ALSA) for each play, so that
// no sound library is loaded into the frog and nothing of the sound stays open between croaks. Silent on a
// machine without a sound device or without the helper; it says why only in the logging category
// "plimbo.sound" (debug messages, off unless QT_LOGGING_RULES turns them on). User-interface thread.
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

Q_DECLARE_LOGGING_CATEGORY(lcSound)

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    /// Starts playing WAVE resource `soundId` and returns at once. False when nothing new plays: no such
    /// resource, not a WAVE, no helper, or a sound still playing (one at a time; that one goes on).
    virtual bool PlaySound(int soundId) = 0;
};

/// The player in use: the one a test installed, else the process's helper player (made on first use).
SoundPlayer& Sounds();
/// Installs `player` (not owned; null restores the helper player) and returns the previous one.
SoundPlayer* SetSoundPlayer(SoundPlayer* player);

/// Where the croak helper is: "<folder of the program>/../lib/plimbo/plimbo-croak" (/usr/lib/plimbo for
/// /usr/bin/plimbo, build/lib/plimbo for build/app/plimbo); nothing else is searched.
QString SoundHelperPath();
/// Tests, whose programs live elsewhere, name the helper; empty restores the default.
void SetSoundHelperForTesting(const QString& path);

/// Plays each sound in a helper process of its own (spawn.h), never waits for it and reaps it when it ends
/// (child_process.h). The helper reads the sound from a file the player writes once per process to the
/// user's temporary folder ("sound-<id>.wav").
class HelperSoundPlayer final : public SoundPlayer {
public:
    HelperSoundPlayer();
    ~HelperSoundPlayer() override;

    bool PlaySound(int soundId) override;
    /// Whether a helper started by this player is still running (or not yet reaped).
    bool Playing() const;
    /// The process id of the last helper started; -1 before the first.
    int LastHelperId() const;

    /// What the last helper's end was, shared with its waiter.
    struct State;

private:
    std::shared_ptr<State> state_;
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
