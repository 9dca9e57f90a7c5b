/*
 * Runs the receiver code against a made-up unit: the process-wide hooks for reports, the drive
 * prompt, path opening and the volume list are pointed at one fixture object for the length of a
 * test and then put back. A test writes a device description and GPX files under the unit folder,
 * selects a model by its capabilities, and calls Receive, which imports into the document inside
 * one undo point. Outcomes are read back from the document, the recorded boxes and prompts, and
 * the message log. The helpers above the fixture only build text and files and hold no state.
 */
#pragma once
// What the mass-storage and MTP tests share: an application and a document, a unit's
// storage laid out in a temporary folder listed as a removable volume, and receivers of the
// model table picked by what they do.

#include "afx/afx.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "common/Utf8Text.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "objects/Waypoint.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "receivers/GarminMassStorage.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"
#include "win/WinShellLink.h"
#include "win/WinVolumes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline CString W(const std::string& text)
{
    return AfxUtf8ToString(text.c_str());
}

// The parent folders are made first because an ofstream does not create them, and binary mode
// keeps the bytes exactly as given.
inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void SetFileTime(const fs::path& path, time_t nTime)
{
    // Entry 0 is the access time and entry 1 the modification time; both get the same whole
    // second. A failed ASSERT leaves only this helper, so the calling test goes on.
    struct timespec times[2] = {{nTime, 0}, {nTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline std::string GPX(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

// The stream keeps its default six significant digits, so 47.123456 is written as 47.1235. The
// name goes in unescaped and must already be valid XML text.
inline std::string Waypoint(const std::string& name, double dLat = 47.1, double dLon = 8.1)
{
    std::ostringstream out;
    out << "<wpt lat=\"" << dLat << "\" lon=\"" << dLon << "\"><name>" << name << "</name></wpt>\n";
    return out.str();
}

// One gd:File of a description.
struct DescribedFile
{
    std::string type;
    std::string direction;
    std::string path;
    std::string base;
    std::string extension;
};

// An empty ns, path or base leaves out its attribute or element altogether, while the extension is
// always written. Each entry gets its own DataType, even when two share a type name.
inline std::string Description(const std::vector<DescribedFile>& files,
                               const std::string& ns = "http://www.garmin.com/xmlschemas/GarminDevice/v2",
                               const std::string& model = "eTrex Test")
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Device";
    if (!ns.empty())
        out << " xmlns=\"" << ns << "\"";
    out << ">\n <Model><Description>" << model << "</Description><SoftwareVersion>420</SoftwareVersion></Model>\n"
        << " <MassStorageMode>\n";
    for (const DescribedFile& f : files) {
        out << "  <DataType><Name>" << f.type << "</Name><File><Location>";
        if (!f.path.empty())
            out << "<Path>" << f.path << "</Path>";
        if (!f.base.empty())
            out << "<BaseName>" << f.base << "</BaseName>";
        out << "<FileExtension>" << f.extension << "</FileExtension></Location><TransferDirection>" << f.direction
            << "</TransferDirection></File></DataType>\n";
    }
    out << " </MassStorageMode>\n</Device>\n";
    return out.str();
}

// A modern unit: current file, saved folder that also takes new files, FIT activities.
inline std::string ModernDescription()
{
    // Only the first entry has a base name; the other two write no BaseName element and give just
    // a folder and an extension.
    return Description({{"GPSData", "OutputFromUnit", "Garmin/GPX/Current", "Current", "GPX"},
                        {"UserDataSync", "InputOutput", "Garmin/GPX", "", "GPX"},
                        {"FIT_TYPE_4", "OutputFromUnit", "Garmin/Activities", "", "fit"}});
}

// The document, with the names of what it holds.
class CStorageDoc : public CTerraDocGPS
{
public:
    // Sorted so that comparisons do not depend on list order. Duplicate names are kept.
    std::vector<std::string> WaypointNames()
    {
        std::vector<std::string> names;
        for (POSITION pos = m_pWaypointList->GetHeadPosition(); pos;) {
            CString strName;
            m_pWaypointList->GetNext(pos)->GetStr(this, 3, strName, 0, 0, false);
            names.push_back(U8(strName));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

class CStorageApp : public CSolvantricApp
{
public:
    // Nothing is shown and every dialog is answered with OK. Only the text of an error report is
    // recorded.
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            commandErrors.push_back(U8(pReport->GetMessage()));
        return IDOK;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        messageBoxes.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> commandErrors;
    std::vector<std::string> messageBoxes;
};

// The first row that has every bit of the mask and none of the refused ones.
inline int FirstModel(bool bGarmin, uint32_t nMask, uint32_t nRefused = 0)
{
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
        const uint32_t nFamily = GPSModelTable::GetFamily(i);
        // Families 0 to 16 count as Garmin here.
        const bool bIsGarmin = nFamily <= 16;
        bool bAll = true;
        // Each bit is asked for on its own, so a mask of 5 needs both 1 and 4. The loop ends when
        // the shift pushes the top bit out and leaves zero.
        for (uint32_t bit = 1; bit; bit <<= 1)
            if ((nMask & bit) && !GPSModelTable::HasCapability(i, bit))
                bAll = false;
        if (bIsGarmin == bGarmin && bAll && (nRefused == 0 || !GPSModelTable::HasCapability(i, nRefused)))
            return i;
    }
    // The test is marked as failed, but row 0 is returned so the caller still has an index to go
    // on with.
    ADD_FAILURE() << "no such row";
    return 0;
}

// As a base class, CDatumTableFirst is constructed before the app and doc members and destroyed
// after them.
class StorageTest : public ::testing::Test, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        g_pApp = &app;
        // A log that is already open is reused, so it may hold text of earlier tests; LogSince
        // works from an offset for that reason.
        if (GetMessageLogPath().IsEmpty())
            OpenMessageLog(u"Quorvel");
        m_previousReports = SetGPSReportHook([this](const GPSReport& report) { boxes.push_back(report); });
        // The answer and the result are read at the time of each prompt, so a test can change them
        // between calls. By default the prompt is refused.
        m_previousPrompt = SetGarminDrivePrompt([this](const CString& strHelp, CString& strAnswer) {
            prompts.push_back(U8(strHelp));
            strAnswer = W(promptAnswer);
            return promptOK;
        });
        m_previousOpener = AfxSetLocalPathOpener([](LPCTSTR) { return TRUE; });
        base = fs::path(AfxTestTempDir()) / "garminstorage";
        fs::remove_all(base);
        unit = base / "media" / "GARMIN";
        fixed = base / "disk";
        fs::create_directories(unit);
        fs::create_directories(fixed);
        volumes = {{W(fixed.string() + "/"), u"disk", false}, {W(unit.string() + "/"), u"GARMIN", true}};
        // The list is copied on each query, so a test can add or remove volumes after SetUp.
        m_previousSeam = AfxSetVolumeSeam([this] { return volumes; });
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", u"GPS Receivers");
        SetSettingInt(u"GPS", u"ReceiveOnlyNew", 1);
    }
    void TearDown() override
    {
        // The application lets go of its receiver before the receivers are deleted.
        app.SetGPSReceiver(nullptr);
        for (CGPSReceiver* p : m_receivers)
            delete p;
        AfxSetVolumeSeam(m_previousSeam);
        AfxSetLocalPathOpener(m_previousOpener);
        SetGarminDrivePrompt(m_previousPrompt);
        SetGPSReportHook(m_previousReports);
        g_pApp = nullptr;
    }
    // The fixture owns the receiver until TearDown, so an earlier one stays valid after a switch.
    // The result is null, with a failure recorded, when the chosen row does not yield a CGarmin.
    CGarmin* UseReceiver(int nModel, bool bFiles, bool bMTP)
    {
        auto* pReceiver = new CGPSReceiver(nModel);
        pReceiver->SetUseFile(bFiles);
        pReceiver->SetUseMTP(bMTP);
        m_receivers.push_back(pReceiver);
        app.SetGPSReceiver(pReceiver);
        auto* pGarmin = dynamic_cast<CGarmin*>(app.m_pGPS);
        EXPECT_NE(pGarmin, nullptr);
        return pGarmin;
    }
    // A Garmin unit that exchanges files and, where asked, MTP.
    CGarmin* UseMassStorageUnit(bool bMTP = false)
    {
        // The row must support both ways of exchange, so bMTP alone decides which one is switched
        // on.
        return UseReceiver(FirstModel(true, GPS_EXCHANGES_FILES | GPS_CONNECTS_MTP, GPS_GPX_ON_DATA_CARD), !bMTP, bMTP);
    }
    int Receive(bool bOnlyNew, bool bSavedTracks = true)
    {
        const int nToken = doc.UndoPointBegin(4730, false);
        const int nResult = doc.ReceiveFromGPS(true, true, true, bSavedTracks, true, bOnlyNew, nToken);
        doc.UndoPointEnd(nToken);
        return nResult;
    }
    std::string LogSince(size_t nStart)
    {
        // Offsets count UTF-8 bytes, as LogSize does: with 120 before an action and 150 after it,
        // the last 30 bytes come back. An offset at or past the end gives an empty string.
        const std::string log = U8(ReadMessageLog());
        return nStart < log.size() ? log.substr(nStart) : std::string();
    }
    size_t LogSize() { return U8(ReadMessageLog()).size(); }

    CStorageApp app;
    CStorageDoc doc;
    std::vector<GPSReport> boxes;
    std::vector<std::string> prompts;
    std::string promptAnswer;
    bool promptOK = false;
    fs::path base;
    fs::path unit;
    fs::path fixed;
    std::vector<AfxVolume> volumes;

private:
    GPSReportHook m_previousReports;
    GarminDrivePrompt m_previousPrompt;
    AfxVolumeSeam m_previousSeam;
    AFX_PATH_OPENER m_previousOpener = nullptr;
    std::vector<CGPSReceiver*> m_receivers;
};
