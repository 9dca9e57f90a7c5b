// Files dropped on the main frame from the desktop's file manager.
#include "afx/AfxWinApp.h"
#include "foundation/Errors.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <filesystem>
#include <string>
#include <system_error>

// Opens the files dropped on the frame as documents. The drop handler takes the paths one by one,
// puts the file a symbolic link leads to in place of the link, and hands the application the paths
// that pass ValidatePathname. An empty answer from the link step means the path stays as it was
// dropped.
CString CSolvantricMDIFrameWnd::ExpandShortcut(const CString& strPath)
{
    try {
        if (strPath.IsEmpty())
            return CString();
        const std::filesystem::path path(std::u16string(strPath.GetString(), static_cast<size_t>(strPath.GetLength())));
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return CString();
        const std::u16string target =
            std::filesystem::weakly_canonical(std::filesystem::absolute(path), error).u16string();
        if (error)
            return CString();
        return CString(target.c_str(), static_cast<int>(target.size()));
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::ExpandShortcut", e);
        e->Delete();
    }
    return CString();
}

void CSolvantricMDIFrameWnd::OnDropFiles(HDROP hDropInfo)
{
    try {
        const UINT nFiles = DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < nFiles; ++i) {
            // Paths here may be longer than 260 characters; a cut one would name another file.
            std::u16string name(DragQueryFile(hDropInfo, i, nullptr, 0) + 1, u'\0');
            // The length query leaves out the terminator, so a 12-character path gets a
            // 13-character buffer, and the copied count trims it back to 12.
            name.resize(DragQueryFile(hDropInfo, i, name.data(), static_cast<UINT>(name.size())));
            CString strName(name.c_str(), static_cast<int>(name.size()));
            const CString strTarget = ExpandShortcut(strName);
            if (!strTarget.IsEmpty())
                strName = strTarget;
            // The check follows the link step, so trip.gpx linked to notes.txt is refused.
            if (ValidatePathname(strName))
                AfxGetApp()->OpenDocumentFile(strName);
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::OnDropFiles", e);
        e->Delete();
    }
    // Frees the drop's memory, after a caught CException too.
    DragFinish(hDropInfo);
}
