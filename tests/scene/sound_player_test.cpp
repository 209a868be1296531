#include "platform/sound_player.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>

#include "platform/resources.h"
#include "scene/scene.h"

namespace {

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

class SoundPlayerTest : public testing::Test {
protected:
    void TearDown() override { platform::ClearResourcesForTesting(); }
};

// This machine has no sound device (the CI machines neither): the croak must pass without a trace.
TEST_F(SoundPlayerTest, PlayingWithoutASoundDeviceIsHarmless) {
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "306", Wave());
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "307", "RIFF....not a wave");
    platform::QtSoundPlayer player;
    const bool device = !QMediaDevices::audioOutputs().isEmpty();
    EXPECT_EQ(player.PlaySound(306), device);
    EXPECT_EQ(player.PlaySound(306), device);  // again while it may still play
    EXPECT_FALSE(player.PlaySound(307));
    EXPECT_FALSE(player.PlaySound(999));

    CScene croak(26);
    croak.AddFrame(181, 108, 500, 54, 82, -1, -1, 306);
    for (int i = 0; i < 3; ++i) croak.PlayFrameSound();  // through the process's player
}

TEST_F(SoundPlayerTest, ARecordingPlayerStandsInWhileItLives) {
    {
        platform::RecordingSoundPlayer recording;
        EXPECT_TRUE(platform::Sounds().PlaySound(306));
        EXPECT_EQ(recording.Played(), std::vector<int>{306});
    }
    platform::RecordingSoundPlayer second;
    platform::Sounds().PlaySound(5);
    EXPECT_EQ(second.Played(), std::vector<int>{5});
}

}  // namespace
