// FIT activity files: the track of the recorded positions, its summary and lap waypoints.
#include "fileformats/FITImport.h"

#include "document/TerraDoc.h"

#include "afx/AfxConv.h"
#include "afx/AfxFile.h"
#include "afx/AfxUiThread.h"
#include "fileformats/FitDecoder.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <cstring>
#include <memory>
#include <new>

namespace {
// Turns a FIT file into one track and, on request, waypoints at its start, laps and end.
// ReadFITActivity feeds the file to the decoder in pieces and passes each completed message to
// CFitActivityReader, which carries the creation time, activity type, pending lap and track from
// one message to the next. Message order therefore matters: relative times need the creation time
// first, and a summary is stored only on a track that earlier records have started. Finish hands
// the results to the caller's lists, and ImportFITFile merges them into the document on the
// user-interface thread.
const char kFITImportSourceFile[] = "FITImport.cpp";

constexpr uint16_t kFileIdMessage = 0;
constexpr uint16_t kSportMessage = 12;
constexpr uint16_t kSummaryMessage = 18;
constexpr uint16_t kLapMessage = 19;
constexpr uint16_t kRecordMessage = 20;
// Record times below this many seconds, one day, are taken as offsets from the file's creation
// time.
constexpr uint32_t kRelativeTimeLimit = 86400;
constexpr UINT kReadPiece = 4096;

// A field of the decoded record, in host order, as the table places it.
template <typename T>
T Field(uint16_t nMessage, const uint8_t* pRecord, uint8_t nField)
{
    // A message without this field yields zero, so callers can't tell an absent field from a
    // stored zero. T must have the size the table gives the field, because sizeof value bytes are
    // copied. The copy goes through memcpy as the record offset need not be aligned for T.
    T value{};
    const uint16_t nOffset = FitFieldOffset(FitMessageDefFind(nMessage), nField);
    if (nOffset != kFitNoOffset)
        std::memcpy(&value, pRecord + nOffset, sizeof value);
    return value;
}

// For summary figures, where zero says as little as the format's invalid marker. Don't use it for
// values such as temperature, where zero is a real reading.
template <typename T>
bool HasValue(T value, T invalid)
{
    return value != invalid && value != 0;
}

// Owns the track until Finish releases it into the caller's list; a track that never gets there is
// deleted with the reader. The two lists are held by reference and must outlive this object.
class CFitActivityReader
{
public:
    CFitActivityReader(bool bLapWaypoints, CTypedPtrList<CPtrList, CWaypoint*>& waypoints,
                       CTypedPtrList<CPtrList, CTrack*>& tracks)
        : m_bLapWaypoints(bLapWaypoints), m_waypoints(waypoints), m_tracks(tracks)
    {}

    void OnMessage(uint16_t nMessage, const uint8_t* pRecord, CString& strError)
    {
        switch (nMessage) {
        case kFileIdMessage:
            m_nTimeCreated = Field<uint32_t>(nMessage, pRecord, 4);
            break;
        case kSportMessage: {
            const uint16_t nOffset = FitFieldOffset(FitMessageDefFind(nMessage), 3);
            const char* pName = reinterpret_cast<const char*>(pRecord + nOffset);
            // The name occupies at most 16 bytes and may fill them without a terminator, so its
            // length is bounded before the UTF-8 conversion.
            m_strType = AfxUtf8ToString(std::string_view(pName, strnlen(pName, 16)));
            break;
        }
        case kSummaryMessage:
            OnSummary(pRecord);
            break;
        case kLapMessage:
            // A lap is only noted here. The segment is split when the next usable position
            // arrives, since a lap message by itself adds no point.
            m_bLap = true;
            break;
        case kRecordMessage:
            OnRecord(pRecord, strError);
            break;
        default:
            break;
        }
    }

    // Statistics, lap waypoints and the hand-over of the track.
    void Finish()
    {
        // A track can exist without points if its first point was refused by AddPoint. Such a
        // track isn't handed over.
        if (!m_pTrack || m_pTrack->GetPointCount() == 0)
            return;
        // The statistics come before the lap waypoints, which read cumulative distances and times
        // from the points.
        m_pTrack->UpdateStatsEntireTrack(__LINE__, true);
        CTrack* pTrack = m_pTrack.release();
        m_tracks.AddTail(pTrack);
        if (m_bLapWaypoints)
            AddLapWaypoints(*pTrack);
    }

    // Turns false once any point is refused and never returns to true. Reading continues all the
    // same, so the good points are still delivered alongside a failed result.
    bool m_bResult = true;

private:
    void OnSummary(const uint8_t* r)
    {
        // The initial type still standing means that no sport message has named the activity, so
        // the summary's sport number decides instead. A name from the file is left alone.
        if (m_strType == _T("GPS Tracklog")) {
            const uint8_t nSport = Field<uint8_t>(kSummaryMessage, r, 5);
            m_strType = nSport == 1 ? _T("Run") : nSport == 2 ? _T("Bike Ride") : _T("Track");
        }
        CString strSummary;
        CString strValue;
        const auto nDistance = Field<uint32_t>(kSummaryMessage, r, 9);
        if (HasValue<uint32_t>(nDistance, 0xFFFFFFFF)) {
            // The field counts hundredths of a metre and FormatDistance takes an angle on the
            // earth's surface. A raw 500000 is thus 5000 metres, converted to radians.
            FormatDistance(strValue, MetersToRadians(nDistance) / 100.0, true);
            AppendLine(strSummary, _T("Distance: %s\r\n"), strValue);
        }
        const auto nTimer = Field<uint32_t>(kSummaryMessage, r, 8);
        if (HasValue<uint32_t>(nTimer, 0xFFFFFFFF)) {
            // The timer is in milliseconds: 90500 becomes 90.5 seconds.
            FormatDurationWords(strValue, nTimer / 1000.0);
            AppendLine(strSummary, _T("Time: %s\r\n"), strValue);
        }
        const auto nSpeed = Field<uint16_t>(kSummaryMessage, r, 14);
        if (HasValue<uint16_t>(nSpeed, 0xFFFF)) {
            // Speed is stored in thousandths of a metre per second, so 2500 is 2.5 metres per
            // second, again passed on as radians.
            FormatSpeed(strValue, MetersToRadians(nSpeed) / 1000.0, true);
            AppendLine(strSummary, _T("Average Speed: %s\r\n"), strValue);
        }
        const auto nAscent = Field<uint16_t>(kSummaryMessage, r, 22);
        if (HasValue<uint16_t>(nAscent, 0xFFFF)) {
            FormatElevation(strValue, nAscent, true);
            AppendLine(strSummary, _T("Elevation Gain: %s\r\n"), strValue);
        }
        const auto nCalories = Field<uint16_t>(kSummaryMessage, r, 11);
        if (HasValue<uint16_t>(nCalories, 0xFFFF))
            AppendNumber(strSummary, _T("Calories: %d\r\n"), nCalories);
        const auto nAverageHeartRate = Field<uint8_t>(kSummaryMessage, r, 16);
        if (HasValue<uint8_t>(nAverageHeartRate, 0xFF))
            AppendNumber(strSummary, _T("Average Heart Rate: %d bpm\r\n"), nAverageHeartRate);
        const auto nMaximumHeartRate = Field<uint8_t>(kSummaryMessage, r, 17);
        if (HasValue<uint8_t>(nMaximumHeartRate, 0xFF))
            AppendNumber(strSummary, _T("Maximum Heart Rate: %d bpm\r\n"), nMaximumHeartRate);
        const auto nTrainingEffect = Field<uint8_t>(kSummaryMessage, r, 24);
        if (HasValue<uint8_t>(nTrainingEffect, 0xFF)) {
            CString strLine;
            // Stored in tenths: 35 is shown as 3.5.
            CStringUtils::Format(strLine, _T("Training Effect: %g\r\n"), nTrainingEffect / 10.0);
            strSummary += strLine;
        }
        // Before the first good point there is no track to describe. The type is kept in m_strType
        // even then, and the track's constructor takes it from there.
        if (m_pTrack) {
            m_pTrack->SetStr(nullptr, 0, COLUMN_TYPE, m_strType);
            m_pTrack->SetStr(nullptr, 0, COLUMN_DESCRIPTION, strSummary);
        }
    }

    static void AppendLine(CString& strSummary, LPCTSTR lpszFormat, const CString& strValue)
    {
        CString strLine;
        CStringUtils::Format(strLine, lpszFormat, static_cast<LPCTSTR>(strValue));
        strSummary += strLine;
    }
    static void AppendNumber(CString& strSummary, LPCTSTR lpszFormat, int nValue)
    {
        CString strLine;
        CStringUtils::Format(strLine, lpszFormat, nValue);
        strSummary += strLine;
    }

    void OnRecord(const uint8_t* r, CString& strError)
    {
        const auto nLatitude = Field<int32_t>(kRecordMessage, r, 0);
        const auto nLongitude = Field<int32_t>(kRecordMessage, r, 1);
        // The maximum positive value marks a missing coordinate, and an exact zero is treated the
        // same way. These records are skipped quietly and don't make the import fail.
        if (nLatitude == 0x7FFFFFFF || nLatitude == 0 || nLongitude == 0x7FFFFFFF || nLongitude == 0)
            return;
        const double dLatitude = SemicirclesToDegrees(nLatitude);
        const double dLongitude = SemicirclesToDegrees(nLongitude);
        // Positions within a tenth of a degree of zero on both axes are dropped too. Both must be
        // near zero, so a track along the equator or the prime meridian is kept.
        if (dLatitude > -0.1 && dLatitude < 0.1 && dLongitude > -0.1 && dLongitude < 0.1)
            return;
        uint32_t nTime = Field<uint32_t>(kRecordMessage, r, 253);
        // For example, a stored 3600 means one hour after m_nTimeCreated. Larger values are
        // already absolute and stay unchanged.
        if (nTime < kRelativeTimeLimit)
            nTime += m_nTimeCreated;
        const double dTime = GarminTimeToUnixTime(nTime);
        double dElevation = kNoValue;
        const auto nAltitude = Field<uint16_t>(kRecordMessage, r, 2);
        const auto nEnhancedAltitude = Field<uint32_t>(kRecordMessage, r, 78);
        // The ordinary altitude wins and the enhanced one is only a fallback. Both are in fifths
        // of a metre with an offset of 500: 3000 gives 600 - 500 = 100 metres.
        if (nAltitude != 0xFFFF)
            dElevation = nAltitude / 5.0 - 500.0;
        else if (nEnhancedAltitude != 0xFFFFFFFF)
            dElevation = nEnhancedAltitude / 5.0 - 500.0;
        const auto nTemperature = Field<int8_t>(kRecordMessage, r, 13);
        // Only 127 means no reading; zero degrees is kept.
        const double dTemperature = nTemperature == 127 ? kNoValue : nTemperature;
        auto nHeartRate = Field<uint8_t>(kRecordMessage, r, 3);
        auto nCadence = Field<uint8_t>(kRecordMessage, r, 4);
        // The invalid marker becomes zero for heart rate and, below, cadence, so 255 is never
        // stored as a measurement.
        if (nHeartRate == 255)
            nHeartRate = 0;
        if (nCadence == 255)
            nCadence = 0;

        // A refused position makes neither the track nor a segment: an empty one would
        // have no statistics, and the lap it starts begins with the next good point.
        CString strRefusal;
        if (!ValidateLatLon(dLatitude, dLongitude, strRefusal, kFITImportSourceFile, __LINE__)) {
            strError = strRefusal;
            m_bResult = false;
            return;
        }
        bool bNewSegment = false;
        // The track is created by its first valid position and named after that point's time.
        // Clearing m_bLap discards laps noted before it, as there is no earlier segment to close.
        if (!m_pTrack) {
            CString strName;
            FormatDateTime(strName, dTime, true);
            m_pTrack = std::make_unique<CTrack>(strName, CString(), m_strType, strName, kNoOwnColor);
            bNewSegment = true;
            m_bLap = false;
        }
        // Makes a new object on each call, because a lap boundary needs the same position twice
        // and each accepted point belongs to the track.
        auto makePoint = [&] {
            return new CTrackpoint(m_pTrack.get(), dLatitude, dLongitude, dElevation, dTime, dTemperature, kNoValue,
                                   nHeartRate, nCadence);
        };
        // The boundary position ends the old segment and also starts the new one, so no gap opens
        // between laps. The closing copy must be added first, while the old segment is still the
        // current one.
        if (m_bLap) {
            Add(makePoint(), false, strError);
            bNewSegment = true;
            m_bLap = false;
        }
        Add(makePoint(), bNewSegment, strError);
    }

    void Add(CTrackpoint* pPoint, bool bNewSegment, CString& strError)
    {
        // The track takes over a point it accepts. A refused one is still ours and has to be
        // deleted here.
        if (!m_pTrack->AddPoint(nullptr, 0, pPoint, bNewSegment, 0, true, strError)) {
            delete pPoint;
            m_bResult = false;
        }
    }

    void AddWaypoint(const CTrackpoint& point, const CString& strType, const CString& strName)
    {
        m_waypoints.AddTail(new CWaypoint(point.GetLatitude(), point.GetLongitude(), point.GetElevation(),
                                          point.GetTime(), -1, strType, strName, CString(), CString(), CString()));
    }

    // Puts a waypoint on the first point of each segment that has points, plus one on the last
    // point of the track. The first segment's waypoint marks the start; that of segment n names
    // lap n, which ended there. The last lap gets no lap waypoint of its own, only the end one.
    void AddLapWaypoints(CTrack& track)
    {
        CString strTrackType;
        track.GetStr(nullptr, COLUMN_TYPE, strTrackType, true);
        double dLapDistances = 0.0;
        double dLapTimes = 0.0;
        // Outside the loop because the end waypoint's name uses it afterwards.
        CString strDate;
        for (int nSegment = 0; nSegment < track.GetSegmentCount(); ++nSegment) {
            // An empty segment has no first point to read. Lap numbers come from the segment
            // index, so the later laps keep theirs.
            if (track.GetSegment(nSegment)->GetCount() == 0)
                continue;
            const auto* pFirst = static_cast<const CTrackpoint*>(track.GetSegment(nSegment)->GetPoint(__LINE__, 0));
            FormatDate(strDate, pFirst->GetTime());
            CString strType;
            CString strName;
            if (nSegment == 0) {
                CStringUtils::Format(strType, _T("Start of %s"), static_cast<LPCTSTR>(strTrackType));
                CStringUtils::Format(strName, _T("Start of %s on %s"), static_cast<LPCTSTR>(strTrackType),
                                     static_cast<LPCTSTR>(strDate));
            } else {
                // Cumulative values count from the start of the track, so the laps already named
                // are subtracted. With segments starting at 300 and 620 seconds, lap 1 takes 300
                // seconds and lap 2 takes 620 - 300 = 320.
                const double dDistance = pFirst->GetCumulativeDistance() - dLapDistances;
                const double dSeconds = pFirst->GetCumulativeTime() - dLapTimes;
                dLapDistances += dDistance;
                dLapTimes += dSeconds;
                CString strDistance;
                CString strDuration;
                FormatDistance(strDistance, dDistance, true);
                FormatDurationWords(strDuration, dSeconds);
                CStringUtils::Format(strType, _T("%s Lap"), static_cast<LPCTSTR>(strTrackType));
                CStringUtils::Format(strName, _T("Lap %d: %s in %s"), nSegment, static_cast<LPCTSTR>(strDistance),
                                     static_cast<LPCTSTR>(strDuration));
            }
            AddWaypoint(*pFirst, strType, strName);
        }
        const int nCount = track.GetPointCount();
        if (nCount == 0)
            return;
        const auto* pLast = static_cast<const CTrackpoint*>(track.GetPoint(__LINE__, nCount - 1));
        CString strType;
        CString strName;
        CStringUtils::Format(strType, _T("End of %s"), static_cast<LPCTSTR>(strTrackType));
        CStringUtils::Format(strName, _T("End of %s on %s"), static_cast<LPCTSTR>(strTrackType),
                             static_cast<LPCTSTR>(strDate));
        AddWaypoint(*pLast, strType, strName);
    }

    bool m_bLapWaypoints;
    CTypedPtrList<CPtrList, CWaypoint*>& m_waypoints;
    CTypedPtrList<CPtrList, CTrack*>& m_tracks;
    std::unique_ptr<CTrack> m_pTrack;
    CString m_strType = _T("GPS Tracklog");
    uint32_t m_nTimeCreated = 0;
    bool m_bLap = false;
};

// Words the decoder's final state for the user. Results without a text here, among them a normal
// end, leave strError untouched.
void SetEndText(int nResult, const CString& strPath, bool bKeepReason, CString& strError)
{
    LPCTSTR lpszFormat = nullptr;
    switch (nResult) {
    case FIT_READ_ERROR:
        lpszFormat = _T("Error decoding file.\n%s");
        break;
    case FIT_READ_NEED_BYTES:
        lpszFormat = _T("Unexpected end of file.\n%s");
        break;
    case FIT_READ_PROTOCOL:
        lpszFormat = _T("Protocol version not supported.\n%s");
        break;
    case FIT_READ_NOT_FIT:
        lpszFormat = _T("This is not a FIT file.\n%s");
        break;
    default:
        return;
    }
    // The reason points were refused stays in front of the end of the reading.
    CString strEnd;
    CStringUtils::Format(strEnd, lpszFormat, static_cast<LPCTSTR>(strPath));
    strError = bKeepReason && !strError.IsEmpty() ? strError + _T("\r\n") + strEnd : strEnd;
}
} // namespace

bool ReadFITActivity(const CString& strPath, bool bLapWaypoints, CTypedPtrList<CPtrList, CWaypoint*>& waypoints,
                     CTypedPtrList<CPtrList, CTrack*>& tracks, CString& strError)
{
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeBinary)) {
        CStringUtils::Format(strError, _T("Error opening file %s.\n"), static_cast<LPCTSTR>(strPath));
        return false;
    }
    // The caller's lists may already hold items. These counts mark where this file's additions
    // begin, so that the cleanup below removes nothing else.
    const INT_PTR nWaypointsBefore = waypoints.GetCount();
    const INT_PTR nTracksBefore = tracks.GetCount();
    bool bOutOfMemory = false;
    CFitActivityReader reader(bLapWaypoints, waypoints, tracks);
    // Starting in this state lets the loop run, and it also makes an empty file end as an
    // unexpected end of file.
    int nResult = FIT_READ_NEED_BYTES;
    bool bOk = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kFITImportSourceFile, __LINE__, [&] {
        try {
            CStorageMemoryToReader memoryToReader;
            auto pDecoder = std::make_unique<CFitDecoder>();
            FitDecoderInit(*pDecoder, true);
            uint8_t buffer[kReadPiece];
            while (nResult == FIT_READ_NEED_BYTES) {
                const UINT nRead = file.Read(buffer, sizeof buffer);
                if (nRead == 0)
                    break;
                // One piece can hold many messages, so the same buffer is offered again until the
                // decoder stops returning messages. Each message is handled at once, before the
                // next decoder call. More bytes are read only when the decoder asks for them.
                do {
                    nResult = FitDecoderRead(*pDecoder, buffer, nRead);
                    if (nResult == FIT_READ_MESSAGE)
                        reader.OnMessage(FitDecoderMessageNumber(*pDecoder), FitDecoderMessageData(*pDecoder),
                                         strError);
                } while (nResult == FIT_READ_MESSAGE);
            }
            // Runs after a decoding error or a truncated file as well, so the points read up to
            // there still become a track.
            reader.Finish();
        } catch (CMemoryException* e) {
            e->Delete();
            bOutOfMemory = true;
        } catch (const std::bad_alloc&) {
            bOutOfMemory = true;
        }
    });
    file.Close();
    if (bOutOfMemory) {
        // Nothing of a file that did not fit is kept: what it gave so far is given back.
        while (waypoints.GetCount() > nWaypointsBefore)
            delete waypoints.RemoveTail();
        while (tracks.GetCount() > nTracksBefore)
            delete tracks.RemoveTail();
        strError = ReaderMemoryText(strPath);
        return false;
    }
    // A reason is kept only when a point was refused; otherwise the end text replaces whatever
    // strError held.
    SetEndText(nResult, strPath, !reader.m_bResult, strError);
    if (!bRan)
        return false;
    // Success needs both a proper end of the file and no refused points. False doesn't mean that
    // the lists are empty.
    return reader.m_bResult && nResult == FIT_READ_END;
}

// Of the four selection flags only bWaypoints has an effect: it decides whether start, lap and end
// waypoints are made. The track is imported whatever bTracks says.
bool CTerraDoc::ImportFITFile(CTerraDoc* pDoc, bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks,
                              CString strPath, int nCommandId, CString& strError)
{
    (void)bGeocaches;
    (void)bRoutes;
    (void)bTracks;
    CWaypointList waypoints;
    CTrackList tracks;
    // The result is held back until the end, because whatever was read is merged even if reading
    // failed. A caller can thus get false and an error text for a document that has gained points.
    const bool bRead = ReadFITActivity(strPath, bWaypoints, waypoints, tracks, strError);
    // A receiver imports on the progress runner's worker: the decoding stays there, but the
    // document changes only on the user-interface thread, while the worker waits, so the
    // views never paint a half-merged document.
    bool bHanded = true;
    AfxRunOnUserInterfaceThread([&] {
        bHanded = pDoc->HandOverOrTakeBack(nCommandId, [&] {
            // The merge fills a list of its own, and only that list is then added to the document.
            // Tracks follow the same two steps.
            CWaypointList newWaypoints;
            pDoc->WaypointMerge(&waypoints, nullptr, &newWaypoints, nCommandId);
            pDoc->WaypointAddList(__LINE__, &newWaypoints, nCommandId);
            CTrackList newTracks;
            pDoc->TrackMerge(&tracks, nullptr, &newTracks, nCommandId);
            pDoc->TrackAddList(&newTracks, nCommandId);
        });
    });
    // A failed hand-over is reported as lack of memory, replacing any text from the reading.
    if (!bHanded) {
        strError = ReaderMemoryText(strPath);
        return false;
    }
    return bRead;
}
