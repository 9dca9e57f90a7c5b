#pragma once
// A document, a view and the resources that the frame tests share.

#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxFrameMDI.h"
#include "afx/AfxView.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

// Reads nothing: a file opens unless its name starts with "bad" (fails) or "throw" (throws).
class CTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CTestDoc)
public:
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    static int s_nLive;
    CTestDoc() { ++s_nLive; }
    ~CTestDoc() override { --s_nLive; }
};

struct ViewUpdate
{
    CView* pSender;
    LPARAM lHint;
    CObject* pHint;
};

class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    int m_nInitialUpdates = 0;
    std::vector<ViewUpdate> m_updates;
};

// The menus of the test frame (kFrameResource) and of the test template (kTemplateResource).
constexpr UINT kFrameResource = 9100;
constexpr UINT kTemplateResource = 1001;
void RegisterTestMenus();

// The views of a document in their order.
std::vector<CTestView*> ViewsOf(CDocument* pDoc);

// An application with the test menus, an optional document template and a shown MDI main
// frame; the frame and all documents go at the end of the test.
class MdiFixture : public ::testing::Test
{
protected:
    // pTemplate may be null; the application takes it, the frame is loaded from kFrameResource.
    void Start(CMultiDocTemplate* pTemplate, CMDIFrameWnd* pFrame, int cx = 0, int cy = 0);
    void TearDown() override;

    std::unique_ptr<CWinApp> m_pApp;
    CMultiDocTemplate* m_pTemplate = nullptr;
    CMDIFrameWnd* m_pFrame = nullptr;
};
