// The sound module: WaveOutput over Qt Multimedia's QSoundEffect.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <map>
#include <memory>

#include "platform/wave_output.h"

namespace {

// Holds one effect per key for as long as this object lives, since destroying a QSoundEffect would
// end its sound.
class QtWaveOutput final : public platform::WaveOutput {
public:
    bool HasDevice() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    void Play(int key, const QString& path, bool reload) override {
        std::unique_ptr<QSoundEffect>& effect = effects_[key];
        // For a key already loaded, a different path has no effect unless reload is set.
        if (!effect || reload) {
            effect = std::make_unique<QSoundEffect>();
            effect->setSource(QUrl::fromLocalFile(path));
        }
        effect->stop();
        effect->play();
    }

private:
    std::map<int, std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be resolved by its plain text. Nothing here
// keeps the returned pointer.
extern "C" Q_DECL_EXPORT platform::WaveOutput* plimbo_create_wave_output() {
    return new QtWaveOutput;
}
