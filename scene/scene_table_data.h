// The frog's scene table as fixed data: every scene with its window outline, stay range and frames (picture,
// position, drawn extent, display time, sound), and the start scene of every weather type. BuildScenes turns
// it into the stage's scenes; tools/artgen reads it to know which picture lands where. Constant; any thread.
#pragma once

#include <array>
#include <span>

namespace scene_table {

/// Width and height of the part of a full picture drawn as frame 0 of a scene.
inline constexpr int kFullWidth = 186;
inline constexpr int kFullHeight = 280;
/// The sound of the croaking frame.
inline constexpr int kCroakSound = 306;
/// Scenes shown without weather and while data is being fetched.
inline constexpr int kNoWeatherScene = 35;
inline constexpr int kFetchingScene = 36;
/// The picture whose rows from 279 down form the window's lower strip.
inline constexpr int kBackgroundPicture = 187;
inline constexpr int kStripTop = 279;

struct FrameSpec {
    int picture;
    int x, y;
    int width, height;  // -1, -1: a cut-out drawn whole
    int displayTime;    // milliseconds
    int sound;          // 0: silent
};

struct SceneSpec {
    int id;
    int region;
    int stayMin, stayMax;  // -1, -1: played once through
    std::span<const FrameSpec> frames;
};

namespace detail {
constexpr FrameSpec Full(int picture, int time) {
    return {picture, 0, 0, kFullWidth, kFullHeight, time, 0};
}
constexpr FrameSpec Cut(int picture, int x, int y, int time, int sound = 0) {
    return {picture, x, y, -1, -1, time, sound};
}

// Umbrella frog 120 x 143 at (26, 111); snow and rain-and-snow frogs 122 x 183 at (26, 96); frog on the lower
// rung 83 x 91 at (59, 151); frog in the snow 65 x 63 at (69, 204); head above the rim 35 x 27 at (54, 82);
// frog at the bottom 76 x 120 at (64, 148); fog poses 121 x 152 at (27, 127); head in the middle of the
// ladder 39 x 28 at (65, 148).
constexpr FrameSpec U(int p) {
    return Cut(p, 26, 111, 250);
}
constexpr FrameSpec S(int p) {
    return Cut(p, 26, 96, 250);
}
constexpr FrameSpec L(int p) {
    return Cut(p, 59, 151, 250);
}
constexpr FrameSpec N(int p) {
    return Cut(p, 69, 204, 250);
}
constexpr FrameSpec B(int p, int time) {
    return Cut(p, 64, 148, time);
}

inline constexpr FrameSpec s1[] = {Full(153, 250), U(159)};
inline constexpr FrameSpec s2[] = {Full(153, 250), U(161), U(162), U(163), U(164)};
inline constexpr FrameSpec s3[] = {Full(153, 250), U(154), U(155), U(156), U(157), U(158), U(159)};
inline constexpr FrameSpec s4[] = {Full(211, 250), U(159)};
inline constexpr FrameSpec s5[] = {Full(211, 250), U(161), U(162), U(163), U(164)};
inline constexpr FrameSpec s6[] = {Full(211, 250), U(154), U(155), U(156), U(157), U(158), U(159)};
inline constexpr FrameSpec s7[] = {Full(238, 250)};
inline constexpr FrameSpec s8[] = {Full(238, 250), L(239), L(240), L(241), L(242), L(243)};
inline constexpr FrameSpec s9[] = {Full(238, 250), L(245), L(246), L(247), L(248), L(249), L(250)};
inline constexpr FrameSpec s10[] = {Full(153, 250), U(159)};
inline constexpr FrameSpec s11[] = {Full(211, 250), U(154), U(155), U(156), Full(213, 250), U(158), U(159)};
inline constexpr FrameSpec s12[] = {Full(211, 250), U(161), U(162), U(163), Full(212, 250)};
inline constexpr FrameSpec s13[] = {Full(238, 250)};
inline constexpr FrameSpec s14[] = {Full(238, 250), L(239), L(240), L(241), L(242), L(243)};
inline constexpr FrameSpec s15[] = {Full(238, 250), L(245), L(246), L(247), L(248), L(249), L(250)};
inline constexpr FrameSpec s16[] = {Full(173, 250), S(167)};
inline constexpr FrameSpec s17[] = {Full(173, 250), S(174), S(175), S(176), S(177), S(178), S(179)};
inline constexpr FrameSpec s18[] = {Full(173, 250), S(166), S(167), S(168), S(169), S(170), S(171), S(172)};
inline constexpr FrameSpec s19[] = {Full(220, 250), S(167)};
inline constexpr FrameSpec s20[] = {Full(220, 250), S(174), S(175), S(176), S(177), S(178), S(179)};
inline constexpr FrameSpec s21[] = {Full(220, 250), S(166), S(167), S(168), S(169), S(170), S(171), S(172)};
inline constexpr FrameSpec s22[] = {Full(258, 250)};
inline constexpr FrameSpec s23[] = {Full(258, 250), N(259), N(260), N(261), N(262), N(263), N(264), N(265)};
inline constexpr FrameSpec s24[] = {Full(258, 250), N(266), N(267), N(268), N(269), N(270), N(271), N(272)};
inline constexpr FrameSpec s25[] = {Full(180, 30000)};
inline constexpr FrameSpec s26[] = {Cut(181, 54, 82, 500, kCroakSound)};
inline constexpr FrameSpec s27[] = {Cut(183, 54, 82, 1500)};
inline constexpr FrameSpec s28[] = {Cut(182, 54, 82, 1500)};
inline constexpr FrameSpec s29[] = {Cut(184, 54, 82, 1500)};
inline constexpr FrameSpec s30[] = {Full(205, 30000)};
inline constexpr FrameSpec s31[] = {Cut(181, 54, 82, 500, kCroakSound)};
inline constexpr FrameSpec s32[] = {Cut(183, 54, 82, 1500)};
inline constexpr FrameSpec s33[] = {Cut(182, 54, 82, 1500)};
inline constexpr FrameSpec s34[] = {Cut(184, 54, 82, 1500)};
inline constexpr FrameSpec s35[] = {Full(187, 200), B(188, 200), B(189, 200)};
inline constexpr FrameSpec s36[] = {Full(187, 200), B(188, 200), B(189, 80), B(190, 80), B(191, 80),
                                    B(192, 80),     B(193, 80),  B(194, 80), B(195, 80), B(196, 150),
                                    B(197, 80),     B(198, 80),  B(199, 80), B(200, 80)};
inline constexpr FrameSpec s37[] = {Full(214, 500)};
inline constexpr FrameSpec s38[] = {Cut(215, 27, 127, 500)};
inline constexpr FrameSpec s39[] = {Cut(216, 27, 127, 500)};
inline constexpr FrameSpec s40[] = {Cut(217, 27, 127, 500)};
inline constexpr FrameSpec s41[] = {Cut(218, 27, 127, 500)};
inline constexpr FrameSpec s42[] = {Full(223, 1500)};
inline constexpr FrameSpec s43[] = {Cut(224, 65, 148, 400)};
inline constexpr FrameSpec s44[] = {Cut(225, 65, 148, 1500)};
inline constexpr FrameSpec s45[] = {Cut(226, 65, 148, 1500)};
inline constexpr FrameSpec s46[] = {Full(229, 1500)};
inline constexpr FrameSpec s47[] = {Cut(224, 65, 148, 400)};
inline constexpr FrameSpec s48[] = {Cut(225, 65, 148, 1500)};
inline constexpr FrameSpec s49[] = {Cut(226, 65, 148, 1500)};
inline constexpr FrameSpec s50[] = {Full(230, 250), S(234)};
inline constexpr FrameSpec s51[] = {Full(230, 250), S(251), S(252), S(253), S(254), S(255), S(256), S(257)};
inline constexpr FrameSpec s52[] = {Full(230, 250), S(231), S(232), S(233), S(234), S(235), S(236), S(237)};
}  // namespace detail

/// All 52 scenes, in id order.
inline constexpr SceneSpec kScenes[] = {
    {1, 140, 7000, 20000, detail::s1},   {2, 140, -1, -1, detail::s2},
    {3, 140, 2000, 10000, detail::s3},   {4, 116, 7000, 20000, detail::s4},
    {5, 116, -1, -1, detail::s5},        {6, 116, -1, -1, detail::s6},
    {7, 116, 7000, 20000, detail::s7},   {8, 116, -1, -1, detail::s8},
    {9, 116, -1, -1, detail::s9},        {10, 140, 7000, 20000, detail::s10},
    {11, 140, -1, -1, detail::s11},      {12, 140, -1, -1, detail::s12},
    {13, 140, 7000, 20000, detail::s13}, {14, 140, -1, -1, detail::s14},
    {15, 140, -1, -1, detail::s15},      {16, 140, 7000, 20000, detail::s16},
    {17, 140, -1, -1, detail::s17},      {18, 140, -1, -1, detail::s18},
    {19, 116, 7000, 20000, detail::s19}, {20, 116, -1, -1, detail::s20},
    {21, 116, -1, -1, detail::s21},      {22, 116, 7000, 20000, detail::s22},
    {23, 116, -1, -1, detail::s23},      {24, 116, -1, -1, detail::s24},
    {25, 108, 3000, 10000, detail::s25}, {26, 108, -1, -1, detail::s26},
    {27, 111, -1, -1, detail::s27},      {28, 110, -1, -1, detail::s28},
    {29, 112, -1, -1, detail::s29},      {30, 115, 3000, 10000, detail::s30},
    {31, 115, -1, -1, detail::s31},      {32, 120, -1, -1, detail::s32},
    {33, 119, -1, -1, detail::s33},      {34, 121, -1, -1, detail::s34},
    {35, 114, -1, -1, detail::s35},      {36, 114, -1, -1, detail::s36},
    {37, 123, 3000, 5000, detail::s37},  {38, 123, -1, -1, detail::s38},
    {39, 123, -1, -1, detail::s39},      {40, 123, -1, -1, detail::s40},
    {41, 123, -1, -1, detail::s41},      {42, 117, 3000, 7000, detail::s42},
    {43, 117, -1, -1, detail::s43},      {44, 117, -1, -1, detail::s44},
    {45, 117, -1, -1, detail::s45},      {46, 118, 3000, 7000, detail::s46},
    {47, 118, -1, -1, detail::s47},      {48, 118, -1, -1, detail::s48},
    {49, 118, -1, -1, detail::s49},      {50, 140, 7000, 20000, detail::s50},
    {51, 140, -1, -1, detail::s51},      {52, 140, -1, -1, detail::s52},
};

/// The start scene of each weather type 1 ... 12 (index 0 unused); every other type shows kNoWeatherScene.
inline constexpr std::array<int, 13> kStartSceneOfWeatherType = {
    kNoWeatherScene, 25, 30, 42, 37, 16, 50, 46, 19, 1, 4, 10, 50};

/// The start scene of a weather type (kNoWeatherScene for -1 and every unlisted value).
constexpr int StartSceneOf(int weatherType) {
    return weatherType >= 1 && weatherType <= 12 ? kStartSceneOfWeatherType[static_cast<size_t>(weatherType)]
                                                 : kNoWeatherScene;
}

/// The start scene of the group a scene belongs to (the scene whose full picture a cut-out-only scene is
/// drawn over): 26-29 -> 25, 31-34 -> 30, 38-41 -> 37, 43-45 -> 42, 47-49 -> 46; every other scene is its
/// own.
constexpr int GroupStartOf(int scene) {
    if (scene >= 26 && scene <= 29) return 25;
    if (scene >= 31 && scene <= 34) return 30;
    if (scene >= 38 && scene <= 41) return 37;
    if (scene >= 43 && scene <= 45) return 42;
    if (scene >= 47 && scene <= 49) return 46;
    return scene;
}

struct PictureSize {
    int width = 0, height = 0;
    constexpr bool IsValid() const { return width > 0 && height > 0; }
};

/// The size of every full picture (only its top kFullHeight rows are drawn as a frame).
inline constexpr PictureSize kFullPictureSize{186, 330};

/// The size of cut-out picture `id`, drawn whole at its frame's position; invalid for every other id.
constexpr PictureSize CutOutSizeOf(int id) {
    struct Range {
        int first, last;
        PictureSize size;
    };
    constexpr Range kCutOuts[] = {
        {154, 159, {120, 143}}, {161, 164, {120, 143}}, {166, 172, {122, 183}}, {174, 179, {122, 183}},
        {181, 184, {35, 27}},   {188, 200, {76, 120}},  {215, 218, {121, 152}}, {224, 226, {39, 28}},
        {231, 237, {122, 183}}, {239, 243, {83, 91}},   {245, 250, {83, 91}},   {251, 257, {122, 183}},
        {259, 272, {65, 63}},
    };
    for (const Range& r : kCutOuts) {
        if (id >= r.first && id <= r.last) return r.size;
    }
    return {};
}

/// The size of scene picture `id`: a cut-out's own, else that of a full picture.
constexpr PictureSize ScenePictureSizeOf(int id) {
    const PictureSize cut = CutOutSizeOf(id);
    return cut.IsValid() ? cut : kFullPictureSize;
}

/// The scene with this id, or null.
constexpr const SceneSpec* FindScene(int id) {
    for (const SceneSpec& s : kScenes) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

}  // namespace scene_table
