#pragma once
// CView: a window that shows a document, drawn through OnDraw and told of changes by OnUpdate.

#include "afx/AfxOle.h"
#include "afx/AfxWnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class CPrintInfo;
struct CCreateContext;

class CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // The first update after the frame made the view; the base calls OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // The base repaints the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw(CDC* pDC) = 0;
    // Before every paint and every printed or previewed page. The base lets a job whose
    // last page is not known print one page.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

    // The print loop (AfxPrint.cpp): OnPreparePrinting, OnBeginPrinting, then for every page
    // OnPrepareDC and OnPrint (which draws with OnDraw), and OnEndPrinting.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}
    // The print dialog (none for a preview or a direct print), then the printer context.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    // Prints the pages; 57608 prints without the dialog.
    afx_msg void OnFilePrint();
    // The pages in the preview window until it closes; its Print button prints them.
    afx_msg void OnFilePrintPreview();
    // 58116, the Print button of the preview: prints from an open preview, else nothing.
    afx_msg void OnPreviewPrint();
    // Called by the frame when this view gains (bActivate) or loses being the active view.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT /*nState*/, CFrameWnd* /*pFrameWnd*/) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // A drag over a view registered with a drop target; the defaults accept nothing.
    virtual DROPEFFECT OnDragEnter(COleDataObject* /*pDataObject*/, DWORD /*dwKeyState*/, CPoint /*point*/)
    {
        return DROPEFFECT_NONE;
    }
    virtual DROPEFFECT OnDragOver(COleDataObject* /*pDataObject*/, DWORD /*dwKeyState*/, CPoint /*point*/)
    {
        return DROPEFFECT_NONE;
    }
    virtual void OnDragLeave() {}
    virtual BOOL OnDrop(COleDataObject* /*pDataObject*/, DROPEFFECT /*dropEffect*/, CPoint /*point*/) { return FALSE; }
    // -1 lets the drop go on to OnDrop.
    virtual DROPEFFECT OnDropEx(COleDataObject* /*pDataObject*/, DROPEFFECT /*dropDefault*/, DROPEFFECT /*dropList*/,
                                CPoint /*point*/)
    {
        return static_cast<DROPEFFECT>(-1);
    }
    virtual DROPEFFECT OnDragScroll(DWORD /*dwKeyState*/, CPoint /*point*/) { return DROPEFFECT_NONE; }

protected:
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

    CDocument* m_pDocument;

    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};
