#include "controls/FileEditCtrl.h"
#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "controls/fields/FieldsTestSupport.h"
#include "win/WinFile.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kEditId = 1898;

CString Text(const std::string& s)
{
    return CString(s.c_str());
}

std::vector<CString> PathsOf(CFileEditCtrl& edit)
{
    std::vector<CString> paths;
    for (POSITION pos = edit.GetFirstPathPosition(); pos;)
        paths.push_back(edit.GetPathAt(pos));
    return paths;
}

struct DialogAnswer
{
    static inline std::vector<AfxFileDialogRequest> requests;
    static inline std::vector<CString> paths;
    static INT_PTR Answer(AfxFileDialogRequest& request)
    {
        requests.push_back(request);
        request.paths = paths;
        return paths.empty() ? IDCANCEL : IDOK;
    }
};

class FileEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        m_previousHook = AfxSetFileDialogHook(DialogAnswer::Answer);
        DialogAnswer::requests.clear();
        DialogAnswer::paths.clear();
        folder = AfxTestFreshFolder();
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            AfxTestWriteFile(folder + "/" + name, "x");
        ASSERT_TRUE(parent.Make());
        // The dialog template's plain edit.
        ASSERT_TRUE(
            plain.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 210, 35), &parent, kEditId));
    }
    void TearDown() override { AfxSetFileDialogHook(m_previousHook); }

    // The dialog's edit becomes the control through data exchange, as the folder pages do.
    CFileEditCtrl& Bind(int nMode, const CString& strText)
    {
        CString value = strText;
        CDataExchange dx(&parent, FALSE);
        DDX_FileEditCtrl(&dx, kEditId, value, nMode);
        return *static_cast<CFileEditCtrl*>(parent.GetDlgItem(kEditId));
    }

    std::string folder;
    CFieldsParent parent;
    CEdit plain;
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(FileEdit, ParsesItsPathsWithAndWithoutMultipleSelection)
{
    TCHAR szCurrent[300] = {};
    ::GetCurrentDirectory(300, szCurrent);
    const CString strFolder = Text(folder);
    struct Case
    {
        int mode;
        bool multiple;
        CString text;
        std::vector<CString> paths;
    };
    const std::vector<Case> cases = {
        {0, false, _T(""), {}},
        {0, true, _T(" ; ;\t ;"), {}},
        {1, false, strFolder + _T(";"), {strFolder}},
        {0,
         true,
         strFolder + _T("/a.txt; b.txt;c.txt"),
         {strFolder + _T("/a.txt"), strFolder + _T("/b.txt"), strFolder + _T("/c.txt")}},
        {0, false, strFolder + _T("/a.txt; b.txt;c.txt"), {strFolder + _T("/a.txt")}},
        {0, true, _T("  ;") + strFolder + _T("/a.txt;;  ; "), {strFolder + _T("/a.txt")}},
        {0, false, _T("notes/x.txt"), {CString(szCurrent) + _T("/notes/x.txt")}},
    };
    CFileEditCtrl& edit = Bind(0, CString());
    ASSERT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CFileEditCtrl)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << AfxStringToUtf8(c.text));
        edit.SetMode(c.mode);
        if (OPENFILENAME* pOfn = edit.GetFileDialogSettings())
            pOfn->Flags = c.multiple ? (pOfn->Flags | OFN_ALLOWMULTISELECT) : (pOfn->Flags & ~OFN_ALLOWMULTISELECT);
        edit.SetWindowText(_T("-"));
        edit.SetWindowText(c.text);
        EXPECT_EQ(PathsOf(edit), c.paths);
    }
}

TEST_F(FileEdit, ModesKeepOnlyTheirOwnSettings)
{
    CFileEditCtrl& edit = Bind(1, CString());
    ASSERT_NE(edit.GetBrowseInfoRecord(), nullptr);
    EXPECT_EQ(edit.GetBrowseInfoRecord()->ulFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS));
    EXPECT_EQ(edit.GetFileDialogSettings(), nullptr);
    EXPECT_TRUE(edit.SetMode(0));
    EXPECT_EQ(edit.GetBrowseInfoRecord(), nullptr);
    ASSERT_NE(edit.GetFileDialogSettings(), nullptr);
    EXPECT_EQ(edit.GetFileDialogSettings()->Flags, static_cast<DWORD>(0x100C));
    EXPECT_EQ(CString(edit.GetFileDialogSettings()->lpstrTitle), CString(_T("Browse for File")));
}

TEST_F(FileEdit, ExchangeWritesTheTextAndReadsTheFirstFullPath)
{
    CFileEditCtrl& edit = Bind(1, Text(folder) + _T("/./a.txt; b.txt"));
    CString strText;
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, Text(folder) + _T("/./a.txt; b.txt"));

    CString value;
    CDataExchange dx(&parent, TRUE);
    DDX_FileEditCtrl(&dx, kEditId, value, 1);
    EXPECT_EQ(value, Text(folder) + _T("/a.txt"));

    // A second load finds the control already there.
    value = _T("/tmp");
    CDataExchange load(&parent, FALSE);
    DDX_FileEditCtrl(&load, kEditId, value, 1);
    EXPECT_EQ(parent.GetDlgItem(kEditId), &edit);
}

TEST_F(FileEdit, ValidationNamesTheFirstBadPath)
{
    const CString strFolder = Text(folder);
    struct Case
    {
        int mode;
        CString text;
        CString message; // empty: the exchange succeeds
    };
    const Case cases[] = {
        {0, _T(" ; "), _T("Enter an existing file.")},
        {1, _T(""), _T("Enter an existing file.")},
        {0, strFolder + _T("/missing.txt"), strFolder + _T("/missing.txt does not exist.")},
        {1, strFolder + _T("/a.txt"), strFolder + _T("/a.txt is not a folder.")},
        {0, strFolder, strFolder + _T(" is not a file.")},
        {0, strFolder + _T("/a.txt"), _T("")},
        {1, strFolder, _T("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << AfxStringToUtf8(c.text));
        CFileEditCtrl& edit = Bind(c.mode, c.text);
        edit.SetMode(c.mode);
        FieldsRecord& record = FieldsRecorded();
        CDataExchange dx(&parent, TRUE);
        bool bFailed = false;
        try {
            DDV_FileEditCtrl(&dx, kEditId);
        } catch (CUserException* e) {
            e->Delete();
            bFailed = true;
        }
        EXPECT_EQ(bFailed, !c.message.IsEmpty());
        EXPECT_EQ(record.boxes, c.message.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{c.message});
    }
}

TEST_F(FileEdit, ValidationOfAPlainEditIsRefused)
{
    CDataExchange dx(&parent, TRUE);
    bool bRefused = false;
    try {
        DDV_FileEditCtrl(&dx, kEditId);
    } catch (CNotSupportedException* e) {
        e->Delete();
        bRefused = true;
    }
    EXPECT_TRUE(bRefused);
}

TEST_F(FileEdit, TheButtonSitsInTheFrameAndBrowses)
{
    CFileEditCtrl& edit = Bind(1, Text(folder));
    // The edit is 25 pixels high: a button of 20 at the right end, outside the client area.
    EXPECT_EQ(edit.GetButtonRect(), CRect(180, 0, 200, 25));
    CRect client;
    edit.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 180);

    CRect window;
    edit.GetWindowRect(&window);
    // A click into the text is the edit's own.
    ClickAt(window.left + 50, window.top + 12);
    EXPECT_TRUE(DialogAnswer::requests.empty());

    DialogAnswer::paths = {Text(folder) + _T("/chosen")};
    ClickAt(window.left + 190, window.top + 12);
    ASSERT_EQ(DialogAnswer::requests.size(), 1u);
    EXPECT_TRUE(DialogAnswer::requests[0].bFolder);
    EXPECT_EQ(DialogAnswer::requests[0].strInitialDir, Text(folder));
    CString strText;
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, Text(folder) + _T("/chosen"));
    ASSERT_TRUE(PumpUntil([&] { return !parent.m_messages.empty(); }));
    EXPECT_EQ(parent.m_messages[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(parent.m_messages[0].wParam, static_cast<WPARAM>(MAKEWPARAM(kEditId, 0)));
    EXPECT_EQ(parent.m_messages[0].lParam, reinterpret_cast<LPARAM>(edit.m_hWnd));
    EXPECT_EQ(edit.GetButtonState(), 0);

    // Cancelled: the text stays and the parent hears nothing.
    DialogAnswer::paths.clear();
    parent.m_messages.clear();
    edit.RunBrowse();
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, Text(folder) + _T("/chosen"));
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(parent.m_messages.empty());
}

void TypeKeys(const std::vector<std::pair<WORD, bool>>& keys)
{
    for (const auto& [wVk, bUp] : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
        ::SendInput(1, &input, sizeof(INPUT));
    }
}

TEST_F(FileEdit, CtrlWithEitherPeriodKeyBrowsesAndAPeriodAloneIsTyped)
{
    CFileEditCtrl& edit = Bind(0, CString());
    edit.SetFocus();
    DialogAnswer::paths = {Text(folder) + _T("/a.txt"), Text(folder) + _T("/b.txt")};
    for (WORD wKey : {WORD(VK_OEM_PERIOD), WORD(VK_DECIMAL)}) {
        SCOPED_TRACE(wKey);
        DialogAnswer::requests.clear();
        edit.SetWindowText(_T(""));
        TypeKeys({{VK_CONTROL, false}, {wKey, false}, {wKey, true}, {VK_CONTROL, true}});
        ASSERT_EQ(DialogAnswer::requests.size(), 1u);
        EXPECT_FALSE(DialogAnswer::requests[0].bFolder);
        EXPECT_EQ(DialogAnswer::requests[0].strOkLabel, CString(_T("OK")));
        CString strText;
        edit.GetWindowText(strText);
        EXPECT_EQ(strText, Text(folder) + _T("/a.txt"));
    }
    // With several files allowed the further ones follow by name.
    edit.GetFileDialogSettings()->Flags |= OFN_ALLOWMULTISELECT;
    edit.RunBrowse();
    CString strText;
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, Text(folder) + _T("/a.txt; b.txt"));

    DialogAnswer::requests.clear();
    edit.SetWindowText(_T(""));
    TypeKeys({{VK_OEM_PERIOD, false}, {VK_OEM_PERIOD, true}});
    EXPECT_TRUE(DialogAnswer::requests.empty());
    edit.GetWindowText(strText);
    EXPECT_EQ(strText, CString(_T(".")));
}

// The pixels of one colour in a rectangle of what the window shows.
std::vector<CPoint> PixelsOf(CWnd& wnd, const CRect& area, COLORREF cr)
{
    CClientDC screen(&wnd);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(area.right, area.bottom, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, area.right, area.bottom, &screen, 0, 0, SRCCOPY);
    std::vector<CPoint> found;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (dc.GetPixel(x, y) == cr)
                found.emplace_back(x, y);
    dc.SelectObject(pOld);
    return found;
}

TEST_F(FileEdit, TheButtonShowsThreeDotsSizedByItsWidth)
{
    struct Case
    {
        int height;    // of the edit; the button is 8/10 of it wide
        int width;     // of the button
        int dot;       // the side of a dot
        int spacing;   // from dot to dot
        int firstLeft; // of the first dot, from the button's left
        int top;       // of the dots
    };
    const Case cases[] = {
        {20, 16, 1, 4, 3, 11},
        {38, 30, 3, 7, 8, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CFileEditCtrl edit;
        ASSERT_TRUE(edit.Create(1, 0, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 60, 210, 60 + c.height), &parent,
                                kEditId + 1));
        const CRect button = edit.GetButtonRect();
        ASSERT_EQ(button.Width(), c.width);
        const std::vector<CPoint> dots = PixelsOf(edit, button, ::GetSysColor(COLOR_BTNTEXT));
        ASSERT_FALSE(dots.empty());
        int inDot[3] = {};
        for (const CPoint& pt : dots) {
            const int nOffset = pt.x - button.left - c.firstLeft;
            const int nDot = nOffset / c.spacing;
            const bool bInside =
                nOffset >= 0 && nDot < 3 && nOffset % c.spacing < c.dot && pt.y >= c.top && pt.y < c.top + c.dot;
            EXPECT_TRUE(bInside) << pt.x << ", " << pt.y;
            if (bInside)
                ++inDot[nDot];
        }
        for (int n : inDot)
            EXPECT_GE(n, 1);
        edit.DestroyWindow();
    }
}

TEST_F(FileEdit, DroppedFilesAreWrittenIn)
{
    CFileEditCtrl& edit = Bind(1, CString());
    const std::vector<CString> files = {Text(folder) + _T("/a.txt"), Text(folder) + _T("/b.txt"),
                                        Text(folder) + _T("/c.txt")};
    const auto drop = [&] {
        std::vector<LPCTSTR> names;
        for (const CString& strFile : files)
            names.push_back(strFile.GetString());
        const HDROP hDrop = AfxMakeDropFiles(names.data(), static_cast<UINT>(names.size()), POINT{5, 5});
        edit.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop));
        CString strText;
        edit.GetWindowText(strText);
        return strText;
    };
    EXPECT_EQ(drop(), files[0]) << "a folder takes one";
    edit.SetMode(0);
    EXPECT_EQ(drop(), files[0]) << "so does a single file";
    edit.GetFileDialogSettings()->Flags |= OFN_ALLOWMULTISELECT;
    EXPECT_EQ(drop(), files[0] + _T("; ") + files[1] + _T("; ") + files[2]);
}

} // namespace
