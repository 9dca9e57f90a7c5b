/*
 * Runs the embedded browser through creation, written pages, navigation, anchors and the decoding
 * of HTML resources. The browser replaces a placeholder control and reports to the parent under
 * the placeholder's id; the parent records what it hears and can cancel a navigation through the
 * notification result. Most checks compare that record with the page's address, text or scroll
 * position afterwards. Making the browser already loads a blank page and is heard too, so tests
 * interested in later events clear the record first.
 */
#include "controls/SimpleBrowser.h"
#include "common/TestSupport.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the placeholder and the browser that replaces it, which is how the parent recognises
// the browser's notifications.
constexpr int kPlaceholderId = 1411;

// A copy of one notification, so it can still be read after the handler has returned. Of the post
// data only its presence is kept.
struct Heard
{
    UINT code;
    CString url;
    CString text;
    bool hadPostData;
};

class CBrowserParent : public CFieldsParent
{
public:
    std::vector<Heard> m_heard;
    // Affects only BeforeNavigate2; other notifications are answered with 0 whatever it holds.
    bool m_bCancel = false;

    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Heard& h : m_heard)
            codes.push_back(h.code);
        return codes;
    }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // The cast alone reads nothing. The fields are touched only after the id has matched,
        // because another control's notification may be a smaller structure.
        const auto* pNote = reinterpret_cast<const SimpleBrowserNotification*>(lParam);
        if (wParam != static_cast<WPARAM>(kPlaceholderId))
            return CFieldsParent::OnNotify(wParam, lParam, pResult);
        m_heard.push_back(Heard{pNote->hdr.code, pNote->URL, pNote->text, pNote->post_data != nullptr});
        *pResult = pNote->hdr.code == SimpleBrowser::BeforeNavigate2 && m_bCancel ? 1 : 0;
        // Marks the notification as handled, so the value in pResult is what the browser gets
        // back.
        return TRUE;
    }
};

class Browser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make(40, 40, 500, 400));
        ASSERT_TRUE(placeholder.Create(_T(""), WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, CRect(20, 30, 420, 330), &parent,
                                       kPlaceholderId));
    }

    CBrowserParent parent;
    CStatic placeholder;
    // Declared last and so destroyed first, before the placeholder and the parent that hears it.
    SimpleBrowser browser;
};

TEST_F(Browser, WithoutAPlaceholderNothingIsMadeAndEveryCallIsHarmless)
{
    // No control has this id, so creation fails and the browser stays without a window for the
    // rest of the test.
    EXPECT_FALSE(browser.CreateInPlaceOf(&parent, kPlaceholderId + 1));
    EXPECT_EQ(browser.GetSafeHwnd(), nullptr);
    browser.Navigate(_T("about:blank"));
    browser.Write(_T("<p>x</p>"));
    browser.Clear();
    browser.GoBack();
    EXPECT_EQ(browser.GetHtmlDocument(), nullptr);
    EXPECT_TRUE(browser.GetLocationURL().IsEmpty());
    EXPECT_TRUE(browser.GetLocationName().IsEmpty());
    EXPECT_EQ(browser.GetReadyState(), 0);
    EXPECT_FALSE(browser.GetBusy());
    EXPECT_EQ(browser.ShowPrintPreview(), S_OK);
    EXPECT_TRUE(parent.m_heard.empty());
}

TEST_F(Browser, TakesThePlaceOfItsPlaceholderWithABlankPage)
{
    ASSERT_TRUE(browser.CreateInPlaceOf(&parent, kPlaceholderId));
    EXPECT_EQ(parent.GetDlgItem(kPlaceholderId), &browser);
    CRect rect;
    browser.GetWindowRect(&rect);
    // The placeholder was placed in the parent's client coordinates, so the screen rectangle is
    // brought back to those before comparing.
    parent.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(20, 30, 420, 330));
    EXPECT_EQ(browser.GetLocationURL(), CString(_T("about:blank")));
    EXPECT_EQ(browser.GetReadyState(), READYSTATE_COMPLETE);
    // The blank page is a navigation like others: it is asked about first and reported complete
    // last, both before CreateInPlaceOf returns.
    ASSERT_FALSE(parent.m_heard.empty());
    EXPECT_EQ(parent.m_heard.front().code, static_cast<UINT>(SimpleBrowser::BeforeNavigate2));
    EXPECT_EQ(parent.m_heard.back().code, static_cast<UINT>(SimpleBrowser::DocumentComplete));
}

TEST_F(Browser, WrittenHtmlIsShownAndItsTitleHeard)
{
    ASSERT_TRUE(browser.CreateInPlaceOf(&parent, kPlaceholderId));
    parent.m_heard.clear();
    browser.Clear();
    // The text is split in the middle of a paragraph, so "Cache page" is found only if the second
    // Write continues the first instead of starting a new page.
    browser.Write(_T("<html><head><title>GC12345</title></head><body><p>Cache "));
    browser.Write(_T("page</p><script>document.write('scripted')</script></body></html>"));
    ASSERT_NE(browser.GetHtmlDocument(), nullptr);
    const CString strShown = browser.GetHtmlDocument()->GetDocumentText();
    EXPECT_GE(strShown.Find(_T("Cache page")), 0);
    EXPECT_LT(strShown.Find(_T("scripted")), 0) << "scripts do not run";
    EXPECT_EQ(browser.GetLocationName(), CString(_T("GC12345")));
    bool bTitleHeard = false;
    // Searches the whole record because the title change need not be the last thing heard.
    for (const Heard& h : parent.m_heard)
        bTitleHeard |= h.code == SimpleBrowser::TitleChange && h.text == _T("GC12345");
    EXPECT_TRUE(bTitleHeard);

    browser.Clear();
    EXPECT_TRUE(browser.GetHtmlDocument()->GetDocumentText().IsEmpty());
}

TEST_F(Browser, TheParentMayCancelEveryNavigation)
{
    const std::string path = AfxTestFreshFolder() + "/page.html";
    AfxTestWriteFile(path, "<html><body><p>Local page</p></body></html>");
    const CString strPath(path.c_str());
    ASSERT_TRUE(browser.CreateInPlaceOf(&parent, kPlaceholderId));
    CWebBrowser2* pPage = browser.GetHtmlDocument();
    ASSERT_NE(pPage, nullptr);

    // The rows share one browser and run in order, each starting from the page the last one left.
    // The first two are cancelled on the blank page, the third moves to the local file, and so the
    // fourth must stay on that file.
    struct Case
    {
        const char* what;
        bool cancel;
        bool link; // followed from the page rather than asked for
        CString url;
        CString location; // afterwards
    };
    const Case cases[] = {
        {"a cancelled link keeps the page", true, true, strPath, _T("about:blank")},
        {"a cancelled navigation keeps the page", true, false, strPath, _T("about:blank")},
        {"a followed link to a local page", false, true, strPath, strPath},
        {"a cancelled web address keeps the page", true, true, _T("https://example.com/cache"), strPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parent.m_heard.clear();
        parent.m_bCancel = c.cancel;
        if (c.link)
            pPage->FollowLink(c.url);
        else
            browser.Navigate(c.url);
        // Fatal, because the lines below read the first entry.
        ASSERT_FALSE(parent.m_heard.empty());
        EXPECT_EQ(parent.m_heard[0].code, static_cast<UINT>(SimpleBrowser::BeforeNavigate2));
        EXPECT_EQ(parent.m_heard[0].url, c.url);
        EXPECT_FALSE(parent.m_heard[0].hadPostData);
        EXPECT_EQ(browser.GetLocationURL(), c.location);
        // An address equal to the one asked for means the navigation went through and must end
        // with DocumentComplete. Otherwise it was cancelled, and the question itself must be the
        // only thing heard.
        if (c.location == c.url)
            EXPECT_EQ(parent.Codes().back(), static_cast<UINT>(SimpleBrowser::DocumentComplete));
        else
            EXPECT_EQ(parent.m_heard.size(), 1u);
    }
    // After the last cancelled link the local page must still be there in content, not just in its
    // address.
    EXPECT_GE(pPage->GetDocumentText().Find(_T("Local page")), 0);
}

TEST_F(Browser, AnAnchorLinkOfAWrittenPageIsAskedAboutAsTheBlankPageWithItsAnchor)
{
    ASSERT_TRUE(browser.CreateInPlaceOf(&parent, kPlaceholderId));
    browser.Clear();
    // The link stands at the top and its target is the last of 40 entries, which makes the page
    // taller than the window so that following the link has to scroll.
    CString strPage = _T("<html><body><p><a href=\"#40\">last</a></p>");
    for (int i = 1; i <= 40; ++i) {
        CString strLog;
        strLog.Format(_T("<p><a name=\"%d\">Log %d</a></p><p>text</p><p>more text</p>"), i, i);
        strPage += strLog;
    }
    browser.Write(strPage + _T("</body></html>"));
    AfxTestProcessEvents();
    CWebBrowser2* pPage = browser.GetHtmlDocument();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->GetScrollTop(), 0);

    parent.m_heard.clear();
    parent.m_bCancel = true;
    pPage->FollowLink(_T("#40"));
    ASSERT_FALSE(parent.m_heard.empty());
    // The page was written and has no address of its own, so "#40" is resolved against
    // about:blank.
    EXPECT_EQ(parent.m_heard[0].url, CString(_T("about:blank#40")));
    EXPECT_EQ(pPage->GetScrollTop(), 0) << "a cancelled anchor link does not scroll";

    parent.m_bCancel = false;
    pPage->FollowLink(_T("#40"));
    AfxTestProcessEvents();
    EXPECT_GT(pPage->GetScrollTop(), 0);
    EXPECT_EQ(browser.GetLocationURL(), CString(_T("about:blank"))) << "the page stays";
    EXPECT_GE(pPage->GetDocumentText().Find(_T("Log 40")), 0);

    EXPECT_FALSE(browser.ScrollToAnchor(_T("41")));
    // "40" exists and is the start of "400", so a comparison by prefix would wrongly succeed here.
    EXPECT_FALSE(browser.ScrollToAnchor(_T("400"))) << "names compare whole";
    EXPECT_TRUE(browser.ScrollToAnchor(_T("1")));
    AfxTestProcessEvents();
    // Anchor 1 lies just below the link, so its scroll position is near the top; staying at anchor
    // 40 would leave it far larger.
    EXPECT_LT(pPage->GetScrollTop(), 200);
}

TEST_F(Browser, HtmlResourcesAreReadInTheirEncoding)
{
    // Writes each unit low byte first, as UTF-16LE: U+00E9 becomes E9 00. The optional mark FF FE
    // is that same order applied to U+FEFF.
    const auto utf16 = [](const std::u16string& text, bool bMark) {
        std::vector<BYTE> bytes;
        if (bMark) {
            bytes.push_back(0xFF);
            bytes.push_back(0xFE);
        }
        for (char16_t c : text) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        return bytes;
    };
    // The same word in one byte per character; E9 is the accented e in the Western code page.
    const std::vector<BYTE> ansi = {'<', 'p', '>', 'c', 'a', 'f', 0xE9, '<', '/', 'p', '>'};
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        CString text;
    };
    // Covers the ways the encoding is settled: by the mark, which must not appear in the text; by
    // an opening html tag in UTF-16, in whatever case; and as 8-bit text when neither is found.
    const std::vector<Case> cases = {
        {"with a byte-order mark", utf16(u"<p>\u00e9t\u00e9</p>", true), _T("<p>\u00e9t\u00e9</p>")},
        {"starting with the tag", utf16(u"<HtMl><p>x</p></html>", false), _T("<HtMl><p>x</p></html>")},
        {"8-bit", ansi, _T("<p>caf\u00e9</p>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SimpleBrowser::DecodeHtmlResource(c.bytes.data(), c.bytes.size()), c.text);
    }
    // A document type first is not the tag: read as 8-bit text, each UTF-16 unit as two.
    const std::vector<BYTE> doctype = utf16(u"<!DOCTYPE html>", false);
    // The 15 characters take 30 bytes, and read as 8-bit text they give a string of length 30.
    EXPECT_EQ(SimpleBrowser::DecodeHtmlResource(doctype.data(), doctype.size()).GetLength(),
              static_cast<int>(doctype.size()));
}

} // namespace
