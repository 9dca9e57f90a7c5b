// The GPX and LOC files of a ZIP archive (KMZ and GPZ files are ZIP archives too), unpacked
// once into a folder beside the archive named after it, which later imports read again.
#include "document/TerraDoc.h"

#include "afx/AfxFile.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "zip/ZipExtract.h"

namespace {
const char kArchiveImportSourceFile[] = "TerraDocSave";

// Each file is read with a text of its own, so a later file that reads well cannot blank the
// reason an earlier one failed.
void KeepFailure(bool& bSuccess, CString& strError, const CString& strFileError)
{
    bSuccess = false;
    strError = strFileError;
}

CString NothingFoundText(const CString& strPath, const CString& strKind, bool bOtherData,
                         const CString& strOtherExtension)
{
    CString strText;
    if (!bOtherData)
        CStringUtils::Format(strText, _T("%s appears to be an empty or corrupt %s file."), strPath, strKind);
    else if (strKind == _T("KMZ"))
        CStringUtils::Format(strText,
                             _T("No Google Earth data was found in %s, but %s data was found. Try renaming this file ")
                             _T("to .zip, unzip it, and then use Import on the File menu to import the data."),
                             strPath, strOtherExtension);
    else if (strKind == _T("GPZ"))
        CStringUtils::Format(strText,
                             _T("No GPX data was found in %s, but %s data was found. Try renaming this file to .zip, ")
                             _T("unzip it, and then use Import on the File menu to import the data."),
                             strPath, strOtherExtension);
    else
        CStringUtils::Format(strText,
                             _T("No GPX or Geocaching LOC data was found in %s, but %s data was found. Try unzipping ")
                             _T("this archive first and then use Import on the File menu to import the data."),
                             strPath, strOtherExtension);
    return strText;
}

} // namespace

bool CTerraDoc::ImportArchive(CString strPath, bool, bool bPrivateFileInfo, int nCommandId, CString& strError,
                              CString& strHelpPage)
{
    bool bSuccess = true;
    bool bFound = false;
    bool bOtherData = false;
    CString strOtherExtension;
    bool bKMZ = false;
    bool bGPZ = false;
    try {
        const CString strFileName = CStringUtils::GetFileName(strPath);
        const CString strTitle = CStringUtils::GetFileTitle(strPath);
        // Without a title the folder would be the archive's own, and everything beside it
        // would be read as its contents.
        if (strTitle.IsEmpty()) {
            CStringUtils::Format(strError, _T("%s has no name before its extension to name its folder by."), strPath);
            return false;
        }
        CString strExtractFolder;
        if (!CStringUtils::BuildFilePath(CStringUtils::GetFolder(strPath), strTitle, strExtractFolder, strError))
            return false;
        CString strExtension = CStringUtils::GetFileExtension(strFileName);
        strExtension.MakeLower();

        if (CFileUtils::PathIsMissing(strExtractFolder)) {
            bKMZ = strExtension == _T(".kmz");
            bGPZ = strExtension == _T(".gpz");
            LogMessage(strExtractFolder);
            if (!ZipExtractToFolder(strPath, strExtractFolder, strError))
                bSuccess = false;
        } else if (!ZipIsPlainFolder(strExtractFolder)) {
            // Only a folder of its own counts as an earlier extraction: a link could feed in
            // files from anywhere.
            CStringUtils::Format(strError, _T("%s is not a folder but a link or a file, so the archive is not read."),
                                 strExtractFolder);
            bSuccess = false;
        }

        // The archive is one file to its reader: an entry without the memory for it takes back
        // the entries read before it too.
        const auto readEntry = [&](const CString& strFile, const CString& strFileError) {
            if (strFileError == ReaderMemoryText(strFile))
                AfxThrowMemoryException();
            KeepFailure(bSuccess, strError, strFileError);
        };
        if (bSuccess && !HandOverOrTakeBack(nCommandId, [&] {
                for (const CString& strFile : ZipListFolderFiles(strExtractFolder)) {
                    CString strFileExtension = CStringUtils::GetFileExtension(CStringUtils::GetFileName(strFile));
                    strFileExtension.MakeLower();
                    if (strFileExtension == _T(".gpx")) {
                        if (GetPathName().IsEmpty())
                            SetPathName(strFile);
                        CString strFileError;
                        if (!LoadGPXFile(true, true, true, true, false, strFile, true, bPrivateFileInfo, false,
                                         nCommandId, strFileError, strHelpPage))
                            readEntry(strFile, strFileError);
                        bFound = true;
                    } else if (strFileExtension == _T(".loc")) {
                        // The XML opener reads a LOC file by its root; the GPX reader refuses it.
                        bFound = true;
                        CString strFileError;
                        if (StartsWithMarkup(strFile) &&
                            !OpenXMLFile(true, true, true, true, false, strFile, true, bPrivateFileInfo, false,
                                         nCommandId, strFileError, strHelpPage))
                            readEntry(strFile, strFileError);
                    } else if (!strFileExtension.IsEmpty()) {
                        bOtherData = true;
                        strOtherExtension = strFileExtension;
                    }
                }
            })) {
            strError = ReaderMemoryText(strPath);
            return false;
        }
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bSuccess, strError, kArchiveImportSourceFile, __LINE__);
    } catch (CException* e) {
        FormatExceptionText(e, bSuccess, strError, kArchiveImportSourceFile, __LINE__);
        e->Delete();
    }

    if (bSuccess) {
        if (!bFound) {
            const CString strKind = bKMZ ? _T("KMZ") : bGPZ ? _T("GPZ") : _T("ZIP");
            strError = NothingFoundText(strPath, strKind, bOtherData, strOtherExtension);
            bSuccess = false;
        }
    } else {
        const CString strDetail = strError;
        CStringUtils::Format(strError, _T("An error occurred while importing %s.\r\n%s"), strPath, strDetail);
    }
    return bSuccess;
}
