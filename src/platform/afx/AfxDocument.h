#pragma once
// CDocument: the data behind one or more views, with its path, title, modified flag and
// views, and CArchive, the file a document is read from by Serialize.

#include "afx/AfxCmdTarget.h"
#include "afx/AfxColl.h"
#include "afx/AfxMsg.h"
#include "afx/AfxString.h"

class CDocTemplate;
class CFile;
class CFrameWnd;
class CView;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1
    };

    CArchive(CFile* pFile, UINT nMode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    void Close() { m_pFile = nullptr; }

    class CDocument* m_pDocument = nullptr;

private:
    CFile* m_pFile;
    UINT m_nMode;
};

class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    // Also retitles every frame that shows the document.
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The title becomes the file's name; the path goes to the recent-file list when asked.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    virtual void ClearPathName();
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    virtual POSITION GetFirstViewPosition() const;
    virtual CView* GetNextView(POSITION& rPosition) const;
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // OnUpdate of every view but pSender, in the order the views were added.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr);

    virtual void OnChangedViewList();
    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    // Empties the document and reads the file through Serialize.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Closes every frame of the document, empties it and, with m_bAutoDelete, deletes it.
    virtual void OnCloseDocument();
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);

    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void PreCloseFrame(CFrameWnd* /*pFrame*/) {}
    // Asks whether to save a modified document: TRUE when it may be closed.
    virtual BOOL SaveModified();
    // Numbers the frames of the document (CFrameWnd::m_nWindow) and retitles them.
    virtual void UpdateFrameCounts();
    // A null path asks for one; the base class has no dialog and lets the document derive it.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    BOOL m_bAutoDelete;
    BOOL m_bEmbedded;

protected:
    // Opens the file and reads (or writes) the document through Serialize; failures are reported.
    BOOL SerializeFile(LPCTSTR lpszPathName, BOOL bSaving);

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate;
    CPtrList m_viewList;
    BOOL m_bModified;

    friend class CDocTemplate;
    friend class CMultiDocTemplate;

    DECLARE_MESSAGE_MAP()
};
