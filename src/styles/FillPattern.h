#pragma once
// The fill patterns of closed areas: names, the brush of each, filling a path and the GPX
// "fill" element.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"
#include "msxml/MsXml.h"

#include <cstdint>

// 0 "None" to 10 "Brick".
typedef int32_t FillPattern;

int GetFillPatternCount();
// "None" for any value outside 1 to 10.
CString GetFillPatternName(int nPattern);
// The first pattern whose name equals the text without regard to case; 0 for none.
int GetFillPatternFromName(const CString& strName);
// The hatch style of patterns 2 to 10; 0 for any other value.
int GetFillPatternHatchStyle(int nPattern);

// Paints the inside of the path in the colour with its alpha replaced (opaque yellow with
// at least 63 when highlighted); true when something was painted.
bool FillPathWithPattern(Gdiplus::Graphics* pGraphics, Gdiplus::GraphicsPath* pPath, bool bHighlight, uint32_t nColor,
                         uint8_t nAlpha, int nPattern);

// The fill colour that stands for "the line colour": no "color" is written for it.
constexpr uint32_t FILL_COLOR_FROM_LINE = 0xF1F0F1;

// Writes "fill" with color, opacity and pattern under the parent; nothing, and false, for
// pattern 0.
bool StoreGPXFillStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                       uint32_t nFillColor, uint8_t nFillOpacity, int nFillPattern);
