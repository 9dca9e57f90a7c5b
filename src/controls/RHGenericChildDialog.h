#pragma once
// A child dialog placed over a placeholder control of its parent (a pane inside a dialog):
// it takes the placeholder's top-left corner and the placeholder takes its size.

#include "afx/afxwin.h"

class CRHGenericChildDialog : public CDialog
{
public:
    CRHGenericChildDialog() = default;
    ~CRHGenericChildDialog() override = default;

    virtual UINT GetTemplateId() = 0;

    // Creates the child's window from its template over placeholder nID of pParent, margins
    // (left, top, right, bottom) around it, just after the placeholder in the z-order.
    static BOOL CreateAtPlaceholder(CRHGenericChildDialog* pChild, CWnd* pParent, UINT nID, int nValue,
                                    const RECT* pMargins);
    // Back onto the placeholder after the parent changed its layout.
    static void MoveToPlaceholder(CRHGenericChildDialog* pChild, CWnd* pParent, UINT nID, const RECT* pMargins);

    int GetPlacementValue() const { return m_nValue; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CWnd* m_pParentWnd = nullptr;
    int m_nValue = 0;
};
