#include "tools/artgen/frog.h"

#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "tools/artgen/paint_kit.h"
#include "tools/artgen/sky.h"

namespace artgen {
namespace {

const QColor kSkin(92, 194, 62);
const QColor kSkinLight(168, 236, 104);
const QColor kSkinDark(44, 132, 40);
// Besides the edges, this colour draws the closed mouth lines, the happy eyes and the two dots
// above the mouth.
const QColor kOutline(22, 70, 26);
const QColor kBelly(246, 242, 206);
const QColor kStripe(70, 56, 34);
const QColor kStripeEdge(232, 232, 176);
const QColor kPad(196, 236, 120);

// Lengths of upper and lower limbs, and the widths they are drawn with.
constexpr double kArmUpper = 7.5, kArmLower = 8.0, kArmWidth = 4.4;
constexpr double kLegUpper = 11.0, kLegLower = 11.0, kThighWidth = 6.4, kShinWidth = 4.6;

// Since y grows downwards, positive angles turn clockwise on the picture: (1, 0) turned by 90
// degrees becomes (0, 1), which points down. Finger directions and limb bends rely on this.
QPointF Rotate(QPointF v, double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a)};
}

double Length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

double AngleOf(QPointF v) {
    return qRadiansToDegrees(std::atan2(v.y(), v.x()));
}

// `size` is kept beside the transforms because pen widths are not mapped by them; drawing code
// maps a path first and multiplies its stroke width by `size` separately.
struct Frames {
    QTransform body;  // local body coordinates to picture
    QTransform head;  // local head coordinates to picture
    double size;
};

// QTransform applies the last call first, so a local point is scaled, then rotated, then moved.
// The head's origin goes through the body transform, so leaning or squashing the body carries the
// head along, and `tilt` adds to the lean. With size 1.18, no lean and squash 1, a head at (0,
// -14) sits 16.52 above the body.
Frames FramesOf(const FrogPose& pose) {
    Frames f;
    f.size = pose.size;
    f.body.translate(pose.body.x(), pose.body.y());
    f.body.rotate(pose.lean);
    f.body.scale(pose.size, pose.size * pose.squash);
    const QPointF headAt = f.body.map(pose.head);
    f.head.translate(headAt.x(), headAt.y());
    f.head.rotate(pose.lean + pose.tilt);
    f.head.scale(pose.size, pose.size * pose.squash);
    return f;
}

// The elbow (or knee) of a two-part limb from root to end; a limb too short for the distance is stretched.
// Without an explicit bend, knees point up (a frog's folded legs) and elbows away from the body.
QPointF Joint(QPointF root, QPointF end, double a, double b, double bend, QPointF awayFrom, bool knee) {
    const QPointF d = end - root;
    const double dist = Length(d);
    // Root and end coincide, so there is no direction to divide by; the joint is put straight
    // below the root.
    if (dist < 1e-6) return root + QPointF(0, a);
    // Out of reach, or within 0.05 of it: the joint goes on the straight line, at the upper part's
    // share of the length. For an arm that is 7.5 / 15.5, just under half way.
    if (dist >= a + b - 0.05) return root + d * (a / (a + b));
    // Law of cosines for the angle at the root: parts of 7.5 and 8 spanning 12 give 136.25 / 180 =
    // 0.757, about 41 degrees. The clamp covers ends that are too close to form a triangle; a span
    // of 0.1 would give about -5.2, which acos cannot take.
    const double cosA = std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0, 1.0);
    const double A = qRadiansToDegrees(std::acos(cosA));
    const QPointF u = d / dist;
    // The two mirror-image solutions. A positive bend picks the clockwise one, a negative bend the
    // other, and zero leaves the choice to the rules below, where a tie goes to `one`.
    const QPointF one = root + Rotate(u, A) * a, other = root + Rotate(u, -A) * a;
    if (bend > 0) return one;
    if (bend < 0) return other;
    // The smaller y is the higher point on the picture.
    if (knee) return one.y() <= other.y() ? one : other;
    return std::abs(one.x() - awayFrom.x()) >= std::abs(other.x() - awayFrom.x()) ? one : other;
}

void DrawDigits(QPainter& p, QPointF at, double direction, double spread, double length, int count,
                double size, double width) {
    QPainterPath toes;
    std::vector<QPointF> tips;
    for (int i = 0; i < count; ++i) {
        const double a = direction + spread * (count == 1 ? 0.0 : (i / double(count - 1) - 0.5) * 2.0);
        const QPointF tip = at + Rotate(QPointF(length * size, 0), a);
        toes.moveTo(at);
        toes.lineTo(tip);
        tips.push_back(tip);
    }
    StrokeLine(p, toes, kOutline, (width + 1.3) * size);
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    for (const QPointF& t : tips) p.drawEllipse(t, 1.75 * size, 1.75 * size);
    StrokeLine(p, toes, kSkin, width * size);
    p.setBrush(kPad);
    for (const QPointF& t : tips) p.drawEllipse(t, 1.1 * size, 1.1 * size);
}

void DrawLimb(QPainter& p, QPointF root, const Limb& limb, double upper, double lower, double wUpper,
              double wLower, double size, QPointF bodyCentre, bool foot) {
    const QPointF joint = Joint(root, limb.end, upper * size, lower * size, limb.bend, bodyCentre, foot);
    QPainterPath top, bottom;
    top.moveTo(root);
    top.lineTo(joint);
    bottom.moveTo(joint);
    bottom.lineTo(limb.end);
    StrokeLine(p, top, kOutline, (wUpper + 1.6) * size);
    StrokeLine(p, bottom, kOutline, (wLower + 1.6) * size);
    StrokeLine(p, top, kSkin, wUpper * size);
    StrokeLine(p, bottom, kSkin, wLower * size);
    // Light along the upper side of the limb.
    QPainterPath shine;
    const QPointF n =
        Rotate((joint - root) / std::max(1e-6, Length(joint - root)), -90) * (wUpper * 0.22 * size);
    shine.moveTo(root + n);
    shine.lineTo(joint + n);
    StrokeLine(p, shine, WithAlpha(kSkinLight, 0.8), 1.1 * size);
    const double along = AngleOf(limb.end - joint);
    const double direction = limb.fingers.value_or(along);
    if (foot) {
        DrawDigits(p, limb.end, direction, 32, 4.2, 4, size, 1.5);
    } else {
        DrawDigits(p, limb.end, direction, 38, 2.9, 4, size, 1.35);
    }
}

// The outline in head units, with the origin at the centre of the main ellipse: 29.2 wide and from
// -12.5 to 9.3 in height. The two bumps share their centres (±8.4, -6.3) with the DrawEye calls,
// so both must move together. Uniting the shapes removes the inner edges that would otherwise be
// stroked.
QPainterPath HeadShape() {
    QPainterPath head = Ellipse(QPointF(0, 0), 14, 9.3);
    head = head.united(Circle(QPointF(-8.4, -6.3), 6.2)).united(Circle(QPointF(8.4, -6.3), 6.2));
    return head.simplified();
}

// The curve in head units for a closed mouth. A cubic whose two control points share a height sags
// three quarters of the way to them, so Flat dips to 3.2, Grin to 5.05 and the default to 4.35.
// DrawFrog paints its open mouths itself; DrawFrogHead passes every mouth here, so those take the
// default curve.
QPainterPath MouthLine(Mouth mouth) {
    QPainterPath m;
    switch (mouth) {
        case Mouth::Flat:
            m.moveTo(-11, 2.6);
            m.cubicTo(-4, 3.4, 4, 3.4, 11, 2.6);
            break;
        case Mouth::Grin:
            m.moveTo(-12, 1.0);
            m.cubicTo(-6, 6.4, 6, 6.4, 12, 1.0);
            break;
        default:
            m.moveTo(-11.5, 1.8);
            m.cubicTo(-5, 5.2, 5, 5.2, 11.5, 1.8);
            break;
    }
    return m;
}

void DrawEye(QPainter& p, const QTransform& head, QPointF c, double lid, bool happy, QPointF look) {
    const QPointF centre = head.map(c);
    // Length of the mapped x axis. FramesOf puts the squash into y alone, so this is the plain
    // size and the eye stays round on a squashed head.
    const double s = std::hypot(head.m11(), head.m12());  // the head's scale
    const double r = 4.8 * s;
    // A happy eye is just an upward arc; lid and look play no part.
    if (happy) {
        QPainterPath arc;
        arc.moveTo(head.map(c + QPointF(-3.4, 0.6)));
        arc.quadTo(head.map(c + QPointF(0, -3.2)), head.map(c + QPointF(3.4, 0.6)));
        StrokeLine(p, arc, kOutline, 1.5 * s);
        return;
    }
    QRadialGradient iris(centre + QPointF(-1.2, -1.4) * s, r * 1.2);
    iris.setColorAt(0, QColor(255, 236, 140));
    iris.setColorAt(0.55, QColor(236, 178, 40));
    iris.setColorAt(1, QColor(176, 112, 16));
    FillOutlined(p, Circle(centre, r), iris, kOutline, 1.0 * s);
    // A look of 1 to the side moves the pupil 1.5 units; with its half width of 2.7 it reaches
    // 4.2, inside the 4.4 clip. The shift follows the picture's axes, while the pupil's own shape
    // turns with the head below.
    const QPointF pupil = centre + QPointF(look.x() * 1.5, look.y() * 1.2) * s;
    p.save();
    // The clip has to be set before the translate and rotate, because a clip path is read in the
    // coordinates in force at that moment.
    p.setClipPath(Circle(centre, r - 0.4 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 16, 14));
    p.translate(pupil);
    p.rotate(std::atan2(head.m12(), head.m11()) * 180 / M_PI);
    p.drawEllipse(QPointF(0, 0), 2.7 * s, 1.45 * s);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(Qt::white, 0.95));
    p.drawEllipse(centre + QPointF(-1.6, -1.7) * s, 1.05 * s, 1.05 * s);
    if (lid > 0.02) {
        // The upper lid comes down over the eye, in skin colour with a dark edge.
        p.save();
        p.setClipPath(Circle(centre, r + 0.2 * s));
        // Height of the lid's edge relative to the eye's centre, from -r when open to r when shut.
        // At scale 1 a lid of 0.12 gives -4.8 + 9.6 * 0.12 = -3.65. Values above 1 count as shut.
        const double edge = -r + 2 * r * std::min(lid, 1.0);
        QPainterPath cover;
        cover.addRect(QRectF(-r - 1, -r - 1, 2 * r + 2, edge + r + 1));
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(std::atan2(head.m12(), head.m11()) * 180 / M_PI);
        p.setBrush(VerticalGradient(centre.y() - r, centre.y() + edge, kSkinLight, kSkin));
        p.drawPath(t.map(cover));
        QPainterPath line;
        line.moveTo(-r, edge);
        line.quadTo(0, edge + 1.2 * s, r, edge);
        StrokeLine(p, t.map(line), kOutline, 0.9 * s);
        p.restore();
        // The lid has painted over the eye's rim, so the rim is stroked again, after restore() so
        // that the lid's clip does not narrow it.
        StrokeLine(p, Circle(centre, r), kOutline, 1.0 * s);
    }
}

// Works in umbrella units with the hand as origin and the shaft running up towards negative y, so
// a tilt swings the whole umbrella about the hand. Height and rim follow from `length` and
// `halfWidth`; the factor 0.62 has to agree with UmbrellaEdge.
void DrawUmbrella(QPainter& p, const Umbrella& u, QPointF hand, double size) {
    QTransform t;
    t.translate(hand.x(), hand.y());
    t.rotate(u.tilt);
    t.scale(size, size);
    const double L = u.length, W = u.halfWidth, H = W * 0.62;  // as UmbrellaEdge
    // Shaft and hook.
    QPainterPath shaft;
    shaft.moveTo(0, 6);
    shaft.lineTo(0, -L + 2);
    QPainterPath hook;
    hook.moveTo(0, 5);
    hook.quadTo(0, 10, -3.5, 10);
    hook.quadTo(-6, 10, -6, 7);
    StrokeLine(p, t.map(shaft), QColor(34, 30, 36), 2.8 * size);
    StrokeLine(p, t.map(shaft), QColor(120, 116, 130), 1.1 * size);
    StrokeLine(p, t.map(hook), QColor(60, 40, 30), 2.8 * size);
    StrokeLine(p, t.map(hook), QColor(190, 60, 40), 1.5 * size);

    // Canopy: a dome with a scalloped edge, in panels that move round as it twirls.
    const double top = -L, rim = -L + H;
    const int panels = 6;
    QPainterPath dome;
    dome.moveTo(-W, rim);
    // With the controls a third of H above the top, the curve's highest point comes out exactly at
    // `top`, because a cubic covers three quarters of the way: 0.25 * (top + H) + 0.75 * (top - H
    // / 3) = top.
    dome.cubicTo(-W, top - H / 3, W, top - H / 3, W, rim);
    // Runs back from the right end to the left, one arch per panel, so the path finishes where it
    // began. Each arch rises 0.11 H at its middle, half way to its control point.
    for (int i = panels; i > 0; --i) {
        const double x0 = -W + 2 * W * i / panels, x1 = -W + 2 * W * (i - 1) / panels;
        dome.quadTo((x0 + x1) / 2, rim - H * 0.22, x1, rim);
    }
    dome.closeSubpath();
    const QPainterPath canopy = t.map(dome);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 52, 46));
    p.drawPath(canopy);
    p.setClipPath(canopy);
    // Stripes of a turning dome: panel edges at equal angles, seen from the side.
    for (int i = 0; i < panels * 2; ++i) {
        if (i % 2 == 1) continue;
        // Twelve panels of 30 degrees go round the dome, and `twirl` counts in panels, so adding 2
        // gives the same picture again. Cosine gives the sideways position and the sine of the
        // panel's middle tells near from far: with twirl 0, panels 0, 2 and 4 are drawn while 6, 8
        // and 10 lie behind.
        const double a0 = (i + u.twirl) * M_PI / panels, a1 = (i + 1 + u.twirl) * M_PI / panels;
        const double c0 = std::cos(a0), c1 = std::cos(a1);
        if (std::sin((a0 + a1) / 2) < 0) continue;  // on the far side
        QPainterPath stripe;
        stripe.moveTo(0, top);
        // The stripes run 2 units past the rim; the canopy clip trims them to the scallops.
        stripe.quadTo(W * c0 * 1.05, top + H * 0.1, W * c0, rim + 2);
        stripe.lineTo(W * c1, rim + 2);
        stripe.quadTo(W * c1 * 1.05, top + H * 0.1, 0, top);
        p.setBrush(QColor(250, 244, 232));
        p.drawPath(t.map(stripe));
    }
    QRadialGradient shade(t.map(QPointF(-W * 0.3, top + H * 0.3)), W * 1.6 * size);
    shade.setColorAt(0, WithAlpha(Qt::white, 0.25));
    shade.setColorAt(1, WithAlpha(QColor(60, 0, 0), 0.3));
    p.setBrush(shade);
    p.drawPath(canopy);
    p.restore();
    // Stroked after restore(), since the canopy clip would cut away the outer half of the line.
    StrokeLine(p, canopy, QColor(110, 24, 24), 1.2 * size);
    // Ribs and the tip.
    QPainterPath tip;
    tip.moveTo(0, top);
    tip.lineTo(0, top - 4);
    StrokeLine(p, t.map(tip), QColor(60, 40, 30), 2.2 * size);
}

void DrawRadio(QPainter& p, const Radio& r, QPointF at, double size) {
    // A box radio held before the belly, its antenna pulled out to the upper right past the head. Everything
    // is drawn at least 2 px thick in dark colours on the pale glass: at real size the antenna, the signal
    // and the sun that comes in must read from across the room.
    const QRectF box(at.x() - 11 * size, at.y() - 7 * size, 22 * size, 14 * size);
    const QPointF foot(box.right() - 3 * size, box.top() + 0.5 * size);
    const double length = (6 + 38 * r.antenna) * size;
    const QPointF tip = foot + Rotate(QPointF(0, -length), 22);
    QPainterPath antenna;
    antenna.moveTo(foot);
    antenna.lineTo(tip);
    StrokeLine(p, antenna, QColor(36, 36, 46), 2.6 * size);
    StrokeLine(p, antenna, QColor(214, 218, 228), 1.0 * size);
    FillOutlined(p, Circle(tip, 2.1 * size), QColor(236, 56, 44), QColor(80, 20, 20), 0.8 * size);
    QPainterPath body;
    body.addRoundedRect(box, 3 * size, 3 * size);
    FillOutlined(p, body,
                 VerticalGradient(box.top(), box.bottom(), QColor(252, 156, 64), QColor(204, 90, 26)),
                 QColor(84, 36, 14), 1.2 * size);
    // The speaker grille on the left, the tuning dial on the right.
    QPainterPath grille;
    for (int i = 0; i < 4; ++i) {
        grille.moveTo(box.left() + 3.5 * size, box.top() + (3.5 + 2.4 * i) * size);
        grille.lineTo(box.left() + 11 * size, box.top() + (3.5 + 2.4 * i) * size);
    }
    StrokeLine(p, grille, QColor(100, 44, 16), 1.1 * size, Qt::FlatCap);
    FillOutlined(p, Circle(QPointF(box.right() - 5 * size, box.center().y() + 0.5 * size), 3.2 * size),
                 QColor(252, 234, 186), QColor(100, 44, 16), 0.9 * size);
    for (int i = 0; i < r.waves; ++i) {
        const double rr = (5 + 4.5 * i) * size;
        QPainterPath arc;
        const QRectF around(tip.x() - rr, tip.y() - rr, 2 * rr, 2 * rr);
        arc.arcMoveTo(around, 45);
        arc.arcTo(around, 45, 90);
        StrokeLine(p, arc, QColor(18, 64, 160), 2.6 * size);
        StrokeLine(p, arc, QColor(130, 206, 255), 1.0 * size);
    }
    if (r.received) {
        // The weather has come in: a sun above the signal, drawn as the sky's sun is.
        DrawSun(p, tip + QPointF(-8, -30) * size, 7.0 * size, 12.0 * size);
    }
}

// The head's skin, the pale throat under the mouth and the stripe from the eye to the corner of the mouth
// (with its darker edge when `stripeEdges`: too fine for the icon's small heads); the outline is the
// caller's.
void DrawHeadSkin(QPainter& p, const Frames& f, const QPainterPath& head, double s, bool stripeEdges) {
    QRadialGradient headSkin(f.head.map(QPointF(-4, -6)), 20 * s);
    headSkin.setColorAt(0, kSkinLight);
    headSkin.setColorAt(0.55, kSkin);
    headSkin.setColorAt(1, kSkinDark);
    p.setPen(Qt::NoPen);
    p.setBrush(headSkin);
    p.drawPath(head);
    p.save();
    // The throat shape is drawn out to ±15 and down to 12, beyond the head, and this clip gives it
    // the head's edge. The stripes are trimmed by it as well.
    p.setClipPath(head);
    QPainterPath throat;
    throat.moveTo(-15, 3.2);
    throat.cubicTo(-5, 6.4, 5, 6.4, 15, 3.2);
    throat.lineTo(15, 12);
    throat.lineTo(-15, 12);
    throat.closeSubpath();
    p.setBrush(kBelly);
    p.drawPath(f.head.map(throat));
    for (double side : {-1.0, 1.0}) {
        QPainterPath stripe;
        stripe.moveTo(f.head.map(QPointF(side * 13.2, -5.0)));
        stripe.cubicTo(f.head.map(QPointF(side * 14.6, -1.5)), f.head.map(QPointF(side * 13.8, 1.5)),
                       f.head.map(QPointF(side * 11.8, 2.8)));
        StrokeLine(p, stripe, kStripe, 1.6 * s);
        // The lighter line is the same curve moved towards the middle of the face. The shift is
        // made in picture coordinates, hence the factor `s`.
        if (stripeEdges) StrokeLine(p, stripe.translated(-side * 1.1 * s, 0.3 * s), kStripeEdge, 0.7 * s);
    }
    p.restore();
}

// Laid out in body units so it leans with the body. The tail is painted before the band, which
// hides where it is attached. DrawFrog calls this before the arms and head, so they lie over the
// scarf.
void DrawScarf(QPainter& p, const Frames& f) {
    QPainterPath band;
    band.moveTo(-10.5, -5.5);
    band.cubicTo(-4, -2.2, 4, -2.2, 10.5, -5.5);
    band.lineTo(10.0, -1.6);
    band.cubicTo(4, 1.6, -4, 1.6, -10.0, -1.6);
    band.closeSubpath();
    QPainterPath tail;
    tail.moveTo(5.5, -1.0);
    tail.lineTo(9.5, 9.0);
    tail.lineTo(5.2, 9.6);
    tail.lineTo(2.6, 0.2);
    tail.closeSubpath();
    const QColor red(214, 40, 46), dark(110, 14, 20);
    FillOutlined(p, f.body.map(tail), red, dark, 0.9);
    FillOutlined(p, f.body.map(band), red, dark, 0.9);
    QPainterPath knit;
    // Gives knit lines at -7.5, -4.5 and so on up to 7.5; the bound of 7.6 leaves room for the
    // last one.
    for (double x = -7.5; x <= 7.6; x += 3) {
        knit.moveTo(f.body.map(QPointF(x, -3.6)));
        knit.lineTo(f.body.map(QPointF(x, -1.6)));
    }
    knit.moveTo(f.body.map(QPointF(6.1, 4.8)));
    knit.lineTo(f.body.map(QPointF(8.6, 4.5)));
    StrokeLine(p, knit, QColor(250, 210, 200), 0.7, Qt::FlatCap);
}

void DrawRainHat(QPainter& p, const Frames& f) {
    // A small yellow rain hat between the eyes, tipped back.
    QPainterPath brim = Ellipse(QPointF(0, -8.8), 9.4, 2.4);
    QPainterPath crown;
    crown.moveTo(-5.8, -9.0);
    crown.cubicTo(-5.6, -16.0, 5.6, -16.0, 5.8, -9.0);
    crown.closeSubpath();
    const QColor yellow(250, 210, 40), dark(130, 90, 10);
    FillOutlined(p, f.head.map(brim), yellow, dark, 0.9);
    FillOutlined(p, f.head.map(crown),
                 VerticalGradient(f.head.map(QPointF(0, -14)).y(), f.head.map(QPointF(0, -8)).y(),
                                  QColor(255, 236, 120), yellow),
                 dark, 0.9);
}

// The throat sac of a croak swells under the chin (at the rim: in front of the chin, over the lip).
void DrawSac(QPainter& p, const Frames& f, double k, bool atRim) {
    const double s = f.size;
    // `k` is how far the sac is blown up, and it moves down as it grows. At 1 the free sac is
    // centred at 10 with radii 10 and 6.7, reaching 16.7, well below the chin at 9.3. The rim
    // version stays small and ends at 9.1.
    const QPainterPath sac = atRim ? f.head.map(Ellipse(QPointF(0, 4.8 + 0.8 * k), 4 + 5 * k, 1.9 + 1.6 * k))
                                   : f.head.map(Ellipse(QPointF(0, 7.2 + 2.8 * k), 4 + 6 * k, 2.5 + 4.2 * k));
    QRadialGradient g(f.head.map(QPointF(-2, 5 + 2 * k)), (6 + 6 * k) * s);
    g.setColorAt(0, QColor(255, 255, 236));
    g.setColorAt(1, QColor(222, 222, 150));
    FillOutlined(p, sac, g, kOutline, 1.0 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(Qt::white, 0.85));
    p.drawEllipse(f.head.map(QPointF(-2.8 * k - 1, 6.4 + 1.2 * k)), 1.3 * s, 0.9 * s);
}

}  // namespace

// Gives the picture position of a lower corner of the canopy, with `side` -1 for the left and 1
// for the right. The transform and the rim height repeat those of DrawUmbrella, so a change to
// either belongs in both. With the hand at (100, 100), size 1, no tilt, length 40 and halfWidth
// 20, the right corner is at (120, 72.4).
QPointF UmbrellaEdge(const Umbrella& u, QPointF hand, double size, int side) {
    QTransform t;
    t.translate(hand.x(), hand.y());
    t.rotate(u.tilt);
    t.scale(size, size);
    return t.map(QPointF(side * u.halfWidth, -u.length + u.halfWidth * 0.62));
}

// The limb ends are absolute picture points laid out for size 1. Whoever later changes `body` or
// `size` must set them again, or the hands and feet stay where they were.
FrogPose SittingFrog(QPointF body) {
    FrogPose pose;
    pose.body = body;
    pose.handLeft = {body + QPointF(-6.5, 12.0), 0, 100.0};
    pose.handRight = {body + QPointF(6.5, 12.0), 0, 80.0};
    pose.footLeft = {body + QPointF(-15.5, 12.5), 0, 150.0};
    pose.footRight = {body + QPointF(15.5, 12.5), 0, 30.0};
    return pose;
}

// Covers the head with a small margin and a disc around each hand marked as over the rim. Body,
// umbrella, hat and sac are not included.
QPainterPath FrogHeadOutline(const FrogPose& pose) {
    const Frames f = FramesOf(pose);
    QPainterPath out = f.head.map(HeadShape());
    // A slack margin: the outline of a frog must hold its own dark edge.
    out = out.united(StrokeOf(out, 1.0));
    for (const Limb* limb : {&pose.handLeft, &pose.handRight}) {
        if (!limb->overRim) continue;
        out = out.united(Circle(limb->end, 4.6 * pose.size));
    }
    return out.simplified();
}

void DrawFrog(QPainter& p, const FrogPose& pose) {
    const Frames f = FramesOf(pose);
    const double s = pose.size;
    const QPointF centre = pose.body;

    if (pose.umbrella) DrawUmbrella(p, *pose.umbrella, pose.handRight.end, s);

    // Hind legs, folded beside the body.
    const QPointF hipL = f.body.map(QPointF(-6.5, 6.5)), hipR = f.body.map(QPointF(6.5, 6.5));
    if (!pose.footLeft.overRim)
        DrawLimb(p, hipL, pose.footLeft, kLegUpper, kLegLower, kThighWidth, kShinWidth, s, centre, true);
    if (!pose.footRight.overRim)
        DrawLimb(p, hipR, pose.footRight, kLegUpper, kLegLower, kThighWidth, kShinWidth, s, centre, true);

    // Body with its pale belly and the dark stripe along the flanks.
    const QPainterPath body =
        f.body.map(Ellipse(QPointF(0, 0), 11 + 0.8 * pose.breath, 12.5 + 0.3 * pose.breath));
    QRadialGradient skin(f.body.map(QPointF(-3, -5)), 16 * s);
    skin.setColorAt(0, kSkinLight);
    skin.setColorAt(0.6, kSkin);
    skin.setColorAt(1, kSkinDark);
    FillOutlined(p, body, skin, kOutline, 1.2 * s);
    p.save();
    p.setClipPath(body);
    FillOutlined(p,
                 f.body.map(Ellipse(QPointF(0, 3.5 - 0.3 * pose.breath), 6.8 + 0.9 * pose.breath,
                                    8.6 + 0.4 * pose.breath)),
                 kBelly, WithAlpha(kSkinDark, 0.6), 0.7 * s);
    for (double side : {-1.0, 1.0}) {
        QPainterPath stripe;
        stripe.moveTo(f.body.map(QPointF(side * 9.6, -8)));
        stripe.cubicTo(f.body.map(QPointF(side * 11.2, -2)), f.body.map(QPointF(side * 10.8, 5)),
                       f.body.map(QPointF(side * 7.5, 10.5)));
        StrokeLine(p, stripe, kStripe, 1.5 * s);
        StrokeLine(p, stripe.translated(-side * 1.2 * s, 0), kStripeEdge, 0.7 * s);
    }
    p.restore();
    if (pose.scarf) DrawScarf(p, f);

    // Front legs.
    const QPointF shoulderL = f.body.map(QPointF(-7.2, -5.5)), shoulderR = f.body.map(QPointF(7.2, -5.5));
    if (!pose.handLeft.overRim)
        DrawLimb(p, shoulderL, pose.handLeft, kArmUpper, kArmLower, kArmWidth, kArmWidth - 0.9, s, centre,
                 false);
    if (!pose.handRight.overRim)
        DrawLimb(p, shoulderR, pose.handRight, kArmUpper, kArmLower, kArmWidth, kArmWidth - 0.9, s, centre,
                 false);
    // The radio in front of the arms: the hands hold it by its ends, the whole box shows.
    if (pose.radio) DrawRadio(p, *pose.radio, f.body.map(QPointF(-2, 3.5)), s);

    // Head: skin, pale throat under the mouth, stripe from the eye to the corner of the mouth.
    const QPainterPath head = f.head.map(HeadShape());
    DrawHeadSkin(p, f, head, s, true);
    StrokeLine(p, head, kOutline, 1.2 * s);

    // Mouth.
    if (pose.mouth == Mouth::Open || pose.mouth == Mouth::Wide || pose.mouth == Mouth::Ooh ||
        pose.mouth == Mouth::Chew) {
        QPainterPath open;
        if (pose.mouth == Mouth::Ooh) {
            open = Ellipse(QPointF(0, 3.6), 2.6, 2.2);
        } else if (pose.mouth == Mouth::Chew) {
            open = Ellipse(QPointF(0, 3.4), 4.5, 1.2);
        } else {
            const double depth = pose.mouth == Mouth::Wide ? 7.5 : 4.8;
            open.moveTo(-10, 2.0);
            open.cubicTo(-5, 3.2, 5, 3.2, 10, 2.0);
            open.cubicTo(6, 2.4 + depth, -6, 2.4 + depth, -10, 2.0);
            open.closeSubpath();
        }
        FillOutlined(p, f.head.map(open), QColor(132, 30, 44), kOutline, 0.9 * s);
        if (pose.mouth == Mouth::Open || pose.mouth == Mouth::Wide) {
            p.save();
            p.setClipPath(f.head.map(open));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(236, 110, 130));
            p.drawPath(f.head.map(Ellipse(QPointF(0, 6.5), 5, 2.6)));
            p.restore();
        }
    } else {
        StrokeLine(p, f.head.map(MouthLine(pose.mouth)), kOutline, 1.1 * s);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    for (double side : {-1.0, 1.0}) p.drawEllipse(f.head.map(QPointF(side * 2.4, -2.6)), 0.6 * s, 0.6 * s);

    // Eyes.
    DrawEye(p, f.head, QPointF(-8.4, -6.3), pose.lidLeft, pose.happyEyes || pose.winkLeft, pose.look);
    DrawEye(p, f.head, QPointF(8.4, -6.3), pose.lidRight, pose.happyEyes, pose.look);
    if (pose.rainHat) DrawRainHat(p, f);

    if (pose.sac > 0 && !pose.atRim) DrawSac(p, f, pose.sac, false);
    if (pose.tongue) {
        const QPointF from = f.head.map(QPointF(0, 4.2));
        QPainterPath t;
        t.moveTo(from);
        t.lineTo(*pose.tongue);
        StrokeLine(p, t, QColor(150, 40, 60), 3.0 * s);
        StrokeLine(p, t, QColor(240, 112, 132), 1.8 * s);
        FillOutlined(p, Circle(*pose.tongue, 2.1 * s), QColor(240, 112, 132), QColor(150, 40, 60), 0.9 * s);
    }
    if (pose.snowball) {
        QRadialGradient g(pose.snowball->centre - QPointF(1, 1) * pose.snowball->radius * 0.4,
                          pose.snowball->radius * 1.3);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(190, 208, 236));
        FillOutlined(p, Circle(pose.snowball->centre, pose.snowball->radius), g, QColor(100, 120, 160), 0.9);
    }
    if (pose.flake) {
        FillOutlined(p, Circle(*pose.flake, 2.2), Qt::white, QColor(100, 120, 170), 0.7);
        QPainterPath star;
        for (int i = 0; i < 3; ++i) {
            const QPointF d = Rotate(QPointF(3.4, 0), 60.0 * i);
            star.moveTo(*pose.flake - d);
            star.lineTo(*pose.flake + d);
        }
        StrokeLine(p, star, QColor(255, 255, 255), 0.8);
    }
    for (const QPointF& d : pose.drops) {
        QPainterPath drop;
        drop.moveTo(d + QPointF(0, -2.4));
        drop.cubicTo(d + QPointF(1.8, 0), d + QPointF(1.4, 1.6), d + QPointF(0, 1.6));
        drop.cubicTo(d + QPointF(-1.4, 1.6), d + QPointF(-1.8, 0), d + QPointF(0, -2.4));
        FillOutlined(p, drop, QColor(190, 226, 255), QColor(40, 90, 160), 0.8);
    }
    for (const QPointF& d : pose.sparkles) {
        FillOutlined(p, Circle(d, 1.5), Qt::white, QColor(120, 140, 180), 0.6);
    }
}

// Call this after DrawFrog and after painting whatever the frog looks over. It uses the same pose,
// so the hands meet their hidden arms. `rimLine` is a y coordinate of the picture.
void DrawFrogOverRim(QPainter& p, const FrogPose& pose, double rimLine) {
    const Frames f = FramesOf(pose);
    const double s = pose.size;
    // Only the hand shows over the lip; the arm stays behind it.
    // Only the hand and forearm show over the lip; the rest of the arm stays behind it.
    for (const Limb* limb : {&pose.handLeft, &pose.handRight}) {
        if (!limb->overRim) continue;
        // The stub leans half a unit outwards and ends at least 3 units below the hand, or at the
        // rim line if that is lower. At size 1, with the hand at y 100, a rim line of 105 gives
        // 105 and one of 102 gives 103.
        const QPointF wrist(limb->end.x() + (limb->end.x() < pose.body.x() ? -1.0 : 1.0) * 0.5 * s,
                            std::max(limb->end.y() + 3.0 * s, rimLine));
        QPainterPath stub;
        stub.moveTo(wrist);
        stub.lineTo(limb->end);
        StrokeLine(p, stub, kOutline, (kArmWidth + 0.7) * s);
        StrokeLine(p, stub, kSkin, (kArmWidth - 0.9) * s);
        // With no joint computed here there is no forearm angle to follow, so the fingers hang
        // straight down by default.
        DrawDigits(p, limb->end, limb->fingers.value_or(90.0), 40, 3.1, 4, s, 1.4);
    }
    if (pose.sac > 0 && pose.atRim) DrawSac(p, f, pose.sac, true);
}

void DrawFrogHead(QPainter& p, QPointF centre, double width, const FrogPose& expression) {
    FrogPose pose = expression;
    pose.size = width / 30.0;
    pose.head = QPointF(0, 0);
    pose.body = centre;
    const Frames f = FramesOf(pose);
    const double s = pose.size;
    const QPainterPath head = f.head.map(HeadShape());
    DrawHeadSkin(p, f, head, s, false);
    StrokeLine(p, head, kOutline, std::max(1.0, 1.2 * s));
    StrokeLine(p, f.head.map(MouthLine(pose.mouth)), kOutline, std::max(0.9, 1.1 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    if (width >= 30) {
        for (double side : {-1.0, 1.0})
            p.drawEllipse(f.head.map(QPointF(side * 2.4, -2.6)), 0.6 * s, 0.6 * s);
    }
    DrawEye(p, f.head, QPointF(-8.4, -6.3), pose.lidLeft, pose.happyEyes, pose.look);
    DrawEye(p, f.head, QPointF(8.4, -6.3), pose.lidRight, pose.happyEyes, pose.look);
}

}  // namespace artgen
