// plimbo-croak: plays one WAVE file (PCM, 8 or 16 bits, mono or stereo) on ALSA's default device and exits.
// The frog starts it for each croak, so that no sound library stays loaded in the frog between croaks.
// On PipeWire and PulseAudio ALSA's default device is the sound server (their ALSA plugins); elsewhere it is
// the sound card. Prints nothing; the exit status says what happened:
//   0 played, 1 bad arguments, 2 the file is no playable WAVE, 3 no sound device, 4 playing failed.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int kPlayed = 0;
constexpr int kBadArguments = 1;
constexpr int kBadFile = 2;
constexpr int kNoDevice = 3;
constexpr int kPlayFailed = 4;

constexpr off_t kMaxFileSize = 16 * 1024 * 1024;  // a croak is a few kilobytes

struct Wave {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    const unsigned char* samples = nullptr;
    size_t size = 0;  // bytes
};

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

// The "fmt " and "data" chunks of a RIFF WAVE; false unless it is PCM that the device can take as it is.
bool ParseWave(const std::vector<unsigned char>& bytes, Wave& wave) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const size_t size = Le32(chunk + 4);
        const size_t available = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > available) return false;
            if (Le16(chunk + 8) != 1) return false;  // PCM only
            wave.channels = Le16(chunk + 10);
            wave.rate = Le32(chunk + 12);
            wave.bits = Le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            wave.samples = chunk + 8;
            wave.size = size < available ? size : available;  // a truncated file plays what it has
            break;
        }
        if (size > available) return false;
        at += 8 + size + (size & 1);
    }
    const bool formatOk = (wave.bits == 8 || wave.bits == 16) && (wave.channels == 1 || wave.channels == 2) &&
                          wave.rate >= 1000 && wave.rate <= 192000;
    return haveFormat && formatOk && wave.samples != nullptr;
}

void Quiet(const char*, int, const char*, int, const char*, ...) {}

int Play(const Wave& wave) {
    snd_lib_error_set_handler(&Quiet);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return kNoDevice;
    const snd_pcm_format_t format = wave.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wave.channels, wave.rate, 1, 100000) <
        0) {
        snd_pcm_close(pcm);
        return kNoDevice;
    }
    const size_t frameBytes = wave.channels * wave.bits / 8;
    const unsigned char* data = wave.samples;
    snd_pcm_uframes_t left = wave.size / frameBytes;
    int result = kPlayed;
    while (left > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, data, left);
        if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0) {
            result = kPlayFailed;
            break;
        }
        data += static_cast<size_t>(n) * frameBytes;
        left -= static_cast<snd_pcm_uframes_t>(n);
    }
    if (result == kPlayed) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) return kBadArguments;
    std::vector<unsigned char> bytes;
    Wave wave;
    if (!ReadFile(argv[1], bytes) || !ParseWave(bytes, wave)) return kBadFile;
    // A device that stops taking samples must not keep the helper alive: the sound's length and some more.
    const size_t seconds = wave.size / (wave.rate * wave.channels * wave.bits / 8) + 5;
    signal(SIGALRM, SIG_DFL);
    alarm(static_cast<unsigned>(seconds));
    return Play(wave);
}
