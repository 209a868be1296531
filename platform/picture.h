// The picture decoder: turns a picture resource's JPEG bytes into pixels ready to draw (libjpeg, decoded
// straight into QImage::Format_RGB32) and copies a picture, whole or a part of it, onto a painter or straight
// into an RGB32 image. A picture that cannot be decoded stays empty and draws nothing. Pictures are values
// (the pixels are shared, copies are cheap); decoding is safe on any thread, drawing on the painter's thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>

#include "platform/resources.h"

class QPainter;

namespace platform {

/// Decodes JPEG bytes into an RGB32 image (grey pictures become grey RGB). A null image when the bytes are
/// not a JPEG libjpeg can read; then `*error` (when given) holds libjpeg's reason.
QImage DecodeJpeg(const QByteArray& bytes, std::string* error = nullptr);

/// Decodes the bytes of an icon or bitmap resource: PNG and BMP with Qt's own readers, told the format
/// (letting Qt guess would load and ask every image plugin first: SVG, GIF, ICO, JPEG ...), JPEG with
/// DecodeJpeg. A null image for anything else or for broken bytes.
QImage DecodeResourceImage(const QByteArray& bytes);
/// Resource `id` of `kind` (an icon, a bitmap) decoded so; a null image when it is missing or unreadable.
QImage LoadResourceImage(ResourceKind kind, const QString& id);

class Picture {
public:
    Picture() = default;

    /// Replaces the picture by the decoded bytes; false, and an empty picture, when they cannot be decoded.
    bool Decode(const QByteArray& jpeg);
    /// Decodes picture resource `id` (":/res/picture/<id>"); false, and an empty picture, when it is missing
    /// or cannot be decoded.
    bool LoadResource(int id);

    /// A picture of the part `part` of this one (cut to its rectangle), with its own copy of the pixels.
    Picture Part(const QRect& part) const;

    bool IsNull() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    QRect Rect() const { return image_.rect(); }
    const QImage& Image() const { return image_; }

    /// Copies the whole picture, unscaled, with its top-left corner at `at`. Returns the target rectangle
    /// written (clipped to an image target); empty when the picture is empty.
    QRect Draw(QPainter& painter, QPoint at) const;
    QRect Draw(QImage& target, QPoint at) const;

    /// Copies the part `source` of the picture (cut to the picture's own rectangle), unscaled, with its
    /// top-left corner at `at`. Returns the target rectangle written, as Draw does.
    QRect DrawPart(QPainter& painter, QPoint at, const QRect& source) const;
    QRect DrawPart(QImage& target, QPoint at, const QRect& source) const;

private:
    QImage image_;
};

}  // namespace platform
