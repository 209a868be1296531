/*
 * Prepares two fonts of one face that differ in weight.
 */
#include "scene/text_overlay.h"

CTextOverlay::CTextOverlay() {
    regular_.SetFaceName(QStringLiteral("Verdana"));
    bold_.SetFaceName(QStringLiteral("Verdana"));
    bold_.SetWeight(700);
}
