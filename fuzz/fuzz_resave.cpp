// A GPX file opened as File Open opens it and saved, the save opened and saved again: the
// second opening holds as many objects of each kind, logs and links as the first, and the
// second save writes the first one's bytes, so that saving a file nobody edited changes nothing.

#include "FuzzSupport.h"

#include "document/TerraDoc.h"
#include "fileformats/WaypointGPXWriter.h"
#include "geocaches/Geocache.h"
#include "geodesy/DatumCatalogue.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The program's application, whose GPX writer a save needs; it answers the repair notice
// without a window and declines every question of the services (such as looking for a
// missing photo in a file dialog).
class CFuzzApp : public CSolvantricApp
{
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
    INT_PTR DoServiceDialog(CDialog&) override { return IDCANCEL; }
};

std::string Counts(CTerraDoc& doc)
{
    int nLogs = 0;
    int nLinks = doc.GetFileInfo()->m_links.GetCount();
    for (POSITION pos = doc.m_pGeocacheList->GetHeadPosition(); pos != nullptr;)
        nLogs += doc.m_pGeocacheList->GetNext(pos)->GetLogs().GetCount();
    for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;)
        nLinks += doc.m_pWaypointList->GetNext(pos)->GetLinks().GetCount();
    for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos != nullptr;)
        nLinks += doc.m_pRouteList->GetNext(pos)->GetWebLinks().GetCount();
    for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos != nullptr;)
        nLinks += doc.m_pTrackList->GetNext(pos)->GetLinks().GetCount();
    return std::to_string(doc.WaypointGetCount()) + " " + std::to_string(doc.RouteGetCount()) + " " +
           std::to_string(doc.TrackGetCount()) + " " + std::to_string(doc.ShapeGetCount()) + " " +
           std::to_string(doc.NoteGetCount()) + " " + std::to_string(doc.m_pPhotoList->GetCount()) + " " +
           std::to_string(doc.GeocacheGetCount()) + " " + std::to_string(nLogs) + " " + std::to_string(nLinks);
}

// The saved text without the times a save stamps: a cache's last pocket query date, and the
// file's modified time where the read repaired something.
std::string WithoutSaveTimes(std::string text)
{
    for (const char* element :
         {"<last_pocket_query_date", "<time xmlns=\"http://www.topografix.com/GPX/gpx_modified"}) {
        for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) {
            const size_t from = text.find('>', at);
            const size_t to = from == std::string::npos ? from : text.find('<', from);
            if (to != std::string::npos)
                text.erase(from + 1, to - from - 1);
        }
    }
    return text;
}

// Where libFuzzer keeps what it finds, and the input under test.
std::string g_artifactPrefix;
const uint8_t* g_pInput = nullptr;
size_t g_nInput = 0;

// Which property failed, for the finding's log. The input is kept beside libFuzzer's own
// findings first: the program's fault handlers can end the process before libFuzzer writes it.
void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "resave: %s\n", what);
    uint64_t nHash = 1469598103934665603ULL;
    for (size_t i = 0; i < g_nInput; ++i)
        nHash = (nHash ^ g_pInput[i]) * 1099511628211ULL;
    const std::string path = g_artifactPrefix + "mismatch-" + std::to_string(nHash);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(g_pInput), std::streamsize(g_nInput));
    std::fprintf(stderr, "resave: input kept in %s\n", path.c_str());
    FuzzCheck(false);
}

// Opens the file into a fresh document and saves it under savedName; false when the file was
// not read or not saved.
bool OpenAndSave(const CString& strPath, const char* savedName, std::string& counts, std::string& saved)
{
    bool bSaved = false;
    FuzzRead([&] {
        CTerraDoc doc;
        CString strError;
        CString strHelp;
        {
            CCommandTransaction transaction(&doc, kCommandOpenGPXFile);
            if (!doc.LoadGPXFile(true, true, true, true, false, strPath, true, false, false, transaction.GetToken(),
                                 strError, strHelp))
                return;
        }
        counts = Counts(doc);
        const std::string path = FuzzFolder() + "/" + savedName;
        CString strSaveError;
        if (!doc.WriteGPXFile(AfxUtf8ToString(path), strSaveError))
            return;
        std::ifstream file(path, std::ios::binary);
        saved = WithoutSaveTimes(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        bSaved = true;
    });
    return bSaved;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string option = "-artifact_prefix=";
    for (int i = 1; i < *argc; ++i) {
        if (std::string((*argv)[i]).compare(0, option.size(), option) == 0)
            g_artifactPrefix = (*argv)[i] + option.size();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_pInput = data;
    g_nInput = size;
    FuzzSetUp();
    // The application, the waypoints' GPX writer and the symbols' names and types, as a start
    // of the program installs them.
    static CFuzzApp* pApp = [] {
        auto* pMade = new CFuzzApp;
        g_pApp = pMade;
        InstallWaypointGPXWriter();
        auto* pRegistry = new CSymbolRegistry;
        pRegistry->InitializeCatalogue();
        SetSymbolRegistry(pRegistry);
        return pMade;
    }();
    static const bool bDatums = [] {
        BuildDatumTable();
        return true;
    }();
    (void)pApp;
    (void)bDatums;
    const CString strInput = AfxUtf8ToString(FuzzWriteFile("input.gpx", data, size));
    std::string firstCounts, first;
    if (!OpenAndSave(strInput, "first.gpx", firstCounts, first))
        return 0;
    std::string secondCounts, second;
    // What the program saved it opens again.
    Require(OpenAndSave(AfxUtf8ToString(FuzzFolder() + "/first.gpx"), "second.gpx", secondCounts, second),
            "the first save opens and saves");
    Require(secondCounts == firstCounts, ("the same counts: " + firstCounts + " / " + secondCounts).c_str());
    Require(second == first, "the same bytes at both saves");
    return 0;
}
