/*
 * Checks how sounds reach the device: the player gets its wave output from a separately loaded
 * module, and a missing module, device or sound makes PlaySound return false. Wave supplies a
 * valid sound, the fixture points the loader at the built module, and a RecordingSoundPlayer takes
 * over platform::Sounds() while it exists.
 */
#include "platform/sound_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "platform/modules.h"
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

class SoundPlayerTest : public testing::Test {
protected:
    void SetUp() override { platform::SetModuleFolderForTesting(PLIMBO_MODULE_BUILD_DIR); }
    void TearDown() override {
        platform::ClearResourcesForTesting();
        platform::SetModuleFolderForTesting({});
    }
};

TEST_F(SoundPlayerTest, TheSoundModuleLivesBesideTheProgramAndMakesAnOutput) {
    platform::SetModuleFolderForTesting({});
    EXPECT_EQ(platform::ModuleFolder(), QCoreApplication::applicationDirPath() + "/../lib/plimbo/modules");
    platform::SetModuleFolderForTesting(PLIMBO_MODULE_BUILD_DIR);
    QString error;
    const auto create = reinterpret_cast<platform::CreateWaveOutputFunction>(
        platform::ModuleFunction(platform::kSoundModule, platform::kCreateWaveOutputSymbol, &error));
    ASSERT_TRUE(create) << error.toStdString();
    const std::unique_ptr<platform::WaveOutput> output(create());
    ASSERT_TRUE(output);
    // Only called, not checked, as the answer depends on the machine.
    output->HasDevice();

    EXPECT_FALSE(platform::ModuleFunction(platform::kSoundModule, "no_such_function", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SoundPlayerTest, WithoutTheModuleThePlayerIsSilent) {
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "306", Wave());
    platform::SetModuleFolderForTesting(QStringLiteral("/nonexistent/lib/plimbo"));
    platform::QtSoundPlayer player;
    EXPECT_FALSE(player.PlaySound(306));
    EXPECT_FALSE(player.PlaySound(306));
}

// This machine has no sound device (the CI machines neither): the croak must pass without a trace.
TEST_F(SoundPlayerTest, PlayingWithoutASoundDeviceIsHarmless) {
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "306", Wave());
    platform::SetResourceForTesting(platform::ResourceKind::Sound, "307", "RIFF....not a wave");
    platform::QtSoundPlayer player;
    const auto create = reinterpret_cast<platform::CreateWaveOutputFunction>(
        platform::ModuleFunction(platform::kSoundModule, platform::kCreateWaveOutputSymbol));
    ASSERT_TRUE(create);
    // Asks the module itself, so the expectations hold with or without a device. The temporary
    // output is gone before the player is asked to play.
    const bool device = std::unique_ptr<platform::WaveOutput>(create())->HasDevice();
    EXPECT_EQ(player.PlaySound(306), device);
    EXPECT_EQ(player.PlaySound(306), device);  // again while it may still play
    // Malformed data and a number without a sound both give false, even where there is a device.
    EXPECT_FALSE(player.PlaySound(307));
    EXPECT_FALSE(player.PlaySound(999));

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
