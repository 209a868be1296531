#include "platform/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/resources.h"

namespace platform {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back to the
// setjmp in Decompressor::Run; no C++ object with a destructor lives in the frames it leaves (only
// libjpeg's own C frames), and everything Run allocates belongs to objects outside it, so nothing leaks.
struct ErrorManager {
    jpeg_error_mgr base;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ExitByJump(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a truncated file, for one) still yield a picture; libjpeg would print them on stderr.
void DropMessage(j_common_ptr) {}

class Decompressor {
public:
    Decompressor() {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = ExitByJump;
        errors_.base.output_message = DropMessage;
    }
    // Safe in every state: a struct that jpeg_create_decompress never reached has no memory manager.
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Decodes into *out. Keeps no local with a destructor: a longjmp back to the setjmp would skip it.
    bool Run(const unsigned char* data, unsigned long size, QImage* out) {
        if (setjmp(errors_.jump)) return false;
        jpeg_create_decompress(&info_);
        jpeg_mem_src(&info_, data, size);
        if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return false;
        // BGRX bytes are the memory layout of QImage::Format_RGB32 on a little-endian machine, with X
        // written as 0xff; this saves a conversion that costs ten times the decode's copy.
        info_.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_start_decompress(&info_);
        if (info_.output_components != 4) return false;
        *out = QImage(static_cast<int>(info_.output_width), static_cast<int>(info_.output_height),
                      QImage::Format_RGB32);
        if (out->isNull()) return false;  // too large to allocate
        while (info_.output_scanline < info_.output_height) {
            JSAMPROW rows[16];
            const JDIMENSION first = info_.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, info_.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = out->scanLine(static_cast<int>(first + i));
            if (jpeg_read_scanlines(&info_, rows, count) == 0) return false;  // cannot happen from memory
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    const char* Message() const { return errors_.message; }

private:
    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
};

// The part of `source` (in picture coordinates) that both the picture and the target can hold, and where
// it lands; empty when nothing is to be copied.
struct Copy {
    QRect from;
    QPoint to;
};

Copy ClipCopy(const QRect& picture, QPoint at, const QRect& source, const QRect& target) {
    QRect from = source & picture;
    if (from.isEmpty()) return {};
    const QPoint shift = at - source.topLeft();  // picture -> target coordinates
    const QRect landed = from.translated(shift) & target;
    if (landed.isEmpty()) return {};
    return {landed.translated(-shift), landed.topLeft()};
}

bool IsDirectTarget(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return true;  // same layout; the picture is opaque
        default:
            return false;
    }
}

}  // namespace

QImage DecodeResourceImage(const QByteArray& bytes) {
    const char* format = nullptr;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        format = "png";
    } else if (bytes.startsWith("BM")) {
        format = "bmp";
    } else if (bytes.startsWith("\xff\xd8")) {
        return DecodeJpeg(bytes);
    } else {
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage LoadResourceImage(ResourceKind kind, const QString& id) {
    const auto bytes = FindResource(kind, id);
    if (!bytes) return QImage();
    QImage image = DecodeResourceImage(*bytes);
    ReleaseResourcePages(*bytes);
    return image;
}

QImage DecodeJpeg(const QByteArray& bytes, std::string* error) {
    QImage image;
    Decompressor decompressor;
    if (bytes.isEmpty() || !decompressor.Run(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             static_cast<unsigned long>(bytes.size()), &image)) {
        if (error) *error = bytes.isEmpty() ? "no data" : decompressor.Message();
        return {};
    }
    return image;
}

bool Picture::Decode(const QByteArray& jpeg) {
    image_ = DecodeJpeg(jpeg);
    return !image_.isNull();
}

bool Picture::LoadResource(int id) {
    const auto bytes = FindResource(ResourceKind::Picture, id);
    if (!bytes) {
        image_ = QImage();
        return false;
    }
    const bool decoded = Decode(*bytes);
    ReleaseResourcePages(*bytes);  // the pixels are decoded: the JPEG bytes go back to the file
    return decoded;
}

Picture Picture::Part(const QRect& part) const {
    Picture piece;
    const QRect cut = part & image_.rect();
    if (!cut.isEmpty()) piece.image_ = image_.copy(cut);
    return piece;
}

QRect Picture::Draw(QPainter& painter, QPoint at) const {
    return DrawPart(painter, at, image_.rect());
}

QRect Picture::Draw(QImage& target, QPoint at) const {
    return DrawPart(target, at, image_.rect());
}

QRect Picture::DrawPart(QPainter& painter, QPoint at, const QRect& source) const {
    const QRect from = source & image_.rect();
    if (from.isEmpty()) return {};
    const QPoint to = at + (from.topLeft() - source.topLeft());
    painter.drawImage(to, image_, from);
    return QRect(to, from.size());
}

QRect Picture::DrawPart(QImage& target, QPoint at, const QRect& source) const {
    if (image_.isNull() || target.isNull()) return {};
    if (!IsDirectTarget(target)) {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        return DrawPart(painter, at, source) & target.rect();
    }
    const Copy copy = ClipCopy(image_.rect(), at, source, target.rect());
    if (copy.from.isEmpty()) return {};
    const size_t rowBytes = static_cast<size_t>(copy.from.width()) * 4;
    for (int y = 0; y < copy.from.height(); ++y) {
        const uchar* src = image_.constScanLine(copy.from.top() + y) + copy.from.left() * 4;
        uchar* dst = target.scanLine(copy.to.y() + y) + copy.to.x() * 4;
        std::memcpy(dst, src, rowBytes);
    }
    return QRect(copy.to, copy.from.size());
}

}  // namespace platform
