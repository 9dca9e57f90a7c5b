#pragma once
// A document with an application, a view that records its hints, a shell that records
// what the document posts, and the reports it makes; objects to put into it.

#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Command error reports are recorded with the other reports instead of being shown.
class CDocumentTestApp : public CSolvantricApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            commandErrors.push_back(U8(pReport->GetMessage()));
        else if (answerDialog)
            return answerDialog(dlg);
        return IDOK;
    }
    // No test shows a real message box.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        messageBoxes.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> commandErrors;
    std::vector<std::string> messageBoxes;
    // Answers the other dialogs the document shows (questions, prompts) in place of the user.
    std::function<INT_PTR(CDialog&)> answerDialog;
};

// Whether the call fails an internal check (the exception is freed).
template <class Call>
bool FailsInternalCheck(Call call)
{
    try {
        call();
    } catch (CInternalErrorException* e) {
        e->Delete();
        return true;
    }
    return false;
}

class DocumentTest : public ::testing::Test, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        g_pApp = &app;
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            reports.push_back(U8(strMessage));
            return true;
        });
    }
    void TearDown() override
    {
        SetErrorReportPresenter(m_previous);
        g_pApp = nullptr;
    }

    static CWaypoint* NewWaypoint(const CString& strLabel, double dLat, double dLon)
    {
        return new CWaypoint(dLat, dLon, 100.0f, 1e25, -1, CString(), strLabel, CString(), strLabel, CString());
    }
    // A track of one segment on the equator, one point per longitude.
    static CTrack* NewTrack(const CString& strName, std::initializer_list<double> longitudes)
    {
        auto* pTrack = new CTrack(strName, CString(), CString(), strName, 0xF1F0F1);
        CString strError;
        for (double dLon : longitudes)
            pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, 0.0, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0,
                             false, strError);
        return pTrack;
    }
    static CShape* NewShape(const CString& strLabel, std::initializer_list<double> longitudes)
    {
        auto* pShape = new CShape(CString(), strLabel, CString(), 0xF1F0F1);
        CString strError;
        for (double dLon : longitudes)
            pShape->AddPoint(nullptr, 0, new CShapepoint(pShape, 1.0, dLon, 1e25), false, 0, false, strError);
        return pShape;
    }
    CRoute* NewRoute(const CString& strName, std::initializer_list<CWaypoint*> stops)
    {
        auto* pRoute = new CRoute(&doc, strName, CString(), CString(), strName);
        for (CWaypoint* pStop : stops)
            pRoute->AddWaypoint(&doc, 0, pStop);
        return pRoute;
    }
    static std::string Name(const CString& strText) { return U8(strText); }

    CDocumentTestApp app;
    CTerraDoc doc;
    CHintRecorder view{doc};
    CRecordingShell shell;
    std::vector<std::string> reports;

private:
    ErrorReportPresenter m_previous;
};
