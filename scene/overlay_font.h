// A font described the way the overlay texts have always described theirs (a LOGFONT: a height that is a
// character height when negative and a cell height when positive, a weight, a face) and the Qt font made
// from it, made again on its first use after a field changes. Faces the machine lacks ("Verdana") are
// substituted by fontconfig. Owned by its CTextOverlay; user-interface thread.
#pragma once

#include <QFont>
#include <QString>

/// The fields of a LOGFONT. Qt honours the height, weight, italic, underline and strike-out flags and the
/// face; the others are kept as given but change nothing on this platform (the pitch-and-family field in
/// particular: handing its "roman" family to fontconfig would turn the Verdana substitute into a serif).
struct OverlayLogFont {
    int height = -12;  // < 0: character (em) height in pixels; > 0: cell height (ascent + descent)
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;  // ANSI
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 2;            // proof
    int pitchAndFamily = 0x12;  // variable pitch, roman family
    QString faceName = QStringLiteral("Times New Roman");
};

class COverlayFont {
public:
    /// Made from the initial OverlayLogFont.
    COverlayFont();

    /// Copies `face` into the description and re-makes the font; returns the new face.
    QString SetFaceName(const QString& face);
    /// Sets the height (see OverlayLogFont::height); returns the previous one.
    int SetHeight(int height);
    /// Sets the weight (400 regular, 700 bold); returns the previous one.
    int SetWeight(int weight);
    /// Weight 700 when set, else 400; returns whether the previous weight was 500 or more.
    bool SetBold(bool bold);

    const OverlayLogFont& LogFont() const { return logFont_; }
    /// The Qt font, made on first use after a change: a cell height is measured with the face, and the first
    /// font a program measures loads the font database.
    const QFont& Font() const;
    /// Counts the changes, so that a layout measured with this font knows when it is out of date.
    int Revision() const { return revision_; }

private:
    void Changed();  // a field changed: a new revision, the Qt font made again on its next use

    OverlayLogFont logFont_;
    mutable QFont font_;
    mutable bool fontMade_ = false;
    int revision_ = 0;
};
