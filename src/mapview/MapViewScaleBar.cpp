// Readable steps of the map scale: the grid spacings of projected and latitude/longitude
// grids, the scale bar's length in the user's unit, and the scale bar itself, a bracket on
// the screen and a graduated bar with its caption on a printed page.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "geodesy/MagneticModel.h"
#include "geodesy/Units.h"
#include "mapview/MapGlobals.h"
#include "projections/Projection.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

#include <cmath>

namespace {
// Turns a map scale into round lengths by looking it up in tables of ascending thresholds.
// GetScaleBarLength gives one step both in metres and in the user's unit; DrawScaleBar converts
// the metres to pixels and labels the bar with the units, and on a printed page adds the text of
// GetScaleCaption. That caption asks GetGridSpacing for the grid it describes and
// GetScaleBarLength for the distance of the north lines. The grid methods follow the "Grid Lines"
// setting, the bar the "Distance" setting.
constexpr double kFoot = 0.3048;
constexpr double kStatuteMileFeet = 5280.0;
constexpr double kNauticalMileFeet = 6076.0;

// 0 means no grid and 3 the plain spacing; 1 and 2 make the grid coarser, 4 and 5 finer. Other
// values act like 3 in the switches below.
int GridDensity()
{
    return GetSettingInt(_T("Map"), _T("Grid Lines"), 3);
}

// The first length whose threshold r lies below, else the last.
struct Step
{
    // Exclusive: a value equal to the limit goes on to the next step. The tables must ascend,
    // because the first match wins. The two fields may be in different units.
    double dBelow;
    double dLength;
};
// When r lies below no threshold, the result is false and dLength keeps its value, so each caller
// has to supply its own fallback.
template <size_t N>
bool PickStep(const Step (&steps)[N], double r, double& dLength)
{
    for (const Step& step : steps) {
        if (r < step.dBelow) {
            dLength = step.dLength;
            return true;
        }
    }
    return false;
}

// Below 10 feet of r: inches and feet. The length in feet, the number and the unit.
bool ShortImperial(double dFeet, double& dLengthFeet, double& dNumber, CString& strUnit)
{
    // Thresholds in feet, lengths in inches: 0.6 feet lies below 2/3 and gives 4 inches, handed
    // back as 0.333 feet.
    static const Step kInches[] = {{0.5, 3}, {2.0 / 3.0, 4}, {1, 6}};
    static const Step kFeet[] = {{2, 1}, {4, 2}, {6, 3}, {10, 5}};
    double dLength = 0.0;
    if (PickStep(kInches, dFeet, dLength)) {
        dNumber = dLength;
        dLengthFeet = dLength / 12.0;
        strUnit = _T("in");
        return true;
    }
    if (PickStep(kFeet, dFeet, dLength)) {
        dNumber = dLengthFeet = dLength;
        strUnit = _T("ft");
        return true;
    }
    // From 10 feet on the outputs are untouched and the caller continues with its own tables.
    return false;
}
} // namespace

// The three outputs describe the same length: dStepMeters for measuring, dStepUnits with strUnit
// for the label. Units 4 and 5 are metric, 1 is nautical, 2 uses yards below a quarter mile, and
// the rest use feet and statute miles.
void CMapView::GetScaleBarLength(double dMetersPerPixel, double& dStepMeters, double& dStepUnits, CString& strUnit)
{
    // The bar aims at about 75 pixels. At 10 m per pixel r is 750 m, which picks the 500 m step, a
    // bar of 50 pixels.
    const double r = 75.0 * dMetersPerPixel;
    const int nUnit = GetSettingInt(_T("Units"), _T("Distance"), 0);
    if (nUnit == 4 || nUnit == 5) {
        // Thresholds in kilometres, lengths in metres. After the first entry, a length lies
        // between half of r and 1.25 times r.
        static const Step kMetric[] = {
            {0.0001, 0.05}, {0.0002, 0.1},  {0.0004, 0.2},   {0.0006, 0.3},   {0.001, 0.5}, {0.002, 1},
            {0.004, 2},     {0.006, 3},     {0.01, 5},       {0.02, 10},      {0.05, 25},   {0.1, 50},
            {0.2, 100},     {0.4, 200},     {1, 500},        {2, 1000},       {4, 2000},    {6, 3000},
            {10, 5000},     {20, 10000},    {40, 20000},     {60, 30000},     {100, 50000}, {200, 100000},
            {400, 200000},  {1000, 500000}, {2000, 1000000}, {4000, 2000000},
        };
        if (!PickStep(kMetric, r / 1000.0, dStepMeters))
            dStepMeters = 4000000.0;
        if (dStepMeters < 1.0) {
            dStepUnits = dStepMeters * 100.0;
            strUnit = _T("cm");
        } else if (dStepMeters < 1000.0) {
            dStepUnits = dStepMeters;
            strUnit = _T("m");
        } else {
            dStepUnits = dStepMeters / 1000.0;
            strUnit = _T("km");
        }
        return;
    }
    if (nUnit == 1) {
        // A nautical mile of 6076 feet, not of 1852 m.
        const double dMile = kNauticalMileFeet * kFoot;
        const double dFeet = r / kFoot;
        double dLengthFeet = 0.0;
        // Must come before the feet table, whose smallest length of 10 feet would be too long for
        // these scales.
        if (ShortImperial(dFeet, dLengthFeet, dStepUnits, strUnit)) {
            dStepMeters = dLengthFeet * kFoot;
            return;
        }
        static const Step kFeet[] = {{20, 10}, {50, 25}, {100, 50}, {200, 100}, {400, 200}, {500, 250}, {1000, 500}};
        if (PickStep(kFeet, dFeet, dLengthFeet)) {
            dStepUnits = dLengthFeet;
            dStepMeters = dLengthFeet * kFoot;
            strUnit = _T("ft");
            return;
        }
        static const Step kMiles[] = {{0.5, 0.25}, {1, 0.5},     {2, 1},      {4, 2},     {10, 5},
                                      {20, 10},    {50, 25},     {100, 50},   {200, 100}, {400, 200},
                                      {1000, 500}, {2000, 1000}, {4000, 2000}};
        double dMiles = 0.0;
        // The feet table ends below 1000 feet, which is 0.165 of this mile, so the first mile step
        // of 0.25 (1519 feet) follows directly on 500 feet.
        if (!PickStep(kMiles, r / dMile, dMiles))
            dMiles = 4000.0;
        dStepUnits = dMiles;
        dStepMeters = dMiles * dMile;
        strUnit = _T("n mi");
        return;
    }
    const double dFeet = r / kFoot;
    double dLengthFeet = 0.0;
    if (ShortImperial(dFeet, dLengthFeet, dStepUnits, strUnit)) {
        dStepMeters = dLengthFeet * kFoot;
        return;
    }
    // A quarter mile is 1320 feet or 440 yards. Both tables below stop short of that, so their
    // fallbacks are ordinary results: 900 feet are 300 yards and give 200 yards, and 600 feet give
    // 500 feet.
    if (dFeet < kStatuteMileFeet / 4.0) {
        if (nUnit == 2) {
            static const Step kYards[] = {{4, 2}, {10, 5}, {20, 10}, {50, 25}, {100, 50}, {200, 100}};
            double dYards = 0.0;
            if (!PickStep(kYards, dFeet / 3.0, dYards))
                dYards = 200.0;
            dStepUnits = dYards;
            dStepMeters = dYards * 3.0 * kFoot;
            strUnit = _T("yards");
        } else {
            static const Step kFeet[] = {{20, 10}, {50, 25}, {100, 50}, {200, 100}, {400, 200}, {500, 250}};
            if (!PickStep(kFeet, dFeet, dLengthFeet))
                dLengthFeet = 500.0;
            dStepUnits = dLengthFeet;
            dStepMeters = dLengthFeet * kFoot;
            strUnit = _T("ft");
        }
        return;
    }
    // The ratio is at least 0.25 here, so a bar in miles is never shorter than a quarter mile.
    static const Step kMiles[] = {{0.5, 0.25}, {1, 0.5},  {2, 1},     {4, 2},     {10, 5},     {20, 10},
                                  {50, 25},    {100, 50}, {200, 100}, {400, 200}, {1000, 500}, {2000, 1000}};
    double dMiles = 0.0;
    if (!PickStep(kMiles, dFeet / kStatuteMileFeet, dMiles))
        dMiles = 2000.0;
    dStepUnits = dMiles;
    dStepMeters = dMiles * kStatuteMileFeet * kFoot;
    strUnit = _T("mi");
}

// The result is in the unit of the argument, metres or feet alike, and 0 means that no grid is to
// be drawn.
double CMapView::GetGridSpacing(double dUnitsPerPixel)
{
    // Three decades above the scale; beyond the table one decade more for every decade.
    int p = -1;
    // For 2.5 units per pixel the limits 0.001, 0.01, 0.1 and 1 are passed, so p ends at 3 and the
    // spacing is 1000, or 400 pixels. Below 0.001 p stays at -1 and the spacing is 0.1.
    for (double dLimit = 0.001; dUnitsPerPixel >= dLimit; dLimit *= 10.0)
        ++p;
    double dSpacing = std::pow(10.0, p);
    const int d = GridDensity();
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    const CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    const auto* pUTM = dynamic_cast<const CProjectionUTM*>(pProjection);
    // In this case the spacing remains a power of ten and does not go below 1; density 1 gives no
    // grid here, just like 0.
    if (pFormat && pFormat->GetFormatCode() == LocationCode("utm") && pUTM && !pUTM->IsUTMStyle()) {
        switch (d) {
        case 0:
        case 1:
            return 0.0;
        case 2:
            dSpacing *= 10.0;
            break;
        case 4:
        case 5:
            dSpacing /= 10.0;
            break;
        default:
            break;
        }
        return dSpacing > 0.0 && dSpacing < 1.0 ? 1.0 : dSpacing;
    }
    // A plain spacing of 1000 becomes 5000, 2000, 1000, 500 or 200 for densities 1 to 5.
    switch (d) {
    case 0:
        return 0.0;
    case 1:
        return dSpacing * 5.0;
    case 2:
        return dSpacing * 2.0;
    case 4:
        return dSpacing / 2.0;
    case 5:
        return dSpacing / 5.0;
    default:
        return dSpacing;
    }
}

// Works with a level, an index into the spacing tables at the end: the extent in degrees picks it,
// the density shifts it, and a level outside the tables means no grid. bDecimal chooses steps that
// are round in decimal degrees instead of in minutes.
double CMapView::GetLatLonGridSpacing(double dDegrees, bool bDecimal)
{
    int nLevel = 0;
    if (dDegrees < 2.0) {
        static const double kDecimal[] = {0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.5};
        static const double kMinutes[] = {1.0 / 60, 2.0 / 60, 0.05, 5.0 / 60, 10.0 / 60, 0.25, 0.5, 1.0};
        const double* pLimits = bDecimal ? kDecimal : kMinutes;
        nLevel = 10;
        for (int i = 0; i < 8; ++i) {
            // With 0.03 degrees the decimal limits give level 5, a spacing of 0.1 degrees; the
            // minute limits give level 3, which is 0.05 degrees or 3 minutes.
            if (dDegrees < pLimits[i]) {
                nLevel = 2 + i;
                break;
            }
        }
    } else {
        static const Step kLevels[] = {{5, 11}, {10, 12}, {15, 13}, {30, 14}, {60, 15}};
        // Stays for 60 degrees and more. It is so far below zero that no density shift can bring
        // it back into the tables.
        double dLevel = -20.0;
        PickStep(kLevels, dDegrees, dLevel);
        nLevel = static_cast<int>(dLevel);
    }
    switch (GridDensity()) {
    case 0:
        nLevel = -20;
        break;
    case 1:
        nLevel += 2;
        break;
    case 2:
        nLevel += 1;
        break;
    case 4:
        // Can bring a grid into range: 40 degrees give level 15, which has no spacing, but density
        // 4 makes it 14, a spacing of 60 degrees.
        nLevel -= 1;
        break;
    case 5:
        nLevel -= 2;
        break;
    default:
        break;
    }
    static const double kDecimalSpacing[] = {0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60};
    static const double kMinuteSpacing[] = {1.0 / 120, 1.0 / 60, 2.0 / 60, 0.05, 5.0 / 60, 10.0 / 60, 0.25, 0.5,
                                            1,         2,        5,        10,   15,       30,        60};
    // Guards the index, as both tables hold 15 entries. The lowest level from the limits is 2, so
    // density 5 still reaches entry 0.
    if (nLevel < 0 || nLevel > 14)
        return 0.0;
    return bDecimal ? kDecimalSpacing[nLevel] : kMinuteSpacing[nLevel];
}

namespace {

// A text centred on (x, y) horizontally, and vertically on y or hanging from it, on white.
void WriteOnWhite(Gdiplus::Graphics* g, const Gdiplus::Font& font, const CString& strText, double x, double y,
                  bool bHanging)
{
    using namespace Gdiplus;
    // Measured with the same font and format as the drawing below, so that the white box fits the
    // text.
    RectF box;
    g->MeasureString(strText, strText.GetLength(), &font, PointF(0, 0), g_pTypographicFormat, &box);
    const PointF origin(static_cast<REAL>(x - box.Width / 2), static_cast<REAL>(bHanging ? y : y - box.Height / 2));
    box.X = origin.X;
    box.Y = origin.Y;
    SolidBrush white(Color(0xFFFFFFFF));
    // The background goes first, covering bar lines or map under the text.
    g->FillRectangle(&white, box);
    SolidBrush black(Color(0xFF000000));
    g->DrawString(strText, strText.GetLength(), &font, origin, g_pTypographicFormat, &black);
}

CString FormatNumber(double dValue)
{
    CString strText;
    strText.Format(_T("%g"), dValue);
    return strText;
}

} // namespace

// Joins up to three sentences: the scale, which is always there, then the coordinate grid and the
// magnetic north lines where they apply.
CString CMapView::GetScaleCaption(CCoordinateFormat* pFormat, double dScaleDenominator)
{
    CString strCaption;
    // Adding 0.5 before the cut rounds to the nearest whole number: 24999.6 becomes 25000.
    strCaption.Format(_T("Scale: 1 : %d."), static_cast<int>(dScaleDenominator + 0.5));
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    if (pProjection && pProjection->GetProjectionCode() != LocationCode("equi")) {
        const bool bFeet = pProjection->GetUnitCode() != 0;
        double dPerPixel = m_dMetersPerPixel * m_dDpiScale;
        // Converted before the call, because GetGridSpacing looks for a round number in whatever
        // unit it is given; a spacing found in metres would not be round in feet.
        if (bFeet)
            dPerPixel = MetersToFeet(dPerPixel);
        const double g = GetGridSpacing(dPerPixel);
        // A density without a grid returns 0, and then the caption must not mention one.
        if (g > 0.0) {
            CString strSpacing;
            // Spacings below 1 need their own form, since the cast to int would show them as 0:
            // 0.5 feet is written with a decimal, 0.5 m as 50 cm. From 1000 m on the text is in
            // kilometres.
            if (bFeet)
                g < 1.0 ? strSpacing.Format(_T("%.1f ft"), g) : strSpacing.Format(_T("%d ft"), static_cast<int>(g));
            else if (g >= 1000.0)
                strSpacing.Format(_T("%d km"), static_cast<int>(g / 1000.0));
            else if (g < 1.0)
                strSpacing.Format(_T("%d cm"), static_cast<int>(g * 100.0));
            else
                strSpacing.Format(_T("%d m"), static_cast<int>(g));
            CString strName, strSentence;
            pFormat->GetShortName(strName, false, false);
            strSentence.Format(_T(" %s coordinate grid at %s spacing."), strName.GetString(), strSpacing.GetString());
            strCaption += strSentence;
        }
    }
    if (GetSettingInt(_T("Map"), _T("Magnetic North Lines"), 0) != 0) {
        double dLat = 0, dLon = 0;
        GetCenter(dLat, dLon);
        double dDeclination = GetMagneticDeclination(dLat, dLon, 0.0, 0.0, kSourceFile, __LINE__);
        LPCTSTR pszDirection = _T("east");
        // The sign is moved into the word, so that the degrees and minutes below are split from a
        // positive value.
        if (dDeclination < 0.0) {
            dDeclination = -dDeclination;
            pszDirection = _T("west");
        }
        // 1/120 degree is half a minute. Added before the split, it rounds to the nearest minute
        // and carries into the degrees: 7.995 becomes 8.0033 and is written as 8°00', not as
        // 7°60'.
        const double v = dDeclination + 1.0 / 120.0;
        const int nDegrees = static_cast<int>(v);
        CString strAngle;
        strAngle.Format(_T("%2d\u00B0%02d' %s"), nDegrees, static_cast<int>((v - nDegrees) * 60.0), pszDirection);
        double dMeters = 0, dUnits = 0;
        CString strUnit, strSentence;
        GetScaleBarLength(GetMetersPerPixel() * m_dDpiScale, dMeters, dUnits, strUnit);
        // The lines are four bar steps apart: a step of 500 m gives "every 2000 m".
        strSentence.Format(_T(" Magnetic north lines every %g %s at %s of true north."), 4.0 * dUnits,
                           strUnit.GetString(), strAngle.GetString());
        strCaption += strSentence;
    }
    return strCaption;
}

// On the screen this draws one step as a bracket near the lower left corner. On a page it draws up
// to 21 steps, centred, with the first one to the left of zero and divided into tenths.
void CMapView::DrawScaleBar(bool bRotated, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF* pArea,
                            CCoordinateFormat* pFormat, bool bPrinting, double dScaleDenominator)
{
    using namespace Gdiplus;
    if (bRotated) {
        ReportAssertion(1, 0, kSourceFile, __LINE__);
        return;
    }
    if (!g || !pArea || pArea->Width < 0 || pArea->Height < 0)
        return;
    RectF oldClip;
    g->GetClipBounds(&oldClip);
    try {
        double f = 1.0;
        // While the print bar is shown, the step on the screen is chosen for the paper's scale: a
        // setting of 50000 on a map at 25000 gives f = 2. Settings below 1 and factors below 0.1
        // fall back to the map's own scale.
        if (!bPrinting && GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0) {
            double s =
                static_cast<unsigned int>(GetSettingInt(_T("Print"), _T("Scale"), static_cast<int>(dScaleDenominator)));
            if (s < 1.0)
                s = dScaleDenominator;
            f = dScaleDenominator > 0.0 ? s / dScaleDenominator : 1.0;
            if (f < 0.1)
                f = 1.0;
        }
        double dMeters = 0, dUnits = 0;
        CString strUnit;
        GetScaleBarLength(GetMetersPerPixel() * m_dDpiScale * f, dMeters, dUnits, strUnit);
        const double dHorz = GetMetersPerPixelHorz();
        if (!(dHorz > 0.0))
            return;
        // Width of one step in pixels, without f: the factor affects which step is chosen, not how
        // long it is on this map.
        const double dSegment = dMeters / dHorz;
        int n = bPrinting ? 21 : 1;
        int nWidth = static_cast<int>(n * dSegment);
        // Drops steps until the bar fits into 90 percent of the area. With steps of 50 pixels and
        // an area of 800, the limit is 720, and 21 steps shrink to 14, or 700 pixels. If not even
        // one fits, nothing is drawn.
        while (n > 0 && nWidth > 0.9 * pArea->Width) {
            --n;
            nWidth = static_cast<int>(n * dSegment);
        }
        if (n == 0)
            return;
        const double k = m_dDpiScale;
        const int nHeight = static_cast<int>(7 * k);
        int nLeft = static_cast<int>(pArea->X + 40 * k);
        const int nTop =
            bPrinting ? static_cast<int>(pArea->Y + 68 * k) : static_cast<int>(pArea->Y + pArea->Height - 20 * k);
        if (bPrinting)
            nLeft = static_cast<int>(pArea->X + (pArea->Width - nWidth) / 2);
        // The returns above come before this line, so they leave the caller's clip unchanged; from
        // here on the code must reach the restore at the end.
        g->SetClip(*pArea);
        CreateMapGlobals();
        const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
        FontFamily family(strFace);
        const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
        // The size is in pixels, so it has to be multiplied by the DPI scale here, like the other
        // distances.
        Font font(pFamily, static_cast<REAL>(9.0 * k), FontStyleRegular, UnitPixel);
        Pen thin(Color(0xFF000000), 1.0f);
        Pen thick(Color(0xFF000000), 2.0f);
        const REAL l = static_cast<REAL>(nLeft), t = static_cast<REAL>(nTop), r = static_cast<REAL>(nLeft + nWidth),
                   b = static_cast<REAL>(nTop + nHeight);
        if (!bPrinting) {
            g->DrawLine(&thin, l, t, l, b);
            g->DrawLine(&thin, l, b, r, b);
            g->DrawLine(&thin, r, b, r, t);
            CString strLabel;
            strLabel.Format(_T("%g %s"), dUnits, strUnit.GetString());
            WriteOnWhite(g, font, strLabel, (l + r) / 2, t, false);
        } else {
            SolidBrush white(Color(0xFFFFFFFF));
            g->FillRectangle(&white, RectF(l, t, r - l, b - t));
            g->DrawRectangle(&thin, RectF(l, t, r - l, b - t));
            // Taken from the truncated total width, not from dSegment, so that the last mark falls
            // on the right edge of the frame.
            const double s = static_cast<double>(nWidth) / n;
            const REAL mid = static_cast<REAL>(nTop + nHeight / 2.0);
            // The first step is split into tenths, with a thick line through every second one. The
            // ninth is thin, so the thick line of the next full step continues the alternation.
            for (int i = 0; i <= 9; ++i) {
                const REAL x = static_cast<REAL>(nLeft + s / 10 * i);
                g->DrawLine(&thin, x, t, x, b);
                if (i % 2 == 0)
                    g->DrawLine(&thick, x, mid, static_cast<REAL>(nLeft + s / 10 * (i + 1)), mid);
            }
            const double dLabelY = nTop - 10 * k;
            for (int i = 1; i <= n - 1; ++i) {
                const REAL x = static_cast<REAL>(nLeft + s * i);
                // Zero stands at the end of the first step, hence i - 1. With 14 steps of 500 the
                // labels run from 0 to 6000.
                WriteOnWhite(g, font, FormatNumber((i - 1) * dUnits), x, dLabelY, false);
                g->DrawLine(&thin, x, t, x, b);
                if (i % 2 == 1)
                    g->DrawLine(&thick, x, mid, static_cast<REAL>(x + s), mid);
            }
            // The left end lies one full step before zero and is labelled with that distance,
            // without a minus sign. Only the right end carries the unit: 13 steps of 500 give
            // "6500 m".
            WriteOnWhite(g, font, FormatNumber(dUnits), l, dLabelY, false);
            CString strEnd;
            strEnd.Format(_T("%g %s"), (n - 1) * dUnits, strUnit.GetString());
            WriteOnWhite(g, font, strEnd, r, dLabelY, false);
            const CString strCaption = GetScaleCaption(pFormat, dScaleDenominator);
            RectF box;
            g->MeasureString(strCaption, strCaption.GetLength(), &font, PointF(0, 0), g_pTypographicFormat, &box);
            const double cx = pArea->X + pArea->Width / 2.0;
            // The caption is one line and is neither wrapped nor shortened; if it is wider than
            // the area, it is left out.
            if (cx - box.Width / 2 >= pArea->X && cx + box.Width / 2 <= pArea->X + pArea->Width)
                WriteOnWhite(g, font, strCaption, cx, nTop + 12 * k, true);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawScaleBar", e);
        e->Delete();
    }
    // Stands after the handler, so the clip is also restored when the drawing raised an MFC
    // exception.
    g->SetClip(oldClip);
}
