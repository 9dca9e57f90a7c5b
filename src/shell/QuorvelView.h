#pragma once
// The view class of the document template. Asked for it, the document frame builds its own
// panes instead; until the list view exists it is the view of the list pane, and it shows
// nothing.

#include "afx/AfxView.h"

class CQuorvelView : public CView
{
    DECLARE_DYNCREATE(CQuorvelView)
public:
    void OnDraw(CDC* pDC) override;

protected:
    DECLARE_MESSAGE_MAP()
};
