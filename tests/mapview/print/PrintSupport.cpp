/*
 * Runs the PDF command-line tools through a shell and turns their standard output into page facts
 * and pixels. ReadPdfInfo picks lines out of text, while RenderPdfPage parses a binary image whose
 * pixels At, IsDark and IsWhite then read. A failed tool shows only as missing output, which
 * leaves zero sizes and no pixels.
 */
#include "PrintSupport.h"

#include "common/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string Run(const std::string& strCommand)
{
    std::string strOut;
    if (FILE* pPipe = popen(strCommand.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
            strOut.append(buffer, n);
        pclose(pPipe);
    }
    return strOut;
}

// Each quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& str)
{
    std::string strOut = "'";
    for (char c : str)
        strOut += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strOut + "'";
}

} // namespace

PdfInfo ReadPdfInfo(const std::string& strPdf)
{
    PdfInfo info;
    std::istringstream lines(Run("pdfinfo " + Quoted(strPdf) + " 2>/dev/null"));
    std::string strLine;
    while (std::getline(lines, strLine)) {
        if (strLine.rfind("Pages:", 0) == 0)
            info.nPages = std::atoi(strLine.c_str() + 6);
        else if (strLine.rfind("Page size:", 0) == 0)
            std::sscanf(strLine.c_str() + 10, " %lf x %lf", &info.dWidthPt, &info.dHeightPt);
    }
    return info;
}

RenderedPage RenderPdfPage(const std::string& strPdf, int nDpi)
{
    RenderedPage page;
    const std::string strBytes =
        Run("pdftoppm -f 1 -l 1 -r " + std::to_string(nDpi) + " " + Quoted(strPdf) + " 2>/dev/null");
    // A binary PPM: "P6", width, height, 255, one blank, then the pixels.
    std::istringstream header(strBytes);
    std::string strMagic;
    int nMax = 0;
    header >> strMagic >> page.nWidth >> page.nHeight >> nMax;
    const auto at = header.tellg();
    if (strMagic != "P6" || nMax != 255 || at < 0) {
        page.nWidth = page.nHeight = 0;
        return page;
    }
    // Reading 255 stops at the blank after it, so one more byte reaches the first pixel; skipping
    // whitespace instead could swallow pixel bytes.
    const size_t nStart = size_t(at) + 1;
    const size_t nBytes = size_t(page.nWidth) * size_t(page.nHeight) * 3;
    if (strBytes.size() < nStart + nBytes) {
        page.nWidth = page.nHeight = 0;
        return page;
    }
    page.rgb.assign(strBytes.begin() + std::ptrdiff_t(nStart), strBytes.begin() + std::ptrdiff_t(nStart + nBytes));
    return page;
}

unsigned int RenderedPage::At(int x, int y) const
{
    // Points off the page, and every point of an empty one, count as white, which keeps the index
    // into rgb in range.
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight)
        return 0xFFFFFF;
    const size_t i = (size_t(y) * size_t(nWidth) + size_t(x)) * 3;
    return (unsigned(rgb[i]) << 16) | (unsigned(rgb[i + 1]) << 8) | rgb[i + 2];
}

bool RenderedPage::IsDark(int x, int y) const
{
    const unsigned int c = At(x, y);
    // The channels' sum must stay below 300: grey 99 (297) is dark, grey 100 is not.
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 100;
}

bool RenderedPage::IsWhite(int x, int y) const
{
    const unsigned int c = At(x, y);
    return ((c >> 16) & 0xFF) > 245 && ((c >> 8) & 0xFF) > 245 && (c & 0xFF) > 245;
}
