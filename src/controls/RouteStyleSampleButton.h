#pragma once
// An owner-drawn button that previews a drawing style in the edit dialogs: a line style as a
// four-point figure with its fill, casing, line and the sample text, or a point style as its
// symbol with its label. The dialog calls SetSample whenever a setting changes and repaints.

#include "afx/afxwin.h"

#include <cstdint>

class CRouteStyle;
class CWaypointStyle;
class CTerraDoc;

class CRouteStyleSampleButton : public CButton
{
    DECLARE_DYNCREATE(CRouteStyleSampleButton)
public:
    CRouteStyleSampleButton() = default;

    // The styles and the document stay the caller's and must outlive every paint. An empty
    // text becomes "ABCxyz"; symbol index -1 with a point style takes the style's own symbol.
    // A colour override of 0xF1F0F1 leaves the style's colours; label position 0 to 8 is a
    // cell of the 3 x 3 grid round the symbol, above 8 the application's default.
    void SetSample(const CString& strText, CRouteStyle* pLineStyle, CTerraDoc* pDocument, bool bShowDistances,
                   CWaypointStyle* pPointStyle, int32_t nSymbolIndex, int8_t nTextSize, uint32_t nColorOverride,
                   uint8_t nLabelPosition, double dRotation);

    const CString& GetSampleText() const { return m_sampleText; }
    int32_t GetSymbolIndex() const { return m_symbolIndex; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    CString m_sampleText;
    CRouteStyle* m_lineStyle = nullptr;
    CTerraDoc* m_document = nullptr;
    bool m_showDistances = false;
    CWaypointStyle* m_pointStyle = nullptr;
    int32_t m_symbolIndex = -1;
    int8_t m_textSize = 3;
    uint32_t m_colorOverride = 0xF1F0F1;
    uint8_t m_labelPosition = 255;
    double m_rotation = 0.0;
};
