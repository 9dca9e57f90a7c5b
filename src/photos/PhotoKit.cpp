// The photo code's use of the imaging kit: sources, destinations and their errors.
#include "photos/PhotoKit.h"

#include "foundation/StringUtils.h"

// Opens a file for reading and lays a kit source over its handle; the destructor closes the source
// first, because m_file is destroyed only afterwards.
CPhotoKitSource::~CPhotoKitSource()
{
    if (m_hSource)
        is6_CloseSource(m_hSource);
}

bool CPhotoKitSource::Open(const CString& strPath, CString& strError, LPCTSTR pszFailure)
{
    CFileException error;
    if (!m_file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error)) {
        // pszFailure must take a string and then an integer.
        CStringUtils::Format(strError, pszFailure, strPath, static_cast<int>(error.m_lOsError));
        return false;
    }
    m_hSource = is6_OpenHandleSource(m_file.m_hFile);
    if (!m_hSource) {
        strError = _T("is6_OpenHandleSource Failed");
        return false;
    }
    return true;
}
