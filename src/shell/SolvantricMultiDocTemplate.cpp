// The document template of the program.
#include "shell/SolvantricMultiDocTemplate.h"

#include "afx/AfxDocument.h"
#include "afx/AfxFrame.h"
#include "afx/AfxView.h"
#include "foundation/Errors.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include <new>

namespace {
constexpr LPCSTR kSourceFile = "src/shell/SolvantricMultiDocTemplate";

void ReportOpenError(int nStep, LPCTSTR lpszPathName, CException* e)
{
    CString strText;
    strText.Format(_T("An error occurred while opening %s."), lpszPathName ? lpszPathName : _T(""));
    ReportException(static_cast<DWORD>(nStep), kSourceFile, __LINE__, strText, e);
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
