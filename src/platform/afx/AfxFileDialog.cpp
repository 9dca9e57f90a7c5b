// The file and folder dialogs over Qt's file dialog, with the hook that answers them in tests.
#include "afx/AfxFileDialog.h"

#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <atomic>

namespace {
// Both dialog classes turn their settings into an AfxFileDialogRequest and hand it to
// RunFileDialog, which passes it to the hook when one is set and to RunQtDialog otherwise. The
// answer comes back in the same request, as paths and a filter index, and DoModal copies it into
// the dialog object for the getters. Two values outlive a dialog: the atomic hook pointer, and the
// last folder, which RunQtDialog alone reads and writes, so hooked answers leave it as it was.
std::atomic<AfxFileDialogHook> g_fileDialogHook{nullptr};

// The folder the last file dialog of this run was answered in, where the next one starts when
// its caller names none: the program's working folder means nothing to the user.
QString g_lastFolder;

QStringList NameFilters(const CString& strFilter)
{
    QStringList filters;
    for (const CString& strName : AfxFileDialogFilterNames(strFilter))
        filters.push_back(AfxQString(strName));
    return filters;
}

// Cancel returns before the request is written to, so the filter index and paths change only after
// an accepted dialog.
INT_PTR RunQtDialog(AfxFileDialogRequest& request, CWnd* pParent)
{
    QString folder = AfxQString(request.strInitialDir);
    if (folder.isEmpty())
        folder = g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
    QFileDialog dialog(pParent ? AfxGetWidget(pParent) : nullptr, AfxQString(request.strTitle), folder);
    if (request.bFolder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // A save dialog needs AnyFile, since the name typed may not exist yet; the two open modes
        // accept existing files only.
        dialog.setFileMode(!request.bOpen      ? QFileDialog::AnyFile
                           : request.bMultiple ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
        dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        const QStringList filters = NameFilters(request.strFilter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // The index is 1-based, so 2 selects filters[1]; 0 or an index past the end leaves
            // Qt's own choice in place.
            if (request.nFilterIndex >= 1 && request.nFilterIndex <= filters.size())
                dialog.selectNameFilter(filters[request.nFilterIndex - 1]);
        }
        if (!request.strFileName.IsEmpty())
            dialog.selectFile(AfxQString(request.strFileName));
        if (!request.bOpen) {
            dialog.setDefaultSuffix(AfxQString(request.strDefExt));
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.bOverwritePrompt);
        }
    }
    if (!request.strOkLabel.IsEmpty())
        dialog.setLabelText(QFileDialog::Accept, AfxQString(request.strOkLabel));
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QStringList filters = dialog.nameFilters();
    // Filters are matched by their text, so of two identical entries the first is reported. A
    // filter not found gives -1 and keeps the caller's index.
    const qsizetype nChosen = filters.indexOf(dialog.selectedNameFilter());
    if (nChosen >= 0)
        request.nFilterIndex = static_cast<int>(nChosen) + 1;
    for (const QString& path : dialog.selectedFiles())
        request.paths.push_back(AfxCString(QDir::toNativeSeparators(path)));
    if (!request.paths.empty()) {
        const QString first = AfxQString(request.paths.front());
        // A chosen folder is itself the next start; a chosen file such as /data/a/b.txt gives
        // /data/a.
        g_lastFolder = request.bFolder ? first : QFileInfo(first).absolutePath();
    }
    return request.paths.empty() ? IDCANCEL : IDOK;
}

INT_PTR RunFileDialog(AfxFileDialogRequest& request, CWnd* pParent)
{
    const AfxFileDialogHook pHook = g_fileDialogHook.load();
    const INT_PTR nResult = pHook ? pHook(request) : RunQtDialog(request, pParent);
    // Paths a hook filled in before returning something other than IDOK are dropped, and IDOK
    // without a path becomes IDCANCEL. CFolderPickerDialog::DoModal relies on this when it calls
    // front() after IDOK.
    if (nResult != IDOK)
        request.paths.clear();
    return nResult == IDOK && !request.paths.empty() ? IDOK : IDCANCEL;
}
} // namespace

// "Text|*.txt;*.log|All|*.*||" gives "Text (*.txt *.log)" and "All (*.*)": the empty part after
// the last pair ends the list.
std::vector<CString> AfxFileDialogFilterNames(const CString& strFilter)
{
    const QStringList parts = AfxQString(strFilter).split(u'|');
    std::vector<CString> names;
    // A last description without a patterns part is left out, as i + 1 would lie past the end.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        // Qt separates the patterns in a filter's parentheses by spaces, not semicolons.
        patterns.replace(u';', u' ');
        const QString suffix = QStringLiteral("(") + patterns + u')';
        // Windows shows the description alone, so callers often name the patterns in it already.
        QString description = parts[i];
        // The description may carry the patterns in either spelling. For "Text (*.txt;*.log)" the
        // 11 characters of patterns and the two parentheses are chopped, and trimmed() removes the
        // space left behind.
        if (description.endsWith(QStringLiteral("(") + parts[i + 1] + u')'))
            description.chop(parts[i + 1].size() + 2);
        else if (description.endsWith(suffix))
            description.chop(suffix.size());
        names.push_back(AfxCString(description.trimmed() + u' ' + suffix));
    }
    return names;
}

AfxFileDialogHook AfxSetFileDialogHook(AfxFileDialogHook pHook)
{
    return g_fileDialogHook.exchange(pHook);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_bOpen(bOpenFileDialog != FALSE), m_strFileName(lpszFileName), m_strFilter(lpszFilter), m_pParent(pParentWnd)
{
    m_ofn.Flags = dwFlags;
    // Only the pointer is kept, so the extension's text must stay valid until DoModal has read it.
    m_ofn.lpstrDefExt = lpszDefExt;
}

INT_PTR CFileDialog::DoModal()
{
    AfxFileDialogRequest request;
    request.bOpen = m_bOpen;
    request.bMultiple = m_bOpen && (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
    request.strTitle = m_ofn.lpstrTitle;
    request.strFilter = m_strFilter;
    request.nFilterIndex = static_cast<int>(m_ofn.nFilterIndex);
    request.strInitialDir = m_ofn.lpstrInitialDir;
    request.strFileName = m_strFileName;
    request.strOkLabel = m_strOkLabel;
    if (!m_bOpen) {
        request.strDefExt = m_ofn.lpstrDefExt;
        // The dot is taken off here because it is put back where the extension is appended below.
        if (request.strDefExt.Left(1) == u".")
            request.strDefExt = request.strDefExt.Mid(1);
        request.bOverwritePrompt = (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
    }
    const INT_PTR nResult = RunFileDialog(request, m_pParent);
    // Copied after Cancel too, when the list is empty, so an earlier answer does not survive a
    // second DoModal.
    m_paths = request.paths;
    // A hook can return several paths to a dialog that asked for one; the first is kept.
    if (!request.bMultiple && m_paths.size() > 1)
        m_paths.resize(1);
    if (!m_bOpen && !request.strDefExt.IsEmpty()) {
        for (CString& strPath : m_paths) {
            // Only the part after the last slash is searched, so /a.b/route with "gpx" becomes
            // /a.b/route.gpx despite the dot in the folder. This also completes names that a hook
            // supplied.
            if (strPath.Mid(strPath.ReverseFind(u'/') + 1).Find(u'.') < 0)
                strPath += u"." + request.strDefExt;
        }
    }
    if (nResult == IDOK)
        m_ofn.nFilterIndex = static_cast<DWORD>(request.nFilterIndex);
    return nResult;
}

CString CFileDialog::GetPathName() const
{
    return m_paths.empty() ? CString() : m_paths.front();
}

CString CFileDialog::GetFileName() const
{
    const CString strPath = GetPathName();
    return strPath.Mid(strPath.ReverseFind(u'/') + 1);
}

POSITION CFileDialog::GetStartPosition() const
{
    // A position is the path's index plus one, which leaves null free to mean the end.
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const size_t i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
    if (!pos || i >= m_paths.size()) {
        pos = nullptr;
        return CString();
    }
    // With two paths the position runs 1, 2, null; the call that returns the last path already
    // sets null.
    pos = i + 1 < m_paths.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(i + 2)) : nullptr;
    return m_paths[i];
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR lpszFolder, DWORD dwFlags, CWnd* pParentWnd, DWORD)
    : m_strInitialFolder(lpszFolder), m_pParent(pParentWnd)
{
    m_ofn.Flags = dwFlags;
}

INT_PTR CFolderPickerDialog::DoModal()
{
    AfxFileDialogRequest request;
    request.bFolder = true;
    request.strTitle = m_ofn.lpstrTitle;
    // A folder set in m_ofn wins over the one given to the constructor.
    request.strInitialDir = m_ofn.lpstrInitialDir ? CString(m_ofn.lpstrInitialDir) : m_strInitialFolder;
    const INT_PTR nResult = RunFileDialog(request, m_pParent);
    m_strFolder = nResult == IDOK ? request.paths.front() : CString();
    return nResult;
}
