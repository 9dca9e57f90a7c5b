// Document templates and the document manager.
#include "afx/AfxDocTemplate.h"

#include "afx/AfxDocViewPrivate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxException.h"
#include "afx/AfxFrame.h"
#include "afx/AfxMenu.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxView.h"

#include <filesystem>
#include <new>
#include <vector>

// Picks the template for a file, builds the document with its frame and views, and saves or closes
// all documents together. CDocManager owns the templates and asks each how well it matches a path;
// the best one's OpenDocumentFile then creates the document, makes the frame around it, loads or
// initialises the data and last runs the views' first update. CMultiDocTemplate keeps the list of
// open documents that matching, saving and closing walk, while each document points back to its
// template. The path helpers give matching a normal form to compare.
CString AfxDocFullPath(LPCTSTR lpszPath)
{
    if (!lpszPath || !*lpszPath)
        return CString();
    std::filesystem::path path(std::u16string(reinterpret_cast<const char16_t*>(lpszPath)));
    std::error_code error;
    // The overload with an error code does not throw on a file system error; the path is then used
    // as given.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    // Purely textual, so the file need not exist and links are not followed: /a/b/../c.gpx becomes
    // /a/c.gpx.
    std::u16string normal = absolute.lexically_normal().u16string();
    return CString(normal.c_str());
}

// Without a slash ReverseFind gives -1, so Mid(0) returns the whole string; a path that ends in a
// slash gives an empty name.
CString AfxDocFileName(const CString& strPath)
{
    return strPath.Mid(strPath.ReverseFind(_T('/')) + 1);
}

// When the prompt's string is missing, the argument alone is returned, so the user still sees
// which file is meant.
CString AfxDocFormatPrompt(UINT nIDPrompt, const CString& strArg)
{
    CString strPrompt;
    if (!strPrompt.LoadString(nIDPrompt))
        return strArg;
    strPrompt.Replace(_T("%1"), strArg);
    return strPrompt;
}

namespace {

// Qt tells of memory it could not have with the standard exception; the callers catch the
// program's own.
[[noreturn]] void RethrowAsProgramException()
{
    try {
        // Throws the exception being handled once more, so this may be called only from inside a
        // catch block. Anything but std::bad_alloc passes through unchanged.
        throw;
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource)
{}

CDocTemplate::~CDocTemplate() = default;

// Does nothing once the string is loaded, so it can be called repeatedly; if the resource was
// missing, the next call tries again.
void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

// The resource string is a row of fields divided by newlines. For index 1 of "A\nB\nC" the loop
// skips one newline, nStart becomes 2, the next newline is at 3, and "B" is returned. FALSE covers
// both a missing and an empty field, with rString empty in either case.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int nStart = 0;
    for (int i = 0; i < index; ++i) {
        nStart = m_strDocStrings.Find(_T('\n'), nStart);
        if (nStart < 0)
            return FALSE;
        ++nStart;
    }
    int nEnd = m_strDocStrings.Find(_T('\n'), nStart);
    rString = nEnd < 0 ? m_strDocStrings.Mid(nStart) : m_strDocStrings.Mid(nStart, nEnd - nStart);
    return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

// The document is tied to the template before it has any data, so a caller that gives up on it
// must delete it or destroy its frame.
CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    auto* pDocument = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (pDocument)
        AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    // Lives on the stack, so what LoadFrame creates may use the context only during that call.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    if (!m_pFrameClass)
        return nullptr;
    auto* pFrame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!pFrame)
        return nullptr;
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr; // LoadFrame has disposed of the frame
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Short form that puts the path on the recent files list.
CDocument* CDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    return OpenDocumentFile(lpszPathName, TRUE, bMakeVisible);
}

// Open documents are compared first, by full path and with regard to case; then the extension is
// compared without regard to case. Any other path, an empty one included, still gets
// yesAttemptForeign, so a program with a single template tries every file with it.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    CString strPath = AfxDocFullPath(lpszPathName);
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        CDocument* pDoc = GetNextDoc(pos);
        // The check for an empty path keeps an untitled document, whose own path is empty, from
        // matching.
        if (!strPath.IsEmpty() && pDoc->GetPathName() == strPath) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }

    CString strName = AfxDocFileName(strPath);
    int nDot = strName.ReverseFind(_T('.'));
    CString strExt = nDot < 0 ? CString() : strName.Mid(nDot);
    CString strFilterExt;
    if (!strExt.IsEmpty() && GetDocString(strFilterExt, filterExt)) {
        // The field may list several extensions, as "*.gpx;*.gpz".
        for (int nStart = 0; nStart <= strFilterExt.GetLength();) {
            // For "*.gpx;*.gpz" the first round cuts 0 to 5 and compares ".gpx", the second starts
            // at 6, finds no semicolon and takes the rest up to 11. nStart is then 12 and the loop
            // ends. Empty pieces, as after a trailing semicolon, are skipped.
            int nEnd = strFilterExt.Find(_T(';'), nStart);
            if (nEnd < 0)
                nEnd = strFilterExt.GetLength();
            CString strOne = strFilterExt.Mid(nStart, nEnd - nStart);
            strOne.TrimLeft(_T('*'));
            if (!strOne.IsEmpty() && strOne.CompareNoCase(strExt) == 0)
                return yesAttemptNative;
            nStart = nEnd + 1;
        }
    }
    return yesAttemptForeign;
}

// Stops at the first document whose SaveModified refuses; those before it have been dealt with
// already and are not rolled back.
BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos;)
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL /*bEndSession*/)
{
    // The pointers are collected first because closing a document can take it off the list, which
    // would pull the position out from under a direct walk.
    std::vector<CDocument*> documents;
    for (POSITION pos = GetFirstDocPosition(); pos;)
        documents.push_back(GetNextDoc(pos));
    for (CDocument* pDoc : documents)
        pDoc->OnCloseDocument();
}

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                                     const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pMenuShared(nullptr), m_hAccelTable(nullptr),
      m_nUntitledCount(0)
{
    // Inside a constructor this runs CMultiDocTemplate's own version, even when a derived class
    // overrides it. AddDocTemplate calls it again later, which loads only what is still lacking.
    LoadTemplate();
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents still open lose their template, not their data.
    for (POSITION pos = m_docList.GetHeadPosition(); pos;)
        static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = nullptr;
    m_docList.RemoveAll();
    // The menu and the accelerator table belong to the template, so neither may be used by a frame
    // after this point.
    delete m_pMenuShared;
    if (m_hAccelTable)
        DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    if (!m_pMenuShared) {
        m_pMenuShared = new CMenu;
        // A template without a menu resource is allowed: the pointer goes back to null, which also
        // makes a later call try again.
        if (!m_pMenuShared->LoadMenu(m_nIDResource)) {
            delete m_pMenuShared;
            m_pMenuShared = nullptr;
        }
    }
    if (!m_hAccelTable)
        m_hAccelTable = LoadAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource));
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const
{
    return m_docList.GetHeadPosition();
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const
{
    return static_cast<CDocument*>(m_docList.GetNext(rPos));
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    // A document that is not on the list is only cut loose from the template.
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

// Appends the number of the next untitled document: with the name "Doc" and two made so far the
// title is "Doc3". The count itself goes up only in OpenDocumentFile, once OnNewDocument has
// succeeded, so a failed attempt does not use up a number.
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString strName;
    if (!GetDocString(strName, docName))
        strName = _T("Untitled");
    CString strTitle;
    strTitle.Format(_T("%s%d"), static_cast<LPCTSTR>(strName), int(m_nUntitledCount + 1));
    pDocument->SetTitle(strTitle);
}

// A null path makes a new untitled document, any other path loads that file. The frame exists
// before the data, but its views get their first update only after the data is there. Returns null
// when a step refuses; exceptions are passed on once the frame and document are gone.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible)
{
    CDocument* pDocument = CreateNewDocument();
    if (!pDocument) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }

    // The frame's views may come and go while it is made; the document must outlive that.
    BOOL bAutoDelete = pDocument->m_bAutoDelete;
    pDocument->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = nullptr;
    try {
        pFrame = CreateNewFrame(pDocument, nullptr);
    } catch (...) {
        // The half-made frame went with its window; the document made for it goes too.
        delete pDocument;
        RethrowAsProgramException();
    }
    // Put back before any of the failure paths below, which rely on the document being deleted
    // along with its last view.
    pDocument->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        // No frame means no view that would delete the document, so it is deleted here.
        delete pDocument;
        return nullptr;
    }

    // Destroying the frame of a failed document also deletes the document, through its last view.
    try {
        if (!lpszPathName) {
            SetDefaultTitle(pDocument);
            // A new document made without showing it is marked as embedded before OnNewDocument
            // runs, so that code can see the mark.
            if (!bMakeVisible)
                pDocument->m_bEmbedded = TRUE;
            if (!pDocument->OnNewDocument()) {
                pFrame->DestroyWindow();
                return nullptr;
            }
            ++m_nUntitledCount;
        } else {
            if (!pDocument->OnOpenDocument(lpszPathName)) {
                pFrame->DestroyWindow();
                return nullptr;
            }
            // The document takes the path only after a successful load, so a file that failed to
            // open does not reach the recent files list from here.
            pDocument->SetPathName(lpszPathName, bAddToMRU);
        }
        InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    } catch (...) {
        // pDocument must not be touched after this, as it may have gone with the frame.
        pFrame->DestroyWindow();
        RethrowAsProgramException();
    }
    return pDocument;
}

IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocManager::~CDocManager()
{
    // The manager owns its templates, so they have to be made with new and must not be deleted
    // elsewhere.
    for (POSITION pos = m_templateList.GetHeadPosition(); pos;)
        delete static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    m_templateList.RemoveAll();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    // A second entry for the same template would have the destructor delete it twice.
    if (!pTemplate || m_templateList.Find(pTemplate))
        return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    return m_templateList.GetHeadPosition();
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const
{
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

// Asks every template and keeps the best answer. The comparison is strict, so among equal matches
// the template added first wins. A document that is already open ends the search at once: its
// frame is brought forward and the document returned, without loading it again. Null when there
// are no templates or the opening fails.
CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName, BOOL bAddToMRU)
{
    CDocTemplate* pBestTemplate = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        CDocument* pOpenDocument = nullptr;
        CDocTemplate::Confidence match = pTemplate->MatchDocType(lpszFileName, pOpenDocument);
        if (match == CDocTemplate::yesAlreadyOpen) {
            POSITION viewPos = pOpenDocument->GetFirstViewPosition();
            // A document may have no view, or a view without a frame; it is then returned without
            // activating anything.
            if (viewPos)
                if (CFrameWnd* pFrame = pOpenDocument->GetNextView(viewPos)->GetParentFrame()) {
                    pFrame->ActivateFrame();
                    // The document's frame may sit inside the application's main frame, which has
                    // to come forward as well.
                    if (CFrameWnd* pAppFrame = pFrame->GetParentFrame())
                        pAppFrame->ActivateFrame();
                }
            return pOpenDocument;
        }
        if (match > bestMatch) {
            bestMatch = match;
            pBestTemplate = pTemplate;
        }
    }
    return pBestTemplate ? pBestTemplate->OpenDocumentFile(lpszFileName, bAddToMRU, TRUE) : nullptr;
}

// Uses the first template added and offers no choice among several; without templates nothing
// happens.
void CDocManager::OnFileNew()
{
    POSITION pos = GetFirstDocTemplatePosition();
    if (pos)
        GetNextDocTemplate(pos)->OpenDocumentFile(nullptr);
}

// Goes through the templates in the order they were added, and one refusal ends the whole round,
// so a caller can give up closing before anything has been closed.
BOOL CDocManager::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}
