/*
 * Runs the document's GPS transfers with no user and no hardware. UseUnit puts a simulated unit
 * behind the serial redirect and hands its receiver to the application, LoadTrip fills the
 * document from GPX text, and the hooks set in SetUp choose what is sent or received. Error texts
 * gather in app.errors and transfer reports in reports, where a test can check them. UseUnit has
 * to come before a transfer, because SetUp gives the application no receiver.
 */
#pragma once
// A document of the running program with a Garmin receiver on a simulated unit's serial line:
// the GPS dialogs answer from hooks, every error box is kept.

#include "GarminFixture.h"
#include "document/TerraDoc.h"
#include "foundation/DlgReportError.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"

#include <filesystem>
#include <fstream>

// The document's column sets need the datum table before the document exists.
struct CGarminDatumTableFirst
{
    // Bases are built before members, so this runs ahead of doc. SetUp would be too late, since
    // doc already exists by then.
    CGarminDatumTableFirst() { AfxTestEnsureDatumTable(); }
};

class CGarminApp : public CSolvantricApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        // The cast gives null for other dialogs, which are answered with OK and leave no trace.
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            errors.push_back(U8(pReport->GetMessage()));
        return IDOK;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        errors.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> errors;
};

// CAMP and HUT are waypoints and again route points with the same data; HUT has no elevation, time
// or comment. CAMP's time is 1000000000 in Unix seconds, and the track starts at that second and
// goes on in steps of 60.
inline const char kTrip[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="47.5" lon="8.25"><ele>400</ele><time>2001-09-09T01:46:40Z</time><name>CAMP</name><cmt>Lake</cmt></wpt>
<wpt lat="46.5" lon="7.25"><name>HUT</name></wpt>
<rte><name>12 ALPS</name>
<rtept lat="47.5" lon="8.25"><ele>400</ele><time>2001-09-09T01:46:40Z</time><name>CAMP</name><cmt>Lake</cmt></rtept>
<rtept lat="46.5" lon="7.25"><name>HUT</name></rtept>
</rte>
<rte><name>SHORT</name>
<rtept lat="46.5" lon="7.25"><name>HUT</name></rtept>
</rte>
<trk><name>WALK</name><trkseg>
<trkpt lat="46.0" lon="7.0"><ele>500</ele><time>2001-09-09T01:46:40Z</time></trkpt>
<trkpt lat="46.001" lon="7.0"><ele>501</ele><time>2001-09-09T01:47:40Z</time></trkpt>
<trkpt lat="46.002" lon="7.0"><ele>502</ele><time>2001-09-09T01:48:40Z</time></trkpt>
</trkseg></trk>
</gpx>
)";

class GarminDocumentFixture : public GarminFixture, protected CGarminDatumTableFirst
{
protected:
    void SetUp() override
    {
        GarminFixture::SetUp();
        g_pApp = &app;
        // The lambda holds this, so TearDown has to put the previous hook back before the fixture
        // is gone.
        m_previousReports = SetGPSReportHook([this](const GPSReport& report) { reports.push_back(report); });
        GPSChoiceHooks hooks;
        hooks.send = [](int, int, int, int, GPSSendChoices& choices) {
            choices.bWaypoints = choices.bRoutes = choices.bTracks = true;
            choices.bGeocaches = false;
            return true;
        };
        hooks.receive = [](GPSReceiveChoices& choices) {
            choices.bWaypoints = choices.bRoutes = choices.bTracks = choices.bSavedTracks = true;
            choices.bGeocaches = choices.bOnlyNew = false;
            return true;
        };
        hooks.question = [](const CString&) { return false; };
        m_previousHooks = SetGPSChoiceHooks(hooks);
    }
    void TearDown() override
    {
        // The application lets go first, because GarminFixture::TearDown destroys the receiver.
        // The line goes before the simulated unit it was built on.
        app.SetGPSReceiver(nullptr);
        line.reset();
        sim.reset();
        SetGPSChoiceHooks(m_previousHooks);
        SetGPSReportHook(m_previousReports);
        g_pApp = nullptr;
        GarminFixture::TearDown();
    }
    void UseUnit(const garminsim::Unit& unit, garminsim::Data data, LPCTSTR lpszModel = _T("Garmin GPSMAP 60CSx"))
    {
        // A test may change units midway: MakeDriver replaces the receiver, so the application
        // must drop the old pointer before that.
        app.SetGPSReceiver(nullptr);
        line.reset();
        sim = std::make_unique<garminsim::CUnit>(unit, std::move(data));
        line = std::make_unique<garminsim::CSerialUnit>(*sim);
        SetSerialOpenRedirect(AfxUtf8ToString(line->SlavePath()));
        MakeDriver(false, lpszModel);
        app.SetGPSReceiver(receiver.get());
    }
    void LoadTrip(const char* pszText = kTrip)
    {
        const std::filesystem::path path = std::filesystem::path(AfxTestTempDir()) / "garmin-trip.gpx";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before LoadGPXFile opens the path.
        std::ofstream(path) << pszText;
        CCommandTransaction transaction(&doc, 4729);
        CString strError, strHelp;
        ASSERT_TRUE(doc.LoadGPXFile(true, true, true, true, false, AfxUtf8ToString(path.string()), true, false, false,
                                    transaction.GetToken(), strError, strHelp))
            << U8(strError);
    }

    CGarminApp app;
    CTerraDocGPS doc;
    std::unique_ptr<garminsim::CUnit> sim;
    std::unique_ptr<garminsim::CSerialUnit> line;
    std::vector<GPSReport> reports;

private:
    GPSReportHook m_previousReports;
    GPSChoiceHooks m_previousHooks;
};
