#pragma once
// The line patterns: names, presets, drawn patterns and dash tables; the width
// conversions; the styled line renderer, the selection highlight and the GPX "line"
// element.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"
#include "msxml/MsXml.h"

#include <cstdint>

// 0 "Solid" to 37 "Dash 3".
typedef int32_t LinePattern;
constexpr int LINE_PATTERN_COUNT = 38;

// "Solid" for any value outside 1 to 37.
CString GetLinePatternName(int nPattern);
// The drawn pattern of the first name equal to the text without regard to case; 0 for none.
int GetLinePatternFromName(const CString& strName);
// Whether the line dialog lists the pattern.
bool IsLinePatternSelectable(int nPattern);
// The pattern a preset is drawn as; a value outside the table is returned unchanged.
int GetDrawnLinePattern(int nPattern);
// The preset of the pattern, or the current value where it has none; true when the current
// value was kept.
bool GetLinePatternPresetWidth(int nPattern, float fCurrent, float& fOut);
bool GetLinePatternPresetColor(int nPattern, uint32_t nCurrent, uint32_t& nOut);
bool GetLinePatternPresetCased(int nPattern, bool bCurrent, bool& bOut);
// Marks and spaces in pen widths; twice the number of pairs, 0 without a dash table.
int GetLinePatternDashes(int nPattern, float marks[4], float spaces[4]);

// Stored width (millimetres) to the width shown to the user and back.
float LineWidthToDisplay(float fWidth);
float LineWidthFromDisplay(float fDisplay);

// (R x 222 + G x 707 + B x 71) / 1000, and the colour that stands out against it.
int GetLineLuminance(uint32_t nColor);
uint32_t GetLineContrastColor(int nLuminance);

// Draws the line, its casing or one shadow layer. fWidth is the stored width times the
// caller's scale factor; nColor is ARGB, its alpha replaced by nOpacity. False when
// nothing, or not everything, was drawn (zero width, a casing under 3 pixels without
// shadow layers, power-line poles under 3.4 pixels).
bool DrawStyledPolyline(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                        float fWidth, uint32_t nColor, int nPattern, uint8_t nOpacity, bool bClosed, bool bCasing,
                        uint16_t nShadowLayers);
// The magenta selection highlight: a dot for one point, else a wide round-capped line.
bool DrawLineSelection(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, float fWidth,
                       uint8_t nAlpha);
void DrawPolylineOrPolygon(Gdiplus::Graphics* pGraphics, const Gdiplus::Pen* pPen, const Gdiplus::PointF* pPoints,
                           int nCount, bool bClosed);

// Writes "line" with color, opacity, width, pattern, linecap, dasharray and the cased
// extension under the parent. Always true.
bool StoreGPXLineStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                       uint32_t nColor, uint8_t nOpacity, float fWidth, int nPattern, bool bCased);
