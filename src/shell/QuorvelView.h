#pragma once
// The view class of the document template. Asked for it, the document frame builds its own
// panes instead; until the map and list views exist it is also the view of those panes, and
// it shows nothing.

#include "afx/AfxView.h"

class CQuorvelView : public CView
{
    DECLARE_DYNCREATE(CQuorvelView)
public:
    void OnDraw(CDC* pDC) override;

protected:
    DECLARE_MESSAGE_MAP()
};
