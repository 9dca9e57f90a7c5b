#pragma once
// One recorded point of a track: its time, the sensor values receivers and activity files
// record, the elapsed time from the start of the track and the track that owns it. The leg
// values are those from this point to its next point; the owning track keeps the links.

#include "msxml/MsXml.h"
#include "objects/TrackpointBase.h"

#include <cstdint>
#include <string>

class CTrackShapeBase;

// The trackpoint list columns.
constexpr int COLUMN_TRACKPOINT_ORDER = 87;
constexpr int COLUMN_TRACKPOINT_HEARTRATE = 88;
constexpr int COLUMN_TRACKPOINT_CADENCE = 89;
constexpr int COLUMN_TRACKPOINT_CUMULATIVE_DISTANCE = 90;
constexpr int COLUMN_TRACKPOINT_CUMULATIVE_TIME = 91;
constexpr int COLUMN_TRACKPOINT_DISTANCE = 92;
constexpr int COLUMN_TRACKPOINT_BEARING = 93;
constexpr int COLUMN_TRACKPOINT_GRADE = 94;
constexpr int COLUMN_TRACKPOINT_SPEED = 95;
constexpr int COLUMN_TRACKPOINT_PACE = 96;
constexpr int COLUMN_TRACKPOINT_DELTA_TIME = 97;

// The pace of a point that does not move.
constexpr double kStoppedPace = 99999999.9;

// A point's temperature and depth in one word, since points are made by the million.
// Receivers record both with at most three decimals, so each is kept as its exact count of
// thousandths; a value no count gives back bit for bit (a computed one) moves both into a
// block of their own.
class CTrackpointSensors
{
public:
    CTrackpointSensors(double dTemperature, double dDepth);
    CTrackpointSensors(const CTrackpointSensors& source);
    CTrackpointSensors& operator=(const CTrackpointSensors& source);
    ~CTrackpointSensors();

    double GetTemperature() const;
    double GetDepth() const;
    void Set(double dTemperature, double dDepth);

private:
    struct Block
    {
        double dTemperature;
        double dDepth;
    };
    // Null unless the lowest bit marks the word as the block's address.
    Block* GetBlock() const;

    // Low half: the temperature's code; high half: the depth's code.
    uint64_t m_nWord = 0;
};

class CTrackpoint : public CTrackpointBase
{
public:
    CTrackpoint(CTrackShapeBase* pTrack, double dLatitude, double dLongitude, double dElevation, double dTime,
                double dTemperature, double dDepth, uint8_t nHeartRate, uint8_t nCadence);
    // The whole point, links and owner included; the receiving track relinks it.
    CTrackpoint(const CTrackpoint& source);
    CTrackpoint& operator=(const CTrackpoint&) = delete;

    // The point's own part: owner, time, sensor values and cumulative time.
    void CopyFrom(const CTrackpoint& source);

    CTrackShapeBase* GetTrack() const { return m_pTrack; }
    void SetTrack(CTrackShapeBase* pTrack) { m_pTrack = pTrack; }
    double GetTime() const { return m_dTime; }
    double GetTemperature() const { return m_sensors.GetTemperature(); }
    double GetDepth() const { return m_sensors.GetDepth(); }
    void SetTemperature(double dCelsius);
    void SetDepth(double dMeters);
    uint8_t GetHeartRate() const { return m_nHeartRate; }
    uint8_t GetCadence() const { return m_nCadence; }
    double GetCumulativeTime() const { return m_dCumulativeTime; }
    // Low bytes; a cadence whose low byte is 255 (no value) leaves the cadence as it is.
    void SetHeartRate(int nBeatsPerMinute);
    void SetCadence(int nPerMinute);
    // The "trkpt" under the segment element (GPX 1.1 with the Garmin track point extension,
    // or 1.0 without); false, with string 2800 around the reason, for a position out of range.
    bool StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pSegment, DWORD* pdwNamespaces,
                  CString& strError) const;
    bool StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pSegment, DWORD* pdwNamespaces,
                    CString& strError) const;
    // The text the element of StoreGPX (bGPX10: StoreGPX10) serializes to, and the line break
    // after it, appended; the same result and error text.
    bool AppendGPX(std::string& text, bool bGPX10, DWORD* pdwNamespaces, CString& strError) const;
    // AppendGPX's text and namespaces alone, for a thread that formats points while another
    // writes: false for a position out of range, whose error text DescribePositionError gives.
    bool AppendGPXText(std::string& text, bool bGPX10, DWORD& dwNamespaces) const;
    void DescribePositionError(CString& strError) const;
    // The "tcx:Position" and "tcx:AltitudeMeters" of a track or course point: true when the
    // position was read whole; a missing value is 1e25, a missing altitude leaves fElevation.
    static bool ReadTCXPosition(MSXML2::IXMLDOMNode* pElement, double& dLatitude, double& dLongitude,
                                float& fElevation);
    // One "tcx:Trackpoint": true when its position was read whole.
    bool ReadTCX(MSXML2::IXMLDOMNode* pElement, CString& strError);
    void SetCumulativeTime(double dSeconds) { m_dCumulativeTime = dSeconds; }

    // An unknown column, and column 12, are failed internal checks.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;
    // Throws the not-supported exception for a column without a value.
    double GetDouble(int nColumn) const override;
    int GetInt(int nColumn) const;

    // Seconds to the next point of the same segment; 0 otherwise or when a time is unset.
    double GetTimeToNext() const;
    // Radians per second over the leg to the next point; a segment's last point repeats
    // the segment's last leg, a point without a leg has 0.
    double GetSpeed() const;
    // Percent; a point without a leg of its own repeats the one before it.
    double GetGrade() const;
    double GetTrueBearingToNext() const;
    // Referred to the north of "Units"\"Magnetic".
    double GetBearingToNext() const;

    // Points are made by the million: they come from a pool of their own, without the
    // general allocator's header and rounding.
    static void* operator new(size_t nSize);
    static void operator delete(void* p, size_t nSize) noexcept;

    // The two bytes first: they fill the gap after the segment index.
    uint8_t m_nHeartRate;
    uint8_t m_nCadence;
    CTrackShapeBase* m_pTrack;
    double m_dTime;
    CTrackpointSensors m_sensors;
    double m_dCumulativeTime;

private:
    bool HasLegInSegment() const;
    // The point before this one on the owning track; a missing one is a failed check.
    const CTrackpoint* GetPreviousPoint(int nLine) const;
    // This point, or the nearest one before it that has a leg in its segment; null when
    // the walk reaches the first point without finding one.
    const CTrackpoint* FindLegStart() const;
    double GetBearingToNext(int nBearingType) const;
};

// The source name the point reports carry.
extern const char kTrackpointSourceFile[];
