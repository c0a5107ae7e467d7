#include "webview/DisplayScale.h"

#include <algorithm>
#include <cmath>

HelperScale splitDisplayScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        scale = 1.0;

    HelperScale split;
    // A little slack, so that 1.9999 from a rounded display setting still counts as 2.
    split.gdkScale = std::max (1, static_cast<int> (std::floor (scale + 0.01)));
    split.zoom = zoomFor (scale, split.gdkScale);
    return split;
}

double zoomFor (double scale, int gdkScale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        scale = 1.0;

    return scale / static_cast<double> (std::max (1, gdkScale));
}
