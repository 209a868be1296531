#include "scene/scene_stage.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>

#include "platform/sound_player.h"
#include "scene/scene_table.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"
#include "tests/scene/test_pictures.h"

namespace {

using scene_test::Near;

// A full picture whose rows from 279 down have a colour of their own, so that a test sees whether the
// lower strip came from it or from picture 187.
QByteArray TwoToneJpeg(QColor top, QColor bottom) {
    QImage image(186, 330, QImage::Format_RGB32);
    image.fill(top);
    QPainter(&image).fillRect(QRect(0, 279, 186, 51), bottom);
    return scene_test::JpegOf(image);
}

const QColor kRain(200, 30, 30);           // 153, scene 1 and 3's frame 0
const QColor kRainLowerRows(250, 0, 250);  // 153's own rows from 279 down
const QColor kEmptyJar(30, 30, 200);       // 187, scene 35's frame 0
const QColor kStrip(230, 230, 40);         // 187's rows from 279 down: the window's lower strip
const QColor kFrame3(40, 200, 40);         // 156, frame 3 of scene 3
const QColor kGrey(128, 128, 128);

class SceneStageTest : public testing::Test {
protected:
    void SetUp() override {
        settings::WriteFlag(settings::kCelsius, true);
        // Every picture of the table in its size and a colour of its own; some get chosen colours.
        for (const auto& scene : scene_table::kScenes) {
            for (const auto& frame : scene.frames) {
                scene_test::SetPicture(frame.picture, scene_test::PictureSize(frame.picture),
                                       scene_test::PictureColour(frame.picture));
            }
        }
        using platform::ResourceKind;
        platform::SetResourceForTesting(ResourceKind::Picture, "153", TwoToneJpeg(kRain, kRainLowerRows));
        platform::SetResourceForTesting(ResourceKind::Picture, "187", TwoToneJpeg(kEmptyJar, kStrip));
        scene_test::SetPicture(156, QSize(120, 143), kFrame3);
        BuildScenes(stage_);
        canvas_.fill(kGrey);
    }
    void TearDown() override { platform::ClearResourcesForTesting(); }

    QRgb At(int x, int y) const { return canvas_.pixel(x, y); }
    // Every pixel outside `changed` is as in `before`.
    void ExpectUnchangedOutside(const QImage& before, const QRect& changed) const {
        for (int y = 0; y < canvas_.height(); ++y) {
            for (int x = 0; x < canvas_.width(); ++x) {
                if (!changed.contains(x, y)) {
                    ASSERT_EQ(At(x, y), before.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }

    CSceneStage stage_;
    QImage canvas_ = CSceneStage::MakeCanvas();
};

TEST_F(SceneStageTest, AWholeBackgroundRedrawAtFrameThreeDrawsFrameZeroTheStripTheCutOutThenTheThermometer) {
    stage_.SetTemperature("20");
    stage_.SelectScene(3);
    for (int i = 0; i < 3; ++i) stage_.CurrentScene()->NextFrame();
    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, true);

    EXPECT_EQ(drawn.displayTime, 250);
    EXPECT_TRUE(Near(At(5, 5), kRain));  // frame 0's full picture
    EXPECT_TRUE(Near(At(180, 270), kRain));
    EXPECT_TRUE(Near(At(5, 300), kStrip));  // the strip of 187 over 153's own lower rows
    EXPECT_TRUE(Near(At(180, 325), kStrip));
    EXPECT_TRUE(Near(At(26, 111), kFrame3));  // frame 3's cut-out at (26, 111), 120 x 143
    EXPECT_TRUE(Near(At(145, 253), kFrame3));
    EXPECT_TRUE(Near(At(25, 111), kRain));
    EXPECT_TRUE(Near(At(146, 254), kRain));
    EXPECT_EQ(At(164, 237), qRgb(193, 2, 26));  // the thermometer, over everything
    EXPECT_EQ(At(165, 238 - 45), qRgb(193, 2, 26));
    EXPECT_EQ(At(0, 331), qRgb(128, 128, 128));  // below the pictures nothing is drawn
    EXPECT_EQ(drawn.changed, QRect(0, 0, 186, 330));
}

TEST_F(SceneStageTest, AFrameChangeDrawsOnlyItsCutOut) {
    stage_.SelectScene(3);
    stage_.DrawCurrentFrame(canvas_, true);
    stage_.CurrentScene()->NextFrame();
    const QImage before = canvas_.copy();

    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.changed, QRect(26, 111, 120, 143));
    EXPECT_TRUE(Near(At(80, 180), scene_test::PictureColour(154)));
    ExpectUnchangedOutside(before, drawn.changed);
}

TEST_F(SceneStageTest, FrameZeroOfAScenePaintsTheTopRowsAndLeavesTheStrip) {
    stage_.DrawCurrentFrame(canvas_, true);  // scene 35: 187 with its strip
    stage_.SelectScene(1);
    const QImage before = canvas_.copy();
    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.changed, QRect(0, 0, 186, 280));
    EXPECT_TRUE(Near(At(90, 100), kRain));
    ExpectUnchangedOutside(before, QRect(0, 0, 186, 280));
    EXPECT_TRUE(Near(At(90, 300), kStrip));
}

// A scene of cut-outs only is drawn over the full picture of its group's start scene (it used to draw its
// small cut-out at the window's top-left corner instead, over whatever was there).
TEST_F(SceneStageTest, AWholeBackgroundRedrawOfACutOutSceneStartsFromItsGroupsPicture) {
    const struct {
        int scene, start;
    } cases[] = {{26, 25}, {29, 25}, {31, 30}, {34, 30}, {38, 37},
                 {41, 37}, {43, 42}, {45, 42}, {47, 46}, {49, 46}};
    for (const auto& c : cases) {
        canvas_.fill(kGrey);
        stage_.SelectScene(c.scene);
        const CSceneFrame& cut = stage_.CurrentScene()->Frame(0);
        const int startPicture = stage_.FindScene(c.start)->Frame(0).pictureId;
        stage_.DrawCurrentFrame(canvas_, true);
        EXPECT_TRUE(Near(At(1, 1), scene_test::PictureColour(startPicture))) << c.scene;
        EXPECT_TRUE(Near(At(180, 270), scene_test::PictureColour(startPicture))) << c.scene;
        EXPECT_TRUE(Near(At(cut.x + 2, cut.y + 2), scene_test::PictureColour(cut.pictureId))) << c.scene;
        EXPECT_TRUE(Near(At(cut.x - 2, cut.y - 2), scene_test::PictureColour(startPicture))) << c.scene;
        EXPECT_TRUE(Near(At(90, 300), kStrip)) << c.scene;
    }
}

TEST_F(SceneStageTest, TheThermometerIsDrawnAgainOnlyWhenSomethingReachedIt) {
    stage_.SetTemperature("30");
    stage_.SelectScene(1);
    stage_.DrawCurrentFrame(canvas_, true);
    const QRect thermometer = stage_.Thermometer().Extent();
    ASSERT_FALSE(thermometer.isEmpty());

    stage_.CurrentScene()->NextFrame();  // the cut-out at (26, 111) stops short of the thermometer
    FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.changed, QRect(26, 111, 120, 143));

    // Frame 0 would cover it with the same picture it stands on: only what was drawn over that picture is
    // put back, the cut-out and (after the whole background) the strip's first row, 279.
    stage_.CurrentScene()->NextFrame();
    drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.changed, QRect(26, 111, 120, 143) | QRect(0, 279, 186, 1));
    stage_.CurrentScene()->NextFrame();
    stage_.DrawCurrentFrame(canvas_, false);
    stage_.CurrentScene()->NextFrame();
    drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.changed, QRect(26, 111, 120, 143));
    EXPECT_TRUE(Near(At(80, 180), kRain));
    EXPECT_EQ(At(164, 237), qRgb(193, 2, 26));

    stage_.SetTemperature("-5");  // a new temperature is drawn at the next frame
    stage_.CurrentScene()->NextFrame();
    drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_TRUE(drawn.changed.contains(stage_.Thermometer().Extent()));

    QPainter(&canvas_).fillRect(thermometer, Qt::white);  // someone else drew over it
    stage_.CurrentScene()->NextFrame();
    drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(At(164, 237), qRgb(193, 2, 26));
    EXPECT_TRUE(drawn.changed.contains(stage_.Thermometer().Extent()));
}

TEST_F(SceneStageTest, ACutOutOverTheThermometerGetsTheThermometerOnTop) {
    stage_.SetTemperature("10");
    CScene& scene = stage_.AddScene(60);
    scene.AddFrame(153, 140, 250, 0, 0, 186, 280, 0);
    scene.AddFrame(159, 140, 250, 100, 120, -1, -1, 0);  // reaches x 100 ... 219
    stage_.SelectScene(60);
    stage_.DrawCurrentFrame(canvas_, true);
    scene.NextFrame();
    stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(At(164, 237), qRgb(193, 2, 26));
    EXPECT_TRUE(Near(At(150, 130), scene_test::PictureColour(159)));
}

TEST_F(SceneStageTest, APictureThatCannotBeDecodedIsSkipped) {
    platform::SetResourceForTesting(platform::ResourceKind::Picture, "156", "not a picture");
    stage_.SelectScene(3);
    stage_.DrawCurrentFrame(canvas_, true);
    for (int i = 0; i < 3; ++i) stage_.CurrentScene()->NextFrame();
    const QImage before = canvas_.copy();
    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(drawn.displayTime, 250);
    EXPECT_TRUE(drawn.changed.isEmpty());
    EXPECT_EQ(canvas_, before);

    platform::ClearResourcesForTesting();  // nothing at all: the whole background is skipped too
    CSceneStage bare;
    BuildScenes(bare);
    canvas_.fill(kGrey);
    EXPECT_EQ(bare.DrawCurrentFrame(canvas_, true).displayTime, 200);
    EXPECT_EQ(At(90, 300), qRgb(128, 128, 128));
}

TEST_F(SceneStageTest, KeepsTheDecodedPicturesOfTheCurrentScene) {
    stage_.SelectScene(3);
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 7; ++i) {
            stage_.DrawCurrentFrame(canvas_, i == 0 && pass == 0);
            stage_.CurrentScene()->NextFrame();
        }
    }
    EXPECT_EQ(stage_.Pictures().Decodes(), 8);  // 153, 154 ... 159 and 187, once each
    stage_.SelectScene(1);
    stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_EQ(stage_.Pictures().Count(), 2u);  // 153 and 159: of the background only its strip stays
    EXPECT_FALSE(stage_.Pictures().Holds(154));
    EXPECT_FALSE(stage_.Pictures().Holds(scene_table::kBackgroundPicture));
    canvas_.fill(kGrey);
    stage_.DrawCurrentFrame(canvas_, true);  // the strip comes from what was kept of it
    EXPECT_TRUE(Near(At(5, 300), kStrip));
    EXPECT_TRUE(Near(At(180, 325), kStrip));
    EXPECT_EQ(stage_.Pictures().Decodes(), 8);

    stage_.SelectScene(25);
    stage_.DrawCurrentFrame(canvas_, false);
    stage_.SelectScene(27);  // a cut-out scene keeps its group's full picture for redraws
    stage_.DrawCurrentFrame(canvas_, false);
    EXPECT_TRUE(stage_.Pictures().Holds(180));
    EXPECT_TRUE(stage_.Pictures().Holds(183));
}

TEST_F(SceneStageTest, TheCroakPlaysWheneverItsFrameIsDrawn) {
    platform::RecordingSoundPlayer sounds;
    stage_.SelectScene(25);
    stage_.DrawCurrentFrame(canvas_, true);
    EXPECT_TRUE(sounds.Played().empty());
    for (int scene : {26, 31}) {
        sounds.Clear();
        stage_.SelectScene(scene);
        stage_.DrawCurrentFrame(canvas_, false);
        stage_.DrawCurrentFrame(canvas_, true);
        stage_.DrawCurrentFrame(canvas_, true, FrameSound::kSilent);
        EXPECT_EQ(sounds.Played(), (std::vector<int>{306, 306})) << scene;
    }
}

TEST_F(SceneStageTest, WithoutACurrentSceneOnlyTheThermometerIsDrawn) {
    stage_.SetTemperature("5");
    stage_.SelectScene(77);
    const FrameDraw drawn = stage_.DrawCurrentFrame(canvas_, true);
    EXPECT_EQ(drawn.displayTime, CSceneStage::kNoFrameDisplayTime);
    EXPECT_EQ(drawn.changed, stage_.Thermometer().Extent());
}

// The compositing order written out plainly, as a reference: every picture decoded afresh and drawn in
// full through a painter, the thermometer at every draw.
void ReferenceDraw(QImage& canvas, const CSceneSet& scenes, const CThermometerOverlay& thermometer,
                   bool whole) {
    QPainter painter(&canvas);
    const CScene* scene = scenes.CurrentScene();
    if (scene && scene->FrameCount() > 0) {
        const CSceneFrame& frame = scene->Frame(scene->CurrentFrameIndex());
        bool done = false;
        if (whole) {
            const int start = scene_table::GroupStartOf(scene->Id());
            const CScene* startScene = start != scene->Id() ? scenes.FindScene(start) : nullptr;
            const CScene* base = startScene ? startScene : scene;
            platform::Picture full, background;
            full.LoadResource(base->Frame(0).pictureId);
            full.Draw(painter, QPoint(0, 0));
            background.LoadResource(187);
            background.DrawPart(painter, QPoint(0, 279),
                                QRect(0, 279, background.Width(), background.Height() - 279));
            done = scene->CurrentFrameIndex() == 0 && base == scene;
        }
        if (!done) {
            platform::Picture picture;
            picture.LoadResource(frame.pictureId);
            const bool cut = frame.width == -1 || frame.height == -1;
            picture.DrawPart(painter, QPoint(frame.x, frame.y),
                             cut ? picture.Rect() : QRect(0, 0, frame.width, frame.height));
        }
    }
    thermometer.DrawThermometer(painter);
}

// Textured pictures (a solid colour would hide a part copied from the wrong place), one undecodable.
void InstallTexturedPictures() {
    for (const auto& scene : scene_table::kScenes) {
        for (const auto& frame : scene.frames) {
            const QSize size = scene_test::PictureSize(frame.picture);
            QImage image(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const int p = frame.picture;
                    image.setPixel(x, y, qRgb((x * 3 + p) % 256, (y * 2 + p * 7) % 256, ((x ^ y) + p) % 256));
                }
            }
            platform::SetResourceForTesting(platform::ResourceKind::Picture, QString::number(frame.picture),
                                            scene_test::JpegOf(image, 90));
        }
    }
    platform::SetResourceForTesting(platform::ResourceKind::Picture, "190", "cannot be decoded");
}

// The stage skips what would not change (pictures over themselves, the untouched thermometer). Through a
// long random run of frame and scene changes, redraws, new temperatures and foreign writes to the image, its
// image must stay pixel for pixel what the plain compositing order gives, and every pixel that changed must
// lie in the rectangle it reports, or the window would leave it unrepainted.
TEST_F(SceneStageTest, SkippingWhatWouldNotChangeGivesTheSamePixelsAsDrawingEverything) {
    InstallTexturedPictures();
    CSceneStage stage;
    BuildScenes(stage);
    CThermometerOverlay reference;
    QImage expected = CSceneStage::MakeCanvas();
    QImage canvas = CSceneStage::MakeCanvas();
    std::mt19937 random(17);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const int scenes[] = {1, 2, 3, 11, 12, 25, 26, 27, 29, 30, 31, 35, 36, 37, 38, 42, 45, 46, 49, 50};
    const char* temperatures[] = {"20", "-5", "", "100", "-1", "7", "-12"};

    for (int step = 0; step < 800; ++step) {
        const int what = static_cast<int>(random() % 100);
        if (what < 40) {
            stage.CurrentScene()->NextFrame();
        } else if (what < 55) {
            stage.SelectScene(scenes[random() % std::size(scenes)]);
        } else if (what < 65) {
            stage.NextScene(stage.CurrentSceneId());
        } else if (what < 75) {
            const char* t = temperatures[random() % std::size(temperatures)];
            stage.SetTemperature(t);
            reference.SetTemperature(t);
        } else if (what < 80) {
            const QRect r(static_cast<int>(random() % 180), static_cast<int>(random() % 320), 30, 40);
            const QColor c(static_cast<int>(random() % 256), 90, 40);
            QPainter(&canvas).fillRect(r, c);
            QPainter(&expected).fillRect(r, c);
        }
        const bool whole = chance(15);
        const QImage before = canvas.copy();
        const FrameDraw drawn = stage.DrawCurrentFrame(canvas, whole);
        ReferenceDraw(expected, stage, reference, whole);
        ASSERT_EQ(canvas, expected) << "step " << step << ", scene " << stage.CurrentSceneId() << " frame "
                                    << stage.CurrentScene()->CurrentFrameIndex() << (whole ? ", whole" : "");
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (canvas.pixel(x, y) != before.pixel(x, y)) {
                    ASSERT_TRUE(drawn.changed.contains(x, y)) << "step " << step << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
