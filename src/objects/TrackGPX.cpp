// Tracks and their points written as GPX 1.1 and 1.0 elements, and the unreferenced overlay
// point and SVG path forms.
#include "objects/Track.h"

#include "fileformats/GPXDocumentWriter.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "objects/FixedText.h"
#include "objects/Segment.h"
#include "objects/SegmentManager.h"
#include "objects/Shape.h"
#include "objects/Trackpoint.h"
#include "styles/RouteStyle.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>
#include <utility>

using namespace MSXML2;

namespace {
// Writes tracks as GPX in two ways that have to agree. StoreGPX and StoreGPX10 build a DOM element
// for each point, while WriteGPX builds only the head in the DOM, then has StreamSegments send it
// and the points as text to a CGPXOutput. All three meet in StoreGPXElement, which returns null
// and removes the element when the head or a point fails. Each writer adds the namespaces it used
// to a set of flags, and a point out of range is reported in strError under the name of its track
// or shape. A change to a point's content belongs in both the DOM and the text writers.
const char kTrackGPXSourceFile[] = "TrackGPX.cpp";
constexpr UINT IDS_TRACKPOINTS_NOT_CONVERTED = 2800;
constexpr UINT IDS_SHAPE_POINTS_NOT_CONVERTED = 2801;

// Wraps the point's error in the message naming its track or shape.
void NameLineInError(CTrackShapeBase* pOwner, UINT nMessageId, CString& strError)
{
    // An owner that is null or of neither type leaves the identifier empty, and the message is
    // still built.
    CString strIdentifier;
    if (auto* pTrack = dynamic_cast<CTrack*>(pOwner))
        pTrack->GetIdentifierText(strIdentifier, -1);
    else if (auto* pShape = dynamic_cast<CShape*>(pOwner))
        pShape->GetIdentifierText(strIdentifier, -1);
    // The copy is needed because strError is both the target of the new message and a part of it.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, nMessageId, strIdentifier, strPrevious);
}

// What a GPX file can hold: NaN is out of range too.
bool PositionInRange(const CTrackpoint& point)
{
    return point.m_dLatitude >= -90 && point.m_dLatitude <= 90 && point.m_dLongitude >= -180 &&
           point.m_dLongitude <= 180;
}

bool SetPosition(IXMLDOMDocument* pXmlDoc, IXMLDOMElementPtr pElement, double dLatitude, double dLongitude,
                 CString& strError)
{
    // Both attributes are set before the results are combined, so a bad latitude does not keep the
    // longitude from being written.
    const bool bLatitude = CXMLUtils::SetAttributeLatitude(pXmlDoc, pElement, _T("lat"), dLatitude, strError);
    const bool bLongitude = CXMLUtils::SetAttributeLongitude(pXmlDoc, pElement, _T("lon"), dLongitude, strError);
    return bLatitude && bLongitude;
}

// Numbers as the element writers put them (CXMLUtils::FormatDouble and FormatTime give the
// same characters), written straight into the text: a large track's save formats millions.
void AppendFixed(std::string& text, double dValue, int nDecimals)
{
    char buffer[CNumberText::kMaxChars];
    // Only the characters just written are appended, so the buffer needs no terminator.
    text.append(buffer, WriteFixedDecimals(buffer, dValue, nDecimals));
}

// The caller passes a function that writes the value into the buffer, at most kMaxChars
// characters. Name and value go in unescaped, so this suits only plain tag names and numeric or
// time text.
template <class Write>
void AppendNumberElement(std::string& text, std::string_view name, Write write)
{
    char buffer[CNumberText::kMaxChars];
    text += '<';
    text += name;
    text += '>';
    text.append(buffer, write(buffer));
    text += "</";
    text += name;
    text += ">\r\n";
}

// A run of a segment's points as text, with the namespaces it used and whether every
// position was in range.
struct PointsText
{
    std::string text;
    DWORD dwNamespaces = 0;
    bool bPositionsOk = true;

    // Takes no error text because it may run on the second thread; it only records that some
    // position was bad, and StreamSegments describes it later. Points after a bad one are
    // formatted as well.
    void Format(const CSegment* pSegment, int nFirst, int nEnd, bool bGPX10)
    {
        // Clearing keeps the string's capacity, so later runs reuse the room. The namespace flags
        // are not cleared and simply gather over the runs.
        text.clear();
        bPositionsOk = true;
        for (int i = nFirst; i < nEnd; ++i) {
            const auto* pPoint = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, i));
            if (!pPoint->AppendGPXText(text, bGPX10, dwNamespaces))
                bPositionsOk = false;
        }
    }
};

// A large track's save is mostly the formatting of its points: a second thread formats every
// other run of them while this one formats the run before it, and the runs are written in
// order, so the file is byte for byte the one a single thread writes. Runs are short, so the
// text waiting to be written stays small beside the points; its room is taken here, where the
// rest of the save's memory comes from, not in the second thread's own arena.
constexpr int kPointsPerRun = 2048;
// This makes 2048 * 128 = 262144 bytes for each of the two buffers. It is an estimate and not a
// limit: a run with longer points makes its string grow.
constexpr size_t kRunTextRoom = kPointsPerRun * 128;

// What the serialized "trk" holds after its head: the segments and their points, then its
// end tag. The head's own end tag is cut from its serialized fragment.
bool StreamSegments(CGPXOutput& out, IXMLDOMElement* pTrack, const CTrack& track, bool bGPX10, DWORD* pdwNamespaces,
                    CString& strError)
{
    // The head must be complete by now, since what is added to the element later would not reach
    // the output. A head of <trk><name>A</name></trk> is sent without its last six characters, and
    // the end tag follows after the segments.
    const CString strHead = static_cast<LPCTSTR>(pTrack->Getxml());
    constexpr std::u16string_view kEnd = u"</trk>";
    // Thrown before anything has been written; StoreGPXElement turns it into an error text.
    if (!strHead.View().ends_with(kEnd))
        AfxThrowNotSupportedException();
    out.Write(strHead.Left(strHead.GetLength() - static_cast<int>(kEnd.size())));
    *pdwNamespaces |= bGPX10 ? GPX_NS_GPX10 : GPX_NS_GPX11;
    bool bOk = true;
    // Declared outside the segment loop so that the buffers are reused from one segment to the
    // next.
    PointsText runs[2];
    // The error text is the last failing point's, as the points are met in order.
    auto write = [&](const PointsText& run, const CSegment* pSegment, int nFirst, int nEnd) {
        // The text goes out before the check, so on a false result the points are already in the
        // output.
        out.Write(std::string_view(run.text));
        *pdwNamespaces |= run.dwNamespaces;
        if (run.bPositionsOk)
            return;
        bOk = false;
        // The points are walked a second time only after a failure, with the same range test that
        // AppendGPXText returned.
        for (int i = nFirst; i < nEnd; ++i) {
            const auto* pPoint = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, i));
            if (!PositionInRange(*pPoint))
                pPoint->DescribePositionError(strError);
        }
    };
    for (int nSegment = 0; nSegment < track.GetSegmentCount(); ++nSegment) {
        const CSegment* pSegment = track.GetSegment(nSegment);
        out.Write(std::string_view("<trkseg>\r\n"));
        const int nCount = pSegment->GetCount();
        // A segment of up to 2048 points uses only the first buffer and starts no thread, so no
        // room is set aside for it.
        if (nCount > kPointsPerRun) {
            for (PointsText& run : runs)
                run.text.reserve(kRunTextRoom);
        }
        // Each pass covers two runs. For 5000 points the first takes 0 to 2047 here and 2048 to
        // 4095 on the second thread; the next takes 4096 to 4999 here, and with nMiddle equal to
        // nEnd no thread is started.
        for (int nFirst = 0; nFirst < nCount; nFirst += 2 * kPointsPerRun) {
            const int nMiddle = std::min(nCount, nFirst + kPointsPerRun);
            const int nEnd = std::min(nCount, nMiddle + kPointsPerRun);
            // If formatting or writing throws below, the destructor of a future from std::async
            // waits for its thread, so the buffers and the segment it refers to outlive it.
            std::future<void> second;
            if (nMiddle < nEnd)
                second = std::async(std::launch::async,
                                    [&, nMiddle, nEnd] { runs[1].Format(pSegment, nMiddle, nEnd, bGPX10); });
            runs[0].Format(pSegment, nFirst, nMiddle, bGPX10);
            // Written while the second thread may still be filling the other buffer. The two runs
            // share only the points, which both just read.
            write(runs[0], pSegment, nFirst, nMiddle);
            if (second.valid()) {
                // Waits for the second run and rethrows here whatever its thread threw. Only then
                // may its buffer be read.
                second.get();
                write(runs[1], pSegment, nMiddle, nEnd);
            }
        }
        // A segment without points still gets its start and end tags.
        out.Write(std::string_view("</trkseg>\r\n"));
    }
    out.Write(std::string_view("</trk>"));
    return bOk;
}

} // namespace

void CTrack::GetGPXName(CTerraDoc* pDoc, CString& strName)
{
    GetGPXFallbackName(pDoc, m_strName, _T("TRK"), strName);
}

// Writes GPX 1.1 into the DOM, with the points as elements.
IXMLDOMElementPtr CTrack::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                                   const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                                   CString& strError)
{
    return StoreGPXElement(pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, false, bForReceiver,
                           nullptr, strError);
}

// The GPX 1.0 form has no receiver variant, so that flag is fixed to false.
IXMLDOMElementPtr CTrack::StoreGPX10(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                                     const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                     CString& strError)
{
    return StoreGPXElement(pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, true, false, nullptr,
                           strError);
}

// Returns only whether it worked. After a success the head element stays under pParent although
// the track is already in the output.
bool CTrack::WriteGPX(CGPXOutput& out, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                      const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bGPX10, bool bForReceiver,
                      CString& strError)
{
    return StoreGPXElement(pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, bGPX10, bForReceiver, &out,
                           strError) != nullptr;
}

IXMLDOMElementPtr CTrack::StoreGPXElement(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, const CString& strBaseFolder,
                                          const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bGPX10,
                                          bool bForReceiver, CGPXOutput* pStream, CString& strError)
{
    const DWORD dwCore = bGPX10 ? GPX_NS_GPX10 : GPX_NS_GPX11;
    // Kept apart from bOk, which the GPX 1.0 branch overwrites with the result of
    // RunFormattingExceptions; a bad point would be lost there.
    bool bPointsOk = true;
    IXMLDOMElementPtr pTrack;
    // Holds pTrack by reference, so it can be defined before the element exists, but it may run
    // only after the head is complete. GPX wants the segments last, and the streamed form
    // serializes the head at that moment.
    auto storeSegments = [&] {
        if (pStream) {
            if (!StreamSegments(*pStream, pTrack, *this, bGPX10, pdwNamespaces, strError))
                bPointsOk = false;
            return;
        }
        for (int nSegment = 0; nSegment < GetSegmentCount(); ++nSegment) {
            const CSegment* pSegment = GetSegment(nSegment);
            IXMLDOMElementPtr pSegmentElement =
                CXMLUtils::CreateChildElement(pXmlDoc, pTrack, pdwNamespaces, dwCore, _T("trkseg"));
            // A bad point does not end the loop, so strError finally holds the message of the last
            // one that failed.
            for (int i = 0; i < pSegment->GetCount(); ++i) {
                const auto* pPoint = static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, i));
                const bool bPoint = bGPX10 ? pPoint->StoreGPX10(pXmlDoc, pSegmentElement, pdwNamespaces, strError)
                                           : pPoint->StoreGPX(pXmlDoc, pSegmentElement, pdwNamespaces, strError);
                if (!bPoint)
                    bPointsOk = false;
            }
        }
    };

    bool bOk = true;
    if (bGPX10) {
        bOk = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
            pTrack = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_GPX10, _T("trk"));
            CString strName;
            GetGPXName(pDoc, strName);
            CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX10, _T("name"), strName);
            CXMLUtils::AddElementString(pXmlDoc, pTrack, pdwNamespaces, GPX_NS_GPX10, _T("desc"), m_strDescription);
            // GPX 1.0 has room for a single link on a track, so only the first is stored; the GPX
            // 1.1 head stores them all.
            if (!m_links.IsEmpty())
                m_links.GetHead()->StoreGPX10(pXmlDoc, pTrack, pdwNamespaces, strBaseFolder, strBaseUrl);
            storeSegments();
        });
    } else {
        // In the DOM form the points are stored even after a failed head, so their errors can
        // still replace the text in strError, and the element is removed below all the same.
        try {
            pTrack = CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_GPX11, _T("trk"));
            if (!StoreGPXHead(pXmlDoc, pTrack, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, bForReceiver, strError))
                bOk = false;
            // A failed head leaves nothing of the track in the file.
            if (bOk || !pStream)
                storeSegments();
        } catch (CException* e) {
            FormatExceptionText(e, bOk, strError, kTrackGPXSourceFile, __LINE__);
            e->Delete();
            bOk = false;
        }
    }
    // One bad point is enough to drop the whole track from the DOM. The exchange empties pTrack
    // while handing the element over, so the function returns null.
    if (!bOk || !bPointsOk)
        CXMLUtils::RemoveElement(std::exchange(pTrack, nullptr));
    return pTrack;
}

// Writes what stands before the segments, in the order the GPX 1.1 schema demands: name, desc,
// link, type, extensions. For a receiver it leaves out links, modified time and label, uses the
// name from GetGPXName and reduces the colour to a Garmin colour name. Otherwise the track's own
// name, colour, label and style are kept.
bool CTrack::StoreGPXHead(IXMLDOMDocument* pXmlDoc, IXMLDOMElement* pTrack, const CString& strBaseFolder,
                          const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                          CString& strError)
{
    bool bOk = true;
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
        CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"), m_dModifiedTime);
        // Written only for a colour set on the track itself, so a reader can tell it from one that
        // comes with the style.
        if (m_nColor != kNoOwnColor)
            CXMLUtils::AddElementColor(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("override_color"),
                                       static_cast<DWORD>(m_nColor));
    }
    bool bHasPoint = false;
    double dLabelLat = 0.0;
    double dLabelLon = 0.0;
    // A filled track has its label at a place of its own, which may not be found; otherwise it
    // sits at a distance along the line, where -1 means none was set. The result is used only when
    // not writing for a receiver.
    if (IsFilled(pDoc)) {
        bHasPoint = GetFilledLabelLocation(dLabelLat, dLabelLon);
    } else if (m_dLabelDistance != -1.0) {
        GetInterpolatedPoint(m_dLabelDistance, &dLabelLat, &dLabelLon, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        bHasPoint = true;
    }
    CTrackStyle* pStyle = FindStyle(pDoc);
    if (bForReceiver) {
        // The track's colour comes first, then that of its style. With neither, or without a
        // matching name, no TrackExtension is written.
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
        // A label that fails makes the head fail, and with it the whole track.
        if (!StoreGPXLineLabel(pXmlDoc, pExtensions, pDoc, bHasPoint, dLabelLat, dLabelLon, m_strLabel,
                               static_cast<uint8_t>(m_nImportance), pdwNamespaces, strError))
            bOk = false;
        if (pStyle)
            pStyle->StoreGPXStyle(pXmlDoc, pExtensions, pDoc, pdwNamespaces);
    }
    return bOk;
}

bool CTrackpoint::StoreGPX(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pSegment, DWORD* pdwNamespaces,
                           CString& strError) const
{
    bool bOk = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        // Zero stands for no reading in heart rate and cadence, while the other values use a
        // non-finite number for that.
        const bool bExtensions =
            IsFiniteValue(GetDepth()) || IsFiniteValue(GetTemperature()) || m_nHeartRate != 0 || m_nCadence != 0;
        // Decides whether the element is created as an empty one. AppendGPXText makes the same
        // test to choose between a self-closing tag and child elements, so the two must change
        // together.
        const bool bContent = bExtensions || IsFiniteValue(m_fElevation) || IsFiniteValue(m_dTime);
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pSegment, pdwNamespaces, GPX_NS_GPX11, _T("trkpt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        if (IsFiniteValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("ele"), m_fElevation, 3);
        // Passed on without a test, as are heart rate and cadence below; whether a missing value
        // is left out is up to CXMLUtils. AppendGPXText makes these tests itself.
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("time"), m_dTime);
        if (bExtensions) {
            IXMLDOMElementPtr pExtensions =
                CXMLUtils::CreateChildElement(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("extensions"));
            IXMLDOMElementPtr pGarmin = CXMLUtils::CreateChildElement(
                pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("TrackPointExtension"));
            // With a depth present the temperature is the water's and goes to wtemp; without one
            // it is the air's and goes to atemp.
            if (IsFiniteValue(GetTemperature()))
                CXMLUtils::AddElementDouble(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT,
                                            IsFiniteValue(GetDepth()) ? _T("wtemp") : _T("atemp"), GetTemperature(), 2);
            if (IsFiniteValue(GetDepth()))
                CXMLUtils::AddElementDouble(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("depth"),
                                            GetDepth(), 2);
            CXMLUtils::AddElementInt(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("hr"), m_nHeartRate);
            CXMLUtils::AddElementInt(pXmlDoc, pGarmin, pdwNamespaces, GPX_NS_GARMIN_TRACKPOINT, _T("cad"), m_nCadence);
        }
        // A bad position has not stopped the rest of the point from being built; it only makes the
        // result false, so that the error gets the track's name below.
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
        // Depth and temperature count as content although GPX 1.0 output has no element for them.
        // A point with only a temperature therefore gets separate start and end tags with nothing
        // between, and AppendGPXText follows the same rule.
        const bool bContent = IsFiniteValue(m_fElevation) || IsFiniteValue(m_dTime) || IsFiniteValue(GetDepth()) ||
                              IsFiniteValue(GetTemperature());
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pSegment, pdwNamespaces, GPX_NS_GPX10, _T("trkpt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        if (IsFiniteValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX10, _T("ele"), m_fElevation, 3);
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX10, _T("time"), m_dTime);
        return bPosition;
    });
    if (bRan)
        return true;
    NameLineInError(m_pTrack, IDS_TRACKPOINTS_NOT_CONVERTED, strError);
    return false;
}

bool CTrackpoint::AppendGPX(std::string& text, bool bGPX10, DWORD* pdwNamespaces, CString& strError) const
{
    // The point has been appended to the text even when this returns false.
    if (AppendGPXText(text, bGPX10, *pdwNamespaces))
        return true;
    DescribePositionError(strError);
    return false;
}

void CTrackpoint::DescribePositionError(CString& strError) const
{
    // The tests are negated ranges so that NaN fails them too. If both values are out, the
    // longitude's message is the one that gets the track's name. Call this only for a point out of
    // range, as it wraps whatever strError holds.
    if (!(m_dLatitude >= -90 && m_dLatitude <= 90))
        CStringUtils::FormatResource(strError, 2793, m_dLatitude);
    if (!(m_dLongitude >= -180 && m_dLongitude <= 180))
        CStringUtils::FormatResource(strError, 2794, m_dLongitude);
    NameLineInError(m_pTrack, IDS_TRACKPOINTS_NOT_CONVERTED, strError);
}

// The text counterpart of StoreGPX and StoreGPX10. Two threads may run it at once on different
// points, so it changes nothing but the text and flags it is given. The result tells only whether
// the position is in range; the text is complete either way.
bool CTrackpoint::AppendGPXText(std::string& text, bool bGPX10, DWORD& dwNamespaces) const
{
    dwNamespaces |= bGPX10 ? GPX_NS_GPX10 : GPX_NS_GPX11;
    const bool bExtensions = !bGPX10 && (IsFiniteValue(GetDepth()) || IsFiniteValue(GetTemperature()) ||
                                         m_nHeartRate != 0 || m_nCadence != 0);
    const bool bContent = bExtensions || IsFiniteValue(m_fElevation) || IsFiniteValue(m_dTime) ||
                          (bGPX10 && (IsFiniteValue(GetDepth()) || IsFiniteValue(GetTemperature())));
    text += "<trkpt lat=\"";
    // Eight decimals of a degree are about a millimetre on the ground.
    AppendFixed(text, m_dLatitude, 8);
    text += "\" lon=\"";
    AppendFixed(text, m_dLongitude, 8);
    if (!bContent) {
        text += "\"/>\r\n";
    } else {
        text += "\">\r\n";
        // These helpers return writers that hold their values by copy, because the parameters are
        // gone by the time the writer is called.
        auto fixed = [](double dValue, int nDecimals) {
            return [=](char* p) { return WriteFixedDecimals(p, dValue, nDecimals); };
        };
        auto integer = [](int nValue) { return [=](char* p) { return CNumberText::WriteInt(p, nValue); }; };
        if (IsFiniteValue(m_fElevation))
            AppendNumberElement(text, "ele", fixed(m_fElevation, 3));
        if (IsFiniteValue(m_dTime))
            AppendNumberElement(text, "time", [this](char* p) { return CNumberText::WriteUtcTime(p, m_dTime); });
        if (bExtensions) {
            dwNamespaces |= GPX_NS_GARMIN_TRACKPOINT;
            // Built once, at the first point with extensions. The language guarantees that this
            // happens once even if both formatting threads arrive together. The namespace is
            // declared on each extension element.
            static const std::string kStart = "<extensions>\r\n<TrackPointExtension xmlns=\"" +
                                              AfxStringToUtf8(GetXMLNamespaceURI(GPX_NS_GARMIN_TRACKPOINT)) + "\">\r\n";
            text += kStart;
            if (IsFiniteValue(GetTemperature()))
                AppendNumberElement(text, IsFiniteValue(GetDepth()) ? "wtemp" : "atemp", fixed(GetTemperature(), 2));
            if (IsFiniteValue(GetDepth()))
                AppendNumberElement(text, "depth", fixed(GetDepth(), 2));
            if (m_nHeartRate != 0)
                AppendNumberElement(text, "hr", integer(m_nHeartRate));
            if (m_nCadence != 0)
                AppendNumberElement(text, "cad", integer(m_nCadence));
            text += "</TrackPointExtension>\r\n</extensions>\r\n";
        }
        text += "</trkpt>\r\n";
    }
    return PositionInRange(*this);
}

bool CTrackpointBase::StoreGPXOverlayPoint(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                                           CString& strError) const
{
    bool bOk = true;
    // Only a CTrackpoint carries a time; for other points it stays kNoValue and does not count as
    // content.
    const auto* pTimed = dynamic_cast<const CTrackpoint*>(this);
    const double dTime = pTimed ? pTimed->GetTime() : kNoValue;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTrackGPXSourceFile, __LINE__, [&] {
        const bool bContent = IsFiniteValue(m_fElevation) || IsFiniteValue(dTime);
        IXMLDOMElementPtr pPoint =
            CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("pt"), !bContent);
        const bool bPosition = SetPosition(pXmlDoc, pPoint, m_dLatitude, m_dLongitude, strError);
        // The point itself is in the overlay namespace but its children are in that of GPX 1.1.
        // The elevation has two decimals here, against three in a track point.
        if (IsFiniteValue(m_fElevation))
            CXMLUtils::AddElementDouble(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("ele"), m_fElevation, 2);
        CXMLUtils::AddElementTime(pXmlDoc, pPoint, pdwNamespaces, GPX_NS_GPX11, _T("time"), dTime);
        return bPosition;
    });
    if (bRan)
        return true;
    // A point that is no CTrackpoint yields no owner here, so its error message carries an empty
    // identifier.
    CTrackShapeBase* pOwner = pTimed ? pTimed->GetTrack() : nullptr;
    NameLineInError(pOwner, IDS_SHAPE_POINTS_NOT_CONVERTED, strError);
    return false;
}
