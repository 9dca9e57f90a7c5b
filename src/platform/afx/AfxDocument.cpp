// CDocument: path, title, modified flag, views and the open and save sequence.
#include "afx/AfxDocument.h"

#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocViewPrivate.h"
#include "afx/AfxFile.h"
#include "afx/AfxFrame.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndStatePrivate.h"

#include <algorithm>
#include <vector>

// Keeps a document's path, title, modified flag and view list in step with the frames that show
// it, and runs its loading, saving and closing. Loading and saving meet in SerializeFile, which
// wraps the opened file in a CArchive and hands that to Serialize. AddView and RemoveView end in
// OnChangedViewList, which either renumbers the frames or closes the document. Closing may delete
// the object, so a caller must not use a document after a call that could take away its last view.
CArchive::CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() : m_bAutoDelete(TRUE), m_bEmbedded(FALSE), m_pDocTemplate(nullptr), m_bModified(FALSE) {}

CDocument::~CDocument()
{
    // Views outliving their document must not reach back into it.
    POSITION pos = m_viewList.GetHeadPosition();
    while (pos)
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    // Emptied directly rather than through RemoveView, whose OnChangedViewList could start
    // OnCloseDocument and delete the object a second time.
    m_viewList.RemoveAll();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle ? lpszTitle : _T("");
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    // The full path is built as a new string before the assignment, so lpszPathName may point into
    // m_strPathName itself, as it does when DoFileSave saves under the current path.
    m_strPathName = AfxDocFullPath(lpszPathName ? lpszPathName : _T(""));
    SetTitle(AfxDocFileName(m_strPathName));
    if (bAddToMRU)
        if (CWinApp* pApp = AfxGetApp())
            pApp->AddToRecentFileList(m_strPathName);
}

void CDocument::ClearPathName()
{
    m_strPathName.Empty();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.GetHeadPosition();
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    return static_cast<CView*>(m_viewList.GetNext(rPosition));
}

void CDocument::AddView(CView* pView)
{
    if (!pView || pView->m_pDocument == this)
        return;
    // A view belongs to one document at a time. Taking the last view from an auto-delete document
    // closes and deletes that document.
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION pos = m_viewList.Find(pView);
    if (!pos)
        return;
    m_viewList.RemoveAt(pos);
    // The link is cut before the notification, because OnChangedViewList may delete this document;
    // no member may be used after that call.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A view may add or remove views while it updates, so walk a copy.
    std::vector<CView*> views;
    for (POSITION pos = GetFirstViewPosition(); pos;)
        views.push_back(GetNextView(pos));
    for (CView* pView : views)
        if (pView != pSender && m_viewList.Find(pView))
            pView->OnUpdate(pSender, lHint, pHint);
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        // The document may be deleted when this returns, hence the immediate return.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

// Resets contents, path and modified flag but leaves the title alone; SetDefaultTitle of the
// template supplies one.
BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SerializeFile(LPCTSTR lpszPathName, BOOL bSaving)
{
    const UINT nIDPDefault = bSaving ? AFX_IDP_FAILED_TO_SAVE_DOC : AFX_IDP_FAILED_TO_OPEN_DOC;
    const UINT nOpenFlags = bSaving ? CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive
                                    : CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary;
    CFile file;
    CFileException* pError = new CFileException;
    BOOL bOpened = file.Open(lpszPathName, nOpenFlags, pError);
    // Reported before Delete, since the message is taken from the exception object.
    if (!bOpened)
        ReportSaveLoadException(lpszPathName, pError, bSaving, nIDPDefault);
    pError->Delete();
    if (!bOpened)
        return FALSE;

    // The old contents go only once the file is open, so a failed open leaves the document as it
    // was. The flag stays set while reading and is cleared only after Serialize and both closes
    // succeed; a failed save leaves it unchanged.
    if (!bSaving) {
        DeleteContents();
        SetModifiedFlag();
    }
    try {
        CArchive archive(&file, bSaving ? CArchive::store : CArchive::load);
        archive.m_pDocument = this;
        Serialize(archive);
        archive.Close();
        file.Close();
    } catch (CException* e) {
        file.Abort();
        // A document that could not be read is left empty rather than half read.
        if (!bSaving)
            DeleteContents();
        ReportSaveLoadException(lpszPathName, e, bSaving, nIDPDefault);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    return SerializeFile(lpszPathName, FALSE);
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    return SerializeFile(lpszPathName, TRUE);
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    // A user exception means the user has already been told.
    if (e && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return;
    TCHAR szCause[512] = {};
    // Falls through to the default prompt when there is no exception, no message, or an empty one.
    if (e && e->GetErrorMessage(szCause, 512) && szCause[0]) {
        AfxMessageBox(szCause, MB_ICONEXCLAMATION);
        return;
    }
    (void)lpszPathName;
    (void)bSaving;
    AfxMessageBox(nIDPDefault, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument()
{
    // The frames go first; their views leave the list as they are destroyed. Auto-delete is
    // held back meanwhile so that the last view's leaving does not close the document again.
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty()) {
        CView* pView = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        }
        // Destroying the frame normally takes the view off the list. A view without a frame, or
        // one still at the head, is removed by hand so that the loop always advances. Only the
        // pointer is compared, as the view may already be gone.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) {
            RemoveView(pView);
            pView->DestroyWindow();
        }
    }
    // The saved value must be back before it is tested below, or an auto-delete document would
    // never be freed.
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// With two frames open, closing either returns TRUE without a question; only the last one leads to
// SaveModified.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        if (pFrame && pFrame != pFrameArg)
            return TRUE; // another frame still shows the document
    }
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified() || AfxEndingWithoutQuestions())
        return TRUE;
    CString strName = m_strPathName.IsEmpty() ? m_strTitle : AfxDocFileName(m_strPathName);
    switch (AfxMessageBox(AfxDocFormatPrompt(AFX_IDP_ASK_TO_SAVE, strName), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // The result of the save decides, so a document that could not be saved stays open.
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        // A frame holding several views of the document is listed once, and so gets one number.
        if (pFrame && std::find(frames.begin(), frames.end(), pFrame) == frames.end())
            frames.push_back(pFrame);
    }
    // A single frame gets 0, meaning no number; three frames get 1, 2 and 3 in the order of their
    // first views.
    int nWindow = frames.size() > 1 ? 1 : 0;
    for (CFrameWnd* pFrame : frames) {
        pFrame->m_nWindow = nWindow;
        if (nWindow)
            ++nWindow;
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    if (!lpszPathName || !*lpszPathName)
        return FALSE;
    if (!OnSaveDocument(lpszPathName))
        return FALSE;
    // The path changes only after a successful save. With bReplace FALSE the file is written as a
    // copy and the document keeps its path and title.
    if (bReplace)
        SetPathName(lpszPathName);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}
