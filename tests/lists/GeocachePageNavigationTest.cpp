// The geocache page pane's navigation rules over a table of addresses: anchors, the page's
// own commands, the site's pages recognised by scheme, host and path, and everything else
// handed to the user's browser.
#include "lists/GeocachePageNavigation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tables of addresses go through FilterGeocachePageNavigation and SplitAddress. The filter takes
// the address, the posted bytes with their length, a shown flag and the site setting; its result
// tells whether the load is cancelled and whether it was an anchor, a page command, an outside
// link or a posted log. In the first table one Expect value is turned into checks of all these
// fields, so a row also fails when a second, unwanted outcome is set. Later tests vary the site
// and feed the log form's address back into the filter.
constexpr LPCTSTR kSite = _T("https://www.geocaching.com");
// The filter is expected to hand this text back unchanged, so the escaped colons (%3A) stay
// escaped in strPostedLog.
const std::string kForm = "LogBookPanel1%3AddLogType=2&LogBookPanel1%3AtbLogInfo=TFTC";

// kProceed and kRecord let the load go on; the other values cancel it. kDecrypt and kOtherCommand
// both count as page commands, but the decrypt flag goes with the first alone.
enum Expect
{
    kProceed,
    kCancel,
    kAnchor,
    kOutside,
    kRecord,
    kDecrypt,
    kOtherCommand,
};

// bShown matters twice in the table: a plain about:blank proceeds when it is false and is
// cancelled when it is true, and a form posted to the log page is recorded when it is true.
struct Case
{
    const char16_t* url;
    bool bShown;
    bool bPost;
    Expect expect;
    const char16_t* anchor;
    int nLogId;
};

// An anchor is all that follows the first '#', so about:blank#12#x gives "12#x". A log id is read
// from its leading digits: "12abc" gives 12 and an empty id gives 0. The command "something?id=5"
// still expects 0, as the id is taken for decrypt_log alone.
const Case kCases[] = {
    {u"about:blank", true, false, kCancel, u"", 0},
    {u"ABOUT:BLANK", true, false, kCancel, u"", 0},
    {u"about:blank", false, false, kProceed, u"", 0},
    {u"about:blank#4711", true, false, kAnchor, u"4711", 0},
    {u"about:blank#12#x", false, false, kAnchor, u"12#x", 0},
    {u"quorvel://page/decrypt_log?id=4711", true, false, kDecrypt, u"", 4711},
    {u"quorvel://page/decrypt_log?id=", true, false, kDecrypt, u"", 0},
    {u"quorvel://page/decrypt_log?id=12abc", true, false, kDecrypt, u"", 12},
    {u"quorvel://page/something?id=5", true, false, kOtherCommand, u"", 0},
    {u"https://www.geocaching.com/seek/log.aspx?ID=99", true, false, kProceed, u"", 0},
    {u"https://WWW.Geocaching.COM/seek/log.aspx?ID=99", true, true, kRecord, u"", 0},
    {u"https://www.geocaching.com/seek/log.aspx?ID=99", false, true, kProceed, u"", 0},
    {u"https://www.geocaching.com/account/signin?returnUrl=%2f", true, false, kProceed, u"", 0},
    {u"https://www.geocaching.com/account/signin", false, true, kProceed, u"", 0},
    {u"https://www.example.org/cache.html", true, false, kOutside, u"", 0},
    {u"mailto:someone@example.org", true, false, kOutside, u"", 0},
    // A page of another host or scheme that only mentions the site's is not the site's.
    {u"https://evil.example/?next=https://www.geocaching.com/seek/log.aspx", true, true, kOutside, u"", 0},
    {u"https://www.geocaching.com.evil.example/seek/log.aspx", true, true, kOutside, u"", 0},
    {u"https://www.geocaching.com@evil.example/seek/log.aspx", true, true, kOutside, u"", 0},
    {u"http://www.geocaching.com/seek/log.aspx", true, true, kOutside, u"", 0},
    {u"https://www.geocaching.com/seek/log.aspx.evil", true, true, kOutside, u"", 0},
    {u"https://evil.example/?quorvel://page/decrypt_log?id=3", true, false, kOutside, u"", 0},
    {u"https://evil.example/about:blank#1", true, false, kOutside, u"", 0},
    // The site's port is part of the site; the scheme's own port may be written or not.
    {u"https://www.geocaching.com:443/seek/log.aspx?ID=99", true, true, kRecord, u"", 0},
    {u"https://www.geocaching.com:8443/seek/log.aspx?ID=99", true, true, kOutside, u"", 0},
    {u"https://www.geocaching.com:8443/account/signin", true, false, kOutside, u"", 0},
    {u"https://www.geocaching.com:44x/seek/log.aspx", true, true, kOutside, u"", 0},
};

TEST(GeocachePageNavigation, EachAddressLeadsWhereItBelongs)
{
    for (const Case& c : kCases) {
        const CString strUrl(c.url);
        const std::string name = AfxStringToUtf8(strUrl) + (c.bShown ? " (shown)" : "") + (c.bPost ? " (posted)" : "");
        // Without a post the filter gets a null pointer and a length of 0, as for a link that is
        // simply followed.
        const auto* pPost = c.bPost ? reinterpret_cast<const BYTE*>(kForm.data()) : nullptr;
        const CGeocachePageNavigation nav =
            FilterGeocachePageNavigation(strUrl, pPost, c.bPost ? static_cast<int>(kForm.size()) : 0, c.bShown, kSite);
        // A recorded post is not cancelled: the site must still receive the form, and the filter
        // merely keeps a copy.
        EXPECT_EQ(nav.bCancel, c.expect != kProceed && c.expect != kRecord) << name;
        EXPECT_EQ(nav.bOpenOutside, c.expect == kOutside) << name;
        EXPECT_EQ(nav.strAnchor, CString(c.anchor)) << name;
        EXPECT_EQ(nav.strPostedLog, c.expect == kRecord ? CString(kForm.c_str()) : CString()) << name;
        EXPECT_EQ(nav.bPageCommand, c.expect == kDecrypt || c.expect == kOtherCommand) << name;
        EXPECT_EQ(nav.bDecrypt, c.expect == kDecrypt) << name;
        EXPECT_EQ(nav.nLogId, c.nLogId) << name;
    }
}

TEST(GeocachePageNavigation, PostedBytesEndAtTheirLengthOrAtAZeroAndReadAsTheCodePage)
{
    // The zero stands at index 3. A length of 2 stops the text at "a=", while a length of 7 runs
    // into the zero and gives "a=1", so "b=2" does not appear.
    const BYTE post[] = {'a', '=', '1', 0, 'b', '=', '2'};
    const CString url(u"https://www.geocaching.com/seek/log.aspx");
    EXPECT_EQ(FilterGeocachePageNavigation(url, post, 2, true, kSite).strPostedLog, _T("a="));
    EXPECT_EQ(FilterGeocachePageNavigation(url, post, 7, true, kSite).strPostedLog, _T("a=1"));
    // In code page 1252 the byte 0x80 is the euro sign, U+20AC. Alone it is not valid UTF-8, so
    // this input tells the two readings apart.
    const BYTE ansi[] = {'t', '=', 0x80};
    EXPECT_EQ(FilterGeocachePageNavigation(url, ansi, 3, true, kSite).strPostedLog, _T("t=\u20AC"));
}

TEST(GeocachePageNavigation, AddressesSplitIntoSchemeHostAndPath)
{
    // Scheme and host come back in lower case. The user and password before the '@' are not part
    // of the host, and the path ends before the '?'.
    const CAddressParts parts = SplitAddress(_T("HTTPS://user:pw@Www.Example.org:8443/a/b.aspx?x=1#top"));
    EXPECT_EQ(parts.strScheme, _T("https"));
    EXPECT_EQ(parts.strHost, _T("www.example.org"));
    EXPECT_EQ(parts.strPath, _T("/a/b.aspx"));
    EXPECT_EQ(parts.nPort, 8443);
    EXPECT_EQ(SplitAddress(_T("about:blank")).strHost, CString());
    EXPECT_EQ(SplitAddress(_T("https://host")).strPath, CString());

    struct PortCase
    {
        const char16_t* address;
        const char16_t* host;
        int nPort;
    };
    // A missing or empty port becomes the scheme's own, 443 or 80, and a scheme without a known
    // one, such as ftp here, gives 0. A port that cannot be used gives -1: 99999 is above 65535
    // and "80a" is not all digits. The brackets stay in an IPv6 host, whose inner colons do not
    // start a port.
    const PortCase ports[] = {
        {u"https://host", u"host", 443},
        {u"http://host/x", u"host", 80},
        {u"https://host:/x", u"host", 443},
        {u"https://127.0.0.1:4443/seek", u"127.0.0.1", 4443},
        {u"https://[::1]:8443/seek", u"[::1]", 8443},
        {u"https://[::1]/seek", u"[::1]", 443},
        {u"https://host:99999/", u"host", -1},
        {u"https://host:80a/", u"host", -1},
        {u"ftp://host/", u"host", 0},
    };
    for (const PortCase& c : ports) {
        const CAddressParts split = SplitAddress(CString(c.address));
        EXPECT_EQ(split.strHost, CString(c.host)) << AfxStringToUtf8(CString(c.address));
        EXPECT_EQ(split.nPort, c.nPort) << AfxStringToUtf8(CString(c.address));
    }
}

// A site on a port of its own, as a test site or a local mirror is, or in a folder of its host:
// the site is the setting's scheme, host and port, and its pages are those under its path.
TEST(GeocachePageNavigation, ASiteIsItsSchemeHostAndPortWithItsPagesUnderItsPath)
{
    struct SiteCase
    {
        const char16_t* site;
        const char16_t* url;
        Expect expect;
    };
    // The site's path is compared without regard to case, so /GC matches /gc, but it must end at a
    // folder border, so /gcx does not. It is taken off once: /gc/gc/seek/log.aspx leaves
    // /gc/seek/log.aspx, which is not the log page. A trailing slash in the setting makes no
    // difference, and port 443 equals no port for https.
    const SiteCase cases[] = {
        {u"https://127.0.0.1:4443", u"https://127.0.0.1:4443/seek/log.aspx?ID=5", kRecord},
        {u"https://127.0.0.1:4443", u"https://127.0.0.1/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443", u"https://127.0.0.1:4444/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443", u"http://127.0.0.1:4443/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/gc/seek/log.aspx?ID=5", kRecord},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/GC/seek/log.aspx?ID=5", kRecord},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/gc/account/signin?returnUrl=%2f", kProceed},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/account/signin", kOutside},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/gcx/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/gc/gc/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4444/gc/seek/log.aspx?ID=5", kOutside},
        {u"https://127.0.0.1:4443/gc/", u"https://127.0.0.1:4443/gc/seek/log.aspx?ID=5", kRecord},
        {u"https://127.0.0.1:4443/", u"https://127.0.0.1:4443/seek/log.aspx?ID=5", kRecord},
        {u"https://WWW.Geocaching.COM", u"https://www.geocaching.com/seek/log.aspx?ID=5", kRecord},
        {u"HTTPS://WWW.Geocaching.COM:443/", u"https://www.geocaching.com/seek/log.aspx?ID=5", kRecord},
        {u"https://WWW.Geocaching.COM/Gc/", u"https://www.geocaching.com/Gc/seek/log.aspx?ID=5", kRecord},
        {u"https://WWW.Geocaching.COM/Gc/", u"https://www.geocaching.com.evil.example/Gc/seek/log.aspx", kOutside},
    };
    for (const SiteCase& c : cases) {
        const CString strUrl(c.url);
        const std::string name = AfxStringToUtf8(strUrl) + " of the site " + AfxStringToUtf8(CString(c.site));
        // The rows all post the form with a page shown, so the address and the site alone decide
        // the outcome.
        const CGeocachePageNavigation nav = FilterGeocachePageNavigation(
            strUrl, reinterpret_cast<const BYTE*>(kForm.data()), static_cast<int>(kForm.size()), true, CString(c.site));
        EXPECT_EQ(nav.bOpenOutside, c.expect == kOutside) << name;
        EXPECT_EQ(nav.bCancel, c.expect == kOutside) << name;
        // The sign-in row proceeds although a form is posted, and that form must not be kept as a
        // log.
        EXPECT_EQ(nav.strPostedLog.IsEmpty(), c.expect != kRecord) << name;
    }

    // The log form the pane asks for is the site's own, wherever the setting puts the site.
    struct FormCase
    {
        const char16_t* site;
        const char16_t* address;
    };
    // Slashes at the end of the setting are dropped before the page's path is added, even two of
    // them: /gc// gives /gc/seek/log.aspx. The host keeps the case in which the setting writes it.
    const FormCase forms[] = {
        {u"https://127.0.0.1:4443", u"https://127.0.0.1:4443/seek/log.aspx?ID=5"},
        {u"https://127.0.0.1:4443/gc", u"https://127.0.0.1:4443/gc/seek/log.aspx?ID=5"},
        {u"https://127.0.0.1:4443/gc//", u"https://127.0.0.1:4443/gc/seek/log.aspx?ID=5"},
        {u"https://WWW.Geocaching.COM/", u"https://WWW.Geocaching.COM/seek/log.aspx?ID=5"},
    };
    for (const FormCase& c : forms) {
        const CString strAddress = GeocacheLogFormAddress(CString(c.site), 5);
        EXPECT_EQ(strAddress, CString(c.address)) << AfxStringToUtf8(CString(c.site));
        // The built address goes back through the filter, which must know it as the log page of
        // the same site; otherwise the pane's own form would not be recorded.
        const CGeocachePageNavigation nav =
            FilterGeocachePageNavigation(strAddress, reinterpret_cast<const BYTE*>(kForm.data()),
                                         static_cast<int>(kForm.size()), true, CString(c.site));
        EXPECT_EQ(nav.strPostedLog, CString(kForm.c_str())) << AfxStringToUtf8(strAddress);
    }
}

} // namespace
