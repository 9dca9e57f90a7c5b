// The Edit Geocache dialog opened by the Edit command: what OK writes as one undo step, the
// "<<" buttons, the comment's line breaks, the receiver rule and Cancel.
#include "EditDialogTestSupport.h"

#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"

namespace {

constexpr int kHeader = 2906;
constexpr int kGPSName = 2260;
constexpr int kComment = 1344;
constexpr int kComputedName = 2262;
constexpr int kStatus = 2908;
constexpr int kEditCommand = 4990;

// A receiver driver whose name conversion is easy to recognise: it keeps four characters and makes
// them upper case, so "oak tree" becomes "OAK " with its trailing blank. Comments and track names
// pass unchanged.
class CShortNameGPS : public CGPS
{
public:
    CShortNameGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override
    {
        strOut = strName.Left(4);
        strOut.MakeUpper();
    }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    void ConvertTrackName(CString& strOut, const CString& strName) override { strOut = strName; }
};

class DlgEditGeocacheTest : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        // Adding the cache needs a command token, so the setup runs as a command of its own. Tests
        // therefore compare Steps() with a count taken at their start and not with zero.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        cache = new CGeocache(45.5, 7.5, 1e25, 1e25, nullptr);
        cache->m_nCacheId = 0x1234;
        cache->m_strName = _T("Old Oak");
        doc.GeocacheAdd(cache, command.GetToken());
    }
    // Opens the dialog through the document's Edit command with only this cache selected. Each
    // script ends its dialog with OK or Cancel, and the variables it captures are read after this
    // returns.
    void Edit(std::vector<EditDialogScript> scripts)
    {
        CActiveDialogScripts run(std::move(scripts));
        CGeocacheList caches;
        caches.AddTail(cache);
        doc.EditObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &caches, kEditCommand);
    }
    // The stored text of a column. It is empty for a name that was not set, where GetStr would
    // give the computed name.
    std::string Raw(int nColumn)
    {
        CString text;
        cache->GetRawStr(&doc, nColumn, text, 0.0, 0.0, false);
        return U8(text);
    }

    CGeocache* cache = nullptr;
};

TEST_F(DlgEditGeocacheTest, OkWritesNameCommentAndStatusAsOneUndoStep)
{
    const INT_PTR nSteps = Steps();
    const INT_PTR nLogs = cache->GetLogs().GetCount();
    CString header;
    std::vector<std::string> statuses;
    Edit({[&](CDialog& dlg) {
        header = ItemText(dlg, kHeader);
        statuses = ComboTexts(dlg, kStatus);
        TypeInto(dlg, kGPSName, _T("OAK1"));
        // The edit control separates lines with CR LF, while the cache is expected to store a bare
        // LF.
        TypeInto(dlg, kComment, _T("under\r\nthe roots"));
        SelectComboText(dlg, kStatus, _T("Found"));
        PressItem(dlg, IDOK);
    }});
    EXPECT_NE(U8(header).find("Old Oak"), std::string::npos);
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"To-Do", "Found", "DNF", "Not Yet Found", "Unavailable", "Archived"}));
    EXPECT_EQ(Raw(COLUMN_NAME), "OAK1");
    EXPECT_EQ(Raw(COLUMN_COMMENT), "under\nthe roots");
    // Status numbers match the places in the list above, counted from 0: 1 is "Found", and the 3
    // expected after the undo is "Not Yet Found".
    EXPECT_EQ(cache->GetStatus(), 1);
    // Changing the status is recorded as a new log of the cache, within the same undo step as the
    // name and comment.
    EXPECT_EQ(cache->GetLogs().GetCount(), nLogs + 1);
    EXPECT_EQ(Steps(), nSteps + 1);

    // The same status again adds no second log.
    Edit({[](CDialog& dlg) { PressItem(dlg, IDOK); }});
    EXPECT_EQ(cache->GetLogs().GetCount(), nLogs + 1);

    doc.OnUndo();
    doc.OnUndo();
    EXPECT_EQ(Raw(COLUMN_NAME), "");
    EXPECT_EQ(cache->GetStatus(), 3);
}

TEST_F(DlgEditGeocacheTest, CopyFillsTheFieldWithTheComputedNameAndCancelStoresNothing)
{
    // A receiver that names caches by their cache name.
    CGPSReceiver receiver(0x400000u);
    receiver.SetGeocacheNameSource(1);
    // The receiver is a local object, so the previous pointer has to be put back before the test
    // ends.
    CGPSReceiver* pPrevious = SetCurrentGPSReceiver(&receiver);
    CString computed, copied;
    Edit({[&](CDialog& dlg) {
        computed = ItemText(dlg, kComputedName);
        // Presses the "<<" button, which copies the computed name into the name field.
        PressItem(dlg, 3074);
        copied = ItemText(dlg, kGPSName);
        PressItem(dlg, IDCANCEL);
    }});
    CString expected;
    cache->GetStr(&doc, COLUMN_NAME, expected, 0.0, 0.0, false);
    EXPECT_EQ(U8(computed), "Old Oak");
    EXPECT_EQ(U8(computed), U8(expected));
    EXPECT_EQ(U8(copied), U8(expected));
    EXPECT_EQ(Raw(COLUMN_NAME), "") << "Cancel after << stores nothing";
    SetCurrentGPSReceiver(pPrevious);
}

TEST_F(DlgEditGeocacheTest, LeavingTheNameConvertsItOnlyWithADriver)
{
    CShortNameGPS gps;
    // The pass without a driver comes last on purpose: it leaves app.m_pGPS null, so the
    // application keeps no pointer to the local driver.
    for (CGPS* pGPS : {static_cast<CGPS*>(&gps), static_cast<CGPS*>(nullptr)}) {
        app.m_pGPS = pGPS;
        CString shown;
        Edit({[&](CDialog& dlg) {
            TypeInto(dlg, kGPSName, _T("oak tree"));
            // The conversion depends on the field losing focus, so the notification is sent
            // explicitly after the typing.
            NotifyFrom(dlg, kGPSName, EN_KILLFOCUS);
            shown = ItemText(dlg, kGPSName);
            PressItem(dlg, IDOK);
        }});
        EXPECT_EQ(U8(shown), pGPS ? "OAK " : "oak tree");
        EXPECT_EQ(Raw(COLUMN_NAME), pGPS ? "OAK " : "oak tree");
    }
}

} // namespace
