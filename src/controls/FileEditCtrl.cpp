// The file path edit: parsing of its paths, the browse button in its frame, the browse
// dialogs, dropped files and the data exchange that binds it to a dialog's edit.
#include "controls/FileEditCtrl.h"

#include "afx/AfxDDX.h"
#include "afx/AfxException.h"
#include "win/WinFile.h"
#include "win/WinSystem.h"

namespace {

// Path length without the terminator; the buffers here are one character larger.
constexpr int kMaxPath = 260;

bool IsBlank(TCHAR c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The full path of a name, at most 260 characters, as the system makes it.
CString FullPath(const CString& strPath)
{
    TCHAR szFull[kMaxPath + 1] = {};
    const DWORD n = ::GetFullPathName(strPath, kMaxPath + 1, szFull, nullptr);
    // GetFullPathName returns 0 on failure and the needed size when the buffer is too small.
    // Either way the name is returned as it came. Success does not mean that the file exists.
    if (n == 0 || n > kMaxPath)
        return strPath;
    return CString(szFull);
}

int FolderEnd(const CString& strPath)
{
    // The index just past the last separator: 5 for "C:\a\b.txt". ReverseFind gives -1 when there
    // is none, so a bare name yields 0 and Left() of it is empty.
    return std::max(strPath.ReverseFind('/'), strPath.ReverseFind('\\')) + 1;
}

bool IsAbsolute(const CString& strPath)
{
    // A leading separator or a colon in second place is enough, so "C:name" counts as absolute too
    // and gets no folder put before it.
    return (strPath.GetLength() > 0 && (strPath[0] == '/' || strPath[0] == '\\')) ||
           (strPath.GetLength() > 1 && strPath[1] == ':');
}

} // namespace

// --- the file dialog ---------------------------------------------------------------------

CFECFileDialog::CFECFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                               LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd, 0, TRUE)
{}

INT_PTR CFECFileDialog::DoModal()
{
    SetOkLabel(_T("OK"));
    return CFileDialog::DoModal();
}

// --- the control -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileEditCtrl, CEdit)

BEGIN_MESSAGE_MAP(CFileEditCtrl, CEdit)
    ON_WM_NCCALCSIZE()
    ON_WM_NCHITTEST()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_ENABLE()
    ON_WM_NCPAINT()
    ON_WM_DROPFILES()
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFileEditCtrl::CFileEditCtrl(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CFileEditCtrl::~CFileEditCtrl() = default;

BOOL CFileEditCtrl::Create(int nMode, DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CreateEx(dwExStyle, _T("EDIT"), nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE once more, with bCalcValidRects set,
    // which lets OnNcCalcSize store the button relative to the window.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const BOOL bResult = SetMode(nMode);
    // An edit created directly would otherwise use the system font instead of its parent's.
    if (pParentWnd)
        SendMessage(WM_SETFONT, static_cast<WPARAM>(pParentWnd->SendMessage(WM_GETFONT)), TRUE);
    return bResult;
}

BOOL CFileEditCtrl::SetMode(int nMode)
{
    // One settings object exists per kind of mode, and switching kinds drops the other. Asking
    // again for the kind in use returns early, so settings the caller made through
    // GetBrowseInfoRecord or GetFileDialogSettings survive. Moving from one nonzero mode to
    // another also leaves m_nMode as it was.
    if (nMode != 0) {
        if (m_nMode != 0 && m_pBrowseInfo)
            return TRUE;
        // make_unique clears the structure, so the title, root and display name stay null until
        // the caller sets them.
        m_pBrowseInfo = std::make_unique<BROWSEINFO>();
        m_pFileDialog.reset();
        m_pBrowseInfo->hwndOwner = GetSafeHwnd();
        m_pBrowseInfo->ulFlags = BIF_RETURNONLYFSDIRS;
    } else {
        if (m_nMode == 0 && m_pFileDialog)
            return TRUE;
        // Multiple selection is off by default; the caller turns it on by adding
        // OFN_ALLOWMULTISELECT through GetFileDialogSettings.
        m_pFileDialog = std::make_unique<CFECFileDialog>(TRUE, nullptr, nullptr,
                                                         OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY,
                                                         _T("All Files (*.*)|*.*||"), this);
        m_pBrowseInfo.reset();
        m_pFileDialog->GetOFN().lpstrTitle = _T("Browse for File");
    }
    m_nMode = nMode;
    return TRUE;
}

void CFileEditCtrl::ParseText()
{
    m_strFolder.Empty();
    m_paths.clear();
    // Cleared along with the old result, so GetFirstPathPosition does not parse again until
    // OnChange reports new text.
    m_bTextChanged = FALSE;
    CString strText;
    GetWindowText(strText);
    const int nLength = strText.GetLength();
    int i = 0;
    // Skips leading separators and blanks; text made of nothing else leaves the list empty.
    while (i < nLength && (strText[i] == ';' || IsBlank(strText[i])))
        ++i;
    if (i >= nLength)
        return;
    int nEnd = strText.Find(';', i);
    if (nEnd < 0)
        nEnd = nLength;
    const CString strFirst = strText.Mid(i, nEnd - i);
    // Several paths count in file mode with OFN_ALLOWMULTISELECT set. Otherwise the text from the
    // first ';' on is ignored.
    const bool bMultiple =
        nEnd < nLength && m_nMode == 0 && m_pFileDialog && (m_pFileDialog->GetOFN().Flags & OFN_ALLOWMULTISELECT);
    if (!bMultiple) {
        m_paths.push_back(FullPath(strFirst));
        return;
    }
    // The first entry supplies the folder for the later ones. "C:\docs\a.txt; b.txt; D:\c.txt"
    // gives the folder "C:\docs\" and the entries "a.txt", "b.txt" and "D:\c.txt". GetPathAt puts
    // the folder before the first two and leaves the absolute third alone.
    const int nFolderEnd = FolderEnd(strFirst);
    m_strFolder = FullPath(strFirst).Left(FolderEnd(FullPath(strFirst)));
    m_paths.push_back(strFirst.Mid(nFolderEnd));
    i = nEnd;
    while (i < nLength) {
        // Skipping runs of separators means that ";;" adds no empty entry.
        while (i < nLength && (strText[i] == ';' || IsBlank(strText[i])))
            ++i;
        if (i >= nLength)
            break;
        nEnd = strText.Find(';', i);
        if (nEnd < 0)
            nEnd = nLength;
        m_paths.push_back(strText.Mid(i, nEnd - i));
        i = nEnd;
    }
}

POSITION CFileEditCtrl::GetFirstPathPosition()
{
    // Parsing is put off until someone asks for the paths. GetPathAt is const and reads the stored
    // list, so a walk has to start here.
    if (m_bTextChanged && GetSafeHwnd())
        ParseText();
    // A position is the index plus one, which keeps null free to mean the end.
    return m_paths.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(1));
}

CString CFileEditCtrl::GetPathAt(POSITION& pos) const
{
    const auto nIndex = static_cast<size_t>(reinterpret_cast<INT_PTR>(pos)) - 1;
    // A null or outdated position gives an empty string and ends the walk.
    if (!pos || nIndex >= m_paths.size()) {
        pos = nullptr;
        return CString();
    }
    const CString& strEntry = m_paths[nIndex];
    const CString strPath = IsAbsolute(strEntry) ? strEntry : m_strFolder + strEntry;
    // The next index, again plus one: from index 0 of two entries the position becomes 2, and from
    // index 1 it becomes null.
    pos = nIndex + 1 < m_paths.size() ? reinterpret_cast<POSITION>(static_cast<INT_PTR>(nIndex + 2)) : nullptr;
    return FullPath(strPath);
}

void CFileEditCtrl::PostNcDestroy()
{
    CEdit::PostNcDestroy();
    // This is the last call the window makes on its object, so nothing may touch a member
    // afterwards. An object on the stack or inside a dialog must keep the default FALSE.
    if (m_bAutoDelete)
        delete this;
}

// --- the browse button -------------------------------------------------------------------

BOOL CFileEditCtrl::PointInButton(CPoint ptClient) const
{
    // m_rcButton is relative to the window, whose origin lies above and to the left of the client
    // area's, so the client point is shifted by one pixel before the test.
    ptClient.Offset(1, 1);
    return m_rcButton.PtInRect(ptClient);
}

void CFileEditCtrl::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    CEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
    RECT& rcClient = lpncsp->rgrc[0];
    m_rcButton = rcClient;
    // The button is cut from the right of the client area and is 8/10 as wide as that area is
    // high: 16 pixels for a height of 20. The edit then neither draws text nor places its caret
    // there.
    rcClient.right -= (rcClient.bottom - rcClient.top) * 8 / 10;
    m_rcButton.left = rcClient.right;
    // The rectangles arrive in the parent's client coordinates. In this form of the message
    // rgrc[1] holds the window before the change, and subtracting its corner makes the button
    // relative to the window.
    if (bCalcValidRects)
        m_rcButton.OffsetRect(-lpncsp->rgrc[1].left, -lpncsp->rgrc[1].top);
    m_rcButton.NormalizeRect();
}

LRESULT CFileEditCtrl::OnNcHitTest(CPoint point)
{
    LRESULT nHit = CEdit::OnNcHitTest(point);
    // The strip taken from the client area is no part the base edit knows. Calling it a border
    // gives the click to OnNcLButtonDown.
    if (nHit == HTNOWHERE) {
        ScreenToClient(&point);
        if (PointInButton(point))
            nHit = HTBORDER;
    }
    return nHit;
}

void CFileEditCtrl::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    CEdit::OnNcLButtonDown(nHitTest, point);
    ScreenToClient(&point);
    if (PointInButton(point)) {
        // With the capture held, moves and the release reach OnMouseMove and OnLButtonUp in client
        // coordinates, even from outside the window.
        SetCapture();
        m_bButtonCaptured = TRUE;
        SetFocus();
        PaintButton(1);
    }
}

void CFileEditCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bButtonCaptured) {
        CEdit::OnMouseMove(nFlags, point);
        return;
    }
    // Dragging off the button shows it raised and dragging back shows it pressed; it is redrawn
    // just when that changes.
    const int nState = PointInButton(point) ? 1 : 0;
    if (nState != m_nButtonState)
        PaintButton(nState);
}

void CFileEditCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_bButtonCaptured) {
        CEdit::OnLButtonUp(nFlags, point);
        return;
    }
    // The capture and its flag are given up before RunBrowse, which opens a modal dialog that
    // needs the mouse.
    ReleaseCapture();
    m_bButtonCaptured = FALSE;
    if (m_nButtonState != 0)
        PaintButton(0);
    // Releasing elsewhere abandons the click.
    if (PointInButton(point))
        RunBrowse();
}

void CFileEditCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A negative result means that Ctrl is down. The key still goes on to the edit afterwards.
    if ((nChar == VK_OEM_PERIOD || nChar == VK_DECIMAL) && ::GetKeyState(VK_CONTROL) < 0)
        RunBrowse();
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CFileEditCtrl::OnEnable(BOOL bEnable)
{
    CEdit::OnEnable(bEnable);
    PaintButton(bEnable ? 0 : 2);
}

void CFileEditCtrl::OnNcPaint()
{
    CEdit::OnNcPaint();
    // The base paints the frame first, then the button is drawn over it in its last state.
    PaintButton(m_nButtonState);
}

void CFileEditCtrl::PaintButton(int nState)
{
    // A disabled window overrides the state asked for, so m_nButtonState matches what is drawn.
    if (!IsWindowEnabled())
        nState = 2;
    m_nButtonState = nState;
    if (m_rcButton.IsRectEmpty())
        return;
    // The button lies outside the client area, so a window DC is needed; its coordinates match
    // those of m_rcButton.
    CWindowDC dc(this);
    CBrush face(::GetSysColor(COLOR_BTNFACE));
    CBrush* pOldBrush = dc.SelectObject(&face);
    if (nState == 1) {
        CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        CPen* pOldPen = dc.SelectObject(&shadow);
        dc.Rectangle(&m_rcButton);
        // The old pen goes back before the local one is destroyed at the end of its block, since a
        // GDI object must not be deleted while selected. The same holds for the brush at the end.
        dc.SelectObject(pOldPen);
        PaintDots(&dc, ::GetSysColor(COLOR_BTNTEXT), 1);
    } else {
        CPen facePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
        CPen* pOldPen = dc.SelectObject(&facePen);
        dc.Rectangle(&m_rcButton);
        dc.SelectObject(pOldPen);
        CRect rcEdge = m_rcButton;
        dc.DrawEdge(&rcEdge, EDGE_RAISED, BF_RECT);
        if (nState == 2) {
            // Light dots one pixel down and right, with grey ones over them, give the etched look
            // of a disabled button.
            PaintDots(&dc, ::GetSysColor(COLOR_BTNHIGHLIGHT), 1);
            PaintDots(&dc, ::GetSysColor(COLOR_GRAYTEXT), 0);
        } else {
            PaintDots(&dc, ::GetSysColor(COLOR_BTNTEXT), 0);
        }
    }
    dc.SelectObject(pOldBrush);
}

void CFileEditCtrl::PaintDots(CDC* pDC, COLORREF crDots, int nShift)
{
    const int nWidth = m_rcButton.Width();
    const int nHeight = m_rcButton.Height();
    // For a width of 16 the spacing is 4, the dot size 1 and the first dot 8 - 4 - 1 = 3 pixels
    // from the button's left edge, so the dots sit at 3, 7 and 11. The pressed look moves them by
    // nShift.
    const int nSpacing = nWidth / 4;
    const int nDot = nWidth / 10;
    const int nLeft = m_rcButton.left + nWidth / 2 - nWidth / 4 - (nWidth % 4 == 0 ? 1 : 0) + nShift;
    const int nTop = nHeight / 2 - nDot / 2 + 1 + nShift;
    // Dots this small are set as pixels, as an ellipse of that size would not show.
    if (nDot <= 1) {
        for (int i = 0; i < 3; ++i)
            pDC->SetPixel(nLeft + i * nSpacing, nTop, crDots);
        return;
    }
    CPen pen(PS_SOLID, 1, crDots);
    CBrush brush(crDots);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    for (int i = 0; i < 3; ++i)
        pDC->Ellipse(nLeft + i * nSpacing, nTop, nLeft + i * nSpacing + nDot, nTop + nDot);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

// --- browsing ----------------------------------------------------------------------------

void CFileEditCtrl::RunBrowse()
{
    const BOOL bChosen = m_nMode != 0 ? PickFolder() : PickFiles();
    // Posted rather than sent, so the parent reacts after this handler has returned. The
    // notification code is 0 and the control's ID and handle come along, as with a button click.
    if (bChosen)
        if (CWnd* pParent = GetParent())
            pParent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CFileEditCtrl::PickFolder()
{
    if (!m_pBrowseInfo)
        return FALSE;
    CString strStart;
    // Browsing starts from the first path in the text, and from the configured root when the text
    // holds none.
    if (POSITION pos = GetFirstPathPosition())
        strStart = GetPathAt(pos);
    else if (m_pBrowseInfo->pszRoot)
        strStart = m_pBrowseInfo->pszRoot;
    CFolderPickerDialog dlg(strStart, 0, this);
    dlg.m_ofn.lpstrTitle = m_pBrowseInfo->lpszTitle;
    BOOL bResult = FALSE;
    if (dlg.DoModal() == IDOK && !dlg.GetFolderPath().IsEmpty()) {
        const CString strFolder = dlg.GetFolderPath();
        if (m_pBrowseInfo->pszDisplayName) {
            const CString strName = strFolder.Mid(FolderEnd(strFolder));
            // The caller's buffer must have room for 260 characters: at most 259 of the name and
            // the terminator.
            const int n = std::min(strName.GetLength(), kMaxPath - 1);
            std::copy_n(strName.GetString(), n, m_pBrowseInfo->pszDisplayName);
            m_pBrowseInfo->pszDisplayName[n] = 0;
        }
        SetWindowText(strFolder);
        bResult = TRUE;
    }
    // Focus returns to the edit after a cancel too, and OnSetFocus then selects the whole text.
    SetFocus();
    return bResult;
}

BOOL CFileEditCtrl::PickFiles()
{
    if (!m_pFileDialog)
        return FALSE;
    OPENFILENAME& ofn = m_pFileDialog->GetOFN();
    // A start folder set by the caller wins. Otherwise the field borrows the buffer of strInitial,
    // so the old pointer must be put back before that string goes out of scope.
    LPCTSTR pszOldInitialDir = ofn.lpstrInitialDir;
    CString strInitial;
    if (!pszOldInitialDir) {
        if (POSITION pos = GetFirstPathPosition())
            strInitial = GetPathAt(pos);
        ofn.lpstrInitialDir = strInitial.GetString();
    }
    BOOL bResult = FALSE;
    if (m_pFileDialog->DoModal() == IDOK) {
        POSITION pos = m_pFileDialog->GetStartPosition();
        // The first path is written in full and the others as bare names, such as "C:\docs\a.txt;
        // b.txt", the form that ParseText reads back.
        CString strText = pos ? m_pFileDialog->GetNextPathName(pos) : CString();
        while (pos) {
            const CString strPath = m_pFileDialog->GetNextPathName(pos);
            strText += _T("; ") + strPath.Mid(FolderEnd(strPath));
        }
        SetWindowText(strText);
        bResult = TRUE;
    }
    ofn.lpstrInitialDir = pszOldInitialDir;
    SetFocus();
    return bResult;
}

// --- other messages ----------------------------------------------------------------------

void CFileEditCtrl::OnDropFiles(HDROP hDropInfo)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT nFiles = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    CString strText;
    if (nFiles > 0) {
        // The same condition as in ParseText: where one path counts, just the first dropped file
        // is taken.
        if (m_nMode != 0 || !m_pFileDialog || !(m_pFileDialog->GetOFN().Flags & OFN_ALLOWMULTISELECT))
            nFiles = 1;
        for (UINT i = 0; i < nFiles; ++i) {
            TCHAR szFile[kMaxPath + 1] = {};
            ::DragQueryFile(hDropInfo, i, szFile, kMaxPath + 1);
            if (i > 0)
                strText += _T("; ");
            // Dropped names are full paths, so they may come from different folders; GetPathAt
            // leaves absolute entries as they are.
            strText += szFile;
        }
    }
    ::DragFinish(hDropInfo);
    SetWindowText(strText);
}

void CFileEditCtrl::OnChange()
{
    m_bTextChanged = TRUE;
}

void CFileEditCtrl::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    SetSel(0, -1);
}

// --- data exchange -----------------------------------------------------------------------

namespace {

CFileEditCtrl* FileEditOf(CDataExchange* pDX, int nIDC)
{
    // For an edit not yet taken over GetDlgItem returns some other CWnd object, which fails the
    // class test and gives null.
    CWnd* pWnd = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CFileEditCtrl)) ? static_cast<CFileEditCtrl*>(pWnd) : nullptr;
}

void TakeOverEdit(CDataExchange* pDX, int nIDC, CFileEditCtrl& control, int nMode)
{
    // By the dialog item, so the object the dialog made for the edit gives way to this one.
    const HWND hEdit = pDX->PrepareEditCtrl(nIDC);
    if (!hEdit || !control.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd))
        AfxThrowNotSupportedException();
    // The window existed before it was subclassed, so its frame has to be computed again to make
    // room for the button.
    control.SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Comes after subclassing, because SetMode stores the window handle as the owner of the folder
    // dialog.
    control.SetMode(nMode);
}

} // namespace

void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CString& rStr, int nMode)
{
    CFileEditCtrl* pControl = FileEditOf(pDX, nIDC);
    if (pDX->m_bSaveAndValidate) {
        // Saving before the control was set up leaves rStr unchanged.
        if (!pControl)
            return;
        POSITION pos = pControl->GetFirstPathPosition();
        rStr = pos ? pControl->GetPathAt(pos) : CString();
        return;
    }
    if (!pControl) {
        // The unique_ptr frees the object if TakeOverEdit throws. Once released, the object
        // belongs to its window and deletes itself in PostNcDestroy.
        auto pNew = std::make_unique<CFileEditCtrl>(TRUE);
        TakeOverEdit(pDX, nIDC, *pNew, nMode);
        pControl = pNew.release();
    }
    pControl->SetWindowText(rStr);
}

void DDV_FileEditCtrl(CDataExchange* pDX, int nIDC)
{
    // The control must already be a CFileEditCtrl, even when the dialog is being loaded, so the
    // matching DDX call has to come first in DoDataExchange.
    CFileEditCtrl* pControl = FileEditOf(pDX, nIDC);
    if (!pControl)
        AfxThrowNotSupportedException();
    if (!pDX->m_bSaveAndValidate)
        return;
    // Names the control for Fail, which sets the focus back to it.
    pDX->PrepareEditCtrl(nIDC);
    POSITION pos = pControl->GetFirstPathPosition();
    if (!pos) {
        AfxMessageBox(_T("Enter an existing file."), MB_OK);
        // Fail throws, so nothing after it runs and the dialog stays open.
        pDX->Fail();
    }
    // Checks the paths in order and stops at the first that is missing or of the wrong kind: in
    // file mode a folder is refused, in folder mode a file.
    while (pos) {
        const CString strPath = pControl->GetPathAt(pos);
        const DWORD dwAttributes = ::GetFileAttributes(strPath);
        CString strMessage;
        if (dwAttributes == INVALID_FILE_ATTRIBUTES)
            strMessage.Format(_T("%s does not exist."), strPath.GetString());
        else if (pControl->GetMode() != 0 && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            strMessage.Format(_T("%s is not a folder."), strPath.GetString());
        else if (pControl->GetMode() == 0 && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            strMessage.Format(_T("%s is not a file."), strPath.GetString());
        if (!strMessage.IsEmpty()) {
            AfxMessageBox(strMessage, MB_OK);
            pDX->Fail();
        }
    }
}

void DDX_FileEditCtrlMember(CDataExchange* pDX, int nIDC, CFileEditCtrl& rCFEC, int nMode)
{
    // The first exchange attaches the caller's object, whichever the direction. Later saves parse
    // the text at once, and later loads change nothing. The object remains the caller's.
    if (!rCFEC.GetSafeHwnd())
        TakeOverEdit(pDX, nIDC, rCFEC, nMode);
    else if (pDX->m_bSaveAndValidate)
        rCFEC.ParseText();
}
