// The maker's web site and the trusted link hosts of the build.
#include "shell/ShellSite.h"

#ifndef QUORVEL_MAKER_SITE
// Turns addresses fixed at build time into strings and a host list; a value the build defines
// replaces the one here. The host list is put together on the first request, from the site's host
// and then the comma-separated list, and later calls return the same array by reference, so a
// change made by one caller is seen by the others.
#define QUORVEL_MAKER_SITE ""
#endif
#ifndef QUORVEL_TRUSTED_HOSTS
#define QUORVEL_TRUSTED_HOSTS ""
#endif

CString GetMakerSiteAddress()
{
    CString strSite = AfxUtf8ToString(QUORVEL_MAKER_SITE);
    strSite.TrimRight(_T('/'));
    return strSite;
}

CStringArray& GetBuiltInTrustedHosts()
{
    static CStringArray hosts;
    // Initialising a static runs the filling exactly once, even when threads make the first call
    // together.
    static const bool bFilled = [] {
        const CString strSite = GetMakerSiteAddress();
        const int nHostStart = strSite.Find(_T("://"));
        if (nHostStart > 0) {
            CString strHost = strSite.Mid(nHostStart + 3);
            // The port is dropped: "Host:8080" is stored as "host".
            const int nPort = strHost.Find(_T(':'));
            if (nPort >= 0)
                strHost = strHost.Left(nPort);
            strHost.MakeLower();
            hosts.Add(strHost);
        }
        const CString strList = AfxUtf8ToString(QUORVEL_TRUSTED_HOSTS);
        int nStart = 0;
        // Empty entries are skipped: "a, B,,c" gives a, b and c. After the last one nStart is one
        // past the length, which ends the loop.
        while (nStart <= strList.GetLength()) {
            int nEnd = strList.Find(_T(','), nStart);
            if (nEnd < 0)
                nEnd = strList.GetLength();
            CString strHost = strList.Mid(nStart, nEnd - nStart);
            strHost.Trim();
            strHost.MakeLower();
            if (!strHost.IsEmpty())
                hosts.Add(strHost);
            nStart = nEnd + 1;
        }
        return true;
    }();
    static_cast<void>(bFilled);
    return hosts;
}

#ifndef QUORVEL_SIBLING_SITE
#define QUORVEL_SIBLING_SITE ""
#endif

CString GetSiblingProductAddress()
{
    return AfxUtf8ToString(QUORVEL_SIBLING_SITE);
}
