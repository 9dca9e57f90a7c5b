// The application object's document calls, carried out by its document manager.

#include "afx/AfxDocTemplate.h"
#include "afx/AfxWinApp.h"

// Passes the application's document calls on to m_pDocManager, which is created with the first
// template added. While there is none, the calls answer as for a program without documents: null
// for positions, templates and documents, TRUE from SaveAllModified so that closing is not held
// up, and a count of zero.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    return OpenDocumentFile(lpszFileName, TRUE);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName, BOOL bAddToMRU)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName, bAddToMRU) : nullptr;
}

void CWinApp::OpenDocumentFiles(const std::vector<CString>& files)
{
    // A file that fails to open does not stop the ones after it, as the result is not looked at.
    for (const CString& strPath : files)
        OpenDocumentFile(strPath);
}

BOOL CWinApp::SaveAllModified()
{
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount()
{
    int nCount = 0;
    // GetNextDocTemplate moves pos on, so the loop has no step of its own; templates with 2 and 1
    // open documents give 3.
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        for (POSITION posDoc = pTemplate->GetFirstDocPosition(); posDoc; pTemplate->GetNextDoc(posDoc))
            ++nCount;
    }
    return nCount;
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::DeleteDocManager()
{
    delete m_pDocManager;
    // Null again, so that later calls take the path without a manager.
    m_pDocManager = nullptr;
}
