/*
 * Plays WAVE resources by id through whichever player is in use. Sounds() chooses it on each call:
 * the one in the atomic g_installed, else a Qt player created on demand, else a silent one. The Qt
 * player checks the resource, opens its output, copies the bytes to a temporary file and hands
 * over that path; the recording player only notes the ids.
 */
#include "platform/sound_player.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSaveFile>
#include <atomic>

#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

std::atomic<SoundPlayer*> g_installed{nullptr};

class SilentPlayer final : public SoundPlayer {
public:
    bool PlaySound(int) override { return false; }
};

// Needs the 12 header bytes: RIFF at 0, four bytes not checked here, WAVE at 8.
bool IsWave(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

}  // namespace

SoundPlayer& Sounds() {
    if (SoundPlayer* player = g_installed.load()) return *player;
    // The Qt player dies with the application object, before Qt Multimedia shuts down.
    static QPointer<QtSoundPlayer> qtPlayer;
    static SilentPlayer silent;
    // The QPointer goes null once the application object has deleted its child, so a later
    // application object gets a new player.
    if (!qtPlayer) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return silent;
        qtPlayer = new QtSoundPlayer(app);  // owned by the application object
    }
    return *qtPlayer;
}

SoundPlayer* SetSoundPlayer(SoundPlayer* player) { return g_installed.exchange(player); }

QtSoundPlayer::QtSoundPlayer(QObject* parent) : QObject(parent) {}

QtSoundPlayer::~QtSoundPlayer() = default;

WaveOutput* QtSoundPlayer::Output() {
    if (!opened_) {
        // Set before the attempt, so a failed load is neither retried nor reported again.
        opened_ = true;
        QString error;
        const auto create = reinterpret_cast<CreateWaveOutputFunction>(
            ModuleFunction(kSoundModule, kCreateWaveOutputSymbol, &error));
        if (create) {
            output_.reset(create());
        } else {
            qWarning("No sound: %s", qUtf8Printable(error));
        }
    }
    return output_.get();
}

bool QtSoundPlayer::PlaySound(int soundId) {
    const auto bytes = FindResource(ResourceKind::Sound, soundId);
    if (!bytes || !IsWave(*bytes)) return false;
    WaveOutput* output = Output();
    // Without an output device QSoundEffect would try anyway and complain at every play.
    if (!output || !output->HasDevice()) return false;

    const QString path = QString::fromStdString(UserTempFolder()) + QStringLiteral("sound-%1.wav").arg(soundId);
    const auto written = written_.find(soundId);
    // Different bytes under a known id also count as new, so a replaced resource is written again
    // and the output is told of it.
    const bool reload = written == written_.end() || written->second != *bytes;
    if (reload) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
            // Forgetting the entry makes the next play write the file again.
            written_.erase(soundId);
            return false;
        }
        written_[soundId] = *bytes;
    }
    // A new play of a sound that is still playing starts it again from the beginning.
    output->Play(soundId, path, reload);
    return true;
}

RecordingSoundPlayer::RecordingSoundPlayer() : previous_(SetSoundPlayer(this)) {}

// Nested recorders must go in reverse order, as each puts back the player it replaced.
RecordingSoundPlayer::~RecordingSoundPlayer() { SetSoundPlayer(previous_); }

bool RecordingSoundPlayer::PlaySound(int soundId) {
    std::lock_guard lock(mutex_);
    played_.push_back(soundId);
    return true;
}

std::vector<int> RecordingSoundPlayer::Played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

void RecordingSoundPlayer::Clear() {
    std::lock_guard lock(mutex_);
    played_.clear();
}

}  // namespace platform
