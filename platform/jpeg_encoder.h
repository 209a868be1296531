// Baseline JPEG encoding with libjpeg, for the build-time generator of the program's pictures (the program
// itself only decodes). Colour is kept at full resolution (no chroma subsampling), so thin coloured outlines
// stay clean. Deterministic: the same picture and options give the same bytes. Pure function; any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>
#include <string>

namespace platform {

struct JpegOptions {
    int quality = 92;        ///< 1 ... 100, libjpeg's scale
    bool fullChroma = true;  ///< 4:4:4; false gives libjpeg's default 4:2:0
};

/// The JPEG (JFIF) bytes of `image`. Any image format is accepted; alpha is ignored (the picture is taken as
/// opaque). Refused (nullopt, with the reason in `*error` when given): an empty image, a quality outside
/// 1 ... 100, or a failure reported by libjpeg.
std::optional<QByteArray> EncodeJpeg(const QImage& image, const JpegOptions& options = {},
                                     std::string* error = nullptr);

}  // namespace platform
