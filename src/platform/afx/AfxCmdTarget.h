#pragma once
// Objects that take commands through a message map, and the command-user-interface record
// with which menu items, toolbar buttons and status panes ask whether a command is enabled,
// checked or has a text of its own.

#include "afx/AfxMsg.h"
#include "afx/AfxObject.h"

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command, an update request (nCode CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or
    // a notification (nCode MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) to this object's
    // message map and those of its base classes. With pHandlerInfo it only looks: the record
    // gets the entry's target and thunk, and nothing runs. Overrides route on to other
    // targets (frames: view, child frame, document, frame, application).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The hourglass (busy) cursor while a long step runs; nested calls count.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
    // The depth of the nested wait cursors, for the application's DoWaitCursor and its tests.
    static int GetWaitCursorCount();

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the list that fits; ids match within [nID, nLastID].
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID);
    // The first entry that fits in the map or, failing that, in its base classes' maps;
    // remembered per map and message, as the maps never change.
    static const AFX_MSGMAP_ENTRY* FindMessageHandler(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);
    // Runs the entry's thunk for this object. TRUE when the entry took the message (always,
    // but for _EX entries whose handler said FALSE).
    BOOL DispatchEntry(const AFX_MSGMAP_ENTRY* lpEntry, AFX_MSGCALL& call, LRESULT* pResult = nullptr);
};

// One command's user-interface element during an update: a menu item (m_pMenu and m_nIndex),
// a window (m_pOther: enabled and texted as a window), or a bar's element (classes of the
// bars derive and override the four operations).
class CCmdUI
{
public:
    CCmdUI();
    virtual ~CCmdUI() = default;

    UINT m_nID;
    UINT m_nIndex;
    CMenu* m_pMenu;    // the menu that holds the item, or null
    CMenu* m_pSubMenu; // the popup the item opens, or null
    CWnd* m_pOther;    // the window of the element, or null
    CMenu* m_pParentMenu;
    UINT m_nIndexMax;
    BOOL m_bEnableChanged;
    BOOL m_bContinueRouting;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // Called by an update handler that wants the next target to decide.
    void ContinueRouting();

    // Asks pTarget's routing for an update handler; with bDisableIfNoHndler an element whose
    // command neither has an update handler nor a command handler is disabled. TRUE when an
    // update handler took it.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Runs the update handlers, through pTarget's routing, for every item of a popup menu that
// is about to open (what a frame does on WM_INITMENUPOPUP). An item that opens a submenu
// asks with the id of the submenu's first item and is never disabled for want of a handler;
// separators are skipped.
void AfxUpdateMenuCmdUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
