#include "styles/WaypointStyle.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "objects/GeoBase.h"
#include "styles/LabelPointPrivate.h"
#include "styles/SymbolRegistry.h"

#include <mutex>

namespace
{
std::mutex g_labelStyleMutex;
LabelStyleWriter g_labelStyleWriter;

// dx by column and dy by row of the 3 x 3 label places.
const int kMarginDx[3] = {-2, 0, 2};
const int kMarginDy[3] = {2, 0, -2};
} // namespace

LabelStyleWriter SetLabelStyleWriter(LabelStyleWriter writer)
{
    std::lock_guard<std::mutex> lock(g_labelStyleMutex);
    std::swap(g_labelStyleWriter, writer);
    return writer;
}

void WriteLabelStyleXML(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, int nSizeCode,
                        DWORD* pdwNamespaces)
{
    if (nSizeCode == 3)
        return;
    LabelStyleWriter writer;
    {
        std::lock_guard<std::mutex> lock(g_labelStyleMutex);
        writer = g_labelStyleWriter;
    }
    if (writer)
        writer(pXmlDoc, pParent, nSizeCode, pdwNamespaces);
}

bool StoreGPXLabelPoint(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pLabel, DWORD* pdwNamespaces,
                        double dLatitude, double dLongitude, CString& strError)
{
    MSXML2::IXMLDOMElementPtr pPoint =
        CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("point"), true);
    bool bOk = CXMLUtils::SetAttributeLatitude(pXmlDoc, pPoint, _T("lat"), dLatitude, strError);
    bOk &= CXMLUtils::SetAttributeLongitude(pXmlDoc, pPoint, _T("lon"), dLongitude, strError);
    return bOk;
}

CWaypointStyle::CWaypointStyle() : m_strName(_T("Default")), m_nSymbolType(SYMBOL_TYPE_SYMBOL), m_nSymbolIndex(-1)
{
}

MSXML2::IXMLDOMElementPtr CWaypointStyle::StoreGPXLabel(MSXML2::IXMLDOMDocument* pXmlDoc,
                                                        MSXML2::IXMLDOMNode* pParent, CTerraDoc*, bool bWritePoint,
                                                        double dLatitude, double dLongitude, int nAlignment,
                                                        int nSizeCode, double dHeight, const CString& strLabel,
                                                        const CString& strType, bool bWriteSymbol, double dTime,
                                                        double dRotation, DWORD* pdwNamespaces,
                                                        CString& strError) const
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pLabel =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
    if (bWritePoint)
        bOk = StoreGPXLabelPoint(pXmlDoc, pLabel, pdwNamespaces, dLatitude, dLongitude, strError);
    if (dRotation != 0.0)
        CXMLUtils::AddElementDouble(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("rotate"),
                                    dRotation > 359.99 ? 0.0 : dRotation, 2);
    if (nAlignment >= 0 && nAlignment <= 8) {
        MSXML2::IXMLDOMElementPtr pMargin =
            CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("margin"), true);
        CXMLUtils::SetAttributeInt(pXmlDoc, pMargin, _T("dx"), kMarginDx[nAlignment % 3]);
        CXMLUtils::SetAttributeInt(pXmlDoc, pMargin, _T("dy"), kMarginDy[nAlignment / 3]);
    }
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("label_text"), strLabel);
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("type"), strType);
    if (dHeight > 0.0)
        CXMLUtils::AddElementDouble(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("height"), dHeight, 1);
    else
        WriteLabelStyleXML(pXmlDoc, pLabel, nSizeCode, pdwNamespaces);

    const bool bWritePointSymbol = bWriteSymbol || m_nSymbolType != SYMBOL_TYPE_SYMBOL;
    if (!IsNoValue(dTime) || bWritePointSymbol) {
        MSXML2::IXMLDOMElementPtr pExtensions =
            CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("extensions"));
        CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"), dTime);
        if (bWritePointSymbol) {
            LPCTSTR lpszDrawing = m_nSymbolType == SYMBOL_TYPE_NONE     ? _T("none")
                                  : m_nSymbolType == SYMBOL_TYPE_MARKER ? _T("marker")
                                                                        : _T("symbol");
            CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("point_symbol"),
                                        lpszDrawing);
        }
        if (bWriteSymbol && m_nSymbolType == SYMBOL_TYPE_SYMBOL && m_nSymbolIndex != -1) {
            CString strSymbol;
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                pRegistry->GetSymbolName(m_nSymbolIndex, strSymbol);
            CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("sym"), strSymbol);
        }
        if (m_nSymbolType == SYMBOL_TYPE_MARKER) {
            MSXML2::IXMLDOMElementPtr pMarker = CXMLUtils::CreateChildElement(pXmlDoc, pExtensions, pdwNamespaces,
                                                                              GPX_NS_PRIVATE, _T("marker"), true);
            CXMLUtils::SetAttribute(pXmlDoc, pMarker, _T("url"), m_strBitmapSymbolUrl);
        }
    }
    return bOk ? pLabel : MSXML2::IXMLDOMElementPtr();
}
