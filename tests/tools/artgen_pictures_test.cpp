// The generated pictures and bitmaps exist with the sizes the program draws them at, and the JPEGs are
// encoded at quality 90 or better.
#include <gtest/gtest.h>

#include <QImage>
#include <QResource>
#include <array>

#include "platform/resources.h"
#include "tests/tools/art_test_support.h"

namespace {

using platform::FindResource;
using platform::ResourceKind;

// The cut-out sizes by picture id, as the frog window's pictures are laid out.
QSize ExpectedCutOutSize(int id) {
    struct Group {
        int first, last;
        QSize size;
    };
    // Both ends of a group are inclusive and the ids between groups are left out on purpose of the
    // lookup: 161 gives 120 x 143, while 160 lies in no group.
    static const Group kGroups[] = {
        {154, 159, {120, 143}}, {161, 164, {120, 143}}, {166, 172, {122, 183}}, {174, 179, {122, 183}},
        {181, 184, {35, 27}},   {188, 200, {76, 120}},  {215, 218, {121, 152}}, {224, 226, {39, 28}},
        {231, 237, {122, 183}}, {239, 243, {83, 91}},   {245, 250, {83, 91}},   {251, 257, {122, 183}},
        {259, 272, {65, 63}},
    };
    for (const Group& g : kGroups) {
        if (id >= g.first && id <= g.last) return g.size;
    }
    // A default QSize is invalid (-1 x -1) and equals no loaded picture's size, so a cut-out whose
    // id is in no group fails the size check.
    return {};
}

TEST(ArtgenPictures, EveryPictureOfTheSceneTableHasItsSize) {
    // Frames may share a picture, so the set counts distinct ids rather than frames.
    std::set<int> seen;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& frame : scene.frames) {
            SCOPED_TRACE(testing::Message() << "scene " << scene.id << ", picture " << frame.picture);
            const QImage picture = art_test::Picture(frame.picture);
            // A null image has no useful size, so the test stops at the first picture that does
            // not load.
            ASSERT_FALSE(picture.isNull());
            // The sign of the width tells the two kinds of frame apart: zero or more is a full
            // picture of 186 x 330, negative is a cut-out sized by its id.
            const QSize expected = frame.width >= 0 ? QSize(186, 330) : ExpectedCutOutSize(frame.picture);
            EXPECT_EQ(picture.size(), expected);
            // A cut-out stays inside the picture area above the window's lower strip.
            if (frame.width < 0) {
                // For example, a cut-out 143 high may start at y 137 at the lowest, since 137 +
                // 143 = 280.
                EXPECT_LE(frame.y + picture.height(), 280);
            }
            seen.insert(frame.picture);
        }
    }
    // The groups above hold 86 ids, so at least 15 of the 101 distinct pictures must be full ones.
    // Adding or dropping a picture in the scene table means changing this count.
    EXPECT_EQ(seen.size(), 101u);
    EXPECT_FALSE(art_test::Picture(scene_table::kBackgroundPicture).isNull());
}

TEST(ArtgenPictures, EveryResourceIsStoredUncompressedSoTheProgramMapsIt) {
    const std::pair<ResourceKind, QString> resources[] = {
        {ResourceKind::Picture, "153"}, {ResourceKind::Picture, "187"}, {ResourceKind::Picture, "273"},
        {ResourceKind::Region, "116"},  {ResourceKind::Sound, "306"},   {ResourceKind::Bitmap, "STDWU"},
        {ResourceKind::Bitmap, "317"},  {ResourceKind::Icon, "128"}};
    for (const auto& [kind, id] : resources) {
        const QResource resource(platform::ResourcePath(kind, id));
        ASSERT_TRUE(resource.isValid()) << id.toStdString();
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << id.toStdString();
    }
}

TEST(ArtgenPictures, PopupPicturesAreTheSizeOfThePopup) {
    for (int id = 273; id <= 280; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(art_test::Picture(id).size(), QSize(213, 91));
    }
}

// The 8-bit luminance quantisation table of a JPEG (in zig-zag order), or empty.
std::vector<int> LuminanceTable(const QByteArray& jpeg) {
    for (qsizetype i = 2; i + 4 < jpeg.size();) {
        if (static_cast<uchar>(jpeg[i]) != 0xFF) return {};
        const uchar marker = static_cast<uchar>(jpeg[i + 1]);
        const int length = (static_cast<uchar>(jpeg[i + 2]) << 8) | static_cast<uchar>(jpeg[i + 3]);
        if (marker == 0xDB) {
            for (qsizetype t = i + 4; t + 65 <= i + 2 + length; t += 65) {
                if ((static_cast<uchar>(jpeg[t]) & 0x0F) != 0 || (static_cast<uchar>(jpeg[t]) >> 4) != 0)
                    continue;
                std::vector<int> table;
                for (int k = 0; k < 64; ++k) table.push_back(static_cast<uchar>(jpeg[t + 1 + k]));
                return table;
            }
        }
        if (marker == 0xDA) return {};
        i += 2 + length;
    }
    return {};
}

TEST(ArtgenPictures, JpegsAreEncodedAtQualityNinetyOrMore) {
    // libjpeg's standard luminance table, zig-zag order, scaled as quality 90 scales it.
    static const std::array<int, 64> kStandard = {
        16, 11,  12, 14, 12, 10, 16,  14,  13,  14, 18, 17,  16,  19,  24,  40,  26, 24,  22,  22, 24, 49,
        35, 37,  29, 40, 58, 51, 61,  60,  57,  51, 56, 55,  64,  72,  92,  78,  64, 68,  87,  69, 55, 56,
        80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
    std::vector<int> ids;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& frame : scene.frames) ids.push_back(frame.picture);
    }
    for (int id = 273; id <= 280; ++id) ids.push_back(id);
    for (int id : ids) {
        SCOPED_TRACE(id);
        const auto bytes = FindResource(ResourceKind::Picture, id);
        ASSERT_TRUE(bytes.has_value());
        const std::vector<int> table = LuminanceTable(*bytes);
        ASSERT_EQ(table.size(), 64u);
        for (int k = 0; k < 64; ++k)
            EXPECT_LE(table[static_cast<size_t>(k)], std::max(1, (kStandard[k] * 20 + 50) / 100)) << k;
    }
}

TEST(ArtgenPictures, ButtonBitmapsAreEighteenByTwentyTwentyFourBit) {
    for (const char* name : {"STDWU", "STDWD", "OPTU", "OPTD", "OKU", "OKD"}) {
        SCOPED_TRACE(name);
        const auto bytes = FindResource(ResourceKind::Bitmap, QString::fromLatin1(name));
        ASSERT_TRUE(bytes.has_value());
        // A 14-byte file header plus a 40-byte info header; this also makes the read of byte 28
        // below valid.
        ASSERT_GE(bytes->size(), 54);
        EXPECT_EQ(bytes->left(2), QByteArray("BM"));
        EXPECT_EQ(static_cast<uchar>((*bytes)[28]), 24);  // bits per pixel
        const QImage image = QImage::fromData(*bytes, "BMP");
        EXPECT_EQ(image.size(), QSize(18, 20));
    }
    // Up and pressed differ, so a press shows.
    EXPECT_NE(FindResource(ResourceKind::Bitmap, QStringLiteral("OKU")),
              FindResource(ResourceKind::Bitmap, QStringLiteral("OKD")));
}

TEST(ArtgenPictures, AboutLogoAndIcon) {
    const auto logo = FindResource(ResourceKind::Bitmap, QStringLiteral("317"));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(QImage::fromData(*logo, "BMP").size(), QSize(250, 66));

    const auto icon = FindResource(ResourceKind::Icon, QStringLiteral("128"));
    ASSERT_TRUE(icon.has_value());
    const QImage image = QImage::fromData(*icon, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_GE(image.width(), 128);
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // transparent around the head
    EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
}

TEST(ArtgenPictures, ThermometerTubeIsEmptyWhereTheProgramDrawsTheColumn) {
    // The column x 164 ... 165, y 177 ... 237 must be drawn over a light, empty tube in every full picture,
    // with the liquid (red) starting at y 238.
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        const scene_table::FrameSpec& frame = scene.frames[0];
        // A scene that opens with a cut-out has no full picture of its own here to sample.
        if (frame.width < 0) continue;
        SCOPED_TRACE(frame.picture);
        const QImage picture = art_test::Picture(frame.picture);
        // Steps of 4 sample 16 rows and land exactly on the last one: 177 + 15 * 4 = 237.
        for (int y = 177; y <= 237; y += 4) {
            const QRgb c = picture.pixel(164, y);
            EXPECT_GT(qGray(c), 200) << y;
        }
        // Both limits are needed: a white pixel would pass the one for red and fails only on
        // green.
        const QRgb liquid = picture.pixel(164, 240);
        EXPECT_GT(qRed(liquid), 150);
        EXPECT_LT(qGreen(liquid), 90);
    }
}

}  // namespace
