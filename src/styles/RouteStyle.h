#pragma once
// The line styles as the data objects use them: colour, fill and their GPX elements, and
// the label extension of a route, track or shape.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CTerraDoc;

class CRouteStyle
{
public:
    virtual ~CRouteStyle() = default;

    // The line colour (ARGB).
    virtual uint32_t GetColor() const = 0;
    // 0 means no fill; closed lines of a style with any other pattern are filled.
    virtual int32_t GetFillPattern() const = 0;
    // The style's line and fill elements in the style extension's namespace.
    virtual void StoreGPXStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                               DWORD* pdwNamespaces) const = 0;
};

// The line style of tracks and shapes.
class CTrackStyle : public CRouteStyle
{
};

// An overlay "label" under the parent: the label point when given ("%.8f"), label_text and
// the text style of the size code (the importance). False, with strError set, when a
// coordinate is out of range (it is still written).
bool StoreGPXLineLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                       bool bHasPoint, double dLatitude, double dLongitude, const CString& strText,
                       uint8_t nSizeCode, DWORD* pdwNamespaces, CString& strError);
