// The check that keeps cut-outs seamless: a cut-out is drawn whole over whatever full picture is on screen,
// so along its border it must equal every full picture it can land on (frame 0 of its scene, the group's
// start picture for scenes made only of cut-outs, every full picture before it in its scene). The generator
// runs it on its own renders and fails when it finds a seam. Pure functions; any thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace artgen {

/// The full pictures a cut-out can land on, by the scene table.
std::set<int> LandingPictures(int cutOut);

struct Seam {
    int cutOut;
    int full;
    int pixels;    ///< border pixels that differ
    QPoint first;  ///< the first of them, in picture coordinates
};

/// Every place where the border of a cut-out (its whole scene rendered, `crop` its rectangle) differs from
/// a full picture it lands on. `scene(id)` gives the whole-scene render of a picture.
std::vector<Seam> FindSeams(const std::function<QImage(int id)>& scene,
                            const std::function<QRect(int id)>& crop, const std::vector<int>& cutOuts);

}  // namespace artgen
