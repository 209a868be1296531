#include "scene/scene_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scene/scene_set.h"
#include "settings/settings_catalogue.h"
#include "tests/scene/test_pictures.h"
#include "weather/weather_data_store.h"

namespace {

// Frame counts of the 52 scenes, as the scene table lists them.
const std::map<int, int> kFrameCounts = {
    {1, 2},  {2, 5},  {3, 7},   {4, 2},  {5, 5},  {6, 7},  {7, 1},  {8, 6},  {9, 7},  {10, 2}, {11, 7},
    {12, 5}, {13, 1}, {14, 6},  {15, 7}, {16, 2}, {17, 7}, {18, 8}, {19, 2}, {20, 7}, {21, 8}, {22, 1},
    {23, 8}, {24, 8}, {25, 1},  {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}, {33, 1},
    {34, 1}, {35, 3}, {36, 14}, {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 1}, {42, 1}, {43, 1}, {44, 1},
    {45, 1}, {46, 1}, {47, 1},  {48, 1}, {49, 1}, {50, 2}, {51, 8}, {52, 8},
};

// Pictures that fill the whole area of 186 x 280. The build test expects a full rectangle for
// these and a width and height of -1 for the rest, so a new full picture must be added here.
const std::set<int> kFullPictures = {153, 173, 180, 187, 205, 211, 212, 213,
                                     214, 220, 223, 229, 230, 238, 258};

TEST(BuildScenes, BuildsTheWholeTableWithNoWeatherCurrent) {
    CSceneSet set;
    BuildScenes(set);
    ASSERT_EQ(set.SceneCount(), 52);
    EXPECT_EQ(set.CurrentSceneId(), 35);
    EXPECT_EQ(set.CurrentScene()->CurrentFrameIndex(), 0);
    EXPECT_EQ(set.CurrentScene()->CurrentFrame()->regionId, 114);  // what a start without weather shows

    // Collected over all scenes as sets, since frames share pictures: the 179 frames use only 101
    // different ones.
    std::set<int> pictures, regions;
    for (const auto& [id, frames] : kFrameCounts) {
        const CScene* scene = set.FindScene(id);
        ASSERT_NE(scene, nullptr) << id;
        EXPECT_EQ(scene->FrameCount(), frames) << id;
        for (int i = 0; i < scene->FrameCount(); ++i) {
            const CSceneFrame& f = scene->Frame(i);
            pictures.insert(f.pictureId);
            regions.insert(f.regionId);
            EXPECT_EQ(f.regionId, scene->Frame(0).regionId) << id;  // one outline per scene
            EXPECT_EQ(f.soundId, (id == 26 || id == 31) && i == 0 ? 306 : 0) << id << "/" << i;
            if (kFullPictures.count(f.pictureId)) {
                EXPECT_EQ(QRect(f.x, f.y, f.width, f.height), QRect(0, 0, 186, 280)) << id << "/" << i;
            } else {
                // A cut-out is drawn whole, and lies inside the picture area above the strip.
                EXPECT_EQ(f.width, -1);
                EXPECT_EQ(f.height, -1);
                // For example, a cut-out of 120 x 143 at (26, 111) ends at column 145 and row 253,
                // within the last column 185 and row 279.
                const QRect placed(QPoint(f.x, f.y), scene_test::PictureSize(f.pictureId));
                EXPECT_TRUE(QRect(0, 0, 186, 280).contains(placed)) << id << "/" << i;
            }
            EXPECT_GT(f.displayTime, 0);
        }
    }
    EXPECT_EQ(pictures.size(), 101u);
    EXPECT_EQ(regions, (std::set<int>{108, 110, 111, 112, 114, 115, 116, 117, 118, 119, 120, 121, 123, 140}));
}

TEST(BuildScenes, StayRangesAndTimesAsListed) {
    CSceneSet set;
    BuildScenes(set);
    const struct {
        int scene, minimum, maximum;
    } ranged[] = {{1, 7000, 20000}, {3, 2000, 10000}, {7, 7000, 20000}, {25, 3000, 10000}, {30, 3000, 10000},
                  {37, 3000, 5000}, {42, 3000, 7000}, {46, 3000, 7000}, {50, 7000, 20000}};
    for (const auto& r : ranged) {
        EXPECT_EQ(set.FindScene(r.scene)->MinimumStay(), r.minimum) << r.scene;
        EXPECT_EQ(set.FindScene(r.scene)->MaximumStay(), r.maximum) << r.scene;
    }
    for (int id : {2, 5, 26, 35, 36, 41, 52}) EXPECT_FALSE(set.FindScene(id)->HasStayRange()) << id;

    std::vector<int> times;
    for (const CSceneFrame& f : set.FindScene(36)->Frames()) times.push_back(f.displayTime);
    EXPECT_EQ(times, (std::vector<int>{200, 200, 80, 80, 80, 80, 80, 80, 80, 150, 80, 80, 80, 80}));
    EXPECT_EQ(set.FindScene(25)->Frame(0).displayTime, 30000);
    EXPECT_EQ(set.FindScene(11)->Frame(4).pictureId, 213);  // the lightning bolt
    EXPECT_EQ(set.FindScene(12)->Frame(4).pictureId, 212);
}

class ShowWeatherSceneTest : public testing::Test {
protected:
    void SetUp() override {
        std::string text;
        for (const auto& [city, type] : std::map<int, int>{
                 {182, 9}, {200, 12}, {201, 6}, {202, 0}, {203, 13}, {204, 1}, {205, 11}, {206, 4}}) {
            text += "<ort=@Somewhere@ortID=@" + std::to_string(city) + "@artID=@" + std::to_string(type) +
                    "@t\xB0"
                    "C=@12@Dedaro>\r\n";
        }
        store_.Load(text);
        store_.ConvertCharacters();
        BuildScenes(set_);
    }
    CSceneSet set_;
    CMacRomanWeatherStore store_;
};

TEST_F(ShowWeatherSceneTest, TheWeatherTypeSelectsItsStartScene) {
    const struct {
        int city, scene;
    } cases[] = {
        {182, 1},                                               // type 9: rain, the umbrella
        {200, 50},                                              // type 12 shows the group of type 6
        {201, 50}, {204, 25}, {205, 10}, {206, 37}, {202, 35},  // type 0
        {203, 35},                                              // type 13
        {999, 35},                                              // not in the data
    };
    for (const auto& c : cases) {
        set_.SelectScene(3);
        set_.CurrentScene()->NextFrame();
        EXPECT_EQ(ShowWeatherScene(set_, store_, c.city), c.scene) << c.city;
        EXPECT_EQ(set_.CurrentSceneId(), c.scene) << c.city;
        EXPECT_EQ(set_.CurrentScene()->CurrentFrameIndex(), 0) << c.city;
    }
}

TEST_F(ShowWeatherSceneTest, MinusOneStandsForTheDefaultCity) {
    EXPECT_EQ(ShowWeatherScene(set_, store_, -1), 1);  // DefaultCity 182 unless stored otherwise
    // Has to come after the first check, which needs the default city. City 204 has type 1, hence
    // scene 25.
    settings::WriteInt(settings::kDefaultCity, 204);
    EXPECT_EQ(ShowWeatherScene(set_, store_, -1), 25);
    CMacRomanWeatherStore empty;
    EXPECT_EQ(ShowWeatherScene(set_, empty, -1), 35);
}

}  // namespace
