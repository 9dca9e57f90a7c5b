// TEMPORARY: archives are not read yet; the archive import replaces this file.
#include "document/TerraDoc.h"

bool CTerraDoc::ImportArchive(CString strPath, bool, bool, int, CString& strError, CString&)
{
    strError = _T("ZIP archives cannot be read yet: ");
    strError += strPath;
    return false;
}
