#pragma once
// The view class of the document template. Asked for it, the document frame builds its own
// panes instead; until the list and geocache page views exist it is the view of those panes,
// and it shows nothing.

#include "afx/AfxView.h"

class CQuorvelView : public CView
{
    DECLARE_DYNCREATE(CQuorvelView)
public:
    void OnDraw(CDC* pDC) override;

protected:
    DECLARE_MESSAGE_MAP()
};
