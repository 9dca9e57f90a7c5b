// The address rule of the link and photo dialogs.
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

} // namespace
