// The text of a log posted through the geocache page's form, decoded as a form field: '+' and
// "%XX" escapes, bytes read as UTF-8, and a '%' that starts no escape.
#include "document/PostedLogText.h"

#include <gtest/gtest.h>

#include <string>

TEST(PostedLogTextTest, FormEscapesAndTypedCharactersDecodeAsUTF8)
{
    const struct
    {
        const char16_t* posted;
        const char16_t* text;
    } cases[] = {
        {u"Found+it%21+%E2%9C%93", u"Found it! \u2713"},
        {u"TFTC%2c", u"TFTC,"},
        {u"TFTC%2C", u"TFTC,"},
        {u"1%2B1", u"1+1"},
        {u"Caf\u00e9+%C3%A9t\u00e9", u"Caf\u00e9 \u00e9t\u00e9"},
        {u"line%0D%0Anext", u"line\r\nnext"},
        {u"100%", u"100%"},
        {u"50%+off", u"50% off"},
        {u"%4", u"%4"},
        {u"%zz%4g", u"%zz%4g"},
        {u"%%41", u"%A"},
        {u"bad%FFbyte", u"bad\uFFFDbyte"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(CString(c.posted)));
        const CString strText = DecodePostedFormText(c.posted);
        EXPECT_EQ(AfxStringToUtf8(strText), AfxStringToUtf8(CString(c.text)));
        EXPECT_EQ(strText.GetLength(), CString(c.text).GetLength());
    }
}
