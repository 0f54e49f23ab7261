// The two colour maps of the settings pickers, computed rather than drawn so that their axes are
// exact. Shared by the image tool and the tests that check it.
#pragma once

#include <QColor>

namespace colormaps {

// u and v run from -1 (left, bottom) to +1 (right, top).

// White-balance shift: red shift -9..+9 left to right, blue shift -9..+9 bottom to top, grey in
// the centre.
inline QColor WhiteBalanceShift(double u, double v) {
    return QColor::fromRgbF(0.5 + 0.45 * u, 0.5, 0.5 + 0.45 * v);
}

// Monochrome toning: magenta to green left to right, warm to cool bottom to top.
inline QColor MonochromeTone(double u, double v) {
    return QColor::fromRgbF(0.5 - 0.22 * u - 0.2 * v, 0.5 + 0.25 * u, 0.5 - 0.22 * u + 0.2 * v);
}

} // namespace colormaps
