#include "TrackTestSupport.h"

namespace {
using Entries = std::vector<std::pair<UINT, std::string>>;
// MenuEntries reports a separator as id 0 with a dash; the "Cancel Menu" entry also has id 0 and
// differs by its text.
const std::pair<UINT, std::string> kSeparator{0, "-"};
} // namespace

TEST_F(TrackTest, EditingOpensTheLineDialogWithinTheCommand)
{
    CTerraDoc doc;
    int token = doc.UndoPointBegin(kTestCommand, false);
    doc.UndoPointModifyTrack(__LINE__, &track, token);
    {
        // Each presenter lives in its own block, so the cancelling one is gone before the
        // accepting one is made. Cancelling must leave the document unmarked, which the later
        // check for a marked document builds on.
        CLineEditPresenter presenter(IDCANCEL);
        EXPECT_FALSE(track.Edit(&doc, token));
        EXPECT_FALSE(doc.m_bTracksChanged);
        ASSERT_EQ(presenter.opened.size(), 1u);
        const CLineEditPresenter::Opened& opened = presenter.opened[0];
        EXPECT_EQ(opened.pLine, &track);
        EXPECT_EQ(opened.nTemplateId, IDD_EDIT_LINE);
        EXPECT_EQ(opened.nTitleStringId, 1254u);
        EXPECT_EQ(opened.helpPage, "cmd-edit-track.asp");
        EXPECT_EQ(opened.pDoc, &doc);
        EXPECT_EQ(opened.nCommandHint, token);
    }
    {
        CLineEditPresenter presenter(IDOK);
        EXPECT_TRUE(track.Edit(&doc, token));
        EXPECT_TRUE(doc.m_bTracksChanged);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrackTest, ShortcutMenuForEachSelection)
{
    CRecordingShell shell;
    CTrack linked(_T(""), _T(""), _T(""), _T("L"), kNoOwnColor);
    linked.AddWebLink(nullptr, 0, new CWebLink(_T("https://example.org/ride")));
    CTypedPtrList<CPtrList, CTrack*> none, one, linkedOne, several;
    one.AddTail(&track);
    linkedOne.AddTail(&linked);
    several.AddTail(&track);
    several.AddTail(&linked);

    // The closing separator belongs to this part and stays even when no entry follows it.
    const Entries kOne = {{4124, "&Edit Track\tEnter"},
                          {4120, "&Delete Track\tDelete"},
                          kSeparator,
                          {4059, "&Send Track to GPS"},
                          kSeparator};
    const Entries kClipboard = {{57635, "Cu&t Track\tCtrl+X"}, {57634, "&Copy Track\tCtrl+C"}};
    const Entries kOnline = {{4144, "&View Track Online"}};
    auto join = [](std::initializer_list<Entries> parts) {
        Entries all;
        for (const Entries& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case
    {
        const CTypedPtrList<CPtrList, CTrack*>* pSelected;
        bool bUndo;
        bool bWithoutClipboard;
        Entries entries;
    };
    // The online entry needs a single selected track with a web link; among several tracks the
    // linked one adds nothing. The flag bWithoutClipboard takes Cut and Copy from a single track's
    // menu, but the menu for several tracks shows them with the flag set. With bUndo, four entries
    // come before the usual ones.
    const Case cases[] = {
        {&none,
         false,
         false,
         {{4054, "&Receive Tracks from GPS"}, kSeparator, {57637, "&Paste\tCtrl+V"}, {4138, "Show All"}}},
        {&one, false, false, join({kOne, kClipboard})},
        {&one, false, true, kOne},
        {&linkedOne, false, false, join({kOne, kClipboard, kOnline})},
        {&linkedOne, false, true, join({kOne, kOnline})},
        {&several,
         false,
         true,
         {{4124, "&Edit Tracks\tEnter"},
          {4120, "&Delete Tracks\tDelete"},
          kSeparator,
          {4059, "&Send Tracks to GPS"},
          kSeparator,
          {57635, "Cu&t Tracks\tCtrl+X"},
          {57634, "&Copy Tracks\tCtrl+C"}}},
        {&one, true, false,
         join({{{0, "Cancel Menu\tEsc"}, {57643, "Undo\tCtrl+Z"}, {57644, "Redo\tCtrl+Y"}, kSeparator},
               kOne,
               kClipboard})},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The shell keeps adding menus, so the list is emptied to leave one per case.
        shell.menus.clear();
        CTrack::DoContextMenu(CPoint(3, 4), 0, *c.pSelected, c.bUndo, c.bWithoutClipboard, nullptr);
        ASSERT_EQ(shell.menus.size(), 1u);
        EXPECT_EQ(MenuEntries(shell.menus[0]), c.entries);
    }
    // The chosen command goes to the command routing.
    shell.chosenCommand = 4124;
    CTrack::DoContextMenu(CPoint(3, 4), 0, one, false, false, nullptr);
    // The routed list was never cleared, so a single entry also shows that the seven menus above
    // routed nothing.
    EXPECT_EQ(shell.routed, (std::vector<UINT>{4124}));
    EXPECT_TRUE(reports.empty());
}
