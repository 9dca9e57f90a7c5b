#pragma once
// Small implementations of the objects' neighbours that record what the objects ask.

#include "afx/afx.h"
#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/XMLUtils.h"
#include "lists/EditDialogs.h"
#include "objects/GeoLineObject.h"
#include "objects/Note.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMenu.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Answers every line edit dialog with nAnswer and records what it was opened with.
class CLineEditPresenter : public CEditDialogPresenter
{
public:
    explicit CLineEditPresenter(INT_PTR nAnswer) : m_nAnswer(nAnswer), m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CLineEditPresenter() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    INT_PTR ShowEditTrack(CDlgEditTrack& dialog) override
    {
        opened.push_back({dialog.m_pLine, dialog.m_nTemplateId, static_cast<UINT>(dialog.GetNameStringId()),
                          U8(dialog.GetHelpPage()), dialog.m_pDoc, dialog.m_nCommandHint});
        return m_nAnswer;
    }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }

    struct Opened
    {
        CGeoLineObject* pLine;
        UINT nTemplateId;
        UINT nTitleStringId;
        std::string helpPage;
        CTerraDoc* pDoc;
        int nCommandHint;
    };
    std::vector<Opened> opened;

private:
    INT_PTR m_nAnswer;
    CEditDialogPresenter* m_pPrevious;
};

// The ids and texts of a recorded menu, separators as (0, "-").
inline std::vector<std::pair<UINT, std::string>> MenuEntries(const std::vector<CSolvantricMenu::Item>& items)
{
    std::vector<std::pair<UINT, std::string>> entries;
    for (const CSolvantricMenu::Item& item : items)
        entries.push_back({item.nId, item.bSeparator ? std::string("-") : U8(item.strText)});
    return entries;
}

// A line of nPoints points on the equator, one step of dStep radians apart; its
// interpolation gives the point at or before the distance and counts its calls.
class CStraightLine : public CGeoLineObject
{
public:
    CStraightLine(int nPoints = 5, double dStep = 0.001) : m_nPoints(nPoints), m_dStep(dStep) {}
    CStraightLine(const CStraightLine& source, bool bWithLineState)
        : CGeoLineObject(source, bWithLineState), m_nPoints(source.m_nPoints), m_dStep(source.m_dStep)
    {}

    void SetModified(CTerraDoc*, int) override {}
    double GetLength() override { return m_nPoints > 0 ? (m_nPoints - 1) * m_dStep : 0.0; }
    int32_t GetInterpolatedPoint(double dDistance, double* pLat, double* pLon, double* pEle, double*, bool*, double*,
                                 double*, double*, double*) override
    {
        ++interpolations;
        if (dDistance < 0 || m_nPoints == 0)
            return -1;
        const int nIndex = std::min(m_nPoints - 1, static_cast<int>(dDistance / m_dStep + 1e-9));
        if (pLat)
            *pLat = 0.0;
        if (pLon)
            *pLon = dDistance * 57.29577951308232;
        if (pEle)
            *pEle = 100.0 + nIndex;
        return nIndex;
    }
    void PostObjectMessage(int nWhat) override { PostLineMessage(kKindTrack, nWhat); }

    int interpolations = 0;

private:
    int m_nPoints;
    double m_dStep;
};

// An application object for the message log and preferences, and reports recorded
// instead of shown.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApp = &app;
        AfxTestEnsureDatumTable();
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

    CSolvantricApp app;
    std::vector<std::string> reports;

private:
    ErrorReportPresenter m_previous;
};

// A document to write elements into, under the parent element "p".
class XmlObjectTest : public ObjectTest, protected XmlWriterFixture
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        StartDocument();
    }
};
