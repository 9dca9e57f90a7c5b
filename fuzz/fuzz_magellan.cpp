// What a Magellan unit sends: each waypoint and track point sentence taken out of the bytes
// becomes an object as a download makes it; an object made is sent again and must come back
// at the same place.

#include "FuzzSupport.h"

#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Magellan.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// True only for a complete, valid sentence. ParseSentence changes nLength, so it needs a variable
// here, though the result is dropped.
bool Parse(const std::string& strText, CNMEAPacket& packet)
{
    int nLength = static_cast<int>(strText.size());
    return packet.ParseSentence(false, strText.c_str(), nullptr, nLength) == NMEA_PARSED;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    // Built on the first input and kept for later ones: the first model of the Magellan family, or
    // model 0 if the table has none.
    static CGPSReceiver receiver([] {
        for (int i = 0; i < GPSModelTable::GetModelCount(); ++i)
            if (GPSModelTable::GetFamily(i) == GPS_FAMILY_MAGELLAN)
                return i;
        return 0;
    }());
    CMagellan magellan(&receiver);
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Declared outside FuzzRead so that tracks gathered before an exception are still there to be
    // deleted below.
    CPtrList tracks;
    FuzzRead([&] {
        for (size_t nOffset = 0; nOffset < input.size();) {
            CNMEAPacket sentence;
            const char* pStart = nullptr;
            // Goes in as the number of bytes left and comes back as the number used up.
            int nLength = static_cast<int>(input.size() - nOffset);
            const int nResult = sentence.ParseSentence(false, input.data() + nOffset, &pStart, nLength);
            if (nResult == NMEA_INCOMPLETE)
                break;
            // Advances before the result is looked at, so that rejected bytes are stepped over too
            // and not parsed again forever.
            nOffset += static_cast<size_t>(nLength);
            if (nResult != NMEA_PARSED)
                continue;
            if (sentence.GetType() == NMEA_PMGNWPL) {
                int nWarnings = 0;
                std::unique_ptr<CWaypoint> pWaypoint(magellan.PacketToWaypoint(sentence, &nWarnings, 0));
                if (!pWaypoint)
                    continue;
                CNMEAPacket again;
                // Sends the waypoint back through text, not just through the packet, so building
                // and parsing are both exercised.
                FuzzCheck(Parse(magellan.WaypointToPacket(pWaypoint.get(), nullptr)->BuildSentence(), again));
                std::unique_ptr<CWaypoint> pBack(magellan.PacketToWaypoint(again, &nWarnings, 0));
                FuzzCheck(pBack != nullptr);
                // A coordinate that is NaN fails as well, because its comparison is false.
                FuzzCheck(std::fabs(pBack->GetLatitude() - pWaypoint->GetLatitude()) < 1e-6);
                FuzzCheck(std::fabs(pBack->GetLongitude() - pWaypoint->GetLongitude()) < 1e-6);
            } else if (sentence.GetType() == NMEA_PMGNTRK) {
                // The same list is passed for every sentence, so points can build on tracks begun
                // by earlier ones. Unlike the waypoint, the point is not deleted here.
                CTrackpoint* pPoint = magellan.PacketToTrackpoint(sentence, &tracks, CString());
                if (!pPoint)
                    continue;
                CNMEAPacket again;
                FuzzCheck(Parse(magellan.TrackpointToPacket(pPoint)->BuildSentence(), again));
                // A list of its own keeps the point read back out of the tracks gathered from the
                // input. It is emptied only after the comparison.
                CPtrList more;
                CTrackpoint* pBack = magellan.PacketToTrackpoint(again, &more, CString());
                FuzzCheck(pBack != nullptr);
                FuzzCheck(std::fabs(pBack->GetLatitude() - pPoint->GetLatitude()) < 1e-6);
                while (!more.IsEmpty())
                    delete static_cast<CTrack*>(more.RemoveHead());
            }
        }
    });
    while (!tracks.IsEmpty())
        delete static_cast<CTrack*>(tracks.RemoveHead());
    magellan.TakePositionReport();
    return 0;
}
