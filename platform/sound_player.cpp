#include "platform/sound_player.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <atomic>

#include "platform/child_process.h"
#include "platform/resources.h"
#include "platform/spawn.h"
#include "platform/user_folders.h"

namespace platform {

Q_LOGGING_CATEGORY(lcSound, "plimbo.sound", QtInfoMsg)

namespace {

std::atomic<SoundPlayer*> g_installed{nullptr};

std::mutex g_helperMutex;
QString g_helperForTesting;  // guarded by g_helperMutex

// Needs the 12 header bytes: RIFF at 0, four bytes not checked here, WAVE at 8.
bool IsWave(const QByteArray& bytes) {
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

// The helper's exit statuses (helpers/plimbo-croak.cpp).
const char* HelperEndText(const ChildEnd& end) {
    if (!end.exited) return "killed";
    switch (end.exitStatus) {
        case 0:
            return "played";
        case 2:
            return "not a playable WAVE file";
        case 3:
            return "no sound device";
        case 4:
            return "playing failed";
        case 127:
            return "could not run";
        default:
            return "failed";
    }
}

}  // namespace

struct HelperSoundPlayer::State {
    std::atomic<bool> playing{false};
    std::atomic<int> lastPid{-1};
};

SoundPlayer& Sounds() {
    if (SoundPlayer* player = g_installed.load()) return *player;
    static HelperSoundPlayer helperPlayer;
    return helperPlayer;
}

SoundPlayer* SetSoundPlayer(SoundPlayer* player) {
    return g_installed.exchange(player);
}

QString SoundHelperPath() {
    {
        std::lock_guard lock(g_helperMutex);
        if (!g_helperForTesting.isEmpty()) return g_helperForTesting;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/plimbo/plimbo-croak");
}

void SetSoundHelperForTesting(const QString& path) {
    std::lock_guard lock(g_helperMutex);
    g_helperForTesting = path;
}

HelperSoundPlayer::HelperSoundPlayer() : state_(std::make_shared<State>()) {}

HelperSoundPlayer::~HelperSoundPlayer() = default;

bool HelperSoundPlayer::Playing() const {
    return state_->playing.load();
}

int HelperSoundPlayer::LastHelperId() const {
    return state_->lastPid.load();
}

bool HelperSoundPlayer::PlaySound(int soundId) {
    const auto bytes = FindResource(ResourceKind::Sound, soundId);
    if (!bytes || !IsWave(*bytes)) return false;
    // One croak at a time: the frog croaks at every draw of a croaking frame.
    if (state_->playing.load()) return false;

    const QString path =
        QString::fromStdString(UserTempFolder()) + QStringLiteral("sound-%1.wav").arg(soundId);
    const auto written = written_.find(soundId);
    if (written == written_.end() || written->second != *bytes) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
            written_.erase(soundId);
            qCDebug(lcSound, "No sound: cannot write %s", qUtf8Printable(path));
            return false;
        }
        written_[soundId] = *bytes;
    }

    std::string error;
    state_->playing = true;
    const int pid = SpawnProgram(SoundHelperPath().toStdString(), {path.toStdString()}, &error);
    if (pid < 0) {
        state_->playing = false;
        qCDebug(lcSound, "No sound: %s", error.c_str());
        return false;
    }
    state_->lastPid = pid;
    ReapChild(pid, [state = state_, soundId](const ChildEnd& end) {
        if (!end.exited || end.exitStatus != 0) qCDebug(lcSound, "Sound %d: %s", soundId, HelperEndText(end));
        state->playing = false;
    });
    return true;
}

RecordingSoundPlayer::RecordingSoundPlayer() : previous_(SetSoundPlayer(this)) {}

RecordingSoundPlayer::~RecordingSoundPlayer() {
    SetSoundPlayer(previous_);
}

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
