// The tree frog: bright green, smooth, a dark stripe along its flanks, big golden eyes with level pupils,
// seen from the front. A pose says where the body, head, hands and feet are, where the eyes look, what the
// mouth does and what the frog holds (an umbrella, a radio, a snowball); DrawFrog paints it. The same
// drawing serves the scenes, the icon and the logo. Pure functions; any thread.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <vector>

namespace artgen {

enum class Mouth { Smile, Flat, Open, Wide, Ooh, Grin, Chew };

/// A hand or a foot: where it ends (picture coordinates), how the elbow or knee bends (+1, -1, or 0 for away
/// from the body), the direction the fingers point (degrees, 0 = right, 90 = down; nullopt = along the
/// limb), and whether it is drawn over the jar's lip rather than behind the glass.
struct Limb {
    QPointF end;
    double bend = 0;
    std::optional<double> fingers;
    bool overRim = false;
};

struct Umbrella {
    double tilt = 0;     ///< degrees, leaning to the right when positive
    double twirl = 0;    ///< turn of the canopy, in panels (0 ... 1 is one panel)
    double length = 74;  ///< from the hand to the top of the canopy
    double halfWidth = 40;
};

struct Radio {
    double antenna = 0;     ///< 0 folded ... 1 fully out
    int waves = 0;          ///< arcs of signal above the antenna
    bool received = false;  ///< a small sun pops up: the weather has arrived
};

struct Snowball {
    QPointF centre;
    double radius = 3;
};

struct FrogPose {
    QPointF body;           ///< centre of the body
    double lean = 0;        ///< degrees, the whole frog turns around the body centre
    double squash = 1;      ///< vertical scale of body and head (jumps, landings)
    double size = 1;        ///< 1 in the scenes
    double breath = 0;      ///< 0 ... 1: the chest fills, body and belly a little rounder (a calm idle frame)
    QPointF head{0, -14};   ///< head centre relative to the body (before lean)
    double tilt = 0;        ///< head tilt, degrees
    QPointF look;           ///< pupils, -1 ... 1 each way
    double lidLeft = 0.12;  ///< 0 open ... 1 closed
    double lidRight = 0.12;
    bool happyEyes = false;  ///< closed eyes drawn as smiling arcs
    bool winkLeft = false;   ///< only the left eye closed that way: a wink
    Mouth mouth = Mouth::Smile;
    double sac = 0;                 ///< the throat sac of a croak, 0 ... 1
    std::optional<QPointF> tongue;  ///< tip of the tongue
    Limb handLeft, handRight, footLeft, footRight;
    bool scarf = false;
    bool rainHat = false;
    std::optional<Umbrella> umbrella;  ///< in the right hand
    std::optional<Radio> radio;        ///< held in both hands
    std::optional<Snowball> snowball;
    std::vector<QPointF> drops;     ///< water shaken off or dripping
    std::vector<QPointF> sparkles;  ///< snow dust: a sneeze, a landing
    std::optional<QPointF> flake;   ///< a single snowflake the frog is after
    bool atRim = false;             ///< peeking over the lip: the throat sac swells in front of it
};

/// Where the edge of the umbrella's canopy ends on the left (side -1) or right (side 1), for an umbrella held
/// at `hand`: where the rain drips off it.
QPointF UmbrellaEdge(const Umbrella& umbrella, QPointF hand, double size, int side);

/// A sitting frog with its body centre at `body`: front feet before the belly, hind legs folded.
FrogPose SittingFrog(QPointF body);

/// Paints the frog except the limbs marked overRim.
void DrawFrog(QPainter& p, const FrogPose& pose);
/// Paints the hands marked overRim, their forearms rising from `rimLine`, and the throat sac of a frog at
/// the rim (after the jar's lip).
void DrawFrogOverRim(QPainter& p, const FrogPose& pose, double rimLine);

/// The head's outline (head, eye bumps) and the over-rim hands: what of the frog can stand out of the jar.
QPainterPath FrogHeadOutline(const FrogPose& pose);

/// The frog's head alone, filling a square of `side` px (the program icon).
void DrawFrogHead(QPainter& p, QPointF centre, double width, const FrogPose& expression);

}  // namespace artgen
