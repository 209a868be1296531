#include "scene/animation_schedule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "platform/random.h"
#include "platform/sound_player.h"
#include "scene/scene_table.h"
#include "scene/scene_table_data.h"
#include "settings/settings_catalogue.h"
#include "tests/scene/test_pictures.h"

namespace {

// The stage with the whole table, the window's image, and a schedule on simulated time whose hooks record
// what the window would have been asked to do.
class AnimationScheduleTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SeedRandom(2024);
        for (const auto& scene : scene_table::kScenes) {
            for (const auto& frame : scene.frames) {
                scene_test::SetPicture(frame.picture, scene_test::PictureSize(frame.picture),
                                       scene_test::PictureColour(frame.picture));
            }
        }
        BuildScenes(stage_);
        schedule_ = MakeSchedule({1.0, CAnimationSchedule::Timers::kManual});
    }
    void TearDown() override {
        schedule_.reset();
        platform::ClearResourcesForTesting();
    }

    std::unique_ptr<CAnimationSchedule> MakeSchedule(CAnimationSchedule::Options options) {
        CAnimationSchedule::Hooks hooks;
        hooks.applyRegion = [this](int id) { regions_.push_back(id); };
        hooks.repaint = [this](const QRect& r) { repaints_.push_back(r); };
        hooks.isMinimised = [this] { return minimised_; };
        return std::make_unique<CAnimationSchedule>(stage_, canvas_, hooks, options);
    }

    int Scene() const { return stage_.CurrentSceneId(); }
    int Frame() const { return stage_.CurrentScene()->CurrentFrameIndex(); }

    CSceneStage stage_;
    QImage canvas_ = CSceneStage::MakeCanvas();
    std::unique_ptr<CAnimationSchedule> schedule_;
    std::vector<int> regions_;
    std::vector<QRect> repaints_;
    bool minimised_ = false;
};

TEST_F(AnimationScheduleTest, TheFirstRenderStartsBothTimersAndDrawsEverything) {
    EXPECT_TRUE(schedule_->FirstPaintPending());
    EXPECT_EQ(schedule_->FrameTimerPeriod(), -1);
    schedule_->Render();
    EXPECT_FALSE(schedule_->FirstPaintPending());
    EXPECT_EQ(schedule_->SceneTimerPeriod(), 1000);
    EXPECT_EQ(schedule_->FrameTimerPeriod(), 200);  // restarted with scene 35's display time
    EXPECT_EQ(regions_, std::vector<int>{114});
    EXPECT_EQ(schedule_->RegionId(), 114);
    ASSERT_EQ(repaints_.size(), 1u);
    EXPECT_EQ(repaints_[0], QRect(0, 0, 186, 333));
}

TEST_F(AnimationScheduleTest, NoWeatherLoopsItsThreeFramesForEver) {
    schedule_->Render();
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        schedule_->AdvanceTime(200);
        frames.push_back(Frame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2, 0, 1, 2, 0}));
    schedule_->AdvanceTime(60000);
    EXPECT_EQ(Scene(), 35);
    EXPECT_EQ(schedule_->SceneTimerPeriod(), 600);  // re-armed with one pass, changing nothing
    EXPECT_EQ(regions_, std::vector<int>{114});
}

// Each render restarts the frame timer with the full display time of the frame it drew (also when the scene
// timer caused it), so the timer's period always is that of the frame on show.
TEST_F(AnimationScheduleTest, EachFrameKeepsItsOwnDisplayTime) {
    const std::vector<int> expected{200, 200, 80, 80, 80, 80, 80, 80, 80, 150, 80, 80, 80, 80};
    stage_.SelectScene(36);
    schedule_->Render();
    std::vector<int> firstPass{schedule_->FrameTimerPeriod()};
    int frame = Frame();
    for (int ms = 0; ms < 5000; ++ms) {
        schedule_->AdvanceTime(1);
        ASSERT_EQ(schedule_->FrameTimerPeriod(), expected[static_cast<size_t>(Frame())]) << ms;
        if (Frame() != frame && firstPass.size() < expected.size()) {
            firstPass.push_back(schedule_->FrameTimerPeriod());
        }
        frame = Frame();
    }
    EXPECT_EQ(firstPass, expected);
}

TEST_F(AnimationScheduleTest, AFrameChangeRepaintsOnlyItsCutOut) {
    stage_.SelectScene(3);
    schedule_->Render();
    repaints_.clear();
    schedule_->AdvanceTime(250);
    ASSERT_EQ(Frame(), 1);
    EXPECT_EQ(repaints_, std::vector<QRect>{QRect(26, 111, 120, 143)});
}

TEST_F(AnimationScheduleTest, ARegionIsAppliedOnceWhenTheFrameNeedsAnother) {
    schedule_->Render();
    stage_.SelectScene(1);  // what ShowWeatherScene does, then the window asks for a render
    schedule_->RequestRender();
    schedule_->RequestRender();
    QCoreApplication::processEvents();
    EXPECT_EQ(regions_, (std::vector<int>{114, 140}));
    EXPECT_EQ(repaints_.size(), 2u);                     // the two requests made one render
    EXPECT_EQ(repaints_.back(), QRect(0, 0, 186, 333));  // a new outline: all of the window again
    schedule_->AdvanceTime(5000);
    EXPECT_EQ(regions_, (std::vector<int>{114, 140}));
}

TEST_F(AnimationScheduleTest, TheSceneTimerKeepsRunningWhenTheWeatherChanges) {
    schedule_->Render();  // scene timer due at 1000
    schedule_->AdvanceTime(300);
    stage_.SelectScene(1);
    schedule_->Render();
    EXPECT_EQ(schedule_->SceneTimerPeriod(), 1000);
    schedule_->AdvanceTime(699);
    EXPECT_EQ(Scene(), 1);
    schedule_->AdvanceTime(1);
    EXPECT_TRUE(Scene() == 2 || Scene() == 3) << Scene();
    const int stay = schedule_->SceneTimerPeriod();
    if (Scene() == 2) {
        EXPECT_EQ(stay, 1250);
    } else {
        EXPECT_GE(stay, 2000);
        EXPECT_LE(stay, 10000);
    }
}

TEST_F(AnimationScheduleTest, AGroupIsWalkedThroughWithinItsStayTimes) {
    stage_.SelectScene(1);
    schedule_->Render();
    std::set<int> visited;
    for (int step = 0; step < 600; ++step) {  // ten simulated minutes
        schedule_->AdvanceTime(1000);
        visited.insert(Scene());
        ASSERT_TRUE(Scene() >= 1 && Scene() <= 3) << Scene();
        const CScene& scene = *stage_.CurrentScene();
        if (scene.HasStayRange() && schedule_->SceneTimerPeriod() != 1000) {
            ASSERT_GE(schedule_->SceneTimerPeriod(), scene.MinimumStay());
            ASSERT_LE(schedule_->SceneTimerPeriod(), scene.MaximumStay());
        }
    }
    EXPECT_EQ(visited, (std::set<int>{1, 2, 3}));
}

// Scene 26 shows one frame of 500 ms for 500 ms: the croak plays when it is drawn, and again when the frame
// timer comes first at the end of the stay.
TEST_F(AnimationScheduleTest, TheCroakPlaysOnceOrTwiceBeforeTheFrogGoesBack) {
    platform::RecordingSoundPlayer sounds;
    stage_.SelectScene(25);
    schedule_->Render();
    int visits = 0;
    int previous = Scene();
    size_t soundsAtEntry = 0;
    for (int ms = 0; ms < 10 * 60 * 1000; ms += 10) {
        schedule_->AdvanceTime(10);
        if (Scene() == previous) continue;
        if (previous == 26) {
            ++visits;
            const size_t played = sounds.Played().size() - soundsAtEntry;
            EXPECT_TRUE(played == 1 || played == 2) << played;
        }
        if (Scene() == 26) soundsAtEntry = sounds.Played().size() - 1;  // the entry's own draw played it
        previous = Scene();
    }
    EXPECT_GT(visits, 0);
}

TEST_F(AnimationScheduleTest, NothingIsDrawnWhileMinimisedButTheFramesMoveOn) {
    minimised_ = true;
    schedule_->Render();
    EXPECT_TRUE(schedule_->FirstPaintPending());  // the first paint waits for the window to show
    minimised_ = false;
    schedule_->Render();
    minimised_ = true;
    repaints_.clear();
    schedule_->AdvanceTime(200);
    EXPECT_EQ(Frame(), 1);
    schedule_->AdvanceTime(200);
    EXPECT_EQ(Frame(), 2);
    EXPECT_TRUE(repaints_.empty());
}

TEST_F(AnimationScheduleTest, RealTimersDriveTheSameSteps) {
    schedule_ = MakeSchedule({0.01, CAnimationSchedule::Timers::kReal});
    stage_.SelectScene(1);
    schedule_->Render();
    // Scene 1 alternates its two frames every 2.5 ms here; the first scene timer (10 ms) picks a successor.
    // A loaded machine may run the timers late, so wait for both to have happened.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scene() != 1 && repaints_.size() > 2; }, 10000));
    EXPECT_EQ(schedule_->FrameTimerPeriod(), 250);  // periods are reported unscaled
}

}  // namespace
