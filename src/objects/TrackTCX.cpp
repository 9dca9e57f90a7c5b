// Tracks and track points read from Training Center files.
#include "objects/Track.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/PositionValidation.h"
#include "objects/Trackpoint.h"

using namespace MSXML2;

namespace {
// Builds a track's segments and points from the tcx:Track and tcx:Trackpoint elements below an XML
// node. CTrack::ReadTCX walks the nodes, a new CTrackpoint reads its own values, and AddTCXPoint
// checks the position before AddPoint takes the point over. A flag passed by reference carries the
// need for a new segment from one point to the next. A point refused on the way makes the read
// fail at its end, but the points after it are still tried.
const char kTrackTCXSourceFile[] = "TrackTCX.cpp";
constexpr UINT IDS_TRACK_DATA_ERROR = 2808;
constexpr uint8_t kNoCadence = 255;
} // namespace

void CTrackpoint::SetHeartRate(int nBeatsPerMinute)
{
    // Only the low byte is kept: 300 is stored as 44.
    m_nHeartRate = static_cast<uint8_t>(nBeatsPerMinute);
}

void CTrackpoint::SetCadence(int nPerMinute)
{
    // The test is on the low byte, so 511 (low byte 255) is ignored like 255 itself, while 300 is
    // stored as 44.
    const auto nLowByte = static_cast<uint8_t>(nPerMinute);
    if (nLowByte != kNoCadence)
        m_nCadence = nLowByte;
}

bool CTrackpoint::ReadTCXPosition(IXMLDOMNode* pElement, double& dLatitude, double& dLongitude, float& fElevation)
{
    bool bPosition = false;
    if (IXMLDOMNodePtr pPosition = pElement->selectSingleNode(_T("tcx:Position"))) {
        // Both reads are done before they are combined, so a missing latitude does not keep the
        // longitude from being read.
        const bool bLatitude = CXMLUtils::GetElementDouble(pPosition, _T("tcx:LatitudeDegrees"), dLatitude);
        const bool bLongitude = CXMLUtils::GetElementDouble(pPosition, _T("tcx:LongitudeDegrees"), dLongitude);
        bPosition = bLatitude && bLongitude;
    }
    float fAltitude = 0.0f;
    if (CXMLUtils::GetElementFloat(pElement, _T("tcx:AltitudeMeters"), fAltitude))
        fElevation = fAltitude;
    return bPosition;
}

bool CTrackpoint::ReadTCX(IXMLDOMNode* pElement, CString& strError)
{
    (void)strError;
    double dTime = kNoValue;
    if (CXMLUtils::GetElementTime(pElement, _T("tcx:Time"), dTime))
        m_dTime = dTime;
    const bool bPosition = ReadTCXPosition(pElement, m_dLatitude, m_dLongitude, m_fElevation);
    int nValue = 0;
    if (CXMLUtils::GetElementInt(pElement, _T("tcx:HeartRateBpm/tcx:Value"), nValue))
        SetHeartRate(nValue);
    if (CXMLUtils::GetElementInt(pElement, _T("tcx:Cadence"), nValue))
        SetCadence(nValue);
    // The position alone decides the result; a point without a time, heart rate or cadence is
    // still accepted.
    return bPosition;
}

bool CTrack::ReadTCX(IXMLDOMNode* pElement, CTerraDoc* pDoc, CString& strError)
{
    bool bResult = true;
    bool bOk = true;
    bool bOutOfMemory = false;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackTCXSourceFile, __LINE__, [&] {
        try {
            IXMLDOMNodeListPtr pTracks = pElement->selectNodes(_T("tcx:Track"));
            for (IXMLDOMNodePtr pTrack = pTracks->nextNode(); pTrack; pTrack = pTracks->nextNode()) {
                bool bNewSegment = true;
                IXMLDOMNodeListPtr pPoints = pTrack->selectNodes(_T("tcx:Trackpoint"));
                const int nExpected = static_cast<int>(pPoints->Getlength());
                for (IXMLDOMNodePtr pNode = pPoints->nextNode(); pNode; pNode = pPoints->nextNode()) {
                    auto* pPoint = new CTrackpoint(this, 0.0, 0.0, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0);
                    if (!pPoint->ReadTCX(pNode, strError)) {
                        delete pPoint;
                        // The gap breaks the line: with point A, one without a position, then
                        // point B, B starts a new segment.
                        bNewSegment = true;
                        continue;
                    }
                    // AddTCXPoint stands to the left of && so that it runs even after an earlier
                    // point failed; bResult then stays false.
                    bResult = AddTCXPoint(pDoc, pPoint, bNewSegment, nExpected, strError) && bResult;
                }
            }
        } catch (CMemoryException* e) {
            // Noted in a flag and thrown again only after RunFormattingExceptions has returned. An
            // MFC exception that is not passed on has to be deleted by its handler.
            e->Delete();
            bOutOfMemory = true;
        }
    });
    // A track that did not fit fails the whole read, not only its lap.
    if (bOutOfMemory)
        AfxThrowMemoryException();
    if (bRan && bResult)
        return true;
    DescribeTCXError(strError);
    return false;
}

bool CTrack::AddTCXPoint(CTerraDoc* pDoc, CTrackpoint* pPoint, bool& bNewSegment, int nExpected, CString& strError)
{
    // Refused before it is added, so that it leaves no empty segment behind; the segment it
    // would have started starts with the next good point.
    if (!ValidateLatLon(pPoint->GetLatitude(), pPoint->GetLongitude(), strError, kTrackTCXSourceFile, __LINE__)) {
        delete pPoint;
        return false;
    }
    // The point is the track's once AddPoint succeeds and is deleted here otherwise, so the caller
    // must not touch it after this method.
    const bool bAdded = AddPoint(pDoc, 0, pPoint, bNewSegment, nExpected, true, strError);
    if (!bAdded)
        delete pPoint;
    bNewSegment = false;
    return bAdded;
}

void CTrack::DescribeTCXError(CString& strError)
{
    CString strIdentifier;
    GetIdentifierText(strIdentifier, -1);
    // Copied first, since strError is both a part of the new text and its destination.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_TRACK_DATA_ERROR, strIdentifier, strPrevious);
}

void CTrack::SetTCXIdentity(const CString& strName, const CString& strDescription)
{
    m_strName = strName;
    m_strLabel = strName;
    m_strDescription = strDescription;
}
