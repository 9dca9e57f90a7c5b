#pragma once
// The point style as the data objects use it: its symbol and the GPX label element of a
// point object drawn with it.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <cstdint>
#include <functional>

class CTerraDoc;

// How a style draws its point.
enum WaypointSymbolType : uint8_t
{
    SYMBOL_TYPE_NONE = 0,
    SYMBOL_TYPE_SYMBOL = 1,
    SYMBOL_TYPE_MARKER = 2, // the bitmap at the bitmap symbol URL
};

class CWaypointStyle
{
public:
    CWaypointStyle();
    virtual ~CWaypointStyle() = default;

    int32_t GetSymbolIndex() const { return m_nSymbolIndex; }
    void SetSymbolIndex(int32_t nIndex) { m_nSymbolIndex = nIndex; }
    uint8_t GetSymbolType() const { return m_nSymbolType; }
    void SetSymbolType(uint8_t nType) { m_nSymbolType = nType; }

    // Appends an overlay "label" element to the parent: point, rotate, margin, label_text,
    // type, height or the text style of the size code, and the extensions with time,
    // point_symbol, sym and marker under their conditions. Null when the position was out
    // of range (the element stays and strError says why).
    virtual MSXML2::IXMLDOMElementPtr StoreGPXLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                                    CTerraDoc* pDoc, bool bWritePoint, double dLatitude,
                                                    double dLongitude, int nAlignment, int nSizeCode,
                                                    double dHeight, const CString& strLabel, const CString& strType,
                                                    bool bWriteSymbol, double dTime, double dRotation,
                                                    DWORD* pdwNamespaces, CString& strError) const;

    CString m_strName;
    uint8_t m_nSymbolType;
    int32_t m_nSymbolIndex;   // -1: none
    CString m_strBitmapSymbolUrl;
};

// The label text style element of a size code, written by the map's label renderer once it
// installs its writer; until then no text style is written. Nothing for size code 3.
typedef std::function<void(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, int nSizeCode,
                           DWORD* pdwNamespaces)>
    LabelStyleWriter;
LabelStyleWriter SetLabelStyleWriter(LabelStyleWriter writer);
void WriteLabelStyleXML(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, int nSizeCode,
                        DWORD* pdwNamespaces);
