// The data popup's pictures 273 ... 280, one per group of weather types: a calm light ground under the four
// text lines (x 10 ... 195, y 10 ... 86, dark blue), the weather motif faint at the right edge. Pure
// functions; any thread.
#pragma once

#include <QImage>

namespace artgen {

inline constexpr int kFirstPopup = 273;
inline constexpr int kLastPopup = 280;
inline constexpr int kPopupWidth = 213;
inline constexpr int kPopupHeight = 91;

/// The popup picture with this id (273 ... 280), 213 x 91.
QImage PopupPicture(int id);

}  // namespace artgen
