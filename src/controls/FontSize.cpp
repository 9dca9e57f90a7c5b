// A font's point size and its height in pixels on the display.
#include "controls/FontSize.h"

#include "afx/AfxDC.h"
#include "win/WinSystem.h"

#include <cstdlib>

namespace {

int DisplayPixelsPerInch()
{
    CDC dc;
    if (!dc.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr))
        return 96;
    return dc.GetDeviceCaps(LOGPIXELSY);
}

} // namespace

int FontHeightToPoints(int nHeight)
{
    return std::abs(::MulDiv(nHeight, 72, DisplayPixelsPerInch()));
}

int FontPointsToHeight(int nPoints)
{
    return -::MulDiv(nPoints, DisplayPixelsPerInch(), 72);
}
