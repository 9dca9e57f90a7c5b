// The print loop of a view, printing contexts over Qt's printer, and the print dialog and
// preview window.
#include "afx/AfxPrint.h"

#include "afx/AfxDC.h"
#include "afx/AfxDocument.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxPrinterPrivate.h"
#include "afx/AfxView.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>

// --- printing contexts -------------------------------------------------------------------

AfxPrintJob::AfxPrintJob() = default;

// A job can be dropped in the middle of a document. The painter is ended here, while the printer
// it draws on still exists, whatever order the members are destroyed in.
AfxPrintJob::~AfxPrintJob()
{
    if (painter && painter->isActive())
        painter->end();
}

// The painter stays active from the first page to the end of the document, so bInPage is what
// keeps drawing between pages away from it.
QPainter* AfxPrintJobPainter(AfxPrintJob& job)
{
    return job.bInPage && job.painter && job.painter->isActive() ? job.painter.get() : nullptr;
}

namespace {

// The context shares ownership of the page description and the job, so both last at least as long
// as its data.
HDC NewPrintingDC(std::shared_ptr<const AfxPrinterPage> page, std::shared_ptr<AfxPrintJob> job)
{
    auto data = std::make_unique<AfxDCData>();
    data->surface = AfxDCData::Surface::Display;
    // The resolution is read before page is moved from, a few lines down.
    data->dpiX = page->nDpiX;
    data->dpiY = page->nDpiY;
    data->printerPage = std::move(page);
    data->printJob = std::move(job);
    return AfxDCNew(std::move(data));
}

// Null both for an unknown handle and for a context that does not print, so callers need only one
// test.
AfxPrintJob* JobOf(HDC hDC)
{
    AfxDCData* dc = AfxDCLookup(hDC);
    return dc ? dc->printJob.get() : nullptr;
}

} // namespace

HDC AfxCreatePrintingDC(LPCWSTR pwszDevice, const DEVMODEW* pDevMode, const CString& strOutputFile)
{
    std::shared_ptr<const AfxPrinterPage> page = AfxPrinterPageOf(pwszDevice, pDevMode);
    if (!page || (AfxIsPdfPrinter(pwszDevice) && strOutputFile.IsEmpty()))
        return nullptr;
    auto job = std::make_shared<AfxPrintJob>();
    job->ownedPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!AfxConfigurePrinter(*job->ownedPrinter, pwszDevice, pDevMode, strOutputFile))
        return nullptr;
    // The job draws through this plain pointer, whether it owns the printer, as here, or borrows
    // one, as the preview does.
    job->printer = job->ownedPrinter.get();
    job->strOutputFile = strOutputFile;
    return NewPrintingDC(std::move(page), std::move(job));
}

// Only marks the document as open. The painter begins with the first StartPage, so a printer that
// cannot be opened shows up there and not here.
int CDC::StartDoc(LPCTSTR lpszDocName)
{
    AfxPrintJob* job = JobOf(m_hDC);
    if (!job || job->bInDoc || !job->printer)
        return -1;
    if (lpszDocName)
        job->printer->setDocName(AfxQString(lpszDocName));
    job->bInDoc = true;
    job->bFailed = false;
    return 1;
}

// Pages must not nest, and after one failure every further page is refused until StartDoc clears
// bFailed.
int CDC::StartPage()
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    AfxPrintJob* job = dc ? dc->printJob.get() : nullptr;
    if (!job || !job->bInDoc || job->bInPage || job->bFailed)
        return -1;
    // QPainter::begin opens the first page itself; newPage is needed from the second on, or the
    // output would start with a blank sheet.
    if (!job->painter) {
        job->painter = std::make_unique<QPainter>();
        if (!job->painter->begin(job->printer)) {
            job->bFailed = true;
            return -1;
        }
    } else if (!job->printer->newPage()) {
        job->bFailed = true;
        return -1;
    }
    QPainter& painter = *job->painter;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Recorded on each page after antialiasing is switched off, so the stored hints are those the
    // page starts with. The clip record is emptied at the same time.
    dc->freshHints = painter.renderHints();
    dc->freshPen = painter.pen();
    dc->freshBrush = painter.brush();
    dc->clipSet = false;
    dc->appliedClip = QRegion();
    job->bInPage = true;
    return 1;
}

// Only closes the page to drawing. The sheet is finished by the next StartPage through newPage, or
// by EndDoc through the painter's end.
int CDC::EndPage()
{
    AfxPrintJob* job = JobOf(m_hDC);
    if (!job || !job->bInPage)
        return -1;
    job->bInPage = false;
    return job->bFailed ? -1 : 1;
}

int CDC::EndDoc()
{
    AfxPrintJob* job = JobOf(m_hDC);
    if (!job || !job->bInDoc)
        return -1;
    job->bInPage = false;
    job->bInDoc = false;
    // A document without pages never got a painter, so it counts as not printed and the result is
    // -1.
    const bool bPrinted = job->painter && job->painter->isActive() && job->painter->end();
    // Without the reset, the next document on this context would call newPage in its first
    // StartPage instead of begin.
    job->painter.reset();
    return bPrinted && !job->bFailed ? 1 : -1;
}

int CDC::AbortDoc()
{
    AfxPrintJob* job = JobOf(m_hDC);
    if (!job || !job->bInDoc)
        return -1;
    job->bInPage = false;
    job->bInDoc = false;
    if (job->painter && job->painter->isActive()) {
        // Only a native print job can be called back from the printer. The painter must be ended
        // in either case.
        if (job->printer->outputFormat() == QPrinter::NativeFormat)
            job->printer->abort();
        job->painter->end();
    }
    job->painter.reset();
    // An aborted PDF is no document: nothing half written is left behind.
    if (job->ownedPrinter && !job->strOutputFile.IsEmpty() && job->printer->outputFormat() == QPrinter::PdfFormat)
        QFile::remove(AfxQString(job->strOutputFile));
    return 1;
}

// --- the job's description ------------------------------------------------------------

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : m_pParentWnd(pParentWnd)
{
    m_pd.lStructSize = 120;
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
    // The range is open until the view sets it. 0xFFFF as the last page means that the count is
    // not known; OnPrepareDC and GetPageCount test for it.
    m_pd.nMinPage = m_pd.nFromPage = 1;
    m_pd.nMaxPage = m_pd.nToPage = 0xFFFF;
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    // Deletes a context nobody took. Whoever takes it must set hDC to null, as OnFilePrint does,
    // or it would be deleted twice.
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
}

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}

CPrintInfo::~CPrintInfo()
{
    delete m_pPD;
}

// --- the presenter ----------------------------------------------------------------------

namespace {

AfxPrintPresenter& DefaultPresenter()
{
    static AfxPrintPresenter presenter;
    return presenter;
}

// Not owned: nothing here deletes it, so a presenter must outlive the time it is set.
AfxPrintPresenter* g_pPresenter = nullptr;

// The preview widget and the buttons are children of the window, and Qt deletes them with it. The
// session is held by reference and must outlive the window.
class CPreviewWindow : public QDialog
{
public:
    CPreviewWindow(QPrinter* pPrinter, AfxPreviewSession& session, QWidget* pParent) : QDialog(pParent)
    {
        setWindowTitle(QStringLiteral("Print Preview"));
        auto* pLayout = new QVBoxLayout(this);
        m_pPreview = new QPrintPreviewWidget(pPrinter, this);
        pLayout->addWidget(m_pPreview, 1);
        auto* pButtons = new QDialogButtonBox(this);
        QPushButton* pPrint = pButtons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
        pButtons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
        pLayout->addWidget(pButtons);
        // A button with ActionRole raises neither accepted nor rejected, so its click is connected
        // directly.
        connect(pPrint, &QPushButton::clicked, this, [&session] { session.PressPrint(); });
        connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        resize(800, 900);
    }
    QPrintPreviewWidget* Preview() const { return m_pPreview; }

private:
    QPrintPreviewWidget* m_pPreview;
};

} // namespace

AfxPrintPresenter* AfxSetPrintPresenter(AfxPrintPresenter* pPresenter)
{
    return std::exchange(g_pPresenter, pPresenter);
}

AfxPrintPresenter& AfxGetPrintPresenter()
{
    return g_pPresenter ? *g_pPresenter : DefaultPresenter();
}

// Carries the request into a QPrinter, lets Qt's dialog change that, and reads the answer back.
// The request is written only after the dialog is accepted and the printer found, so a cancel
// leaves it as it was.
INT_PTR AfxPrintPresenter::RunPrintDialog(AfxPrintDialogRequest& request, HWND hOwner)
{
    if (request.printers.empty())
        return IDCANCEL;
    // nPrinter must be a valid index into the list when the call is made.
    const CString strName = request.printers[size_t(request.nPrinter)];
    QPrinter printer(QPrinter::HighResolution);
    if (AfxIsPdfPrinter(strName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(AfxQString(request.strOutputFile));
    } else {
        printer.setPrinterName(AfxQString(strName));
    }
    printer.setFromTo(request.nFromPage, request.nToPage);
    QPrintDialog dialog(&printer, AfxWidgetFromHandle(hOwner));
    dialog.setMinMax(request.nMinPage, request.nMaxPage);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    // PDF output is recognised by its format and translated to the name that the list uses for it;
    // other printers go by their own name.
    const CString strChosen =
        printer.outputFormat() == QPrinter::PdfFormat ? CString(_T("PDF File")) : AfxCString(printer.printerName());
    const auto it = std::find_if(request.printers.begin(), request.printers.end(),
                                 [&](const CString& s) { return s.CompareNoCase(strChosen) == 0; });
    // A printer missing from the request's list cannot be given back as an index, so the answer
    // counts as cancelled.
    if (it == request.printers.end())
        return IDCANCEL;
    request.nPrinter = int(it - request.printers.begin());
    request.strOutputFile = AfxCString(printer.outputFileName());
    // Without a page range chosen, the range that came with the request stands.
    if (printer.printRange() == QPrinter::PageRange) {
        request.nFromPage = WORD(printer.fromPage());
        request.nToPage = WORD(printer.toPage());
    }
    return IDOK;
}

void AfxPrintPresenter::RunPreview(AfxPreviewSession& session, HWND hOwner)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!session.ConfigurePrinter(printer))
        return;
    // The window draws on a printer of its own; the pages look as they will print.
    CPreviewWindow window(&printer, session, AfxWidgetFromHandle(hOwner));
    // The widget asks for its pages whenever it needs them, so Render may run several times for
    // one window.
    QObject::connect(window.Preview(), &QPrintPreviewWidget::paintRequested,
                     [&session](QPrinter* p) { session.Render(*p); });
    // Set before exec, which blocks until the window closes, and cleared afterwards because the
    // closure refers to the local window.
    session.SetCloser([&window] { window.accept(); });
    window.exec();
    session.SetCloser(nullptr);
}

// --- the print loop ---------------------------------------------------------------------

namespace {

// Set together with g_pOpenPreview around RunPreview and null at other times. It keeps a second
// preview from opening, and g_pOpenPreview lets OnPreviewPrint reach the session.
CView* g_pPreviewView = nullptr;
class CViewPreview;
CViewPreview* g_pOpenPreview = nullptr;

struct PrinterChoice
{
    CString strDevice;
    std::vector<BYTE> devMode;
    // Null when the bytes are too few for a whole DEVMODEW, so callers never read past the buffer.
    const DEVMODEW* DevMode() const
    {
        return devMode.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(devMode.data()) : nullptr;
    }
};

bool ReadAppPrinter(CWinApp& app, PrinterChoice& choice)
{
    PRINTDLGW pd{};
    pd.lStructSize = 120;
    if (!app.GetPrinterDeviceDefaults(&pd))
        return false;
    choice.strDevice = AfxDeviceNameOf(pd.hDevNames);
    if (const auto* p = static_cast<const BYTE*>(GlobalLock(pd.hDevMode))) {
        const auto* pDevMode = reinterpret_cast<const DEVMODEW*>(p);
        // The driver's private data follows the structure and is copied along with it, so the copy
        // stays complete after the unlock.
        choice.devMode.assign(p, p + sizeof(DEVMODEW) + pDevMode->dmDriverExtra);
        GlobalUnlock(pd.hDevMode);
    }
    return true;
}

// The printer chosen in the print dialog becomes the application's, with the paper and
// orientation it had.
void ChooseAppPrinter(CWinApp& app, const CString& strDevice, const DEVMODEW* pDevMode)
{
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    DEVMODEW settings{};
    if (pDevMode) {
        std::memcpy(&settings, pDevMode, sizeof(settings));
        // Only orientation and paper size are marked as set; the other copied fields belong to the
        // previous printer.
        settings.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    }
    // On failure the application still has its old handles, which are freed only once the new ones
    // exist.
    if (!AfxMakePrinterHandles(strDevice, pDevMode ? &settings : nullptr, hDevMode, hDevNames))
        return;
    GlobalFree(app.m_hDevMode);
    GlobalFree(app.m_hDevNames);
    app.m_hDevMode = hDevMode;
    app.m_hDevNames = hDevNames;
}

HWND OwnerWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->GetSafeHwnd() : nullptr;
}

// The pages of a job on a printing context, from the first page asked to the last or
// until the view stops the job. False when the document failed.
bool PrintPages(CView& view, CDC& dc, CPrintInfo& info, LPCTSTR pszDocName, UINT* pnPages = nullptr)
{
    // Cleared before StartDoc, so a document that cannot start reports 0 pages and not an old
    // count.
    if (pnPages)
        *pnPages = 0;
    if (dc.StartDoc(pszDocName) < 0)
        return false;
    bool bOk = true;
    // A preview covers all pages of the job, printing only those asked for. Both limits are read
    // once, so a change to the range during the loop does not move its end.
    const UINT nFirst = info.m_bPreview ? info.GetMinPage() : info.GetFromPage();
    const UINT nLast = info.m_bPreview ? info.GetMaxPage() : info.GetToPage();
    for (info.m_nCurPage = nFirst; info.m_nCurPage <= nLast && info.m_bContinuePrinting; ++info.m_nCurPage) {
        // Comes before StartPage so that a view can stop the job here without leaving a blank page
        // behind.
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        if (dc.StartPage() < 0) {
            bOk = false;
            break;
        }
        // Set anew for each page, after OnPrepareDC, so a change the view made on the previous
        // page is not carried over.
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        view.OnPrint(&dc, &info);
        if (pnPages)
            ++*pnPages;
        if (dc.EndPage() < 0) {
            bOk = false;
            break;
        }
    }
    if (!bOk) {
        dc.AbortDoc();
        return false;
    }
    // Also false when no page was drawn, because EndDoc then finds no painter.
    return dc.EndDoc() >= 0;
}

// Draws the previewed pages through the same loop as printing, with a new context for each
// drawing. The view and the info are held by reference and must outlive the session; the printer
// choice is a copy.
class CViewPreview : public AfxPreviewSession
{
public:
    CViewPreview(CView& view, CPrintInfo& info, PrinterChoice printer)
        : m_view(view), m_info(info), m_printer(std::move(printer))
    {}

    bool ConfigurePrinter(QPrinter& printer) override
    {
        if (!AfxConfigurePrinter(printer, m_printer.strDevice, m_printer.DevMode(), CString()))
            return false;
        // Comes after the configuration, so the page and resolution are those of the chosen
        // printer while the output is PDF and no paper is used.
        printer.setOutputFormat(QPrinter::PdfFormat);
        return true;
    }

    void SetCloser(std::function<void()> close) override { m_close = std::move(close); }

    bool Render(QPrinter& printer) override
    {
        std::shared_ptr<const AfxPrinterPage> page = AfxPrinterPageOf(m_printer.strDevice, m_printer.DevMode());
        if (!page)
            return false;
        auto job = std::make_shared<AfxPrintJob>();
        // Borrowed, with ownedPrinter left empty. AbortDoc therefore does not remove the output
        // file of such a job.
        job->printer = &printer;
        CDC dc;
        if (!dc.Attach(NewPrintingDC(std::move(page), std::move(job))))
            return false;
        dc.m_bPrinting = TRUE;
        // The view may have ended the previous drawing by clearing this flag. Without the reset,
        // the next drawing would have no pages.
        m_info.m_bContinuePrinting = TRUE;
        UINT nPages = 0;
        const bool bOk = PrintPages(m_view, dc, m_info, _T("Print Preview"), &nPages);
        // The context goes before the caller's printer does, since its job points to that printer.
        dc.DeleteDC();
        // Kept for GetPageCount, also when the drawing failed part of the way.
        m_nPagesDrawn = static_cast<int>(nPages);
        return bOk;
    }

    bool RenderToFile(const CString& strPdfFile) override
    {
        QPrinter printer(QPrinter::HighResolution);
        // The file printer draws the page as the chosen printer would.
        if (!ConfigurePrinter(printer))
            return false;
        printer.setOutputFileName(AfxQString(strPdfFile));
        return Render(printer);
    }

    void PressPrint() override
    {
        // Noted before closing, since OnFilePrintPreview asks for it once the window is gone. A
        // presenter that set no closer has to end RunPreview itself.
        m_bPrint = true;
        if (m_close)
            m_close();
    }

    UINT GetPageCount() const override
    {
        // A job without a last page ends where the view stops it: draw it once to count.
        if (m_info.GetMaxPage() == 0xFFFF) {
            // Draws at most until a count is known; a later call returns the stored one.
            if (m_nPagesDrawn < 0) {
                QPrinter printer(QPrinter::HighResolution);
                // Counting goes through Render, which changes the session, though to the caller
                // this is only a question.
                auto* self = const_cast<CViewPreview*>(this);
                if (self->ConfigurePrinter(printer)) {
                    QTemporaryFile file;
                    if (file.open()) {
                        printer.setOutputFileName(file.fileName());
                        self->Render(printer);
                    }
                }
            }
            // A count still at -1, because nothing could be drawn, is given as 0.
            return static_cast<UINT>(std::max(m_nPagesDrawn, 0));
        }
        // Pages 3 to 7 give 5. A last page before the first gives 0; the unsigned subtraction
        // could wrap there.
        return m_info.GetMaxPage() >= m_info.GetMinPage() ? m_info.GetMaxPage() - m_info.GetMinPage() + 1 : 0;
    }

    bool PrintPressed() const { return m_bPrint; }

private:
    std::function<void()> m_close;
    CView& m_view;
    CPrintInfo& m_info;
    PrinterChoice m_printer;
    bool m_bPrint = false;
    // -1 until the first drawing, to tell it from a drawing with no pages.
    int m_nPagesDrawn = -1;
};

} // namespace

CView* AfxGetPreviewView()
{
    return g_pPreviewView;
}

// Ends a job of unknown length after one page: on page 2 the flag turns false and PrintPages
// leaves its loop. A view with more pages must override this or set its last page.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    if (pInfo && pDC && pDC->IsPrinting() && pInfo->GetMaxPage() == 0xFFFF)
        pInfo->m_bContinuePrinting = pInfo->m_nCurPage == 1;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

// Draws the same content on each page unless the view overrides it and looks at m_nCurPage.
void CView::OnPrint(CDC* pDC, CPrintInfo*)
{
    OnDraw(pDC);
}

// Settles the printer, range and file, and leaves the finished context in the dialog's hDC for the
// caller to take. A view must set its first and last page before calling this, because the range
// offered is taken from them.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    CWinApp* pApp = AfxGetApp();
    PrinterChoice printer;
    if (!pInfo || !pApp || !ReadAppPrinter(*pApp, printer)) {
        AfxMessageBox(_T("No printers are installed."), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CPrintDialog& dialog = *pInfo->m_pPD;
    dialog.m_pd.nFromPage = dialog.m_pd.nMinPage;
    dialog.m_pd.nToPage = dialog.m_pd.nMaxPage;
    // A PDF file has no name until the user gives one, direct printing or not.
    const bool bAsk = !pInfo->m_bPreview && (!pInfo->m_bDirect || AfxIsPdfPrinter(printer.strDevice));
    if (bAsk) {
        AfxPrintDialogRequest request;
        for (const AfxPrinterInfo& info : AfxGetPrinters()) {
            // The name is added just below, so the present size is the index it will have.
            if (info.strName.CompareNoCase(printer.strDevice) == 0)
                request.nPrinter = int(request.printers.size());
            request.printers.push_back(info.strName);
        }
        request.nMinPage = dialog.m_pd.nMinPage;
        request.nMaxPage = dialog.m_pd.nMaxPage;
        request.nFromPage = dialog.m_pd.nFromPage;
        request.nToPage = dialog.m_pd.nToPage;
        request.strOutputFile = dialog.m_strOutputFile;
        if (AfxGetPrintPresenter().RunPrintDialog(request, OwnerWindow()) != IDOK)
            return FALSE;
        // The presenter can be replaced, so its index is checked before use.
        if (request.nPrinter < 0 || size_t(request.nPrinter) >= request.printers.size())
            return FALSE;
        const CString strChosen = request.printers[size_t(request.nPrinter)];
        if (strChosen.CompareNoCase(printer.strDevice) != 0) {
            ChooseAppPrinter(*pApp, strChosen, printer.DevMode());
            // Read again so that the context below is made with the new printer's name and
            // settings.
            if (!ReadAppPrinter(*pApp, printer))
                return FALSE;
        }
        // The answer is cut to the view's pages: with pages 1 to 5, an answer of 2 to 9 becomes 2
        // to 5.
        dialog.m_pd.nFromPage = std::max(request.nFromPage, dialog.m_pd.nMinPage);
        dialog.m_pd.nToPage = std::min(request.nToPage, dialog.m_pd.nMaxPage);
        dialog.m_strOutputFile = request.strOutputFile;
        // Tested on the final choice, since the user may have moved to the PDF printer in the
        // dialog.
        if (AfxIsPdfPrinter(printer.strDevice) && dialog.m_strOutputFile.IsEmpty())
            return FALSE;
    }
    // A preview never prints on this context. It serves OnBeginPrinting and OnEndPrinting, while
    // Render makes its own for the pages.
    HDC hDC = pInfo->m_bPreview ? ::CreateDCW(nullptr, printer.strDevice, nullptr, printer.DevMode())
                                : AfxCreatePrintingDC(printer.strDevice, printer.DevMode(), dialog.m_strOutputFile);
    if (!hDC)
        return FALSE;
    // A second call on the same info replaces the context, and the old one would otherwise be
    // lost.
    if (dialog.m_pd.hDC)
        ::DeleteDC(dialog.m_pd.hDC);
    dialog.m_pd.hDC = hDC;
    return TRUE;
}

// Prepares, begins, prints and ends one job. OnEndPrinting runs also after a failure, so what
// OnBeginPrinting set up is always given back.
void CView::OnFilePrint()
{
    CPrintInfo info;
    // One handler serves both commands, and the message being handled tells which of them was
    // given.
    const MSG* pMsg = GetCurrentMessage();
    if (pMsg && pMsg->message == WM_COMMAND && LOWORD(pMsg->wParam) == ID_FILE_PRINT_DIRECT)
        info.m_bDirect = TRUE;
    // False also means that the user cancelled, so no message is shown here.
    if (!OnPreparePrinting(&info))
        return;
    CDC dc;
    // The exchange hands the context to dc and leaves null behind, so the dialog's destructor does
    // not delete it as well.
    if (!dc.Attach(std::exchange(info.m_pPD->m_pd.hDC, nullptr)))
        return;
    dc.m_bPrinting = TRUE;
    OnBeginPrinting(&dc, &info);
    CString strTitle;
    if (CDocument* pDoc = GetDocument())
        strTitle = pDoc->GetTitle();
    const bool bOk = PrintPages(*this, dc, info, strTitle);
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
    if (!bOk)
        AfxMessageBox(_T("Failed to print the document."), MB_OK | MB_ICONEXCLAMATION);
}

void CView::OnFilePrintPreview()
{
    // The globals hold one preview at a time; a second request while one is open does nothing.
    if (g_pPreviewView)
        return;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    PrinterChoice printer;
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !ReadAppPrinter(*pApp, printer))
        return;
    CDC dc;
    if (!dc.Attach(std::exchange(info.m_pPD->m_pd.hDC, nullptr)))
        return;
    dc.m_bPrinting = TRUE;
    OnBeginPrinting(&dc, &info);
    // Declared after info and dc, so it is destroyed before them.
    CViewPreview session(*this, info, printer);
    g_pPreviewView = this;
    g_pOpenPreview = &session;
    AfxGetPrintPresenter().RunPreview(session, OwnerWindow());
    g_pOpenPreview = nullptr;
    g_pPreviewView = nullptr;
    // Gets the same context as OnBeginPrinting, not one of those the pages were drawn on.
    OnEndPrinting(&dc, &info);
    dc.DeleteDC();
    // Runs after the preview is fully taken down, as a separate job with its own CPrintInfo.
    // Sending the command lets a view's own handler for it take part.
    if (session.PrintPressed())
        OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr);
}

void CView::OnPreviewPrint()
{
    // Without an open preview the command has no effect.
    if (g_pOpenPreview)
        g_pOpenPreview->PressPrint();
}
