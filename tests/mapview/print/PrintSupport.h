#pragma once
// Printing without dialogs: a presenter that answers the print dialog with the PDF file
// printer and a file of the test's own, and shows a preview by drawing it into a file; and
// a look at the PDF files through the system's PDF tools.

#include "afx/AfxPrint.h"
#include "mapview/MapView.h"

#include <functional>
#include <string>
#include <vector>

// A map view whose scale 1 : N on the device it is drawn on is the ground per pixel at the
// device's resolution.
class CScaledMapView : public CMapView
{
public:
    double GetMapScaleRatio() override { return GetMetersPerPixel() * m_dDeviceDpi * 1000 / 25.4; }
};

class CTestPrintPresenter : public AfxPrintPresenter
{
public:
    CTestPrintPresenter() : m_pPrevious(AfxSetPrintPresenter(this)) {}
    ~CTestPrintPresenter() override { AfxSetPrintPresenter(m_pPrevious); }

    INT_PTR RunPrintDialog(AfxPrintDialogRequest& request, HWND) override
    {
        ++nPrintDialogs;
        if (strPrintFile.empty())
            return IDCANCEL;
        for (size_t i = 0; i < request.printers.size(); ++i)
            if (AfxIsPdfPrinter(request.printers[i]))
                request.nPrinter = int(i);
        request.strOutputFile = CString(strPrintFile.c_str());
        return IDOK;
    }
    void RunPreview(AfxPreviewSession& session, HWND) override
    {
        ++nPreviews;
        if (!strPreviewFile.empty())
            bPreviewRendered = session.RenderToFile(CString(strPreviewFile.c_str()));
        if (whilePreviewOpen)
            whilePreviewOpen(session);
    }

    std::string strPrintFile; // empty: the print dialog is cancelled
    std::string strPreviewFile;
    std::function<void(AfxPreviewSession&)> whilePreviewOpen;
    int nPrintDialogs = 0;
    int nPreviews = 0;
    bool bPreviewRendered = false;

private:
    AfxPrintPresenter* m_pPrevious;
};

// What pdfinfo says of the file: its page count and the first page's size in points.
struct PdfInfo
{
    int nPages = 0;
    double dWidthPt = 0;
    double dHeightPt = 0;
};
PdfInfo ReadPdfInfo(const std::string& strPdf);

// The first page rendered at nDpi, RGB; empty when the file does not render.
struct RenderedPage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<unsigned char> rgb;
    bool IsDark(int x, int y) const;
    bool IsWhite(int x, int y) const;
    // The colour at (x, y) as 0xRRGGBB.
    unsigned int At(int x, int y) const;
};
RenderedPage RenderPdfPage(const std::string& strPdf, int nDpi);
