// The label font size of an object's text size, and the maker's page that shows a point.
#include "document/TerraDoc.h"

#include "document/ViewOnlineAddress.h"
#include "shell/SolvantricApp.h"
#include "win/WinWindow.h"

double CTerraDoc::GetTextPointSize(int nTextSize)
{
    if (nTextSize == 0)
        return 0.0;
    const int nMapDetail = g_pApp ? g_pApp->GetMapDetail() : 0;
    const double dPoints = 10.0 + 2.0 * (nTextSize - 3) + nMapDetail;
    return dPoints < 0.0 ? 0.0 : dPoints;
}

void CTerraDoc::ViewWaypointOnline(double dLatitude, double dLongitude, double, const CString& strName,
                                   const CString& strDescription)
{
    if (!g_pApp || !g_pApp->RequireWebSite())
        return;
    g_pApp->ShellOpen(
        BuildViewWaypointOnlineAddress(g_pApp->GetWebSiteAddress(), dLatitude, dLongitude, strName, strDescription),
        SW_SHOW);
}
