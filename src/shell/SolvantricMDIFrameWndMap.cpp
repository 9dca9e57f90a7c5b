// The main frame's map services of the documents, and the check of a file it is asked to open.
#include "foundation/Errors.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

BOOL CSolvantricMDIFrameWnd::SelectOnMapAndZoom(CDocument*, double, double, double, double, const CMapObjectLists&,
                                                CString&, CString&, BOOL, CShape*)
{
    // No document has a map view yet, and a document without one has nothing to select.
    return TRUE;
}

BOOL CSolvantricMDIFrameWnd::ZoomMap(CDocument*, int, double, double, double, double, CString&, CString&, BOOL)
{
    return TRUE;
}

CView* CSolvantricMDIFrameWnd::ActivateChildOfKind(CDocument*, BOOL)
{
    // No child frame shows a map view yet.
    return nullptr;
}

BOOL CSolvantricMDIFrameWnd::ValidatePathname(const CString& strPath)
{
    try {
        AfxStatBuf status{};
        if (AfxStat(strPath, &status) != 0 || (status.mode & AFX_S_IFMT) != AFX_S_IFREG)
            return FALSE;
        const CString strExtension(PathFindExtension(strPath));
        for (LPCTSTR lpszAccepted : {_T(".gpx"), _T(".zip"), _T(".gpz"), _T(".loc")}) {
            if (strExtension.CompareNoCase(lpszAccepted) == 0)
                return TRUE;
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::ValidatePathname", TRUE, e);
        e->Delete();
    }
    return FALSE;
}
