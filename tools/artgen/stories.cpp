#include "tools/artgen/stories.h"

#include <map>
#include <set>

#include "scene/scene_table_data.h"
#include "tools/artgen/layout.h"

namespace artgen {
namespace {

using namespace layout;

// ---- Weathers of the full pictures ------------------------------------------------------------------

const Weather kRain{Sky::LargeCloud, Fall::Rain};
const Weather kRainSun{Sky::LargeCloudWithSun, Fall::Rain};
const Weather kStormRight{Sky::LargeCloud, Fall::Rain, Bolt::Right};
const Weather kStormLeft{Sky::LargeCloud, Fall::Rain, Bolt::Left};
const Weather kSnow{Sky::LargeCloud, Fall::Snow};
const Weather kSnowSun{Sky::LargeCloudWithSun, Fall::Snow};
// The members are positional: Bolt::None and false are written out only to reach the fifth one,
// which no other weather here sets.
const Weather kSunAndSnow{Sky::LargeCloudWithSun, Fall::Snow, Bolt::None, false, true};
const Weather kSleet{Sky::LargeCloud, Fall::RainAndSnow};
const Weather kSunny{Sky::Sun};
const Weather kFair{Sky::SunSmallClouds};
const Weather kNoWeather{Sky::None};
// Fog goes without sky, fall or bolt; RegionOutline treats region 123 the same way.
const Weather kFog{Sky::None, Fall::None, Bolt::None, true};
const Weather kCloudOverSun{Sky::CloudOverSun};
const Weather kCloudy{Sky::Clouds};

// ---- The frog at its places ---------------------------------------------------------------------------

// Peeking over the lip from the top of the ladder, hands on the lip. The cut-out around the head is barely
// wider than the head: the frog is drawn a little smaller here, so every pose keeps clear of its border.
FrogPose AtRim() {
    FrogPose f;
    // Body and limb ends are points of the scene, while the head is an offset from the body: here
    // it sits around (71, 97).
    f.body = {71, 111};
    f.size = 0.94;
    f.head = {0, -14};
    // RegionOutline looks for this flag and adds the head of such a pose to the region. The poses
    // derived in RimStories inherit it.
    f.atRim = true;
    f.handLeft = {{60.5, 101.5}, 0, 95.0, true};
    f.handRight = {{81.5, 101.5}, 0, 85.0, true};
    f.footLeft = {{64, 131}, 0, 120.0};
    f.footRight = {{80, 131}, 0, 60.0};
    f.look = {0.5, -0.6};
    f.lidLeft = f.lidRight = 0.15;
    return f;
}

// Clinging to the middle of the ladder: hands on the rung above the head, feet two rungs lower.
FrogPose MidLadder() {
    FrogPose f;
    f.body = {84, 177.5};
    // Hands at y 152.5 and feet at y 197 lie 44.5 apart, two rungs of about 22. A new pose on the
    // ladder has to keep to these heights or the frog grips air.
    f.handLeft = {{73.5, 152.5}, 0, 80.0};
    f.handRight = {{89.5, 152.5}, 0, 100.0};
    f.footLeft = {{79, 197}, 0, 110.0};
    f.footRight = {{97, 197}, 0, 70.0};
    f.look = {0.4, -0.7};
    return f;
}

// Sitting on a low rung under an umbrella, holding it in the right hand.
FrogPose UnderUmbrella() {
    FrogPose f = SittingFrog({92, 226});
    f.footLeft = {{80, 240}, 0, 140.0};
    f.footRight = {{104, 240}, 0, 40.0};
    f.handLeft = {{86, 239}, 0, 95.0};
    // Drips passes this hand's end to UmbrellaEdge, so the falling drops are placed from it as
    // well.
    f.handRight = {{103, 213}, 0, 200.0};
    f.umbrella = Umbrella{-8, 0, 56, 40};
    f.look = {0.3, -0.7};
    f.lidLeft = f.lidRight = 0.2;
    return f;
}

// Sitting on the rung at 218 in the rain.
FrogPose OnLowerRung() {
    FrogPose f = SittingFrog({98, 207});
    f.footLeft = {{84, 219}, 0, 140.0};
    f.footRight = {{112, 219}, 0, 40.0};
    f.handLeft = {{91, 219}, 0, 95.0};
    f.handRight = {{105, 219}, 0, 85.0};
    f.look = {0.0, -0.5};
    f.lidLeft = f.lidRight = 0.5;
    return f;
}

// Sitting on the floor, hands resting on its knees: the feet stand on the cut-outs' lower border, so only the
// hands and the head move in its stories.
FrogPose AtTheBottom() {
    FrogPose f = SittingFrog({101, 252});
    f.handLeft = {{91.5, 257.5}, 0, 110.0};
    f.handRight = {{110.5, 257.5}, 0, 70.0};
    f.look = {0.3, 0.1};
    f.lidLeft = f.lidRight = 0.3;
    return f;
}

// Sitting in the middle at x 101 like AtTheBottom, but one unit higher and in a scarf. The limbs
// stay where SittingFrog puts them until a story places them anew.
FrogPose InDeepSnow() {
    FrogPose f = SittingFrog({101, 251});
    f.scarf = true;
    f.look = {0.6, -0.5};
    f.lidLeft = f.lidRight = 0.2;
    return f;
}

// Sitting left of the ladder in a scarf. The climbing and jumping poses start from here too: they
// keep the scarf but must replace the body and all four limbs.
FrogPose InFallingSnow() {
    FrogPose f = SittingFrog({62, 252});
    f.scarf = true;
    f.look = {0.3, -0.7};
    f.lidLeft = f.lidRight = 0.15;
    return f;
}

// The same seat as in falling snow, with a rain hat instead of the scarf. The one drop belongs to
// the resting pose, so a story picture that should not show it has to empty the list.
FrogPose InSleet() {
    FrogPose f = SittingFrog({62, 252});
    f.rainHat = true;
    f.look = {0.3, -0.6};
    f.lidLeft = f.lidRight = 0.15;
    f.drops = {{53, 240}};
    return f;
}

// Shifts body, limb ends and snowball together, so the pose keeps its shape; the head follows
// because it is an offset from the body. Drops, sparkles, flake and tongue stay where they are in
// the scene. To press the body down on planted feet, the stories change f.body alone instead.
void Move(FrogPose& f, QPointF by) {
    f.body += by;
    for (Limb* l : {&f.handLeft, &f.handRight, &f.footLeft, &f.footRight}) l->end += by;
    if (f.snowball) f.snowball->centre += by;
}

// ---- The pictures ------------------------------------------------------------------------------------

struct Entry {
    // Weather and pose make up the art of a picture; its rectangle is not kept here but looked up
    // by PictureArtOf.
    Weather weather;
    FrogPose frog;
};

// The drips falling off both ends of the umbrella's edge, in two alternating positions.
void Drips(FrogPose& f, int phase) {
    const double fall = phase == 0 ? 4.0 : 11.0;
    f.drops.clear();
    for (int side : {-1, 1}) {
        f.drops.push_back(UmbrellaEdge(*f.umbrella, f.handRight.end, f.size, side) +
                          QPointF(side * 0.5, fall));
    }
}

// Rain: the frog under its umbrella (153, 211; the storm's 212, 213; cut-outs 154 ... 164).
void UmbrellaStories(std::map<int, Entry>& e) {
    FrogPose rest = UnderUmbrella();
    Drips(rest, 0);
    e[153] = {kRain, rest};
    e[211] = {kRainSun, rest};
    // Equal to the resting pose except for the drops, so nothing but the drips moves between 153
    // and 159.
    FrogPose rest2 = UnderUmbrella();
    Drips(rest2, 1);
    e[159] = {kRain, rest2};

    // Peeks out from under the umbrella, opens wide for the rain, gets a drop on the nose, shakes it off.
    FrogPose f = UnderUmbrella();
    f.umbrella->tilt = -4;
    f.look = {0.0, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    e[154] = {kRain, f};
    f = UnderUmbrella();
    f.umbrella->tilt = -2;
    f.lean = -10;
    f.head = {-1.5, -14};
    f.look = {-0.6, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    f.mouth = Mouth::Ooh;
    e[155] = {kRain, f};
    // Goes on from 155 without a reset: lean, head offset and eyes stay, only the mouth and the
    // tilt change.
    f.mouth = Mouth::Wide;
    f.tilt = -8;
    e[156] = {kRain, f};
    // The copy keeps the lean and tilt of 156, so the frog is hit in the very pose in which it
    // waited for the drop.
    FrogPose hit = f;
    hit.mouth = Mouth::Flat;
    hit.lidLeft = hit.lidRight = 1.0;
    hit.drops = {{78, 192}, {88, 189}, {70, 198}};
    e[157] = {kRain, hit};
    f = UnderUmbrella();
    f.tilt = 12;
    f.lidLeft = f.lidRight = 0.7;
    f.mouth = Mouth::Flat;
    f.drops = {{68, 204}, {116, 200}, {64, 212}, {120, 208}};
    e[158] = {kRain, f};

    // Twirls the umbrella so the water flies off.
    const double twirls[] = {0.5, 1.0, 1.5};
    // Runs parallel to twirls: element i of both belongs to picture 161 + i. The twirl grows by
    // 0.5 a picture, from 0.5 in 161 to 1.5 in 163, and 164 ends it at 2.0, so the spin keeps an
    // even pace.
    const double tilts[] = {-13, -5, -11};
    for (int i = 0; i < 3; ++i) {
        FrogPose t = UnderUmbrella();
        t.umbrella->twirl = twirls[i];
        t.umbrella->tilt = tilts[i];
        t.mouth = Mouth::Grin;
        t.happyEyes = i == 1;
        t.look = {-0.3, -0.8};
        // The drops leave the edge in 162 and are farther out and lower in 163: on the left (42,
        // 188) becomes (34, 194). Both lists must keep the same order for the flight to read as
        // one movement.
        if (i == 1) t.drops = {{42, 188}, {140, 176}, {46, 199}};
        if (i == 2) t.drops = {{34, 194}, {141, 187}, {38, 205}};
        e[161 + i] = {kRain, t};
    }
    FrogPose done = UnderUmbrella();
    done.umbrella->twirl = 2.0;
    done.mouth = Mouth::Grin;
    done.look = {0.0, 0.2};
    done.lidLeft = done.lidRight = 0.05;
    e[164] = {kRain, done};

    // Lightning: the frog jumps, eyes wide open.
    FrogPose startled = UnderUmbrella();
    // A squash above 1 goes with jumps in these stories, one below 1 with crouching and landing.
    startled.squash = 1.06;
    startled.lidLeft = startled.lidRight = 0.0;
    startled.look = {0.0, 0.0};
    startled.mouth = Mouth::Ooh;
    startled.umbrella->tilt = -2;
    startled.handLeft = {{78, 222}, 0, 200.0};
    e[213] = {kStormLeft, startled};
    // The second flash builds on the first, which is why 213 is stored before 212: the eyes turn
    // towards the other bolt and the hand rises from y 222 to 218.
    startled.look = {0.6, -0.3};
    startled.handLeft = {{76, 218}, 0, 220.0};
    e[212] = {kStormRight, startled};
}

// Rain without the umbrella, on the lower rung (238; cut-outs 239 ... 250).
void LowerRungStories(std::map<int, Entry>& e) {
    // Each beat below starts again with f = rest, which drops the tongue, raindrops and face of
    // the beat before. Where that line is absent, the picture continues the previous one on
    // purpose.
    const FrogPose rest = OnLowerRung();
    e[238] = {kRainSun, rest};
    // Catches a raindrop with its tongue.
    FrogPose f = rest;
    f.look = {0.0, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    e[239] = {kRainSun, f};
    f.mouth = Mouth::Open;
    f.tilt = -4;
    f.drops = {{104, 160}};
    e[240] = {kRainSun, f};
    // The drop comes down from y 160 to 163 and the tongue ends at y 166, just beneath it. Tongue
    // and drop are both scene points, so they must be changed together.
    f.tongue = QPointF(103, 166);
    f.drops = {{103, 163}};
    e[241] = {kRainSun, f};
    // Going back to rest removes tongue and drop, so the chewing picture shows the drop as
    // swallowed.
    f = rest;
    f.mouth = Mouth::Chew;
    f.sac = 0.4;
    f.lidLeft = f.lidRight = 0.6;
    e[242] = {kRainSun, f};
    f = rest;
    f.happyEyes = true;
    f.mouth = Mouth::Grin;
    e[243] = {kRainSun, f};
    // Shakes the water off, wipes an eye, blinks.
    f = rest;
    f.lean = -12;
    f.lidLeft = f.lidRight = 0.7;
    // The water flies off against the lean: at lean -12 the drops are at x 120 to 128, right of
    // the body at 98, and at lean 12 they are at x 66 to 74. Changing the sign of one needs the
    // other side for the drops.
    f.drops = {{124, 186}, {128, 200}, {120, 176}};
    e[245] = {kRainSun, f};
    f.lean = 12;
    f.drops = {{70, 184}, {66, 198}, {74, 174}};
    e[246] = {kRainSun, f};
    // The last swing is weaker, 7 instead of 12, with two drops instead of three, so the shaking
    // dies down.
    f.lean = -7;
    f.lidLeft = f.lidRight = 1.0;
    f.drops = {{126, 192}, {118, 170}};
    e[247] = {kRainSun, f};
    f = rest;
    // The left hand goes from the rung at y 219 up to the eye at y 189, and only that eye is
    // closed.
    f.handLeft = {{89, 189}, 0, -60.0};
    f.lidLeft = 1.0;
    f.lidRight = 0.1;
    f.look = {0.2, 0.2};
    f.mouth = Mouth::Flat;
    e[248] = {kRainSun, f};
    f = rest;
    f.lidLeft = f.lidRight = 1.0;
    e[249] = {kRainSun, f};
    f = rest;
    f.lidLeft = f.lidRight = 0.05;
    f.look = {0.0, 0.2};
    f.mouth = Mouth::Grin;
    e[250] = {kRainSun, f};
}

// Falling snow, the frog in a scarf at the bottom (173, 220; cut-outs 166 ... 179).
void FallingSnowStories(std::map<int, Entry>& e) {
    const FrogPose rest = InFallingSnow();
    e[173] = {kSnow, rest};
    e[220] = {kSnowSun, rest};
    // The idle frame (scenes 16 and 19 swap it with 173 or 220 four times a second): a breath, nothing more.
    FrogPose f = rest;
    f.breath = 1.0;
    e[167] = {kSnow, f};
    // A sway before the snowflake story (scene 18 plays 166, then 167).
    f = rest;
    f.lean = -3;
    f.lidLeft = f.lidRight = 0.3;
    e[166] = {kSnow, f};
    // Spots a snowflake, follows it down, catches it on the tongue.
    f = rest;
    f.flake = QPointF(76, 202);
    f.look = {0.8, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    e[168] = {kSnow, f};
    f.flake = QPointF(74, 214);
    f.look = {0.6, -0.8};
    f.mouth = Mouth::Open;
    e[169] = {kSnow, f};
    f.flake = QPointF(72, 220);
    f.tongue = QPointF(72, 221);
    e[170] = {kSnow, f};
    f = rest;
    f.mouth = Mouth::Chew;
    f.happyEyes = true;
    e[171] = {kSnow, f};
    f = rest;
    f.lean = -2;
    f.mouth = Mouth::Grin;
    f.lidLeft = f.lidRight = 0.1;
    e[172] = {kSnow, f};
    // Hops to the ladder, climbs it to look at the snow, jumps back down.
    f = rest;
    f.squash = 0.86;
    Move(f, {2, 2});
    f.look = {1.0, -0.6};
    f.lidLeft = f.lidRight = 0.0;
    e[174] = {kSnow, f};
    f = InFallingSnow();
    f.body = {84, 234};
    f.lean = 14;
    f.squash = 1.1;
    f.handLeft = {{92, 219}, 0, -40.0};
    f.handRight = {{101, 224}, 0, -20.0};
    f.footLeft = {{66, 250}, 0, 150.0};
    f.footRight = {{76, 255}, 0, 120.0};
    f.look = {1.0, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    e[175] = {kSnow, f};
    f = InFallingSnow();
    f.body = {94, 218};
    f.handLeft = {{84, 196.5}, 0, 80.0};
    f.handRight = {{99, 196.5}, 0, 100.0};
    f.footLeft = {{90, 240.5}, 0, 110.0};
    f.footRight = {{106, 240.5}, 0, 70.0};
    f.look = {0.0, -1.0};
    e[176] = {kSnow, f};
    f = InFallingSnow();
    f.body = {85, 176};
    f.handLeft = {{74, 152.5}, 0, 80.0};
    f.handRight = {{89, 152.5}, 0, 100.0};
    f.footLeft = {{80, 196.5}, 0, 110.0};
    f.footRight = {{98, 196.5}, 0, 70.0};
    f.look = {-0.3, -1.0};
    f.mouth = Mouth::Ooh;
    f.lidLeft = f.lidRight = 0.0;
    e[177] = {kSnow, f};
    f = InFallingSnow();
    f.body = {68, 228};
    f.lean = -12;
    f.squash = 1.08;
    f.handLeft = {{52, 210}, 0, -120.0};
    f.handRight = {{78, 212}, 0, -60.0};
    f.footLeft = {{58, 246}, 0, 120.0};
    f.footRight = {{74, 248}, 0, 60.0};
    f.happyEyes = true;
    f.mouth = Mouth::Grin;
    e[178] = {kSnow, f};
    f = rest;
    f.squash = 0.82;
    f.body += QPointF(0, 2.5);
    f.sparkles = {{40, 264}, {84, 264}, {46, 259}, {79, 258}};
    f.lidLeft = f.lidRight = 0.6;
    f.mouth = Mouth::Grin;
    e[179] = {kSnow, f};
}

// Rain and snow, the frog in a rain hat at the bottom (230; cut-outs 231 ... 237, 251 ... 257).
void SleetStories(std::map<int, Entry>& e) {
    const FrogPose rest = InSleet();
    e[230] = {kSleet, rest};
    FrogPose f = rest;
    // The resting drop, 7 lower than in 230: alternating the two makes it fall from y 240 to 247.
    f.drops = {{53, 247}};
    e[234] = {kSleet, f};
    // Stamps in the slush.
    f = rest;
    f.footLeft = {{46, 256}, 0, 170.0};
    f.lean = 4;
    f.look = {-0.4, 0.6};
    // The foot is only lifted sideways here, so the resting drop is cleared; the splash follows in
    // the next picture.
    f.drops = {};
    e[231] = {kSleet, f};
    f = rest;
    f.mouth = Mouth::Grin;
    f.drops = {{38, 258}, {50, 252}, {44, 248}};
    e[232] = {kSleet, f};
    f = rest;
    // The mirror of 231: the feet reach 16 to either side of the body at x 62, to 46 and to 78,
    // and lean and look change sign.
    f.footRight = {{78, 256}, 0, 10.0};
    f.lean = -4;
    f.look = {0.4, 0.6};
    f.drops = {};
    e[233] = {kSleet, f};
    f = rest;
    f.squash = 0.9;
    Move(f, {0, 1.5});
    f.mouth = Mouth::Grin;
    // Both feet land at once, so the slush splashes on both sides, around x 36 and x 88.
    f.drops = {{36, 254}, {88, 254}, {42, 244}, {84, 246}, {30, 262}};
    e[235] = {kSleet, f};
    f = rest;
    f.happyEyes = true;
    f.mouth = Mouth::Grin;
    f.drops = {{34, 262}, {90, 262}, {38, 252}};
    e[236] = {kSleet, f};
    f = rest;
    f.lean = 6;
    f.lidLeft = f.lidRight = 0.6;
    f.drops = {{42, 226}, {82, 224}, {40, 236}};
    e[237] = {kSleet, f};
    // Hops up and down to keep warm.
    f = rest;
    // The hop runs crouch (251), take-off (252), top (253), fall (254), landing (255), settling
    // (256) and rest (257).
    f.squash = 0.86;
    Move(f, {0, 2});
    f.drops = {};
    f.lidLeft = f.lidRight = 0.4;
    e[251] = {kSleet, f};
    f = InSleet();
    f.body = {63, 236};
    f.squash = 1.1;
    f.handLeft = {{50, 220}, 0, -120.0};
    f.handRight = {{76, 220}, 0, -60.0};
    f.footLeft = {{54, 254}, 0, 110.0};
    f.footRight = {{72, 254}, 0, 70.0};
    f.mouth = Mouth::Grin;
    f.drops = {};
    e[252] = {kSleet, f};
    f.body = {63, 226};
    // Move serves the limbs here: hands go from y 220 to 214 and feet from 254 to 248. The body
    // gets its own height from the next line, 224, which is 12 above 252.
    Move(f, {0, -6});
    f.body = {63, 224};
    f.happyEyes = true;
    e[253] = {kSleet, f};
    f = InSleet();
    f.body = {63, 240};
    f.squash = 1.05;
    f.handLeft = {{48, 234}, 0, -150.0};
    f.handRight = {{78, 234}, 0, -30.0};
    f.footLeft = {{54, 258}, 0, 110.0};
    f.footRight = {{72, 258}, 0, 70.0};
    f.look = {0.0, 0.8};
    f.lidLeft = f.lidRight = 0.0;
    f.drops = {};
    e[254] = {kSleet, f};
    f = rest;
    f.squash = 0.84;
    // As in the snow landing, the body sinks onto limbs that stay in place.
    f.body += QPointF(0, 2.5);
    f.drops = {{36, 258}, {88, 258}, {42, 250}, {82, 250}};
    f.lidLeft = f.lidRight = 0.7;
    e[255] = {kSleet, f};
    f = rest;
    f.squash = 0.93;
    Move(f, {0, 1});
    f.look = {0.0, 0.3};
    f.drops = {};
    e[256] = {kSleet, f};
    f = rest;
    // The resting drop is not cleared this time, so the picture leads straight back to 230.
    f.mouth = Mouth::Grin;
    f.lidLeft = f.lidRight = 0.1;
    f.look = {0.0, 0.2};
    e[257] = {kSleet, f};
}

// Sun and deep snow (258; cut-outs 259 ... 272).
void DeepSnowStories(std::map<int, Entry>& e) {
    const FrogPose rest = InDeepSnow();
    e[258] = {kSunAndSnow, rest};
    // Makes a snowball and throws it.
    FrogPose f = rest;
    f.handLeft = {{93, 259}, 0, 100.0};
    f.handRight = {{109, 259}, 0, 80.0};
    f.look = {0.0, 1.0};
    f.tilt = 0;
    Move(f, {0, 1.5});
    // Move also carried the hands down by 1.5; taking it back leaves them at y 259, the points set
    // above, while body and feet stay lowered.
    f.handLeft.end.ry() -= 1.5;
    f.handRight.end.ry() -= 1.5;
    e[259] = {kSunAndSnow, f};
    f = rest;
    f.handLeft = {{97, 255}, 0, 20.0};
    f.handRight = {{105, 255}, 0, 160.0};
    // The ball's centre is midway between the hands at x 97 and 105. Its second number grows from
    // 2.6 here to 3.6 in the next picture as the hands press it.
    f.snowball = Snowball{{101, 253}, 2.6};
    f.look = {0.0, 1.0};
    e[260] = {kSunAndSnow, f};
    f.handLeft = {{96, 249}, 0, 0.0};
    f.handRight = {{106, 249}, 0, 180.0};
    f.snowball = Snowball{{101, 247}, 3.6};
    f.look = {0.0, 0.8};
    f.mouth = Mouth::Grin;
    e[261] = {kSunAndSnow, f};
    f = rest;
    f.lean = 6;
    f.handRight = {{118, 232}, 0, -60.0};
    // The ball rides 4 above the raised right hand, so hand and ball have to be moved together
    // while it is held.
    f.snowball = Snowball{{119, 228}, 3.6};
    f.look = {-0.8, -0.8};
    f.lidLeft = f.lidRight = 0.0;
    f.mouth = Mouth::Flat;
    e[262] = {kSunAndSnow, f};
    f = rest;
    f.lean = -6;
    f.handRight = {{94, 229}, 0, -120.0};
    // The ball has left the hand at (94, 229) and flies up to the left, on to (77, 210) in 264.
    // Its second number falls from 3.6 through 3.4 to 3.0 on the way.
    f.snowball = Snowball{{86, 216}, 3.4};
    f.look = {-0.8, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    f.mouth = Mouth::Ooh;
    e[263] = {kSunAndSnow, f};
    f = rest;
    f.lean = -3;
    f.snowball = Snowball{{77, 210}, 3.0};
    f.look = {-1.0, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    e[264] = {kSunAndSnow, f};
    // The reset takes the ball out of the scene.
    f = rest;
    f.happyEyes = true;
    f.mouth = Mouth::Grin;
    e[265] = {kSunAndSnow, f};
    // Sneezes.
    f = rest;
    f.lidLeft = f.lidRight = 0.6;
    f.mouth = Mouth::Flat;
    f.look = {0.0, -0.6};
    e[266] = {kSunAndSnow, f};
    f.tilt = -10;
    // The head is drawn up to -15.5 for the breath and comes down to -12.5 in 268, so the sneeze
    // itself is a drop of 3 units.
    f.head = {0, -15.5};
    f.mouth = Mouth::Ooh;
    f.lidLeft = f.lidRight = 0.85;
    e[267] = {kSunAndSnow, f};
    f = rest;
    f.head = {0, -12.5};
    f.tilt = 4;
    f.lidLeft = f.lidRight = 1.0;
    f.mouth = Mouth::Wide;
    f.sparkles = {{90, 246}, {112, 246}, {84, 240}, {118, 242}, {96, 236}, {106, 235}};
    e[268] = {kSunAndSnow, f};
    f = rest;
    f.lidLeft = f.lidRight = 0.0;
    f.look = {0.0, 0.0};
    f.mouth = Mouth::Flat;
    f.sparkles = {{86, 252}, {117, 250}, {80, 244}};
    e[269] = {kSunAndSnow, f};
    f = rest;
    // The hands change sides, left at x 106 and right at x 96, which crosses the arms; the lean of
    // -3 and then 3 makes the shiver.
    f.handLeft = {{106, 246}, 0, 0.0};
    f.handRight = {{96, 246}, 0, 180.0};
    f.lean = -3;
    f.lidLeft = f.lidRight = 0.5;
    f.mouth = Mouth::Flat;
    e[270] = {kSunAndSnow, f};
    f.lean = 3;
    e[271] = {kSunAndSnow, f};
    f = rest;
    f.lidLeft = f.lidRight = 0.1;
    f.mouth = Mouth::Grin;
    f.look = {0.0, 0.2};
    e[272] = {kSunAndSnow, f};
}

// Sun: the frog at the top of the ladder, head over the lip (180, 205; cut-outs 181 ... 184).
void RimStories(std::map<int, Entry>& e) {
    const FrogPose rest = AtRim();
    e[180] = {kSunny, rest};
    e[205] = {kFair, rest};
    FrogPose f = rest;
    f.sac = 1.0;
    f.mouth = Mouth::Flat;
    f.lidLeft = f.lidRight = 0.45;
    e[181] = {kSunny, f};
    f = rest;
    f.tilt = -10;
    // The offset shifts 0.6 against the tilt and 0.6 down from the resting -14, which keeps the
    // tilted head off the tight cut-out border. 184 mirrors both signs. A changed tilt or offset
    // can also change the outline RegionOutline builds.
    f.head = {0.6, -13.4};
    f.look = {-1.0, -0.2};
    f.lidLeft = f.lidRight = 0.05;
    e[182] = {kSunny, f};
    f = rest;
    // Ducks 4 units behind the lip while the hands stay on it.
    f.head = {0, -10.0};
    f.look = {0.0, 0.3};
    f.lidLeft = f.lidRight = 0.35;
    e[183] = {kSunny, f};
    f = rest;
    f.tilt = 10;
    f.head = {-0.6, -13.4};
    f.winkLeft = true;
    // The left eye is handled by winkLeft, so only the right lid is set.
    f.lidRight = 0.05;
    f.look = {0.4, 0.1};
    f.mouth = Mouth::Grin;
    e[184] = {kSunny, f};
}

// No weather, and fetching the weather (187; cut-outs 188 ... 200).
void BottomStories(std::map<int, Entry>& e) {
    const FrogPose rest = AtTheBottom();
    e[187] = {kNoWeather, rest};
    FrogPose f = rest;
    f.sac = 0.35;
    f.lidLeft = f.lidRight = 0.4;
    e[188] = {kNoWeather, f};
    f.sac = 0.15;
    f.lidLeft = f.lidRight = 0.35;
    e[189] = {kNoWeather, f};
    // Pulls out a small radio, raises the antenna, listens, and the weather comes in.
    auto withRadio = [&rest](double antenna, int waves) {
        FrogPose r = rest;
        r.radio = Radio{antenna, waves, false};
        // Holding the box by its ends, clear of the grille and the dial.
        r.handLeft = {{89.5, 257}, 0, 30.0};
        r.handRight = {{108.5, 258}, 0, 150.0};
        r.lidLeft = r.lidRight = 0.05;
        return r;
    };
    f = withRadio(0.0, 0);
    f.look = {0.0, 1.0};
    e[190] = {kNoWeather, f};
    f = withRadio(0.45, 0);
    f.look = {0.5, -0.6};
    e[191] = {kNoWeather, f};
    f = withRadio(1.0, 0);
    f.look = {0.6, -1.0};
    e[192] = {kNoWeather, f};
    f = withRadio(1.0, 1);
    f.look = {0.6, -1.0};
    e[193] = {kNoWeather, f};
    f = withRadio(1.0, 2);
    f.look = {0.4, -1.0};
    f.tilt = 6;
    e[194] = {kNoWeather, f};
    f = withRadio(1.0, 3);
    f.look = {0.4, -1.0};
    f.tilt = 9;
    f.mouth = Mouth::Ooh;
    e[195] = {kNoWeather, f};
    f = withRadio(1.0, 3);
    f.radio->received = true;
    f.happyEyes = true;
    f.mouth = Mouth::Grin;
    e[196] = {kNoWeather, f};
    f = withRadio(1.0, 2);
    f.radio->received = true;
    f.look = {-0.2, -1.0};
    f.mouth = Mouth::Grin;
    e[197] = {kNoWeather, f};
    f = withRadio(0.5, 0);
    f.look = {0.0, 0.8};
    e[198] = {kNoWeather, f};
    f = withRadio(0.0, 0);
    f.look = {0.0, 0.6};
    f.lidLeft = f.lidRight = 0.25;
    e[199] = {kNoWeather, f};
    f = rest;
    f.sac = 0.2;
    f.lidLeft = f.lidRight = 0.3;
    e[200] = {kNoWeather, f};
}

// Fog: the frog in the middle of the ladder peers through it (214; cut-outs 215 ... 218).
void FogStories(std::map<int, Entry>& e) {
    FrogPose rest = MidLadder();
    rest.look = {-0.4, 0.0};
    rest.lidLeft = rest.lidRight = 0.35;
    e[214] = {kFog, rest};
    FrogPose f = rest;
    f.tilt = -9;
    f.look = {-1.0, 0.0};
    f.lidLeft = f.lidRight = 0.1;
    e[215] = {kFog, f};
    f.tilt = 9;
    f.look = {1.0, 0.0};
    e[216] = {kFog, f};
    f = rest;
    f.handLeft = {{78, 158}, 0, -30.0};
    f.lidLeft = 1.0;
    f.lidRight = 0.2;
    f.mouth = Mouth::Flat;
    e[217] = {kFog, f};
    f = rest;
    f.handRight = {{110, 160}, 0, -30.0};
    f.mouth = Mouth::Ooh;
    f.look = {1.0, -0.2};
    f.lidLeft = f.lidRight = 0.1;  // as 215 and 216: wide-open eyes would shine through the fog
    e[218] = {kFog, f};
}

// Clouds: the frog in the middle of the ladder (223, 229; head cut-outs 224 ... 226).
void CloudStories(std::map<int, Entry>& e) {
    const FrogPose rest = MidLadder();
    e[223] = {kCloudOverSun, rest};
    e[229] = {kCloudy, rest};
    // These cut-outs hold the head only, so just the head and face change; a moved hand or foot
    // would be cut off at their border.
    FrogPose f = rest;
    f.lidLeft = f.lidRight = 1.0;
    e[224] = {kCloudOverSun, f};
    f = rest;
    f.look = {0.0, -1.0};
    f.lidLeft = f.lidRight = 0.0;
    f.mouth = Mouth::Ooh;
    e[225] = {kCloudOverSun, f};
    f = rest;
    f.tilt = 3;
    f.look = {0.1, 0.3};
    f.mouth = Mouth::Grin;
    f.lidLeft = f.lidRight = 0.05;
    e[226] = {kCloudOverSun, f};
}

// No id is set by two stories, so the order of the calls does not matter. If two did set the same
// id, the later call would win without any notice.
std::map<int, Entry> BuildEntries() {
    std::map<int, Entry> e;
    UmbrellaStories(e);
    LowerRungStories(e);
    FallingSnowStories(e);
    SleetStories(e);
    DeepSnowStories(e);
    RimStories(e);
    BottomStories(e);
    FogStories(e);
    CloudStories(e);
    return e;
}

// The table is built on the first call and only read afterwards. C++ guards the initialisation of
// a local static, so threads may call this at the same time, and the reference stays valid while
// the program runs.
const std::map<int, Entry>& Entries() {
    static const std::map<int, Entry> entries = BuildEntries();
    return entries;
}

// The rectangle of a picture in the scene: where the table draws it, with the size of its group.
std::optional<QRect> CropOf(int id) {
    // The first frame that names the picture decides, in table order; a picture drawn at several
    // places gets the position of the first.
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& frame : scene.frames) {
            if (frame.picture != id) continue;
            const QSize cut = CutOutSize(id);
            // Without a cut-out size it is a full picture: it takes the whole scene and the
            // frame's own position is not used.
            if (!cut.isValid()) return QRect(0, 0, kWidth, kHeight);
            return QRect(QPoint(frame.x, frame.y), cut);
        }
    }
    return std::nullopt;
}

Sky RegionSky(int region) {
    switch (region) {
        case 108:
        case 110:
        case 111:
        case 112:
            return Sky::Sun;
        case 115:
        case 119:
        case 120:
        case 121:
            return Sky::SunSmallClouds;
        case 116:
            return Sky::LargeCloudWithSun;
        case 117:
            return Sky::CloudOverSun;
        case 118:
            return Sky::Clouds;
        case 140:
            return Sky::LargeCloud;
        default:
            return Sky::None;
    }
}

}  // namespace

// A default QSize is -1 x -1 and so invalid, which is how CropOf recognises a full picture.
QSize CutOutSize(int id) {
    const scene_table::PictureSize size = scene_table::CutOutSizeOf(id);
    return size.IsValid() ? QSize(size.width, size.height) : QSize();
}

// The set removes pictures that several frames share and puts the ids in ascending order.
std::vector<int> ScenePictureIds() {
    std::set<int> ids;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        for (const scene_table::FrameSpec& frame : scene.frames) ids.insert(frame.picture);
    }
    return {ids.begin(), ids.end()};
}

// Scenes of the same region yield one id, again in ascending order.
std::vector<int> RegionIds() {
    std::set<int> ids;
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) ids.insert(scene.region);
    return {ids.begin(), ids.end()};
}

std::optional<PictureArt> PictureArtOf(int id) {
    const auto crop = CropOf(id);
    const auto it = Entries().find(id);
    // Either side can lack the id: a picture named by the table without a pose here, or a pose
    // whose picture no scene draws. Both give nullopt.
    if (!crop || it == Entries().end()) return std::nullopt;
    return PictureArt{id, SceneArt{it->second.weather, it->second.frog}, *crop};
}

QPainterPath RegionOutline(int regionId) {
    SceneArt art;
    art.weather.sky = RegionSky(regionId);
    art.weather.fog = regionId == 123;
    QPainterPath outline = SceneOutline(art);
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        if (scene.region != regionId) continue;
        for (const scene_table::FrameSpec& frame : scene.frames) {
            const auto picture = PictureArtOf(frame.picture);
            if (picture && picture->art.frog.atRim)
                outline = outline.united(FrogHeadOutline(picture->art.frog));
        }
    }
    QPainterPath window;
    window.addRect(QRectF(0, 0, kWidth, kHeight));
    return outline.intersected(window).simplified();
}

}  // namespace artgen
