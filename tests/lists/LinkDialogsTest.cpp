// The link dialogs driven as a user would: Edit Link's address rules, Browse and View, Manage
// Links' list and buttons, and the File Information dialog's links pane, which works on a copy
// that only OK hands back. Also the address rule that the link and photo dialogs share.
#include "EditDialogTestSupport.h"

#include "afx/AfxFileDialog.h"
#include "afx/AfxInet.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "lists/DlgManageLinks.h"
#include "lists/EditDialogs.h"
#include "objects/FileInfo.h"
#include "objects/WebLink.h"

#include <string>

namespace {

// The first two ids are the edit boxes of Edit Link, filled through TypeInto and read through
// ItemText. kList is the list control of Manage Links, which the helpers below cast to CListCtrl,
// so they may be called only while that dialog is open.
constexpr int kUrl = 2224;
constexpr int kDescription = 1368;
constexpr int kList = 1728;

TEST(AfxParseURLTest, AcceptsAbsoluteAddressesAndAbsolutePathsOnly)
{
    const struct
    {
        const char16_t* text;
        bool bAccepted;
        const char16_t* server;
    } cases[] = {
        {u"https://example.org/a/b.html", true, u"example.org"},
        {u"http://user@example.org:8080/", true, u"example.org"},
        {u"ftp://files.example.org", true, u"files.example.org"},
        {u"file:///home/ann/a.jpg", true, u""},
        {u"mailto:ann@example.org", true, u""},
        {u"/home/ann/photos/a.jpg", true, u""},
        {u"C:\\photos\\a.jpg", true, u""},
        {u"", false, u""},
        {u"photos/a.jpg", false, u""},
        {u"www.example.org", false, u""},
        {u"https://", false, u""},
        {u"https:/example.org", false, u""},
        {u"https://exa mple.org/", false, u""},
        {u"http://example.org:99999/", false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(CString(c.text)));
        DWORD dwService = 0;
        CString strServer, strObject;
        INTERNET_PORT nPort = 0;
        EXPECT_EQ(AfxParseURL(c.text, dwService, strServer, strObject, nPort) != FALSE, c.bAccepted);
        if (c.bAccepted)
            EXPECT_EQ(U8(strServer), U8(CString(c.server)));
    }
}

// The hook is a plain function, so its answer travels through these two globals. SetUp puts the
// answer back to IDCANCEL but leaves the path, so a test that answers IDOK sets both.
INT_PTR g_nBrowseAnswer = IDCANCEL;
CString g_browsedPath;

INT_PTR AnswerBrowse(AfxFileDialogRequest& request)
{
    request.paths = {g_browsedPath};
    return g_nBrowseAnswer;
}

// Addresses come in the order of the list itself, which lets a test see where a link was inserted.
// GetNext returns the current link and moves pos on; an empty list gives a null pos and an empty
// vector.
std::vector<std::string> Hrefs(const CWebLinkList& links)
{
    std::vector<std::string> hrefs;
    for (POSITION pos = links.GetHeadPosition(); pos;)
        hrefs.push_back(U8(links.GetNext(pos)->m_strHref));
    return hrefs;
}

// Reads the control, so the order is the one shown, which Manage Links sorts and which can differ
// from Hrefs of the same links. Column 0 holds the name and column 1 the address.
std::vector<std::string> Rows(CDialog& dlg, int nColumn)
{
    auto* pList = static_cast<CListCtrl*>(dlg.GetDlgItem(kList));
    std::vector<std::string> rows;
    for (int i = 0; i < pList->GetItemCount(); ++i)
        rows.push_back(U8(pList->GetItemText(i, nColumn)));
    return rows;
}

std::vector<int> SelectedRows(CDialog& dlg)
{
    auto* pList = static_cast<CListCtrl*>(dlg.GetDlgItem(kList));
    std::vector<int> rows;
    // GetNextItem looks behind the row it is given, so -1 starts at row 0, and the -1 it returns
    // at the end stops the loop.
    for (int i = pList->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = pList->GetNextItem(i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

// The mask names the selected bit alone, so rows selected before stay selected; two calls select
// two rows, as the delete test needs.
void SelectRow(CDialog& dlg, int nRow)
{
    static_cast<CListCtrl*>(dlg.GetDlgItem(kList))->SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED);
}

bool Enabled(CWnd& dlg, int nId)
{
    // The result of GetDlgItem is used unchecked, so nId must belong to a child of dlg. Buttons of
    // the links pane are therefore asked for on the pane and not on the dialog.
    return dlg.GetDlgItem(nId)->IsWindowEnabled() != FALSE;
}

// Edit Link's answer: the address and description typed, then OK.
EditDialogScript TypeLink(const CString& strUrl, const CString& strDescription)
{
    // Captured by value, since the script runs when the dialog opens, after the arguments of
    // TypeLink may be gone.
    return [strUrl, strDescription](CDialog& dlg) {
        TypeInto(dlg, kUrl, strUrl);
        TypeInto(dlg, kDescription, strDescription);
        PressItem(dlg, IDOK);
    };
}

// A saved document in a folder of its own, with a base address, and no links yet.
class LinkDialogTest : public EditDialogTest
{
protected:
    // The base class goes first because it provides doc. The tests then rely on three things: the
    // document's path for ./ addresses, the base address for relative ones, and the setting at 0,
    // which shows file paths relative to the document.
    void SetUp() override
    {
        EditDialogTest::SetUp();
        folder = CString(AfxTestFreshFolder("links").c_str());
        doc.SetPathName(folder + _T("/trip.gpx"), FALSE);
        doc.GetFileInfo()->m_strBaseUrl = _T("https://example.org/trips/");
        SetSettingInt(_T("GPX"), _T("Absolute Path"), 0);
        m_previousHook = AfxSetFileDialogHook(&AnswerBrowse);
        g_nBrowseAnswer = IDCANCEL;
    }
    void TearDown() override
    {
        // The hook and the setting are not part of the fixture's object, so both are put back for
        // the next test. The links were made with new and the list holds bare pointers, hence
        // DeleteAll.
        AfxSetFileDialogHook(m_previousHook);
        SetSettingInt(_T("GPX"), _T("Absolute Path"), 0);
        CWebLink::DeleteAll(links);
        EditDialogTest::TearDown();
    }
    // The scripts object has to be alive while the modal dialog runs, so it is declared ahead of
    // the call. True comes back when OK closed the dialog, even if an empty address stored
    // nothing.
    bool EditLink(CWebLink& link, EditDialogScript script)
    {
        CActiveDialogScripts run({std::move(script)});
        return CWebLink::Edit(&link, &doc);
    }
    // Scripts are taken in the order in which dialogs open: the first drives Manage Links, the
    // following ones answer the Edit Link dialogs that its buttons bring up. The dialog gets the
    // fixture's list itself and no copy.
    INT_PTR ManageLinks(std::vector<EditDialogScript> scripts)
    {
        CActiveDialogScripts run(std::move(scripts));
        CDlgManageLinks dlg(&links, &doc, nullptr);
        return dlg.DoModal();
    }

    CString folder;
    CWebLinkList links;

private:
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(LinkDialogTest, EditLinkStoresTheAddressAbsoluteAndKeepsARefusedOneOpen)
{
    const struct
    {
        const char* name;
        const char16_t* typed;
        bool bClosed;
        std::string href;
    } cases[] = {
        {"www. gets https", u"www.example.org/a", true, "https://www.example.org/a"},
        {"relative to the base", u"day1.html", true, "https://example.org/trips/day1.html"},
        {"an absolute file path", u"/data/maps/a.pdf", true, "/data/maps/a.pdf"},
        {"an empty address stores nothing", u"", true, "https://old.example.org/"},
        {"a host with a blank is refused", u"https://bad host/", false, "https://old.example.org/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.commandErrors.clear();
        CWebLink link(_T("https://old.example.org/"), _T("Old"));
        bool bOpenAfterOk = false;
        CString shownAfterOk;
        const bool bEdited = EditLink(link, [&](CDialog& dlg) {
            TypeInto(dlg, kUrl, c.typed);
            TypeInto(dlg, kDescription, _T("New"));
            PressItem(dlg, IDOK);
            bOpenAfterOk = dlg.IsWindowVisible() != FALSE;
            shownAfterOk = ItemText(dlg, kUrl);
            // A refused address leaves the modal loop running, so the script has to cancel or
            // EditLink would not return.
            if (bOpenAfterOk)
                PressItem(dlg, IDCANCEL);
        });
        EXPECT_EQ(bEdited, c.bClosed);
        EXPECT_EQ(bOpenAfterOk, !c.bClosed);
        EXPECT_EQ(U8(link.m_strHref), c.href);
        // The second factor is the first character of the typed text, zero for an empty one. The
        // empty row thus closes with true and keeps both the old address and the description Old,
        // although New was typed.
        const bool bStored = c.bClosed && *c.typed;
        EXPECT_EQ(U8(link.m_strText), bStored ? "New" : "Old");
        if (!c.bClosed) {
            EXPECT_EQ(U8(shownAfterOk), U8(CString(c.typed))) << "what was typed stays";
            ASSERT_EQ(app.commandErrors.size(), 1u);
            EXPECT_NE(app.commandErrors[0].find("Edit Link"), std::string::npos);
            EXPECT_NE(app.commandErrors[0].find("https://bad host/ is not a valid URL."), std::string::npos);
        } else {
            EXPECT_TRUE(app.commandErrors.empty());
        }
    }
}

TEST_F(LinkDialogTest, EditLinkShowsPathsRelativeToTheDocumentUnlessTheSettingAsksForAbsolutePaths)
{
    // The link is stored absolute and just its display changes: with the setting at 0 the box
    // shows ./pics/a.jpg, with 1 the whole path. Both runs cancel, so the same link serves twice.
    CWebLink link(folder + _T("/pics/a.jpg"), _T("A"));
    CString shown;
    EXPECT_FALSE(EditLink(link, [&](CDialog& dlg) {
        shown = ItemText(dlg, kUrl);
        PressItem(dlg, IDCANCEL);
    }));
    EXPECT_EQ(U8(shown), "./pics/a.jpg");

    SetSettingInt(_T("GPX"), _T("Absolute Path"), 1);
    EXPECT_FALSE(EditLink(link, [&](CDialog& dlg) {
        shown = ItemText(dlg, kUrl);
        PressItem(dlg, IDCANCEL);
    }));
    EXPECT_EQ(U8(shown), U8(folder) + "/pics/a.jpg");
    EXPECT_EQ(U8(link.m_strText), "A") << "Cancel changes nothing";
}

TEST_F(LinkDialogTest, BrowseShowsTheChosenFileAsTheSettingSaysAndOkStoresItAbsolute)
{
    g_nBrowseAnswer = IDOK;
    g_browsedPath = folder + _T("/notes/day 1.txt");
    for (int nAbsolute : {0, 1}) {
        SCOPED_TRACE(nAbsolute);
        SetSettingInt(_T("GPX"), _T("Absolute Path"), nAbsolute);
        CWebLink link;
        CString shown;
        EXPECT_TRUE(EditLink(link, [&](CDialog& dlg) {
            // Browse calls AnswerBrowse, which returns the path set above. With the setting at 0
            // the box then reads ./notes/day 1.txt, its blank left as it is; OK turns that back
            // into the absolute path, so both passes store the same address.
            PressItem(dlg, 1208);
            shown = ItemText(dlg, kUrl);
            PressItem(dlg, IDOK);
        }));
        EXPECT_EQ(U8(shown), nAbsolute ? U8(g_browsedPath) : "./notes/day 1.txt");
        EXPECT_EQ(U8(link.m_strHref), U8(g_browsedPath));
    }
}

TEST_F(LinkDialogTest, ViewOpensTheTypedAddressResolvedButWithoutTheWwwRule)
{
    CWebLink link;
    EXPECT_FALSE(EditLink(link, [&](CDialog& dlg) {
        for (const char16_t* typed : {u"www.example.org", u"day2.html", u"./pics/b.jpg"}) {
            TypeInto(dlg, kUrl, typed);
            PressItem(dlg, 2248);
        }
        PressItem(dlg, IDCANCEL);
    }));
    EXPECT_EQ(shell.links,
              (std::vector<std::string>{"https://example.org/trips/www.example.org",
                                        "https://example.org/trips/day2.html", U8(folder) + "/pics/b.jpg"}));
    EXPECT_TRUE(link.m_strHref.IsEmpty());
}

TEST_F(LinkDialogTest, ManageLinksListsSortedAndItsButtonsFollowTheSelection)
{
    links.AddTail(new CWebLink(_T("https://b.example.org/"), _T("Beta")));
    links.AddTail(new CWebLink(folder + _T("/a.txt"), _T("Alpha")));
    std::vector<std::string> names, shown;
    std::vector<int> selectedAtFirst;
    // Start values are the opposite of what is expected, so a script that did not run fails the
    // test.
    bool bEditAtFirst = true, bEditAfterSelect = false;
    ManageLinks({[&](CDialog& dlg) {
        names = Rows(dlg, 0);
        shown = Rows(dlg, 1);
        selectedAtFirst = SelectedRows(dlg);
        // Or-ing the three buttons catches a single enabled one, while the and further down
        // demands that the three are enabled together.
        bEditAtFirst = Enabled(dlg, 1382) || Enabled(dlg, 1364) || Enabled(dlg, 2248);
        SelectRow(dlg, 1);
        bEditAfterSelect = Enabled(dlg, 1382) && Enabled(dlg, 1364) && Enabled(dlg, 2248);
        PressItem(dlg, 2248);
        PressItem(dlg, IDOK);
    }});
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(shown, (std::vector<std::string>{"./a.txt", "https://b.example.org/"}));
    EXPECT_TRUE(selectedAtFirst.empty());
    EXPECT_FALSE(bEditAtFirst);
    EXPECT_TRUE(bEditAfterSelect);
    EXPECT_EQ(shell.links, (std::vector<std::string>{"https://b.example.org/"}));
}

TEST_F(LinkDialogTest, ManageLinksAddsInFrontEditsTheSelectedAndAddsNoEmptyLink)
{
    links.AddTail(new CWebLink(_T("https://old.example.org/"), _T("Old")));
    std::vector<std::string> namesAfterAdd;
    // One script for Manage Links and four for the Edit Link dialogs, in the order of the presses:
    // three times Add, then Edit. Those dialogs open inside the first script, while its PressItem
    // call is still running.
    ManageLinks({
        [&](CDialog& dlg) {
            PressItem(dlg, 1150); // Add, answered below
            PressItem(dlg, 1150); // Add with an empty address
            PressItem(dlg, 1150); // Add cancelled
            namesAfterAdd = Rows(dlg, 0);
            // New sorts before Old, so row 1 is the old link. In the link list the new one stands
            // in front too, which the expected order of Hrefs shows.
            SelectRow(dlg, 1);
            PressItem(dlg, 1382);
            PressItem(dlg, IDOK);
        },
        TypeLink(_T("www.new.example.org"), _T("New")),
        TypeLink(_T(""), _T("Nothing")),
        [](CDialog& dlg) { PressItem(dlg, IDCANCEL); },
        TypeLink(_T("https://renamed.example.org/"), _T("Renamed")),
    });
    EXPECT_EQ(namesAfterAdd, (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(Hrefs(links), (std::vector<std::string>{"https://www.new.example.org", "https://renamed.example.org/"}));
    EXPECT_EQ(U8(links.GetTail()->m_strText), "Renamed");
}

TEST_F(LinkDialogTest, DeleteRemovesEverySelectedLinkAtOnceAndCancelDoesNotBringThemBack)
{
    for (const char16_t* name : {u"A", u"B", u"C", u"D"})
        links.AddTail(new CWebLink(CString(_T("https://")) + name + _T(".example.org/"), name));
    std::vector<std::string> namesAfter;
    std::vector<int> selectedAfter;
    EXPECT_EQ(ManageLinks({[&](CDialog& dlg) {
                  SelectRow(dlg, 1);
                  SelectRow(dlg, 2);
                  // Removing rows 1 and 2, B and C, moves D up to row 1, which is then selected.
                  // The links leave the fixture's list at that moment, so the IDCANCEL that
                  // follows does not restore them.
                  PressItem(dlg, 1364);
                  namesAfter = Rows(dlg, 0);
                  selectedAfter = SelectedRows(dlg);
                  PressItem(dlg, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_EQ(namesAfter, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(selectedAfter, (std::vector<int>{1})) << "the row at the first deleted one's place";
    EXPECT_EQ(Hrefs(links), (std::vector<std::string>{"https://A.example.org/", "https://D.example.org/"}));
}

// The links pane of File Information: Add, Edit (Manage Links) and View on the dialog's copy.
class FileInformationLinksTest : public LinkDialogTest
{
protected:
    INT_PTR FileInformation(std::vector<EditDialogScript> scripts)
    {
        CActiveDialogScripts run(std::move(scripts));
        CDlgEditFileInfo dialog(doc.GetFileInfo(), &doc);
        return dialog.DoModal();
    }
    // The pane is a child window of the dialog and is recognised by containing control 1722.
    // Without a match the failure is recorded and the dialog itself returned, to give the caller a
    // valid reference.
    static CWnd& Pane(CDialog& dlg)
    {
        for (CWnd* pChild = dlg.GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
            if (pChild->GetDlgItem(1722))
                return *pChild;
        ADD_FAILURE() << "no links pane";
        return dlg;
    }
    // The list of the document, not the copy in the open dialog; reading it inside a script shows
    // what has been handed back so far.
    CWebLinkList& Stored() { return doc.GetFileInfo()->m_links; }
};

TEST_F(FileInformationLinksTest, ThePaneAddsOnlyALinkWithAnAddressAndViewsASingleLink)
{
    bool bViewAtFirst = true, bViewAfterAdd = false;
    std::vector<std::string> storedWhileOpen;
    EXPECT_EQ(FileInformation({
                  [&](CDialog& dlg) {
                      CWnd& pane = Pane(dlg);
                      bViewAtFirst = Enabled(pane, 1726);
                      // The two presses are answered by the two TypeLink scripts below. The second
                      // has an empty address and adds nothing, so View still finds a single link
                      // to open.
                      PressItem(pane, 1722);
                      PressItem(pane, 1722);
                      bViewAfterAdd = Enabled(pane, 1726);
                      PressItem(pane, 1726);
                      storedWhileOpen = Hrefs(Stored());
                      PressItem(dlg, IDOK);
                  },
                  TypeLink(_T("www.first.example.org"), _T("First")),
                  TypeLink(_T(""), _T("Left empty")),
              }),
              IDOK);
    EXPECT_FALSE(bViewAtFirst);
    EXPECT_TRUE(bViewAfterAdd);
    EXPECT_TRUE(storedWhileOpen.empty()) << "the pane works on a copy";
    EXPECT_EQ(Hrefs(Stored()), (std::vector<std::string>{"https://www.first.example.org"}));
    EXPECT_EQ(shell.links, (std::vector<std::string>{"https://www.first.example.org"}));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(FileInformationLinksTest, EditOpensManageLinksOnTheCopyThatOnlyOkHandsBack)
{
    Stored().AddTail(new CWebLink(_T("https://one.example.org/"), _T("One")));
    Stored().AddTail(new CWebLink(_T("https://two.example.org/"), _T("Two")));
    // Plays the part of Manage Links in both runs. Its OK changes the copy held by File
    // Information, so after the outer Cancel the document keeps both links and stays unmodified.
    const auto deleteFirst = [](CDialog& dlg) {
        SelectRow(dlg, 0);
        PressItem(dlg, 1364);
        PressItem(dlg, IDOK);
    };
    bool bViewWithTwo = false;
    EXPECT_EQ(FileInformation({[&](CDialog& dlg) {
                                   bViewWithTwo = Enabled(Pane(dlg), 1726);
                                   PressItem(Pane(dlg), 1724);
                                   PressItem(Pane(dlg), 1726); // one link left: it opens
                                   PressItem(dlg, IDCANCEL);
                               },
                               deleteFirst}),
              IDCANCEL);
    EXPECT_TRUE(bViewWithTwo);
    EXPECT_EQ(shell.links, (std::vector<std::string>{"https://two.example.org/"}));
    EXPECT_EQ(Hrefs(Stored()), (std::vector<std::string>{"https://one.example.org/", "https://two.example.org/"}));
    EXPECT_FALSE(doc.IsModified());

    // A second dialog starts from the stored links again, so row 0 is once more link One. This
    // time the outer OK hands the copy back and Two alone remains.
    EXPECT_EQ(FileInformation({[&](CDialog& dlg) {
                                   PressItem(Pane(dlg), 1724);
                                   PressItem(dlg, IDOK);
                               },
                               deleteFirst}),
              IDOK);
    EXPECT_EQ(Hrefs(Stored()), (std::vector<std::string>{"https://two.example.org/"}));
}

} // namespace
