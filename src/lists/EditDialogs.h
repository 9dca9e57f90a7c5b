#pragma once
// The edit dialogs that the data objects open, with the calling forms of the dialogs. The
// list-view subsystem installs the presenter that shows them; until one is installed every
// dialog answers IDCANCEL and changes nothing.

#include "afx/afx.h"

class CTerraDoc;
class CWaypoint;
class CGeoLineObject;
class CWebLink;
class CWnd;
class CDlgEditWaypoint;
class CDlgEditTrack;
class CDlgEditLink;
class CGeocache;
class CDlgEditGeocache;
class CFileInfo;
class CDlgEditFileInfo;

class CEditDialogPresenter
{
public:
    virtual ~CEditDialogPresenter() = default;
    virtual INT_PTR ShowEditWaypoint(CDlgEditWaypoint& dialog) = 0;
    virtual INT_PTR ShowEditTrack(CDlgEditTrack& dialog) = 0;
    virtual INT_PTR ShowEditLink(CDlgEditLink& dialog) = 0;
    virtual INT_PTR ShowEditGeocache(CDlgEditGeocache& /*dialog*/) { return IDCANCEL; }
    virtual INT_PTR ShowEditFileInfo(CDlgEditFileInfo& /*dialog*/) { return IDCANCEL; }
};

// Returns the previous presenter.
CEditDialogPresenter* SetEditDialogPresenter(CEditDialogPresenter* pPresenter);
CEditDialogPresenter* GetEditDialogPresenter();
// The program's presenter, installed at start-up: it shows the dialogs that exist (File
// Information) and answers IDCANCEL for the others. Tests install their own instead.
void InstallEditDialogPresenter();

// The Edit Waypoint dialog, help page "cmd-edit-waypoint.asp"; 2 (IDCANCEL) for Cancel.
class CDlgEditWaypoint
{
public:
    CDlgEditWaypoint(CWaypoint* pWaypoint, CWnd* pOwner, CTerraDoc* pDoc, UINT nDialogId, UINT nStringId, int nOption,
                     CWnd* pParent);
    INT_PTR DoModal();

    CWaypoint* m_pWaypoint;
    CWnd* m_pOwner;
    CTerraDoc* m_pDoc;
    UINT m_nDialogId;
    UINT m_nStringId;
    int m_nOption;
    CWnd* m_pParent;
};

// The edit dialog of a line object (template 3321); it edits the object in place within
// the command.
class CDlgEditTrack
{
public:
    CDlgEditTrack(const CString& strHelpPage, CGeoLineObject* pLine, void* pUnused1, void* pUnused2, UINT nTemplateId,
                  UINT nTitleStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent);
    INT_PTR DoModal();

    CString m_strHelpPage;
    CGeoLineObject* m_pLine;
    UINT m_nTemplateId;
    UINT m_nTitleStringId;
    CTerraDoc* m_pDoc;
    int m_nCommandHint;
    CWnd* m_pParent;
};

// The Edit Link dialog (template 2456); IDOK means the link was changed.
class CDlgEditLink
{
public:
    CDlgEditLink(CWebLink* pLink, CTerraDoc* pDoc, CWnd* pParent);
    INT_PTR DoModal();

    CWebLink* m_pLink;
    CTerraDoc* m_pDoc;
    CWnd* m_pParent;
};

// The Edit Geocache dialog; it edits the cache in place within the command, and gives 2
// (IDCANCEL) for Cancel.
class CDlgEditGeocache
{
public:
    CDlgEditGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nCommandHint);
    INT_PTR DoModal();

    CGeocache* m_pGeocache;
    CTerraDoc* m_pDoc;
    int m_nCommandHint;
};

// The template of the line edit dialog.
constexpr UINT IDD_EDIT_LINE = 3321;
constexpr UINT IDD_EDIT_LINK = 2456;

// The File Information dialog (command 4036) of a document's file information; it edits the
// information in place and has no parent window.
class CDlgEditFileInfo
{
public:
    CDlgEditFileInfo(CFileInfo* pFileInfo, CTerraDoc* pDoc);
    INT_PTR DoModal();

    CFileInfo* m_pFileInfo;
    CTerraDoc* m_pDoc;
};
