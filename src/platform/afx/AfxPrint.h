#pragma once
// The print loop of a view: the job's description (CPrintInfo), the print dialog and the
// print preview window, shown through one presenter that tests replace. Pages are drawn on
// a printer context that really prints: to the chosen printer, or to a PDF file when the
// PDF file printer is chosen.

#include "afx/AfxGeometry.h"
#include "afx/AfxPrinter.h"
#include "afx/AfxString.h"

#include <functional>
#include <vector>

class CView;
class CWnd;
class QPrinter;

#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#define AFX_ID_PREVIEW_PRINT 58116

#define PD_ALLPAGES 0x00000000u
#define PD_PAGENUMS 0x00000002u
#define PD_NOSELECTION 0x00000004u
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000u

// The print dialog of one job: its page range and, once answered, the printer context.
class CPrintDialog
{
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    // The context the dialog made (owned by the dialog until taken).
    HDC GetPrinterDC() const { return m_pd.hDC; }

    PRINTDLGW m_pd{};
    // The PDF file the PDF file printer writes.
    CString m_strOutputFile;
    CWnd* m_pParentWnd;
};

class CPrintInfo
{
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = WORD(nMinPage); }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = WORD(nMaxPage); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

    CPrintDialog* m_pPD;
    BOOL m_bDocObject = FALSE;
    BOOL m_bDirect = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;
};

// The print dialog's question and the user's answer.
struct AfxPrintDialogRequest
{
    std::vector<CString> printers;
    int nPrinter = 0;
    WORD nMinPage = 1;
    WORD nMaxPage = 1;
    WORD nFromPage = 1;
    WORD nToPage = 1;
    // The file that the PDF file printer writes; asked for when that printer is chosen.
    CString strOutputFile;
};

// An open preview as its window sees it.
class AfxPreviewSession
{
public:
    virtual ~AfxPreviewSession() = default;
    // The previewed pages, drawn through the view's print loop into a PDF file with the
    // printer's page and resolution, as the window shows them. False when nothing was drawn.
    virtual bool RenderToFile(const CString& strPdfFile) = 0;
    // The window's Print button: the preview closes and the view prints (command 58116).
    virtual void PressPrint() = 0;
    virtual UINT GetPageCount() const = 0;
    // For a window of the stand-in's own: a printer set up like the chosen one, the pages
    // drawn on it, and how the window closes when Print is pressed.
    virtual bool ConfigurePrinter(QPrinter& printer) = 0;
    virtual bool Render(QPrinter& printer) = 0;
    virtual void SetCloser(std::function<void()> close) = 0;
};

// Shows the dialogs of printing. The default shows Qt's dialogs; a test sets its own.
class AfxPrintPresenter
{
public:
    virtual ~AfxPrintPresenter() = default;
    virtual INT_PTR RunPrintDialog(AfxPrintDialogRequest& request, HWND hOwner);
    virtual INT_PTR RunPrintSetup(AfxPrintSetupRequest& request, HWND hOwner);
    // Returns when the preview window has closed, by the user or through PressPrint.
    virtual void RunPreview(AfxPreviewSession& session, HWND hOwner);
};

// The presenter from now on (null: the default); returns the previous one.
AfxPrintPresenter* AfxSetPrintPresenter(AfxPrintPresenter* pPresenter);
AfxPrintPresenter& AfxGetPrintPresenter();

// A printer context that prints the pages drawn on it between StartDoc and EndDoc: to the
// printer named, or into strOutputFile for the PDF file printer. Null when there is no such
// printer, or no file for the PDF file printer.
HDC AfxCreatePrintingDC(LPCWSTR pwszDevice, const DEVMODEW* pDevMode, const CString& strOutputFile);
// True when the device is the PDF file printer.
bool AfxIsPdfPrinter(const CString& strDevice);
// The view whose preview is open, or null.
CView* AfxGetPreviewView();
