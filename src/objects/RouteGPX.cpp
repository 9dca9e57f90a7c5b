// Routes read from and written to GPX.
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "styles/RouteStyle.h"

#include <cstdint>

namespace {
// Turns a route into an rte element, in a GPX 1.1 and a GPX 1.0 form. The two Write methods do the
// work through an element writer; the two Store methods run them on a DOM writer and hand back the
// element or null. Route data goes out first and the legs last, each leg writing its own waypoint.
// Failures gather in two flags, one for the route as a whole and one for its legs, and both end in
// FinishGPX, which decides the result and words the error. A caller that gets false must not keep
// what was written.
const char kRouteSourceFile[] = "src\\core\\Route";
constexpr UINT IDS_ROUTE_NOT_CONVERTED = 2799;
constexpr UINT IDS_ROUTE_WAYPOINTS_NOT_CONVERTED = 2804;

// The legs in order; the first that fails ends the writing.
template <typename StoreLeg>
bool StoreLegs(const std::vector<CLeg*>& legs, const StoreLeg& storeLeg)
{
    // Stops at the first leg that fails, so the error text set by that leg is not overwritten by a
    // later one. A route without legs counts as success.
    for (CLeg* pLeg : legs)
        if (!storeLeg(pLeg))
            return false;
    return true;
}
} // namespace

// The stored name is only the first candidate. WriteGPX comes here just for a receiver, while
// WriteGPX10 does so for each route.
void CRoute::GetGPXName(CTerraDoc* pDoc, CString& strName)
{
    GetGPXFallbackName(pDoc, m_strName, _T("RTE"), strName);
}

bool CRoute::FinishGPX(bool bOk, bool bWaypointFailed, CString& strError)
{
    if (bOk)
        return true;
    CString strIdentifier;
    GetIdentifierText(strIdentifier, -1);
    // strError is both an argument and the target of the formatting below, so the inner text is
    // copied out first.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError,
                                 bWaypointFailed ? IDS_ROUTE_WAYPOINTS_NOT_CONVERTED : IDS_ROUTE_NOT_CONVERTED,
                                 strIdentifier, strPrevious);
    return false;
}

// Elements are written in the order the GPX 1.1 schema asks for: name, desc, links, type,
// extensions, then the route points. Moving a block would make the output invalid.
bool CRoute::WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                      DWORD* pdwNamespaces, bool bForReceiver, CString& strError)
{
    bool bOk = true;
    bool bWaypointFailed = false;
    if (!RunFormattingExceptions(bOk, strError, kRouteSourceFile, 1557, [&] {
            out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("rte"));
            // An export to a file keeps the stored name even when it is empty; only a receiver is
            // given a substitute.
            CString strName = m_strName;
            if (bForReceiver)
                GetGPXName(pDoc, strName);
            out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("name"), strName);
            out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("desc"), m_strDescription);
            if (!m_links.IsEmpty())
                out.AddNodes([&](MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pRoute) {
                    for (POSITION pos = m_links.GetHeadPosition(); pos;)
                        m_links.GetNext(pos)->StoreGPX(pXmlDoc, pRoute, GPX_NS_GPX11, pdwNamespaces, strBaseFolder,
                                                       strBaseUrl);
                });
            out.AddElementString(pdwNamespaces, GPX_NS_GPX11, _T("type"), m_strType);

            out.BeginElement(pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
            out.AddElementTime(pdwNamespaces, GPX_NS_MODIFIED, _T("time"), m_dModifiedTime);
            bool bHasPoint = false;
            double dLabelLat = 0.0, dLabelLon = 0.0;
            // A filled route carries its label inside the area, another one at a distance along
            // the line. The distance -1.0 means that no place was set, and then bHasPoint stays
            // false.
            if (IsFilled(pDoc)) {
                bHasPoint = GetFilledLabelLocation(dLabelLat, dLabelLon);
            } else if (m_dLabelDistance != -1.0) {
                // Only the position is wanted; GetInterpolatedPoint skips each output whose
                // pointer is null.
                GetInterpolatedPoint(m_dLabelDistance, &dLabelLat, &dLabelLon, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
                bHasPoint = true;
            }
            out.AddNodes([&](MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pExtensions) {
                // A label that fails does not stop the writing. It clears bOk, and the whole route
                // is then refused by FinishGPX.
                if (!StoreGPXLineLabel(pXmlDoc, pExtensions, pDoc, bHasPoint, dLabelLat, dLabelLon, m_strLabel,
                                       static_cast<uint8_t>(m_nImportance), pdwNamespaces, strError))
                    bOk = false;
                if (CRouteStyle* pStyle = FindStyle(pDoc))
                    pStyle->StoreGPXStyle(pXmlDoc, pExtensions, pDoc, pdwNamespaces);
            });
            out.EndElement();

            // The flag is set only when StoreLegs returns. If a leg throws instead, it stays false
            // and the error uses the general route message, not the one about waypoints.
            bWaypointFailed = !StoreLegs(m_legs, [&](CLeg* pLeg) {
                return pLeg->WriteGPX(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, bForReceiver, strError);
            });
            // Combined with the earlier value, so that legs written well cannot hide a label
            // failure.
            bOk = bOk && !bWaypointFailed;
            out.EndElement();
        }))
        bOk = false;
    return FinishGPX(bOk, bWaypointFailed, strError);
}

// Shorter than the 1.1 form: no type, no extensions, so label, style and modified time are not
// written here.
bool CRoute::WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl,
                        CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    bool bWaypointFailed = false;
    if (!RunFormattingExceptions(bOk, strError, kRouteSourceFile, 1628, [&] {
            out.BeginElement(pdwNamespaces, GPX_NS_GPX10, _T("rte"));
            CString strName;
            GetGPXName(pDoc, strName);
            out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("name"), strName);
            out.AddElementString(pdwNamespaces, GPX_NS_GPX10, _T("desc"), m_strDescription);
            if (!m_links.IsEmpty())
                out.AddNodes([&](MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pRoute) {
                    // GPX 1.0 has room for a single url per route, so just the first link goes
                    // out. GetHead needs a list that is not empty, hence the test above.
                    m_links.GetHead()->StoreGPX10(pXmlDoc, pRoute, pdwNamespaces, strBaseFolder, strBaseUrl);
                });
            bWaypointFailed = !StoreLegs(m_legs, [&](CLeg* pLeg) {
                return pLeg->WriteGPX10(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, strError);
            });
            bOk = bOk && !bWaypointFailed;
            out.EndElement();
        }))
        bOk = false;
    return FinishGPX(bOk, bWaypointFailed, strError);
}

MSXML2::IXMLDOMElementPtr CRoute::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                           const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                           DWORD* pdwNamespaces, bool bForReceiver, CString& strError)
{
    CXMLDomElementWriter out(pXmlDoc, pParent);
    if (WriteGPX(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, bForReceiver, strError))
        return out.GetFirstElement();
    // The writer has been adding to pParent all along, so a failed route has to be taken out
    // again; otherwise a partial rte would stay in the document.
    CXMLUtils::RemoveElement(out.GetFirstElement());
    return MSXML2::IXMLDOMElementPtr();
}

MSXML2::IXMLDOMElementPtr CRoute::StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                             const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                             DWORD* pdwNamespaces, CString& strError)
{
    CXMLDomElementWriter out(pXmlDoc, pParent);
    if (WriteGPX10(out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, strError))
        return out.GetFirstElement();
    // Same clean-up as in StoreGPX: pParent must not keep a partly written route.
    CXMLUtils::RemoveElement(out.GetFirstElement());
    return MSXML2::IXMLDOMElementPtr();
}
