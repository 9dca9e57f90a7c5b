#pragma once
// The labels of point objects beside their symbols, symbols drawn as one font glyph, the
// colour rule that all map labels share, and the stored form of a label's text size.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CPreferenceItem;
class CPreferences;

// The preference item's value, or the stored setting when no application runs (tests, tools).
int MapPreference(CPreferenceItem CPreferences::*pItem, LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault);
// The colour with its alpha replaced.
Gdiplus::ARGB WithAlpha(Gdiplus::ARGB argb, BYTE nAlpha);
// True when the box overlaps one of the placed label boxes (heap RectF*) of the list.
bool OverlapsPlacedLabel(const Gdiplus::RectF& rc, CPtrList& list);

// How a label stands out from the map.
enum LabelBackgroundType : uint16_t
{
    LABEL_BACKGROUND_PLAIN = 0,
    LABEL_BACKGROUND_HALF_HALO = 1, // a halo at alpha 127, or opaque when asked
    LABEL_BACKGROUND_HALO = 2,
    LABEL_BACKGROUND_BOX = 3, // a filled box with a frame
};

// More placed boxes than this and no further callout is placed in the paint.
constexpr int kMaxPlacedLabelBoxes = 1000;

struct LabelColors
{
    Gdiplus::ARGB argbText;
    Gdiplus::ARGB argbHalo;
};

// The halo is white, black behind a light text; a selected object's light text turns yellow,
// a dark one gets a yellow halo. Both opaque, except a half halo (alpha 127 unless
// bOpaqueHalo). The background type only chooses the halo's alpha here.
LabelColors GetLabelContrastColors(Gdiplus::ARGB argbText, bool bTagged, uint16_t nBackgroundType,
                                   bool bOpaqueHalo = false);
// The alpha of each of nShadowDepth drop-shadow copies of something drawn at nAlpha.
BYTE GetLabelShadowAlpha(BYTE nAlpha, uint16_t nShadowDepth);

// Draws the label of a point beside its symbol in one of nine places round the label point
// (placement codes 0 ... 8 in rows from top left; 9 or more: the "Map"\"Default Text
// Alignment" preference), or, when the label point is not the anchor, on the side facing
// away from the anchor with a leader line to it.
//
// rcLabel comes in with the text measured at (0, 0) with g_pTypographicFormat and goes out
// enlarged and placed; rcSymbol's width and height give the symbol to keep clear of (both
// set to 0 when there is a leader). bstrText is drawn with pFont; strText makes the halo
// outline. pCorners, when given, gets the four corners of the box (top left, bottom left,
// bottom right, top right), turned with the label. With bTextPass false only the drop
// shadows are drawn. With a list of placed boxes (heap RectF*, owned by the caller) a label
// is dropped once the list holds more than kMaxPlacedLabelBoxes or when it overlaps one of
// them, and *pbOverflow is then set; a placed box joins the head of the list while the
// "Map" preference "Hide Overlapping Text" is on. False when the label was not drawn: also for a size of 7
// points or less. True for an empty text.
bool DrawCalloutLabel(Gdiplus::Graphics* pGraphics, Gdiplus::ARGB argbText, uint16_t nBackgroundType,
                      uint16_t nShadowDepth, const Gdiplus::Font* pFont, Gdiplus::RectF& rcLabel, const WCHAR* bstrText,
                      const Gdiplus::PointF& ptAnchor, const Gdiplus::PointF& ptLabel, const CString& strText,
                      int nFontStyle, int nPlacementCode, Gdiplus::Point* pCorners, bool bTagged, double dSize,
                      Gdiplus::RectF& rcSymbol, bool bTextPass, bool bOpaqueHalo, double dScale, double dRotation,
                      CPtrList* pLabelList, bool* pbOverflow);

// Draws the text centred on the point in the application's symbol font at dSize x dScale
// pixels; rcBox gets the width and height of its box. False for a size of 0 or less.
bool DrawCenteredGlyph(Gdiplus::Graphics* pGraphics, Gdiplus::ARGB argbText, uint16_t nBackgroundType,
                       uint16_t nShadowDepth, const Gdiplus::PointF& ptCenter, const CString& strText, int nFontStyle,
                       bool bTagged, double dSize, Gdiplus::RectF& rcBox, bool bTextPass, bool bOpaqueHalo,
                       double dScale, double dRotation);
// The box DrawCenteredGlyph would draw, without drawing.
Gdiplus::RectF MeasureCenteredGlyph(Gdiplus::Graphics* pGraphics, uint16_t nBackgroundType,
                                    const Gdiplus::PointF& ptCenter, const CString& strText, int nFontStyle,
                                    double dSize, double dScale);

// The label's text size under pParent as text/font/size in millimetres ("%.3f"), in the
// style namespace; nothing for the default size code 3. Always true.
bool WriteLabelStyleXML(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, int nSizeCode,
                        DWORD* pdwNamespaces);
// The size code of that form: false without a font element; nSizeCode is set only when the
// font holds a size.
bool ReadLabelStyleXML(MSXML2::IXMLDOMNode* pElement, int& nSizeCode);

// What a point's style hands on unchanged to DrawCalloutLabel and DrawCenteredGlyph.
struct CalloutLabelOptions
{
    uint16_t nBackgroundType = LABEL_BACKGROUND_HALO;
    uint16_t nShadowDepth = 0; // also the symbol's shadow count
    const Gdiplus::Font* pFont = nullptr;
    Gdiplus::RectF rcLabel; // in: the measured text; out: the placed box
    CString strDrawText;    // drawn with pFont; empty: the label text
    int nFontStyle = Gdiplus::FontStyleBold;
    int nPlacementCode = 9;
    Gdiplus::Point* pCorners = nullptr;
    bool bOpaqueHalo = false; // printing
    bool* pbOverflow = nullptr;
};
