#pragma once
// A test track style, and a fixture with an application object, captured reports, the
// recording shell and a real document inside an open command (token). The command is never
// ended: the shapes it recorded are the tests' own, and the document frees its undo states
// without touching them.

#include "StorageTestSupport.h"

#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "lists/EditDialogs.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMenu.h"
#include "styles/RouteStyle.h"

#include <gtest/gtest.h>

#include <map>

class CTestTrackStyle : public CTrackStyle
{
public:
    CTestTrackStyle(uint32_t nColor = 0xFF0000FF, int32_t nFill = 0) : color(nColor), fill(nFill) {}
    uint32_t GetColor() const override { return color; }
    int32_t GetFillPattern() const override { return fill; }
    void StoreGPXStyle(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc*,
                       DWORD* pdwNamespaces) const override
    {
        CString strColor;
        strColor.Format(_T("%06x"), static_cast<UINT>(color & 0xFFFFFF));
        CXMLUtils::AddElementString(pXmlDoc, pParent, pdwNamespaces, GPX_NS_STYLE, _T("line_color"), strColor);
    }

    uint32_t color;
    int32_t fill;
};

// A point of a test shape: latitude, longitude and an elevation (1e25 for none).
struct ShapeVertex
{
    double dLat;
    double dLon;
    double dEle = 1e25;
};

class ShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApp = &app;
        AfxTestEnsureDatumTable();
        doc.m_defaultTrackStyle.SetColor(0xFF00FF00);
        token = doc.UndoPointBegin(kTestCommand, false);
    }
    // Ends the open command and begins the next one; the view then holds the ended command's hints.
    void NextCommand()
    {
        view.hints.clear();
        doc.UndoPointEnd(token);
        token = doc.UndoPointBegin(kTestCommand, false);
    }
    // A style of the document's own, which shapes of that type take.
    CTestTrackStyle& AddTrackStyle(LPCTSTR lpszName, uint32_t nColor = 0xFF0000FF, int32_t nFill = 0)
    {
        auto* pStyle = new CTestTrackStyle(nColor, nFill);
        pStyle->SetName(lpszName);
        doc.m_listTrackStyles.AddTail(pStyle);
        doc.m_fileInfo.m_bUseDocStyle = true;
        return *pStyle;
    }
    void TearDown() override { g_pApp = nullptr; }

    // Segment by segment, each begun with the new-segment flag after the first.
    static void AddSegments(CShape& shape, const std::vector<std::vector<ShapeVertex>>& segments,
                            bool bDeferStatistics = false)
    {
        CString strError;
        for (size_t s = 0; s < segments.size(); ++s) {
            for (size_t i = 0; i < segments[s].size(); ++i) {
                const ShapeVertex& v = segments[s][i];
                auto* pPoint = new CShapepoint(&shape, v.dLat, v.dLon, v.dEle);
                ASSERT_TRUE(shape.AddPoint(nullptr, 0, pPoint, s > 0 && i == 0, 0, bDeferStatistics, strError))
                    << U8(strError);
            }
        }
        if (bDeferStatistics)
            shape.UpdateStatsEntireTrack(__LINE__, false);
    }

    CSolvantricApp app;
    CapturedReports reports;
    CRecordingShell shell;
    CTerraDoc doc;
    CHintRecorder view{doc};
    int token = 0;
};
