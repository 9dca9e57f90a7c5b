// The cache's HTML page. Descriptions, logs and travel bugs come from files, so their HTML
// passes an allow-list filter: no scripts, no frames or plug-ins, no handler attributes, no
// picture that would be fetched from the network, and no link in the program's own scheme
// except the log's own decrypt link.

#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheColumns.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/TimeUtils.h"
#include "projections/Projection.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {
// Assembles a geocache's HTML page from its fields, descriptions, logs and travel bugs. Text
// fields such as the name are escaped and set into fixed markup, while text that may carry markup
// goes through FilterInsertedHtml, which reads it tag by tag. ParseTag yields lower-case names and
// decoded values, the allow-lists and ClassifyUrl judge them, and FilterOpeningTag writes a new
// tag from the accepted parts instead of copying the source. The helpers keep no state between
// calls, and BuildHTMLPage appends to the string it is given.
constexpr int kCacheTypeEvent = 3;
constexpr int kCacheTypeMegaEvent = 4;
// Has to match the position of "Found It" in the table of log types.
constexpr int kLogTypeFoundIt = 0;

// Plain ranges, independent of the locale: an accented letter is no letter here, so it ends a tag
// name or a scheme.
bool IsAsciiLetter(TCHAR c)
{
    return (c >= _T('a') && c <= _T('z')) || (c >= _T('A') && c <= _T('Z'));
}

bool IsAsciiDigit(TCHAR c)
{
    return c >= _T('0') && c <= _T('9');
}

// The blanks that separate attributes in HTML. A no-break space is not one of them and becomes
// part of a name or value.
bool IsHtmlSpace(TCHAR c)
{
    return c == _T(' ') || c == _T('\t') || c == _T('\r') || c == _T('\n') || c == _T('\f');
}

// Takes its argument by value and changes only A to Z, adding 32: "H", 72, becomes "h", 104. The
// length stays the same, which lets SkipElementContent use an index found in the lowered text on
// the original.
CString AsciiLower(CString strText)
{
    for (int i = 0; i < strText.GetLength(); i++)
        if (strText[i] >= _T('A') && strText[i] <= _T('Z'))
            strText.SetAt(i, static_cast<TCHAR>(strText[i] + 32));
    return strText;
}

// Compares with exact case, so the name must be in lower case already; ParseTag sees to that for
// tags and attributes.
bool IsOneOf(const CString& strName, std::initializer_list<LPCTSTR> names)
{
    for (LPCTSTR lpszName : names)
        if (strName == lpszName)
            return true;
    return false;
}

bool IsAllowedTag(const CString& strName)
{
    // A tag that is missing here disappears while the text inside it stays, unless
    // IsDroppedWithContent names the element.
    return IsOneOf(strName,
                   {_T("a"),     _T("abbr"),       _T("acronym"), _T("address"), _T("b"),      _T("bdi"),   _T("bdo"),
                    _T("big"),   _T("blockquote"), _T("br"),      _T("caption"), _T("center"), _T("cite"),  _T("code"),
                    _T("col"),   _T("colgroup"),   _T("dd"),      _T("del"),     _T("dfn"),    _T("div"),   _T("dl"),
                    _T("dt"),    _T("em"),         _T("font"),    _T("h1"),      _T("h2"),     _T("h3"),    _T("h4"),
                    _T("h5"),    _T("h6"),         _T("hr"),      _T("i"),       _T("img"),    _T("ins"),   _T("kbd"),
                    _T("li"),    _T("mark"),       _T("ol"),      _T("p"),       _T("pre"),    _T("q"),     _T("s"),
                    _T("samp"),  _T("small"),      _T("span"),    _T("strike"),  _T("strong"), _T("sub"),   _T("sup"),
                    _T("table"), _T("tbody"),      _T("td"),      _T("tfoot"),   _T("th"),     _T("thead"), _T("tr"),
                    _T("tt"),    _T("u"),          _T("ul"),      _T("var"),     _T("wbr")});
}

// Elements whose content is code, a document of its own or form state: dropped whole.
// Empty elements (embed, frame) have no content and simply go as unknown tags.
bool IsDroppedWithContent(const CString& strName)
{
    // None of these names is on the allow-list either, so a stray closing tag left over from
    // nested elements disappears as well.
    return IsOneOf(strName, {_T("script"), _T("style"), _T("iframe"), _T("frameset"), _T("object"), _T("applet"),
                             _T("noscript"), _T("noframes"), _T("template"), _T("textarea"), _T("select"), _T("title"),
                             _T("head"), _T("xml"), _T("svg"), _T("math")});
}

// Names whose values need no check. href, src and style are absent because FilterOpeningTag tests
// their values first, and an event handler is dropped simply by not being listed. Adding a name
// that carries an address, such as background, would let that address pass without ClassifyUrl.
bool IsAllowedAttribute(const CString& strName)
{
    return IsOneOf(strName,
                   {_T("align"),       _T("valign"),  _T("width"),   _T("height"),  _T("border"),  _T("cellpadding"),
                    _T("cellspacing"), _T("colspan"), _T("rowspan"), _T("color"),   _T("bgcolor"), _T("face"),
                    _T("size"),        _T("class"),   _T("name"),    _T("title"),   _T("alt"),     _T("lang"),
                    _T("dir"),         _T("start"),   _T("type"),    _T("summary"), _T("nowrap"),  _T("hspace"),
                    _T("vspace"),      _T("clear"),   _T("noshade"), _T("scope"),   _T("headers"), _T("abbr"),
                    _T("span")});
}

// The entities an address or a style can hide characters behind. The filtered value is
// written back with every "&" escaped, so the page shows exactly what was checked.
CString DecodeEntities(const CString& strText)
{
    // Names are compared with exact case. None is the beginning of another, so the order of the
    // rows does not matter.
    static const std::pair<LPCTSTR, TCHAR> kNamed[] = {
        {_T("amp"), _T('&')},  {_T("lt"), _T('<')},       {_T("gt"), _T('>')},
        {_T("quot"), _T('"')}, {_T("apos"), _T('\'')},    {_T("colon"), _T(':')},
        {_T("Tab"), _T('\t')}, {_T("NewLine"), _T('\n')}, {_T("nbsp"), TCHAR(0xA0)},
    };
    CString strOut;
    const int nLength = strText.GetLength();
    for (int i = 0; i < nLength; i++) {
        if (strText[i] != _T('&')) {
            strOut += strText[i];
            continue;
        }
        int j = i + 1;
        if (j < nLength && strText[j] == _T('#')) {
            const bool bHex = j + 1 < nLength && (strText[j + 1] == _T('x') || strText[j + 1] == _T('X'));
            j += bHex ? 2 : 1;
            uint32_t nCode = 0;
            const int nStart = j;
            // Ends as soon as the value passes 0x10FFFF, so a long row of digits cannot overflow
            // nCode: the largest value it can reach, 0x10FFFF * 16 + 15, fits in 32 bits.
            while (j < nLength && nCode <= 0x10FFFF) {
                const TCHAR c = strText[j];
                int nDigit = -1;
                if (IsAsciiDigit(c))
                    nDigit = c - _T('0');
                else if (bHex && c >= _T('a') && c <= _T('f'))
                    nDigit = c - _T('a') + 10;
                else if (bHex && c >= _T('A') && c <= _T('F'))
                    nDigit = c - _T('A') + 10;
                if (nDigit < 0)
                    break;
                nCode = nCode * (bHex ? 16 : 10) + static_cast<uint32_t>(nDigit);
                j++;
            }
            // No digit followed, so this is no character reference: the "&" is kept and reading
            // goes on at the "#".
            if (j == nStart) {
                strOut += strText[i];
                continue;
            }
            // Code points above 0xFFFF become a surrogate pair. For 0x1F600, subtracting 0x10000
            // leaves 0xF600; its upper part 0x3D gives 0xD83D and its lower ten bits 0x200 give
            // 0xDE00. Zero and values beyond 0x10FFFF become the replacement character 0xFFFD.
            if (nCode >= 0x10000 && nCode <= 0x10FFFF) {
                nCode -= 0x10000;
                strOut += static_cast<TCHAR>(0xD800 + (nCode >> 10));
                strOut += static_cast<TCHAR>(0xDC00 + (nCode & 0x3FF));
            } else
                strOut += static_cast<TCHAR>(nCode == 0 || nCode > 0x10FFFF ? 0xFFFD : nCode);
            // The semicolon is optional and is swallowed when present. i stays on the last
            // character used, because the loop adds one.
            i = (j < nLength && strText[j] == _T(';')) ? j : j - 1;
            continue;
        }
        bool bDecoded = false;
        // A name counts without its semicolon too, and whatever follows is kept: "&colonx" gives
        // ":x".
        for (const auto& [lpszName, c] : kNamed) {
            const CString strName(lpszName);
            if (strText.Mid(j, strName.GetLength()) == strName) {
                strOut += c;
                i = j + strName.GetLength() - 1;
                if (i + 1 < nLength && strText[i + 1] == _T(';'))
                    i++;
                bDecoded = true;
                break;
            }
        }
        // An unknown name keeps its "&" and is read on as plain text. Decoded output is not
        // scanned again, so "&amp;lt;" becomes "&lt;" and not a bracket, matching the single
        // decoding a browser does.
        if (!bDecoded)
            strOut += strText[i];
    }
    return strOut;
}

// The kind decides what an address may be used for in FilterOpeningTag: a link takes the first
// three and the one permitted program address, while a picture source takes URL_LOCAL and has
// URL_WEB turned into a link.
enum UrlKind
{
    URL_LOCAL, // no scheme, or a file
    URL_WEB,   // fetched from the network when loaded
    URL_MAIL,
    URL_PROGRAM, // the program's own scheme
    URL_OTHER,   // script, data and every scheme not named here
};

// Browsers drop blanks and control characters inside a scheme, so they are dropped first.
CString CompactUrl(const CString& strUrl)
{
    // Everything up to and including the blank goes, wherever it stands: "java", a tab and
    // "script:" join to "javascript:", which ClassifyUrl puts under URL_OTHER. The compacted text
    // serves for judging; the attribute is written back with its uncompacted value.
    CString strOut;
    for (int i = 0; i < strUrl.GetLength(); i++)
        if (strUrl[i] > _T(' '))
            strOut += strUrl[i];
    return strOut;
}

UrlKind ClassifyUrl(const CString& strCompact)
{
    // Two leading slashes, in either direction, name a host without giving a scheme. Without this
    // test they would pass as a local path, since no colon follows.
    if (strCompact.Left(2) == _T("//") || strCompact.Left(2) == _T("\\\\") || strCompact.Left(2) == _T("/\\") ||
        strCompact.Left(2) == _T("\\/"))
        return URL_WEB;
    int nColon = -1;
    for (int i = 0; i < strCompact.GetLength(); i++) {
        const TCHAR c = strCompact[i];
        if (c == _T(':')) {
            nColon = i;
            break;
        }
        // Goes on only over characters a scheme may have: a letter first, then letters, digits,
        // "+", "-" or ".". In "pics/a:b.gif" the slash ends the search before the colon, so the
        // address stays local.
        if (!(IsAsciiLetter(c) || (i > 0 && (IsAsciiDigit(c) || c == _T('+') || c == _T('-') || c == _T('.')))))
            break;
    }
    // A colon at the very start has no scheme in front of it and counts like no colon at all.
    if (nColon <= 0)
        return URL_LOCAL;
    const CString strScheme = AsciiLower(strCompact.Left(nColon));
    if (strScheme == _T("http") || strScheme == _T("https") || strScheme == _T("ftp"))
        return URL_WEB;
    if (strScheme == _T("mailto"))
        return URL_MAIL;
    if (strScheme == _T("file"))
        return URL_LOCAL;
    if (strScheme == _T("quorvel"))
        return URL_PROGRAM;
    return URL_OTHER;
}

// A style that can fetch a picture, run an expression or hide either behind an escape or
// a comment is dropped.
bool IsSafeStyle(const CString& strStyle)
{
    // These are substring tests on the value after its entities were decoded, and the words must
    // be lower case to match. "color: red" stays, "background-image: none" goes because of
    // "image". A word that matches by chance costs just the formatting.
    const CString strLower = AsciiLower(strStyle);
    for (LPCTSTR lpszWord : {_T("url"), _T("image"), _T("expression"), _T("\\"), _T("@"), _T("behavior"), _T("binding"),
                             _T("script"), _T("/*")})
        if (strLower.Find(lpszWord) >= 0)
            return false;
    return true;
}

// bHasValue tells a bare "nowrap" from one with an empty value, so AppendAttribute can write it
// back in the same form.
struct HtmlAttribute
{
    CString strName;  // lower case
    CString strValue; // decoded
    bool bHasValue = false;
};

// ParseTag appends to attributes without clearing it, so each tag needs a fresh object. Attributes
// keep their source order, duplicates included, and nEnd is meaningful only after ParseTag has
// returned true.
struct HtmlTag
{
    CString strName; // lower case
    bool bClosing = false;
    std::vector<HtmlAttribute> attributes;
    int nEnd = 0; // the index after the closing ">"
};

// Reads the tag that starts at the "<" at nStart; false when the text ends inside it.
bool ParseTag(const CString& strHtml, int nStart, HtmlTag& tag)
{
    const int nLength = strHtml.GetLength();
    int i = nStart + 1;
    tag.bClosing = i < nLength && strHtml[i] == _T('/');
    if (tag.bClosing)
        i++;
    const int nNameStart = i;
    // The name ends at the first character that is neither letter nor digit: "o:p" is read as the
    // name "o", and ":p" then counts as an attribute.
    while (i < nLength && (IsAsciiLetter(strHtml[i]) || IsAsciiDigit(strHtml[i])))
        i++;
    tag.strName = AsciiLower(strHtml.Mid(nNameStart, i - nNameStart));
    for (;;) {
        // A slash counts as a separator here, so the self-closing form of br yields the name br
        // and no attribute.
        while (i < nLength && (IsHtmlSpace(strHtml[i]) || strHtml[i] == _T('/')))
            i++;
        if (i >= nLength)
            return false;
        if (strHtml[i] == _T('>')) {
            tag.nEnd = i + 1;
            return true;
        }
        HtmlAttribute attribute;
        const int nAttributeStart = i;
        // An "=" in first place is taken as part of the name. Each round therefore uses up at
        // least one character, and the outer loop cannot stall.
        while (i < nLength && !IsHtmlSpace(strHtml[i]) && strHtml[i] != _T('>') && strHtml[i] != _T('/') &&
               (strHtml[i] != _T('=') || i == nAttributeStart))
            i++;
        attribute.strName = AsciiLower(strHtml.Mid(nAttributeStart, i - nAttributeStart));
        // j looks past blanks for an "=" and i follows only if there is one. Otherwise the
        // attribute has no value, and the next round starts right behind its name.
        int j = i;
        while (j < nLength && IsHtmlSpace(strHtml[j]))
            j++;
        if (j < nLength && strHtml[j] == _T('=')) {
            j++;
            while (j < nLength && IsHtmlSpace(strHtml[j]))
                j++;
            if (j >= nLength)
                return false;
            const TCHAR chQuote = strHtml[j];
            int nValueStart = j;
            // A quoted value runs to the next quote of the same sort and may hold ">" or the other
            // quote. When the end quote is missing the tag is unreadable, and the caller shows its
            // bracket as text.
            if (chQuote == _T('"') || chQuote == _T('\'')) {
                nValueStart = j + 1;
                j = strHtml.Find(chQuote, nValueStart);
                if (j < 0)
                    return false;
                attribute.strValue = strHtml.Mid(nValueStart, j - nValueStart);
                j++;
            } else {
                // Ends at a blank or ">" but not at a slash, so an unquoted address keeps its
                // path.
                while (j < nLength && !IsHtmlSpace(strHtml[j]) && strHtml[j] != _T('>'))
                    j++;
                attribute.strValue = strHtml.Mid(nValueStart, j - nValueStart);
            }
            // Decoding comes before the checks of the value, so they see the characters a browser
            // would see and not their entity form.
            attribute.strValue = DecodeEntities(attribute.strValue);
            attribute.bHasValue = true;
            i = j;
        }
        if (!attribute.strName.IsEmpty())
            tag.attributes.push_back(attribute);
    }
}

// The name goes out unescaped, so callers must pass only attributes whose name they have matched
// against a fixed one. The value is always put in double quotes, whatever quoting the source used,
// and escaped to fit them.
void AppendAttribute(CString& strOut, const HtmlAttribute& attribute)
{
    strOut += _T(' ');
    strOut += attribute.strName;
    if (attribute.bHasValue)
        strOut += _T("=\"") + CStringUtils::EscapeMarkup(attribute.strValue) + _T("\"");
}

// The allowed form of an opening tag; empty when the tag goes.
CString FilterOpeningTag(const HtmlTag& tag, const CString& strOwnCommandLink)
{
    // The caller has already checked the tag name against the allow-list; it is written here
    // without another test.
    CString strOut = _T("<") + tag.strName;
    CString strPictureText;
    CString strRemotePicture;
    bool bHasSource = false;
    for (const HtmlAttribute& attribute : tag.attributes) {
        if (attribute.strName == _T("href") && tag.strName == _T("a")) {
            const CString strCompact = CompactUrl(attribute.strValue);
            const UrlKind kind = ClassifyUrl(strCompact);
            // A refused address costs the anchor its href, while the anchor and its text remain.
            // An address in the program's scheme has to equal strOwnCommandLink exactly, which
            // must arrive compacted; when that is empty, none passes.
            if (kind == URL_LOCAL || kind == URL_WEB || kind == URL_MAIL ||
                (kind == URL_PROGRAM && !strOwnCommandLink.IsEmpty() && strCompact == strOwnCommandLink))
                AppendAttribute(strOut, attribute);
        } else if (attribute.strName == _T("src") && tag.strName == _T("img")) {
            const CString strCompact = CompactUrl(attribute.strValue);
            const UrlKind kind = ClassifyUrl(strCompact);
            // A web address is remembered instead of written. If the tag has several, the last one
            // counts, and a local source anywhere in the tag takes precedence over them.
            if (kind == URL_LOCAL) {
                AppendAttribute(strOut, attribute);
                bHasSource = true;
            } else if (kind == URL_WEB)
                strRemotePicture = attribute.strValue;
        } else if (attribute.strName == _T("style")) {
            if (IsSafeStyle(attribute.strValue))
                AppendAttribute(strOut, attribute);
        } else if (IsAllowedAttribute(attribute.strName)) {
            AppendAttribute(strOut, attribute);
            if (attribute.strName == _T("alt"))
                strPictureText = attribute.strValue;
        }
    }
    // With no usable source and no web address, as for a data address, the picture disappears.
    // With a web address, the tag collected in strOut is discarded for a complete link that shows
    // the alt text or, when that is empty, the address itself.
    if (tag.strName == _T("img") && !bHasSource) {
        // A picture from the web is shown only when the user follows its link.
        if (strRemotePicture.IsEmpty())
            return CString();
        const CString strText = strPictureText.IsEmpty() ? strRemotePicture : strPictureText;
        return _T("<a href=\"") + CStringUtils::EscapeMarkup(strRemotePicture) + _T("\">") +
               CStringUtils::EscapeMarkup(strText) + _T("</a>");
    }
    return strOut + _T(">");
}

// The index after the element's closing tag, or the end of the text when it has none.
int SkipElementContent(const CString& strHtml, const CString& strLowerHtml, int nFrom, const CString& strName)
{
    int nSearch = nFrom;
    for (;;) {
        // The search runs in the lowered copy, the parsing at the same index in the original. The
        // name is compared once more because a search for "title" also hits "titles"; such a hit
        // is passed over. With nested elements of one name the first closing tag ends the
        // skipping, and the rest goes back through the filter.
        const int nClose = strLowerHtml.Find(_T("</") + strName, nSearch);
        if (nClose < 0)
            return strHtml.GetLength();
        HtmlTag closing;
        if (!ParseTag(strHtml, nClose, closing))
            return strHtml.GetLength();
        if (closing.strName == strName)
            return closing.nEnd;
        nSearch = nClose + 2;
    }
}

// HTML from a file or a log made safe to show. strOwnCommandLink is the one link in the
// program's scheme that may stay (empty: none).
CString FilterInsertedHtml(const CString& strHtml, const CString& strOwnCommandLink)
{
    // Lowered once for the whole text, so skipping many elements does not convert it again each
    // time.
    const CString strLowerHtml = AsciiLower(strHtml);
    // Compacted in the same way as the href it will be compared with; otherwise a blank in either
    // would spoil the match.
    const CString strOwnLink = CompactUrl(strOwnCommandLink);
    CString strOut;
    const int nLength = strHtml.GetLength();
    int i = 0;
    while (i < nLength) {
        const TCHAR c = strHtml[i];
        // Text is copied as it stands, entities included: a browser shows those as characters and
        // does not build tags from them.
        if (c != _T('<')) {
            strOut += c;
            i++;
            continue;
        }
        // Handled before other declarations because a comment may contain ">", where the branch
        // below would stop too early. A comment without an end takes the rest of the text with it.
        if (strHtml.Mid(i, 4) == _T("<!--")) {
            const int nEnd = strHtml.Find(_T("-->"), i + 4);
            i = nEnd < 0 ? nLength : nEnd + 3;
            continue;
        }
        const TCHAR chNext = i + 1 < nLength ? strHtml[i + 1] : TCHAR(0);
        if (chNext == _T('!') || chNext == _T('?')) {
            const int nEnd = strHtml.Find(_T('>'), i);
            i = nEnd < 0 ? nLength : nEnd + 1;
            continue;
        }
        // For a closing tag the letter to test comes after the slash. In "a < b" no letter follows
        // the bracket, and an unfinished tag fails in ParseTag; both keep the bracket as an
        // escaped character, and reading goes on behind it, so the text is not lost.
        const TCHAR chName = chNext == _T('/') && i + 2 < nLength ? strHtml[i + 2] : chNext;
        HtmlTag tag;
        if (!IsAsciiLetter(chName) || !ParseTag(strHtml, i, tag)) {
            strOut += _T("&lt;");
            i++;
            continue;
        }
        // Set before the branches because SkipElementContent starts from here. A closing tag is
        // rebuilt from its name alone, which drops any attributes written in it.
        i = tag.nEnd;
        if (tag.bClosing) {
            if (IsAllowedTag(tag.strName))
                strOut += _T("</") + tag.strName + _T(">");
        } else if (IsDroppedWithContent(tag.strName))
            i = SkipElementContent(strHtml, strLowerHtml, i, tag.strName);
        else if (IsAllowedTag(tag.strName))
            strOut += FilterOpeningTag(tag, strOwnLink);
    }
    return strOut;
}

// The geocache user with the name escaped, so that the profile link carries it as text.
void AppendFormatted(CString& strPage, LPCTSTR lpszFormat, const CString& strFirst)
{
    // lpszFormat must hold exactly one string placeholder. strFirst goes in as given, so callers
    // escape it beforehand.
    CString strPart;
    strPart.Format(lpszFormat, (LPCTSTR)strFirst);
    strPage += strPart;
}
} // namespace

// Appends the page from top to bottom: heading, site links, position, ratings, hint, icon row,
// descriptions, logs, travel bugs. An id in nHighlightLogId that belongs to no log highlights
// nothing. The position uses the default coordinate format in force at the time of the call, so a
// page built earlier does not follow a later change.
void CGeocache::BuildHTMLPage(CString& strPage, int nHighlightLogId) const
{
    // Escaped once here because they are used several times below, where they must not be escaped
    // again.
    const CString strSite = CStringUtils::EscapeMarkup(GetGeocachingSiteAddress());
    const CString strFolder = CStringUtils::EscapeMarkup(GetInstallationFolder());
    const CString strName = CStringUtils::EscapeMarkup(m_strName);
    const CString strPlacedBy = CStringUtils::EscapeMarkup(m_strPlacedBy);
    CString strPart;

    strPage += _T("<html>\r\n<head>\r\n<title>") + strName + _T("</title>\r\n");
    AppendFormatted(strPage, _T("<link rel=\"stylesheet\" type=\"text/css\" href=\"%simages/style.css\" />\r\n"),
                    strFolder);
    AppendFormatted(strPage,
                    _T("<link rel=\"stylesheet\" type=\"text/css\" href=\"%simages/print.css\" media=\"print\" />\r\n"),
                    strFolder);
    strPage += _T("\r\n</head>\r\n<body>\r\n");

    // Three cases: without an owner name the placing name stands alone; when the two names differ,
    // both appear, the owner as a profile link; when they are equal, the link alone is enough. The
    // link is already HTML and goes in unescaped.
    if (m_owner.m_strName.IsEmpty())
        strPart.Format(_T("<p><b>%s</b> by %s</p>\r\n"), (LPCTSTR)strName, (LPCTSTR)strPlacedBy);
    else if (m_strPlacedBy != m_owner.m_strName)
        strPart.Format(_T("<p><b>%s</b> by %s (Owner: %s)</p>\r\n"), (LPCTSTR)strName, (LPCTSTR)strPlacedBy,
                       (LPCTSTR)GetGeocacheUserProfileLink(m_owner));
    else
        strPart.Format(_T("<p><b>%s</b> by %s</p>\r\n"), (LPCTSTR)strName,
                       (LPCTSTR)GetGeocacheUserProfileLink(m_owner));
    strPage += strPart;

    // For the two event types the placed column holds the day of the event, so it is shown as a
    // schedule.
    if (m_nCacheType == kCacheTypeEvent || m_nCacheType == kCacheTypeMegaEvent) {
        CString strPlaced;
        GetStr(nullptr, COLUMN_GEOCACHE_PLACED, strPlaced, 0.0, 0.0, true);
        AppendFormatted(strPage, _T("<p>Scheduled for %s</p>\r\n"), CStringUtils::EscapeMarkup(strPlaced));
    }

    const CString strCode = CStringUtils::EscapeMarkup(GetCacheCode());
    // This address takes the cache's code, while the two that follow take its number.
    strPart.Format(_T("<p>Geocaching ID:<a href=\"%s/seek/cache_details.aspx?wp=%s\">%s</a>"), (LPCTSTR)strSite,
                   (LPCTSTR)strCode, (LPCTSTR)strCode);
    strPage += strPart;
    strPart.Format(_T("<span class=\"no_print\"> - <a href=\"%s/seek/log.aspx?ID=%d\">Log your visit</a>"),
                   (LPCTSTR)strSite, m_nCacheId);
    strPage += strPart;
    strPart.Format(_T(" - <a href=\"%s/my/watchlist.aspx?w=%d\">Watch this cache</a></span>"), (LPCTSTR)strSite,
                   m_nCacheId);
    strPage += strPart;
    strPage += _T("</p>");

    CString strGPSName;
    GetWaypointStr(strGPSName);
    AppendFormatted(strPage, _T("<p>Use Waypoint: <b>%s</b>"), CStringUtils::EscapeMarkup(strGPSName));
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    CString strPosition;
    pFormat->GetProjection()->FormatXY(strPosition, m_dLatitude, m_dLongitude, true, -1);
    CString strFormatName;
    // The format's short name follows in brackets, so the reader can tell which notation the
    // position is in.
    pFormat->GetShortName(strFormatName, false, false);
    strPart.Format(_T(" %s (%s)"), (LPCTSTR)CStringUtils::EscapeMarkup(strPosition),
                   (LPCTSTR)CStringUtils::EscapeMarkup(strFormatName));
    strPage += strPart;
    if (!m_strNearestLocation.IsEmpty())
        AppendFormatted(strPage, _T(" near %s"), CStringUtils::EscapeMarkup(m_strNearestLocation));
    strPage += _T("</p>\r\n");

    CString strDifficulty;
    CString strTerrain;
    // Taken from the list columns, so the page shows the ratings in the same form as the list.
    GetStr(nullptr, COLUMN_GEOCACHE_DIFFICULTY, strDifficulty, 0.0, 0.0, true);
    GetStr(nullptr, COLUMN_GEOCACHE_TERRAIN, strTerrain, 0.0, 0.0, true);
    strPart.Format(_T("<p>%s (%s) Difficulty: %s - Terrain: %s</p>\r\n"), (LPCTSTR)GetCacheTypeName(m_nCacheType),
                   (LPCTSTR)GetContainerName(m_nContainer), (LPCTSTR)strDifficulty, (LPCTSTR)strTerrain);
    strPage += strPart;

    // The hint is shown as stored. The two rows of letters above it let the reader decode by hand:
    // each letter stands over its partner, A over N, M over Z, and the exchange works both ways.
    if (!m_strHint.IsEmpty())
        AppendFormatted(strPage,
                        _T("<p><code>Hint: A|B|C|D|E|F|G|H|I|J|K|L|M<br> Key:&nbsp;&nbsp;N|O|P|Q|R|S|T|U|V|W|X|Y|Z<br>")
                        _T("%s</code></p>\r\n"),
                        CStringUtils::EscapeMarkup(m_strHint));

    strPage += _T("<div class=\"no_print\">\r\n");
    // Icons gather in a string of their own because the "Last find" line is found during the same
    // walk over the logs but has to stand before them.
    CString strIcons;
    bool bLastFindWritten = false;
    POSITION pos = m_logs.GetHeadPosition();
    while (pos != nullptr) {
        const CGeocacheLog* pLog = m_logs.GetNext(pos);
        CString strDate;
        FormatDate(strDate, pLog->GetTimestamp());
        const CString strFinder = CStringUtils::EscapeMarkup(pLog->GetFinderName());
        strPart.Format(_T("<a href=\"#%d\"><img src=\"%s\" alt=\"%s: %s by %s\"></a>\r\n"), pLog->GetLogId(),
                       (LPCTSTR)CStringUtils::EscapeMarkup(CGeocacheLog::GetLogTypeIcon(pLog->GetLogType())),
                       (LPCTSTR)CStringUtils::EscapeMarkup(CGeocacheLog::GetLogTypeName(pLog->GetLogType())),
                       (LPCTSTR)CStringUtils::EscapeMarkup(strDate), (LPCTSTR)strFinder);
        strIcons += strPart;
        // Takes the first "Found It" log in list order, so it names the latest find only while
        // m_logs runs from newest to oldest.
        if (!bLastFindWritten && pLog->GetLogType() == kLogTypeFoundIt) {
            strPart.Format(_T("<a href=\"#%d\"><p>Last find on %s by %s</p></a>\r\n"), pLog->GetLogId(),
                           (LPCTSTR)CStringUtils::EscapeMarkup(strDate), (LPCTSTR)strFinder);
            strPage += strPart;
            bLastFindWritten = true;
        }
    }
    strPage += strIcons;
    strPage += _T("</div>\r\n");

    // The empty second argument means that no link in the program's own scheme stays in a
    // description.
    strPage += _T("<p>") + FilterInsertedHtml(m_strShortDescription, CString()) + _T("</p>\r\n");
    strPage += _T("<p>") + FilterInsertedHtml(m_strLongDescription, CString()) + _T("</p>\r\n");

    pos = m_logs.GetHeadPosition();
    while (pos != nullptr) {
        const CGeocacheLog* pLog = m_logs.GetNext(pos);
        CString strLog;
        pLog->GetHTML(strLog);
        CString strDecryptLink;
        // Must come out the same as the link in CGeocacheLog::GetHTML. As it holds this log's id,
        // a link to decrypt another log does not pass the filter.
        strDecryptLink.Format(_T("%s%d"), kGeocacheDecryptLogPrefix, pLog->GetLogId());
        strLog = FilterInsertedHtml(strLog, strDecryptLink);
        // The frame is added after the filtering, so it is written as it stands and is not judged
        // as part of the log.
        if (pLog->GetLogId() == nHighlightLogId)
            strPage += _T("<div class=\"highlight\">") + strLog + _T("</div>");
        else
            strPage += strLog;
    }

    // The sentence changes with the count: "are" with a number from two up, "is 1" for one, and
    // "no" for an empty list.
    const int nTravelBugs = static_cast<int>(m_travelBugs.GetCount());
    if (nTravelBugs >= 2) {
        strPart.Format(_T("<p>There are %d Travel Bugs in this cache.</p>\r\n"), nTravelBugs);
        strPage += strPart;
    } else if (nTravelBugs == 1)
        strPage += _T("<p>There is 1 Travel Bug in this cache.</p>\r\n");
    else
        strPage += _T("<p>There are no Travel Bugs in this cache.</p>\r\n");
    pos = m_travelBugs.GetHeadPosition();
    while (pos != nullptr) {
        CString strTravelBug;
        m_travelBugs.GetNext(pos)->GetHTML(strTravelBug);
        // Each travel bug is filtered by itself, so an unclosed comment or dropped element in one
        // cannot swallow those after it.
        strPage += FilterInsertedHtml(strTravelBug, CString());
    }

    strPage += _T("</body>\r\n</html>\r\n");
}
