#pragma once
// The popup menu of every shortcut menu: items are collected here, then the shell tracks
// the menu and routes the chosen command as a menu command.

#include "afx/AfxMenu.h"
#include "afx/afx.h"

#include <vector>

class CSolvantricMenu
{
public:
    struct Item
    {
        UINT nId;       // 0 for a separator and for "Cancel Menu"
        CString strText;
        bool bSeparator;
    };

    CSolvantricMenu() = default;
    ~CSolvantricMenu() = default;

    // The text of a string-table id.
    void AppendMenuString(UINT nId, UINT nStringId);
    void AppendMenuText(UINT nId, const CString& strText);
    // The plain append; MF_SEPARATOR appends a separator.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nId = 0, LPCTSTR lpszText = nullptr);
    // "Cancel Menu\tEsc" (0), "Undo\tCtrl+Z" (57643), "Redo\tCtrl+Y" (57644), a separator.
    void AppendCancelUndoRedo();

    // Tracks the menu at the screen point through the shell, logs the result, records the
    // shortcut-menu help entry and routes the chosen command. Returns the chosen id (0 for
    // none).
    UINT DoPopupMenu(CPoint ptScreen);

    const std::vector<Item>& GetItems() const { return m_items; }

private:
    std::vector<Item> m_items;
};
