// The base of the texts drawn over pictures (the thermometer's and the data popup's): a regular and a bold
// Verdana font. Owned by the overlay's owner; user-interface thread.
#pragma once

#include "scene/overlay_font.h"

class CTextOverlay {
public:
    /// Both fonts get the face "Verdana"; the bold one weight 700.
    CTextOverlay();
    virtual ~CTextOverlay() = default;

    COverlayFont& RegularFont() { return regular_; }
    const COverlayFont& RegularFont() const { return regular_; }
    COverlayFont& BoldFont() { return bold_; }
    const COverlayFont& BoldFont() const { return bold_; }

private:
    COverlayFont regular_;
    COverlayFont bold_;
};
