// The folder and base URL of the link and photo dialogs.
#include "lists/LinkPaths.h"

#include "afx/AfxInet.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "objects/FileInfo.h"

// Both resolvers get their folder and base URL here and pass them to ResolveRelativeLink; they
// differ in whether the setting may leave the two empty.
void GetLinkFolderAndBase(CTerraDoc* pDoc, bool bAsSetting, CString& strFolder, CString& strBaseUrl)
{
    strFolder.Empty();
    strBaseUrl.Empty();
    if (!pDoc || (bAsSetting && GetSettingInt(_T("GPX"), _T("Absolute Path"), 0) != 0))
        return;
    strFolder = CStringUtils::GetFolder(pDoc->GetPathName());
    strBaseUrl = pDoc->GetFileInfo()->m_strBaseUrl;
}

CString ResolveAgainstDocument(CTerraDoc* pDoc, const CString& strText)
{
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(pDoc, false, strFolder, strBaseUrl);
    return CStringUtils::ResolveRelativeLink(strText, strFolder, strBaseUrl);
}

bool MakeStoredAddress(CTerraDoc* pDoc, const CString& strText, CString& strAddress)
{
    CString strTyped = strText;
    // Must come before resolving, or the text would be treated as a path relative to the document.
    if (strTyped.Left(4) == _T("www."))
        strTyped = _T("https://") + strTyped;
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(pDoc, true, strFolder, strBaseUrl);
    strAddress = CStringUtils::ResolveRelativeLink(strTyped, strFolder, strBaseUrl);
    DWORD dwService = 0;
    CString strServer, strObject;
    INTERNET_PORT nPort = 0;
    // Only the return value tells whether the address parses; strAddress holds the resolved text
    // either way. The parsed parts are needed just for the call.
    return AfxParseURL(strAddress, dwService, strServer, strObject, nPort) != FALSE;
}
