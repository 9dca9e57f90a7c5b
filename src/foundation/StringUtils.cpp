// Loading and formatting the program's texts and the small conversions between them.
#include "foundation/StringUtils.h"

#include "foundation/Errors.h"

namespace {

// Commands of the window system: 1 and every id above this.
constexpr UINT kLastProgramId = 0xF000;

// Commands built at run time from a list have no text of their own in the string table.
struct QuickSelectRange
{
    UINT first;
    UINT last;
    LPCTSTR text;
};

constexpr QuickSelectRange kQuickSelectRanges[] = {
    {7400, 7499, u"Quick Select Layer"},
    {7100, 7134, u"Quick Select Unit of Measure"},
    {7000, 7099, u"Quick Select Coordinate Format"},
    {7135, 7399, u"Quick Select Coordinate Format"},
};

LPCTSTR QuickSelectText(UINT nID)
{
    for (const QuickSelectRange& range : kQuickSelectRanges) {
        if (nID >= range.first && nID <= range.last)
            return range.text;
    }
    return nullptr;
}

// A bad format or argument becomes a report; strOut keeps what the formatting left in it.
void FormatOrReport(CString& strOut, LPCTSTR pszFormat, AfxFormatArgList args, LPCTSTR pszFailure,
                    const AfxFormatArg& failureDetail)
{
    try {
        strOut.FormatV(pszFormat, args);
    } catch (CException* e) {
        CString message;
        message.FormatV(pszFailure, AfxFormatArgList(&failureDetail, 1));
        ReportException(0, __FILE__, __LINE__, message, e);
        e->Delete();
    }
}

} // namespace

void CStringUtils::FormatV(CString& strOut, LPCTSTR pszFormat, AfxFormatArgList args)
{
    FormatOrReport(strOut, pszFormat, args, u"An error occurred while formatting the string %s", pszFormat);
}

void CStringUtils::FormatResourceV(CString& strOut, UINT nID, AfxFormatArgList args)
{
    CString format;
    LoadString(__LINE__, format, nID, __LINE__);
    FormatOrReport(strOut, format, args, u"An error occurred while formatting the string resource %d", nID);
}

void CStringUtils::LoadString(int nLine, CString& strOut, UINT nID, int nLine2)
{
    if (strOut.LoadString(nID))
        return;
    if (nID > kLastProgramId || nID == 1) {
        strOut.Format(u"Windows Command %X", nID);
        return;
    }
    if (LPCTSTR text = QuickSelectText(nID)) {
        strOut = text;
        return;
    }
    CString message;
    message.Format(u"Failed to load string %d at %d, %d", nID, nLine, nLine2);
    ReportFatalError(0, __FILE__, __LINE__, message);
}

void CStringUtils::LoadCommandText(int nLine, CString& strOut, UINT nCommandID)
{
    LoadString(nLine, strOut, nCommandID, __LINE__);
    strOut.Remove(u'&');
    int tab = strOut.Find(u'\t');
    if (tab >= 0)
        strOut.Truncate(tab);
}
