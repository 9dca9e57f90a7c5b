// One recorded point of a track: its time and sensor values.
#include "objects/Trackpoint.h"

#include "foundation/Errors.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/GeoObject.h"
#include "objects/GeoPointObject.h"
#include "objects/TrackShapeBase.h"

#include <climits>
#include <cmath>

// Keeps one track point's time and sensor values and derives leg values such as speed, grade and
// bearing from the point and its neighbours. CTrackpointSensors packs temperature and depth into
// one 64-bit word through the Encode and Decode helpers, and turns to a heap block when either
// value cannot be given back exactly. GetStr, GetDouble and GetInt answer list columns from the
// stored fields and the leg methods. Those methods rely on the next pointer, index and segment
// index, so the owning track must have linked the point before they are called.
const char kTrackpointSourceFile[] = "src\\core\\Trackpoint";

namespace {
// Two consecutive points with the same time still make a leg of half a second.
constexpr double kSameTimeLeg = 0.5;
} // namespace

CTrackpoint::CTrackpoint(CTrackShapeBase* pTrack, double dLatitude, double dLongitude, double dElevation, double dTime,
                         double dTemperature, double dDepth, uint8_t nHeartRate, uint8_t nCadence)
    : CTrackpointBase(dLatitude, dLongitude, static_cast<float>(dElevation)), m_nHeartRate(nHeartRate),
      m_nCadence(nCadence), m_pTrack(pTrack), m_dTime(dTime), m_sensors(dTemperature, dDepth), m_dCumulativeTime(0.0)
{}

CTrackpoint::CTrackpoint(const CTrackpoint& source)
    : CTrackpointBase(source), m_nHeartRate(0), m_nCadence(0), m_pTrack(nullptr), m_dTime(kNoValue),
      m_sensors(kNoValue, kNoValue), m_dCumulativeTime(0.0)
{
    // Writes over the starting values of the initializer list; the base constructor has already
    // copied the position and the links.
    CopyFrom(source);
}

// Leaves position and links alone, as the base part is not copied here. Assigning m_sensors gives
// this point a block of its own when the source has one.
void CTrackpoint::CopyFrom(const CTrackpoint& source)
{
    if (&source == this)
        return;
    m_pTrack = source.m_pTrack;
    m_dTime = source.m_dTime;
    m_sensors = source.m_sensors;
    m_nHeartRate = source.m_nHeartRate;
    m_nCadence = source.m_nCadence;
    m_dCumulativeTime = source.m_dCumulativeTime;
}

namespace {
// Thousandths: receivers record temperatures and depths with at most three decimals.
constexpr double kSensorScale = 1000.0;
// Lies outside both count ranges, so no real reading can be taken for it.
constexpr int32_t kNoSensorCode = INT32_MIN;

// The exact count of thousandths that gives the value back bit for bit, or false.
bool EncodeSensor(double dValue, int64_t nLimit, int32_t& nCode)
{
    if (dValue == kNoValue) {
        nCode = kNoSensorCode;
        return true;
    }
    // Written as a negated "less than" so that NaN is refused too; the bound also keeps the count
    // within reach of llround.
    if (!(std::fabs(dValue) < static_cast<double>(nLimit) / kSensorScale))
        return false;
    const int64_t nCount = std::llround(dValue * kSensorScale);
    // Dividing the count must give the same double again: 21.5 gives 21500, which comes back as
    // 21.5, but 1.23456 gives 1235, which comes back as 1.235 and is refused. The sign is compared
    // separately because -0.0 equals 0.0.
    if (nCount <= -nLimit || nCount >= nLimit || static_cast<double>(nCount) / kSensorScale != dValue ||
        std::signbit(dValue) != std::signbit(static_cast<double>(nCount) / kSensorScale))
        return false;
    nCode = static_cast<int32_t>(nCount);
    return true;
}

double DecodeSensor(int32_t nCode)
{
    return nCode == kNoSensorCode ? kNoValue : static_cast<double>(nCode) / kSensorScale;
}

// Marine receivers record water temperatures in kelvin; the reader's conversion gives values
// a plain count does not give back, so those keep their count in kelvin.
constexpr double kKelvinOffset = 273.15;

// The low half of the word holds the temperature's code times four: the lowest bit marks a
// block, the next one a count in kelvin.
constexpr int64_t kTemperatureLimit = int64_t{1} << 29;
// One less than 2^31, so the largest count, 2147483646, fits an int32_t and the smallest stays
// above kNoSensorCode.
constexpr int64_t kDepthLimit = (int64_t{1} << 31) - 1;
constexpr uint32_t kKelvinBit = 2;

// Tries the plain Celsius count first, then the kelvin count. Counts stay below 2^29 in size so
// that shifting them by two bits still fits 32 bits; the shift leaves the block bit clear.
bool EncodeTemperature(double dCelsius, uint32_t& nLow)
{
    int32_t nCode = 0;
    if (EncodeSensor(dCelsius, kTemperatureLimit, nCode)) {
        // 21.5 becomes 21500 and then 86000. The unset code goes in unshifted: shifted by two it
        // would become 0 and read back as 0 degrees.
        nLow = nCode == kNoSensorCode ? static_cast<uint32_t>(kNoSensorCode) : static_cast<uint32_t>(nCode) << 2;
        return true;
    }
    // A zero that the plain count did not take is -0, which no difference gives.
    if (dCelsius == 0.0 || !(std::fabs(dCelsius) < static_cast<double>(kTemperatureLimit) / kSensorScale))
        return false;
    // A reading of 280.37 K arrives as 280.37 - 273.15, which is not quite the double 7.22. Adding
    // the offset gives the count 280370, and 280.37 - 273.15 then repeats the same difference, so
    // it is kept as 1121482: 280370 times four plus the kelvin bit.
    const int64_t nCount = std::llround((dCelsius + kKelvinOffset) * kSensorScale);
    if (nCount <= -kTemperatureLimit || nCount >= kTemperatureLimit ||
        static_cast<double>(nCount) / kSensorScale - kKelvinOffset != dCelsius)
        return false;
    nLow = (static_cast<uint32_t>(nCount) << 2) | kKelvinBit;
    return true;
}

double DecodeTemperature(uint32_t nLow)
{
    const auto nSigned = static_cast<int32_t>(nLow);
    if (nSigned == kNoSensorCode)
        return kNoValue;
    // The signed shift drops the two flag bits and keeps the sign: -5.5 is held as -22000, and
    // -22000 >> 2 is -5500.
    const double dCount = static_cast<double>(nSigned >> 2);
    return (nLow & kKelvinBit) ? dCount / kSensorScale - kKelvinOffset : dCount / kSensorScale;
}
} // namespace

CTrackpointSensors::CTrackpointSensors(double dTemperature, double dDepth)
{
    // Set looks for an old block through m_nWord, so it needs the word's initial 0.
    Set(dTemperature, dDepth);
}

CTrackpointSensors::CTrackpointSensors(const CTrackpointSensors& source)
{
    // Goes through the values, not the word: a copied block address would be deleted by both
    // objects.
    Set(source.GetTemperature(), source.GetDepth());
}

CTrackpointSensors& CTrackpointSensors::operator=(const CTrackpointSensors& source)
{
    if (&source != this)
        Set(source.GetTemperature(), source.GetDepth());
    return *this;
}

CTrackpointSensors::~CTrackpointSensors()
{
    delete GetBlock();
}

CTrackpointSensors::Block* CTrackpointSensors::GetBlock() const
{
    // A Block's address is even because of the alignment of its doubles, which leaves the lowest
    // bit free as the marker; it is masked off again here.
    return (m_nWord & 1) ? reinterpret_cast<Block*>(static_cast<uintptr_t>(m_nWord & ~uint64_t{1})) : nullptr;
}

double CTrackpointSensors::GetTemperature() const
{
    if (const Block* pBlock = GetBlock())
        return pBlock->dTemperature;
    return DecodeTemperature(static_cast<uint32_t>(m_nWord));
}

double CTrackpointSensors::GetDepth() const
{
    if (const Block* pBlock = GetBlock())
        return pBlock->dDepth;
    return DecodeSensor(static_cast<int32_t>(static_cast<uint32_t>(m_nWord >> 32)));
}

void CTrackpointSensors::Set(double dTemperature, double dDepth)
{
    uint32_t nLow = 0;
    int32_t nDepth = 0;
    // Both have to fit: a temperature of 21.5 with a computed depth of 1.23456 puts both values
    // into a block.
    if (EncodeTemperature(dTemperature, nLow) && EncodeSensor(dDepth, kDepthLimit, nDepth)) {
        // The old block is freed before its address is overwritten. The arguments are copies, so
        // values a caller read from that block are still good.
        delete GetBlock();
        m_nWord = (uint64_t{static_cast<uint32_t>(nDepth)} << 32) | nLow;
        return;
    }
    if (Block* pBlock = GetBlock()) {
        pBlock->dTemperature = dTemperature;
        pBlock->dDepth = dDepth;
        return;
    }
    // If new throws, the word still holds the former values.
    auto* pBlock = new Block{dTemperature, dDepth};
    m_nWord = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pBlock)) | 1u;
}

void CTrackpoint::SetTemperature(double dCelsius)
{
    m_sensors.Set(dCelsius, m_sensors.GetDepth());
}

void CTrackpoint::SetDepth(double dMeters)
{
    m_sensors.Set(m_sensors.GetTemperature(), dMeters);
}

bool CTrackpoint::HasLegInSegment() const
{
    return m_pNext && m_pNext->m_nSegmentIndex == m_nSegmentIndex;
}

const CTrackpoint* CTrackpoint::GetPreviousPoint(int nLine) const
{
    // nLine is the caller's line, so a failed check names the place that asked.
    const CTrackpointBase* pPrevious = m_pTrack ? m_pTrack->GetPoint(nLine, m_nIndex - 1) : nullptr;
    if (!pPrevious && ReportAssertion(0, nLine, kTrackpointSourceFile, static_cast<UINT>(nLine)))
        ExitCurrentThread(-1);
    return static_cast<const CTrackpoint*>(pPrevious);
}

// Walks back across segment breaks, unlike GetSpeed: with points 0 and 1 in one segment and point
// 2 alone in the next, points 1 and 2 both end at point 0, whose leg runs from 0 to 1.
const CTrackpoint* CTrackpoint::FindLegStart() const
{
    // Iterative, so a long run of one-point segments cannot exhaust the stack.
    const CTrackpoint* p = this;
    while (!p->HasLegInSegment()) {
        // An index of -1, which a point has until it is linked into a line, also ends the walk.
        if (p->m_nIndex <= 0)
            return nullptr;
        p = p->GetPreviousPoint(__LINE__);
    }
    return p;
}

double CTrackpoint::GetTimeToNext() const
{
    if (!HasLegInSegment())
        return 0.0;
    return GetValidDifference(m_dTime, static_cast<const CTrackpoint*>(m_pNext)->m_dTime);
}

double CTrackpoint::GetSpeed() const
{
    int nStep = 1;
    try {
        if (HasLegInSegment()) {
            const CTrackpoint* pNext = static_cast<const CTrackpoint*>(m_pNext);
            const double d = Get3DDistance(m_dLatitude, m_dLongitude, m_fElevation, pNext->m_dLatitude,
                                           pNext->m_dLongitude, pNext->m_fElevation);
            double t = GetValidDifference(m_dTime, pNext->m_dTime);
            // An unset time of this point's own must not be turned into a leg of half a second, so
            // its zero is left as it is.
            if (t == 0.0 && !IsNoValue(m_dTime))
                t = kSameTimeLeg;
            return CalcSpeed(d, t);
        }
        nStep = 2;
        if (m_nIndex > 0) {
            const CTrackpoint* pPrevious = GetPreviousPoint(__LINE__);
            // The previous point of the same segment has this one as its next, so it has a leg and
            // the call goes only one level deep.
            if (pPrevious->m_nSegmentIndex == m_nSegmentIndex)
                return pPrevious->GetSpeed();
        }
        return 0.0;
    } catch (CInternalErrorException*) {
        // Internal errors go on to the caller instead of ending as a speed of 0.
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kTrackpointSourceFile, __LINE__, "CTrackpoint::GetSpeed", e);
        e->Delete();
        return 0.0;
    }
}

double CTrackpoint::GetGrade() const
{
    const CTrackpoint* p = FindLegStart();
    if (!p)
        return 0.0;
    const CTrackpointBase* pNext = p->m_pNext;
    // An unset elevation is a huge number and would give a meaningless grade.
    if (IsNoValue(p->m_fElevation) || IsNoValue(pNext->m_fElevation))
        return 0.0;
    return GetGradePercent(GetDistance(p->m_dLatitude, p->m_dLongitude, pNext->m_dLatitude, pNext->m_dLongitude),
                           static_cast<double>(pNext->m_fElevation) - p->m_fElevation);
}

double CTrackpoint::GetBearingToNext(int nBearingType) const
{
    const CTrackpoint* p = FindLegStart();
    if (!p)
        return 0.0;
    // m_pNext is set here, since FindLegStart returns only a point that has a leg.
    return GetBearing(p->m_dLatitude, p->m_dLongitude, p->m_pNext->m_dLatitude, p->m_pNext->m_dLongitude, nBearingType);
}

double CTrackpoint::GetTrueBearingToNext() const
{
    return GetBearingToNext(BEARING_TRUE);
}

double CTrackpoint::GetBearingToNext() const
{
    return GetBearingToNext(GetUnitsPreference(_T("Magnetic")));
}

void CTrackpoint::GetStr(CTerraDoc*, int nColumn, CString& strText, double, double, bool bWithUnits) const
{
    strText.Empty();
    if (IsCoordinateColumn(nColumn)) {
        FormatCoordinateColumn(strText, m_dLatitude, m_dLongitude, nColumn, bWithUnits);
        return;
    }
    switch (nColumn) {
    case COLUMN_PARENT:
        if (m_pTrack)
            m_pTrack->GetStr(nullptr, COLUMN_LABEL, strText, true);
        break;
    case COLUMN_ELEVATION:
        FormatElevation(strText, m_fElevation, bWithUnits, -1);
        break;
    case COLUMN_TEMPERATURE:
        FormatTemperature(strText, GetTemperature(), bWithUnits);
        break;
    case COLUMN_DEPTH:
        FormatDepth(strText, GetDepth(), bWithUnits, -1);
        break;
    case COLUMN_CREATED:
        FormatDateTime(strText, m_dTime, 0, false, true, -1);
        break;
    case COLUMN_TRACKPOINT_ORDER:
        strText.Format(_T("%d"), m_nIndex + 1);
        break;
    case COLUMN_TRACKPOINT_HEARTRATE:
        FormatHeartRate(strText, m_nHeartRate);
        break;
    case COLUMN_TRACKPOINT_CADENCE:
        FormatCadence(strText, m_nCadence);
        break;
    case COLUMN_TRACKPOINT_CUMULATIVE_DISTANCE:
        FormatDistance(strText, m_dCumulativeDistance, bWithUnits, -1);
        break;
    case COLUMN_TRACKPOINT_CUMULATIVE_TIME:
        FormatDuration(strText, m_dCumulativeTime, bWithUnits, true);
        break;
    case COLUMN_TRACKPOINT_DISTANCE:
        FormatDistance(strText, GetDistanceToNext(), bWithUnits, -1);
        break;
    case COLUMN_TRACKPOINT_BEARING:
        FormatBearing(strText, GetBearingToNext(), bWithUnits, GetUnitsPreference(_T("Magnetic")), -1);
        break;
    case COLUMN_TRACKPOINT_GRADE:
        FormatPercent(strText, GetGrade(), bWithUnits);
        break;
    case COLUMN_TRACKPOINT_SPEED:
        FormatSpeed(strText, GetSpeed(), bWithUnits);
        break;
    case COLUMN_TRACKPOINT_PACE:
        FormatPace(strText, GetSpeed(), bWithUnits);
        break;
    case COLUMN_TRACKPOINT_DELTA_TIME:
        FormatDuration(strText, GetTimeToNext(), bWithUnits, true);
        break;
    default:
        if (ReportAssertion(0, nColumn, kTrackpointSourceFile, __LINE__))
            ExitCurrentThread(-1);
    }
}

double CTrackpoint::GetDouble(int nColumn) const
{
    if (IsProjectedCoordinateColumn(nColumn))
        return GetProjectedCoordinate(m_dLatitude, m_dLongitude, nColumn);
    switch (nColumn) {
    case COLUMN_ELEVATION:
        return m_fElevation;
    case COLUMN_TEMPERATURE:
        return GetTemperature();
    case COLUMN_DEPTH:
        return GetDepth();
    case COLUMN_CREATED:
    case COLUMN_MODIFIED:
        return m_dTime;
    case COLUMN_TRACKPOINT_CUMULATIVE_DISTANCE:
        return m_dCumulativeDistance;
    case COLUMN_TRACKPOINT_CUMULATIVE_TIME:
        return m_dCumulativeTime;
    case COLUMN_TRACKPOINT_DISTANCE:
        return GetDistanceToNext();
    case COLUMN_TRACKPOINT_BEARING:
        return GetBearingToNext();
    case COLUMN_TRACKPOINT_GRADE:
        return GetGrade();
    case COLUMN_TRACKPOINT_SPEED:
        return GetSpeed();
    case COLUMN_TRACKPOINT_PACE: {
        const double dSpeed = GetSpeed();
        // Avoids a division by zero; otherwise pace is the inverse of speed, so 0.5 gives 2.
        return dSpeed == 0.0 ? kStoppedPace : 1.0 / dSpeed;
    }
    case COLUMN_TRACKPOINT_DELTA_TIME:
        return GetTimeToNext();
    default:
        AfxThrowNotSupportedException();
    }
}

int CTrackpoint::GetInt(int nColumn) const
{
    switch (nColumn) {
    case COLUMN_TRACKPOINT_ORDER:
        // Stored from 0, shown from 1.
        return m_nIndex + 1;
    case COLUMN_TRACKPOINT_HEARTRATE:
        return m_nHeartRate;
    case COLUMN_TRACKPOINT_CADENCE:
        return m_nCadence;
    default:
        AfxThrowNotSupportedException();
    }
}
