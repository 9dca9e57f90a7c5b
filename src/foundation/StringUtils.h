#pragma once
// Texts of the program: loading and formatting, paths and links, small conversions.
// Every member is static; none keeps state between calls except the set of characters
// that XML forbids, which is built once.
//
// Paths on this system: a path is absolute when it begins with "/". Paths and links read
// from files made on Windows may use "\" as a separator, and it is accepted wherever a
// path is taken apart or resolved. A drive-letter path ("C:\...") cannot be resolved here:
// the helpers leave it as it is, so that opening it reports a missing file.

#include "afx/afx.h"

class CStringUtils
{
public:
    // Formats the arguments into strOut, replacing what it held. A bad format or argument is
    // reported and the call returns normally with whatever the formatting left in strOut.
    template <typename... Args>
    static void Format(CString& strOut, LPCTSTR pszFormat, const Args&... args)
    {
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        FormatV(strOut, pszFormat, AfxFormatArgList(list, sizeof...(Args)));
    }
    // Formats with the string-table text nID as the format (empty when the text is missing).
    template <typename... Args>
    static void FormatResource(CString& strOut, UINT nID, const Args&... args)
    {
        const AfxFormatArg list[] = {AfxFormatArg(args)..., AfxFormatArg()};
        FormatResourceV(strOut, nID, AfxFormatArgList(list, sizeof...(Args)));
    }
    static void FormatV(CString& strOut, LPCTSTR pszFormat, AfxFormatArgList args);
    static void FormatResourceV(CString& strOut, UINT nID, AfxFormatArgList args);

    // The string-table text of nID into strOut, or the fallback text of a command range.
    // A string that is neither is reported with both line numbers (nLine: the caller's
    // source line, nLine2: the line of a wrapper that passed the call on, else 0) and
    // strOut is left as it was.
    static void LoadString(int nLine, CString& strOut, UINT nID, int nLine2 = 0);
    // The text of a command for running text: ampersands removed, cut before the first TAB.
    static void LoadCommandText(int nLine, CString& strOut, UINT nCommandID);

    // Kinds of text. Each returns a bool and changes nothing.
    // Not empty, no ':' (no drive letter, no URL scheme) and not an absolute path.
    static bool IsRelativePath(const CString& strText);
    // A local file path: an absolute path ("/..."), or a path written on Windows (it holds
    // a "\", holds no "/", and its first ':', if any, is at index 1).
    static bool IsWindowsPath(const CString& strText);
    // No "\", no ':' at index 1, does not begin with "./" and is not an absolute path.
    static bool IsFileNameOnly(const CString& strText);

    // Parts of a path; "/" and "\" both separate.
    // From the last '.' to the end, the dot included; a '.' in a folder name counts.
    static CString GetFileExtension(const CString& strPath);
    // After the last separator; without one, after a drive prefix ("C:"); else the whole text.
    static CString GetFileName(const CString& strPath);
    // The file name cut before its last '.'; empty when it has no '.'.
    static CString GetFileTitle(const CString& strPath);
    // Before the last separator; the root "/" or a drive root "C:\" keeps its separator;
    // empty when there is no separator.
    static CString GetFolder(const CString& strPath);

    // A name fit for a file or a folder, made from a free text (at most 130 characters).
    static CString MakeValidFileName(const CString& strText);
    // True when the path exists; otherwise reports why and returns false.
    static bool ValidateFolder(const CString& strPath);
    // Joins folder and file name after checking both; on failure strError tells why.
    static bool BuildFilePath(const CString& strFolder, const CString& strFileName, CString& strPath,
                              CString& strError);
    // The path resolved against the base folder, "." and ".." removed, without touching the
    // process's current folder. The path unchanged when the base is not an existing folder,
    // when the path has a drive letter, or when the result exceeds MAX_PATH characters.
    static CString MakeAbsolutePath(const CString& strPath, const CString& strBaseFolder);
    // The path relative to the folder ("./a.jpg", "../b/a.jpg"), or the path unchanged.
    static CString MakeRelativePath(const CString& strPath, const CString& strFolder);

    // Links.
    // The absolute form of a link read from a document: file links against the document's
    // folder, other relative links against the base URL; absolute links unchanged.
    static CString ResolveRelativeLink(const CString& strLink, const CString& strDocumentFolder,
                                       const CString& strBaseUrl);
    // The link joined to the base URL with its escapes undone; the link unchanged on failure.
    static CString CombineUrl(const CString& strLink, const CString& strBaseUrl);
    // The link relative to the base URL; the link unchanged when no relative form combines
    // back to it.
    static CString MakeRelativeUrl(const CString& strLink, const CString& strBaseUrl);
    // Every "\" turned into "/", then UrlEncode.
    static CString PathToUrl(const CString& strPath);
    // CR, LF and TAB become blanks; then the UTF-8 bytes, with "%", blank, '"', '<', '>' and
    // every byte outside '!'..'~' written as "%XX".
    static CString UrlEncode(const CString& strText);
    // Every "%XX" escape decoded as UTF-8 (a "+" stays a "+"), so that UrlEncode round-trips.
    static CString UrlDecode(const CString& strText);
    // The link decoded; a drive-letter path in its Windows form with "\" separators.
    static CString UrlToPath(const CString& strLink);

    // Text conversions.
    // Every CR and every LF becomes one blank.
    static CString ReplaceLineBreaks(const CString& strText);
    static CString ReplaceNewlinesWithBlanks(const CString& strText);
    // CR LF, then a lone LF, become the two characters "\n"; a lone CR stays.
    static CString EscapeNewlines(const CString& strText);
    // Every "\n" becomes one LF.
    static CString UnescapeNewlines(const CString& strText);
    // '&', '<', '>' and '"' as HTML and XML entities, so the text can stand in an element or a
    // quoted attribute.
    static CString EscapeMarkup(const CString& strText);
    // Frees pszOld (delete[]) and returns a new copy of pszSource, or null for a null or
    // empty source. The caller owns the result.
    static char* DuplicateAnsi(char* pszOld, const char* pszSource);
    // At most nMax bytes of pszSource, terminated, trailing blanks removed; pszDest holds
    // nMax + 1 bytes. Returns pszDest.
    static char* CopyTrimmedAnsi(char* pszDest, const char* pszSource, int nMax);
    // Builds the set of characters that XML forbids (1-8, 11, 12, 14-31 and TAB).
    static void InitInvalidXmlChars();
    // strOut = strText without those characters; returns how many were removed.
    static int RemoveInvalidXmlChars(const CString& strText, CString& strOut);
    // Splits one WKT node NAME[child,child[...],...] into its name and its top-level
    // children, appended to arChildren exactly as written. False on a syntax error.
    static bool BreakWKT(const CString& strWKT, CString& strName, CStringArray& arChildren);
};
