// The shell's path helpers over native paths.
#include "win/WinPath.h"

#include "win/WinError.h"
#include "win/WinFile.h"
#include "win/WinFileInternal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// A null pointer becomes an empty view, as a string_view must not be built from null.
std::u16string_view View(LPCWSTR p)
{
    return p ? std::u16string_view(p) : std::u16string_view();
}

// The parts are views into the path's text, so that text must outlive them. Leading, trailing and
// repeated separators give no empty parts.
std::vector<std::u16string_view> Components(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        if (IsSeparator(path[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        parts.push_back(path.substr(i, end - i));
        i = end;
    }
    return parts;
}

CString Combine(std::u16string_view dir, std::u16string_view file)
{
    // A file that starts with "/" replaces the folder; one that starts with "\" is still joined to
    // it.
    if (dir.empty() || (!file.empty() && file[0] == u'/'))
        return AfxCanonicalPath(file, true);
    if (file.empty())
        return AfxCanonicalPath(dir, true);
    std::u16string joined(dir);
    if (!IsSeparator(joined.back()))
        joined += u'/';
    joined += file;
    return AfxCanonicalPath(joined, true);
}

// Compares the canonical paths part by part, case included, then climbs from the first difference
// and descends to the target. On failure ok stays false and the result is empty.
std::u16string RelativePath(std::u16string_view from, bool fromIsFolder, std::u16string_view to, bool& ok)
{
    ok = false;
    bool fromAbsolute = !from.empty() && IsSeparator(from[0]);
    bool toAbsolute = !to.empty() && IsSeparator(to[0]);
    if (fromAbsolute != toAbsolute)
        return {};
    // Kept in named variables because the part lists below point into their text.
    CString fromCanonical = AfxCanonicalPath(from, true);
    CString toCanonical = AfxCanonicalPath(to, true);
    std::vector<std::u16string_view> fromParts = Components(fromCanonical.View());
    std::vector<std::u16string_view> toParts = Components(toCanonical.View());
    if (!fromIsFolder && !fromParts.empty())
        fromParts.pop_back();

    size_t common = 0;
    while (common < fromParts.size() && common < toParts.size() && fromParts[common] == toParts[common])
        ++common;
    // Absolute paths always share the root, so no common part is needed; relative ones without a
    // common first part have no known relation.
    if (!fromAbsolute && common == 0)
        return {};

    // From folder /a/b/c to /a/d one part is common, so ups is 2: "../.." and then "/d". From /a
    // to /a/b ups is 0, which gives "./b".
    size_t ups = fromParts.size() - common;
    std::u16string result(ups == 0 ? u"." : u"..");
    for (size_t i = 1; i < ups; ++i)
        result += u"/..";
    for (size_t i = common; i < toParts.size(); ++i) {
        result += u'/';
        result += toParts[i];
    }
    ok = true;
    return result;
}

} // namespace

// Works on the text alone, without asking the file system, so a symbolic link before ".." is not
// followed. Without backslashSeparates a "\" is an ordinary character of a name. Kept parts keep
// the separator written before them: "a\b/../c" becomes "a/c", and "a\b" stays as it is.
CString AfxCanonicalPath(std::u16string_view path, bool backslashSeparates)
{
    auto isSeparator = [backslashSeparates](char16_t c) { return c == u'/' || (backslashSeparates && c == u'\\'); };
    struct Part
    {
        char16_t separator; // the one written before this part
        std::u16string_view name;
    };
    std::vector<Part> parts;
    const bool absolute = !path.empty() && isSeparator(path[0]);
    char16_t pending = 0;
    bool lastWasName = false;

    size_t i = 0;
    while (i < path.size()) {
        if (isSeparator(path[i])) {
            // A run of separators shrinks to its first one: "a//b" gives "a/b".
            pending = path[i];
            while (i < path.size() && isSeparator(path[i]))
                ++i;
            continue;
        }
        size_t end = i;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::u16string_view name = path.substr(i, end - i);
        i = end;
        // Cleared by "." and ".." too, but not by separators, so after the loop it tells whether
        // the last part was an ordinary name.
        lastWasName = false;
        if (name == std::u16string_view(u"."))
            continue;
        if (name == std::u16string_view(u"..")) {
            // ".." takes back the name before it. With none left, a relative path keeps it
            // ("../../a" stays), and an absolute one drops it, as nothing lies above the root
            // ("/../a" gives "/a").
            if (!parts.empty() && parts.back().name != std::u16string_view(u".."))
                parts.pop_back();
            else if (!absolute)
                parts.push_back({pending, name});
            continue;
        }
        parts.push_back({pending, name});
        lastWasName = true;
    }

    std::u16string out;
    if (absolute)
        out += path[0];
    for (size_t k = 0; k < parts.size(); ++k) {
        // The first part's separator is left out: the root is already written, and "a/../b" must
        // give "b", not "/b".
        if (k > 0)
            out += parts[k].separator;
        out += parts[k].name;
    }
    // "a/b/" keeps its final separator; "a/b/../" gives "a", and "/" is not doubled.
    if (lastWasName && isSeparator(path.back()))
        out += path.back();
    return CString(out);
}

BOOL PathRemoveFileSpecW(LPWSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    std::u16string_view path(pszPath);
    size_t last = path.find_last_of(u"/\\");
    if (last == std::u16string_view::npos) {
        pszPath[0] = 0;
        return TRUE;
    }
    // The root's own separator stays: "/a" becomes "/", and "/" alone has nothing to remove.
    if (last == 0) {
        if (path.size() == 1)
            return FALSE;
        pszPath[1] = 0;
        return TRUE;
    }
    pszPath[last] = 0;
    return TRUE;
}

// Without an extension this returns the terminator, not null, so callers can write there directly.
// A separator or a space after a dot cancels it: "a.b/c" has no extension, "a.tar.gz" has ".gz".
LPWSTR PathFindExtensionW(LPCWSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPCWSTR dot = nullptr;
    LPCWSTR p = pszPath;
    for (; *p; ++p) {
        if (*p == u'.')
            dot = p;
        else if (IsSeparator(*p) || *p == u' ')
            dot = nullptr;
    }
    return const_cast<LPWSTR>(dot ? dot : p);
}

LPWSTR PathFindFileNameW(LPCWSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPCWSTR name = pszPath;
    for (LPCWSTR p = pszPath; *p; ++p) {
        // Only a separator with a name after it starts a new file name, so "a/b/" gives "b/" and
        // "/" gives itself.
        if (IsSeparator(*p) && p[1] && !IsSeparator(p[1]))
            name = p + 1;
    }
    return const_cast<LPWSTR>(name);
}

void PathRemoveExtensionW(LPWSTR pszPath)
{
    if (pszPath)
        *PathFindExtensionW(pszPath) = 0;
}

// pszExt brings its own dot and replaces the old extension, or is appended where there is none.
BOOL PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt)
{
    if (!pszPath || !pszExt)
        return FALSE;
    LPWSTR extension = PathFindExtensionW(pszPath);
    size_t stem = static_cast<size_t>(extension - pszPath);
    size_t length = std::char_traits<char16_t>::length(pszExt);
    // The terminator needs a place too, so stem and extension together stay below MAX_PATH.
    if (stem + length >= MAX_PATH)
        return FALSE;
    std::memcpy(extension, pszExt, (length + 1) * sizeof(char16_t));
    return TRUE;
}

BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore)
{
    if (!pszPath || !pszMore)
        return FALSE;
    std::u16string_view more(pszMore);
    // Without its leading separators, "/b" appended to "/a" gives "/a/b"; PathCombineW would give
    // "/b".
    while (!more.empty() && IsSeparator(more[0]))
        more.remove_prefix(1);
    return AfxCopyToPathBuffer(Combine(pszPath, more).View(), pszPath) ? TRUE : FALSE;
}

LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile)
{
    if (!pszDest || (!pszDir && !pszFile))
        return nullptr;
    // The combined text is complete before the copy, so pszDest may also be one of the sources.
    return AfxCopyToPathBuffer(Combine(View(pszDir), View(pszFile)).View(), pszDest) ? pszDest : nullptr;
}

// Adds "/" and returns the new terminator's place. An empty path stays empty, since a separator
// would turn it into the root.
LPWSTR PathAddBackslashW(LPWSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    size_t n = std::char_traits<char16_t>::length(pszPath);
    if (n == 0 || IsSeparator(pszPath[n - 1]))
        return pszPath + n;
    if (n + 1 >= MAX_PATH)
        return nullptr;
    pszPath[n] = u'/';
    pszPath[n + 1] = 0;
    return pszPath + n + 1;
}

// Removes one separator at most and never the root's. The result points to the new terminator if
// one was removed, otherwise to the last character.
LPWSTR PathRemoveBackslashW(LPWSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    size_t n = std::char_traits<char16_t>::length(pszPath);
    if (n == 0)
        return pszPath;
    if (n > 1 && IsSeparator(pszPath[n - 1])) {
        pszPath[n - 1] = 0;
        return pszPath + n - 1;
    }
    return pszPath + n - 1;
}

void PathStripPathW(LPWSTR pszPath)
{
    if (!pszPath)
        return;
    LPWSTR name = PathFindFileNameW(pszPath);
    // The name lies in the same buffer, so the ranges can overlap; the count includes the
    // terminator.
    if (name != pszPath)
        std::memmove(pszPath, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
}

BOOL PathCanonicalizeW(LPWSTR pszDest, LPCWSTR pszSrc)
{
    if (!pszDest || !pszSrc)
        return FALSE;
    return AfxCopyToPathBuffer(AfxCanonicalPath(pszSrc, true).View(), pszDest) ? TRUE : FALSE;
}

BOOL PathFileExistsW(LPCWSTR pszPath)
{
    std::string native;
    struct stat st;
    return AfxStatPath(pszPath, native, st) ? TRUE : FALSE;
}

// A folder gives FILE_ATTRIBUTE_DIRECTORY, which is not TRUE: test the result for non-zero.
BOOL PathIsDirectoryW(LPCWSTR pszPath)
{
    std::string native;
    struct stat st;
    return AfxStatPath(pszPath, native, st) && S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

BOOL PathIsRelativeW(LPCWSTR pszPath)
{
    // Only a leading "/" makes a path absolute here; null, an empty path and "\a" count as
    // relative.
    return !pszPath || pszPath[0] != u'/';
}

BOOL PathRelativePathToW(LPWSTR pszPath, LPCWSTR pszFrom, DWORD dwAttrFrom, LPCWSTR pszTo, DWORD /*dwAttrTo*/)
{
    if (!pszPath || !pszFrom || !pszTo)
        return FALSE;
    bool ok = false;
    std::u16string relative = RelativePath(pszFrom, (dwAttrFrom & FILE_ATTRIBUTE_DIRECTORY) != 0, pszTo, ok);
    // When no relative path exists the copy is not reached, and pszPath keeps its text.
    return ok && AfxCopyToPathBuffer(relative, pszPath) ? TRUE : FALSE;
}

HRESULT PathCchCanonicalize(LPWSTR pszPathOut, size_t cchPathOut, LPCWSTR pszPathIn)
{
    if (!pszPathOut || !pszPathIn || cchPathOut == 0)
        return E_INVALIDARG;
    if (!AfxCopyToPathBuffer(AfxCanonicalPath(pszPathIn, true).View(), pszPathOut, cchPathOut))
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

// S_FALSE, for an empty path or the root alone, still passes SUCCEEDED; compare with S_OK to learn
// whether something was removed.
HRESULT PathCchRemoveFileSpec(LPWSTR pszPath, size_t cchPath)
{
    if (!pszPath || cchPath == 0)
        return E_INVALIDARG;
    return PathRemoveFileSpecW(pszPath) ? S_OK : S_FALSE;
}
