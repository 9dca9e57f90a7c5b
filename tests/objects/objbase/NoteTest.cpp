/*
 * Checks notes, the text labels placed on a map: setters, column values, undo, hover text, menu,
 * GPX output and sorting. A setter given a document and the token of an open command changes the
 * note and flags the document; outside a command the document stays unflagged. Undo needs the old
 * state, so a note is recorded before its first change in a command, and a mark on it prevents a
 * second record. The GPX tests compare the written XML, and the sorting tests run a linked list of
 * notes through Sort.
 */
#include "ObjectDoubles.h"

#include "afx/AfxBrowser.h"
#include "document/Sort.h"
#include "document/UndoState.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"

#include <memory>

using namespace MSXML2;

namespace {
class NoteTest : public ObjectTest
{
protected:
    CTerraDoc doc;
    // Built on doc, so it must be declared after it, and it is destroyed first.
    CHintRecorder view{doc};
};
} // namespace

TEST_F(NoteTest, RotationIsBroughtOnceIntoAFullTurn)
{
    struct Case
    {
        // One turn is added or taken and no more: -90 + 360 = 270 and 800 - 360 = 440, but -400
        // only reaches -40.
        double in, stored;
        const char* column;
    } cases[] = {
        {-90, 270, "270"},     {360, 0, "0"},         {-400, -40, "-40"},   {800, 440, "440"},
        {359.9, 359.9, "359"}, {-40.5, -40.5, "-40"}, {12.75, 12.75, "12"},
    };
    for (const Case& c : cases) {
        CNote note(1, 2);
        note.SetRotation(nullptr, 0, c.in);
        // The setter would turn -40.5 into 319.5. Written directly, the value shows that the
        // column text cuts towards zero, to -40 and not -41.
        if (c.in == -40.5)
            note.m_dRotation = -40.5; // a value the setter never leaves, as a file may hold it
        EXPECT_DOUBLE_EQ(c.stored, note.GetRotation()) << c.in;
        CString strText;
        note.GetStr(nullptr, COLUMN_ROTATION, strText, 0, 0, true);
        EXPECT_EQ(c.column, U8(strText)) << c.in;
        EXPECT_EQ(note.GetRotation(), note.GetDouble(COLUMN_ROTATION));
    }
}

TEST_F(NoteTest, SettersTellTheDocumentInsideACommand)
{
    CNote note(1, 2);
    // Token 0 means no command: the text does change, as the undo copy below shows, but the
    // document is not flagged.
    note.SetText(&doc, 0, _T("outside"));
    EXPECT_FALSE(doc.m_bNotesChanged);
    EXPECT_FALSE(doc.GetModifiedState());
    {
        // The block sets the life of the command; its end sends a single hint for the three
        // setters and clears the note's undo mark.
        CCommandTransaction command(&doc, kTestCommand);
        // Must come before the setters, since the copy is taken here and has to hold the old text.
        doc.UndoPointModifyNote(__LINE__, &note, command.GetToken());
        note.SetText(&doc, command.GetToken(), _T("Camp"));
        note.SetType(&doc, command.GetToken(), _T("Sign"));
        note.SetHeight(&doc, command.GetToken(), 2.5f);
        EXPECT_TRUE(doc.m_bNotesChanged);
        ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedNoteCopies.GetCount());
        EXPECT_EQ("outside", U8(doc.GetUndoState()->m_listModifiedNoteCopies.GetHead()->GetText()));
    }
    EXPECT_EQ(std::vector<int>{HINT_NOTES_CHANGED}, view.hints);
    EXPECT_TRUE(doc.GetModifiedState());
    EXPECT_EQ(0, note.GetUndoMark());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ("Camp", U8(note.GetText()));
    EXPECT_EQ(2.5f, note.GetHeight());
}

TEST_F(NoteTest, NumericCoordinatesGiveXAndYInTheirOwnColumns)
{
    // Without a default format the coordinates are degrees: x the longitude, y the latitude.
    CNote note(47.25, 8.5);
    EXPECT_DOUBLE_EQ(8.5, note.GetDouble(COLUMN_X));
    EXPECT_DOUBLE_EQ(47.25, note.GetDouble(COLUMN_Y));
    EXPECT_DOUBLE_EQ(8.5, note.GetDouble(COLUMN_LONGITUDE));
    EXPECT_DOUBLE_EQ(47.25, note.GetDouble(COLUMN_LATITUDE));
    EXPECT_DOUBLE_EQ(8.5, note.GetDouble(COLUMN_EASTING));
    EXPECT_DOUBLE_EQ(47.25, note.GetDouble(COLUMN_NORTHING));
    for (int nColumn : {0, 7, 13, 28, 172})
        EXPECT_THROW(note.GetDouble(nColumn), CNotSupportedException*) << nColumn;
}

TEST_F(NoteTest, ANewerNoteIsTakenOverButNotItsElevation)
{
    CNote mine(10, 20);
    mine.m_fElevation = 55.0f;
    mine.SetModifiedTime(1000);
    CNote newer(11, 21);
    newer.SetText(nullptr, 0, _T("Moved"));
    newer.SetType(nullptr, 0, _T("Flag"));
    newer.SetRotation(nullptr, 0, 45);
    newer.m_nAlignment = 4;
    newer.m_fHeight = 3.0f;
    newer.SetImportance(nullptr, 0, 7);
    newer.m_fElevation = 999.0f;

    CCommandTransaction command(&doc, kTestCommand);
    const int nToken = command.GetToken();
    const CUndoState& state = *doc.GetUndoState();
    // 900 is older than 1000, so nothing is taken over and no undo record is made; a null note is
    // treated alike.
    newer.SetModifiedTime(900);
    EXPECT_FALSE(mine.UpdateFromNewer(&newer, &doc, nToken));
    EXPECT_TRUE(state.m_listModifiedNoteCopies.IsEmpty());
    EXPECT_FALSE(mine.UpdateFromNewer(nullptr, &doc, nToken));
    EXPECT_FALSE(doc.m_bNotesChanged);

    newer.SetModifiedTime(2000);
    // The record is made before the values are copied: the undo copy still holds latitude 10 while
    // the note moves to 11.
    EXPECT_TRUE(mine.UpdateFromNewer(&newer, &doc, nToken));
    ASSERT_EQ(1, state.m_listModifiedNoteCopies.GetCount());
    // One list points to the live note, the other holds the copy, tied to it by the same id.
    EXPECT_EQ(&mine, state.m_listModifiedNotes.GetHead());
    EXPECT_EQ(mine.GetId(), state.m_listModifiedNoteCopies.GetHead()->GetId());
    EXPECT_EQ(10.0, state.m_listModifiedNoteCopies.GetHead()->GetLatitude());
    EXPECT_EQ(kUndoMarkRecorded, mine.GetUndoMark());
    EXPECT_TRUE(doc.m_bNotesChanged);
    EXPECT_EQ("Moved", U8(mine.GetText()));
    EXPECT_EQ("Flag", U8(mine.GetType()));
    EXPECT_EQ(11.0, mine.GetLatitude());
    EXPECT_EQ(21.0, mine.GetLongitude());
    EXPECT_EQ(45.0, mine.GetRotation());
    EXPECT_EQ(4, mine.GetAlignment());
    EXPECT_EQ(3.0f, mine.GetHeight());
    EXPECT_EQ(7, mine.GetImportance());
    EXPECT_EQ(2000.0, mine.GetModifiedTime());
    // The elevation is set on both notes yet not taken over: 55 stays and 999 is ignored.
    EXPECT_EQ(55.0f, mine.GetElevation());

    // Already recorded in this command: no second record.
    newer.SetModifiedTime(3000);
    // The undo copy thus keeps the state from before the command, not the one after the first
    // update.
    EXPECT_TRUE(mine.UpdateFromNewer(&newer, &doc, nToken));
    EXPECT_EQ(1, state.m_listModifiedNoteCopies.GetCount());
    EXPECT_TRUE(reports.empty());

    // Updating a note from itself throws instead of returning false.
    EXPECT_THROW(mine.UpdateFromNewer(&mine, &doc, nToken), CInternalErrorException*);
}

TEST_F(NoteTest, HoverTextDropsTheLastLineBreak)
{
    CNote note(1, 2);
    note.SetText(nullptr, 0, _T("Camp"));
    // Without an active point the document adds nothing; with one, its block follows the
    // note's text, without the block's last line break.
    CString strBlock;
    struct Case
    {
        int mode;
        bool bActivePoint;
        std::string expected;
    } cases[] = {
        {1, false, ""},
        {2, false, "Camp"},
    };
    for (const Case& c : cases) {
        CString strText;
        note.GetHoverText(&doc, c.mode, strText);
        EXPECT_EQ(c.expected, U8(strText)) << c.mode;
    }
    doc.m_fileInfo.m_dActivePointLatitude = 1.5;
    doc.m_fileInfo.m_dActivePointLongitude = 2.5;
    // The expected text is built from the document's own answer, so the check holds whatever the
    // block says.
    doc.GetFromActivePointText(strBlock, note.GetLatitude(), note.GetLongitude(), note.GetElevation());
    std::string block = U8(strBlock);
    // The length test comes first, because size() - 2 would wrap round for a shorter string and
    // compare would throw.
    if (block.size() >= 2 && block.compare(block.size() - 2, 2, "\r\n") == 0)
        block.resize(block.size() - 2);
    CString strText;
    note.GetHoverText(&doc, 2, strText);
    EXPECT_EQ(block.empty() ? std::string("Camp") : "Camp\r\n" + block, U8(strText));
}

TEST_F(NoteTest, ViewOnlineNamesThePlaceByTheText)
{
    CNote note(1.5, 2.5);
    // Not zero, so that an address using the note's elevation would differ from the one built with
    // 0.0 below.
    note.m_fElevation = 300.0f;
    note.SetText(nullptr, 0, _T("Camp"));
    // The note's page is the document's page of its position, without elevation, named by
    // its text and with no description: both open the same addresses.
    app.m_strWebSite = _T("https://maker.example");
    // A lambda without captures can use a static vector but not an automatic one; being static, it
    // has to be emptied by hand.
    static std::vector<std::string> opened;
    opened.clear();
    const AFX_URL_OPENER previous = AfxSetUrlOpener([](LPCTSTR lpszUrl) {
        opened.push_back(U8(lpszUrl));
        return TRUE;
    });
    note.ViewOnline(&doc);
    const std::vector<std::string> fromNote = opened;
    opened.clear();
    doc.ViewWaypointOnline(1.5, 2.5, 0.0, _T("Camp"), _T(""));
    // Put back before the assertions, since a failing ASSERT leaves the function at once and the
    // test's opener would stay installed.
    AfxSetUrlOpener(previous);
    ASSERT_EQ(fromNote.size(), 1u);
    EXPECT_EQ(opened, fromNote);
}

TEST_F(NoteTest, TheShortcutMenuOffersDeletionByTheSelection)
{
    CRecordingShell shell;
    // The shell answers 4120 for whatever menu it is shown, so even the empty menu of the first
    // call routes the command.
    shell.chosenCommand = 4120;
    CNote a(1, 1), b(2, 2);
    CTypedPtrList<CPtrList, CNote*> selected;
    CNote::DoContextMenu(CPoint(5, 5), 0, selected, false);
    selected.AddTail(&a);
    // With true the menu starts with a block of cancel, two commands and a separator, giving 4 + 1
    // = 5 items.
    CNote::DoContextMenu(CPoint(5, 5), 0, selected, true);
    selected.AddTail(&b);
    CNote::DoContextMenu(CPoint(5, 5), 0, selected, false);

    ASSERT_EQ(3u, shell.menus.size());
    EXPECT_TRUE(shell.menus[0].empty());
    ASSERT_EQ(5u, shell.menus[1].size());
    EXPECT_EQ("Cancel Menu\tEsc", U8(shell.menus[1][0].strText));
    EXPECT_EQ(57643u, shell.menus[1][1].nId);
    EXPECT_EQ(57644u, shell.menus[1][2].nId);
    EXPECT_TRUE(shell.menus[1][3].bSeparator);
    EXPECT_EQ(4120u, shell.menus[1][4].nId);
    EXPECT_EQ("&Delete Note\tDelete", U8(shell.menus[1][4].strText));
    ASSERT_EQ(1u, shell.menus[2].size());
    EXPECT_EQ("&Delete Notes\tDelete", U8(shell.menus[2][0].strText));
    EXPECT_EQ((std::vector<UINT>{4120, 4120, 4120}), shell.routed);
}

// ---- GPX labels ------------------------------------------------------------------------

class NoteGPXTest : public XmlObjectTest
{
protected:
    // A style of the document's own, found by the notes' type.
    CWaypointStyle& AddDocumentStyle(LPCTSTR lpszName)
    {
        auto* pStyle = new CWaypointStyle();
        pStyle->SetName(lpszName);
        doc.m_listWaypointStyles.AddTail(pStyle);
        doc.m_fileInfo.m_bUseDocStyle = true;
        return *pStyle;
    }
    CTerraDoc doc;
};

TEST_F(NoteGPXTest, APlainNoteWithTheDefaultStyle)
{
    // No document style is added here, so the default style gives the symbol. Rotation, margin,
    // height and time are left unset and write no element.
    CNote note(45.5, -122.25);
    note.SetText(nullptr, 0, _T("Hello"));
    note.SetType(nullptr, 0, _T("Sign"));
    ASSERT_TRUE(note.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_EQ("<p><label" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n"
                  "<point lat=\"45.50000000\" lon=\"-122.25000000\"/>\r\n"
                  "<label_text>Hello</label_text>\r\n"
                  "<type>Sign</type>\r\n"
                  "<extensions>\r\n"
                  "<point_symbol" +
                  Ns(GPX_NS_PRIVATE) +
                  ">symbol</point_symbol>\r\n"
                  "</extensions>\r\n"
                  "</label>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_OVERLAY | GPX_NS_PRIVATE, mask);
}

TEST_F(NoteGPXTest, AllPartsOfAStyledNote)
{
    CWaypointStyle& marker = AddDocumentStyle(_T("Sign"));
    marker.m_nSymbolType = SYMBOL_TYPE_MARKER;
    marker.m_strBitmapSymbolUrl = _T("http://example.org/pin.png");
    CNote note(-10.125, 20.0);
    note.SetText(nullptr, 0, _T("Ford"));
    note.SetType(nullptr, 0, _T("Sign"));
    note.SetRotation(nullptr, 0, 12.345);
    note.m_nAlignment = 5;
    note.m_fHeight = 2.5f;
    // 86400 seconds after the start of 1970 is one full day, and the quarter second becomes .250.
    note.SetModifiedTime(86400.25);
    ASSERT_TRUE(note.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_EQ("<p><label" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n"
                  "<point lat=\"-10.12500000\" lon=\"20.00000000\"/>\r\n"
                  "<rotate>12.35</rotate>\r\n"
                  "<margin dx=\"2\" dy=\"0\"/>\r\n"
                  "<label_text>Ford</label_text>\r\n"
                  "<type>Sign</type>\r\n"
                  "<height>2.5</height>\r\n"
                  "<extensions>\r\n"
                  "<time" +
                  Ns(GPX_NS_MODIFIED) +
                  ">1970-01-02T00:00:00.250Z</time>\r\n"
                  "<point_symbol" +
                  Ns(GPX_NS_PRIVATE) +
                  ">marker</point_symbol>\r\n"
                  "<marker" +
                  Ns(GPX_NS_PRIVATE) +
                  " url=\"http://example.org/pin.png\"/>\r\n"
                  "</extensions>\r\n"
                  "</label>\r\n</p>",
              Xml());
}

TEST_F(NoteGPXTest, MarginsOfTheNinePlaces)
{
    // Places run row by row, three to a row: dx = (place % 3 - 1) * 2 and dy = (1 - place / 3) *
    // 2. Place 5 gives (2 - 1) * 2 = 2 and (1 - 1) * 2 = 0. Place 9 lies outside the grid and
    // writes no margin.
    const char* expected[] = {"dx=\"-2\" dy=\"2\"",  "dx=\"0\" dy=\"2\"",  "dx=\"2\" dy=\"2\"",
                              "dx=\"-2\" dy=\"0\"",  "dx=\"0\" dy=\"0\"",  "dx=\"2\" dy=\"0\"",
                              "dx=\"-2\" dy=\"-2\"", "dx=\"0\" dy=\"-2\"", "dx=\"2\" dy=\"-2\""};
    for (int nPlace = 0; nPlace <= 9; ++nPlace) {
        // A fresh parent for each place, so that the text searched holds one label only.
        IXMLDOMElementPtr p = xml->createElement(u"p");
        CNote note(1, 1);
        note.m_nAlignment = static_cast<uint8_t>(nPlace);
        ASSERT_TRUE(note.StoreGPX(xml, p, &doc, &mask, error));
        const std::string text = Xml(p);
        if (nPlace == 9)
            EXPECT_EQ(std::string::npos, text.find("margin"));
        else
            EXPECT_NE(std::string::npos, text.find(std::string("<margin ") + expected[nPlace] + "/>")) << text;
    }
}

TEST_F(NoteGPXTest, ANoteWithoutAStyleOfItsTypeUsesTheDefaultStyle)
{
    doc.m_defaultWaypointStyle.m_nSymbolType = SYMBOL_TYPE_NONE;
    CNote note(1, 1);
    note.SetType(nullptr, 0, _T("Unknown"));
    ASSERT_TRUE(note.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_NE(std::string::npos, Xml().find(">none</point_symbol>"));
}

TEST_F(NoteGPXTest, AnOutOfRangePositionIsWrittenAndFails)
{
    CNote note(91, 1);
    // The label is already under the parent when the result is false, so a caller cannot take
    // failure to mean that nothing was written.
    EXPECT_FALSE(note.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_EQ("91.000000 is not a valid latitude.", U8(error));
    EXPECT_NE(std::string::npos, Xml().find("lat=\"91.00000000\""));
}

// ---- Sorting ---------------------------------------------------------------------------

namespace {
// Builds head, one node per note, closing end node; sorts after the head and reads the
// order back; checks the list keeps exactly one closing end node.
std::vector<CNote*> SortNotes(std::vector<CNote*> notes, int nColumn)
{
    // Owns the payloads; the links only point to them, so this vector must live until the list has
    // been read.
    std::vector<std::unique_ptr<CSortNote>> payloads;
    CNoteLink* pHead = new CNoteLink();
    CNoteLink* pTail = pHead;
    for (CNote* pNote : notes) {
        payloads.push_back(std::make_unique<CSortNote>(pNote, nullptr, nColumn, 0.0, 0.0));
        pTail->m_pNext = new CNoteLink(payloads.back().get());
        pTail = pTail->m_pNext;
    }
    // A link built without a payload is an end node. It also gives an empty list a node to call
    // Sort on.
    pTail->m_pNext = new CNoteLink();
    // Sorting may change which node is first, so the result has to be hung behind the head again.
    pHead->m_pNext = pHead->m_pNext->Sort();

    std::vector<CNote*> sorted;
    CNoteLink* pNode = pHead->m_pNext;
    // The head is dropped on its own; deleting a link leaves those after it alive.
    delete pHead;
    while (!pNode->IsEnd()) {
        sorted.push_back(pNode->m_pPayload->m_pNote);
        // Read before the delete, as the link is gone afterwards.
        CNoteLink* pNext = pNode->m_pNext;
        delete pNode;
        pNode = pNext;
    }
    // The loop stops at the end node without freeing it.
    delete pNode;
    return sorted;
}
} // namespace

TEST_F(NoteTest, NotesSortByTextWithoutCaseAndByNumber)
{
    CNote d(1, 1), b(1, 1), a(1, 1), c(1, 1), e(1, 1);
    d.SetText(nullptr, 0, _T("delta"));
    b.SetText(nullptr, 0, _T("Bravo"));
    a.SetText(nullptr, 0, _T("alpha"));
    c.SetText(nullptr, 0, _T("Charlie"));
    e.SetText(nullptr, 0, _T("echo"));
    // Compared by character code, Bravo and Charlie would come before alpha; ignoring case puts
    // alpha first.
    EXPECT_EQ((std::vector<CNote*>{&a, &b, &c, &d, &e}), SortNotes({&d, &b, &a, &e, &c}, COLUMN_LABEL));

    // d and a share 30, and d stands before a in the input, so the order must be b, c, d, a.
    d.SetRotation(nullptr, 0, 30);
    b.SetRotation(nullptr, 0, 10);
    a.SetRotation(nullptr, 0, 30);
    c.SetRotation(nullptr, 0, 20);
    // Equal numbers keep their order.
    EXPECT_EQ((std::vector<CNote*>{&b, &c, &d, &a}), SortNotes({&d, &b, &a, &c}, COLUMN_ROTATION));
    EXPECT_EQ((std::vector<CNote*>{&a}), SortNotes({&a}, COLUMN_LABEL));
    EXPECT_TRUE(SortNotes({}, COLUMN_LABEL).empty());
}
