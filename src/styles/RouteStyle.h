#pragma once
// The drawing style of a line object (routes use route styles, tracks and shapes track
// styles): colour, opacity, width, pattern, casing, the fill of a closed area and the leg
// labels; its registry form, its GPX elements and its drawing.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CTerraDoc;

class CRouteStyle
{
public:
    CRouteStyle();
    virtual ~CRouteStyle() = default;
    CRouteStyle(const CRouteStyle&) = default;
    CRouteStyle& operator=(const CRouteStyle&) = default;

    // Everything but the section; nothing for null or the style itself.
    void Copy(const CRouteStyle* pOther);

    // An empty name becomes "Default".
    void SetName(const CString& strName);
    const CString& GetType() const { return m_strName; }
    const CString& GetSection() const { return m_strSection; }

    // Out-of-range values become 0; a preset fills in its width, colour and casing. Returns
    // the pattern as it is drawn, which is what is stored.
    int SetPattern(int nPattern);
    int GetPattern() const { return m_nPattern; }
    // Out-of-range values become 0; any fill clears the casing.
    void SetFillPattern(int nFillPattern);
    // Virtual so that the objects' tests can stand in a style of their own.
    virtual int32_t GetFillPattern() const { return m_nFillPattern; }

    virtual uint32_t GetColor() const { return m_nColor; }
    void SetColor(uint32_t nColor) { m_nColor = nColor; }
    uint8_t GetOpacity() const { return m_nOpacity; }
    void SetOpacity(uint8_t nOpacity) { m_nOpacity = nOpacity; }
    float GetWidth() const { return m_fWidth; }
    void SetWidth(float fWidth) { m_fWidth = fWidth; }
    bool IsCased() const { return m_bCased; }
    void SetCased(bool bCased) { m_bCased = bCased; }
    uint32_t GetFillColor() const { return m_nFillColor; }
    void SetFillColor(uint32_t nColor) { m_nFillColor = nColor; }
    uint8_t GetFillOpacity() const { return m_nFillOpacity; }
    void SetFillOpacity(uint8_t nOpacity) { m_nFillOpacity = nOpacity; }
    bool GetDistanceLabel() const { return m_bDistanceLabel; }
    void SetDistanceLabel(bool bSet) { m_bDistanceLabel = bSet; }
    bool GetBearingLabel() const { return m_bBearingLabel; }
    void SetBearingLabel(bool bSet) { m_bBearingLabel = bSet; }
    bool GetBackBearingLabel() const { return m_bBackBearingLabel; }
    void SetBackBearingLabel(bool bSet) { m_bBackBearingLabel = bSet; }

    double GetWidthForDisplay() const;
    void SetWidthFromDisplay(double dDisplay);

    // Under "Software\Solvantric\Common\<section>\<name>". A name that is empty or holds a
    // backslash (it would reach another key) is never stored, read or deleted.
    void SaveToRegistry() const;
    bool LoadFromRegistry(const CString& strName);
    bool DeleteFromRegistry() const;

    // The "line" element, then the "fill" element when there is a fill.
    virtual void StoreGPXStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                               DWORD* pdwNamespaces) const;

    // dLength is the line's length in radians, dMetresPerPixel the map's ground distance per
    // pixel, dScale the target's pixels per inch / 96; nColorOverride replaces the style's
    // colour unless it is 0xF1F0F1.
    bool DrawFill(Gdiplus::Graphics* pGraphics, Gdiplus::GraphicsPath* pPath, bool bHighlight, bool bWhiteBackground,
                  uint32_t nColorOverride) const;
    bool DrawLine(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                  double dMetresPerPixel, double dLength, bool bClosed, bool bWhiteBackground, uint32_t nColorOverride,
                  double dScale) const;
    // False, drawing nothing, for an uncased style without shadow layers.
    bool DrawLineCasing(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                        double dMetresPerPixel, double dLength, uint16_t nShadowLayers, bool bWhiteBackground,
                        uint32_t nColorOverride, double dScale, bool bClosed) const;
    bool DrawSelection(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, double dScale) const;

    CString m_strSection;
    CString m_strName;
    uint8_t m_nOpacity;
    uint32_t m_nColor;
    float m_fWidth;
    int32_t m_nPattern;
    bool m_bCased;
    uint32_t m_nFillColor;
    uint8_t m_nFillOpacity;
    int32_t m_nFillPattern;
    bool m_bDistanceLabel;
    bool m_bBearingLabel;
    bool m_bBackBearingLabel;

protected:
    CRouteStyle(LPCTSTR lpszSection, uint32_t nColor, float fWidth, bool bCased);

private:
    int DrawnPattern(double dMetresPerPixel, double dLength) const;
    bool DrawStyled(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF* pPoints, int nCount, bool bHighlight,
                    double dMetresPerPixel, double dLength, bool bClosed, bool bWhiteBackground,
                    uint32_t nColorOverride, double dScale, bool bCasing, uint16_t nShadowLayers) const;
};

// The line style of tracks and shapes: a red, thinner, cased line by default.
class CTrackStyle : public CRouteStyle
{
public:
    CTrackStyle();
};

// An overlay "label" under the parent: the label point when given ("%.8f"), label_text and
// the text style of the size code (the importance). False, with strError set, when a
// coordinate is out of range (it is still written).
bool StoreGPXLineLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc, bool bHasPoint,
                       double dLatitude, double dLongitude, const CString& strText, uint8_t nSizeCode,
                       DWORD* pdwNamespaces, CString& strError);
