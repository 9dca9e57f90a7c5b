// A file dropped on an open document: merged into it by the reader its extension names.
#include "document/TerraDoc.h"

#include "afx/AfxFile.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

namespace {
const char kDroppedFilesSourceFile[] = "DroppedFiles.cpp";
constexpr int kCommandImport = 5590;
} // namespace

// Whether the file's first byte opens markup; an unopenable file has shown its error box.
bool StartsWithMarkup(const CString& strPath)
{
    CFile file;
    CString strError;
    if (!CFileUtils::OpenFileReportError(file, strPath, false, nullptr, strError))
        return false;
    BYTE nFirst = 0;
    const bool bRead = file.Read(&nFirst, 1) == 1;
    file.Close();
    return bRead && nFirst == '<';
}

void CTerraDoc::ImportDroppedFile(CTerraDoc* pDoc, CString strPath, int nCommandId)
{
    bool bSuccess = true;
    CString strError;
    CString strHelpPage;
    try {
        if (g_pApp != nullptr)
            g_pApp->GetMessageLog().AddLastCommand('_', CStringUtils::GetFileName(strPath));
        LogValue(_T("Importing Dropped File ") + strPath, 0);
        CString strExtension = CStringUtils::GetFileExtension(strPath);
        strExtension.MakeLower();
        if (strExtension == _T(".gpx")) {
            bSuccess = pDoc->LoadGPXFile(true, true, true, true, false, strPath, true, true, false, nCommandId,
                                         strError, strHelpPage) &&
                       bSuccess;
        } else if (strExtension == _T(".loc")) {
            // A LOC file goes to the XML opener, which reads it by its root: the GPX reader
            // alone refuses the "loc" root.
            if (StartsWithMarkup(strPath))
                bSuccess = pDoc->OpenXMLFile(true, true, true, true, false, strPath, true, true, false, nCommandId,
                                             strError, strHelpPage) &&
                           bSuccess;
        } else if (strExtension == _T(".zip") || strExtension == _T(".gpz")) {
            CString strProgress;
            CStringUtils::Format(strProgress,
                                 strExtension == _T(".zip") ? _T("Opening Zip File: %s")
                                                            : _T("Opening Zip-Compressed GPX File: %s"),
                                 strPath);
            pDoc->ShowCommandProgress(nCommandId, 0, strProgress);
            bSuccess = pDoc->ImportArchive(strPath, true, true, nCommandId, strError, strHelpPage) && bSuccess;
        }
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bSuccess, strError, kDroppedFilesSourceFile, __LINE__);
    } catch (CException* e) {
        FormatExceptionText(e, bSuccess, strError, kDroppedFilesSourceFile, __LINE__);
        e->Delete();
    }
    if (bSuccess)
        pDoc->UpdateAllViews(nullptr, HINT_DATA_IMPORTED);
    else
        pDoc->ReportCommandError(kCommandImport, strError, strHelpPage);
}
