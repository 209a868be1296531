// The frog window's picture buttons (city weather, options, exit; up and pressed), the program icon (the
// frog's head, at every desktop icon size) and the About box logo (the word mark with the frog). The buttons
// are small brass plates set into the wooden base exactly where they sit, so their corners show the wood
// behind them. Pure functions; any thread.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace artgen {

struct ButtonBitmap {
    QString name;  ///< "STDWU", "STDWD", "OPTU", "OPTD", "OKU", "OKD"
    QImage image;  ///< 18 x 20
};

std::vector<ButtonBitmap> ButtonBitmaps();

inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The window's own icon (resource icon 128): the frog decodes it at every start and hands it to the window
// manager, which shows it at 16 ... 64 px (the desktop entry's icon comes from the installed sizes).
inline constexpr int kProgramIconSize = 128;

/// The icon at `size` x `size` px, transparent around the head.
QImage Icon(int size);

/// The About box logo, 250 x 66.
QImage Logo();

}  // namespace artgen
