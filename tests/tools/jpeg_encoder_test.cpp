// The JPEG encoder the art generator writes with: faithful at high quality, deterministic, full colour
// resolution when asked, and refusing what it cannot encode.
#include "platform/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace {

QImage TestPicture(QImage::Format format = QImage::Format_RGB32) {
    // 61 = 7 * 8 + 5 and 43 = 5 * 8 + 3, so the right and bottom edges end in partial blocks.
    QImage image(61, 43, format);  // sizes that are not multiples of the 8 x 8 blocks
    QPainter p(&image);
    QLinearGradient g(0, 0, 61, 43);
    g.setColorAt(0, QColor(20, 180, 60));
    g.setColorAt(1, QColor(240, 200, 40));
    // A new QImage holds uninitialised pixels; filling the whole rectangle makes every call give
    // the same picture.
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(200, 10, 30), 2));
    p.drawLine(5, 30, 55, 10);
    return image;
}

// The sampling factors (h << 4 | v) of the components, from the start-of-frame marker.
std::vector<int> SamplingFactors(const QByteArray& jpeg) {
    // Walks the segments by their lengths, from just after the start-of-image marker to the first
    // frame header.
    for (qsizetype i = 2; i + 4 < jpeg.size();) {
        const uchar marker = static_cast<uchar>(jpeg[i + 1]);
        const int length = (static_cast<uchar>(jpeg[i + 2]) << 8) | static_cast<uchar>(jpeg[i + 3]);
        // The baseline, extended sequential and progressive frame headers share one layout.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // After marker and length (4 bytes) come precision (1), height (2) and width (2),
            // which puts the component count at offset 9. Each component then takes three bytes,
            // id, sampling and table number, so the first sampling byte is at 11 and the next at
            // 14.
            const int components = static_cast<uchar>(jpeg[i + 9]);
            std::vector<int> out;
            for (int c = 0; c < components; ++c) out.push_back(static_cast<uchar>(jpeg[i + 11 + 3 * c]));
            return out;
        }
        i += 2 + length;
    }
    return {};
}

TEST(JpegEncoder, RoundTripIsFaithfulAndDeterministic) {
    const QImage original = TestPicture();
    const auto bytes = platform::EncodeJpeg(original, {92, true});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->left(3), QByteArray("\xFF\xD8\xFF"));
    EXPECT_EQ(platform::EncodeJpeg(original, {92, true}), bytes);

    const QImage decoded = QImage::fromData(*bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), original.size());
    double total = 0;
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            const QRgb a = original.pixel(x, y), b = decoded.pixel(x, y);
            total +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    EXPECT_LT(total / (original.width() * original.height() * 3), 2.0);
}

TEST(JpegEncoder, ChromaResolutionFollowsTheOption) {
    const auto full = platform::EncodeJpeg(TestPicture(), {90, true});
    const auto half = platform::EncodeJpeg(TestPicture(), {90, false});
    ASSERT_TRUE(full && half);
    // 0x11 for all three means that chroma has as many samples as luminance.
    EXPECT_EQ(SamplingFactors(*full), (std::vector<int>{0x11, 0x11, 0x11}));
    // Luminance at 2 x 2 against chroma at 1 x 1 halves the colour resolution in both directions.
    EXPECT_EQ(SamplingFactors(*half), (std::vector<int>{0x22, 0x11, 0x11}));
}

TEST(JpegEncoder, AcceptsAnyFormatAndIgnoresAlpha) {
    QImage argb = TestPicture(QImage::Format_ARGB32);
    const auto a = platform::EncodeJpeg(argb);
    const auto b = platform::EncodeJpeg(argb.convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(a && b);
    // Compares the encoded bytes, so the source format must leave no trace in the output.
    EXPECT_EQ(*a, *b);
    EXPECT_TRUE(platform::EncodeJpeg(TestPicture(QImage::Format_Grayscale8)).has_value());
}

TEST(JpegEncoder, RefusesWhatItCannotEncode) {
    struct Case {
        QImage image;
        int quality;
    };
    // A null image, then a valid one with qualities just outside 1 to 100.
    const Case cases[] = {{QImage(), 90}, {TestPicture(), 0}, {TestPicture(), 101}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::EncodeJpeg(c.image, {c.quality, true}, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
