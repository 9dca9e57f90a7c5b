/*
 * Sends and receives GPS data through CTerraDocGPS with drivers that exchange files, using real
 * files in a temporary card folder and no user. The fixture puts hooks in place of the file dialog
 * and the report box, and its app object answers dialogs with OK and keeps their texts. A test
 * makes a receiver current with UseReceiver, queues the paths for the file dialog in g_answers,
 * then calls Receive or SendToGPS. After that it looks at the document, the files, the stored
 * settings and the recorded texts. The receiver has to be current before the transfer starts,
 * because it decides which driver is built.
 */
#include "ModelRows.h"
#include "afx/AfxFileDialog.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/DlgReportError.h"
#include "foundation/Preferences.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/GPXFileBasedGPSReceiver.h"
#include "receivers/Garmin.h"
#include "receivers/Magellan.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The document's column sets need the datum table before the document exists.
struct CDatumTableFirst
{
    // The fixture inherits from this type, so the call runs before its doc member is constructed.
    // SetUp would be too late, as members already exist by then.
    CDatumTableFirst() { AfxTestEnsureDatumTable(); }
};

class CReceiversApp : public CSolvantricApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        // Only error reports have their text kept. Another kind of service dialog is answered with
        // OK and leaves no trace.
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

// What the file dialogs answer: the next answer's paths, or Cancel.
struct DialogAnswers
{
    // Each request is copied before it is answered, so these entries show what the code asked for
    // and not which paths were given.
    std::vector<AfxFileDialogRequest> requests;
    // The outer list is a queue with one entry for each dialog; the inner list holds the files
    // picked in that dialog.
    std::vector<std::vector<CString>> answers; // an empty one cancels
};
// The hook is a free function, so its state has to be global. SetUp replaces it to keep answers
// from leaking into the next test.
DialogAnswers g_answers;

INT_PTR AnswerFileDialog(AfxFileDialogRequest& request)
{
    g_answers.requests.push_back(request);
    // An empty queue cancels as well, so a dialog that a test did not expect cannot wait for
    // input. A queued cancel is taken off the queue, otherwise it would block the answers behind
    // it.
    if (g_answers.answers.empty() || g_answers.answers.front().empty()) {
        if (!g_answers.answers.empty())
            g_answers.answers.erase(g_answers.answers.begin());
        return IDCANCEL;
    }
    // The paths are copied before the entry is erased, because erasing destroys the list they come
    // from.
    request.paths = g_answers.answers.front();
    g_answers.answers.erase(g_answers.answers.begin());
    return IDOK;
}

std::string GPX(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

// The stream writes up to six significant digits, enough for test values such as 47.1 but not for
// real positions.
std::string Waypoint(const char* pszName, double dLat, double dLon)
{
    std::ostringstream out;
    out << "<wpt lat=\"" << dLat << "\" lon=\"" << dLon << "\"><name>" << pszName << "</name></wpt>\n";
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the code under test opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty text, which then fails the searches made in it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class FileReceiversTest : public ::testing::Test, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        // The receivers and settings are reached through this global, so it is set before the rest
        // and cleared last in TearDown.
        g_pApp = &app;
        g_answers = DialogAnswers();
        m_previousHook = AfxSetFileDialogHook(AnswerFileDialog);
        // The lambda holds the fixture's address, so TearDown must put the old hook back before
        // the fixture goes away.
        m_previousReports = SetGPSReportHook([this](const GPSReport& report) { boxes.push_back(report); });
        card = fs::path(AfxTestTempDir()) / "card";
        // Files left by an earlier run would spoil the checks for an empty folder.
        fs::remove_all(card);
        fs::create_directories(card);
        // Removes the stored default receiver and receive times, so that a value found later was
        // written by the running test.
        DeleteRegistryKeyTree(u"Software\\Solvantric\\Common", u"GPS Receivers");
    }
    void TearDown() override
    {
        // The app has to let go of the current receiver before the loop deletes it.
        app.SetGPSReceiver(nullptr);
        for (CGPSReceiver* p : m_receivers)
            delete p;
        SetGPSReportHook(m_previousReports);
        AfxSetFileDialogHook(m_previousHook);
        g_pApp = nullptr;
    }
    // Makes a receiver of the row current, with file exchange as asked.
    CGPS* UseReceiver(int nModel, bool bFiles = true)
    {
        auto* pReceiver = new CGPSReceiver(nModel);
        // File use is set before the receiver becomes current, since the driver is chosen at that
        // moment and can depend on it. The Magellan rows of the factory test differ in nothing
        // else.
        pReceiver->SetUseFile(bFiles);
        // The fixture keeps ownership, also of receivers that a later call replaces, and deletes
        // them in TearDown.
        m_receivers.push_back(pReceiver);
        app.SetGPSReceiver(pReceiver);
        return app.m_pGPS;
    }
    std::string LastReceive()
    {
        // This text stays when no time has been stored, which lets a test tell a missing value
        // from a stored one.
        CString strStamp = u"<none>";
        GetCommonSettingString(u"GPS Receivers", GetCurrentGPSReceiver()->GetDisplayName(), u"Last Receive Timestamp",
                               strStamp);
        return U8(strStamp);
    }
    int Receive()
    {
        // The undo point around the whole transfer makes a single OnUndo remove everything that
        // was received, however many files it came from.
        const int nToken = doc.UndoPointBegin(4730, false);
        // The result is 0 for a good read, a cancelled dialog and a damaged file alike, so tests
        // judge the outcome by the document and the reports.
        const int nResult = doc.ReceiveFromGPS(true, true, true, true, true, false, nToken);
        doc.UndoPointEnd(nToken);
        return nResult;
    }

    CReceiversApp app;
    CTerraDocGPS doc;
    std::vector<GPSReport> boxes;
    fs::path card;

private:
    AfxFileDialogHook m_previousHook = nullptr;
    GPSReportHook m_previousReports;
    std::vector<CGPSReceiver*> m_receivers;
};

} // namespace

TEST_F(FileReceiversTest, TheFactoryBuildsTheDriverOfTheFamilyAndAlwaysRecordsTheReceiver)
{
    struct Case
    {
        const char* pszWhat;
        int nModel;
        bool bFiles;
        const char* pszDriver; // "" for none
    };
    const int nEchoMap = FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES);
    // Some models appear twice with the file flag changed. The echoMAP keeps its driver either
    // way, while the Magellan row has one only with files.
    const Case cases[] = {
        {"Garmin USB", GPSModelTable::FindModelByName(_T("Garmin GPSMAP 60CSx")), false, "CGarmin"},
        {"generic NMEA", GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")), false, "CGarmin"},
        {"echoMAP on files", nEchoMap, true, "CGPXFileBasedGPSReceiver"},
        {"echoMAP whatever its flags", nEchoMap, false, "CGPXFileBasedGPSReceiver"},
        {"Bryton", FirstOfFamily(GPS_FAMILY_BRYTON), false, "CFITFileBasedGPSReceiver"},
        {"Lowrance without files", GPSModelTable::FindModelByName(_T("Lowrance HDS-10")), false, ""},
        {"Magellan on files", FirstOfFamily(GPS_FAMILY_MAGELLAN, GPS_EXCHANGES_FILES), true, "CMagellanFileGPX"},
        {"Magellan on its serial line", FirstOfFamily(GPS_FAMILY_MAGELLAN, GPS_EXCHANGES_FILES), false, ""},
        {"Android", FirstOfFamily(GPS_FAMILY_ANDROID), false, "CGarmin"},
    };
    for (const Case& c : cases) {
        // A row that was not found would be negative, and the table must not be asked about it.
        ASSERT_GE(c.nModel, 0) << c.pszWhat;
        CGPS* pGPS = UseReceiver(c.nModel, c.bFiles);
        std::string strDriver;
        // The first cast that fits gives the name, so a CMagellanFileGPX is told apart even if it
        // also passes as a CGPXFileBasedGPSReceiver.
        if (dynamic_cast<CMagellanFileGPX*>(pGPS))
            strDriver = "CMagellanFileGPX";
        else if (dynamic_cast<CGPXFileBasedGPSReceiver*>(pGPS))
            strDriver = "CGPXFileBasedGPSReceiver";
        else if (dynamic_cast<CFITFileBasedGPSReceiver*>(pGPS))
            strDriver = "CFITFileBasedGPSReceiver";
        else if (dynamic_cast<CGarmin*>(pGPS))
            strDriver = "CGarmin";
        EXPECT_EQ(strDriver, c.pszDriver) << c.pszWhat;
        // This holds for the rows without a driver too: the receiver is current and stored as the
        // default even when nothing can talk to it.
        ASSERT_NE(GetCurrentGPSReceiver(), nullptr);
        CString strDefault;
        GetCommonSettingString(u"GPS Receivers", nullptr, u"Default GPS", strDefault);
        EXPECT_EQ(U8(strDefault), U8(GPSModelTable::GetDisplayName(c.nModel))) << c.pszWhat;
        EXPECT_EQ(GetCurrentGPSReceiver()->GetModelIndex(), c.nModel) << c.pszWhat;
    }
}

TEST_F(FileReceiversTest, ReceivingReadsTheChosenFilesInOrderAndStopsAtADamagedOne)
{
    UseReceiver(FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES));
    WriteFile(card / "Garmin" / "GPX" / "Current.GPX", GPX(Waypoint("First", 47.1, 8.1)));
    // The two header lines take 116 characters, so 34 are left for the waypoint and the file
    // breaks off in its name, after "Se". The XML has no closing tags from there on.
    WriteFile(card / "Garmin" / "GPX" / "broken.gpx", GPX(Waypoint("Second", 47.2, 8.2)).substr(0, 150));
    WriteFile(card / "Garmin" / "GPX" / "Third.gpx", GPX(Waypoint("Third", 47.3, 8.3)));
    WriteFile(card / "Garmin" / "notes.txt", "not a GPX file");
    g_answers.answers = {{W((card / "Garmin" / "GPX" / "Current.GPX").string()),
                          W((card / "Garmin" / "GPX" / "broken.gpx").string()),
                          W((card / "Garmin" / "GPX" / "Third.gpx").string())}};
    // The damaged second file does not show in the result, and the good third file after it is not
    // read.
    EXPECT_EQ(Receive(), 0);
    // One dialog supplies all three files.
    ASSERT_EQ(g_answers.requests.size(), 1u);
    EXPECT_TRUE(g_answers.requests[0].bMultiple);
    EXPECT_EQ(U8(g_answers.requests[0].strFilter), "GPS Exchange File (*.gpx)|*.gpx||");
    EXPECT_EQ(doc.WaypointGetCount(), 1) << "the first file only";
    ASSERT_EQ(app.commandErrors.size(), 1u);
    EXPECT_NE(app.commandErrors[0].find("An error occurred while reading the current GPX data from your " +
                                        U8(GetCurrentGPSReceiver()->GetDisplayName())),
              std::string::npos)
        << app.commandErrors[0];
    EXPECT_EQ(LastReceive(), "<none>") << "a failed read stores no time";

    // One Undo takes the whole receive away.
    doc.OnUndo();
    // The waypoint of the first file had stayed in the document after the failure and goes away
    // with this one step.
    EXPECT_EQ(doc.WaypointGetCount(), 0);

    // All files good: everything read, the time stored; Cancel reads nothing and stores none.
    g_answers.answers = {
        {W((card / "Garmin" / "GPX" / "Current.GPX").string()), W((card / "Garmin" / "GPX" / "Third.gpx").string())},
        {}};
    EXPECT_EQ(Receive(), 0);
    EXPECT_EQ(doc.WaypointGetCount(), 2);
    const std::string strStamp = LastReceive();
    EXPECT_NE(strStamp, "<none>");
    EXPECT_EQ(Receive(), 0);
    // The cancelled receive must leave the time of the last good one in place.
    EXPECT_EQ(LastReceive(), strStamp);
    EXPECT_EQ(doc.WaypointGetCount(), 2);
}

TEST_F(FileReceiversTest, SendingWritesOneGPXFileAndACancelOrFailureSaysNoSuccess)
{
    UseReceiver(FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES));
    CWaypointList waypoints;
    auto* pWaypoint = new CWaypoint(47.5, 8.5, 100.0f, 1e25, -1, CString(), _T("Hut"), CString(), _T("Hut"), CString());
    {
        // The waypoint enters the document inside an undo point, as a user's own would.
        const int nToken = doc.UndoPointBegin(5029, false);
        doc.WaypointAdd(__LINE__, pWaypoint, nToken);
        doc.UndoPointEnd(nToken);
    }
    waypoints.AddTail(pWaypoint);

    // Cancel: nothing written, no success text.
    g_answers.answers = {{}};
    doc.SendToGPS(2318, &waypoints, nullptr, nullptr, nullptr);
    EXPECT_EQ(U8(doc.GetLastStatusText()), "");
    EXPECT_TRUE(fs::is_empty(card));

    const fs::path target = card / "Garmin" / "GPX" / "Trip.gpx";
    // The folder must exist beforehand: sending does not create it, as the last part of this test
    // shows.
    fs::create_directories(target.parent_path());
    g_answers.answers = {{W(target.string())}};
    doc.SendToGPS(2318, &waypoints, nullptr, nullptr, nullptr);
    // Requests add up over the test, so index 0 is the cancelled dialog and index 1 the one that
    // wrote the file.
    ASSERT_EQ(g_answers.requests.size(), 2u);
    EXPECT_FALSE(g_answers.requests[1].bOpen);
    EXPECT_TRUE(g_answers.requests[1].bOverwritePrompt);
    EXPECT_EQ(U8(g_answers.requests[1].strDefExt), "gpx");
    EXPECT_EQ(U8(doc.GetLastStatusText()), "Transfer complete: Successfully sent 1 waypoints to your " +
                                               U8(GetCurrentGPSReceiver()->GetDisplayName()));
    const std::string strWritten = ReadFile(target);
    EXPECT_NE(strWritten.find("<name>Hut</name>"), std::string::npos);
    EXPECT_NE(strWritten.find("GPX/1/1"), std::string::npos) << "GPX 1.1";
    EXPECT_TRUE(app.commandErrors.empty());

    // A folder that is not there: the report, no success text.
    g_answers.answers = {{W((card / "missing" / "Trip.gpx").string())}};
    doc.SendToGPS(2318, &waypoints, nullptr, nullptr, nullptr);
    ASSERT_EQ(app.commandErrors.size(), 1u);
    EXPECT_NE(app.commandErrors[0].find("An error occurred while sending data to your"), std::string::npos);
    EXPECT_NE(app.commandErrors[0].find("Could not save"), std::string::npos) << app.commandErrors[0];
    EXPECT_NE(app.commandErrors[0].find("Current connection settings: Connect via USB. 373"), std::string::npos)
        << "a Garmin unit's card is reached over USB";
    // "Transfer complete: " is 19 characters long, so the phrase starts at position 19. The status
    // of the earlier send is still there, untouched by the failure.
    EXPECT_EQ(U8(doc.GetLastStatusText()).find("Successfully sent"), 0u + 19) << "the earlier success stays";
}

TEST_F(FileReceiversTest, AMagellanCardGetsGPX10AndItsFilesReadBack)
{
    UseReceiver(FirstOfFamily(GPS_FAMILY_MAGELLAN, GPS_EXCHANGES_FILES));
    CWaypointList waypoints;
    auto* pWaypoint = new CWaypoint(45.5, 6.5, 100.0f, 1e25, -1, CString(), _T("Col"), CString(), _T("Col"), CString());
    {
        const int nToken = doc.UndoPointBegin(5029, false);
        doc.WaypointAdd(__LINE__, pWaypoint, nToken);
        doc.UndoPointEnd(nToken);
    }
    waypoints.AddTail(pWaypoint);
    const fs::path target = card / "Geocaches" / "sent.gpx";
    fs::create_directories(target.parent_path());
    g_answers.answers = {{W(target.string())}};
    doc.SendToGPS(2318, &waypoints, nullptr, nullptr, nullptr);
    const std::string strWritten = ReadFile(target);
    EXPECT_NE(strWritten.find("GPX/1/0"), std::string::npos) << "GPX 1.0";
    EXPECT_NE(strWritten.find("Col"), std::string::npos);
    EXPECT_TRUE(app.commandErrors.empty());

    // Empties the document, so the waypoint counted after receiving must come from the file.
    doc.OnUndo();
    ASSERT_EQ(doc.WaypointGetCount(), 0);
    g_answers.answers = {{W(target.string())}};
    EXPECT_EQ(Receive(), 0);
    EXPECT_EQ(doc.WaypointGetCount(), 1);
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(FileReceiversTest, KindsTheModelCannotTakeAreRefusedBeforeAnyFile)
{
    // A Bryton unit takes no waypoints from a computer; a FIT receiver never writes.
    const int nBryton = FirstOfFamily(GPS_FAMILY_BRYTON);
    CGPS* pGPS = UseReceiver(nBryton);
    CWaypointList waypoints;
    // A local object is enough because the list holds a pointer and does not delete it.
    CWaypoint waypoint(47.5, 8.5, 100.0f, 1e25, -1, CString(), _T("Hut"), CString(), _T("Hut"), CString());
    waypoints.AddTail(&waypoint);
    // An answer is queued although no dialog is expected: if one opened, the file would be written
    // and the check below would notice.
    g_answers.answers = {{W((card / "out.fit").string())}};
    doc.SendToGPS(2318, &waypoints, nullptr, nullptr, nullptr);
    EXPECT_EQ(U8(doc.GetLastStatusText()), "");
    EXPECT_FALSE(fs::exists(card / "out.fit"));
    if (!GPSModelTable::HasCapability(nBryton, GPS_CAN_SEND_WAYPOINTS)) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(U8(boxes[0].strMessage).find("cannot be sent waypoints"), std::string::npos);
        EXPECT_TRUE(g_answers.requests.empty()) << "no dialog before the refusal";
    }
    CString strError, strDetails;
    // Calls the driver directly, past the check of kinds in SendToGPS, to show that the driver
    // refuses on its own as well.
    EXPECT_FALSE(pGPS->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strDetails));
    EXPECT_NE(U8(strError).find("cannot write FIT files"), std::string::npos);

    // With every list empty the status says nothing was sent.
    UseReceiver(FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES));
    g_answers.answers = {{W((card / "empty.gpx").string())}};
    // The list is given but empty, which counts as a send without content and not as a refusal.
    CWaypointList none;
    doc.SendToGPS(2318, &none, nullptr, nullptr, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the status.
    EXPECT_EQ(U8(doc.GetLastStatusText()).rfind("Transfer complete: Nothing was sent to your", 0), 0u)
        << U8(doc.GetLastStatusText());
}

TEST_F(FileReceiversTest, SavedTracksAreGarminTracksNotNamedActive)
{
    struct Case
    {
        const char* pszName;
        bool bSaved;
    };
    CGPS* pGarmin = UseReceiver(FirstOfFamily(GPS_FAMILY_GARMIN_MARINE, GPS_GPX_ON_DATA_CARD | GPS_EXCHANGES_FILES));
    // The expectations below are meant for a unit whose limit is not -1, so the test ends here if
    // the chosen row has that value.
    ASSERT_NE(GetCurrentGPSReceiver()->GetMaxSavedTrackPoints(), -1);
    // A name with "active" anywhere in it, in upper or lower case, is not a saved track. "Activity
    // 3" passes because its sixth letter is an i and not an e.
    for (const Case& c : {Case{"ACTIVE LOG", false}, Case{"My aCtIvE day", false}, Case{"Activity 3", true}}) {
        CTrack track(W(c.pszName), CString(), CString(), W(c.pszName), 0);
        EXPECT_EQ(pGarmin->IsSavedTrack(&track), c.bSaved) << c.pszName;
    }
    CGPSReceiver hds(GPSModelTable::FindModelByName(_T("Lowrance HDS-10")));
    // The driver refers to hds and is declared after it, so it is destroyed first.
    CGPXFileBasedGPSReceiver onLowrance(&hds);
    CTrack track(_T("Activity 3"), CString(), CString(), _T("Activity 3"), 0);
    // The same name counted as saved above, so the difference comes from the receiver.
    EXPECT_FALSE(onLowrance.IsSavedTrack(&track));
}
