// The view class of the document template.
#include "shell/QuorvelView.h"

IMPLEMENT_DYNCREATE(CQuorvelView, CView)

BEGIN_MESSAGE_MAP(CQuorvelView, CView)
END_MESSAGE_MAP()

void CQuorvelView::OnDraw(CDC* /*pDC*/) {}
