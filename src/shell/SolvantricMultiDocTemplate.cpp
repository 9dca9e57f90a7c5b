// The document template of the program.
#include "shell/SolvantricMultiDocTemplate.h"

#include "afx/AfxDocument.h"
#include "afx/AfxFrame.h"
#include "afx/AfxView.h"
#include "foundation/Errors.h"
#include "mapview/MapView.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include <new>
#include <vector>

namespace {
constexpr LPCSTR kSourceFile = "src/shell/SolvantricMultiDocTemplate";

void ReportOpenError(int nStep, LPCTSTR lpszPathName, CException* e)
{
    CString strText;
    strText.Format(_T("An error occurred while opening %s."), lpszPathName ? lpszPathName : _T(""));
    ReportException(static_cast<DWORD>(nStep), kSourceFile, __LINE__, strText, e);
}
// The map views of the document in the frame.
std::vector<CMapView*> MapsIn(CFrameWnd* pFrame, CDocument* pDoc)
{
    std::vector<CMapView*> maps;
    for (POSITION pos = pDoc ? pDoc->GetFirstViewPosition() : nullptr; pos;) {
        CView* pView = pDoc->GetNextView(pos);
        if (pView && pView->IsKindOf(RUNTIME_CLASS(CMapView)) && pView->GetParentFrame() == pFrame)
            maps.push_back(static_cast<CMapView*>(pView));
    }
    return maps;
}
} // namespace

IMPLEMENT_DYNAMIC(CSolvantricMultiDocTemplate, CMultiDocTemplate)

CSolvantricMultiDocTemplate::CSolvantricMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                                         const CRuntimeClass* pFrameClass,
                                                         const CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{}

CSolvantricMultiDocTemplate::~CSolvantricMultiDocTemplate() = default;

CDocument* CSolvantricMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible)
{
    int nStep = 1;
    CDocument* pDoc = nullptr;
    try {
        pDoc = CMultiDocTemplate::OpenDocumentFile(lpszPathName, bAddToMRU, bMakeVisible);
    } catch (CMemoryException*) {
        // Nothing of the document is left; the caller tells which files did not open.
        throw;
    } catch (CException* e) {
        ReportOpenError(1, lpszPathName, e);
        e->Delete();
        return nullptr;
    }
    CSolvantricSplitterMDIChildWnd* pFrame = nullptr;
    try {
        nStep = 2;
        if (!pDoc)
            return nullptr;
        nStep = 3;
        POSITION pos = pDoc->GetFirstViewPosition();
        nStep = 4;
        CView* pView = pos ? pDoc->GetNextView(pos) : nullptr;
        nStep = 5;
        pFrame = DYNAMIC_DOWNCAST(CSolvantricSplitterMDIChildWnd, pView ? pView->GetParentFrame() : nullptr);
        if (!pFrame)
            return pDoc;
        nStep = 6;
        pFrame->DoInitialListView(pDoc);
        nStep = 7;
        pFrame->DoInitialMapView(pDoc);
        return pDoc;
    } catch (CMemoryException*) {
        // A window without the memory for its panes goes, and its document with it.
        if (pFrame)
            pFrame->DestroyWindow();
        throw;
    } catch (const std::bad_alloc&) {
        if (pFrame)
            pFrame->DestroyWindow();
        AfxThrowMemoryException();
    } catch (CException* e) {
        // The document stays open in its frame; only the caller is told it failed.
        ReportOpenError(nStep, lpszPathName, e);
        e->Delete();
    }
    return nullptr;
}

void CSolvantricMultiDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    // The initial update comes before the frame is shown and its panes take their sizes. A
    // pane may be made again meanwhile: the maps are looked up again afterwards.
    for (CMapView* pMap : MapsIn(pFrame, pDoc))
        pMap->HoldInitialZoom();
    try {
        CMultiDocTemplate::InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    } catch (...) {
        for (CMapView* pMap : MapsIn(pFrame, pDoc))
            pMap->m_bInitialZoomHeld = pMap->m_bInitialZoomPending = 0;
        throw;
    }
    for (CMapView* pMap : MapsIn(pFrame, pDoc))
        if (pMap->m_bInitialZoomHeld)
            pMap->ReleaseInitialZoom();
}
