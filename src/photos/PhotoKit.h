#pragma once
// The photo code's hold on the imaging kit: a file opened for reading with a kit source
// over it, both closed with the holder, and the IPTC text of a dataset.

#include "afx/AfxFile.h"
#include "imaging/ImgSource.h"

#include <string>

class CPhotoKitSource
{
public:
    CPhotoKitSource() = default;
    CPhotoKitSource(const CPhotoKitSource&) = delete;
    CPhotoKitSource& operator=(const CPhotoKitSource&) = delete;
    ~CPhotoKitSource();

    // Opens the file, readers shared; on failure strError is pszFailure filled with the
    // path and the system's error code.
    bool Open(const CString& strPath, CString& strError, LPCTSTR pszFailure);
    HISSRC Get() const { return m_hSource; }
    // Back to the start of the file.
    bool Rewind() { return m_hSource && is6_Seek(m_hSource, 0, 0); }

private:
    CFile m_file;
    HISSRC m_hSource = nullptr;
};

// Dataset 1:90 names the character set of the texts; this value is UTF-8.
constexpr int kIptcCharsetDataset = 90;
inline const std::string kIptcUtf8 = "\x1B%G";
bool IsIPTCUtf8(HISIPTCREADER hReader);
// The text of dataset 2:nDataset, repetition nIndex, from UTF-8 or the ANSI code page;
// empty when there is none.
CString GetIPTCString(HISIPTCREADER hReader, int nDataset, int nIndex, bool bUtf8 = false);
