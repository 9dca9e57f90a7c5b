#pragma once
// The view class of the document template. It names the document window's layout only:
// asked for it, the document frame builds its own panes (the list, the geocache page and
// the map) instead, so no window of this class is ever made to show anything.

#include "afx/AfxView.h"

class CQuorvelView : public CView
{
    DECLARE_DYNCREATE(CQuorvelView)
public:
    void OnDraw(CDC* pDC) override;

protected:
    DECLARE_MESSAGE_MAP()
};
