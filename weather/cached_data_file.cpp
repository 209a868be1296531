#include "weather/cached_data_file.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "build_config.h"
#include "platform/file_descriptor.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"

namespace {

using platform::FileDescriptor;

static_assert(sizeof(build_config::kScrambleKey) - 1 == 27, "the scrambling key has 27 characters");

// The key's characters XORed one after the other fold into one byte.
constexpr unsigned char ScrambleByte() {
    unsigned char folded = 0;
    for (std::size_t i = 0; i + 1 < sizeof(build_config::kScrambleKey); ++i) {
        folded ^= static_cast<unsigned char>(build_config::kScrambleKey[i]);
    }
    return folded;
}

// A file error in the words the platform uses for it, with the file in place of %1.
QString FileErrorText(int error, bool writing) {
    // Writing goes through a new file beside the old one, so a folder in the way is not "the file".
    if (error == EISDIR && !writing) return QStringLiteral("%1 is a folder, not a file.");
    if (error == EFBIG && !writing) return QStringLiteral("%1 is too large to be a weather data file.");
    switch (error) {
        case ENOENT:
        case ENOTDIR: return QStringLiteral("%1 was not found.");
        case EACCES:
        case EPERM:
        case EROFS: return QStringLiteral("Access to %1 was denied.");
        case EWOULDBLOCK: return QStringLiteral("A sharing violation occurred while accessing %1.");
        case ENOSPC:
        case EDQUOT: return QStringLiteral("There is not enough disk space to write %1.");
        case EMFILE:
        case ENFILE: return QStringLiteral("%1 could not be opened because too many files are open.");
        case ENAMETOOLONG: return QStringLiteral("The path of %1 is too long.");
        case EIO: return QStringLiteral("A hardware error occurred while accessing %1.");
        default:
            return writing ? QStringLiteral("An error occurred while writing %1.")
                           : QStringLiteral("An error occurred while reading %1.");
    }
}

// The errno of the failed call, never 0 (which would read as success).
int LastError() { return errno != 0 ? errno : EIO; }

// How much of the text is scrambled and written at a time.
constexpr std::size_t kWritePiece = std::size_t{64} << 10;

}  // namespace

CCachedDataFile::CCachedDataFile() : m_strPrefix(platform::UserTempFolder() + "Plimbo") {}

CCachedDataFile::~CCachedDataFile() = default;

void CCachedDataFile::Scramble(char* buffer, std::size_t length) {
    static constexpr unsigned char kByte = ScrambleByte();
    for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(buffer[i] ^ kByte);
}

void CCachedDataFile::SetLanguage(int language) { m_nLanguage = language; }

std::string CCachedDataFile::GetFileName(int language) const {
    if (language == -1) language = m_nLanguage;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", language);
    return m_strPrefix + number + ".tmp";
}

bool CCachedDataFile::Exists() const {
    if (m_nLanguage == -1) return false;
    struct stat st {};
    return ::stat(GetFileName().c_str(), &st) == 0;
}

bool CCachedDataFile::IsFresh() const {
    if (m_nLanguage == -1) return false;
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    struct stat st {};
    if (::stat(GetFileName().c_str(), &st) != 0) return false;
    std::tm today {}, written {};
    const std::time_t writtenAt = st.st_mtim.tv_sec;
    if (!::localtime_r(&now, &today) || !::localtime_r(&writtenAt, &written)) return false;
    return today.tm_year == written.tm_year && today.tm_mon == written.tm_mon && today.tm_mday == written.tm_mday;
}

std::string CCachedDataFile::ReadText() const {
    const std::string fileName = GetFileName();
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        ReportFileError(LastError(), false, fileName);
        return {};
    }
    // Another program holding the file exclusively is the sharing violation of the original platform.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
        ReportFileError(LastError(), false, fileName);
        return {};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        ReportFileError(LastError(), false, fileName);
        return {};
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        ReportFileError(EFBIG, false, fileName);
        return {};
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ReportFileError(LastError(), false, fileName);
            return {};
        }
        if (n == 0) break;  // shorter than it was a moment ago: what was read is the text
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    Scramble(text);
    return text;
}

bool CCachedDataFile::WriteText(std::string_view text, int language) {
    const std::string fileName = GetFileName(language);
    const std::string partName = fileName + ".part";

    // The folder may have gone since start-up (a cleaned cache); make it again rather than fail.
    const std::size_t slash = fileName.rfind('/');
    const std::string folderName = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    platform::MakePrivateFolder(QFile::decodeName(folderName.c_str()));

    int error = 0;
    {
        FileDescriptor file(
            ::open(partName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
        if (!file.valid()) {
            ReportFileError(LastError(), true, fileName);
            return false;
        }
        // Scrambled a piece at a time: a scrambled copy of the whole text would double what a large download
        // holds in memory for the moment of the write.
        std::vector<char> piece(std::min(text.size(), kWritePiece));
        for (std::size_t offset = 0; offset < text.size() && error == 0; offset += piece.size()) {
            const std::size_t length = std::min(piece.size(), text.size() - offset);
            std::memcpy(piece.data(), text.data() + offset, length);
            Scramble(piece.data(), length);
            std::size_t done = 0;
            while (done < length && error == 0) {
                const ssize_t n = ::write(file.get(), piece.data() + done, length - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    error = LastError();
                } else {
                    done += static_cast<std::size_t>(n);
                }
            }
        }
        // The data must be on the disk before the name points at it, or a crash could leave an empty file
        // where the last good one was.
        if (error == 0 && ::fsync(file.get()) != 0) error = LastError();
        const int closeError = file.Close();
        if (error == 0) error = closeError;
    }
    if (error == 0 && ::rename(partName.c_str(), fileName.c_str()) != 0) error = LastError();
    if (error != 0) {
        ::unlink(partName.c_str());
        ReportFileError(error, true, fileName);
        return false;
    }
    // Make the rename itself durable; the data is safe either way, so a failure here is not reported.
    FileDescriptor folder(::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return true;
}

void CCachedDataFile::SetClockForTesting(Clock clock) { clock_ = std::move(clock); }

void CCachedDataFile::ReportFileError(int error, bool writing, const std::string& fileName) const {
    const QString text = FileErrorText(error, writing).arg(QFile::decodeName(fileName.c_str()));
    platform::ShowMessage(owner_.data(), text, {}, platform::MessageButtons::Ok, platform::MessageIcon::Exclamation);
}
