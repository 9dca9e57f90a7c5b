// The list pane of a document window in the running program: the kinds and their rows, the
// cells, the row pictures, the columns and their order, quick find, in-place editing, the
// clipboard and Select Columns.
#include "afx/AfxClipboard.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxImageList.h"
#include "afx/AfxOle.h"
#include "afx/AfxPrint.h"
#include "afx/AfxPrinter.h"
#include "afx/AfxSynthInput.h"
#include "browser/WebBrowser.h"
#include "columns/Column.h"
#include "common/DialogScript.h"
#include "common/ProgramFixture.h"
#include "controls/OleDataSourceEx.h"
#include "controls/QuickEdit.h"
#include "document/ScriptedEditDialogs.h"
#include "document/UndoState.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "lists/BaseListView.h"
#include "lists/DlgSelectColumns.h"
#include "lists/GeocacheHTMLView.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/PhotoViewerHost.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "styles/SymbolRegistry.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Namespace name of the geocache extension. FixtureGpx declares it with the prefix c on each
// c:cache element, so the names, logs and dates inside resolve to it.
const char* const kGroundspeak = "http://www.groundspeak.com/cache/1/0/1";

// A waypoint without a name (its label is a computed default), two more, an open and a closed
// route, two tracks and three caches: found, not found and archived with a found date.
std::string FixtureGpx()
{
    // The id serves twice: as the extension's id and, with GC in front, as the waypoint's name, so
    // Oak is GC11. status is put in as raw attributes and log as finished XML, so both have to be
    // well formed.
    auto cache = [](const char* name, int id, double lat, const char* status, const char* log) {
        return std::string("<wpt lat=\"") + std::to_string(lat) + "\" lon=\"8.5\"><name>GC" + std::to_string(id) +
               "</name><extensions><c:cache xmlns:c=\"" + kGroundspeak + "\" id=\"" + std::to_string(id) + "\" " +
               status + "><c:name>" + name + "</c:name><c:logs>" + log + "</c:logs></c:cache></extensions></wpt>";
    };
    // The logs differ in id and type; the date, the finder and the text are the same throughout.
    auto log = [](int id, const char* type) {
        return std::string("<c:log id=\"") + std::to_string(id) + "\"><c:date>2024-05-01T10:00:00Z</c:date><c:type>" +
               type + "</c:type><c:finder id=\"1\">me</c:finder><c:text encoded=\"False\">x</c:text></c:log>";
    };
    // Three plain waypoints, while four waypoint rows are expected later: of the route points,
    // Loop's 47.2, 8.1 is the one at a position where no plain waypoint lies. Loop ends on its
    // starting point, which makes it the closed route. Tests depend on these names, counts and
    // positions.
    return std::string("<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
                       "creator=\"Test\">") +
           "<wpt lat=\"47.1\" lon=\"8.1\"><name>Alder Lake</name><desc>by the water</desc></wpt>"
           "<wpt lat=\"47.2\" lon=\"8.2\"><name>Birch A12</name></wpt>"
           "<wpt lat=\"47.3\" lon=\"8.3\"><desc>no name</desc></wpt>"
           "<rte><name>Open way</name><rtept lat=\"47.1\" lon=\"8.1\"/><rtept lat=\"47.2\" lon=\"8.2\"/></rte>"
           "<rte><name>Loop</name><rtept lat=\"47.1\" lon=\"8.1\"/><rtept lat=\"47.2\" lon=\"8.2\"/>"
           "<rtept lat=\"47.2\" lon=\"8.1\"/><rtept lat=\"47.1\" lon=\"8.1\"/></rte>"
           "<trk><name>Morning</name><trkseg><trkpt lat=\"47.1\" lon=\"8.1\"/><trkpt lat=\"47.2\" lon=\"8.2\"/>"
           "</trkseg></trk>"
           "<trk><name>Evening</name><trkseg><trkpt lat=\"47.3\" lon=\"8.3\"/><trkpt lat=\"47.4\" lon=\"8.4\"/>"
           "</trkseg></trk>" +
           cache("Oak", 11, 47.5, "available=\"True\" archived=\"False\"", log(1, "Found it").c_str()) +
           cache("Elm", 12, 47.6, "available=\"True\" archived=\"False\"", log(2, "Didn't find it").c_str()) +
           cache("Ash", 13, 47.7, "available=\"False\" archived=\"True\"", log(3, "Found it").c_str()) + "</gpx>";
}

class ListViewTest : public ProgramTest
{
protected:
    // Order matters: the program has to run before a document can be made, and the document has to
    // exist before the text can be pasted. Events are processed in between so that windows exist
    // when they are asked for. A fatal failure in SetUp keeps the test body from running, so the
    // tests use doc, child and view unchecked.
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram(1100, 760);
        app->OnFileNew();
        AfxTestProcessEvents();
        doc = frame->GetActiveTerraDoc();
        ASSERT_NE(doc, nullptr);
        child = dynamic_cast<CQuorvelMDIChildWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(doc->PasteGPX(CString(AfxUtf8ToString(FixtureGpx())), 5971));
        AfxTestProcessEvents();
        view = child->GetBaseListView();
        ASSERT_NE(view, nullptr);
    }

    // Sets the kind on the view directly, past the menu. The numbers used here are 1 waypoints, 2
    // routes, 3 tracks, 6 photos and 7 geocaches, as the titles in the first test show.
    void Show(int nListType)
    {
        view->SetListType(nListType);
        AfxTestProcessEvents();
    }
    // The cell as the list control asks for it.
    CQuickListCellInfo Cell(int nRow, int nColumnIndex)
    {
        CQuickListCellInfo info;
        info.m_nItem = nRow;
        info.m_nSubItem = nColumnIndex;
        EXPECT_EQ(view->OnGetListItem(0, reinterpret_cast<LPARAM>(&info)), 0);
        return info;
    }
    int IndexOf(int nColumn) { return view->GetColumnSet()->GetVisibleColumnIndex(nColumn); }
    // Compares the text of column 0, the label, and returns the first match or -1. Sorting,
    // searching and editing can move rows, so the number is good only until the next such step.
    int RowOf(const CString& strLabel)
    {
        for (int nRow = 0; nRow < view->GetList().GetItemCount(); ++nRow)
            if (Cell(nRow, IndexOf(0)).m_strText == strLabel)
                return nRow;
        return -1;
    }
    // The given rows replace the earlier selection. Each also gets the focus, so the last one ends
    // up focused.
    void SelectRows(std::initializer_list<int> rows)
    {
        view->DoClearAll();
        for (int nRow : rows)
            view->GetList().SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // A notification as the list control sends it.
    void Notify(NMHDR& hdr)
    {
        hdr.hwndFrom = view->GetList().GetSafeHwnd();
        hdr.idFrom = CBaseListView::kListId;
        view->SendMessage(WM_NOTIFY, CBaseListView::kListId, reinterpret_cast<LPARAM>(&hdr));
        AfxTestProcessEvents();
    }
    int Rows() { return view->GetList().GetItemCount(); }
    // Puts the text in the box and runs the search itself, so the rows are up to date on return
    // and no waiting is needed.
    void TypeFind(const char* pszText)
    {
        view->SetDlgItemText(CBaseListView::kFindBoxId, CString(AfxUtf8ToString(pszText)));
        view->OnQuickFind();
    }

    CTerraDoc* doc = nullptr;
    CQuorvelMDIChildWnd* child = nullptr;
    CBaseListView* view = nullptr;
};

TEST_F(ListViewTest, TheListPaneShowsEachKindWithItsRowsTitleAndColumns)
{
    struct Case
    {
        UINT nCommand;
        int nListType;
        int nRows;
        const char* pszTitle;
        const char* pszFirstColumn;
    };
    // Waypoints have to be the last case: the kind box and the stored setting are checked after
    // the loop, and both must then be 1. Photos have no rows in the fixture and no expected first
    // column.
    const Case cases[] = {
        {4588, 2, 2, "Route List", "Label"},          {4589, 3, 2, "Track List", "Label"},
        {4594, 7, 3, "Geocache List", "Geocache ID"}, {4593, 6, 0, "Photo List", nullptr},
        {4587, 1, 4, "Waypoint List", "Label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTitle);
        // The menu command goes through the frame, as a user's choice does.
        child->SendMessage(WM_COMMAND, c.nCommand, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(view->GetListType(), c.nListType);
        EXPECT_EQ(view->GetList().GetItemCount(), c.nRows);
        EXPECT_EQ(AfxStringToUtf8(view->GetViewTitle()), c.pszTitle);
        CHeaderCtrl* pHeader = view->GetList().GetHeaderCtrl();
        ASSERT_NE(pHeader, nullptr);
        EXPECT_EQ(pHeader->GetItemCount(), view->GetColumnSet()->GetVisibleCount());
        if (c.pszFirstColumn)
            EXPECT_EQ(
                AfxStringToUtf8(CColumn::GetColumnTitle(view->GetColumnSet()->GetVisibleColumnId(0), c.nListType)),
                c.pszFirstColumn);
    }
    // The kind box names the list shown, and its choice is what a new window shows.
    auto* pBox = DYNAMIC_DOWNCAST(CComboBox, view->GetDlgItem(CBaseListView::kKindBoxId));
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->GetItemData(pBox->GetCurSel()), 1u);
    EXPECT_EQ(GetSettingInt(_T("Initial View"), _T("List View"), 0), 1);
    // A kind without rows says so.
    Show(6);
    // Row 0 does not exist here, and asking for it must give an empty text instead of reaching
    // past the end of the photos.
    CQuickListCellInfo cell = Cell(0, 0);
    EXPECT_TRUE(cell.m_strText.IsEmpty());
}

TEST_F(ListViewTest, WaypointCellsMarkDefaultsTheSortColumnMatchesAndTheActivePoint)
{
    Show(1);
    // A cell without a stored text shows what the waypoint computes for it, in italics.
    const int nGPSName = IndexOf(3);
    ASSERT_GE(nGPSName, 0);
    for (int nRow = 0; nRow < Rows(); ++nRow) {
        CWaypoint* pWaypoint = doc->WaypointGetInFilteredArray(nRow);
        // GetRawStr yields the stored text and GetStr the one computed when nothing is stored.
        // Italic and the choice of text both hang on whether the raw text is empty, so the check
        // holds for rows of either sort.
        CString strRaw, strShown;
        pWaypoint->GetRawStr(doc, 3, strRaw, 0, 0, true);
        pWaypoint->GetStr(doc, 3, strShown, 0, 0, true);
        const CQuickListCellInfo cell = Cell(nRow, nGPSName);
        EXPECT_EQ(cell.m_bItalic, strRaw.IsEmpty());
        EXPECT_EQ(cell.m_strText, strRaw.IsEmpty() ? strShown : strRaw);
    }
    const int nAlder = RowOf(_T("Alder Lake"));
    ASSERT_GE(nAlder, 0);
    EXPECT_FALSE(Cell(nAlder, IndexOf(0)).m_bItalic);
    EXPECT_EQ(Cell(nAlder, IndexOf(0)).m_nImage, -1);
    EXPECT_TRUE(Cell(nAlder, IndexOf(0)).m_bEditable);

    // The sort column's cells are grey; the others keep the list's colour.
    doc->WaypointSetSortColumn(2);
    view->InvalidateList();
    EXPECT_EQ(Cell(0, IndexOf(2)).m_clrBack, 0xF2F2F2u);
    EXPECT_EQ(Cell(0, IndexOf(0)).m_clrBack, kQuickListColorNotSet);

    // The active point's waypoint shows picture 0 in the first list column.
    CWaypoint* pAlder = doc->WaypointGetInFilteredArray(RowOf(_T("Alder Lake")));
    doc->SetActivePoint(pAlder->GetLatitude(), pAlder->GetLongitude(), 0, __FILE__, __LINE__);
    AfxTestProcessEvents();
    EXPECT_EQ(Cell(RowOf(_T("Alder Lake")), 0).m_nImage, 0);
    EXPECT_NE(Cell(RowOf(_T("Birch A12")), 0).m_nImage, 0);

    // A search in force makes the matching cells bold.
    TypeFind("lake");
    ASSERT_EQ(view->GetList().GetItemCount(), 1);
    EXPECT_TRUE(Cell(0, IndexOf(0)).m_bBold);
    EXPECT_FALSE(Cell(0, IndexOf(1)).m_bBold);

    // Texts with line breaks show on one line; the tip keeps them.
    CQuickListCellInfo info;
    // Carriage return, line feed and tab each become one blank, so the line break between a and b
    // turns into two blanks and the tab between b and c into one.
    CBaseListView::SetCellText(&info, _T("a\r\nb\tc"));
    EXPECT_EQ(AfxStringToUtf8(info.m_strText), "a  b c");
    EXPECT_EQ(AfxStringToUtf8(info.m_strTooltip), "a\r\nb\tc");
}

TEST_F(ListViewTest, GeocacheRowsAreColouredByStateAndTheSortColumnWins)
{
    Show(7);
    // Looks up by the cache's own name, because the first column of this list shows the geocache
    // ID.
    auto rowOf = [&](const char* pszName) {
        for (int nRow = 0; nRow < view->GetList().GetItemCount(); ++nRow)
            if (AfxStringToUtf8(doc->GeocacheGetInFilteredArray(nRow)->m_strName) == pszName)
                return nRow;
        return -1;
    };
    const int nName = IndexOf(99);
    ASSERT_GE(nName, 0);
    // The dates are set on the objects themselves, so the colours do not depend on how the logs
    // were read. Ash keeps its archived state from the fixture and gets a found date as well,
    // which sets up the conflict between the two colours.
    doc->GeocacheGetInFilteredArray(rowOf("Oak"))->m_dFoundDate = 45000;
    doc->GeocacheGetInFilteredArray(rowOf("Elm"))->m_dDNFDate = 45001;
    doc->GeocacheGetInFilteredArray(rowOf("Ash"))->m_dFoundDate = 45002;
    // Sorting by column 98 leaves the name in column 99 free to show the state colour; the sort
    // column's grey would cover it.
    doc->GeocacheSetSortColumn(98);
    view->InvalidateList();
    // COLORREF values have red in the lowest byte: 0x00FF00 is green, 0x6868FF a light red and
    // 0x0000FF pure red.
    EXPECT_EQ(Cell(rowOf("Oak"), nName).m_clrBack, 0x00FF00u);
    EXPECT_EQ(Cell(rowOf("Elm"), nName).m_clrBack, 0x6868FFu);
    // Archived comes before found.
    EXPECT_EQ(Cell(rowOf("Ash"), nName).m_clrBack, 0x0000FFu);
    EXPECT_EQ(Cell(rowOf("Ash"), IndexOf(98)).m_clrBack, 0xF2F2F2u);
    // The type picture in the first column, after the ten cache pictures.
    EXPECT_EQ(Cell(rowOf("Oak"), 0).m_nImage, 4 + doc->GeocacheGetInFilteredArray(rowOf("Oak"))->GetCacheType());
}

TEST_F(ListViewTest, RowPicturesBelongToTheKindAndTheBorrowedListIsNeverFreed)
{
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    ASSERT_NE(pRegistry, nullptr);
    Show(7);
    // Geocaches use a list of their own with ten pictures more than the registry's. Waypoints
    // borrow the registry's list itself, so switching away from them must not destroy it, and
    // routes have no row pictures.
    CImageList* pCaches = view->GetRowImageList();
    ASSERT_NE(pCaches, nullptr);
    EXPECT_NE(pCaches, pRegistry->GetImageList());
    EXPECT_EQ(pCaches->GetImageCount(), 10 + pRegistry->GetImageList()->GetImageCount());
    EXPECT_EQ(view->GetList().GetImageList(LVSIL_SMALL), pCaches);

    Show(1);
    EXPECT_EQ(view->GetRowImageList(), pRegistry->GetImageList());
    EXPECT_EQ(view->GetList().GetImageList(LVSIL_SMALL), pRegistry->GetImageList());
    Show(2);
    // Leaving the waypoints left the registry's pictures in place.
    EXPECT_GT(pRegistry->GetImageList()->GetImageCount(), 0);
    EXPECT_EQ(view->GetRowImageList(), nullptr);
    // pCaches may no longer exist at this point, so it is compared as an address and not used.
    EXPECT_NE(view->GetList().GetImageList(LVSIL_SMALL), pCaches);
}

TEST_F(ListViewTest, ResettingTheListKeepsTheSelectionOnlyWhenAsked)
{
    Show(1);
    SelectRows({0, 2});
    // The request holds for one reset: the first InvalidateList keeps both rows and clears the
    // flag, the second drops the selection.
    view->SetKeepSelection();
    view->InvalidateList();
    EXPECT_EQ(view->GetList().GetSelectedCount(), 2u);
    EXPECT_FALSE(view->IsKeepSelection());
    view->InvalidateList();
    EXPECT_EQ(view->GetList().GetSelectedCount(), 0u);
}

TEST_F(ListViewTest, QuickFindSearchesFromTheThirdLetterNarrowsAndShowsAllAgain)
{
    Show(1);
    const int nAll = doc->WaypointGetCount();
    // Two letters are below the limit, so the full list stays; the third letter starts the search
    // and leaves Birch A12.
    TypeFind("bi");
    EXPECT_EQ(Rows(), nAll);
    TypeFind("bir");
    EXPECT_EQ(view->GetList().GetItemCount(), 1);
    EXPECT_EQ(AfxStringToUtf8(view->GetPreviousFindText()), "bir");
    // Letters match where a word starts only; digits anywhere.
    TypeFind("ake");
    EXPECT_EQ(view->GetList().GetItemCount(), 0);
    TypeFind("a12");
    EXPECT_EQ(view->GetList().GetItemCount(), 1);
    // Back to two letters keeps the last result; empty shows everything.
    TypeFind("a1");
    EXPECT_EQ(view->GetList().GetItemCount(), 1);
    TypeFind("");
    EXPECT_EQ(Rows(), nAll);
    EXPECT_TRUE(view->GetPreviousFindText().IsEmpty());

    // Switching to a kind whose rows were narrowed shows the hint, which is never searched.
    TypeFind("alder");
    Show(2);
    Show(1);
    EXPECT_EQ(AfxStringToUtf8(view->GetFindText()), "<Showing prior search results>");
    view->OnQuickFind();
    EXPECT_EQ(view->GetList().GetItemCount(), 1);
    // Clear shows every row; with everything shown and nothing searched it hides again.
    view->OnClearQuickFind();
    EXPECT_EQ(Rows(), nAll);
    EXPECT_TRUE(view->GetFindText().IsEmpty());
}

TEST_F(ListViewTest, ClickingAHeaderSortsAndAgainReversesTheRows)
{
    Show(1);
    // iSubItem is the index of the visible column, while GetWaypointSortColumn answers with the
    // column's id. The same structure is sent twice; the second click finds the column already
    // sorted and turns the rows round.
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iSubItem = IndexOf(0);
    Notify(nm.hdr);
    const CString strFirst = Cell(0, IndexOf(0)).m_strText;
    Notify(nm.hdr);
    // Cell shows the current order, so the first row had to be saved before the second click. If
    // the rows are reversed, that label now stands at the bottom and another one at the top.
    const CString strReversedLast = Cell(Rows() - 1, IndexOf(0)).m_strText;
    EXPECT_EQ(doc->GetWaypointSortColumn(), 0);
    EXPECT_EQ(strFirst, strReversedLast);
    EXPECT_NE(Cell(0, IndexOf(0)).m_strText, strFirst);
}

TEST_F(ListViewTest, TheColumnOrderIsStoredAndOnlyAPermutationOfTheColumnsIsApplied)
{
    Show(1);
    CHeaderCtrl* pHeader = view->GetList().GetHeaderCtrl();
    const int n = pHeader->GetItemCount();
    ASSERT_GE(n, 3);
    std::vector<int> order(static_cast<size_t>(n));
    // Each entry is the column index shown at that position. For three columns the reversed order
    // is 2, 1, 0, which cannot be mistaken for the default 0, 1, 2.
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = n - 1 - i;
    pHeader->SetOrderArray(n, order.data());
    view->OnSaveColumnOrder();
    // Leaving the kind and coming back sets the columns up again, so the order read afterwards has
    // to come from the stored one. The header is fetched anew for the same reason.
    Show(2);
    Show(1);
    std::vector<int> restored(static_cast<size_t>(n));
    pHeader = view->GetList().GetHeaderCtrl();
    pHeader->GetOrderArray(restored.data(), n);
    EXPECT_EQ(restored, order);
    EXPECT_EQ(view->GetColumnIdAtPosition(0), view->GetColumnSet()->GetVisibleColumnId(n - 1));
    EXPECT_EQ(view->GetColumnPosition(view->GetColumnSet()->GetVisibleColumnId(0)), n - 1);

    // An order with a repeated column, or of another length, is left alone.
    std::vector<int> repeated(static_cast<size_t>(n), 0);
    std::vector<int> shorter(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; ++i)
        shorter[static_cast<size_t>(i)] = i;
    for (const std::vector<int>& stored : {repeated, shorter}) {
        std::vector<BYTE> bytes;
        // The setting is binary, four bytes per column with the lowest first, so the index 1 is
        // written as the bytes 1, 0, 0, 0.
        for (int v : stored)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<BYTE>((v >> shift) & 0xFF));
        GetPreferenceProfile()->WriteProfileBinary(_T("Column Order"), _T("Waypoint"), bytes.data(),
                                                   static_cast<UINT>(bytes.size()));
        view->UpdateColumns();
        std::vector<int> now(static_cast<size_t>(n));
        view->GetList().GetHeaderCtrl()->GetOrderArray(now.data(), n);
        // With the stored order refused, the columns stand in their plain order 0, 1, 2 and so on,
        // and not in the reversed one saved earlier.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(now[static_cast<size_t>(i)], i);
    }
}

TEST(ColumnOrderAfterChoiceTest, KeptColumnsKeepTheirArrangementAndNewOnesFollow)
{
    struct Case
    {
        // displayed holds column ids from left to right, shown the ids chosen in the order of the
        // set, and order gives for each position an index into shown. In the first case 32 is at
        // index 2 of shown, 0 at index 0 and 1 at index 1, hence 2, 0, 1.
        std::vector<int> displayed;
        std::vector<int> shown;
        std::vector<int> order;
    };
    // The last case mixes both rules: 7 and 3 keep their arrangement as indexes 2 and 1, then the
    // new columns 0 and 9 follow as indexes 0 and 3.
    const Case cases[] = {
        {{32, 0, 1}, {0, 1, 32}, {2, 0, 1}},       // unchanged
        {{32, 0, 1}, {0, 1, 2, 32}, {3, 0, 1, 2}}, // one more column goes to the right end
        {{32, 0, 1}, {0, 32}, {1, 0}},             // a hidden one drops out
        {{}, {0, 1}, {0, 1}},                      // nothing shown before
        {{7, 3}, {0, 3, 7, 9}, {2, 1, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnOrderAfterChoice(c.displayed, c.shown), c.order);
}

TEST_F(ListViewTest, AResizedColumnKeepsItsWidthAndAutoFitStaysWithinLimits)
{
    Show(1);
    const int nLabel = IndexOf(0);
    // The width is set on the control first, because the end-of-drag notification sent below
    // carries none: its pitem is null. The view has to read the width from the control and store
    // it in the column set under the column's id.
    view->GetList().SetColumnWidth(nLabel, 137);
    NMHEADER nm{};
    nm.hdr.code = HDN_ENDTRACKW;
    nm.iItem = nLabel;
    Notify(nm.hdr);
    EXPECT_EQ(view->GetColumnSet()->GetColumnWidth(0), 137);

    view->DoAutoFitColumns();
    CColumn* pSet = view->GetColumnSet();
    // GetVisibleColumnId answers kNoColumn past the last visible column, which ends the loop. A
    // width outside 10 to 900 in the control is stored as the nearer limit, so 5 would be kept as
    // 10.
    for (int i = 0; pSet->GetVisibleColumnId(i) != CBaseListView::kNoColumn; ++i) {
        const int nWidth = pSet->GetColumnWidth(pSet->GetVisibleColumnId(i));
        EXPECT_GE(nWidth, 10);
        EXPECT_LE(nWidth, 900);
        EXPECT_EQ(nWidth, std::clamp(view->GetList().GetColumnWidth(i), 10, 900));
    }
}

TEST_F(ListViewTest, F2EditsTheSelectedRowsAndTabMovesOnUndoBringsTheTextBack)
{
    Show(1);
    const int nRow = RowOf(_T("Birch A12"));
    ASSERT_GE(nRow, 0);
    SelectRows({nRow});
    CWaypoint* pBirch = doc->WaypointGetInFilteredArray(nRow);
    // Reads the stored label anew at each call, so the same lambda serves after the edit and after
    // the undo.
    auto label = [&] {
        CString strText;
        pBirch->GetRawStr(doc, 0, strText, 0, 0, true);
        return AfxStringToUtf8(strText);
    };
    CQuickEdit* pEdit = view->GetList().EditSubItem(nRow, IndexOf(0));
    ASSERT_NE(pEdit, nullptr);
    pEdit->SetWindowText(_T("Birch Hill"));
    // Tab commits the text and opens an editor on the next column. pEdit is not used after this,
    // since the editor it points to may be gone.
    pEdit->SendMessage(WM_CHAR, VK_TAB, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(label(), "Birch Hill");
    // The row stays selected and the editor opened on the next editable column.
    EXPECT_EQ(view->GetList().GetSelectedCount(), 1u);
    CQuickEdit* pNext = view->GetList().GetEditControl();
    ASSERT_NE(pNext, nullptr);
    // Display position and visible index can differ once columns are rearranged, so the id at
    // position 1 is turned into an index before the comparison.
    EXPECT_EQ(view->GetList().GetNavigationColumn(), IndexOf(view->GetColumnIdAtPosition(1)));
    // Escape changes nothing.
    pNext->SetWindowText(_T("ignored"));
    pNext->SendMessage(WM_CHAR, VK_ESCAPE, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(view->GetList().GetEditControl(), nullptr);
    CString strType;
    pBirch->GetRawStr(doc, view->GetColumnIdAtPosition(1), strType, 0, 0, true);
    EXPECT_NE(AfxStringToUtf8(strType), "ignored");

    // Escape added no undo step, so a single undo reaches the renaming.
    doc->OnUndo();
    AfxTestProcessEvents();
    EXPECT_EQ(label(), "Birch A12");
}

TEST_F(ListViewTest, CopyPutsTheSelectionOnTheClipboardAsGpxAndPasteAddsIt)
{
    Show(1);
    SelectRows({RowOf(_T("Alder Lake"))});
    view->DoCopy();
    const UINT nGPX = RegisterClipboardFormat(_T("GPX"));
    ASSERT_TRUE(IsClipboardFormatAvailable(nGPX));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle belongs to the clipboard: it is locked for reading, not freed, and not used after
    // CloseClipboard.
    auto hData = static_cast<HGLOBAL>(GetClipboardData(nGPX));
    ASSERT_NE(hData, nullptr);
    const SIZE_T nBytes = GlobalSize(hData);
    const auto* pBytes = static_cast<const BYTE*>(GlobalLock(hData));
    std::u16string text;
    // Puts the 16-bit units together by hand, low byte first; a single byte left over at the end
    // would be ignored.
    for (SIZE_T i = 0; i + 1 < nBytes; i += 2)
        text.push_back(static_cast<char16_t>(pBytes[i] | pBytes[i + 1] << 8));
    GlobalUnlock(hData);
    CloseClipboard();
    // UTF-16 with one 16-bit zero at the end, lines joined by CR LF.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), u'\0');
    // The conversion from c_str stops at the first zero, so the terminator checked above does not
    // get into gpx.
    const std::string gpx = AfxStringToUtf8(CString(text.c_str()));
    EXPECT_NE(gpx.find("<gpx"), std::string::npos);
    EXPECT_NE(gpx.find("Alder Lake"), std::string::npos);
    EXPECT_EQ(gpx.find("Birch"), std::string::npos);
    EXPECT_NE(gpx.find("\r\n"), std::string::npos);

    // Cut takes the copied rows away; Paste brings them back as one step.
    const int nBefore = doc->WaypointGetCount();
    view->DoCut();
    AfxTestProcessEvents();
    EXPECT_EQ(doc->WaypointGetCount(), nBefore - 1);
    view->OnPaste();
    AfxTestProcessEvents();
    EXPECT_EQ(doc->WaypointGetCount(), nBefore);
    EXPECT_GE(RowOf(_T("Alder Lake")), 0);
}

TEST_F(ListViewTest, TheStatusTextCountsTheSelectionAndSumsRouteLengths)
{
    Show(2);
    view->GetList().SetFocus();
    AfxTestProcessEvents();
    SelectRows({0});
    // The text is brought up to date explicitly after SelectRows. After DoSelectAll and DoClearAll
    // it is read without that call, so those two have to leave it current.
    view->UpdateSelectionStatus();
    // rfind with position 0 tests for a prefix, since the distance that follows is not checked.
    // The noun follows the number: 1 Route, but 2 Routes and 0 Routes.
    EXPECT_EQ(AfxStringToUtf8(view->GetStatusText()).rfind("1 Route Selected Total Distance: ", 0), 0u)
        << AfxStringToUtf8(view->GetStatusText());
    view->DoSelectAll();
    EXPECT_EQ(AfxStringToUtf8(view->GetStatusText()).rfind("2 Routes Selected", 0), 0u);
    view->DoClearAll();
    EXPECT_EQ(AfxStringToUtf8(view->GetStatusText()), "0 Routes Selected");
}

// What a command's update handler leaves its item.
struct EnabledState : CCmdUI
{
    // Keeps the last answer of the handler. bEnabled starts as FALSE, so a command that no handler
    // answers also looks disabled; m_bEnableChanged tells the two cases apart, as the test of Copy
    // CSV does.
    void Enable(BOOL bOn) override
    {
        bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    BOOL bEnabled = FALSE;
};

// A receiver that can be sent waypoints but not tracks, from the model table.
int ModelSendingWaypointsOnly()
{
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i)
        if (GPSModelTable::HasCapability(i, GPS_CAN_SEND_WAYPOINTS) &&
            !GPSModelTable::HasCapability(i, GPS_CAN_SEND_TRACKS))
            return i;
    return -1;
}

TEST_F(ListViewTest, SendSelectedToGPSNeedsASelectionAndWhatTheReceiverCanTake)
{
    const int nModel = ModelSendingWaypointsOnly();
    ASSERT_GE(nModel, 0);
    CGPSReceiver waypointsOnly(nModel);
    struct Case
    {
        const char* what;
        int nListType;
        bool bSelect;
        CGPSReceiver* pReceiver;
        bool bEnabled;
    };
    const Case cases[] = {
        {"waypoints, no receiver", 1, true, nullptr, true},
        {"waypoints, nothing selected", 1, false, nullptr, false},
        {"waypoints to a receiver that takes them", 1, true, &waypointsOnly, true},
        {"routes, no receiver", 2, true, nullptr, true},
        {"tracks to a receiver that takes none", 3, true, &waypointsOnly, false},
        {"geocaches ask nothing of the receiver", 7, true, &waypointsOnly, true},
        {"geocaches, nothing selected", 7, false, nullptr, false},
        {"photos are never sent", 6, true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The receiver is set before the kind is shown and the state asked for, and the previous
        // one is put back straight after. waypointsOnly lives on the stack of this test, so it
        // must not stay current beyond it.
        CGPSReceiver* pPrevious = SetCurrentGPSReceiver(c.pReceiver);
        Show(c.nListType);
        view->DoClearAll();
        // Photos have no rows in this fixture, so nothing can be selected for them and the
        // selection step is skipped.
        if (c.bSelect && Rows() > 0)
            SelectRows({0});
        EnabledState state;
        state.m_nID = 4059;
        // Asks for the state of the command without running it; the answer arrives in state
        // through Enable.
        static_cast<CCmdTarget*>(view)->OnCmdMsg(4059, CN_UPDATE_COMMAND_UI, &state, nullptr);
        SetCurrentGPSReceiver(pPrevious);
        EXPECT_EQ(state.bEnabled != FALSE, c.bEnabled);
    }
}

// A viewer that records the photos it is asked to show.
std::vector<int64_t>& ShownPhotos()
{
    static std::vector<int64_t> shown;
    return shown;
}

class CRecordingViewer : public CPhotoViewerHost
{
public:
    // Makes a real window that is not shown, because the style is WS_POPUP without WS_VISIBLE. The
    // parent may be null.
    BOOL Create(CWnd* pParent) override
    {
        return m_window.CreateEx(0, nullptr, _T("viewer"), WS_POPUP, 0, 0, 10, 10,
                                 pParent ? pParent->GetSafeHwnd() : nullptr, nullptr);
    }
    void SetPhoto(CTerraDoc*, int64_t nPhotoId) override { ShownPhotos().push_back(nPhotoId); }
    CWnd* GetWindow() override { return &m_window; }

private:
    CWnd m_window;
};

std::unique_ptr<CPhotoViewerHost> MakeRecordingViewer()
{
    return std::make_unique<CRecordingViewer>();
}

// Adds three photos to the common fixture: photos[0] has a location, photos[1] has none and
// photos[2] has unsaved changes. The tests pick them by these indexes.
class PhotoListTest : public ListViewTest
{
protected:
    void SetUp() override
    {
        ListViewTest::SetUp();
        // The factory is replaced before the photos are added, so no step after this can open the
        // real viewer. TearDown puts the previous one back.
        m_previousFactory = SetPhotoViewerFactory(MakeRecordingViewer);
        ShownPhotos().clear();
        // The photos are added under one transaction, whose token PhotoAdd takes; it ends with the
        // scope, after the last photo.
        CCommandTransaction command(doc, kCommandOpenGPXFile);
        for (const char* name : {"/located.jpg", "/nowhere.jpg", "/edited.jpg"}) {
            auto* pPhoto = new CPhoto(CString((m_folder + name).c_str()));
            // All three get the same coordinates. For nowhere.jpg, m_bHasLocation alone says that
            // they do not count.
            pPhoto->m_dLatitude = pPhoto->m_dCameraLatitude = 47.2;
            pPhoto->m_dLongitude = pPhoto->m_dCameraLongitude = 8.2;
            pPhoto->m_bHasLocation = std::string(name) != "/nowhere.jpg";
            if (std::string(name) == "/edited.jpg")
                pPhoto->m_nChanged = 1;
            // The document gets the pointer. The vector keeps it for comparing, and nothing in
            // this fixture deletes it.
            doc->PhotoAdd(__LINE__, pPhoto, command.GetToken());
            photos.push_back(pPhoto);
        }
    }
    void TearDown() override
    {
        SetPhotoViewerFactory(m_previousFactory);
        ListViewTest::TearDown();
    }
    // Compares pointers, so the photo is found whatever the sorting; -1 means that it is not among
    // the rows shown.
    int RowOfPhoto(const CPhoto* pPhoto)
    {
        for (int nRow = 0; nRow < doc->PhotoGetFilteredCount(); ++nRow)
            if (doc->PhotoGetInFilteredArray(nRow) == pPhoto)
                return nRow;
        return -1;
    }

    std::string m_folder = AfxTestFreshFolder("photolist");
    std::vector<CPhoto*> photos;

private:
    PhotoViewerFactory m_previousFactory = nullptr;
};

TEST_F(PhotoListTest, RowsWithoutALocationAreRedAndUnsavedChangesYellowOverTheSortColumn)
{
    Show(6);
    ASSERT_EQ(Rows(), 3);
    const int nSortIndex = IndexOf(doc->GetPhotoSortColumn());
    ASSERT_GE(nSortIndex, 0);
    // One cell in the sort column and one outside it are needed. Index 1 serves as the other when
    // the sort column stands at 0, otherwise index 0 does.
    const int nOtherIndex = nSortIndex == 0 ? 1 : 0;
    struct Case
    {
        const char* what;
        CPhoto* pPhoto;
        COLORREF clrSortBack;
        COLORREF clrOtherBack;
        COLORREF clrText;
    };
    // An unsaved change wins over the sort column's grey in both cells, while a missing location
    // changes the text colour and leaves the backgrounds alone. Red is the lowest byte, so
    // 0x00EAFF is yellow and 0x0000FF red.
    const Case cases[] = {
        {"located", photos[0], 0xF2F2F2, kQuickListColorNotSet, kQuickListColorNotSet},
        {"without a location", photos[1], 0xF2F2F2, kQuickListColorNotSet, 0x0000FF},
        {"with unsaved changes", photos[2], 0x00EAFF, 0x00EAFF, kQuickListColorNotSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nRow = RowOfPhoto(c.pPhoto);
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(Cell(nRow, nSortIndex).m_clrBack, c.clrSortBack);
        EXPECT_EQ(Cell(nRow, nOtherIndex).m_clrBack, c.clrOtherBack);
        EXPECT_EQ(Cell(nRow, nOtherIndex).m_clrText, c.clrText);
    }
}

TEST_F(PhotoListTest, ARowChangeShowsThePhotoOnlyWhileTheViewerIsOnViewInPhotoViewerAlways)
{
    Show(6);
    const int nRow = RowOfPhoto(photos[1]);
    // The notification is made by hand and does not itself select the row, so the photo has to be
    // found from iItem. uChanged and uNewState describe it as a row that has just become selected
    // and focused.
    NMLISTVIEW change{};
    change.hdr.code = LVN_ITEMCHANGED;
    change.iItem = nRow;
    change.uNewState = LVIS_SELECTED | LVIS_FOCUSED;
    change.uChanged = LVIF_STATE;

    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0);
    Notify(change.hdr);
    EXPECT_TRUE(ShownPhotos().empty()) << "the viewer is off";
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 1);
    Notify(change.hdr);
    EXPECT_EQ(ShownPhotos(), std::vector<int64_t>{photos[1]->GetId()});

    // With the viewer switched off again, selecting the row shows nothing, so the one entry
    // expected below comes from the command.
    ShownPhotos().clear();
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0);
    SelectRows({RowOfPhoto(photos[2])});
    view->SendMessage(WM_COMMAND, 4142, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(ShownPhotos(), std::vector<int64_t>{photos[2]->GetId()}) << "View in Photo Viewer";
}

TEST_F(ListViewTest, SelectingGivenObjectsSelectsExactlyThose)
{
    Show(3);
    CTrackList one;
    one.AddTail(doc->GetTrackInFilteredArray(1));
    view->SelectTracks(&one);
    EXPECT_EQ(view->GetList().GetSelectedCount(), 1u);
    EXPECT_EQ(view->GetFirstSelectedTrack(), doc->GetTrackInFilteredArray(1));
    // No mark may stay on the track after it has been selected; a later test checks the same for
    // each track after each call.
    EXPECT_FALSE(doc->GetTrackInFilteredArray(1)->IsMarked());
    // An empty list clears the selection instead of leaving the earlier one.
    CTrackList none;
    view->SelectTracks(&none);
    EXPECT_EQ(view->GetList().GetSelectedCount(), 0u);

    // The frame shows the first kind it is given and selects its objects there.
    CWaypointList waypoints;
    waypoints.AddTail(doc->WaypointGetInFilteredArray(0));
    // The view still shows tracks at this point, so the call has to switch the kind as well as
    // select the waypoint. The null lists stand for kinds with nothing to show.
    child->ViewInList(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, TRUE);
    AfxTestProcessEvents();
    EXPECT_EQ(view->GetListType(), 1);
    EXPECT_EQ(view->GetList().GetSelectedCount(), 1u);
}

TEST_F(ListViewTest, ClicksOnTwoRowsAreNoDoubleClickButTheListsDoubleClickShowsTheMap)
{
    Show(3);
    child->ActivateListPane();
    AfxTestProcessEvents();
    // The row is selected before the click is reported, because the notification alone does not
    // select it.
    auto notify = [&](UINT nCode, int nRow) {
        NMITEMACTIVATE click{};
        click.hdr.code = nCode;
        click.iItem = nRow;
        SelectRows({nRow});
        Notify(click.hdr);
    };
    notify(NM_CLICK, 0);
    // Two single clicks in quick succession on different rows must not add up to a double click,
    // which would bring the map forward.
    notify(NM_CLICK, 1);
    EXPECT_EQ(child->GetActiveView(), view);
    // The track is shown on the map, which comes forward.
    notify(NM_DBLCLK, 1);
    EXPECT_EQ(child->GetActiveView(), child->GetMapView());
}

// A key pressed and released as the user would, to the window with the focus.
void PressKeys(std::initializer_list<WORD> keys, bool bUp)
{
    for (WORD wVk : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof(input));
    }
    AfxTestProcessEvents();
}

void PressKey(WORD wVk)
{
    PressKeys({wVk}, false);
    PressKeys({wVk}, true);
}

// A double click of the list on a row, with the modifier held down (0: none).
void DoubleClickRow(CBaseListView* pView, int nRow, WORD wModifier)
{
    // The modifier goes in through the keyboard, because the notification below leaves its key
    // flags at zero and the handler has to find the key in the keyboard state. It is released at
    // the end so that it does not affect later steps. The row is not selected here; callers do
    // that first.
    if (wModifier)
        PressKeys({wModifier}, false);
    NMITEMACTIVATE click{};
    click.hdr.code = NM_DBLCLK;
    click.hdr.hwndFrom = pView->GetList().GetSafeHwnd();
    click.hdr.idFrom = CBaseListView::kListId;
    click.iItem = nRow;
    pView->SendMessage(WM_NOTIFY, CBaseListView::kListId, reinterpret_cast<LPARAM>(&click));
    AfxTestProcessEvents();
    if (wModifier)
        PressKeys({wModifier}, true);
}

// Select Columns run as a user would, through its own window.
class CScriptedSelectColumns : public CDlgSelectColumns
{
public:
    using CDlgSelectColumns::CDlgSelectColumns;

protected:
    BOOL OnInitDialog() override
    {
        // The script presses buttons and reads the list, so it may start only after the base class
        // has set the controls up. SetDialogScript has to be called before the dialog opens.
        const BOOL bResult = CDlgSelectColumns::OnInitDialog();
        StartDialogScript(*this);
        return bResult;
    }
};

// Sends the dialog the message that a clicked button sends its parent. If there is no such button
// the handle is zero and the message goes out all the same.
void Press(CWnd& dlg, int nId)
{
    CWnd* pButton = dlg.GetDlgItem(nId);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), LPARAM(pButton ? pButton->GetSafeHwnd() : nullptr));
}

TEST_F(ListViewTest, SelectColumnsFoldsTheCoordinatesAndAppliesAllNoneAndCancel)
{
    Show(1);
    CColumn* pSet = view->GetColumnSet();
    // This dialog is built but not opened; it shows which columns get a row. Column 23 has one,
    // while 24 to 30 are folded into it and must be absent from the ids.
    CScriptedSelectColumns probe(pSet, doc, view);
    const std::vector<int>& ids = probe.GetRowIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 23), ids.end());
    for (int nFolded = 24; nFolded <= 30; ++nFolded)
        EXPECT_EQ(std::find(ids.begin(), ids.end(), nFolded), ids.end()) << nFolded;

    const int nShownBefore = pSet->GetVisibleCount();
    // The script has to be set before SelectColumns, since the dialog is modal and returns once
    // the script has closed it. Control 2086 is All and 2088 is None. Cancel after All must leave
    // the count as it was.
    SetDialogScript([](CWnd& w) {
        Press(w, 2086);
        Press(w, IDCANCEL);
    });
    // The runner makes SelectColumns open the scripted dialog. It stays in force for the three
    // rounds of this test and is taken out at its end, so later tests are not affected.
    SetSelectColumnsRunner([](CColumn* pColumns, CTerraDoc* pDocument, CWnd* pParent) {
        CScriptedSelectColumns dlg(pColumns, pDocument, pParent);
        return dlg.DoModal();
    });
    view->SelectColumns();
    EXPECT_EQ(pSet->GetVisibleCount(), nShownBefore);

    // None, then OK: the first offered column stays.
    SetDialogScript([](CWnd& w) {
        Press(w, 2088);
        Press(w, IDOK);
    });
    view->SelectColumns();
    AfxTestProcessEvents();
    EXPECT_EQ(pSet->GetVisibleCount(), 1);
    EXPECT_EQ(pSet->GetVisibleColumnId(0), pSet->GetColumnIdAt(0));
    EXPECT_EQ(view->GetList().GetHeaderCtrl()->GetItemCount(), 1);

    // All, then OK: every offered column, the coordinates as the format has them.
    SetDialogScript([](CWnd& w) {
        Press(w, 2086);
        Press(w, IDOK);
    });
    view->SelectColumns();
    AfxTestProcessEvents();
    EXPECT_GT(pSet->GetVisibleCount(), nShownBefore);
    EXPECT_EQ(view->GetList().GetHeaderCtrl()->GetItemCount(), pSet->GetVisibleCount());
    SetSelectColumnsRunner(nullptr);
}

TEST_F(ListViewTest, SelectColumnsDrawsEachRowsCheckAndTakesTheKeysInItsList)
{
    Show(1);
    // Filled by the script while the dialog is open and checked after it has closed. The
    // expectations refuse the start values, so a step that was skipped shows up as a failure.
    struct Seen
    {
        int nDifferingPixels = -1;
        bool bReportedChecked = false;
        bool bListHasFocus = false;
        int nFocusedRow = -1;
        std::vector<bool> afterSpaces;
    };
    Seen seen;
    SetDialogScript([&seen](CWnd& w) {
        // A window of another type is cancelled at once; otherwise the modal loop would go on with
        // no script left to end it.
        auto* pDlg = dynamic_cast<CDlgSelectColumns*>(&w);
        if (!pDlg) {
            w.SendMessage(WM_COMMAND, IDCANCEL, 0);
            return;
        }
        CQuickList& list = pDlg->GetList();
        // The list takes the focus once the window system has activated the dialog, which on a
        // busy machine may come after the script's first turn.
        for (int i = 0; i < 2000 && CWnd::GetFocus() != &list; ++i) {
            AfxTestProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        seen.bListHasFocus = CWnd::GetFocus() == &list;
        seen.nFocusedRow = list.GetNextItem(-1, LVNI_FOCUSED);
        // Rows 0 and 1 get opposite checks so that their boxes can be compared. UpdateWindow then
        // paints at once, because the pixels are read right after.
        pDlg->SetCheck(0, true);
        pDlg->SetCheck(1, false);
        list.UpdateWindow();
        AfxTestProcessEvents();
        // The two boxes differ only by their check mark.
        CRect on;
        CRect off;
        // The boxes are compared at equal offsets from their own corners. If either rectangle
        // cannot be had, the count stays at -1 and the test fails.
        if (list.GetCheckBoxRect(0, 0, on, true) && list.GetCheckBoxRect(1, 0, off, true)) {
            CClientDC dc(&list);
            seen.nDifferingPixels = 0;
            for (int y = 0; y < on.Height(); ++y)
                for (int x = 0; x < on.Width(); ++x)
                    if (dc.GetPixel(on.left + x, on.top + y) != dc.GetPixel(off.left + x, off.top + y))
                        ++seen.nDifferingPixels;
        }
        seen.bReportedChecked = (list.GetCellInfo(0, 0)->m_nCheckState & DFCS_CHECKED) != 0;
        // Space acts on the focused row 0, which is checked at this point: the first press clears
        // it and the second sets it again, giving false, then true.
        for (int i = 0; i < 2; ++i) {
            PressKey(VK_SPACE);
            seen.afterSpaces.push_back(pDlg->GetChecks()[0]);
        }
        // Escape in the list is the dialog's Cancel.
        PressKey(VK_ESCAPE);
    });
    INT_PTR nResult = 0;
    // Keeps the result of DoModal for the check that Escape ended in IDCANCEL.
    SetSelectColumnsRunner([&nResult](CColumn* pColumns, CTerraDoc* pDocument, CWnd* pParent) {
        CScriptedSelectColumns dlg(pColumns, pDocument, pParent);
        nResult = dlg.DoModal();
        return nResult;
    });
    const int nShownBefore = view->GetColumnSet()->GetVisibleCount();
    view->SelectColumns();
    SetSelectColumnsRunner(nullptr);
    EXPECT_GT(seen.nDifferingPixels, 3) << "a checked box looks like an empty one";
    EXPECT_TRUE(seen.bReportedChecked);
    EXPECT_TRUE(seen.bListHasFocus);
    EXPECT_EQ(seen.nFocusedRow, 0);
    EXPECT_EQ(seen.afterSpaces, (std::vector<bool>{false, true}));
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(view->GetColumnSet()->GetVisibleCount(), nShownBefore);
}

// The print dialog answered with the PDF file printer and a file of the test's own.
class CPdfPrintPresenter : public AfxPrintPresenter
{
public:
    explicit CPdfPrintPresenter(std::string strFile)
        : m_strFile(std::move(strFile)), m_pPrevious(AfxSetPrintPresenter(this))
    {}
    ~CPdfPrintPresenter() override { AfxSetPrintPresenter(m_pPrevious); }
    INT_PTR RunPrintDialog(AfxPrintDialogRequest& request, HWND) override
    {
        // Picks the PDF printer out of those offered. Without one, nPrinter stays as it came.
        for (size_t i = 0; i < request.printers.size(); ++i)
            if (AfxIsPdfPrinter(request.printers[i]))
                request.nPrinter = int(i);
        request.strOutputFile = CString(AfxUtf8ToString(m_strFile));
        return IDOK;
    }
    void RunPreview(AfxPreviewSession& session, HWND) override
    {
        // Counts the pages instead of showing them; a value still at -1 means that no preview was
        // run.
        nPreviewPages = static_cast<int>(session.GetPageCount());
    }
    int nPreviewPages = -1;

private:
    std::string m_strFile;
    AfxPrintPresenter* m_pPrevious;
};

// The pages' texts, as pdftotext lays them out, one string per page.
std::vector<std::string> PdfPages(const std::string& strPdf)
{
    std::string strText;
    if (FILE* pPipe = popen(("pdftotext -layout '" + strPdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
            strText.append(buffer, n);
        pclose(pPipe);
    }
    std::vector<std::string> pages;
    size_t nStart = 0;
    // pdftotext ends each page with a form feed, so a print of two pages has two of them and gives
    // two strings. Text after the last form feed is dropped.
    for (size_t nBreak; (nBreak = strText.find('\f', nStart)) != std::string::npos; nStart = nBreak + 1)
        pages.push_back(strText.substr(nStart, nBreak - nStart));
    return pages;
}

TEST_F(ListViewTest, PrintingAListPrintsEveryRowUnderItsHeaderUntilTheRowsRunOut)
{
    AfxPrinterInfo pdf;
    pdf.strName = _T("PDF File");
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    // One PDF printer becomes the whole list, so the test does not depend on the printers of the
    // machine.
    AfxSetPrinters({pdf});
    const std::string strFile = (std::filesystem::temp_directory_path() / "quorvel-list-print.pdf").string();
    CPdfPrintPresenter presenter(strFile);

    // No rows: one page with its header.
    Show(6);
    // The old file goes first; otherwise a print that wrote nothing would be taken for a good one
    // on the strength of an earlier result.
    std::filesystem::remove(strFile);
    view->SendMessage(WM_COMMAND, 57607, 0);
    AfxTestProcessEvents();
    std::vector<std::string> pages = PdfPages(strFile);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Page 1"), std::string::npos);

    // Enough waypoints for several pages: each is printed once, on pages numbered in turn.
    const int nToken = doc->UndoPointBegin(5029, false);
    // The latitudes run from 46 to 46.149. Three digits give labels of equal length, so Stop001
    // cannot turn up inside another label when the occurrences are counted.
    for (int i = 0; i < 150; ++i) {
        CString strLabel;
        strLabel.Format(_T("Stop%03d"), i);
        CWaypoint* pWaypoint = doc->CreateNewWaypoint(CString(), 46 + i * 0.001, 7, 0, 0);
        pWaypoint->SetStr(doc, nToken, 0, strLabel);
        doc->WaypointAdd(__LINE__, pWaypoint, nToken);
    }
    doc->UndoPointEnd(nToken);
    Show(1);
    std::filesystem::remove(strFile);
    view->SendMessage(WM_COMMAND, 57607, 0);
    AfxTestProcessEvents();
    pages = PdfPages(strFile);
    ASSERT_GE(pages.size(), 2u);
    std::string strAll;
    // Page number and column title are looked for on every page. The texts are joined so that a
    // label can be counted over the whole print, whichever page it is on.
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos) << i;
        EXPECT_NE(pages[i].find("Label"), std::string::npos) << i;
        strAll += pages[i];
    }
    for (int i = 0; i < 150; ++i) {
        char szLabel[16];
        std::snprintf(szLabel, sizeof szLabel, "Stop%03d", i);
        // The second search starts one character after the hit and must find nothing, which shows
        // that the row was not printed twice, for example at a page break.
        const size_t nAt = strAll.find(szLabel);
        EXPECT_NE(nAt, std::string::npos) << szLabel;
        EXPECT_EQ(strAll.find(szLabel, nAt + 1), std::string::npos) << szLabel;
    }

    // The preview counts the same pages.
    view->SendMessage(WM_COMMAND, 57609, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(presenter.nPreviewPages, static_cast<int>(pages.size()));

    // Print without the dialog prints the same pages (a PDF file still asks for its name).
    std::filesystem::remove(strFile);
    view->SendMessage(WM_COMMAND, 57608, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(PdfPages(strFile).size(), pages.size());
    std::filesystem::remove(strFile);
}

// A page printed at the printer's resolution into a memory context: its pixels, row after row,
// and where the page rectangle's sides ended up.
struct PrintedListPage
{
    int nWidth = 0;
    int nHeight = 0;
    int nLeft = 0;
    int nRight = 0;
    std::vector<uint32_t> pixels;
    // Anything but pure white counts as ink, whatever its colour; the top byte of the pixel is
    // masked out. x and y are not checked, so callers have to stay inside the page.
    bool Inked(int x, int y) const { return (pixels[size_t(y) * size_t(nWidth) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF; }
    // The first row of [y0, y1) with ink in the columns [x0, x1), or -1.
    int FirstInkedRow(int x0, int x1, int y0, int y1) const
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Inked(x, y))
                    return y;
        return -1;
    }
};

// The horizontal rules of a page: runs of rows inked across nearly the whole page rectangle.
std::vector<std::pair<int, int>> PrintedRules(const PrintedListPage& page)
{
    std::vector<std::pair<int, int>> rules;
    const int nSpan = page.nRight - page.nLeft;
    for (int y = 0; y < page.nHeight; ++y) {
        int nInked = 0;
        for (int x = page.nLeft; x < page.nRight; ++x)
            nInked += page.Inked(x, y) ? 1 : 0;
        // Nine tenths of the width are needed, written without a division: with 1000 dots across,
        // 900 have to be inked.
        if (nInked * 10 < nSpan * 9)
            continue;
        // Rows that touch are joined into one rule, with the end not included: rows 40, 41 and 42
        // become the pair 40, 43.
        if (!rules.empty() && rules.back().second == y)
            rules.back().second = y + 1;
        else
            rules.emplace_back(y, y + 1);
    }
    return rules;
}

TEST_F(ListViewTest, APrintedTextCutAtItsColumnsEdgeStaysClearOfTheNextColumn)
{
    AfxPrinterInfo pdf;
    pdf.strName = _T("PDF File");
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    AfxSetPrinters({pdf});
    // Labels far wider than the first column, which is made narrower than its own title.
    const int nToken = doc->UndoPointBegin(5029, false);
    // Strings of 40, 45 and 50 times the letter W cannot fit the column, which is set to a width
    // of 20 below, so each has to be cut.
    for (int nLength : {40, 45, 50}) {
        CWaypoint* pWaypoint = doc->CreateNewWaypoint(CString(), 46.5, 7.5, 0, 0);
        pWaypoint->SetStr(doc, nToken, 0, CString(_T('W'), nLength));
        doc->WaypointAdd(__LINE__, pWaypoint, nToken);
    }
    doc->UndoPointEnd(nToken);
    Show(1);
    CColumn* pSet = view->GetColumnSet();
    ASSERT_NE(pSet, nullptr);
    pSet->SetColumnWidth(view->GetColumnIdAtPosition(0), 20);

    // The printer's context supplies the resolution. The drawing goes to a memory context made
    // from it, so that the dots can be read back.
    CDC printer;
    ASSERT_TRUE(printer.CreateDC(nullptr, _T("PDF File"), nullptr, nullptr));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&printer));
    CView* pView = view;
    CPrintInfo info;
    // The calls follow the order of a real print: begin, prepare, print, end. The scale is read
    // after the first of them.
    pView->OnBeginPrinting(&dc, &info);
    const int nScale = view->GetPrintScale();
    // Whole hundreds of dots per inch, with the remainder dropped: 600 gives a scale of 6.
    ASSERT_EQ(nScale, printer.GetDeviceCaps(LOGPIXELSY) / 100);
    ASSERT_GT(nScale, 1);

    // A page wide enough for a row on one line, so that every column but the first starts
    // where the one before it ends.
    std::vector<int> starts;
    int nRow = 0;
    for (int nPosition = 0;; ++nPosition) {
        const int nColumn = view->GetColumnIdAtPosition(nPosition);
        if (nColumn == CBaseListView::kNoColumn)
            break;
        // starts holds where each column begins, in printer dots from the left side of the page
        // rectangle. With the first column 20 wide and a scale of 6, the second starts at 120.
        starts.push_back(nRow);
        nRow += pSet->GetColumnWidth(nColumn) * nScale;
    }
    ASSERT_GE(starts.size(), 2u);
    int nPageWidth = 0, nPageHeight = 0, nDpiX = 0, nDpiY = 0, nMarginX = 0, nMarginY = 0;
    app->GetPrinterPixels(nPageWidth, nPageHeight, nDpiX, nDpiY, nMarginX, nMarginY);
    PrintedListPage page;
    // Room for the whole row, both margins and 8 dots to spare, so that no column has to wrap to
    // another line.
    page.nWidth = nRow + 2 * nMarginX + 8;
    page.nHeight = 1600 + 2 * nMarginY;
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(page.nWidth, page.nHeight, 1, 32, nullptr));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    // White is what Inked measures against, so the bitmap has to be filled before the print.
    dc.FillSolidRect(0, 0, page.nWidth, page.nHeight, RGB(255, 255, 255));
    info.m_nCurPage = 1;
    info.m_rectDraw = CRect(0, 0, page.nWidth, page.nHeight);
    pView->OnPrepareDC(&dc, &info);
    pView->OnPrint(&dc, &info);
    pView->OnEndPrinting(&dc, &info);
    dc.SelectObject(pOld);
    EXPECT_FALSE(info.m_bContinuePrinting) << "the rows do not fit on the page";
    // m_rectDraw was the whole bitmap before the print and is read again afterwards, as the
    // rectangle that the page was laid out in. It must still be wide enough for the row, or the
    // starts worked out above would not apply.
    page.nLeft = info.m_rectDraw.left;
    page.nRight = info.m_rectDraw.right;
    ASSERT_GE(page.nRight - page.nLeft, nRow);
    // Each pixel has 32 bits, so four bytes are read for it. A short read would leave the rest at
    // 0, which counts as ink, hence the check of the size.
    page.pixels.resize(size_t(page.nWidth) * size_t(page.nHeight));
    ASSERT_EQ(bitmap.GetBitmapBits(DWORD(page.pixels.size() * 4), page.pixels.data()), page.pixels.size() * 4);

    // The rules below the page title and below the column titles, a line and a half apart, and
    // the footer's.
    const std::vector<std::pair<int, int>> rules = PrintedRules(page);
    ASSERT_GE(rules.size(), 3u);
    // Two thirds of the distance between the first two rules is the height of a line: 48 dots
    // apart gives 32. The gap to be kept clear is an eighth of that, here 4 dots. A text height
    // above 16 makes the gap at least 2.
    const int nText = (rules[1].first - rules[0].first) * 2 / 3;
    ASSERT_GT(nText, 16);
    const int nGap = nText / 8;
    struct Band
    {
        const char* what;
        int y0;
        int y1;
    };
    const Band bands[] = {
        {"the column titles", rules[0].second, rules[1].first},
        {"the rows", rules[1].second, rules.back().first},
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(band.what);
        ASSERT_LT(band.y0, band.y1);
        // The strip from two line heights before the edge up to the gap must hold ink. Otherwise
        // no text comes near the edge and an empty gap would prove nothing.
        const int nFirstEnd = page.nLeft + starts[1];
        // A cut text ends in an ellipsis, within a letter of the cell's edge.
        EXPECT_NE(page.FirstInkedRow(nFirstEnd - 2 * nText, nFirstEnd - nGap, band.y0, band.y1), -1)
            << "the first column's texts do not reach its edge, so nothing here is cut";
        // Starts with the second column, because the check looks at the dots to the left of where
        // a column begins.
        for (size_t i = 1; i < starts.size(); ++i) {
            const int nNext = page.nLeft + starts[i];
            EXPECT_EQ(page.FirstInkedRow(nNext - nGap, nNext, band.y0, band.y1), -1)
                << "ink in the " << nGap << " dots before column " << i << " starts at x " << nNext;
        }
    }
}

TEST_F(ListViewTest, APrintedTextTooLongForItsColumnEndsInAnEllipsis)
{
    AfxPrinterInfo pdf;
    pdf.strName = _T("PDF File");
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    AfxSetPrinters({pdf});
    const std::string strFile = (std::filesystem::temp_directory_path() / "quorvel-list-ellipsis.pdf").string();
    CPdfPrintPresenter presenter(strFile);
    const int nToken = doc->UndoPointBegin(5029, false);
    CWaypoint* pWaypoint = doc->CreateNewWaypoint(CString(), 46.5, 7.5, 0, 0);
    // The label has 44 characters, far too many for the width of 60 set below, so its last words
    // cannot be printed.
    pWaypoint->SetStr(doc, nToken, 0, _T("Bench under the old oak by the northern gate"));
    doc->WaypointAdd(__LINE__, pWaypoint, nToken);
    doc->UndoPointEnd(nToken);
    Show(1);
    view->GetColumnSet()->SetColumnWidth(view->GetColumnIdAtPosition(0), 60);

    std::filesystem::remove(strFile);
    view->SendMessage(WM_COMMAND, 57607, 0);
    AfxTestProcessEvents();
    const std::vector<std::string> pages = PdfPages(strFile);
    // Removed before the checks, so that a failing one leaves no file behind.
    std::filesystem::remove(strFile);
    ASSERT_EQ(pages.size(), 1u);
    const size_t nAt = pages[0].find("Bench");
    ASSERT_NE(nAt, std::string::npos) << pages[0];
    // Takes the line from Bench to its end. Without a line break, npos minus nAt is longer than
    // the rest, and substr stops at the end of the text.
    const std::string strCell = pages[0].substr(nAt, pages[0].find_first_of("\n", nAt) - nAt);
    EXPECT_EQ(strCell.find("northern gate"), std::string::npos) << strCell;
    // The ellipsis may come out of the PDF as three dots or as the single character U+2026.
    EXPECT_TRUE(strCell.find("...") != std::string::npos || strCell.find("\u2026") != std::string::npos) << strCell;
}

TEST_F(ListViewTest, WaypointsDroppedOnAnotherDocumentsListAreAddedThereRoutesTakeNoDrop)
{
    Show(1);
    SelectRows({RowOf(_T("Alder Lake"))});
    CBaseListView* pFrom = view;
    // What a drag from the list offers: the list's own format and the GPX it renders.
    auto* pSource = new COleDataSourceEx(pFrom, TRUE);
    pSource->OfferAllFormats();
    pSource->AddFormat(RegisterClipboardFormat(_T("GPX_WPTS")));
    pSource->SetClipboard();

    app->OnFileNew();
    AfxTestProcessEvents();
    CTerraDoc* pOther = frame->GetActiveTerraDoc();
    ASSERT_NE(pOther, doc);
    auto* pOtherChild = dynamic_cast<CQuorvelMDIChildWnd*>(frame->MDIGetActive());
    CBaseListView* pTo = pOtherChild->GetBaseListView();
    pTo->SetListType(1);
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    // The kind shown by the target decides: the same data at the same point gives a copy on
    // waypoints and no drop on routes.
    EXPECT_EQ(pTo->OnDragOver(&data, 0, CPoint(5, 5)), DROPEFFECT_COPY);
    pTo->SetListType(2);
    EXPECT_EQ(pTo->OnDragOver(&data, 0, CPoint(5, 5)), DROPEFFECT_NONE);
    pTo->SetListType(1);
    pTo->OnDrop(&data, DROPEFFECT_COPY, CPoint(5, 5));
    AfxTestProcessEvents();
    ASSERT_EQ(pOther->WaypointGetCount(), 1);
    CString strLabel;
    pOther->WaypointGetInFilteredArray(0)->GetStr(pOther, 0, strLabel, 0, 0, true);
    EXPECT_EQ(AfxStringToUtf8(strLabel), "Alder Lake");
    EXPECT_TRUE(pOther->GetModifiedState());
}

// The labels are sorted, so the result does not depend on the order of the rows. The caller
// supplies the label lookup, because Cell belongs to the fixture.
std::vector<std::string> SelectedLabels(CBaseListView* pView, const std::function<CString(int)>& labelOf)
{
    std::vector<std::string> labels;
    for (int nRow = 0; nRow < pView->GetList().GetItemCount(); ++nRow)
        if (pView->GetList().GetItemState(nRow, LVIS_SELECTED) & LVIS_SELECTED)
            labels.push_back(AfxStringToUtf8(labelOf(nRow)));
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST_F(ListViewTest, AListAsLongAsTheRowsSelectsAllOnlyWhenEveryRowIsInIt)
{
    Show(3);
    // Keeps the tracks by label while both are shown, because a search below hides one of them and
    // its row can then no longer be found. Two entries in the map prove that the labels differ.
    std::map<std::string, CTrack*> tracks;
    for (int nRow = 0; nRow < Rows(); ++nRow)
        tracks[AfxStringToUtf8(Cell(nRow, IndexOf(0)).m_strText)] = doc->GetTrackInFilteredArray(nRow);
    ASSERT_EQ(tracks.size(), 2u);
    struct Case
    {
        const char* what;
        const char* pszFind;
        std::vector<std::string> given;
        std::vector<std::string> selected;
    };
    // The number of entries equals the number of rows in each case, so a shortcut that goes by the
    // count would select everything. Morning given twice against two rows must still select one.
    const Case cases[] = {
        {"one row shown, another track asked for", "mor", {"Evening"}, {}},
        {"one row shown, its track asked for", "mor", {"Morning"}, {"Morning"}},
        {"as many entries as rows, one track twice", "", {"Morning", "Morning"}, {"Morning"}},
        {"every row", "", {"Morning", "Evening"}, {"Evening", "Morning"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first brings back both rows, so the next search starts from the full list.
        // Selecting all beforehand shows whether SelectTracks drops the rows that were not given.
        TypeFind("");
        TypeFind(c.pszFind);
        view->DoSelectAll();
        CTrackList given;
        for (const std::string& name : c.given)
            given.AddTail(tracks.at(name));
        view->SelectTracks(&given);
        EXPECT_EQ(SelectedLabels(view, [&](int nRow) { return Cell(nRow, IndexOf(0)).m_strText; }), c.selected);
        for (const auto& [name, pTrack] : tracks)
            EXPECT_FALSE(pTrack->IsMarked()) << name;
    }
}

// Issue: a selection of more rows than the next kind has asked that kind for rows it lacks.
TEST_F(ListViewTest, TheSelectionStaysWithTheKindItWasMadeIn)
{
    struct Case
    {
        int nFrom;
        UINT nCommand;
        int nTo;
    };
    // Three cases go from four waypoints or three geocaches to two routes or tracks, where old row
    // numbers would lie past the end; the last goes from two routes to four waypoints.
    const Case cases[] = {{1, 4588, 2}, {1, 4589, 3}, {7, 4588, 2}, {2, 4587, 1}};
    for (const Case& c : cases) {
        // The trace reads as two digits, from and to: 12 is waypoints to routes.
        SCOPED_TRACE(c.nFrom * 10 + c.nTo);
        Show(c.nFrom);
        view->DoSelectAll();
        ASSERT_GT(view->GetList().GetSelectedCount(), 1u);
        child->SendMessage(WM_COMMAND, c.nCommand, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(view->GetListType(), c.nTo);
        EXPECT_EQ(view->GetList().GetSelectedCount(), 0u);
        // The text behind the check is evaluated only when it fails, that is, when there is a
        // first report to print.
        EXPECT_TRUE(reports.empty()) << reports.front();
        EXPECT_TRUE(app->commandErrors.empty());
        reports.clear();
    }
}

TEST_F(ListViewTest, DecryptHintTakesOneOrMoreGeocacheRows)
{
    struct Case
    {
        const char* what;
        int nListType;
        std::vector<int> rows;
        bool bEnabled;
    };
    const Case cases[] = {
        {"no geocache selected", 7, {}, false},
        {"one geocache", 7, {0}, true},
        {"two geocaches", 7, {0, 1}, true},
        {"waypoints", 1, {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Show(c.nListType);
        view->DoClearAll();
        // Rows are added to the empty selection one at a time and without the focus, so the state
        // depends on what is selected and not on a focused row.
        for (int nRow : c.rows)
            view->GetList().SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED);
        EnabledState state;
        state.m_nID = 5643;
        static_cast<CCmdTarget*>(view)->OnCmdMsg(5643, CN_UPDATE_COMMAND_UI, &state, nullptr);
        EXPECT_EQ(state.bEnabled != FALSE, c.bEnabled);
    }
}

TEST_F(ListViewTest, EnterMovesAGeocacheEditOnOnlyWhenTheEditChangedTheCell)
{
    Show(7);
    CColumn* pSet = view->GetColumnSet();
    CGeocache* pCache = doc->GeocacheGetInFilteredArray(0);
    // The first editable column that holds a text of its own, and the editable one after it.
    int nEdited = -1;
    int nNext = -1;
    // Stops as soon as both columns are found. nEdited needs a stored text, so that confirming it
    // unchanged is not the same as leaving an empty cell empty; nNext may be empty. Columns that
    // cannot be edited are passed over, as Enter has to do.
    for (int i = 0; pSet->GetVisibleColumnId(i) != CBaseListView::kNoColumn && nNext < 0; ++i) {
        const int nId = pSet->GetVisibleColumnId(i);
        if (!CGeocache::IsColumnEditable(nId))
            continue;
        CString strRaw;
        pCache->GetRawStr(doc, nId, strRaw, 0.0, 0.0, true);
        if (nEdited >= 0)
            nNext = i;
        else if (!strRaw.IsEmpty())
            nEdited = i;
    }
    ASSERT_GE(nNext, 0);
    struct Case
    {
        const char* what;
        const char16_t* pszAppended;
        bool bMovesOn;
    };
    // The cases build on each other: the second opens the same cell, with the x of the first
    // already in it, and confirms it as it is.
    const Case cases[] = {{"changed", u" x", true}, {"confirmed unchanged", u"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectRows({0});
        CQuickEdit* pEdit = view->GetList().EditSubItem(0, nEdited);
        ASSERT_NE(pEdit, nullptr);
        CString strText;
        pEdit->GetWindowText(strText);
        pEdit->SetWindowText(strText + c.pszAppended);
        pEdit->SendMessage(WM_CHAR, VK_RETURN, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(view->GetList().GetEditControl() != nullptr, c.bMovesOn);
        if (c.bMovesOn)
            EXPECT_EQ(view->GetList().GetNavigationColumn(), nNext);
        // After the first case an editor is open on the next column. It is closed so that the
        // second case starts without one.
        view->GetList().StopEdit(true);
        AfxTestProcessEvents();
    }
}

TEST_F(ListViewTest, ViewSelectedOnMapShowsTheSelectedLinesAndBringsTheMapOnlyWhenAsked)
{
    struct Case
    {
        int nListType;
        bool bActivate;
    };
    for (const Case& c : {Case{2, false}, Case{2, true}, Case{3, false}, Case{3, true}}) {
        SCOPED_TRACE(c.nListType * 10 + c.bActivate);
        Show(c.nListType);
        // The list is brought forward before each call, so the map can be the active view
        // afterwards only if the call put it there and not because an earlier case did.
        child->ActivateListPane();
        AfxTestProcessEvents();
        SelectRows({1});
        if (c.nListType == 2)
            view->ViewSelectedOnMapRoute(c.bActivate);
        else
            view->ViewSelectedOnMapTrack(c.bActivate);
        AfxTestProcessEvents();
        EXPECT_EQ(child->GetActiveView() == child->GetMapView(), c.bActivate);
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
}

TEST_F(ListViewTest, ViewingATrackOnlineThatFailsIsReportedAsTheTracksFailure)
{
    const char* gpx = "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
                      "creator=\"Test\"><trk><name>Linked</name><link href=\"https://example.org/walk\"/><trkseg>"
                      "<trkpt lat=\"47.5\" lon=\"8.5\"/><trkpt lat=\"47.6\" lon=\"8.6\"/></trkseg></trk></gpx>";
    ASSERT_TRUE(doc->PasteGPX(CString(AfxUtf8ToString(gpx)), 5971));
    AfxTestProcessEvents();
    Show(3);
    const int nRow = RowOf(_T("Linked"));
    ASSERT_GE(nRow, 0);
    SelectRows({nRow});
    // The opener raises an exception instead of opening the address. The link in the pasted track
    // is what gives the command something to open.
    AFX_URL_OPENER previous = AfxSetUrlOpener([](LPCTSTR) -> BOOL { AfxThrowInvalidArgException(); });
    // Cleared just before the command, so the one report expected belongs to it. The opener is put
    // back before the checks, since a failed ASSERT leaves the function.
    reports.clear();
    view->SendMessage(WM_COMMAND, 4144, 0);
    AfxTestProcessEvents();
    AfxSetUrlOpener(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("CTrackListView::DoViewOnline"), std::string::npos) << reports[0];
}

TEST_F(ListViewTest, AltDoubleClickEditsTheClickedTrackAndKeepsNoSelectionForLater)
{
    Show(3);
    CScriptedEditDialogs dialogs;
    // Cancel ends the edit dialog without a change, and dialogs.shown tells which object it was
    // opened for. Two rows are selected, but the clicked one, row 1, is the one to be edited.
    dialogs.answers = {IDCANCEL};
    SelectRows({0, 1});
    DoubleClickRow(view, 1, VK_MENU);
    EXPECT_EQ(dialogs.shown, std::vector<const void*>{doc->GetTrackInFilteredArray(1)});
    // A flag left set would make the next, unrelated InvalidateList keep the selection.
    EXPECT_FALSE(view->IsKeepSelection());
}

// Keys that the list hands to the map: their characters never reach the list's type-ahead.
TEST_F(ListViewTest, MapKeysPressedInTheListSearchNoRow)
{
    // The names begin with the characters of the keys under test. If such a character reached the
    // type-ahead, the focus would jump to that row and leave Alder Lake.
    const char* gpx = "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
                      "creator=\"Test\"><wpt lat=\"47.4\" lon=\"8.4\"><name>-Minus</name></wpt>"
                      "<wpt lat=\"47.4\" lon=\"8.5\"><name>+Plus</name></wpt>"
                      "<wpt lat=\"47.4\" lon=\"8.6\"><name>.Dot</name></wpt></gpx>";
    ASSERT_TRUE(doc->PasteGPX(CString(AfxUtf8ToString(gpx)), 5971));
    AfxTestProcessEvents();
    Show(1);
    child->ActivateListPane();
    AfxTestProcessEvents();
    struct Case
    {
        const char* what;
        WORD wVk;
        const char16_t* pszFocusedAfter;
    };
    // The letter shows that the type-ahead works at all; without it the four other keys would pass
    // even if no key searched anything.
    const Case cases[] = {
        {"number-pad minus", VK_SUBTRACT, u"Alder Lake"}, {"minus", VK_OEM_MINUS, u"Alder Lake"},
        {"number-pad plus", VK_ADD, u"Alder Lake"},       {"full stop", VK_OEM_PERIOD, u"Alder Lake"},
        {"a letter still searches", 'B', u"Birch A12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nAlder = RowOf(_T("Alder Lake"));
        // Goes back to Alder Lake before each key, so that a jump caused by one key is not charged
        // to the next.
        SelectRows({nAlder});
        view->GetList().SetFocus();
        AfxTestProcessEvents();
        PressKey(c.wVk);
        const int nFocused = view->GetList().GetNextItem(-1, LVNI_FOCUSED);
        ASSERT_GE(nFocused, 0);
        EXPECT_EQ(Cell(nFocused, IndexOf(0)).m_strText, CString(c.pszFocusedAfter));
    }
}

void ControlKey(WORD wVk)
{
    // Control is pressed first and released last, so it is down for the whole time of the other
    // key.
    PressKeys({VK_CONTROL, wVk}, false);
    PressKeys({wVk, VK_CONTROL}, true);
    // Qt takes the modifiers of the last key press put in as the keys held down, whatever was
    // released since: a lone Shift leaves none held for what follows.
    PressKey(VK_SHIFT);
}

// Saves the document and counts the waypoint elements in the file. Geocaches are written as
// waypoints too, so the caller adds their number to what it expects.
int SavedWaypoints(CTerraDoc* pDoc, const char* pszName)
{
    const std::string path = AfxTestTempDir() + "/" + pszName;
    EXPECT_TRUE(pDoc->SaveDocument(CString(AfxUtf8ToString(path))));
    const std::string text = AfxTestReadFile(path);
    int n = 0;
    for (size_t at = text.find("<wpt "); at != std::string::npos; at = text.find("<wpt ", at + 1))
        ++n;
    return n;
}

// With a row selected and the focus in Find, the editing keys and the keys that type edit
// Find's text and leave the document, its history and the list's selection as they were; the
// Edit menu's Cut still cuts the row.
TEST_F(ListViewTest, EditingKeysInFindEditItsTextAndLeaveTheDocumentAsItWas)
{
    Show(1);
    child->ActivateListPane();
    const int nAlder = RowOf(_T("Alder Lake"));
    SelectRows({nAlder});
    const int nWaypoints = doc->WaypointGetCount();
    const int nUndoSteps = static_cast<int>(doc->GetUndoList().GetCount());
    ASSERT_GT(nUndoSteps, 0);
    auto* pFind = DYNAMIC_DOWNCAST(CEdit, view->GetDlgItem(CBaseListView::kFindBoxId));
    ASSERT_NE(pFind, nullptr);
    pFind->SetWindowText(_T("ab"));
    pFind->SetFocus();
    // Selects the whole text, so that Ctrl+C and Ctrl+X have ab to take.
    pFind->SetSel(0, -1);
    AfxTestProcessEvents();
    ASSERT_EQ(CWnd::GetFocus(), pFind);
    ASSERT_EQ(child->GetActiveView(), view);
    // A known text on the clipboard shows whether Ctrl+C really put ab there.
    AfxSetClipboardText(_T("before"));

    struct Step
    {
        const char* what;
        WORD wVk;
        bool bControl;
        const char16_t* pszFind;
        const char16_t* pszClipboard;
    };
    // The steps build on each other. Ctrl+X empties the box, Ctrl+Z brings ab back and Ctrl+A
    // selects it, so the plus typed next replaces it and the minus is added to give +-.
    const Step steps[] = {
        {"Ctrl+C", 'C', true, u"ab", u"ab"},          {"Ctrl+X", 'X', true, u"", u"ab"},
        {"Ctrl+Z", 'Z', true, u"ab", u"ab"},          {"Ctrl+A", 'A', true, u"ab", u"ab"},
        {"number-pad +", VK_ADD, false, u"+", u"ab"}, {"number-pad -", VK_SUBTRACT, false, u"+-", u"ab"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.bControl)
            ControlKey(step.wVk);
        else
            PressKey(step.wVk);
        CString strFind;
        pFind->GetWindowText(strFind);
        EXPECT_EQ(AfxStringToUtf8(strFind), AfxStringToUtf8(CString(step.pszFind)));
        EXPECT_EQ(AfxStringToUtf8(AfxGetClipboardText()), AfxStringToUtf8(CString(step.pszClipboard)));
        // A key that reached the document or the list would show here: a cut or an undo in the
        // counts, and select all in the number of selected rows.
        EXPECT_EQ(doc->WaypointGetCount(), nWaypoints);
        EXPECT_EQ(static_cast<int>(doc->GetUndoList().GetCount()), nUndoSteps);
        EXPECT_EQ(view->GetList().GetSelectedCount(), 1u);
        EXPECT_EQ(view->GetList().GetItemState(nAlder, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
        EXPECT_TRUE(app->commandErrors.empty());
    }
    EXPECT_EQ(SavedWaypoints(doc, "find-keys.gpx"), nWaypoints + doc->GeocacheGetCount());

    frame->SendMessage(WM_COMMAND, 57635, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(doc->WaypointGetCount(), nWaypoints - 1);
}

// Ctrl+A and Ctrl+C on the geocache page copy its text, not the list's rows.
TEST_F(ListViewTest, CopyOnTheGeocachePageCopiesItsText)
{
    Show(7);
    SelectRows({0});
    // Brings up the page for the selected geocache, which the pointers below need.
    view->SendMessage(WM_COMMAND, 5661, 0);
    AfxTestProcessEvents();
    CGeocacheHTMLView* pPage = child->GetGeocacheView();
    ASSERT_NE(pPage, nullptr);
    CWebBrowser2* pBrowser = pPage->GetBrowser().GetHtmlDocument();
    ASSERT_NE(pBrowser, nullptr);
    // The page's own text is the measure for what is copied. Looking for Oak first makes sure that
    // the page has loaded, since two empty texts would also be equal.
    const CString strPage = pBrowser->GetDocumentText();
    ASSERT_GE(strPage.Find(_T("Oak")), 0);
    AfxSetClipboardText(_T("before"));
    pBrowser->SetFocus();
    AfxTestProcessEvents();
    ControlKey('A');
    ControlKey('C');
    CString strCopied = AfxGetClipboardText();
    // The line ends of the clipboard text are reduced to LF and both texts are trimmed, so that
    // differences in line ends and outer blanks do not count.
    strCopied.Replace(_T("\r\n"), _T("\n"));
    EXPECT_EQ(AfxStringToUtf8(strCopied.Trim()), AfxStringToUtf8(CString(strPage).Trim()));
    // Copying from the list puts the GPX format on the clipboard; its absence shows that the page
    // took the keys.
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat(_T("GPX"))));
    EXPECT_EQ(view->GetList().GetSelectedCount(), 1u);
}

// A row pressed and dragged past the drag distance runs the list's drag: dropped on its own
// list it adds nothing, dropped on another document's waypoint list it is pasted there as
// one undo step, "Drag and Drop".
TEST_F(ListViewTest, ARowDraggedOntoAnotherDocumentsListIsPastedThereAsOneStep)
{
    app->OnFileNew();
    AfxTestProcessEvents();
    CTerraDoc* pOther = frame->GetActiveTerraDoc();
    ASSERT_NE(pOther, doc);
    CBaseListView* pOtherList = dynamic_cast<CQuorvelMDIChildWnd*>(frame->MDIGetActive())->GetBaseListView();
    pOtherList->SetListType(1);
    // The second document came to the front when it was made, so the first window is activated
    // again before the drag starts there.
    frame->MDIActivate(child);
    AfxTestProcessEvents();
    Show(1);
    child->ActivateListPane();
    AfxTestProcessEvents();

    struct Case
    {
        const char* what;
        CBaseListView* pTarget;
        CTerraDoc* pTargetDoc;
        int nAdded;
    };
    const Case cases[] = {
        {"onto its own list", view, doc, 0},
        {"onto another document's list", pOtherList, pOther, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nBefore = c.pTargetDoc->WaypointGetCount();
        const int nSteps = static_cast<int>(c.pTargetDoc->GetUndoList().GetCount());
        int nDrags = 0;
        DROPEFFECT dropped = DROPEFFECT_NONE;
        // Takes the place of the loop that follows the mouse during a drag: it drops at once on
        // the target, at client point 20, 60, and returns the effect. Counting the calls shows
        // that the movement started one drag.
        const AfxDragLoop previous = AfxSetDragLoop([&](COleDataSource* pSource, DWORD dwEffects) {
            ++nDrags;
            dropped = AfxDragDropOnWindow(pSource, c.pTarget, CPoint(20, 60), dwEffects);
            return dropped;
        });
        CListCtrl& list = view->GetList();
        const int nRow = RowOf(_T("Birch A12"));
        CRect rc;
        ASSERT_TRUE(list.GetItemRect(nRow, &rc, LVIR_BOUNDS));
        // A point inside the row, 30 to the right of its left edge and at half its height, turned
        // into screen coordinates because SetCursorPos takes those.
        CPoint at(rc.left + 30, rc.CenterPoint().y);
        list.ClientToScreen(&at);
        const int nDistance = GetSystemMetrics(SM_CXDRAG);
        // Press, two moves and release. With a drag distance of 4 the offsets are 0, 6, 12 and 12,
        // so the first move already goes past the limit. SetCursorPos sets the position, and the
        // input that follows reports a move of zero length together with the button.
        for (const auto& [dx, dwFlags] : {std::pair<int, DWORD>{0, MOUSEEVENTF_LEFTDOWN},
                                          {nDistance + 2, 0u},
                                          {2 * nDistance + 4, 0u},
                                          {2 * nDistance + 4, MOUSEEVENTF_LEFTUP}}) {
            SetCursorPos(at.x + dx, at.y);
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = MOUSEEVENTF_MOVE | dwFlags;
            SendInput(1, &input, sizeof(input));
            AfxTestProcessEvents();
        }
        // Put back before the checks, because the drag loop refers to locals of this pass and a
        // failed ASSERT leaves the function.
        AfxSetDragLoop(previous);
        EXPECT_EQ(nDrags, 1);
        ASSERT_EQ(c.pTargetDoc->WaypointGetCount(), nBefore + c.nAdded);
        // nAdded counts both waypoints and undo steps: a drop on the own list adds neither, the
        // other one adds one of each.
        EXPECT_EQ(static_cast<int>(c.pTargetDoc->GetUndoList().GetCount()), nSteps + c.nAdded);
        if (c.nAdded) {
            CString strLabel;
            c.pTargetDoc->WaypointGetInFilteredArray(0)->GetStr(c.pTargetDoc, 0, strLabel, 0, 0, true);
            EXPECT_EQ(AfxStringToUtf8(strLabel), "Birch A12");
            EXPECT_EQ(AfxStringToUtf8(c.pTargetDoc->GetUndoList().GetHead()->m_strCommandName), "Drag and Drop");
            c.pTargetDoc->OnUndo();
            EXPECT_EQ(c.pTargetDoc->WaypointGetCount(), nBefore);
        }
    }
    EXPECT_TRUE(app->commandErrors.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ListViewTest, CopyCsvIsGreyedAndLeavesTheClipboardAsItWas)
{
    Show(1);
    SelectRows({0});
    EnabledState state;
    state.m_nID = 5895;
    static_cast<CCmdTarget*>(view)->OnCmdMsg(5895, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Tells a handler that greyed the command from no handler at all, since bEnabled is FALSE in
    // both cases.
    EXPECT_TRUE(state.m_bEnableChanged);
    EXPECT_FALSE(state.bEnabled);
    AfxSetClipboardText(_T("the user's words"));
    // The command is sent although it is greyed, and even then it must not touch the clipboard.
    view->SendMessage(WM_COMMAND, 5895, 0);
    AfxTestProcessEvents();
    EXPECT_EQ(AfxStringToUtf8(AfxGetClipboardText()), "the user's words");
}

// Setting the active point from the list changes the distances of the rows, not the rows: the
// photos selected stay selected, whichever way the point is set.
TEST_F(PhotoListTest, SettingTheActivePointFromTheListKeepsThePhotosSelected)
{
    Show(6);
    const struct
    {
        const char* what;
        bool bDoubleClick;
        std::vector<CPhoto*> selected;
        const char* status;
    } cases[] = {
        {"Shift+double-click", true, {photos[1], photos[2]}, "2 Photos Selected"},
        // The command takes one selected photo.
        {"Set Active Point", false, {photos[2]}, "1 Photo Selected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        child->ActivateListPane();
        // Latitude 0 is far from the photos at 47.2, so a latitude other than 0 afterwards proves
        // that this case has set the point.
        doc->SetActivePoint(0.0, 0.0, 0.0, __FILE__, __LINE__);
        AfxTestProcessEvents();
        view->DoClearAll();
        for (CPhoto* pPhoto : c.selected)
            view->GetList().SetItemState(RowOfPhoto(pPhoto), LVIS_SELECTED | LVIS_FOCUSED,
                                         LVIS_SELECTED | LVIS_FOCUSED);
        // The double click lands on the first of the selected photos, so the second one shows
        // whether the whole selection survives and not just the clicked row.
        if (c.bDoubleClick)
            DoubleClickRow(view, RowOfPhoto(c.selected.front()), VK_SHIFT);
        else
            view->SendMessage(WM_COMMAND, 4402, 0);
        AfxTestProcessEvents();
        double dLat = 0.0;
        double dLon = 0.0;
        doc->GetActivePoint(dLat, dLon, nullptr);
        EXPECT_NE(dLat, 0.0);
        std::vector<CPhoto*> selected;
        for (int nRow = 0; nRow < doc->PhotoGetFilteredCount(); ++nRow)
            if (view->GetList().GetItemState(nRow, LVIS_SELECTED))
                selected.push_back(doc->PhotoGetInFilteredArray(nRow));
        std::vector<CPhoto*> expected = c.selected;
        // Both are sorted by address, because the order of the rows need not be the order given in
        // the case.
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(AfxStringToUtf8(view->GetStatusText()), c.status);
    }
}

TEST_F(PhotoListTest, ADoubleClickOnAPhotoDoesWhatTheSettingOfItsKeysSays)
{
    Show(6);
    // With the viewer off, selecting a row shows nothing, so an entry in ShownPhotos comes from
    // the double click.
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0);
    CScriptedEditDialogs dialogs;
    // Four observations tell the effects apart: an edit dialog shown, an active point away from 0,
    // the map in front, and a photo handed to the viewer. A case demands its own and the absence
    // of the rest; kNothing demands that none occurs.
    enum Effect
    {
        kEdit,
        kActivePoint,
        kMap,
        kViewer,
        kNothing
    };
    struct Case
    {
        const char* what;
        WORD wModifier;
        const char16_t* pszKey;
        int nStored;
        Effect effect;
    };
    // Each stored action differs from its key's default. Alt comes last: its release may
    // leave the menu bar waiting for a key.
    const Case cases[] = {
        {"plain, edit", 0, u"Double Click", 1, kEdit},
        {"plain, active point", 0, u"Double Click", 2, kActivePoint},
        {"plain, map", 0, u"Double Click", 3, kMap},
        {"plain, nothing", 0, u"Double Click", 7, kNothing},
        {"shift, map", VK_SHIFT, u"Double Click Shift", 3, kMap},
        {"shift, edit", VK_SHIFT, u"Double Click Shift", 1, kEdit},
        {"alt, viewer", VK_MENU, u"Double Click Alt", 10, kViewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSettingInt(_T("Photo"), c.pszKey, c.nStored);
        // Undoes what the previous case may have left: the map in front, an active point, recorded
        // photos and recorded dialogs.
        child->ActivateListPane();
        doc->SetActivePoint(0.0, 0.0, 0.0, __FILE__, __LINE__);
        AfxTestProcessEvents();
        ShownPhotos().clear();
        dialogs.shown.clear();
        const int nRow = RowOfPhoto(photos[0]);
        SelectRows({nRow});
        DoubleClickRow(view, nRow, c.wModifier);
        double dLat = 0.0;
        double dLon = 0.0;
        doc->GetActivePoint(dLat, dLon, nullptr);
        EXPECT_EQ(dialogs.shown.size(), c.effect == kEdit ? 1u : 0u);
        EXPECT_EQ(dLat != 0.0, c.effect == kActivePoint);
        EXPECT_EQ(child->GetActiveView() == child->GetMapView(), c.effect == kMap);
        EXPECT_EQ(ShownPhotos().size(), c.effect == kViewer ? 1u : 0u);
    }
}

} // namespace
