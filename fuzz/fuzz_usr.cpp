// A USR file from a card: read into a document as a receive does, and described in a dump
// file; no route holds more legs than a unit holds, nor the file more than a leg a point
// entry and one unit's route of legs from shared link IDs; a file that reads is written
// again in both versions, and what is written must read back with every waypoint.

#include "FuzzSupport.h"

#include "document/TerraDoc.h"
#include "foundation/TextFile.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool bNoIcons : {false, true}) {
        USRContents contents;
        CString strError;
        EUSRRead result = EUSRRead::Refused;
        {
            CTextFileWrite dump(AfxUtf8ToString((FuzzFolder() + "/dump.txt").c_str()), CTextFileBase::ENCODING_UTF8);
            result = ReadUSRContents(bytes, bNoIcons, contents, strError, bNoIcons ? nullptr : &dump);
            dump.Close();
        }
        FuzzCheck(result != EUSRRead::Refused || !strError.IsEmpty());
        for (const USRTrack& track : contents.tracks)
            FuzzCheck(!track.points.empty());
        size_t nLegs = 0;
        for (const USRRoute& route : contents.routes) {
            FuzzCheck(route.points.size() <= 65535);
            nLegs += route.points.size();
        }
        FuzzCheck(nLegs <= size / 12 + 65535);
    }
    static CGPSReceiver receiver(0);
    CLowranceFileUSR driver(&receiver);
    FuzzRead([&] {
        CTerraDoc doc;
        const int nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        CString strError;
        const bool bRead = driver.GPSReadFromFileInternal(
            &doc, AfxUtf8ToString(FuzzWriteFile("in.usr", data, size).c_str()), options, strError);
        doc.UndoPointEnd(nToken);
        if (!bRead)
            return;
        USRWriteLimits limits;
        limits.nWaypoints = limits.nRoutes = limits.nTracks = limits.nRouteWaypoints = limits.nTrackPoints = 0xFFFF;
        for (int nMajor : {2, 4}) {
            std::vector<UINT> exceeded;
            std::vector<CString> dropped;
            const std::string written = BuildUSRFile(&doc, nMajor, limits, doc.m_pWaypointList, doc.m_pRouteList,
                                                     doc.m_pTrackList, nullptr, exceeded, dropped);
            USRContents again;
            CString strAgain;
            FuzzCheck(ReadUSRContents(written, false, again, strAgain) == EUSRRead::Read);
            FuzzCheck(again.waypoints.size() == static_cast<size_t>(doc.m_pWaypointList->GetCount()));
        }
    });
    return 0;
}
