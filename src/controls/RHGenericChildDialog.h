#pragma once
// A child dialog placed over a placeholder control of its parent (a pane inside a dialog):
// it takes the placeholder's top-left corner (plus margins) and the placeholder takes its
// size and gives it its place in the tab order.

#include "afx/afxwin.h"

class CRHGenericChildDialog : public CDialog
{
public:
    CRHGenericChildDialog() = default;
    ~CRHGenericChildDialog() override = default;

    virtual UINT GetTemplateId() = 0;

    // Margins (left, top, right, bottom) are kept around the child inside the placeholder;
    // null means none. FALSE when the child cannot be made or the placeholder is missing.
    BOOL CreateAtPlaceholder(CWnd* pParent, int nPlaceholderId, int nNotifyValue, const RECT* pMargins);
    // At its template size, its top-left corner at the point plus the left and top margins.
    BOOL CreateAtPoint(CWnd* pParent, const POINT* pPosition, int nNotifyValue, const RECT* pMargins);
    // Back onto the placeholder, without margins, after the parent changed its layout.
    BOOL MoveToPlaceholder(CWnd* pParent, int nPlaceholderId);
    // Posted to the parent with the notify value as wParam.
    BOOL NotifyParent(UINT nMessage, LPARAM lParam);

    static BOOL CreateAtPlaceholder(CRHGenericChildDialog* pChild, CWnd* pParent, UINT nID, int nValue,
                                    const RECT* pMargins)
    {
        return pChild && pChild->CreateAtPlaceholder(pParent, static_cast<int>(nID), nValue, pMargins);
    }

    int GetNotifyValue() const { return static_cast<int>(m_nValue); }

protected:
    BOOL CreateChild(CWnd* pParent, int nNotifyValue);
    // The placeholder's rectangle in the parent's client area, or null when there is none.
    CWnd* PlaceholderRect(CWnd* pParent, int nPlaceholderId, CRect& rect) const;

    INT_PTR m_nValue = 0;
    CWnd* m_pParentWnd = nullptr;
};
