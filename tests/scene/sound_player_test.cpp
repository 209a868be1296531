#include "platform/sound_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "platform/resources.h"
#include "scene/scene.h"

namespace {

// Builds a tenth of a second of sound: 800 samples at 8000 per second. Unsigned 8-bit samples rest
// at 0x80, and 20 samples to a period give a 400 Hz square wave.
QByteArray Wave() {
    QByteArray pcm(800, '\x80');
    for (int i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i % 20 < 10 ? 0xa0 : 0x60);
    QByteArray w;
    auto le32 = [&](quint32 v) {
        for (int k = 0; k < 4; ++k) w.append(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    auto le16 = [&](quint16 v) {
        w.append(static_cast<char>(v & 0xff));
        w.append(static_cast<char>(v >> 8));
    };
    w.append("RIFF");
    // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, and with 800 samples 836.
    le32(36 + static_cast<quint32>(pcm.size()));
    w.append("WAVEfmt ");
    le32(16);
    le16(1);  // PCM
    le16(1);  // mono
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);  // 8-bit
    w.append("data");
    le32(static_cast<quint32>(pcm.size()));
    w.append(pcm);
    return w;
}

// Every message the process logs while it lives (the player must say nothing unless asked to).
class MessageLog {
public:
    MessageLog() : previous_(qInstallMessageHandler(&Handle)) { Lines().clear(); }
    ~MessageLog() { qInstallMessageHandler(previous_); }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) { Lines().append(text); }
    QtMessageHandler previous_;
};

// Waits for the helper's end as the player's waiter saw it (a generous limit that only a failure reaches).
bool WaitUntilQuiet(const platform::HelperSoundPlayer& player) {
    QDeadlineTimer deadline(60000);
    while (player.Playing() && !deadline.hasExpired()) QThread::msleep(5);
    return !player.Playing();
}

class SoundPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::SetResourceForTesting(platform::ResourceKind::Sound, "306", Wave());
    }
    void TearDown() override {
        platform::ClearResourcesForTesting();
        platform::SetSoundHelperForTesting({});
        QLoggingCategory::setFilterRules({});
    }

    // A stand-in helper: a script in a folder whose name a shell would split and expand.
    QString FakeHelper(const QByteArray& body) {
        const QString path = dir_.path() + QStringLiteral("/fake helper $(x);");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(SoundPlayerTest, TheHelperLivesInLibPlimboBesideTheProgram) {
    EXPECT_EQ(platform::SoundHelperPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/plimbo/plimbo-croak"));
    EXPECT_TRUE(QFileInfo(QStringLiteral(PLIMBO_HELPER_BUILD_DIR "/plimbo-croak")).isExecutable());
}

// Each play starts the helper with the sound's file as its one argument; a play while it runs starts none;
// the helper is reaped when it ends.
TEST_F(SoundPlayerTest, OneHelperAtATimeGetsTheSoundFileAndIsReaped) {
    const QString args = dir_.path() + "/args";
    const QString release = dir_.path() + "/release";
    platform::SetSoundHelperForTesting(
        FakeHelper("printf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" + args.toUtf8() +
                   "'\nwhile [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.02; done"));
    platform::HelperSoundPlayer player;
    ASSERT_TRUE(player.PlaySound(306));
    const int pid = player.LastHelperId();
    EXPECT_TRUE(player.Playing());
    EXPECT_FALSE(player.PlaySound(306));  // the croak that plays goes on
    EXPECT_EQ(player.LastHelperId(), pid);

    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(args) && !deadline.hasExpired()) QThread::msleep(5);
    QFile file(args);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "1");
    EXPECT_TRUE(lines[1].endsWith("/sound-306.wav")) << lines[1].toStdString();
    QFile sound(lines[1]);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    EXPECT_EQ(sound.readAll(), Wave());

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitUntilQuiet(player));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));  // no zombie
    EXPECT_TRUE(player.PlaySound(306));                                    // the next croak
    EXPECT_NE(player.LastHelperId(), pid);
    ASSERT_TRUE(WaitUntilQuiet(player));
}

// No helper, one that cannot run, one whose audio library is missing (the loader's 127), no sound device:
// silence, nothing logged by default, one line in the sound category when it is turned on.
TEST_F(SoundPlayerTest, AMissingHelperOrDeviceIsSilent) {
    struct Case {
        const char* name;
        QString helper;
        bool starts;
    };
    QFile notExecutable(dir_.path() + "/plain");
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const Case cases[] = {
        {"missing", dir_.path() + "/nonexistent", false},
        {"not executable", notExecutable.fileName(), false},
        {"no audio library", FakeHelper("exit 127"), true},
        {"no device", FakeHelper("exit 3"), true},
    };
    for (const bool logged : {false, true}) {
        QLoggingCategory::setFilterRules(logged ? QStringLiteral("plimbo.sound.debug=true") : QString());
        for (const Case& c : cases) {
            MessageLog log;
            platform::SetSoundHelperForTesting(c.helper);
            platform::HelperSoundPlayer player;
            EXPECT_EQ(player.PlaySound(306), c.starts) << c.name;
            ASSERT_TRUE(WaitUntilQuiet(player)) << c.name;
            EXPECT_EQ(MessageLog::Lines().size(), logged ? 1 : 0) << c.name << " " << logged;
        }
    }
}

// The real helper on this machine (a test machine has no sound device; one that has plays a short buzz).
TEST_F(SoundPlayerTest, TheCroakHelperPlaysOrIsSilent) {
    platform::SetSoundHelperForTesting(QStringLiteral(PLIMBO_HELPER_BUILD_DIR "/plimbo-croak"));
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "307", "RIFF....not a wave");
    MessageLog log;
    platform::HelperSoundPlayer player;
    EXPECT_TRUE(player.PlaySound(306));
    EXPECT_FALSE(player.PlaySound(307));
    EXPECT_FALSE(player.PlaySound(999));
    ASSERT_TRUE(WaitUntilQuiet(player));
    EXPECT_TRUE(MessageLog::Lines().isEmpty()) << MessageLog::Lines().join('\n').toStdString();

    CScene croak(26);
    croak.AddFrame(181, 108, 500, 54, 82, -1, -1, 306);
    for (int i = 0; i < 3; ++i) croak.PlayFrameSound();  // through the process's player
}

TEST_F(SoundPlayerTest, ARecordingPlayerStandsInWhileItLives) {
    {
        // The inner scope ends this recorder before the next one is made. The test installs no
        // sound, yet PlaySound succeeds, since the recorder just notes the number.
        platform::RecordingSoundPlayer recording;
        EXPECT_TRUE(platform::Sounds().PlaySound(306));
        EXPECT_EQ(recording.Played(), std::vector<int>{306});
    }
    platform::RecordingSoundPlayer second;
    platform::Sounds().PlaySound(5);
    EXPECT_EQ(second.Played(), std::vector<int>{5});
}

}  // namespace
