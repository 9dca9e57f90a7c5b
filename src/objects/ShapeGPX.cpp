// Shapes read from and written to GPX.
#include "objects/Shape.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "objects/Segment.h"
#include "objects/TrackpointBase.h"
#include "styles/RouteStyle.h"

namespace {
// Writes one shape as an overlay polyline element under a given parent. StoreGPX builds the
// element from the top down: description, type, label, style, extensions, then a points element
// per segment, whose points go through StoreGPXPoint. The document, the namespace flags and
// strError are handed down through these calls. Both methods do their XML work in a lambda run by
// RunFormattingExceptions, sharing bOk and strError with it, and afterwards wrap the error text in
// a message that names the shape.
constexpr UINT IDS_SHAPE_NOT_CONVERTED = 2798;
constexpr UINT IDS_SHAPE_POINTS_NOT_CONVERTED = 2801;

// Wraps the error text in the message that names the shape.
void NameShapeInError(const CShape& shape, UINT nMessageId, CString& strError)
{
    CString strIdentifier;
    shape.GetIdentifierText(strIdentifier, -1);
    // strError is both the input and the output, so the old text is copied before FormatResource
    // writes over it.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, nMessageId, strIdentifier, strPrevious);
}
} // namespace

bool CShape::StoreGPXPoint(const CTrackpointBase* pPoint, MSXML2::IXMLDOMDocument* pXmlDoc,
                           MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    RunFormattingExceptions(
        bOk, strError, kShapeSourceFile, __LINE__,
        [&] {
            const bool bHasElevation = IsFiniteValue(pPoint->m_fElevation);
            // The last argument is true just for a pt that gets no ele child. The test has to come
            // before the element is created for that reason; a NaN elevation, for example, gives a
            // pt with lat and lon alone.
            MSXML2::IXMLDOMElementPtr pPt = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces,
                                                                          GPX_NS_OVERLAY, _T("pt"), !bHasElevation);
            // A refused latitude does not stop the longitude from being tried; one refusal is
            // enough to fail the point.
            bOk &= CXMLUtils::SetAttributeLatitude(pXmlDoc, pPt, _T("lat"), pPoint->m_dLatitude, strError);
            bOk &= CXMLUtils::SetAttributeLongitude(pXmlDoc, pPt, _T("lon"), pPoint->m_dLongitude, strError);
            if (bHasElevation)
                CXMLUtils::AddElementDouble(pXmlDoc, pPt, pdwNamespaces, GPX_NS_OVERLAY, _T("ele"),
                                            pPoint->m_fElevation, 2);
        },
        InternalErrors::Rethrow);
    if (bOk)
        return true;
    NameShapeInError(*this, IDS_SHAPE_POINTS_NOT_CONVERTED, strError);
    return false;
}

MSXML2::IXMLDOMElementPtr CShape::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                           CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError)
{
    bool bOk = true;
    // A failing point returns false instead of throwing and leaves bOk true, so this flag carries
    // the failure out of the lambda.
    bool bPointFailed = false;
    MSXML2::IXMLDOMElementPtr pPolyline;
    RunFormattingExceptions(
        bOk, strError, kShapeSourceFile, __LINE__,
        [&] {
            pPolyline = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("polyline"));
            CXMLUtils::AddElementString(pXmlDoc, pPolyline, pdwNamespaces, GPX_NS_OVERLAY, _T("desc"),
                                        m_strDescription);
            CXMLUtils::AddElementString(pXmlDoc, pPolyline, pdwNamespaces, GPX_NS_OVERLAY, _T("type"), m_strType);

            bool bHasLocation = false;
            double dLabelLatitude = 0.0;
            double dLabelLongitude = 0.0;
            // A filled shape takes its label position from its area, a line from a distance along
            // itself, where -1 means that no position was set. Without a position the coordinates
            // stay 0 and bHasLocation tells StoreGPXLineLabel not to count on them.
            if (IsFilled(pDoc)) {
                bHasLocation = GetFilledLabelLocation(dLabelLatitude, dLabelLongitude);
            } else if (m_dLabelDistance != -1.0) {
                bHasLocation = true;
                GetInterpolatedPoint(m_dLabelDistance, &dLabelLatitude, &dLabelLongitude, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
            }
            // A label that fails does not end the work here: the remaining children are still
            // written, and the result becomes null at the end.
            bOk &= StoreGPXLineLabel(pXmlDoc, pPolyline, pDoc, bHasLocation, dLabelLatitude, dLabelLongitude,
                                     m_strLabel, static_cast<uint8_t>(m_nImportance), pdwNamespaces, strError);
            if (const CTrackStyle* pStyle = FindStyle(pDoc))
                pStyle->StoreGPXStyle(pXmlDoc, pPolyline, pDoc, pdwNamespaces);

            MSXML2::IXMLDOMElementPtr pExtensions =
                CXMLUtils::CreateChildElement(pXmlDoc, pPolyline, pdwNamespaces, GPX_NS_OVERLAY, _T("extensions"));
            CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"),
                                      m_dModifiedTime);
            if (m_nColor != kNoOwnColor)
                CXMLUtils::AddElementColor(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("override_color"),
                                           static_cast<DWORD>(m_nColor));
            // The map is walked in hash order, so the entries need not come out in the order they
            // were added. ExtendedData is created before the entries are looked at and stays
            // without children when all of them have an empty key or value.
            if (m_attributes.GetCount() > 0) {
                MSXML2::IXMLDOMElementPtr pData = CXMLUtils::CreateChildElement(pXmlDoc, pExtensions, pdwNamespaces,
                                                                                GPX_NS_PRIVATE, _T("ExtendedData"));
                POSITION pos = m_attributes.GetStartPosition();
                while (pos) {
                    CString strKey, strValue;
                    m_attributes.GetNextAssoc(pos, strKey, strValue);
                    if (strKey.IsEmpty() || strValue.IsEmpty())
                        continue;
                    MSXML2::IXMLDOMElementPtr pEntry =
                        CXMLUtils::CreateChildElement(pXmlDoc, pData, pdwNamespaces, GPX_NS_PRIVATE, _T("Data"));
                    CXMLUtils::SetAttribute(pXmlDoc, pEntry, _T("name"), strKey);
                    CXMLUtils::AddElementString(pXmlDoc, pEntry, pdwNamespaces, GPX_NS_PRIVATE, _T("value"), strValue);
                }
            }

            // Segments keep their borders in the output: a shape with segments of 3 and 2 points
            // gives two points elements with 3 and 2 pt children.
            for (int s = 0; s < GetSegmentCount(); ++s) {
                const CSegment* pSegment = GetSegment(s);
                MSXML2::IXMLDOMElementPtr pPoints =
                    CXMLUtils::CreateChildElement(pXmlDoc, pPolyline, pdwNamespaces, GPX_NS_OVERLAY, _T("points"));
                for (int i = 0; i < pSegment->GetCount(); ++i) {
                    if (!StoreGPXPoint(pSegment->GetPoint(__LINE__, i), pXmlDoc, pPoints, pdwNamespaces, strError)) {
                        bPointFailed = true;
                        break;
                    }
                }
            }
        },
        InternalErrors::Rethrow);
    if (bOk && !bPointFailed)
        return pPolyline;
    // A failed point's text already names the shape.
    if (!bPointFailed)
        NameShapeInError(*this, IDS_SHAPE_NOT_CONVERTED, strError);
    return MSXML2::IXMLDOMElementPtr();
}
