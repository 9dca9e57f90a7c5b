#pragma once
// The edit dialogs that the data objects open. A test may install a presenter that answers in
// place of the user; without one each dialog runs.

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

#include "lists/DlgEditGeocache.h"
#include "lists/DlgEditLink.h"
#include "lists/DlgEditTrack.h"
#include "lists/DlgEditWaypoint.h"
