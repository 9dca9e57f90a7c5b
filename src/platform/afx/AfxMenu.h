#pragma once
// Menus and accelerator tables. A menu handle names a menu of our own (items with ids,
// texts, states and submenus) that is shown as a menu bar or a popup; "&" marks the
// mnemonic and the text after a tab is shown as the item's shortcut. An item chosen from a
// menu reaches its owner window as WM_COMMAND (id in the low word, 0 in the high word);
// the owner gets WM_INITMENUPOPUP before a popup opens and WM_MENUSELECT while the user
// moves over its items. A key of an accelerator table arrives as WM_COMMAND with 1 in the
// high word.

#include "afx/AfxObject.h"
#include "afx/AfxString.h"
#include "win/WinTypes.h"
#include "win/WinWindow.h"

class CWnd;

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

// Menu item flags
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_SYSMENU 0x00002000u
#define MF_HELP 0x00004000u
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_MOUSESELECT 0x00008000u
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RADIOCHECK 0x00000200u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT

// TrackPopupMenu
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

// SetMenuInfo / GetMenuInfo
#define MIM_MAXHEIGHT 0x00000001u
#define MIM_BACKGROUND 0x00000002u
#define MIM_HELPID 0x00000004u
#define MIM_MENUDATA 0x00000008u
#define MIM_STYLE 0x00000010u
#define MIM_APPLYTOSUBMENUS 0x80000000u
#define MNS_NOCHECK 0x80000000u
#define MNS_MODELESS 0x40000000u
#define MNS_DRAGDROP 0x20000000u
#define MNS_AUTODISMISS 0x10000000u
#define MNS_NOTIFYBYPOS 0x08000000u
#define MNS_CHECKORBMP 0x04000000u

struct MENUINFO
{
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    void* hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
typedef MENUINFO* LPMENUINFO;
typedef const MENUINFO* LPCMENUINFO;

class CMenu : public CObject
{
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu();
    // Destroys the menu it still holds.
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu;

    // Null for a null CMenu pointer too.
    HMENU GetSafeHmenu() const;
    operator HMENU() const { return GetSafeHmenu(); }

    // A temporary CMenu (kept until idle time) for a handle that no CMenu holds.
    static CMenu* FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // From the menu resources (src/res); FALSE when the id names no menu.
    BOOL LoadMenu(UINT nIDResource);
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    // Destroys the menu and its submenus.
    BOOL DestroyMenu();

    // nIDNewItem is the command id, or for MF_POPUP the submenu's handle (which then belongs
    // to this menu).
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Removes the item; a submenu it opened is kept (RemoveMenu) or destroyed (DeleteMenu).
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);

    // The previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED), or (UINT)-1 when
    // there is no such item.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    UINT GetMenuState(UINT nID, UINT nFlags) const;

    UINT GetMenuItemCount() const;
    // 0 for a separator, (UINT)-1 for an item that opens a submenu or a bad position.
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;

    BOOL SetMenuInfo(LPCMENUINFO lpcmi);
    BOOL GetMenuInfo(LPMENUINFO lpcmi) const;

    // Shows the menu at the screen point and runs it until it closes. pWnd owns it: it gets
    // WM_INITMENUPOPUP before it shows, WM_MENUSELECT and, for the chosen item, WM_COMMAND
    // (posted). With TPM_RETURNCMD the chosen id is returned instead and nothing is sent;
    // 0 when nothing was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// Win32 forms
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU hMenu);
HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName);
BOOL IsMenu(HMENU hMenu);
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem);
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
HMENU GetSubMenu(HMENU hMenu, int nPos);
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, LPCRECT prcRect);
#define AppendMenuW AppendMenu
#define LoadMenuW LoadMenu

// Accelerators
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL
{
    BYTE fVirt; // FVIRTKEY: key is a virtual-key code; otherwise a character
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

// From the accelerator resources (src/res); null when the id names no table.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCTSTR lpTableName);
HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// When the key message (WM_KEYDOWN, WM_SYSKEYDOWN, or WM_CHAR for character entries) is a
// key of the table with the modifier keys held at that message, sends WM_COMMAND with the
// entry's command and 1 in the high word to hWnd and returns nonzero.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
// The MDI client's own keys, at a key-down message: Ctrl+F4 closes the active child (as its
// system menu's Close does), Ctrl+F6 and Ctrl+Shift+F6 activate the next and the previous
// child. Nonzero when the key was one of them and a child was active.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
#define LoadAcceleratorsW LoadAccelerators
#define TranslateAcceleratorW TranslateAccelerator
