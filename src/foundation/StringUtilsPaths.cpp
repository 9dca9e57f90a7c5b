// Path and link texts: relative and absolute paths, extensions, file names and URL joins.
#include "foundation/StringUtils.h"

#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinUrl.h"

#include <algorithm>
#include <string>

namespace {

bool IsSeparator(TCHAR ch)
{
    return ch == u'/' || ch == u'\\';
}

int LastSeparator(const CString& strPath)
{
    return std::max(strPath.ReverseFind(u'/'), strPath.ReverseFind(u'\\'));
}

bool IsAbsolute(const CString& strPath)
{
    return !strPath.IsEmpty() && strPath[0] == u'/';
}

// "C:" at the start: a path made on Windows that names a drive.
bool HasDriveLetter(const CString& strPath)
{
    if (strPath.GetLength() < 2 || strPath[1] != u':')
        return false;
    TCHAR letter = strPath[0];
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

CString WithSlashes(const CString& strPath)
{
    CString native(strPath);
    native.Replace(u'\\', u'/');
    return native;
}

bool IsHexDigit(TCHAR ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F') || (ch >= u'a' && ch <= u'f');
}

int HexValue(TCHAR ch)
{
    if (ch <= u'9')
        return ch - u'0';
    return (ch | 0x20) - u'a' + 10;
}

bool TryCombineUrl(const CString& strLink, const CString& strBaseUrl, CString& strCombined)
{
    TCHAR buffer[INTERNET_MAX_URL_LENGTH];
    DWORD length = INTERNET_MAX_URL_LENGTH;
    if (FAILED(UrlCombineW(strBaseUrl, strLink, buffer, &length, URL_UNESCAPE)))
        return false;
    strCombined = CString(buffer, static_cast<int>(length));
    return true;
}

} // namespace

bool CStringUtils::IsRelativePath(const CString& strText)
{
    return !strText.IsEmpty() && strText.Find(u':') < 0 && !IsAbsolute(strText);
}

bool CStringUtils::IsWindowsPath(const CString& strText)
{
    if (IsAbsolute(strText))
        return true;
    int colon = strText.Find(u':');
    return strText.Find(u'\\') >= 0 && strText.Find(u'/') < 0 && (colon < 0 || colon == 1);
}

bool CStringUtils::IsFileNameOnly(const CString& strText)
{
    bool dotSlash = strText.Find(u'.') == 0 && strText.Find(u'/') == 1;
    return strText.Find(u'\\') < 0 && strText.Find(u':') != 1 && !dotSlash && !IsAbsolute(strText);
}

CString CStringUtils::GetFileExtension(const CString& strPath)
{
    int dot = strPath.ReverseFind(u'.');
    return dot < 0 ? CString() : strPath.Mid(dot);
}

CString CStringUtils::GetFileName(const CString& strPath)
{
    int separator = LastSeparator(strPath);
    if (separator >= 0)
        return strPath.Mid(separator + 1);
    // A colon is an ordinary character in names here: only a drive prefix is cut off.
    if (HasDriveLetter(strPath))
        return strPath.Mid(2);
    return strPath;
}

CString CStringUtils::GetFileTitle(const CString& strPath)
{
    CString name = GetFileName(strPath);
    int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Left(dot);
}

CString CStringUtils::GetFolder(const CString& strPath)
{
    int separator = LastSeparator(strPath);
    if (separator < 0)
        return CString();
    if (separator == 0 || (separator == 2 && HasDriveLetter(strPath)))
        return strPath.Left(separator + 1);
    return strPath.Left(separator);
}

CString CStringUtils::MakeValidFileName(const CString& strText)
{
    constexpr int kMaxLength = 130;
    CString name;
    name.Preallocate(strText.GetLength());
    for (int i = 0; i < strText.GetLength(); ++i) {
        TCHAR ch = strText[i];
        if ((ch >= 1 && ch <= 31) || std::u16string_view(u"<>:\"/\\|?*").find(ch) != std::u16string_view::npos)
            continue;
        name.AppendChar(ch);
    }
    if (name.GetLength() > kMaxLength) {
        // Never keep half of a character beyond the BMP.
        bool splitsPair = name[kMaxLength - 1] >= 0xD800 && name[kMaxLength - 1] <= 0xDBFF;
        name.Truncate(splitsPair ? kMaxLength - 1 : kMaxLength);
    }
    return name;
}

bool CStringUtils::ValidateFolder(const CString& strPath)
{
    if (!CFileUtils::PathIsMissing(strPath))
        return true;
    DWORD code = GetLastError();
    CString folder = GetFolder(strPath);
    CString message;
    if (CFileUtils::PathIsMissing(folder))
        message.Format(u"%s is not a valid Windows directory.  %s is not a valid Windows directory.", folder, strPath);
    else
        message.Format(u"%s is not a valid Windows file path.", strPath);
    ReportFatalError(code, __FILE__, __LINE__, message);
    return false;
}

bool CStringUtils::BuildFilePath(const CString& strFolder, const CString& strFileName, CString& strPath,
                                 CString& strError)
{
    if (CFileUtils::PathIsMissing(strFolder)) {
        CString parent = GetFolder(strFolder);
        if (CFileUtils::PathIsMissing(parent)) {
            strError.Format(u"%s is not a valid Windows directory.  %s %s is not a valid Windows file path.", parent,
                            strFolder, strFileName);
            return false;
        }
        strError.Format(u"%s %s is not a valid Windows file path.", strFolder, strFileName);
        ReportFatalError(GetLastError(), __FILE__, __LINE__, strError);
        return false;
    }
    // A Linux file name may hold any character but the separator and NUL.
    bool bIllegal = false;
    for (int i = 0; i < strFileName.GetLength(); ++i)
        bIllegal = bIllegal || strFileName[i] == u'/' || strFileName[i] == 0;
    if (bIllegal) {
        strError.Format(u"%s %s is not a valid Windows file path.  Illegal character in file name.", strFolder,
                        strFileName);
        ReportFatalError(GetLastError(), __FILE__, __LINE__, strError);
        return false;
    }
    strPath = strFolder;
    if (strPath.IsEmpty() || !IsSeparator(strPath[strPath.GetLength() - 1]))
        strPath += u'/';
    strPath += strFileName;
    return true;
}

CString CStringUtils::MakeAbsolutePath(const CString& strPath, const CString& strBaseFolder)
{
    CString base = WithSlashes(strBaseFolder);
    if (strPath.IsEmpty() || HasDriveLetter(strPath) || !PathIsDirectoryW(base))
        return strPath;
    CString path = WithSlashes(strPath);
    if (!IsAbsolute(path))
        path = base + u"/" + path;
    TCHAR buffer[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return strPath;
    return CString(buffer, static_cast<int>(length));
}

CString CStringUtils::MakeRelativePath(const CString& strPath, const CString& strFolder)
{
    TCHAR buffer[MAX_PATH];
    if (!PathRelativePathToW(buffer, strFolder, FILE_ATTRIBUTE_DIRECTORY, strPath, 0))
        return strPath;
    return CString(buffer);
}

CString CStringUtils::ResolveRelativeLink(const CString& strLink, const CString& strDocumentFolder,
                                          const CString& strBaseUrl)
{
    if (!IsRelativePath(strLink))
        return strLink;
    bool filePath = IsWindowsPath(strLink);
    // "./photo.jpg", or a link that mixes both separators, names a file beside the document.
    if (!filePath && !IsFileNameOnly(strLink))
        filePath = true;
    return filePath ? MakeAbsolutePath(strLink, strDocumentFolder) : CombineUrl(strLink, strBaseUrl);
}

CString CStringUtils::CombineUrl(const CString& strLink, const CString& strBaseUrl)
{
    CString combined;
    return TryCombineUrl(strLink, strBaseUrl, combined) ? combined : strLink;
}

CString CStringUtils::MakeRelativeUrl(const CString& strLink, const CString& strBaseUrl)
{
    // Only the base's path takes part: its query and fragment are replaced by the link's.
    int baseEnd = strBaseUrl.FindOneOf(u"?#");
    if (baseEnd < 0)
        baseEnd = strBaseUrl.GetLength();

    int common = 0;
    int limit = std::min(strLink.GetLength(), baseEnd);
    while (common < limit && strLink[common] == strBaseUrl[common])
        ++common;

    // The common part must hold the scheme and the host, and ends after a "/".
    int scheme = strLink.Find(u"://");
    int hostEnd = scheme > 0 ? strLink.Find(u'/', scheme + 3) : -1;
    int cut = strLink.Left(common).ReverseFind(u'/');
    if (hostEnd < 0 || cut < hostEnd)
        return strLink;

    CString relative;
    for (int i = cut + 1; i < baseEnd; ++i) {
        if (strBaseUrl[i] == u'/')
            relative += u"../";
    }
    relative += strLink.Mid(cut + 1);
    if (relative.IsEmpty())
        return strLink;

    CString fromRelative;
    CString fromLink;
    if (!TryCombineUrl(relative, strBaseUrl, fromRelative) || !TryCombineUrl(strLink, strBaseUrl, fromLink) ||
        fromRelative != fromLink)
        return strLink;
    return relative;
}

CString CStringUtils::PathToUrl(const CString& strPath)
{
    return UrlEncode(WithSlashes(strPath));
}

CString CStringUtils::UrlEncode(const CString& strText)
{
    CString text(strText);
    text.Replace(u'\r', u' ');
    text.Replace(u'\n', u' ');
    text.Replace(u'\t', u' ');

    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    CString encoded;
    for (unsigned char byte : AfxStringToUtf8(text)) {
        bool escape = byte < 0x21 || byte > 0x7E || byte == '%' || byte == '"' || byte == '<' || byte == '>';
        if (escape) {
            encoded.AppendChar(u'%');
            encoded.AppendChar(kHex[byte >> 4]);
            encoded.AppendChar(kHex[byte & 0x0F]);
        } else {
            encoded.AppendChar(static_cast<TCHAR>(byte));
        }
    }
    return encoded;
}

CString CStringUtils::UrlDecode(const CString& strText)
{
    CString decoded;
    std::string bytes;
    const int length = strText.GetLength();
    for (int i = 0; i < length; ++i) {
        if (strText[i] == u'%' && i + 2 < length && IsHexDigit(strText[i + 1]) && IsHexDigit(strText[i + 2])) {
            bytes.push_back(static_cast<char>(HexValue(strText[i + 1]) * 16 + HexValue(strText[i + 2])));
            i += 2;
            continue;
        }
        if (!bytes.empty()) {
            decoded += AfxUtf8ToString(bytes);
            bytes.clear();
        }
        decoded.AppendChar(strText[i]);
    }
    if (!bytes.empty())
        decoded += AfxUtf8ToString(bytes);
    return decoded;
}

CString CStringUtils::UrlToPath(const CString& strLink)
{
    CString decoded = UrlDecode(strLink);
    if (HasDriveLetter(decoded)) {
        CString windows(decoded);
        windows.Replace(u'/', u'\\');
        if (IsWindowsPath(windows))
            return windows;
    }
    return decoded;
}
