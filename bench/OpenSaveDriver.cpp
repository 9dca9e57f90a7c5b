// quorvel_opensave FILE [--save-gpx OUT] [--times] [--parse-road chosen|one|two]: opens a file
// through the program's own open path (a .usr file as a Lowrance receive reads it),
// prints what the document then holds, and saves it as GPX when asked; --times prints the
// wall seconds of the open and of the save to the error stream; --parse-road makes every XML
// parse take that road (libxml2 on the reading thread or on one of its own). No display, no main
// frame, a settings and data home of its own; every box goes to the error stream with its
// default answer. Exit status 0 when all succeeded, 1 when the open or the save failed, 2 for
// wrong usage.
#include "afx/AfxFileDialog.h"
#include "afx/AfxVectorState.h"
#include "document/TerraDoc.h"
#include "fileformats/WaypointGPXWriter.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "geodesy/DatumCatalogue.h"
#include "msxml/XmlParserInternal.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "win/SettingsStore.h"

#include <QCoreApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Whether a report of a failure was shown since the last look.
bool g_bFailureReported = false;

void Say(const char* pszKind, const CString& strText)
{
    std::fprintf(stderr, "%s: %s\n", pszKind, AfxStringToUtf8(strText).c_str());
}

// The answer of a box whose user only presses Enter.
int DefaultAnswer(UINT nType)
{
    const UINT nDefault = (nType & MB_DEFMASK) >> 8;
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return nDefault == 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE:
        return nDefault == 1 ? IDRETRY : nDefault == 2 ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL:
        return nDefault == 1 ? IDNO : nDefault == 2 ? IDCANCEL : IDYES;
    case MB_YESNO:
        return nDefault == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return nDefault == 1 ? IDCANCEL : IDRETRY;
    default:
        return IDOK;
    }
}

class COpenSaveApp : public CSolvantricApp
{
public:
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) override
    {
        const int nAnswer = DefaultAnswer(nType);
        CString strText = lpszPrompt;
        strText.AppendFormat(_T(" [answered %d]"), nAnswer);
        Say("message", strText);
        return nAnswer;
    }
    // A command's error report has only its OK button; any other dialog is cancelled.
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg)) {
            Say("command error", pReport->GetMessage());
            g_bFailureReported = true;
            return IDOK;
        }
        Say("dialog", _T("[cancelled]"));
        return IDCANCEL;
    }
};

INT_PTR CancelFileDialog(AfxFileDialogRequest& request)
{
    Say("file dialog", request.strTitle + _T(" ") + request.strFileName + _T(" [cancelled]"));
    return IDCANCEL;
}

// A fresh folder for settings, logs and caches, removed at the end, so the user's own are
// never read or changed.
class CPrivateHome
{
public:
    CPrivateHome()
    {
        const char* pszBase = std::getenv("TMPDIR");
        std::string pattern = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/quorvel-opensave-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_root = pattern;
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "home"},
            {"XDG_CONFIG_HOME", "config"},
            {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"},
            {"XDG_RUNTIME_DIR", "runtime"},
        };
        for (const auto& [pszVariable, pszFolder] : folders) {
            const std::string path = m_root + "/" + pszFolder;
            std::filesystem::create_directories(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            setenv(pszVariable, path.c_str(), 1);
        }
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    ~CPrivateHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CPrivateHome(const CPrivateHome&) = delete;
    CPrivateHome& operator=(const CPrivateHome&) = delete;

private:
    std::string m_root;
};

void PrintCounts(CTerraDoc& doc)
{
    long long nRoutePoints = 0, nTrackPoints = 0;
    for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos;)
        nRoutePoints += doc.m_pRouteList->GetNext(pos)->GetLegCount();
    for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos;)
        nTrackPoints += doc.m_pTrackList->GetNext(pos)->GetPointCount();
    std::printf("waypoints %d routes %d route_points %lld tracks %d track_points %lld geocaches %d photos %d\n",
                doc.WaypointGetCount(), doc.RouteGetCount(), nRoutePoints, doc.TrackGetCount(), nTrackPoints,
                doc.GeocacheGetCount(), doc.PhotoGetCount());
    std::fflush(stdout);
}

// What File Open takes goes through OnOpenDocument, which runs its reader as a command of
// its own; the other kinds are read as their callers read them, inside an open command.
bool Open(CTerraDoc& doc, const CString& strPath)
{
    CString strExtension = strPath.Mid(strPath.ReverseFind(_T('.')));
    strExtension.MakeLower();
    g_bFailureReported = false;
    bool bOk = true;
    if (strExtension == _T(".fit") || strExtension == _T(".tcx") || strExtension == _T(".gpz")) {
        CCommandTransaction transaction(&doc, kCommandOpenGPXFile, true);
        CString strError, strHelpPage;
        if (strExtension == _T(".fit"))
            bOk = CTerraDoc::ImportFITFile(&doc, true, true, true, true, strPath, transaction.GetToken(), strError);
        else if (strExtension == _T(".tcx"))
            bOk = doc.OpenXMLFile(true, true, true, true, false, strPath, true, false, false, transaction.GetToken(),
                                  strError, strHelpPage);
        else
            CTerraDoc::ImportDroppedFile(&doc, strPath, transaction.GetToken());
        if (!bOk)
            Say("error", strError);
    } else if (strExtension == _T(".usr")) {
        int nModel = 0;
        while (nModel + 1 < GPSModelTable::GetModelCount() && GPSModelTable::GetFamily(nModel) != GPS_FAMILY_LOWRANCE)
            ++nModel;
        CGPSReceiver receiver(nModel);
        CLowranceFileUSR driver(&receiver);
        CCommandTransaction transaction(&doc, 4730, true);
        GPSReadOptions options;
        options.nToken = transaction.GetToken();
        CString strError;
        bOk = driver.GPSReadFromFileInternal(&doc, strPath, options, strError);
        if (!bOk && !strError.IsEmpty())
            Say("error", strError);
    } else {
        bOk = doc.OnOpenDocument(strPath) != FALSE;
    }
    return bOk && !g_bFailureReported;
}

int Usage()
{
    std::fprintf(stderr, "usage: quorvel_opensave FILE [--save-gpx OUT] [--times] [--parse-road chosen|one|two]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    bool bTimes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--save-gpx" && i + 1 < argc && output.empty())
            output = argv[++i];
        else if (argument == "--times")
            bTimes = true;
        else if (argument == "--parse-road" && i + 1 < argc) {
            const std::string road = argv[++i];
            if (road == "one")
                XmlForceParseRoad(XmlParseRoad::OneThread);
            else if (road == "two")
                XmlForceParseRoad(XmlParseRoad::TwoThreads);
            else if (road != "chosen")
                return Usage();
        } else if (!argument.empty() && argument[0] != '-' && input.empty())
            input = argument;
        else
            return Usage();
    }
    if (input.empty())
        return Usage();

    CPrivateHome home;
    // The settings the start and the open write are held in memory and saved once at the end,
    // as the program's own loop gathers them, so that the figures are those of the open and
    // the save and not of a settings file written whole after each write.
    SettingsStore::Instance().SetSaveScheduler([] {});
    // Opening and saving need only the event loop: no GUI application, so no platform
    // plugin, fonts or styles are loaded, and the memory measured is that of the paths.
    int nQtArgs = 1;
    QCoreApplication application(nQtArgs, argv);
    AfxClearUpperVectorState();
    std::setlocale(LC_ALL, "C");

    COpenSaveApp app;
    app.m_strProgramName = _T("Quorvel");
    app.m_strVersionText = _T("Quorvel opensave");
    g_pApp = &app;
    SetErrorReportPresenter([](const CString& strMessage, const CString&) {
        Say("report", strMessage);
        g_bFailureReported = true;
        return false;
    });
    AfxSetFileDialogHook(&CancelFileDialog);
    BuildDatumTable();
    InstallWaypointGPXWriter();
    // Without the catalogue a waypoint's symbol would be lost on reading and its type left
    // blank on saving, so that a saved file read and saved again would differ.
    CSymbolRegistry registry;
    registry.InitializeCatalogue();
    SetSymbolRegistry(&registry);

    int nResult = 0;
    {
        using Clock = std::chrono::steady_clock;
        auto seconds = [](Clock::time_point start) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        CTerraDoc doc;
        const CString strInput = AfxUtf8ToString(std::filesystem::absolute(input).string());
        const Clock::time_point openStart = Clock::now();
        if (!Open(doc, strInput))
            nResult = 1;
        if (bTimes)
            std::fprintf(stderr, "open %.3f s\n", seconds(openStart));
        PrintCounts(doc);
        if (nResult == 0 && !output.empty()) {
            g_bFailureReported = false;
            const Clock::time_point saveStart = Clock::now();
            if (!doc.SaveDocument(AfxUtf8ToString(std::filesystem::absolute(output).string())) || g_bFailureReported)
                nResult = 1;
            if (bTimes)
                std::fprintf(stderr, "save %.3f s\n", seconds(saveStart));
        }
    }
    SetSymbolRegistry(nullptr);
    SetErrorReportPresenter(nullptr);
    g_pApp = nullptr;
    SettingsStore::Instance().SetSaveScheduler(nullptr);
    return nResult;
}
