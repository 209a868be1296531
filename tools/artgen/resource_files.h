// The files the generator writes: pictures and outlines as plain files named by their id, BMP and PNG
// encodings, and the Qt resource collection (.qrc) that puts them at ":/res/<kind>/<id>". Pure functions
// apart from WriteFile; any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace artgen {

/// A 24-bit uncompressed Windows bitmap of the picture (bottom-up rows, each padded to 4 bytes).
QByteArray BmpBytes(const QImage& image);
/// A PNG of the picture (with its alpha channel when it has one); packed tight, or quickly for the large
/// review sheets.
QByteArray PngBytes(const QImage& image, bool tight = true);

struct ResourceEntry {
    QString alias;  ///< the path below ":/res/", e.g. "picture/153"
    QString file;   ///< the file name beside the .qrc, e.g. "153.jpg"
};

/// The text of a .qrc with every entry under the prefix "/res", each stored as it is: the program maps it
/// from its own file (no copy, no decompressor, and its pages can go back once read).
QByteArray QrcText(const std::vector<ResourceEntry>& entries);

/// Writes the bytes to the file, creating its folder. False (with a line on stderr) when it cannot.
bool WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace artgen
