#pragma once
// The URL parser of the link and photo dialogs. It accepts an absolute address with a scheme
// ("https://host/path", "file:///path", "mailto:name@host") and an absolute local path
// ("/home/a.jpg", "C:\a.jpg"); everything else, relative paths and bare words among them, is
// refused, so a stored link is always one that opens the same way from any folder.

#include "afx/AfxString.h"
#include "win/WinTypes.h"

typedef WORD INTERNET_PORT;

#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_FILE 0x1002
#define AFX_INET_SERVICE_HTTPS 0x1003
#define AFX_INET_SERVICE_UNK 0x1000

// dwServiceType, strServer, strObject and nPort get the parts; FALSE for a refused text.
BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort);
