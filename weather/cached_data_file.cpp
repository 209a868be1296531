#include "weather/cached_data_file.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "build_config.h"
#include "platform/disk_interface.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"

namespace {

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
        case ENOTDIR:
            return QStringLiteral("%1 was not found.");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("Access to %1 was denied.");
        case EWOULDBLOCK:
            return QStringLiteral("A sharing violation occurred while accessing %1.");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("There is not enough disk space to write %1.");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("%1 could not be opened because too many files are open.");
        case ENAMETOOLONG:
            return QStringLiteral("The path of %1 is too long.");
        case EIO:
            return QStringLiteral("A hardware error occurred while accessing %1.");
        default:
            return writing ? QStringLiteral("An error occurred while writing %1.")
                           : QStringLiteral("An error occurred while reading %1.");
    }
}

}  // namespace

CCachedDataFile::CCachedDataFile()
    : m_strPrefix(platform::UserTempFolder() + "Plimbo"), disk_(&platform::RealDisk()) {}

CCachedDataFile::~CCachedDataFile() = default;

void CCachedDataFile::Scramble(char* buffer, std::size_t length) {
    static constexpr unsigned char kByte = ScrambleByte();
    for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<char>(buffer[i] ^ kByte);
}

void CCachedDataFile::SetLanguage(int language) {
    m_nLanguage = language;
}

std::string CCachedDataFile::GetFileName(int language) const {
    if (language == -1) language = m_nLanguage;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", language);
    return m_strPrefix + number + ".tmp";
}

bool CCachedDataFile::Exists() const {
    if (m_nLanguage == -1) return false;
    std::time_t writtenAt = 0;
    return disk_->ModificationTime(GetFileName(), &writtenAt) == 0;
}

bool CCachedDataFile::IsFresh() const {
    if (m_nLanguage == -1) return false;
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::time_t writtenAt = 0;
    if (disk_->ModificationTime(GetFileName(), &writtenAt) != 0) return false;
    std::tm today{}, written{};
    if (!::localtime_r(&now, &today) || !::localtime_r(&writtenAt, &written)) return false;
    return today.tm_year == written.tm_year && today.tm_mon == written.tm_mon &&
           today.tm_mday == written.tm_mday;
}

std::string CCachedDataFile::ReadText() const {
    const std::string fileName = GetFileName();
    std::string text;
    // Another program holding the file exclusively is the sharing violation of the original platform.
    if (const int error = disk_->ReadFile(fileName, kMaxFileSize, &text); error != 0) {
        ReportFileError(error, false, fileName);
        return {};
    }
    Scramble(text);
    return text;
}

bool CCachedDataFile::WriteText(std::string_view text, int language) {
    const std::string fileName = GetFileName(language);

    // The folder may have gone since start-up (a cleaned cache); make it again rather than fail.
    const std::size_t slash = fileName.rfind('/');
    const std::string folderName =
        slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    platform::MakePrivateFolder(QFile::decodeName(folderName.c_str()));

    // Scrambled a piece at a time: a scrambled copy of the whole text would double what a large download
    // holds in memory for the moment of the write.
    const int error = disk_->WriteFileAtomically(fileName, text.size(),
                                                 [&](char* piece, std::size_t offset, std::size_t length) {
                                                     std::memcpy(piece, text.data() + offset, length);
                                                     Scramble(piece, length);
                                                 });
    if (error != 0) {
        ReportFileError(error, true, fileName);
        return false;
    }
    return true;
}

void CCachedDataFile::SetClockForTesting(Clock clock) {
    clock_ = std::move(clock);
}

void CCachedDataFile::SetDiskForTesting(platform::DiskInterface* disk) {
    disk_ = disk ? disk : &platform::RealDisk();
}

void CCachedDataFile::ReportFileError(int error, bool writing, const std::string& fileName) const {
    const QString text = FileErrorText(error, writing).arg(QFile::decodeName(fileName.c_str()));
    platform::ShowMessage(owner_.data(), text, {}, platform::MessageButtons::Ok,
                          platform::MessageIcon::Exclamation);
}
