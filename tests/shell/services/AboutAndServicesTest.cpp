/*
 * Checks the about box, the fitting of rectangles onto a monitor, the XML declaration, the custom
 * symbol folders and the program data folder. The about box is modal, so its test registers a
 * script first; CScriptedAbout starts that script from OnInitDialog, and the script reads the
 * controls and clicks a button so that DoModal returns. The two folder tests work below the local
 * application data path and delete their folder first, so each starts from a known state. What the
 * application showed or opened is read back from app.shown, OpenedUrls and OpenedPaths.
 */
#include "shell/services/ServicesTestApp.h"

#include "common/DialogScript.h"
#include "common/TestSupport.h"
#include "shell/DlgAppAbout.h"
#include "win/WinMonitor.h"
#include "win/WinShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

class CScriptedAbout : public CDlgAppAbout
{
public:
    using CDlgAppAbout::CDlgAppAbout;

protected:
    BOOL OnInitDialog() override
    {
        // The base call comes first, so the script finds the dialog's texts already filled in.
        const BOOL result = CDlgAppAbout::OnInitDialog();
        StartDialogScript(*this);
        return result;
    }
};

// Returns an empty string when the dialog has no control nID, so a missing control fails a
// comparison instead of crashing the test.
CString ControlText(CWnd& dlg, int nID)
{
    CString text;
    if (CWnd* pControl = dlg.GetDlgItem(nID))
        pControl->GetWindowText(text);
    return text;
}

TEST(AboutBoxTest, ShowsTitleGroupVersionAndCopyrightAndClosesEitherWay)
{
    CServicesTestApp& app = ServicesApp();
    app.m_strFileVersion = _T("3.1.4.1");
    // DoModal returns the id of the button that closed the box, so one loop covers both ways; each
    // pass needs a new dialog and a new script.
    for (int nButton : {IDOK, IDCANCEL}) {
        CString title, group, version, copyright;
        CScriptedAbout dlg(_T("dlg-about-quorvel.asp"), nullptr);
        // The script runs inside DoModal and captures the locals by reference, so it must be set
        // before that call, and the strings are filled only once the call has returned.
        SetDialogScript([&](CWnd& w) {
            w.GetWindowText(title);
            group = dlg.GetGroupText();
            version = ControlText(w, 1184);
            copyright = ControlText(w, 3159);
            // This click ends the modal loop; without it DoModal would go on waiting for a user.
            w.SendMessage(WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
        });
        EXPECT_EQ(dlg.DoModal(), nButton);
        EXPECT_EQ(title, _T("About Quorvel")) << "the template's caption is \"About\"";
        // The group box's caption cannot be read back through the window layer yet.
        EXPECT_EQ(group, _T("Program Information"));
        EXPECT_EQ(version, _T("3.1.4.1"));
        EXPECT_EQ(copyright, dlg.GetCopyright());
        EXPECT_FALSE(copyright.IsEmpty());
        // Showing the box must leave the application's version text as it was.
        EXPECT_EQ(app.m_strFileVersion, _T("3.1.4.1"));
    }
}

// The size is kept and only the position changes. {900, 650, 1100, 750} sticks out by 100 on the
// right and 50 at the bottom, so it moves to {800, 600, 1000, 700}. A rectangle larger than the
// work area is aligned left or top and overhangs the other side: one 1200 wide ends as 0 to 1200
// on a work area of 1000.
TEST(MonitorTest, ARectangleIsMovedJustEnoughOntoTheWorkArea)
{
    const RECT work{0, 0, 1000, 700};
    struct Row
    {
        RECT in;
        RECT out;
    };
    const Row rows[] = {
        {{100, 100, 300, 200}, {100, 100, 300, 200}}, {{900, 650, 1100, 750}, {800, 600, 1000, 700}},
        {{-50, -20, 150, 80}, {0, 0, 200, 100}},      {{300, 100, 1500, 300}, {0, 100, 1200, 300}},
        {{100, 100, 300, 900}, {100, 0, 300, 800}},
    };
    for (const Row& row : rows) {
        RECT rect = row.in;
        FitRectToWorkArea(rect, work);
        EXPECT_EQ(rect.left, row.out.left) << row.in.left << "," << row.in.top;
        EXPECT_EQ(rect.top, row.out.top) << row.in.left << "," << row.in.top;
        EXPECT_EQ(rect.right, row.out.right) << row.in.left << "," << row.in.top;
        EXPECT_EQ(rect.bottom, row.out.bottom) << row.in.left << "," << row.in.top;
    }
}

// The rectangle is 100 by 50 and lies far to the lower right, so it must end flush with the right
// and bottom edges of the work area with its size unchanged. A null rectangle is refused with
// FALSE.
TEST(MonitorTest, AWindowFarOffTheDesktopComesBackOntoTheNearestMonitor)
{
    EXPECT_FALSE(FitRectToMonitor(nullptr));
    RECT rect{50000, 50000, 50100, 50050};
    ASSERT_TRUE(FitRectToMonitor(&rect));
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set beforehand.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(rect.right, info.rcWork.right);
    EXPECT_EQ(rect.bottom, info.rcWork.bottom);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 50);
    // MONITOR_DEFAULTTONEAREST always yields a monitor, so equality proves that the fitted
    // rectangle really touches one.
    EXPECT_EQ(MonitorFromRect(&rect, MONITOR_DEFAULTTONULL), MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
    // Shows that MONITOR_DEFAULTTONULL does give null off the desktop, which is what gives the
    // check above its force.
    const RECT far{-90000, -90000, -89990, -89990};
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
}

TEST(ServicesTest, TheXmlDeclarationIsItsSixtyBytes)
{
    const std::string path = AfxTestFreshFolder() + "/declaration.xml";
    {
        // The inner block closes the file through its destructor, so everything is written before
        // it is read back.
        CFile file(AfxUtf8ToString(path), CFile::modeCreate | CFile::modeWrite);
        WriteXmlDeclaration(file);
    }
    const std::string bytes = AfxTestReadFile(path);
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>");
    EXPECT_EQ(bytes.size(), 60u);
}

// The symbol folder test relies on this being the folder that LoadCustomSymbolFolders reads when
// it is given an empty string.
std::string SymbolsFolder()
{
    TCHAR szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return U8(szPath) + "/Solvantric/Symbols";
}

TEST(ServicesTest, CustomSymbolFoldersAreLinkedToTheirAddressesAndOneMissingReadmeIsTold)
{
    const std::string symbols = SymbolsFolder();
    fs::remove_all(symbols);
    fs::create_directories(symbols + "/trail");
    fs::create_directories(symbols + "/.hidden");
    fs::create_directories(symbols + "/empty-readme");
    fs::create_directories(symbols + "/no-readme");
    AfxTestWriteFile(symbols + "/trail/readme.txt", "https://symbols.example/sets/\r\nsecond line\r\n");
    AfxTestWriteFile(symbols + "/.hidden/readme.txt", "https://hidden.example/\r\n");
    AfxTestWriteFile(symbols + "/empty-readme/readme.txt", "");
    AfxTestWriteFile(symbols + "/trail.txt", "a file, not a set");

    CServicesTestApp& app = ServicesApp();
    // The application object is shared with other tests, so the site is put back right after the
    // call, before an ASSERT can leave the test early.
    const CString site = app.m_strWebSite;
    app.m_strWebSite = _T("https://maker.example");
    app.answers = {IDCANCEL};
    app.LoadCustomSymbolFolders(CString());
    app.m_strWebSite = site;

    CMapStringToString& byAddress = app.GetCustomSymbolFolderByAddress(CString());
    CMapStringToString& byFolder = app.GetCustomSymbolAddressByFolder(CString());
    // A count of exactly one shows that neither the hidden folder nor the two without an address
    // got an entry.
    ASSERT_EQ(byAddress.GetCount(), 1);
    CString folder, address;
    EXPECT_TRUE(byAddress.Lookup(_T("https://symbols.example/sets/trail/"), folder));
    EXPECT_EQ(U8(folder), symbols + "/trail");
    EXPECT_TRUE(byFolder.Lookup(folder, address));
    EXPECT_EQ(address, _T("https://symbols.example/sets/trail/"));

    int nBoxes = 0;
    for (const ShownDialog& shown : app.shown)
        if (shown.kind == "box") {
            ++nBoxes;
            EXPECT_NE(shown.text.find("is missing the readme.txt file"), std::string::npos);
        }
    EXPECT_EQ(nBoxes, 1) << "two folders without a readme give one message";
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://maker.example/tutorials/"
                                                     "creating-custom-map-symbols-and-markers-with-halvistor.asp"});
}

TEST(ServicesTest, TheProgramDataFolderIsMadeAndOpened)
{
    TCHAR szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szPath);
    const std::string folder = U8(szPath) + "/Solvantric";
    // Removing the whole folder, including the Symbols folder beneath it, means the directory
    // found later was made by the call.
    fs::remove_all(folder);
    CServicesTestApp& app = ServicesApp();
    app.OnOpenProgramDataFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    // canonical needs an existing folder, so this can only be worked out after the call; it
    // resolves links so that both paths are in the same form.
    EXPECT_EQ(OpenedPaths(), std::vector<std::string>{fs::canonical(folder).string()});
    EXPECT_TRUE(app.shown.empty());
}

} // namespace
