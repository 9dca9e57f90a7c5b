#pragma once
// A drop target for an edit control: a web link dragged from a browser replaces the edit's
// text, as one step the user can undo. Anything else is refused.

#include "afx/AfxOle.h"

class CUrlTarget : public COleDropTarget
{
public:
    CUrlTarget();

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    // FALSE, with the edit unchanged, when the link format or its data is missing.
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

private:
    CLIPFORMAT m_cfUrl; // "UniformResourceLocator"
};
