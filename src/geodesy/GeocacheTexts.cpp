// ROT13 of hints and logs, the quick-find word test and the HTML of log texts.

#include "geodesy/GeocacheTexts.h"

#include "win/WinShell.h"

namespace {

// Stands in for the quote of an attribute value while bare addresses are linked; escaped
// where the log text holds it, so it never comes from the text.
constexpr TCHAR kQuoteMark = 0xE000;

TCHAR Rot13(TCHAR c)
{
    if ((c >= _T('A') && c <= _T('M')) || (c >= _T('a') && c <= _T('m')))
        return static_cast<TCHAR>(c + 13);
    if ((c >= _T('N') && c <= _T('Z')) || (c >= _T('n') && c <= _T('z')))
        return static_cast<TCHAR>(c - 13);
    return c;
}

// Flips bInside at the opening and the closing character of a part.
void TrackPart(TCHAR c, TCHAR cOpen, TCHAR cClose, bool& bInside)
{
    if (!bInside && c == cOpen)
        bInside = true;
    if (bInside && c == cClose)
        bInside = false;
}

CString Rot13Outside(const CString& strText, bool bTags)
{
    CString strOut;
    bool bInBrackets = false;
    bool bInTag = false;
    for (int i = 0; i < strText.GetLength(); ++i) {
        const TCHAR c = strText[i];
        TrackPart(c, _T('['), _T(']'), bInBrackets);
        if (bTags)
            TrackPart(c, _T('<'), _T('>'), bInTag);
        strOut += bInBrackets || bInTag ? c : Rot13(c);
    }
    return strOut;
}

bool IsAsciiLetter(TCHAR c)
{
    return (c >= _T('A') && c <= _T('Z')) || (c >= _T('a') && c <= _T('z'));
}

CString AsciiLower(CString strText)
{
    for (int i = 0; i < strText.GetLength(); ++i) {
        if (strText[i] >= _T('A') && strText[i] <= _T('Z'))
            strText.SetAt(i, static_cast<TCHAR>(strText[i] + 32));
    }
    return strText;
}

CString EscapeHtml(const CString& strText)
{
    CString strOut;
    for (int i = 0; i < strText.GetLength(); ++i) {
        switch (const TCHAR c = strText[i]) {
        case _T('&'):
            strOut += _T("&amp;");
            break;
        case _T('<'):
            strOut += _T("&lt;");
            break;
        case _T('>'):
            strOut += _T("&gt;");
            break;
        case _T('"'):
            strOut += _T("&quot;");
            break;
        case _T('\''):
            strOut += _T("&#39;");
            break;
        case kQuoteMark:
            strOut += _T("&#57344;");
            break;
        default:
            strOut += c;
            break;
        }
    }
    return strOut;
}

bool StartsWithWebScheme(const CString& strText, bool bAnyCase)
{
    const CString strStart = bAnyCase ? AsciiLower(strText.Left(8)) : strText.Left(8);
    return strStart.Left(7) == _T("http://") || strStart == _T("https://");
}

void ReplaceMarkupCodes(CString& strHtml)
{
    static const LPCTSTR kCodes[][2] = {
        {_T("[b]"), _T("<b>")}, {_T("[/b]"), _T("</b>")},   {_T("[B]"), _T("<b>")},       {_T("[/B]"), _T("</b>")},
        {_T("[i]"), _T("<i>")}, {_T("[/i]"), _T("</i>")},   {_T("[I]"), _T("<i>")},       {_T("[/I]"), _T("</i>")},
        {_T("\n"), _T("<br>")}, {_T("[URL="), _T("[url=")}, {_T("[/URL]"), _T("[/url]")},
    };
    for (const auto& code : kCodes)
        strHtml.Replace(code[0], code[1]);
}

// "[url=target]" becomes an anchor when the target is a web address; any other target, and
// an opener without its "]", stay text.
void ReplaceLinkOpeners(CString& strHtml)
{
    int p = strHtml.Find(_T("[url="));
    while (p != -1) {
        const int q = strHtml.Find(_T(']'), p);
        if (q == -1)
            break;
        const CString strTarget = strHtml.Mid(p + 5, q - p - 5);
        int nNext = q + 1;
        if (StartsWithWebScheme(strTarget, true)) {
            const CString strAnchor = _T("<a href=\"") + strTarget + _T("\">");
            strHtml.Delete(p, q + 1 - p);
            strHtml.Insert(p, strAnchor);
            nNext = p + strAnchor.GetLength();
        }
        p = strHtml.Find(_T("[url="), nNext);
    }
    strHtml.Replace(_T("[/url]"), _T("</a>"));
}

struct Smiley
{
    LPCTSTR pszCode;
    LPCTSTR pszFile;
    LPCTSTR pszAlt;
};

const Smiley kSmileys[] = {
    {_T("[:)]"), _T("icon_smile.gif"), _T("smile")},
    {_T("[:D]"), _T("icon_smile_big.gif"), _T("big smile")},
    {_T("[8D]"), _T("icon_smile_cool.gif"), _T("cool")},
    {_T("[:I]"), _T("icon_smile_blush.gif"), _T("blush")},
    {_T("[:P]"), _T("icon_smile_tongue.gif"), _T("tongue")},
    {_T("[}:)]"), _T("icon_smile_evil.gif"), _T("evil")},
    {_T("[;)]"), _T("icon_smile_wink.gif"), _T("wink")},
    {_T("[:o)]"), _T("icon_smile_clown.gif"), _T("clown")},
    {_T("[B)]"), _T("icon_smile_black_eye.gif"), _T("black eye")},
    {_T("[8]"), _T("icon_smile_eightball.gif"), _T("eightball")},
    {_T("[:(]"), _T("icon_smile_frown.gif"), _T("frown")},
    {_T("[8)]"), _T("icon_smile_shy.gif"), _T("shy")},
    {_T("[:O]"), _T("icon_smile_shocked.gif"), _T("shocked")},
    {_T("[:(!]"), _T("icon_smile_angry.gif"), _T("angry")},
    {_T("[xx(]"), _T("icon_smile_dead.gif"), _T("dead")},
    {_T("[|)]"), _T("icon_smile_sleepy.gif"), _T("sleepy")},
    {_T("[:X]"), _T("icon_smile_kisses.gif"), _T("kisses")},
    {_T("[^]"), _T("icon_smile_approve.gif"), _T("approve")},
    {_T("[V]"), _T("icon_smile_disapprove.gif"), _T("disapprove")},
    {_T("[?]"), _T("icon_smile_question.gif"), _T("question")},
};

// strImages is the escaped folder of the pictures with "images/"; empty for the
// installation folder's.
void ReplaceSmileys(CString& strHtml, CString strImages)
{
    // Most texts hold no smiley: the tags are made only for the codes a text holds.
    if (strHtml.Find(_T('[')) == -1)
        return;
    for (const Smiley& smiley : kSmileys) {
        if (strHtml.Find(smiley.pszCode) == -1)
            continue;
        if (strImages.IsEmpty())
            strImages = EscapeHtml(GetInstallationFolder()) + _T("images/");
        CString strTag;
        strTag.Format(_T("<img src=\"%s%s\" alt=\"%s\">"), static_cast<LPCTSTR>(strImages), smiley.pszFile,
                      smiley.pszAlt);
        strHtml.Replace(smiley.pszCode, strTag);
    }
}

// A web address followed by a blank, "<" or ")" becomes an anchor; one that runs to the end
// of the text stays plain. Addresses already in an attribute are kept out of the search.
void LinkBareAddresses(CString& strHtml)
{
    const CString strMarked = CString(kQuoteMark) + _T("ttp");
    strHtml.Replace(_T("\"http"), strMarked);
    int p = strHtml.Find(_T("http"));
    while (p != -1) {
        const int a = strHtml.Mid(p).FindOneOf(_T(" <)"));
        if (a == -1)
            break;
        const CString strUrl = strHtml.Mid(p, a);
        int nNext = p + 4;
        if (StartsWithWebScheme(strUrl, false)) {
            const CString strOpen = _T("<a href=\"") + strUrl + _T("\">");
            strHtml.Insert(p + a, _T("</a>"));
            strHtml.Insert(p, strOpen);
            nNext = p + a + strOpen.GetLength();
        }
        p = strHtml.Find(_T("http"), nNext);
    }
    strHtml.Replace(strMarked, _T("\"http"));
}

CString LogTextToHTMLWithImages(const CString& strText, const CString& strImages)
{
    if (strText.IsEmpty())
        return strText;
    CString strHtml = EscapeHtml(strText);
    ReplaceMarkupCodes(strHtml);
    ReplaceLinkOpeners(strHtml);
    ReplaceSmileys(strHtml, strImages);
    LinkBareAddresses(strHtml);
    return strHtml;
}

// Reads the escape at i of EscapeHtml; false for any other "&".
bool ReadEscape(const CString& strHtml, int& i, CString& strOut)
{
    static const struct
    {
        LPCTSTR pszEscape;
        TCHAR c;
    } kEscapes[] = {
        {_T("&amp;"), _T('&')},  {_T("&lt;"), _T('<')},   {_T("&gt;"), _T('>')},
        {_T("&quot;"), _T('"')}, {_T("&#39;"), _T('\'')}, {_T("&#57344;"), kQuoteMark},
    };
    for (const auto& escape : kEscapes) {
        const int nLength = CString(escape.pszEscape).GetLength();
        if (strHtml.Mid(i, nLength) == escape.pszEscape) {
            strOut += escape.c;
            i += nLength;
            return true;
        }
    }
    return false;
}

// The text between i and the next quotation mark, unescaped; i is left after the mark.
bool ReadQuoted(const CString& strHtml, int& i, CString& strRaw, CString& strText)
{
    const int nEnd = strHtml.Find(_T('"'), i);
    if (nEnd == -1)
        return false;
    strRaw = strHtml.Mid(i, nEnd - i);
    for (int j = 0; j < strRaw.GetLength();) {
        if (strRaw[j] == _T('&')) {
            if (!ReadEscape(strRaw, j, strText))
                return false;
        } else if (strRaw[j] == _T('<') || strRaw[j] == _T('>') || strRaw[j] == _T('\'')) {
            return false;
        } else {
            strText += strRaw[j++];
        }
    }
    i = nEnd + 1;
    return true;
}

bool ReadSmiley(const CString& strHtml, int& i, CString& strImages, CString& strOut)
{
    int p = i + 10; // after <img src="
    CString strSource, strUnused, strAlt;
    if (!ReadQuoted(strHtml, p, strSource, strUnused) || strHtml.Mid(p, 6) != _T(" alt=\""))
        return false;
    p += 6;
    if (!ReadQuoted(strHtml, p, strAlt, strUnused) || strHtml.Mid(p, 1) != _T(">"))
        return false;
    for (const Smiley& smiley : kSmileys) {
        const CString strFile = CString(_T("images/")) + smiley.pszFile;
        if (strAlt != smiley.pszAlt || strSource.Right(strFile.GetLength()) != strFile)
            continue;
        // One text has its pictures in one folder.
        const CString strFolder = strSource.Left(strSource.GetLength() - strFile.GetLength() + 7);
        if (!strImages.IsEmpty() && strImages != strFolder)
            return false;
        strImages = strFolder;
        strOut += smiley.pszCode;
        i = p + 1;
        return true;
    }
    return false;
}

bool ReadAnchor(const CString& strHtml, int& i, CString& strOut)
{
    int p = i + 9; // after <a href="
    CString strRaw, strTarget;
    if (!ReadQuoted(strHtml, p, strRaw, strTarget) || strHtml.Mid(p, 1) != _T(">"))
        return false;
    ++p;
    // A bare address is its own anchor text.
    const CString strBareEnd = strRaw + _T("</a>");
    if (strHtml.Mid(p, strBareEnd.GetLength()) == strBareEnd) {
        strOut += strTarget;
        i = p + strBareEnd.GetLength();
    } else {
        strOut += _T("[url=") + strTarget + _T("]");
        i = p;
    }
    return true;
}

// One step back: the text whose HTML the given text is, found by reading the markup the
// HTML is made of and checked by making the HTML of the text read. The codes come back in
// lower case.
bool LogTextBelowHTML(const CString& strHtml, CString& strText, CString& strImages)
{
    static const LPCTSTR kTags[][2] = {
        {_T("<br>"), _T("\n")}, {_T("<b>"), _T("[b]")},   {_T("</b>"), _T("[/b]")},
        {_T("<i>"), _T("[i]")}, {_T("</i>"), _T("[/i]")}, {_T("</a>"), _T("[/url]")},
    };
    CString strOut;
    strImages.Empty();
    const int nLength = strHtml.GetLength();
    for (int i = 0; i < nLength;) {
        const TCHAR c = strHtml[i];
        if (c == _T('&')) {
            if (!ReadEscape(strHtml, i, strOut))
                return false;
            continue;
        }
        // None of these is left bare in the HTML.
        if (c == _T('\n') || c == _T('>') || c == _T('"') || c == _T('\'') || c == kQuoteMark)
            return false;
        if (c != _T('<')) {
            strOut += c;
            ++i;
            continue;
        }
        bool bRead = false;
        for (const auto& tag : kTags) {
            const int nTag = CString(tag[0]).GetLength();
            if (strHtml.Mid(i, nTag) == tag[0]) {
                strOut += tag[1];
                i += nTag;
                bRead = true;
                break;
            }
        }
        if (!bRead && strHtml.Mid(i, 10) == _T("<img src=\""))
            bRead = ReadSmiley(strHtml, i, strImages, strOut);
        else if (!bRead && strHtml.Mid(i, 9) == _T("<a href=\""))
            bRead = ReadAnchor(strHtml, i, strOut);
        if (!bRead)
            return false;
    }
    if (LogTextToHTMLWithImages(strOut, strImages) != strHtml)
        return false;
    strText = strOut;
    return true;
}

// Whether HTML that LogTextToHTML can have made carries a mark of the program's own: a line
// break of a CR LF ("\r<br>"), which no other writer of log texts puts there, or smiley pictures
// of the images folder of an installation (an absolute path below the root, never a web
// address). A site's or a finder's markup that happens to read as such HTML has neither.
bool HasOwnMarks(const CString& strHtml, const CString& strImages)
{
    if (!strImages.IsEmpty())
        return strImages[0] == _T('/') && strImages.GetLength() > CString(_T("/images/")).GetLength();
    return strHtml.Find(_T("\r<br>")) != -1;
}

} // namespace

CString Rot13ExceptBrackets(const CString& strText)
{
    return Rot13Outside(strText, false);
}

CString Rot13ExceptBracketsAndTags(const CString& strText)
{
    return Rot13Outside(strText, true);
}

bool ContainsWord(const CString& strText, const CString& strWord)
{
    const CString strLower = AsciiLower(strText);
    int p = strLower.Find(strWord);
    if (p == 0)
        return true;
    bool bLettersOnly = true;
    for (int i = 0; i < strWord.GetLength(); ++i)
        bLettersOnly = bLettersOnly && IsAsciiLetter(strWord[i]);
    if (!bLettersOnly)
        return p != -1;
    static const CString kNotBeforeWord = _T("0123456789.");
    for (; p != -1; p = strLower.Find(strWord, p + 1)) {
        const TCHAR c = strLower[p - 1];
        if (!(c >= _T('a') && c <= _T('z')) && kNotBeforeWord.Find(c) == -1)
            return true;
    }
    return false;
}

CString LogTextToHTML(const CString& strText)
{
    return LogTextToHTMLWithImages(strText, CString());
}

bool LogTextFromSavedHTML(const CString& strSaved, CString& strText)
{
    bool bFound = false;
    bool bOwn = false;
    CString strFound;
    CString strLevel = strSaved;
    // Each level is the HTML of the next; a text saved more often than this is left as it is.
    for (int nLevel = 0; nLevel < 32; ++nLevel) {
        // Every level above a tag holds that tag escaped once or more.
        if (strLevel.Find(_T('<')) == -1 && strLevel.Find(_T("lt;")) == -1)
            break;
        CString strLower;
        CString strImages;
        if (!LogTextBelowHTML(strLevel, strLower, strImages) || strLower == strLevel)
            break;
        // A level without tags may be a text that holds entities of its own: only the
        // level below a tag is taken, and only where that tag's HTML is the program's.
        if (strLevel.Find(_T('<')) != -1) {
            strFound = strLower;
            bOwn = HasOwnMarks(strLevel, strImages);
            bFound = true;
        }
        strLevel = strLower;
    }
    if (!bFound || !bOwn)
        return false;
    // Every line break as CR LF, as the reader gives a line break of the file back: the text
    // is the one every later save writes.
    strFound.Replace(_T("\r\n"), _T("\n"));
    strFound.Replace(_T("\n"), _T("\r\n"));
    strText = strFound;
    return true;
}

CString GetInstallationFolder()
{
    TCHAR szPath[4096] = {};
    const DWORD nLength = GetModuleFileName(nullptr, szPath, 4096);
    CString strPath(szPath, static_cast<int>(nLength));
    return strPath.Left(strPath.ReverseFind(_T('/')) + 1);
}
