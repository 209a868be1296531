#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/random.h"
#include "platform/sound_player.h"
#include "scene/animation_schedule.h"
#include "scene/scene_set.h"
#include "scene/scene_table.h"
#include "scene/successor_rule.h"

namespace {

TEST(SceneFrame, ANegativeDisplayTimeIsDrawnAnewFromItsRange) {
    platform::SeedRandom(7);
    CSceneFrame frame;
    frame.displayTime = 250;
    EXPECT_EQ(frame.DisplayTime(), 250);
    // A negative time stands for a random range: -300 gives 300 different values, from 50 to 349,
    // drawn anew at each call. With 20000 draws, missing one is practically impossible.
    frame.displayTime = -300;
    int low = INT_MAX, high = INT_MIN;
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int t = frame.DisplayTime();
        low = std::min(low, t);
        high = std::max(high, t);
        seen.insert(t);
    }
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 349);
    EXPECT_EQ(seen.size(), 300u);
}

TEST(Scene, NextFrameWrapsAfterTheLastFrame) {
    CScene single(7);
    // The arguments are picture, region, display time, x, y, width, height and sound. A width and
    // height of -1 mean the picture is drawn whole, and sound 0 means none.
    single.AddFrame(238, 116, 250, 0, 0, 186, 280, 0);
    EXPECT_EQ(single.NextFrame(), 0);
    EXPECT_EQ(single.NextFrame(), 0);

    CScene three(35);
    for (int p : {187, 188, 189}) three.AddFrame(p, 114, 200, 64, 148, -1, -1, 0);
    EXPECT_EQ(three.NextFrame(), 1);
    EXPECT_EQ(three.NextFrame(), 2);
    EXPECT_EQ(three.NextFrame(), 0);
    EXPECT_EQ(three.CurrentFrame()->pictureId, 187);

    CScene empty(99);
    EXPECT_EQ(empty.NextFrame(), 0);
    EXPECT_EQ(empty.CurrentFrame(), nullptr);
}

TEST(Scene, PlaysTheSoundOfTheCurrentFrameOnly) {
    // Has to exist before the first PlayFrameSound, because it replaces the process's player only
    // while it lives.
    platform::RecordingSoundPlayer sounds;
    CScene scene(26);
    scene.AddFrame(181, 108, 500, 54, 82, -1, -1, 306);
    scene.AddFrame(183, 108, 500, 54, 82, -1, -1, 0);
    scene.PlayFrameSound();
    scene.NextFrame();
    scene.PlayFrameSound();
    scene.NextFrame();
    scene.PlayFrameSound();
    EXPECT_EQ(sounds.Played(), (std::vector<int>{306, 306}));
    CScene(1).PlayFrameSound();  // no frames: nothing to play
    EXPECT_EQ(sounds.Played().size(), 2u);
}

TEST(SceneSet, ScenesAreKeptUnderTheLow16BitsOfTheirId) {
    CSceneSet set;
    // 0x10023 is 65536 + 35, so the low 16 bits leave 35; 0x20023 below finds the same scene.
    CScene& scene = set.AddScene(0x10023);
    EXPECT_EQ(scene.Id(), 35);
    EXPECT_EQ(set.FindScene(35), &scene);
    EXPECT_EQ(set.FindScene(0x20023), &scene);
    CScene& replacement = set.AddScene(35);
    EXPECT_EQ(set.FindScene(35), &replacement);
    EXPECT_EQ(set.SceneCount(), 1);
}

TEST(SceneSet, SelectSceneRestartsAtFrameZeroAndReturnsThePreviousId) {
    CSceneSet set;
    BuildScenes(set);
    EXPECT_EQ(set.SelectScene(36), 35);
    set.CurrentScene()->NextFrame();
    set.CurrentScene()->NextFrame();
    EXPECT_EQ(set.SelectScene(36), 36);  // the scene already current starts over
    EXPECT_EQ(set.CurrentScene()->CurrentFrameIndex(), 0);
    EXPECT_EQ(set.SelectScene(77), 36);  // an id without a scene
    EXPECT_EQ(set.CurrentScene(), nullptr);
}

// The successor table as written down for the frog's groups, kept apart from the rule's own data.
const std::map<int, std::set<int>> kExpectedSuccessors = {
    {1, {2, 3}},    {2, {1}},       {3, {1}},       {4, {5, 9}},        {5, {4, 7}},
    {6, {4, 7}},    {7, {8, 6}},    {8, {4, 7}},    {9, {4, 7}},        {10, {11, 15}},
    {11, {10, 13}}, {12, {10, 13}}, {13, {14, 12}}, {14, {10, 13}},     {15, {10, 13}},
    {16, {17, 18}}, {17, {16}},     {18, {16}},     {19, {20, 24}},     {20, {19, 22}},
    {21, {19, 22}}, {22, {23, 21}}, {23, {19, 22}}, {24, {19, 22}},     {25, {26, 27, 28, 29}},
    {26, {25}},     {27, {25}},     {28, {25}},     {29, {25}},         {30, {31, 32, 33, 34}},
    {31, {30}},     {32, {30}},     {33, {30}},     {34, {30}},         {37, {38, 39, 40, 41}},
    {38, {37}},     {39, {37}},     {40, {37}},     {41, {37}},         {42, {43, 44, 45}},
    {43, {42}},     {44, {42}},     {45, {42}},     {46, {47, 48, 49}}, {47, {46}},
    {48, {46}},     {49, {46}},     {50, {51, 52}}, {51, {50}},         {52, {50}},
};

TEST(SuccessorRule, EverySuccessorOfEverySceneOccursAndNoOther) {
    platform::SeedRandom(12345);
    CSceneSet set;
    BuildScenes(set);
    // Ids 0 and 53 to 60 have no scene in the table, yet the set still reports the id it was
    // given.
    for (int scene = 0; scene <= 60; ++scene) {
        std::set<int> seen;
        for (int draw = 0; draw < 400; ++draw) {
            // Selected anew for each draw, since NextScene moves the set on. With at most four
            // successors, 400 draws leave practically no chance of missing one.
            set.SelectScene(scene);
            set.NextScene(scene);
            seen.insert(set.CurrentSceneId());
        }
        const auto expected = kExpectedSuccessors.find(scene);
        if (expected == kExpectedSuccessors.end()) {
            // 35, 36 and every id without a rule: the scene stays.
            EXPECT_EQ(seen, std::set<int>{scene}) << "scene " << scene;
        } else {
            EXPECT_EQ(seen, expected->second) << "scene " << scene;
        }
    }
}

TEST(SuccessorRule, ADrawOfOneGivesTheFirstSceneNamed) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Seeding again with the same number replays the sequence, so the draw read here is the
        // one Successor uses. An odd draw leads from 7 to 8, an even one to 6; from 42, a draw of
        // 5 gives 43 + 2 = 45.
        platform::SeedRandom(seed);
        const int draw = platform::Random();
        platform::SeedRandom(seed);
        EXPECT_EQ(successor_rule::Successor(7), draw % 2 == 1 ? 8 : 6);
        platform::SeedRandom(seed);
        const int range = 43 + platform::Random() % 3;
        platform::SeedRandom(seed);
        EXPECT_EQ(successor_rule::Successor(42), range);
    }
}

TEST(SuccessorRule, NoWeatherAndFetchingKeepTheirFrame) {
    CSceneSet set;
    BuildScenes(set);
    for (int scene : {35, 36}) {
        set.SelectScene(scene);
        // Moves to frame 1 so that a restart would show: SelectScene goes back to frame 0, which
        // must not happen to a scene that stays.
        set.CurrentScene()->NextFrame();
        set.NextScene(scene);
        EXPECT_EQ(set.CurrentSceneId(), scene);
        EXPECT_EQ(set.CurrentScene()->CurrentFrameIndex(), 1);
    }
}

TEST(StayTime, AStayRangeGivesTimesFromMinimumToMaximumBothIncluded) {
    platform::SeedRandom(99);
    CScene small(1);
    small.AddFrame(153, 140, 250, 0, 0, 186, 280, 0);
    small.SetStayRange(5, 7);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(CAnimationSchedule::StayTime(small));
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7}));

    CSceneSet set;
    BuildScenes(set);
    for (int id = 1; id <= 52; ++id) {
        const CScene& scene = *set.FindScene(id);
        if (!scene.HasStayRange()) continue;
        for (unsigned seed = 0; seed < 300; ++seed) {
            platform::SeedRandom(seed);
            const int draw = platform::Random();
            platform::SeedRandom(seed);
            const int stay = CAnimationSchedule::StayTime(scene);
            // Both ends count, hence the + 1: scene 37 stays 3000 to 5000, a span of 2001, so a
            // draw of 2000 gives 5000 and one of 2001 gives 3000.
            const int span = scene.MaximumStay() - scene.MinimumStay() + 1;
            ASSERT_EQ(stay, scene.MinimumStay() + draw % span) << id;
            ASSERT_GE(stay, scene.MinimumStay()) << id;
            ASSERT_LE(stay, scene.MaximumStay()) << id;
        }
    }
}

TEST(StayTime, WithoutAStayRangeASceneStaysOnePassThroughItsFrames) {
    CSceneSet set;
    BuildScenes(set);
    // The stay is the sum of the frame times. Scene 36 has two frames of 200, eleven of 80 and one
    // of 150: 400 + 880 + 150 = 1430.
    const struct {
        int scene, stay;
    } cases[] = {{2, 1250}, {9, 1750}, {26, 500}, {27, 1500}, {35, 600}, {36, 1430}, {43, 400}};
    for (const auto& c : cases) {
        EXPECT_EQ(CAnimationSchedule::StayTime(*set.FindScene(c.scene)), c.stay) << c.scene;
    }

    CScene random(60);
    random.AddFrame(1, 1, -300, 0, 0, -1, -1, 0);
    random.AddFrame(1, 1, 100, 0, 0, -1, -1, 0);
    // The random frame adds 50 to 349 to the fixed 100, so the bounds hold whatever the seed.
    for (int i = 0; i < 100; ++i) {
        const int stay = CAnimationSchedule::StayTime(random);
        EXPECT_GE(stay, 150);
        EXPECT_LE(stay, 449);
    }
}

}  // namespace
