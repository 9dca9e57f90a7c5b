#pragma once
// The popup menu of every shortcut menu. It is built in code, item by item, shown at a
// screen point with the main window as owner, so that the chosen command reaches the main
// frame as WM_COMMAND and is routed like any menu command; the frame's update handlers set
// the items' state before the menu shows. The destructor destroys the menu.

#include "afx/AfxMenu.h"
#include "afx/afx.h"

#include <vector>

class CSolvantricMenu : public CMenu
{
    DECLARE_DYNAMIC(CSolvantricMenu)
public:
    // What was appended, in order, as the shell services are shown it.
    struct Item
    {
        UINT nId; // 0 for a separator and for "Cancel Menu"
        CString strText;
        bool bSeparator;
        HMENU hSubMenu = nullptr;
    };

    CSolvantricMenu() = default;
    ~CSolvantricMenu() override = default;

    // The appends make the popup menu first when none is attached yet.
    // The text of a string-table id (the string table's fallback for a missing id).
    void AppendMenuString(UINT nId, UINT nStringId);
    void AppendMenuText(UINT nId, const CString& strText);
    // A popup item that opens the submenu, which then belongs to this menu (a null submenu
    // gives an item without one).
    void AppendSubMenuString(CMenu* pSubMenu, UINT nStringId);
    void AppendSubMenuText(CMenu* pSubMenu, const CString& strText);
    // The plain append; MF_SEPARATOR appends a separator.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nId = 0, LPCTSTR lpszText = nullptr);
    // "Cancel Menu\tEsc" (0), "Undo\tCtrl+Z" (57643), "Redo\tCtrl+Y" (57644), a separator.
    void AppendCancelUndoRedo();

    // Shows the menu at the screen point and runs it until it closes, then records the
    // shortcut-menu help entry. With shell services installed they track the menu, and the
    // chosen id is routed and returned; otherwise the main window of the thread owns the
    // menu and gets the chosen command as WM_COMMAND, and 0 is returned. Without services
    // and without a main window nothing is shown.
    UINT DoPopupMenu(CPoint ptScreen);

    const std::vector<Item>& GetItems() const { return m_items; }

private:
    void EnsureMenu();

    std::vector<Item> m_items;
};
