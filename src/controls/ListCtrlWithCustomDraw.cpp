// The custom-draw stages of a list control, answered by hooks.
#include "controls/ListCtrlWithCustomDraw.h"

#include "afx/AfxDC.h"

IMPLEMENT_DYNAMIC(CListCtrlWithCustomDraw, CListCtrl)

BEGIN_MESSAGE_MAP(CListCtrlWithCustomDraw, CListCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void CListCtrlWithCustomDraw::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = CustomDrawStage(reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR));
}

// Called once for each drawing stage. Locals last for one stage, so a font to be restored later is
// kept in a member until the matching post-paint stage.
LRESULT CListCtrlWithCustomDraw::CustomDrawStage(NMLVCUSTOMDRAW* pDraw)
{
    bool bPostPaint = false;
    bool bNotify = false;
    bool bSkipDefault = false;
    NMCUSTOMDRAW& cd = pDraw->nmcd;
    CDC* pDC = CDC::FromHandle(cd.hdc);
    // The row index in the item stages and meaningless in the stages for the whole control, where
    // it isn't passed on. Likewise iSubItem is used in the sub-item stages alone.
    const int nItem = static_cast<int>(cd.dwItemSpec);
    const UINT nState = cd.uItemState;
    const LPARAM lData = cd.lItemlParam;
    const int nSubItem = pDraw->iSubItem;
    switch (cd.dwDrawStage) {
    case CDDS_PREPAINT:
        m_pOldItemFont = nullptr;
        m_pOldSubItemFont = nullptr;
        bPostPaint = QueryControlPostPaint();
        // Without this answer the list sends no item stages, and the row and cell hooks don't run.
        bNotify = QueryItemNotify();
        // The query decides whether the drawing hook is called, and the hook's own result whether
        // the list still draws by itself.
        if (QueryDrawControl())
            bSkipDefault = DrawControl(pDC);
        break;
    case CDDS_POSTPAINT:
        if (QueryDrawControlAfter())
            DrawControlAfter(pDC);
        break;
    case CDDS_ITEMPREPAINT: {
        m_pOldItemFont = nullptr;
        bPostPaint = QueryItemPostPaint(nItem, nState, lData);
        bNotify = QuerySubItemNotify(nItem, nState, lData);
        pDraw->clrText = GetItemTextColor(nItem, nState, lData);
        pDraw->clrTextBk = GetItemBackColor(nItem, nState, lData);
        // A font of the item's own is always selected back after it.
        if (CFont* pFont = GetItemFont(nItem, nState, lData)) {
            m_pOldItemFont = pDC->SelectObject(pFont);
            bPostPaint = true;
        }
        if (QueryDrawItem(nItem, nState, lData))
            bSkipDefault = DrawItemCustom(pDC, nItem, nState, lData);
        break;
    }
    case CDDS_ITEMPOSTPAINT:
        if (m_pOldItemFont) {
            // Restored before DrawItemAfter, so that hook draws with the font the DC had before
            // the row.
            pDC->SelectObject(m_pOldItemFont);
            m_pOldItemFont = nullptr;
        }
        if (QueryDrawItemAfter())
            DrawItemAfter(pDC, nItem, nState, lData);
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        m_pOldSubItemFont = nullptr;
        bPostPaint = QuerySubItemPostPaint(nItem, nSubItem, nState, lData);
        pDraw->clrText = GetSubItemTextColor(nItem, nSubItem, nState, lData);
        pDraw->clrTextBk = GetSubItemBackColor(nItem, nSubItem, nState, lData);
        if (CFont* pFont = GetSubItemFont(nItem, nSubItem, nState, lData)) {
            m_pOldSubItemFont = pDC->SelectObject(pFont);
            // Forced even if QuerySubItemPostPaint said no: without the post-paint stage the
            // cell's font would stay in the DC for whatever is drawn next.
            bPostPaint = true;
        }
        if (QueryDrawSubItem(nItem, nSubItem, nState, lData))
            bSkipDefault = DrawSubItemCustom(pDC, nItem, nSubItem, nState, lData);
        break;
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
        if (m_pOldSubItemFont) {
            pDC->SelectObject(m_pOldSubItemFont);
            m_pOldSubItemFont = nullptr;
        }
        if (QueryDrawSubItemAfter())
            DrawSubItemAfter(pDC, nItem, nSubItem, nState, lData);
        break;
    default:
        break;
    }
    // Each flag is a separate bit added at most once, so the sum equals an OR: post-paint 0x10 and
    // item notices 0x20 give 0x30. The item flag has the same value as CDRF_NOTIFYSUBITEMDRAW, so
    // bNotify asks for rows in the control's stage and for cells in a row's.
    LRESULT result = CDRF_DODEFAULT;
    if (bPostPaint)
        result += CDRF_NOTIFYPOSTPAINT;
    if (bNotify)
        result += CDRF_NOTIFYITEMDRAW;
    if (bSkipDefault)
        result += CDRF_SKIPDEFAULT;
    return result;
}
