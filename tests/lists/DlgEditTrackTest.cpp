// The line edit dialog opened by the Edit command on a route, a track and a shape of a small
// document: OK as one undo step, Cancel, the missing-type message, the type list's New and
// Delete, the style controls and the receiver rule for names.
#include "EditDialogTestSupport.h"

#include "afx/AfxCtrlSlider.h"
#include "controls/ColorButton.h"
#include "controls/PickerMessages.h"
#include "foundation/Preferences.h"
#include "receivers/GPS.h"
#include "styles/RouteStyle.h"

namespace {

// Control ids handed to GetDlgItem by the scripts. The helpers cast the result without a null
// check, so an id has to belong to a control of the matching class in the dialog.
constexpr int kType = 1515;
constexpr int kLabel = 1694;
constexpr int kGPSName = 1598;
constexpr int kDescription = 1368;
constexpr int kGroup = 2960;
constexpr int kPatterns = 2068;
constexpr int kColor = 2064;
constexpr int kWidth = 2072;
// This is a command id, not a control id. Edit gives it both to EditObjects and to the transaction
// it opens for a shape, so the three kinds of line run under the same command.
constexpr int kEditCommand = 4990;

// A driver whose line name rule is easy to recognise. Waypoint names and comments pass through
// unchanged, while a line name is cut and put in capitals, so a capitalised route name in a test
// can be traced to FilterLineName.
class CUpperGPS : public CGPS
{
public:
    CUpperGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override { strOut = strName; }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    CString FilterLineName(const CString& strText) override
    {
        // Cuts to eight characters before changing case: "Riverside walk" becomes "Riversid" and
        // then "RIVERSID". A shorter text is kept whole, because Left returns what there is.
        CString strOut = strText.Left(8);
        strOut.MakeUpper();
        return strOut;
    }
};

// Plays the part of a user picking a colour: the button gets the colour first, then the dialog
// gets the picker's message with the button's id. The message carries GetColor(), the value the
// button holds after the change, and not the raw argument.
void ChooseColor(CDialog& dlg, COLORREF rgb)
{
    auto* pButton = static_cast<CColorButton*>(dlg.GetDlgItem(kColor));
    pButton->SetColorRGB(rgb);
    dlg.SendMessage(PKM_SELENDOK, pButton->GetColor(), kColor);
}

// Moves the slider and tells the dialog about it. Setting a trackbar's position from code sends no
// notification, so without the scroll message the dialog would not hear of the new width.
void MoveWidth(CDialog& dlg, int nPos)
{
    auto* pSlider = static_cast<CSliderCtrl*>(dlg.GetDlgItem(kWidth));
    pSlider->SetPos(nPos);
    // The low word holds the scroll code, the high word the position, and lParam the slider's
    // window handle, which is how a WM_HSCROLL handler tells a trackbar from a scroll bar.
    dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, nPos), reinterpret_cast<LPARAM>(pSlider->GetSafeHwnd()));
}

int WidthShown(CDialog& dlg)
{
    return static_cast<CSliderCtrl*>(dlg.GetDlgItem(kWidth))->GetPos();
}

// Gives each test a document with one route, one track and one shape. The line pointers are kept
// only to address these objects; the fixture deletes none of them.
class DlgEditTrackTest : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        // Line types are kept in the registry and not in the document. A type left by an earlier
        // test would appear in the type list and change the outcome of an OK on an untyped line.
        DeleteLineTypes();
        // One transaction covers the whole small document, and its token goes with each add. Tests
        // that count undo steps read Steps() themselves first, so they do not depend on what is
        // recorded here.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        const int t = command.GetToken();
        CWaypoint* pStart = NewWaypoint(_T("Start"), 46.0, 7.0);
        CWaypoint* pEnd = NewWaypoint(_T("End"), 46.01, 7.0);
        doc.WaypointAdd(__LINE__, pStart, t);
        doc.WaypointAdd(__LINE__, pEnd, t);
        route = NewRoute(_T("Loop"), {pStart, pEnd});
        doc.RouteAdd(__LINE__, route, t, FALSE);
        // The own colour 0x00FF00 matters later: the colour test expects it to be gone once a type
        // is stored, and the Cancel test expects to find it untouched.
        track = new CTrack(_T("Walk"), CString(), CString(), _T("Walk"), 0x00FF00);
        CString strError;
        // Two points 0.01 degrees apart on the equator. The 1e25 arguments are the "no value"
        // number that the waypoint tests also use for a missing elevation.
        for (double dLon : {0.0, 0.01})
            track->AddPoint(nullptr, 0, new CTrackpoint(track, 0.0, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0,
                            false, strError);
        doc.TrackAdd(__LINE__, track, t, FALSE);
        shape = NewShape(_T("Lake"), {0.0, 0.01, 0.02});
        doc.ShapeAdd(__LINE__, shape, t, FALSE);
    }
    void TearDown() override
    {
        DeleteLineTypes();
        EditDialogTest::TearDown();
    }
    // Empties the stored route and track types. It runs before and after each test, so neither
    // leftovers from elsewhere nor the types made here reach another test.
    static void DeleteLineTypes()
    {
        for (LPCTSTR lpszKind : {_T("Route Types"), _T("Track Types")}) {
            const CString strKey = CString(_T("Software\\Solvantric\\Common\\")) + lpszKind;
            // The names are collected first and deleted afterwards, so no key disappears while the
            // subkeys are still being enumerated. The list is declared inside the loop, so the
            // second kind does not start with the names of the first.
            CStringList names;
            EnumRegistrySubkeys(strKey, names);
            // GetNext returns the current name and moves pos on, which is why the loop has no step
            // expression. An empty list gives a null head position and the body is skipped.
            for (POSITION pos = names.GetHeadPosition(); pos;)
                DeleteRegistryKeyTree(strKey, names.GetNext(pos));
        }
    }
    // Runs the edit for one of the fixture's three lines, chosen by comparing pointers. The
    // scripts are consumed by the dialogs that open meanwhile, and the call returns once those
    // have closed.
    void Edit(CGeoLineObject* pLine, std::vector<EditDialogScript> scripts)
    {
        // Has to stay alive until the edit returns, because the dialogs open and run their scripts
        // inside the calls below.
        CActiveDialogScripts run(std::move(scripts));
        CRouteList routes;
        CTrackList tracks;
        // At most one list receives an entry. For the track, routes stays empty and is passed as
        // null below, while tracks holds the one track.
        if (pLine == route)
            routes.AddTail(route);
        if (pLine == track)
            tracks.AddTail(track);
        if (pLine == shape) {
            // The Edit command takes no shapes: the shape's own edit runs in a command.
            CCommandTransaction command(&doc, kEditCommand);
            // The undo point comes before the edit and shares its token. Taken afterwards, it
            // would hold the shape as already changed.
            doc.UndoPointModifyShape(__LINE__, shape, command.GetToken());
            shape->Edit(&doc, command.GetToken());
            return;
        }
        doc.EditObjects(nullptr, routes.IsEmpty() ? nullptr : &routes, tracks.IsEmpty() ? nullptr : &tracks, nullptr,
                        nullptr, nullptr, nullptr, kEditCommand);
    }
    // Reads a column as stored, not as a dialog shows it, and converts it to UTF-8 so that it
    // compares directly with plain string literals.
    static std::string Raw(CGeoLineObject* pLine, int nColumn)
    {
        CString text;
        pLine->GetRawStr(nullptr, nColumn, text, false);
        return U8(text);
    }
    // Sets a label directly, without opening a dialog. SetStr is called on the concrete class, so
    // the kind is found by dynamic_cast; an object of another kind would be left unchanged.
    static void SetLabel(CGeoLineObject* pLine, const CString& strLabel)
    {
        if (auto* pRoute = dynamic_cast<CRoute*>(pLine))
            pRoute->SetStr(nullptr, 0, COLUMN_LABEL, strLabel);
        else if (auto* pTrack = dynamic_cast<CTrack*>(pLine))
            pTrack->SetStr(nullptr, 0, COLUMN_LABEL, strLabel);
        else if (auto* pShape = dynamic_cast<CShape*>(pLine))
            pShape->SetStr(nullptr, 0, COLUMN_LABEL, strLabel);
    }
    // Saves a type and returns the application's entry for it, not the local style, which ends
    // with this call. Saving under an existing name replaces its values, and the width test relies
    // on that.
    CRouteStyle* AddTrackType(const CString& strName, uint32_t nColor, float fWidth)
    {
        CTrackStyle style;
        style.SetName(strName);
        style.SetColor(nColor);
        style.SetWidth(fWidth);
        app.SaveTrackType(&style);
        return app.FindTrackType(strName);
    }

    CRoute* route = nullptr;
    CTrack* track = nullptr;
    CShape* shape = nullptr;
};

TEST_F(DlgEditTrackTest, OkAtOnceOnAnUntypedRouteGivesItTheRouteTypeAsOneUndoStep)
{
    // Read after SetUp, so that only the steps added by the dialog are counted.
    const INT_PTR nSteps = Steps();
    CString caption;
    std::vector<std::string> types;
    // The script copies the texts out before it presses OK, because the controls can be read only
    // while the dialog is open. The captured variables are checked after Edit has returned.
    Edit(route, {[&](CDialog& dlg) {
             caption = ItemText(dlg, kGroup);
             types = ComboTexts(dlg, kType);
             PressItem(dlg, IDOK);
         }});
    EXPECT_EQ(U8(caption), "Map Display Style (for all routes of this type)");
    // The single entry is the empty text of an untyped line; SetUp has removed the stored types.
    EXPECT_EQ(types, std::vector<std::string>{""});
    EXPECT_TRUE(app.messageBoxes.empty());
    EXPECT_EQ(Raw(route, COLUMN_TYPE), "Route");
    ASSERT_NE(app.FindRouteType(_T("Route")), nullptr);
    CString strLast;
    app.GetPreferences().GetSettingString(_T("Route"), _T("Last Type"), strLast);
    EXPECT_EQ(U8(strLast), "Route");
    EXPECT_EQ(route->GetImportance(), 3);
    // The fallback passed here is 0, so a setting that was never written would fail the test
    // instead of passing as 3.
    EXPECT_EQ(GetSettingInt(_T("Route"), _T("Text Size"), 0), 3);
    EXPECT_EQ(Steps(), nSteps + 1);

    doc.OnUndo();
    EXPECT_EQ(Raw(route, COLUMN_TYPE), "");
    EXPECT_NE(app.FindRouteType(_T("Route")), nullptr) << "the type store is outside Undo";
}

// The second time the fallback type exists already: the unchanged style must go to it, not to
// the "Default" style that every untyped line of the file is drawn and saved with.
TEST_F(DlgEditTrackTest, OkOnAnUntypedLineWhoseFallbackTypeExistsLeavesUntypedLinesUnstyled)
{
    // Routes and tracks keep their types in separate stores. The lookup is carried as a function
    // so that one loop can check both.
    struct Case
    {
        CGeoLineObject* pLine;
        LPCTSTR pszFallback;
        std::function<CRouteStyle*(const CString&)> find;
    };
    const Case cases[] = {
        {route, _T("Route"), [this](const CString& s) { return app.FindRouteType(s); }},
        {track, _T("Track"), [this](const CString& s) { return app.FindTrackType(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.pszFallback));
        // The first round creates the fallback type. Undo then clears the line's type but leaves
        // the stored type, so the second round meets an untyped line whose fallback type already
        // exists.
        for (int nRound = 0; nRound < 2; ++nRound) {
            Edit(c.pLine, {[](CDialog& dlg) { PressItem(dlg, IDOK); }});
            EXPECT_EQ(Raw(c.pLine, COLUMN_TYPE), U8(c.pszFallback));
            doc.OnUndo();
            EXPECT_EQ(Raw(c.pLine, COLUMN_TYPE), "");
        }
        EXPECT_NE(c.find(c.pszFallback), nullptr);
        EXPECT_EQ(c.find(_T("Default")), nullptr) << "an unchanged OK made a style for untyped lines";
    }
    // An empty type name asks for the style of untyped lines. Null means that neither round left
    // one in the document.
    EXPECT_EQ(doc.GetRouteStyle(CString(), TRUE), nullptr);
    EXPECT_EQ(doc.GetTrackStyle(CString(), TRUE), nullptr);
}

TEST_F(DlgEditTrackTest, AChangedColourWithoutATypeProposesOneAndTheSecondOkStoresIt)
{
    CString proposed;
    bool bOpenAfterFirstOk = false;
    // Both OK presses belong to one script because the first does not close the dialog: it brings
    // the message and fills in a proposed type, and the second accepts that proposal.
    Edit(track, {[&](CDialog& dlg) {
             ChooseColor(dlg, 0x3366CC);
             PressItem(dlg, IDOK);
             bOpenAfterFirstOk = dlg.IsWindowVisible() != FALSE;
             proposed = ItemText(dlg, kType);
             PressItem(dlg, IDOK);
         }});
    EXPECT_TRUE(bOpenAfterFirstOk);
    EXPECT_EQ(U8(proposed), "GPS Tracklog");
    // An ASSERT, because the next lines index the first message and must not run on an empty list.
    ASSERT_EQ(app.messageBoxes.size(), 1u);
    EXPECT_NE(app.messageBoxes[0].find("what kind of track this is"), std::string::npos);
    EXPECT_NE(app.messageBoxes[0].find("GPS Tracklog, Fence Line, or Hiking Trail"), std::string::npos);
    EXPECT_NE(app.messageBoxes[0].find("All of the tracks you create"), std::string::npos);
    const CRouteStyle* pType = app.FindTrackType(_T("GPS Tracklog"));
    ASSERT_NE(pType, nullptr);
    // The mask keeps the low 24 bits, so the comparison covers the colour alone and says nothing
    // about the top byte.
    EXPECT_EQ(pType->GetColor() & 0xFFFFFFu, 0x3366CCu);
    EXPECT_EQ(Raw(track, COLUMN_TYPE), "GPS Tracklog");
    EXPECT_EQ(static_cast<uint32_t>(track->GetInt(&doc, COLUMN_COLOR)), 0xF1F0F1u) << "its own colour is removed";
}

TEST_F(DlgEditTrackTest, CancelLeavesTheLineAndTheHistoryAsTheyWere)
{
    // Clears the mark that building the document may have left, so that a set mark at the end can
    // only come from the cancelled dialogs.
    doc.SetModifiedFlag(FALSE);
    // The element type is spelled out because route, track and shape have three different pointer
    // types, from which no common one is deduced.
    for (CGeoLineObject* pLine : std::initializer_list<CGeoLineObject*>{route, track, shape}) {
        const std::string label = Raw(pLine, COLUMN_LABEL);
        Edit(pLine, {[](CDialog& dlg) {
                 TypeInto(dlg, kLabel, _T("Other"));
                 TypeInto(dlg, kDescription, _T("changed"));
                 ChooseColor(dlg, 0x123456);
                 PressItem(dlg, IDCANCEL);
             }});
        EXPECT_EQ(Raw(pLine, COLUMN_LABEL), label);
        EXPECT_EQ(Raw(pLine, COLUMN_DESCRIPTION), "");
    }
    EXPECT_EQ(static_cast<uint32_t>(track->GetInt(&doc, COLUMN_COLOR)), 0x00FF00u);
    EXPECT_FALSE(doc.IsModified());
    // "Track" is the type that a plain OK would have created for this untyped track, so Cancel
    // must not leave it in the store.
    EXPECT_EQ(app.FindTrackType(_T("Track")), nullptr);
}

TEST_F(DlgEditTrackTest, TheTextsAreStoredWithTheirLineBreaksInEveryKind)
{
    // The same name "R1" is typed for each kind, but the shape is expected to store none, hence
    // its empty storedName.
    const struct
    {
        CGeoLineObject* pLine;
        const char* shownCaption;
        const char* storedName;
    } cases[] = {
        {route, "Map Display Style (for all routes of this type)", "R1"},
        {track, "Map Display Style (for all tracks of this type)", "R1"},
        {shape, "Map Display Style (for all shapes of this type)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownCaption);
        // A label is shown on one line, so a real line break appears as a backslash followed by
        // "n", and that pair becomes a line break again at OK. The description keeps its carriage
        // return and line feed as typed.
        SetLabel(c.pLine, _T("North\nshore"));
        CString shownLabel, caption;
        Edit(c.pLine, {[&](CDialog& dlg) {
                 shownLabel = ItemText(dlg, kLabel);
                 caption = ItemText(dlg, kGroup);
                 TypeInto(dlg, kLabel, _T("Upper\\nway"));
                 TypeInto(dlg, kGPSName, _T("R1"));
                 TypeInto(dlg, kDescription, _T("one\r\ntwo"));
                 PressItem(dlg, IDOK);
             }});
        EXPECT_EQ(U8(shownLabel), "North\\nshore");
        EXPECT_EQ(U8(caption), c.shownCaption);
        EXPECT_EQ(Raw(c.pLine, COLUMN_LABEL), "Upper\nway");
        EXPECT_EQ(Raw(c.pLine, COLUMN_NAME), c.storedName);
        EXPECT_EQ(Raw(c.pLine, COLUMN_DESCRIPTION), "one\r\ntwo");
    }
}

TEST_F(DlgEditTrackTest, TheWidthBarShowsTheStyleWidthInTwentyFourthsAndStoresItsPosition)
{
    const struct
    {
        float fWidth;
        int nShown;
    } cases[] = {{0.5f, 12}, {1.0f, 24}, {10.0f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fWidth);
        // Each round ends with this type at width 100 / 24. Saving it again under the same name
        // sets the next starting width; otherwise the second case would show 100 instead of 24.
        AddTrackType(_T("Trail"), 0x804000, c.fWidth);
        track->SetStr(&doc, 0, COLUMN_TYPE, _T("Trail"));
        // A position of -1 is not expected in any case, so a script that did not run cannot pass
        // unnoticed.
        int nShown = -1;
        Edit(track, {[&](CDialog& dlg) {
                 nShown = WidthShown(dlg);
                 MoveWidth(dlg, 100);
                 PressItem(dlg, IDOK);
             }});
        EXPECT_EQ(nShown, c.nShown);
        EXPECT_NEAR(app.FindTrackType(_T("Trail"))->GetWidth(), 100.0 / 24.0, 1e-4);
    }
}

TEST_F(DlgEditTrackTest, ChoosingATypeOrAPatternLoadsItsStyleIntoTheControls)
{
    // A width of 0.25 is position 6 on the bar (0.25 x 24). Picking the pattern afterwards moves
    // the bar to 8, which shows that a pattern brings its own width along.
    AddTrackType(_T("Fence"), 0x00AA00, 0.25f);
    int nWidthForFence = -1;
    int nWidthForHighway = -1;
    COLORREF highwayColor = 0;
    Edit(track, {[&](CDialog& dlg) {
             SelectComboText(dlg, kType, _T("Fence"));
             nWidthForFence = WidthShown(dlg);
             SelectComboText(dlg, kPatterns, _T("Highway"));
             nWidthForHighway = WidthShown(dlg);
             highwayColor = static_cast<CColorButton*>(dlg.GetDlgItem(kColor))->GetColorRGB();
             PressItem(dlg, IDOK);
         }});
    EXPECT_EQ(nWidthForFence, 6);
    EXPECT_EQ(nWidthForHighway, 8);
    EXPECT_EQ(highwayColor, 0xCB0017u);
    // The pattern chosen last is saved into the chosen type: the track stays a "Fence", and it is
    // the Fence type that now has the Highway pattern.
    EXPECT_EQ(app.FindTrackType(_T("Fence"))->GetPattern(), 16);
    EXPECT_EQ(Raw(track, COLUMN_TYPE), "Fence");
}

TEST_F(DlgEditTrackTest, WithADriverLeavingTheLabelFillsAnEmptyNameByTheRouteNameRule)
{
    CUpperGPS gps;
    // The second case tells filling from converting: if the driver's rule were applied to a typed
    // name too, "mine" would come back as "MINE".
    const struct
    {
        const char* name;
        CGPS* pGPS;
        const char16_t* typedName;
        const char* expected;
    } cases[] = {
        {"empty name filled", &gps, u"", "RIVERSID"},
        {"a typed name is kept", &gps, u"mine", "mine"},
        {"no driver", nullptr, u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The application holds a plain pointer to the local driver. The case without a driver is
        // last, so the pointer is null again when gps goes out of scope; keep that order when
        // adding cases.
        app.m_pGPS = c.pGPS;
        Edit(route, {[&](CDialog& dlg) {
                 // The name is set before the label is left, since an empty name at that moment is
                 // what triggers the filling. Typing both fields anew also frees each case from
                 // what the previous one stored.
                 TypeInto(dlg, kGPSName, c.typedName);
                 TypeInto(dlg, kLabel, _T("Riverside walk"));
                 // The name is filled when the label loses the focus. The script does not move the
                 // focus itself, so it sends the notification by hand.
                 NotifyFrom(dlg, kLabel, EN_KILLFOCUS);
                 PressItem(dlg, IDOK);
             }});
        EXPECT_EQ(Raw(route, COLUMN_NAME), c.expected);
    }
}

} // namespace
