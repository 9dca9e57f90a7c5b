#include "styles/RouteStyle.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "styles/LabelPointPrivate.h"
#include "styles/WaypointStyle.h"

bool StoreGPXLineLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc*, bool bHasPoint,
                       double dLatitude, double dLongitude, const CString& strText, uint8_t nSizeCode,
                       DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pLabel =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
    if (bHasPoint)
        bOk = StoreGPXLabelPoint(pXmlDoc, pLabel, pdwNamespaces, dLatitude, dLongitude, strError);
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("label_text"), strText);
    WriteLabelStyleXML(pXmlDoc, pLabel, nSizeCode, pdwNamespaces);
    return bOk;
}
