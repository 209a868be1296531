// artgen writes the same bytes every time: a fresh run matches what the build generated and compiled in.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/resources.h"

namespace {

// A file that cannot be opened reads as empty, so a missing file is reported by the comparison of
// the two file lists.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paths are relative to dir and sorted, because the iterator promises no order and the lists of
// two folders are compared directly.
QStringList FilesBelow(const QString& dir, const QStringList& patterns) {
    QStringList out;
    QDirIterator it(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

TEST(ArtgenDeterminism, AFreshRunWritesTheSameBytes) {
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    QProcess artgen;
    artgen.start(QStringLiteral(PLIMBO_ARTGEN_PROGRAM), {fresh.path()});
    ASSERT_TRUE(artgen.waitForFinished(240000));
    ASSERT_EQ(artgen.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(artgen.exitCode(), 0) << artgen.readAllStandardError().constData();

    const QString built = QStringLiteral(PLIMBO_ARTGEN_OUTPUT);
    const QStringList patterns = {"*.jpg", "*.rgn", "*.wav", "*.bmp", "*.png", "*.qrc"};
    const QStringList files = FilesBelow(fresh.path(), patterns);
    EXPECT_EQ(files, FilesBelow(built, patterns));
    EXPECT_GT(files.size(), 140);
    for (const QString& file : files) {
        EXPECT_TRUE(Read(fresh.filePath(file)) == Read(built + QLatin1Char('/') + file))
            << file.toStdString();
    }
    // And the program carries exactly these bytes.
    EXPECT_EQ(platform::FindResource(platform::ResourceKind::Picture, 153), Read(fresh.filePath("153.jpg")));
    EXPECT_EQ(platform::FindResource(platform::ResourceKind::Region, 140), Read(fresh.filePath("140.rgn")));
    EXPECT_EQ(platform::FindResource(platform::ResourceKind::Sound, 306), Read(fresh.filePath("306.wav")));
}

}  // namespace
