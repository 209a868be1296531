// The cached data files: the last downloaded data text of each language, kept scrambled in the user's
// temporary folder as Plimbo01.tmp ... Plimbo11.tmp, so the frog has weather at the next start without going
// online. The file work goes through platform::DiskInterface. The main window owns one CCachedDataFile; every
// call runs on the user-interface thread, because a file error shows a message box.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace platform {
class DiskInterface;
}

class CCachedDataFile {
public:
    /// The current time as the freshness rule sees it; tests replace it.
    using Clock = std::function<std::time_t()>;

    /// Addresses no file yet (language number -1). The name prefix is the user's temporary folder followed
    /// by "Plimbo".
    CCachedDataFile();
    virtual ~CCachedDataFile();
    CCachedDataFile(const CCachedDataFile&) = delete;
    CCachedDataFile& operator=(const CCachedDataFile&) = delete;

    /// XORs every byte with each character of the built-in 27-character key in turn. Its own inverse.
    static void Scramble(char* buffer, std::size_t length);
    static void Scramble(std::string& text) { Scramble(text.data(), text.size()); }

    /// Makes language `language` (a language id, 1 to 11) the current one.
    void SetLanguage(int language);
    /// The current language number; -1 until SetLanguage.
    int GetLanguage() const { return m_nLanguage; }

    /// The file of language `language` (-1: the current one): prefix, the number with at least two digits,
    /// ".tmp", e.g. ".../Plimbo01.tmp".
    std::string GetFileName(int language = -1) const;

    /// Whether the current language's file exists; false while the language number is -1.
    bool Exists() const;

    /// The unscrambled content of the current language's file. On a file error (cannot open, locked by
    /// another program, cannot read) shows a message box naming the file and returns "". The file is left
    /// as it is.
    std::string ReadText() const;

    /// Stores `text` scrambled as the file of language `language` (-1: the current one). Writes a new file
    /// beside it and renames it over the old one, so a failed or interrupted write keeps the last good data.
    /// On a file error shows a message box naming the file and returns false.
    bool WriteText(std::string_view text, int language);

    /// True when the current language's file exists and was last written today (same local year, month and
    /// day). False while the language number is -1.
    bool IsFresh() const;

    /// The window the error boxes belong to (not owned; may be null).
    void SetMessageOwner(QWidget* owner) { owner_ = owner; }

    /// Replaces the clock IsFresh reads (null restores the system clock).
    void SetClockForTesting(Clock clock);
    /// Replaces the disk the file is read from and written to (not owned; null restores the real one).
    void SetDiskForTesting(platform::DiskInterface* disk);

    /// A file larger than any download the program accepts is not ours; reading it is refused.
    static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

private:
    void ReportFileError(int error, bool writing, const std::string& fileName) const;

    int m_nLanguage = -1;
    std::string m_strPrefix;
    QPointer<QWidget> owner_;
    Clock clock_;
    platform::DiskInterface* disk_;
};
