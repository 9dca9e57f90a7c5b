// The Edit Photo dialog opened by the Edit command on a small saved document: the shown and
// stored paths, "www." completion, a rejected address, keywords, the picture read off the
// user-interface thread and its placement, and Cancel.
#include "EditDialogTestSupport.h"

#include "afx/AfxFileDialog.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "lists/DlgEditPhoto.h"
#include "photos/Photo.h"
#include "platform/imaging/JpegFixtures.h"

namespace {

constexpr int kPath = 2224;
constexpr int kTitle = 3188;
constexpr int kKeywords = 1692;
constexpr int kCity = 1505;
constexpr int kEditCommand = 4990;
constexpr int kColumnTitle = 59;
constexpr int kColumnKeywords = 60;
constexpr int kColumnCity = 64;
constexpr int kColumnPath = 61;

// Counts the calls of the hook below. It lives at file scope because the hook is a plain function
// without a context argument, and SetUp resets it for each test.
int g_nBrowseCount = 0;

// Stands in for the file dialog and answers Cancel at once, so a test cannot hang on a window that
// nobody closes.
INT_PTR CancelBrowse(AfxFileDialogRequest&)
{
    ++g_nBrowseCount;
    return IDCANCEL;
}

// Lets the picture's worker finish and its message arrive; the state says when, not a clock.
void WaitForPicture(CDialog& dlg)
{
    auto* pButton = dynamic_cast<CPhotoButton*>(dlg.GetDlgItem(3156));
    ASSERT_NE(pButton, nullptr);
    while (pButton->IsLoading())
        AfxTestProcessEvents();
}

class DlgEditPhotoTest : public EditDialogTest
{
protected:
    // Saves the document beside the picture, so that the photo's path can be shown relative to it.
    // The photo is added under a command of its own, before a test takes its count of undo steps.
    void SetUp() override
    {
        EditDialogTest::SetUp();
        folder = AfxTestFreshFolder("photos");
        doc.SetPathName(CString((folder + "/trip.gpx").c_str()), FALSE);
        jpegfixtures::MakeJpeg(folder + "/wide.jpg", 40, 20);
        // With 0 the dialog shows paths relative to the document, which the "./wide.jpg" check
        // depends on.
        SetSettingInt(_T("GPX"), _T("Absolute Path"), 0);
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        photo = new CPhoto(CString((folder + "/wide.jpg").c_str()));
        doc.PhotoAdd(__LINE__, photo, command.GetToken());
        // The earlier hook is kept so that TearDown can put it back.
        m_previousHook = AfxSetFileDialogHook(&CancelBrowse);
        g_nBrowseCount = 0;
    }
    void TearDown() override
    {
        AfxSetFileDialogHook(m_previousHook);
        EditDialogTest::TearDown();
    }
    // Runs one dialog on the photo alone. The script has to close it with OK or Cancel, since the
    // tests read their captured variables after this call.
    void Edit(EditDialogScript script)
    {
        CActiveDialogScripts run({std::move(script)});
        CPhotoList photos;
        photos.AddTail(photo);
        doc.EditObjects(nullptr, nullptr, nullptr, nullptr, nullptr, &photos, nullptr, kEditCommand);
    }
    std::string Raw(int nColumn)
    {
        CString text;
        photo->GetRawStr(&doc, nColumn, text, 0.0, 0.0);
        return U8(text);
    }

    std::string folder;
    CPhoto* photo = nullptr;

private:
    AfxFileDialogHook m_previousHook = nullptr;
};

TEST_F(DlgEditPhotoTest, ShowsThePathRelativeAndOkStoresTheTextsAbsoluteAsOneUndoStep)
{
    const INT_PTR nSteps = Steps();
    CString shownPath;
    UINT32 nWidth = 0, nHeight = 0;
    Edit([&](CDialog& dlg) {
        shownPath = ItemText(dlg, kPath);
        // The size is known only after the picture has been read, so the wait must come before the
        // two getters.
        WaitForPicture(dlg);
        auto& button = *dynamic_cast<CPhotoButton*>(dlg.GetDlgItem(3156));
        nWidth = button.GetPictureWidth();
        nHeight = button.GetPictureHeight();
        TypeInto(dlg, kTitle, _T("Ridge"));
        TypeInto(dlg, kCity, _T("Bern"));
        PressItem(dlg, IDOK);
    });
    EXPECT_EQ(U8(shownPath), "./wide.jpg");
    EXPECT_EQ(nWidth, 40u);
    EXPECT_EQ(nHeight, 20u);
    // The shown path is relative, but OK stores the absolute one, so an untouched path field does
    // not change the photo's path.
    EXPECT_EQ(Raw(kColumnPath), folder + "/wide.jpg");
    EXPECT_EQ(Raw(kColumnTitle), "Ridge");
    EXPECT_EQ(Raw(kColumnCity), "Bern");
    EXPECT_EQ(Steps(), nSteps + 1);
    // The photo has a path, so opening the dialog must not ask for a file.
    EXPECT_EQ(g_nBrowseCount, 0);

    doc.OnUndo();
    EXPECT_EQ(Raw(kColumnTitle), "");
}

TEST_F(DlgEditPhotoTest, AddressesAreCompletedOrRefusedAndARefusalKeepsTheDialogOpen)
{
    const struct
    {
        const char* name;
        const char16_t* typed;
        bool bStored;
        std::string stored;
    } cases[] = {
        {"www. gets https", u"www.example.org/p/a.png", true, "https://www.example.org/p/a.png"},
        {"WWW. is not completed", u"WWW.example.org/a.png", false, ""},
        {"a host with a blank", u"https://bad host/a.jpg", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors pile up in the application object, and a refused row expects to find exactly one.
        app.commandErrors.clear();
        bool bOpenAfterOk = false;
        Edit([&](CDialog& dlg) {
            TypeInto(dlg, kPath, c.typed);
            TypeInto(dlg, kTitle, CString(c.name));
            PressItem(dlg, IDOK);
            // A refused address leaves the dialog on the screen. The script must then cancel it,
            // or the Edit call would not come back.
            bOpenAfterOk = dlg.IsWindowVisible() != FALSE;
            if (bOpenAfterOk)
                PressItem(dlg, IDCANCEL);
        });
        EXPECT_EQ(bOpenAfterOk, !c.bStored);
        if (c.bStored) {
            EXPECT_EQ(Raw(kColumnPath), c.stored);
            EXPECT_EQ(Raw(kColumnTitle), c.name);
        } else {
            ASSERT_EQ(app.commandErrors.size(), 1u);
            EXPECT_NE(app.commandErrors[0].find("is not a valid URL."), std::string::npos);
            // The title typed is the row's own name, so finding it in the photo would mean that
            // part of a refused edit was stored.
            EXPECT_NE(Raw(kColumnTitle), c.name) << "a refused edit changes nothing";
        }
    }
}

TEST_F(DlgEditPhotoTest, KeywordsWithPlusAndMinusAddAndRemoveWords)
{
    // Both edits build on this word: "+snow" adds to "alps" instead of replacing it, and "-alps"
    // in the second pass then leaves "snow".
    photo->SetStr(&doc, 0, kColumnKeywords, _T("alps"));
    for (const char16_t* typed : {u"+snow", u"-alps"}) {
        Edit([&](CDialog& dlg) {
            TypeInto(dlg, kKeywords, typed);
            PressItem(dlg, IDOK);
        });
    }
    EXPECT_EQ(Raw(kColumnKeywords), "snow");
}

TEST_F(DlgEditPhotoTest, AnEmptyPathOpensBrowseAndCancelChangesNothing)
{
    // Emptied directly on the photo, without a command, so the dialog opens with nothing to show
    // and turns to the file dialog.
    photo->m_strPath.Empty();
    Edit([](CDialog& dlg) {
        TypeInto(dlg, kTitle, _T("Not kept"));
        PressItem(dlg, IDCANCEL);
    });
    // The hook's Cancel ends only the file dialog; the Edit dialog stays open, as the script can
    // still type a title into it.
    EXPECT_EQ(g_nBrowseCount, 1);
    EXPECT_EQ(Raw(kColumnTitle), "");
}

TEST_F(DlgEditPhotoTest, ACameraSizedPhotoShowsWithTheSizeOfItsFile)
{
    // 24 million pixels. The button has to report the size of the file even if it holds a smaller
    // picture for drawing.
    jpegfixtures::MakeJpeg(folder + "/camera.jpg", 6000, 4000);
    photo->m_strPath = CString((folder + "/camera.jpg").c_str());
    UINT32 nWidth = 0, nHeight = 0;
    Edit([&](CDialog& dlg) {
        WaitForPicture(dlg);
        auto& button = *dynamic_cast<CPhotoButton*>(dlg.GetDlgItem(3156));
        nWidth = button.GetPictureWidth();
        nHeight = button.GetPictureHeight();
        PressItem(dlg, IDCANCEL);
    });
    EXPECT_EQ(nWidth, 6000u);
    EXPECT_EQ(nHeight, 4000u);
}

TEST(PhotoButtonTest, APictureFitsTheButtonCentredAndShiftedSevenPixels)
{
    const struct
    {
        // The picture is scaled to fit, centred, then moved 7 pixels right and down. 400 by 100
        // shrinks to 200 by 50, leaves 25 pixels above and starts at 25 + 7 = 32. 100 by 200
        // shrinks to 50 by 100, leaves 75 at the left and starts at 82. The shift may carry the
        // edge past the button, as 207 against a width of 200 shows.
        UINT32 nWidth, nHeight;
        CRect expected;
    } cases[] = {
        {400, 100, CRect(7, 32, 207, 82)},  // wider: fills the width
        {100, 200, CRect(82, 7, 132, 107)}, // taller: fills the height
        {200, 100, CRect(7, 7, 207, 107)},  // the button's own shape
    };
    const CRect button(0, 0, 200, 100);
    for (const auto& c : cases) {
        const CRect r = CPhotoButton::PictureRect(button, c.nWidth, c.nHeight);
        // Compared as lists of numbers, so that a failure prints all four edges.
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
    }
    // A picture without width has no shape to fit, and the result is an empty rectangle.
    EXPECT_TRUE(CPhotoButton::PictureRect(button, 0, 10).IsRectEmpty());
}

} // namespace
