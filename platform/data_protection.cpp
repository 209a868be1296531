#include "platform/data_protection.h"

#include <sodium.h>
#include <QByteArray>
#include <QString>
#include <array>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_folders.h"

namespace platform {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

QString KeyFolder() {
    return DataHome() + QLatin1Char('/') + MakerName() + QLatin1Char('/') + ApplicationName();
}

bool ReadAll(int fd, unsigned char* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, out + done, n - done);
        // End of file counts as failure as well, so a key file that is too short is refused.
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd, data + done, n - done);
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::optional<Key> ReadKey(const QByteArray& path) {
    // O_NOFOLLOW makes the open fail when the key file itself is a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    Key key{};
    const bool ok = ReadAll(fd, key.data(), key.size());
    ::close(fd);
    if (!ok) return std::nullopt;
    return key;
}

// Reads the key; when `create` is set and there is none, makes one. A new key is written to a temporary
// file that is then linked into place, so two processes never end up with different keys.
std::optional<Key> LoadKey(bool create) {
    static std::mutex mutex;
    // Keeps threads of this process apart; the link step below settles races between processes.
    std::lock_guard lock(mutex);
    // A positive result means the library was already initialised, so only a negative one is a
    // failure.
    if (sodium_init() < 0) return std::nullopt;
    const QString folder = KeyFolder();
    const QByteArray path = (folder + QStringLiteral("/protect.key")).toLocal8Bit();
    if (auto key = ReadKey(path)) return key;
    // Without `create` a missing key is an error: a fresh key could not open a value sealed with
    // another.
    if (!create || !MakePrivateFolder(folder, 0700)) return std::nullopt;

    Key key{};
    randombytes_buf(key.data(), key.size());
    // mkostemp writes the chosen name into this buffer, which the link and unlink below use. Being
    // in the key's folder keeps both names on one file system, as a hard link requires.
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The data is flushed before the link, so the final name never stands for a half-written key.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Unlike a rename, link fails when the name exists, so an existing key is never replaced.
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    sodium_memzero(key.data(), key.size());
    if (!linked && !written) return std::nullopt;
    return ReadKey(path);  // the key that won, ours or a concurrent one
}

}  // namespace

bool IsProtected(std::string_view stored) {
    return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix;
}

std::optional<std::string> Protect(std::string_view plain) {
    auto key = LoadKey(true);
    if (!key) return std::nullopt;
    QByteArray box(
        static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size()),
        Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key->data());
    sodium_memzero(key->data(), key->size());
    return std::string(kProtectedPrefix) + box.toBase64().toStdString();
}

std::optional<std::string> Unprotect(std::string_view stored) {
    if (!IsProtected(stored)) return std::string(stored);
    const std::string_view encoded = stored.substr(kProtectedPrefix.size());
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& box = *decoded;
    constexpr size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (static_cast<size_t>(box.size()) < overhead) return std::nullopt;
    auto key = LoadKey(false);
    if (!key) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    std::string plain(static_cast<size_t>(box.size()) - overhead, '\0');
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES, nonce, key->data());
    sodium_memzero(key->data(), key->size());
    if (rc != 0) return std::nullopt;
    return plain;
}

}  // namespace platform
