#pragma once
// What the geocache page pane does with a navigation of its browser, decided from the
// address, the posted form data and whether a geocache is shown alone, so that the rules can
// be read and checked apart from any window.

#include "afx/afx.h"

// The address prefix of the page's own commands (the page builder writes the decrypt
// command, kGeocacheDecryptLogPrefix, under it).
extern const LPCTSTR kGeocachePageCommandPrefix;

struct CGeocachePageNavigation
{
    // The browser keeps its page.
    bool bCancel = false;
    // Scroll the page to this anchor (not empty).
    CString strAnchor;
    // Open the address in the user's browser.
    bool bOpenOutside = false;
    // The site's log form was posted with this text: record it as a log of the shown cache.
    CString strPostedLog;
    // A page command: rebuild the page of the shown cache with this log highlighted, after
    // decrypting the log when bDecrypt is set.
    bool bPageCommand = false;
    bool bDecrypt = false;
    int nLogId = 0;
};

// The parts of an address that decide where it leads: the scheme and host in lower case
// (the host without user information and port), the port (the scheme's own when the address
// names none; -1 when it is not a port) and the path up to the query or fragment.
struct CAddressParts
{
    CString strScheme;
    CString strHost;
    int nPort = 0;
    CString strPath;
};
CAddressParts SplitAddress(const CString& strAddress);
// "scheme://host", with ":port" when it is not the scheme's own: the site an address is on.
CString SiteOfAddress(const CString& strAddress);

// The site's log form of the cache of that id number; the site's address may end in "/".
CString GeocacheLogFormAddress(const CString& strSiteAddress, int nCacheId);
// A script that puts the fields of a form posted as "name=value&..." back into the forms of the
// page shown that have fields of those names: what the user typed, for another try.
CString FormRefillScript(const CString& strPostedForm);

// The site's address is "scheme://host", perhaps with a port and a path, as the page builder
// writes its links; the site's pages are those under its path.
CGeocachePageNavigation FilterGeocachePageNavigation(const CString& strUrl, const BYTE* pPostData, int nPostDataSize,
                                                     bool bGeocacheShown, const CString& strSiteAddress);
