// Tracks and their points written as GPX 1.1 and 1.0 elements, and the unreferenced overlay
// point and SVG path forms.
#include "objects/Track.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "objects/Segment.h"
#include "objects/SegmentManager.h"
#include "objects/Shape.h"
#include "objects/Trackpoint.h"
#include "styles/RouteStyle.h"

#include <cstdint>
#include <utility>

using namespace MSXML2;

namespace {
const char kTrackGPXSourceFile[] = "TrackGPX.cpp";
constexpr UINT IDS_TRACKPOINTS_NOT_CONVERTED = 2800;
constexpr UINT IDS_SHAPE_POINTS_NOT_CONVERTED = 2801;

// Wraps the point's error in the message naming its track or shape.
void NameLineInError(CTrackShapeBase* pOwner, UINT nMessageId, CString& strError)
{
    CString strIdentifier;
    if (auto* pTrack = dynamic_cast<CTrack*>(pOwner))
        pTrack->GetIdentifierText(strIdentifier, -1);
    else if (auto* pShape = dynamic_cast<CShape*>(pOwner))
        pShape->GetIdentifierText(strIdentifier, -1);
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, nMessageId, strIdentifier, strPrevious);
}

bool SetPosition(IXMLDOMDocument* pXmlDoc, IXMLDOMElementPtr pElement, double dLatitude, double dLongitude,
                 CString& strError)
{
    const bool bLatitude = CXMLUtils::SetAttributeLatitude(pXmlDoc, pElement, _T("lat"), dLatitude, strError);
    const bool bLongitude = CXMLUtils::SetAttributeLongitude(pXmlDoc, pElement, _T("lon"), dLongitude, strError);
    return bLatitude && bLongitude;
}

} // namespace

void CTrack::GetGPXName(CTerraDoc* pDoc, CString& strName)
{
    GetGPXFallbackName(pDoc, m_strName, _T("TRK"), strName);
}

IXMLDOMElementPtr CTrack::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                                   const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                                   CString& strError)
{
    bool bOk = true;
    IXMLDOMElementPtr pTrack;
    try {
        pTrack = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_GPX11, _T("trk"));
        CString strName = m_strName;
        if (bForReceiver)
            GetGPXName(pDoc, strName);
        CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX11, _T("name"), strName);
        CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX11, _T("desc"), m_strDescription);
        if (!bForReceiver) {
            for (POSITION pos = m_links.GetHeadPosition(); pos;)
                m_links.GetNext(pos)->StoreGPX(pXmlDoc, pTrack, GPX_NS_GPX11, pdwNamespaces, strBaseFolder, strBaseUrl);
        }
        CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX11, _T("type"), m_strType);
        IXMLDOMElementPtr pExtensions =
            CXMLUtils::CreateChildElement(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
        if (!bForReceiver) {
            CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"),
                                      m_dModifiedTime);
            if (m_nColor != kNoOwnColor)
                CXMLUtils::AddElementColor(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("override_color"),
                                           static_cast<DWORD>(m_nColor));
        }
        bool bHasPoint = false;
        double dLabelLat = 0.0;
        double dLabelLon = 0.0;
        if (IsFilled(pDoc)) {
            bHasPoint = GetFilledLabelLocation(dLabelLat, dLabelLon);
        } else if (m_dLabelDistance != -1.0) {
            GetInterpolatedPoint(m_dLabelDistance, &dLabelLat, &dLabelLon, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
            bHasPoint = true;
        }
        CTrackStyle* pStyle = FindStyle(pDoc);
        if (bForReceiver) {
            int32_t nColor = GetInt(pDoc, COLUMN_COLOR);
            if (nColor == kNoOwnColor && pStyle)
                nColor = static_cast<int32_t>(pStyle->GetColor());
            if (nColor != kNoOwnColor) {
                const CString strColor = GetNearestGarminColorName(static_cast<DWORD>(nColor));
                if (!strColor.IsEmpty()) {
                    IXMLDOMElementPtr pGarmin = CXMLUtils::CreateChildElement(
                        pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_GARMIN_GPXX, _T("gpxx:TrackExtension"));
                    CXMLUtils::AddElementString(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_GPXX,
                                                _T("gpxx:DisplayColor"), strColor);
                }
            }
        } else {
            if (!StoreGPXLineLabel(pXmlDoc, pExtensions, pDoc, bHasPoint, dLabelLat, dLabelLon, m_strLabel,
                                   static_cast<uint8_t>(m_nImportance), pdwNamespaces, strError))
                bOk = false;
            if (pStyle)
                pStyle->StoreGPXStyle(pXmlDoc, pExtensions, pDoc, pdwNamespaces);
        }
        for (int nSegment = 0; nSegment < GetSegmentCount(); ++nSegment) {
            const CSegment* pSegment = GetSegment(nSegment);
            IXMLDOMElementPtr pSegmentElement =
                CXMLUtils::CreateChildElement(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX11, _T("trkseg"));
            for (int i = 0; i < pSegment->GetCount(); ++i) {
                const auto* pPoint = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, i));
                if (!pPoint->StoreGPX(pXmlDoc, pSegmentElement, pdwNamespaces, strError))
                    bOk = false;
            }
        }
    } catch (CException* e) {
        FormatExceptionText(e, bOk, strError, kTrackGPXSourceFile, __LINE__);
        e->Delete();
        bOk = false;
    }
    if (!bOk)
        CXMLUtils::RemoveElement(std::exchange(pTrack, nullptr));
    return pTrack;
}

IXMLDOMElementPtr CTrack::StoreGPX10(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                                     const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                     CString& strError)
{
    bool bOk = true;
    bool bPointsOk = true;
    IXMLDOMElementPtr pTrack;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        pTrack = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_GPX10, _T("trk"));
        CString strName;
        GetGPXName(pDoc, strName);
        CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX10, _T("name"), strName);
        CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX10, _T("desc"), m_strDescription);
        if (!m_links.IsEmpty())
            m_links.GetHead()->StoreGPX10(pXmlDoc, pTrack, pdwNamespaces, strBaseFolder, strBaseUrl);
        for (int nSegment = 0; nSegment < GetSegmentCount(); ++nSegment) {
            const CSegment* pSegment = GetSegment(nSegment);
            IXMLDOMElementPtr pSegmentElement =
                CXMLUtils::CreateChildElement(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX10, _T("trkseg"));
            for (int i = 0; i < pSegment->GetCount(); ++i) {
                const auto* pPoint = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, i));
                if (!pPoint->StoreGPX10(pXmlDoc, pSegmentElement, pdwNamespaces, strError))
                    bPointsOk = false;
            }
        }
    });
    if (!bRan || !bPointsOk)
        CXMLUtils::RemoveElement(std::exchange(pTrack, nullptr));
    return pTrack;
}

bool CTrackpoint::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pSegment, DWORD* pdwNamespaces,
                           CString& strError) const
{
    bool bOk = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        const bool bExtensions =
            !IsNoValue(m_dDepth) || !IsNoValue(m_dTemperature) || m_nHeartRate != 0 || m_nCadence != 0;
        const bool bContent = bExtensions || !IsNoValue(m_fElevation) || !IsNoValue(m_dTime);
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pSegment, pdwNamespaces, GPX_NS_GPX11, _T("trkpt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        if (!IsNoValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("ele"), m_fElevation, 3);
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("time"), m_dTime);
        if (bExtensions) {
            IXMLDOMElementPtr pExtensions =
                CXMLUtils::CreateChildElement(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
            IXMLDOMElementPtr pGarmin = CXMLUtils::CreateChildElement(
                pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("TrackPointExtension"));
            if (!IsNoValue(m_dTemperature))
                CXMLUtils::AddElementDouble(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT,
                                            IsNoValue(m_dDepth) ? _T("atemp") : _T("wtemp"), m_dTemperature, 2);
            if (!IsNoValue(m_dDepth))
                CXMLUtils::AddElementDouble(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("depth"),
                                            m_dDepth, 2);
            CXMLUtils::AddElementInt(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("hr"), m_nHeartRate);
            CXMLUtils::AddElementInt(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("cad"), m_nCadence);
        }
        return bPosition;
    });
    if (bRan)
        return true;
    NameLineInError(m_pTrack, IDS_TRACKPOINTS_NOT_CONVERTED, strError);
    return false;
}

bool CTrackpoint::StoreGPX10(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pSegment, DWORD* pdwNamespaces,
                             CString& strError) const
{
    bool bOk = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        const bool bContent =
            !IsNoValue(m_fElevation) || !IsNoValue(m_dTime) || !IsNoValue(m_dDepth) || !IsNoValue(m_dTemperature);
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pSegment, pdwNamespaces, GPX_NS_GPX10, _T("trkpt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        if (!IsNoValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX10, _T("ele"), m_fElevation, 3);
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX10, _T("time"), m_dTime);
        return bPosition;
    });
    if (bRan)
        return true;
    NameLineInError(m_pTrack, IDS_TRACKPOINTS_NOT_CONVERTED, strError);
    return false;
}

bool CTrackpointBase::StoreGPXOverlayPoint(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                           CString& strError) const
{
    bool bOk = true;
    const auto* pTimed = dynamic_cast<const CTrackpoint*>(this);
    const double dTime = pTimed ? pTimed->GetTime() : kNoValue;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        const bool bContent = !IsNoValue(m_fElevation) || !IsNoValue(dTime);
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("pt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        if (!IsNoValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("ele"), m_fElevation, 2);
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("time"), dTime);
        return bPosition;
    });
    if (bRan)
        return true;
    CTrackShapeBase* pOwner = pTimed ? pTimed->GetTrack() : nullptr;
    NameLineInError(pOwner, IDS_SHAPE_POINTS_NOT_CONVERTED, strError);
    return false;
}
