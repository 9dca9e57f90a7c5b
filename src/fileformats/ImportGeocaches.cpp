// Import Geocaches: pocket queries, LOC files and ZIP archives of them merged into the open
// document as one command.
#include "document/TerraDoc.h"

#include "afx/AfxFileDialog.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// Handed with __LINE__ to the exception formatters below, so the text of a caught exception can be
// tied to this handler.
const char kImportGeocachesSourceFile[] = "ImportGeocaches.cpp";

// One import uses two command numbers: this one goes to the error report, the next one to the
// transaction.
constexpr int kCommandImport = 5590;
constexpr int kCommandImportFiles = 4729;
constexpr UINT IDS_IMPORT_GEOCACHES_TITLE = 2875;
constexpr UINT kFilterPieces[] = {1401, 1360, 1421, 1395, 1392};

// The values 2 to 4 double as filter indices of the file dialog, which count from 1, so KindOf can
// cast an index straight to a kind. The order of the filter pieces and these values have to change
// together.
enum ImportKind
{
    IMPORT_SKIP = 0,
    IMPORT_GPX = 2,
    IMPORT_LOC = 3,
    IMPORT_ZIP = 4,
};

// The chosen filter wins over the extension: with index 3 even "a.gpx" is read as a LOC file.
// Other indices, such as the default 1, leave the choice to the extension, compared without regard
// to case.
ImportKind KindOf(const CString& strPath, int nFilterIndex)
{
    if (nFilterIndex >= IMPORT_GPX && nFilterIndex <= IMPORT_ZIP)
        return static_cast<ImportKind>(nFilterIndex);
    const CString strExtension = CStringUtils::GetFileExtension(strPath);
    if (strExtension.CompareNoCase(_T(".gpx")) == 0)
        return IMPORT_GPX;
    if (strExtension.CompareNoCase(_T(".loc")) == 0)
        return IMPORT_LOC;
    if (strExtension.CompareNoCase(_T(".zip")) == 0)
        return IMPORT_ZIP;
    return IMPORT_SKIP;
}

} // namespace

void CTerraDoc::OnImportGeocaches()
{
    bool bSuccess = true;
    std::vector<CString> notRead;
    CString strError;
    CString strHelpPage;
    try {
        CString strFilter;
        for (UINT nPiece : kFilterPieces) {
            CString strPiece;
            CStringUtils::LoadString(__LINE__, strPiece, nPiece);
            strFilter += strPiece;
        }
        CString strTitle;
        CStringUtils::LoadCommandText(__LINE__, strTitle, IDS_IMPORT_GEOCACHES_TITLE);
        CFileDialog dlg(TRUE, nullptr, nullptr,
                        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                            OFN_ENABLESIZING,
                        strFilter, nullptr, 0, TRUE);
        // The dialog structure keeps only this pointer, so strTitle has to stay alive and
        // unchanged until DoModal returns.
        dlg.m_ofn.lpstrTitle = strTitle;
        dlg.m_ofn.nFilterIndex = static_cast<DWORD>(GetSettingInt(_T("Import Pocket Queries"), _T("Filetype"), 1));

        if (dlg.DoModal() == IDOK) {
            const int nFilterIndex = static_cast<int>(dlg.m_ofn.nFilterIndex);
            SetSettingInt(_T("Import Pocket Queries"), _T("Filetype"), nFilterIndex);
            std::vector<CString> paths;
            // The names are copied out first, so that after a failure the rest of the list can
            // still be handed to notRead.
            for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;)
                paths.push_back(dlg.GetNextPathName(pos));

            // Declared inside this block so that its destructor runs before the views are updated
            // and before an error is reported, also when a reader throws. Every file is read with
            // its one token.
            CCommandTransaction transaction(this, kCommandImportFiles, true);
            const int nToken = transaction.GetToken();
            for (auto it = paths.begin(); it != paths.end(); ++it) {
                const CString& strPath = *it;
                if (strPath.IsEmpty())
                    continue;
                LogValue(_T("Importing File ") + strPath, static_cast<DWORD>(nFilterIndex));
                bool bRead = true;
                switch (KindOf(strPath, nFilterIndex)) {
                case IMPORT_GPX:
                    bRead = LoadGPXFile(true, true, true, true, false, strPath, true, true, false, nToken, strError,
                                        strHelpPage);
                    break;
                case IMPORT_LOC:
                    bRead = OpenXMLFile(true, true, true, true, false, strPath, true, true, false, nToken, strError,
                                        strHelpPage);
                    break;
                case IMPORT_ZIP: {
                    CString strProgress;
                    CStringUtils::Format(strProgress, _T("Opening Zip File: %s"), strPath);
                    ShowCommandProgress(nToken, 0, strProgress);
                    bRead = ImportArchive(strPath, true, true, nToken, strError, strHelpPage);
                    break;
                }
                // bRead stays true, so a file of unknown kind is passed over without an error and
                // the next one is tried.
                case IMPORT_SKIP:
                    break;
                }
                // With a, b and c chosen and no memory for b, notRead gets b and c. After any
                // other failure notRead stays empty and strError is shown instead.
                if (!bRead) {
                    bSuccess = false;
                    // Nothing of a file without the memory for it is in the document, and
                    // the files after it are not tried.
                    if (strError == ReaderMemoryText(strPath))
                        std::copy_if(it, paths.end(), std::back_inserter(notRead),
                                     [](const CString& strLeft) { return !strLeft.IsEmpty(); });
                    break;
                }
            }
        }
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bSuccess, strError, kImportGeocachesSourceFile, __LINE__);
    } catch (CException* e) {
        FormatExceptionText(e, bSuccess, strError, kImportGeocachesSourceFile, __LINE__);
        // An MFC exception caught by pointer belongs to the handler that ends it.
        e->Delete();
    }
    // Done after a failure too, since files read before it may have changed the document.
    UpdateAllViews(nullptr, HINT_DATA_IMPORTED);
    // The list of unread files takes precedence over the plain error text; a cancelled dialog
    // shows neither. Without an application object the plain report is used for both.
    if (!notRead.empty() && g_pApp != nullptr)
        g_pApp->TellFilesNotRead(notRead);
    else if (!bSuccess)
        ReportCommandError(kCommandImport, strError, strHelpPage);
}
