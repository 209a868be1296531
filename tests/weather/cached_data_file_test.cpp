#include "weather/cached_data_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "build_config.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/xdg_sandbox.h"
#include "weather/weather_data_store.h"

namespace {

const std::string kText =
    "<Dedaro ortID=@182@ ort=@Berlin@ land=@Deutschland@ art=@sonnig@ artID=@1@ t\xB0"
    "C=@21@ "
    "t\xB0"
    "F=@70@ vd=@17.08.2000@</Dedaro>\r\n";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the bytes raw, without Scramble. The stream closes on return, so a reader called next
// sees the whole content.
void PutFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// lstat does not follow links, so a dangling link counts as existing too.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// XORing a byte with each key character in turn equals one XOR with all of them combined, since (b
// ^ k1) ^ k2 = b ^ (k1 ^ k2).
unsigned char FoldedKey() {
    unsigned char folded = 0;
    for (const char* c = build_config::kScrambleKey; *c; ++c) folded ^= static_cast<unsigned char>(*c);
    return folded;
}

// Root passes every permission check, so a denied access cannot happen to it. As root, the calling thread's
// file-system identity becomes an ordinary user's (nobody, made owner of the sandbox's folders) while this
// lives; for anyone else it does nothing.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (::geteuid() != 0) return;
        const QString root = plimbo_test::CurrentSandbox().Root();
        for (const QString& folder :
             {root, root + "/cache", root + "/cache/Norvant", root + "/cache/Norvant/plimbo"}) {
            if (::chown(QFile::encodeName(folder).constData(), kNobody, static_cast<gid_t>(-1)) != 0) return;
        }
        ::setfsuid(kNobody);
        active_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody;
    }
    ~AsOrdinaryUser() {
        if (::geteuid() == 0) ::setfsuid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool active_ = false;
};

class CachedDataFileTest : public testing::Test {
protected:
    void SetUp() override { file.SetLanguage(1); }

    QString Message(const char* text, const std::string& fileName) const {
        return QString::fromLatin1(text).arg(QFile::decodeName(fileName.c_str()));
    }

    // Declared before file, so it is in place for the whole life of file.
    platform::ScriptedMessageBoxes boxes;
    CCachedDataFile file;
};

TEST_F(CachedDataFileTest, FileNamesFollowTheLanguageNumber) {
    const std::string folder = platform::UserTempFolder();
    EXPECT_EQ(folder, QFile::encodeName(plimbo_test::CurrentSandbox().CacheHome()).toStdString() +
                          "/Norvant/plimbo/");
    const struct {
        int language;
        const char* name;
    } cases[] = {{1, "Plimbo01.tmp"},
                 {2, "Plimbo02.tmp"},
                 {9, "Plimbo09.tmp"},
                 {10, "Plimbo10.tmp"},
                 {11, "Plimbo11.tmp"}};
    for (const auto& c : cases) EXPECT_EQ(file.GetFileName(c.language), folder + c.name);
    EXPECT_EQ(file.GetFileName(), folder + "Plimbo01.tmp");
    file.SetLanguage(10);
    EXPECT_EQ(file.GetFileName(-1), folder + "Plimbo10.tmp");
}

TEST_F(CachedDataFileTest, ScramblingIsAnXorWithTheFoldedKeyAndUndoesItself) {
    ASSERT_EQ(std::string(build_config::kScrambleKey).size(), 27u);
    // A key whose characters cancel out would store the weather in the clear.
    ASSERT_NE(FoldedKey(), 0);
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string scrambled = all;
    CCachedDataFile::Scramble(scrambled);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(static_cast<unsigned char>(scrambled[b]), b ^ FoldedKey());
    // The pointer and size overload has to undo what the string overload did, because b ^ k ^ k =
    // b.
    CCachedDataFile::Scramble(scrambled.data(), scrambled.size());
    EXPECT_EQ(scrambled, all);
}

TEST_F(CachedDataFileTest, WrittenTextReadsBackByteForByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string big(1 << 20, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    for (const std::string& text : {std::string(), kText, all, big}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(file.WriteText(text, 1));
        const std::string stored = FileBytes(file.GetFileName(1));
        ASSERT_EQ(stored.size(), text.size());  // no header, no length, no checksum
        std::string unscrambled = stored;
        CCachedDataFile::Scramble(unscrambled);
        EXPECT_EQ(unscrambled, text);
        // The folded key is not 0, so every stored byte differs from its original; only the empty
        // text equals its stored form.
        if (!text.empty()) {
            EXPECT_NE(stored, text);
        }
        EXPECT_EQ(file.ReadText(), text);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.GetFileName(1).c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(PathExists(file.GetFileName(1) + ".part"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CachedDataFileTest, WithoutALanguageNothingExistsOrIsFresh) {
    CCachedDataFile none;
    // Writing works without a current language because the number is passed in. The file of
    // language 1 then exists, yet Exists and IsFresh must still say no.
    ASSERT_TRUE(none.WriteText(kText, 1));
    EXPECT_EQ(none.GetLanguage(), -1);
    EXPECT_FALSE(none.Exists());
    EXPECT_FALSE(none.IsFresh());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CachedDataFileTest, EachLanguageHasItsOwnFile) {
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.IsFresh());
    ASSERT_TRUE(file.WriteText("eins", 1));
    ASSERT_TRUE(file.WriteText("zwei", 2));  // not the current language
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.ReadText(), "eins");
    file.SetLanguage(2);
    EXPECT_EQ(file.ReadText(), "zwei");
    file.SetLanguage(3);
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(PathExists(file.GetFileName(1)));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CachedDataFileTest, AFileThatCannotBeReadGivesTheMessageAndNoText) {
    const std::string name = file.GetFileName(1);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* message;
        bool asOrdinaryUser = false;
    };
    int locked = -1;
    const Case cases[] = {
        {"missing", [] {}, "%1 was not found."},
        {"a folder", [&] { ::mkdir(name.c_str(), 0700); }, "%1 is a folder, not a file."},
        {"locked by another program",
         [&] {
             ASSERT_TRUE(file.WriteText(kText, 1));
             locked = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);
         },
         "A sharing violation occurred while accessing %1."},
        {"mode 000",
         [&] {
             ASSERT_TRUE(file.WriteText(kText, 1));
             ASSERT_EQ(::chmod(name.c_str(), 0), 0);
         },
         "Access to %1 was denied.", true},
        {"larger than any download",
         [&] {
             ASSERT_TRUE(file.WriteText(kText, 1));
             ASSERT_EQ(::truncate(name.c_str(), CCachedDataFile::kMaxFileSize + 1), 0);  // sparse
         },
         "%1 is too large to be a weather data file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::rmdir(name.c_str());
        ::unlink(name.c_str());
        boxes.Clear();
        c.prepare();
        {
            std::unique_ptr<AsOrdinaryUser> user =
                c.asOrdinaryUser ? std::make_unique<AsOrdinaryUser>() : nullptr;
            EXPECT_EQ(file.ReadText(), "");
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, Message(c.message, name));
        EXPECT_EQ(boxes.Shown()[0].buttons, platform::MessageButtons::Ok);
        if (std::string(c.what) != "missing") {
            EXPECT_TRUE(PathExists(name)) << "never delete what we cannot read";
        }
        if (locked >= 0) ::close(locked);
        locked = -1;
        ::chmod(name.c_str(), 0600);
    }
}

TEST_F(CachedDataFileTest, AFailedWriteKeepsTheLastGoodData) {
    const std::string name = file.GetFileName(1);
    const std::string folder = platform::UserTempFolder();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> undo;
        const char* message;
        bool asOrdinaryUser = false;
    };
    const Case cases[] = {
        {"the new file cannot be created", [&] { ::mkdir((name + ".part").c_str(), 0700); },
         [&] { ::rmdir((name + ".part").c_str()); }, "An error occurred while writing %1."},
        {"the folder is read-only", [&] { ::chmod(folder.c_str(), 0500); },
         [&] { ::chmod(folder.c_str(), 0700); }, "Access to %1 was denied.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.WriteText(kText, 1));
        boxes.Clear();
        c.prepare();
        {
            std::unique_ptr<AsOrdinaryUser> user =
                c.asOrdinaryUser ? std::make_unique<AsOrdinaryUser>() : nullptr;
            EXPECT_FALSE(file.WriteText("new data", 1));
        }
        c.undo();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, Message(c.message, name));
        EXPECT_EQ(file.ReadText(), kText);
    }
}

// The file size limit makes the write itself fail half-way, after the new file was created.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ would end the process by default. Ignored, it lets the write fail with an error
        // instead, so this must come before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // default action back in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(CachedDataFileTest, AnInterruptedWriteKeepsTheLastGoodData) {
    const std::string name = file.GetFileName(1);
    ASSERT_TRUE(file.WriteText(kText, 1));
    {
        FileSizeLimit limit(64);
        // At most 64 of the 4096 bytes fit into the new file before writing fails.
        EXPECT_FALSE(file.WriteText(std::string(4096, 'x'), 1));
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, Message("An error occurred while writing %1.", name));
    EXPECT_EQ(file.ReadText(), kText);
    EXPECT_FALSE(PathExists(name + ".part"));
}

TEST_F(CachedDataFileTest, AVanishedCacheFolderIsMadeAgain) {
    // Takes away the cache home itself, so WriteText has to create three levels again: the cache
    // home, Norvant and plimbo.
    ASSERT_TRUE(QDir(plimbo_test::CurrentSandbox().CacheHome()).removeRecursively());
    EXPECT_TRUE(file.WriteText(kText, 1));
    EXPECT_EQ(file.ReadText(), kText);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CachedDataFileTest, AFailedReplaceLeavesNoNewFileBehind) {
    const std::string name = file.GetFileName(1);
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);  // the rename over it fails
    // The new file is complete when the rename fails, so this path has to remove it on its own.
    EXPECT_FALSE(file.WriteText(kText, 1));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, Message("An error occurred while writing %1.", name));
    EXPECT_FALSE(PathExists(name + ".part"));
}

TEST_F(CachedDataFileTest, ShortOrGarbageFilesReadAsTheyAre) {
    const std::string name = file.GetFileName(1);
    ASSERT_TRUE(file.WriteText(kText, 1));
    ASSERT_EQ(::truncate(name.c_str(), 40), 0);
    // Scrambling works byte by byte and no length is stored, so a cut file still gives the exact
    // beginning of the text.
    EXPECT_EQ(file.ReadText(), kText.substr(0, 40));

    std::string garbage;
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>(random());
    PutFileBytes(name, garbage);
    std::string text = file.ReadText();
    // ReadText has unscrambled the raw bytes, so scrambling its result must bring the garbage
    // back.
    CCachedDataFile::Scramble(text);
    EXPECT_EQ(text, garbage);
    CMacRomanWeatherStore store;
    store.Load(file.ReadText());
    store.ConvertCharacters();
    (void)store.FindLocationId(182);
    EXPECT_EQ(boxes.Count(), 0u);
}

// tm counts years from 1900 and months from 0, so 17 March 2024 becomes 124, 2, 17.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST_F(CachedDataFileTest, FreshMeansWrittenOnTodaysLocalDate) {
    const std::time_t now = LocalTime(2024, 3, 17, 12, 0, 0);
    file.SetClockForTesting([now] { return now; });
    ASSERT_TRUE(file.WriteText(kText, 1));
    const struct {
        const char* what;
        std::time_t written;
        bool fresh;
    } cases[] = {
        {"just after midnight", LocalTime(2024, 3, 17, 0, 0, 0), true},
        {"just before midnight", LocalTime(2024, 3, 17, 23, 59, 59), true},
        {"yesterday", LocalTime(2024, 3, 16, 23, 59, 59), false},
        {"the 17th of an earlier month", LocalTime(2024, 2, 17, 12, 0, 0), false},
        {"the same day a year ago", LocalTime(2023, 3, 17, 12, 0, 0), false},
        {"tomorrow (a clock put back)", LocalTime(2024, 3, 18, 0, 0, 0), false},
    };
    // Only the modification time changes between rounds. 23:59:59 lies almost twelve hours after
    // the fixed noon and is still fresh, while midnight one second later is not: the calendar date
    // decides, not the age.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const timespec times[2] = {{c.written, 0}, {c.written, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.GetFileName(1).c_str(), times, 0), 0);
        EXPECT_EQ(file.IsFresh(), c.fresh);
    }
    file.SetLanguage(2);
    EXPECT_FALSE(file.IsFresh());
    EXPECT_EQ(boxes.Count(), 0u);
}

using plimbo_test::FaultyDisk;

// Each step of a write failing as a disk does fail: the last good data stays, no new file is left behind,
// and the box names what happened.
TEST_F(CachedDataFileTest, EveryFailedStepOfAWriteKeepsTheLastGoodData) {
    const std::string name = file.GetFileName(1);
    // Larger than one piece, so a write can fail after the first piece went out.
    const std::string large(platform::DiskInterface::kPieceSize * 2 + 17, 'n');
    struct Case {
        const char* what;
        FaultyDisk::Step step;
        int error;
        int fromCall;
        const char* message;
    };
    const Case cases[] = {
        {"the disk is full at once", FaultyDisk::Step::Write, ENOSPC, 1,
         "There is not enough disk space to write %1."},
        {"the disk fills after a piece", FaultyDisk::Step::Write, ENOSPC, 2,
         "There is not enough disk space to write %1."},
        {"over quota at the create", FaultyDisk::Step::OpenForWriting, EDQUOT, 1,
         "There is not enough disk space to write %1."},
        {"an I/O error while writing", FaultyDisk::Step::Write, EIO, 1,
         "A hardware error occurred while accessing %1."},
        {"the sync fails", FaultyDisk::Step::Sync, EIO, 1, "A hardware error occurred while accessing %1."},
        {"a delayed write error at the close", FaultyDisk::Step::Close, EIO, 1,
         "A hardware error occurred while accessing %1."},
        {"the rename fails", FaultyDisk::Step::Rename, EACCES, 1, "Access to %1 was denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.WriteText(kText, 1));
        boxes.Clear();
        FaultyDisk disk;
        disk.Fail(c.step, c.error, c.fromCall);
        file.SetDiskForTesting(&disk);
        EXPECT_FALSE(file.WriteText(large, 1));
        file.SetDiskForTesting(nullptr);
        EXPECT_GE(disk.Calls(), c.fromCall) << "the step was never reached";
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, Message(c.message, name));
        EXPECT_EQ(file.ReadText(), kText);
        EXPECT_FALSE(PathExists(name + ".part"));
    }
}

TEST_F(CachedDataFileTest, EveryFailedStepOfAReadGivesTheMessageAndKeepsTheFile) {
    const std::string name = file.GetFileName(1);
    struct Case {
        const char* what;
        FaultyDisk::Step step;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {"an I/O error while reading", FaultyDisk::Step::Read, EIO,
         "A hardware error occurred while accessing %1."},
        {"locked by another program", FaultyDisk::Step::Lock, EWOULDBLOCK,
         "A sharing violation occurred while accessing %1."},
        {"too many open files", FaultyDisk::Step::OpenForReading, EMFILE,
         "%1 could not be opened because too many files are open."},
        {"the size cannot be asked", FaultyDisk::Step::Stat, EIO,
         "A hardware error occurred while accessing %1."},
    };
    ASSERT_TRUE(file.WriteText(kText, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        FaultyDisk disk;
        disk.Fail(c.step, c.error);
        file.SetDiskForTesting(&disk);
        EXPECT_EQ(file.ReadText(), "");
        file.SetDiskForTesting(nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, Message(c.message, name));
        EXPECT_EQ(FileBytes(name).size(), kText.size()) << "never touch what we cannot read";
        EXPECT_EQ(file.ReadText(), kText);
    }
}

}  // namespace
