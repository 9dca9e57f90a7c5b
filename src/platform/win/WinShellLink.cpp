// Opening web addresses, files and folders with the desktop.
#include "win/WinShellLink.h"

#include "afx/AfxBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <atomic>

// Turns an address or a path into a link that does not change afterwards, and opens it only after
// checks. FromAddress and FromLocalPath fill this record; when they refuse a text, the link keeps
// a null pointer, which makes it invalid and its texts empty. Copies of a link share one record. A
// non-empty strPath is what marks a link as local, and ShellOpenLink uses that to choose between
// OpenLocalPath, after its program checks, and AfxOpenUrl.
struct CShellLink::Data
{
    QUrl url;
    QString strHostAsWritten;
    QString strPath; // canonical, for a local link
    bool bFolder = false;
};

namespace {

std::atomic<AFX_PATH_OPENER> g_pPathOpener{nullptr};

QString ToQ(const CString& text)
{
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

CString FromQ(const QString& text)
{
    return CString(reinterpret_cast<const TCHAR*>(text.utf16()), static_cast<int>(text.size()));
}

struct SchemeService
{
    const char16_t* pszScheme;
    DWORD dwService;
};

constexpr SchemeService kServices[] = {
    {u"ftp", AFX_INET_SERVICE_FTP},     {u"gopher", AFX_INET_SERVICE_GOPHER}, {u"http", AFX_INET_SERVICE_HTTP},
    {u"https", AFX_INET_SERVICE_HTTPS}, {u"file", AFX_INET_SERVICE_FILE},     {u"mailto", AFX_INET_SERVICE_MAILTO},
    {u"news", AFX_INET_SERVICE_NEWS},   {u"nntp", AFX_INET_SERVICE_NNTP},     {u"telnet", AFX_INET_SERVICE_TELNET},
};

DWORD ServiceOf(const QString& strScheme)
{
    // QUrl keeps schemes in lower case, so an exact comparison also finds an address written with
    // "HTTP:".
    for (const SchemeService& service : kServices)
        if (strScheme == QStringView(service.pszScheme))
            return service.dwService;
    return AFX_INET_SERVICE_UNK;
}

bool NeedsHost(DWORD dwService)
{
    // The schemes that FromAddress refuses without a host; others, such as mailto, have none to
    // give.
    return dwService == AFX_INET_SERVICE_FTP || dwService == AFX_INET_SERVICE_HTTP ||
           dwService == AFX_INET_SERVICE_HTTPS;
}

// Only for showing the host to the user: the checks use the parsed, lower-case host.
QString HostAsWritten(const QString& strText, const QUrl& url)
{
    const QString strHost = url.host();
    qsizetype nStart = strText.indexOf(u"://");
    if (nStart < 0 || strHost.isEmpty())
        return strHost;
    nStart += 3;
    const qsizetype nAt = strText.indexOf(u'@', nStart);
    const qsizetype nPathStart = strText.indexOf(u'/', nStart);
    if (!url.userInfo().isEmpty() && nAt >= 0 && (nPathStart < 0 || nAt < nPathStart))
        nStart = nAt + 1;
    const QString strWritten = strText.mid(nStart, strHost.size());
    // Parsing can change more than the case, for instance by decoding escapes. The text at this
    // place then does not match, and the parsed host is returned.
    return strWritten.compare(strHost, Qt::CaseInsensitive) == 0 ? strWritten : strHost;
}

// Lower case and without the dot, as HasProgramSuffix compares them with the lowered part after
// the last dot: "notes.txt.SH" is tested as "sh".
const char16_t* const kProgramSuffixes[] = {
    u"desktop", u"sh",  u"bash", u"zsh", u"csh", u"ksh",      u"fish", u"py",  u"pyw", u"pl",  u"rb",
    u"php",     u"lua", u"tcl",  u"js",  u"jar", u"run",      u"bin",  u"exe", u"com", u"bat", u"cmd",
    u"msi",     u"ps1", u"vbs",  u"wsf", u"scr", u"appimage", u"elf",  u"out", u"so",  u"ko",  u"apk",
};

bool HasProgramSuffix(const QFileInfo& info)
{
    const QString strSuffix = info.suffix().toLower();
    for (const char16_t* pszSuffix : kProgramSuffixes)
        if (strSuffix == QStringView(pszSuffix))
            return true;
    return false;
}

bool StartsWithInterpreterLine(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == "#!";
}

HINSTANCE ShellResult(INT_PTR nCode)
{
    // The number itself is stored in the handle, which points to nothing; ShellResultCode turns it
    // back.
    return reinterpret_cast<HINSTANCE>(nCode);
}

BOOL OpenLocalPath(const QString& strPath)
{
    // Comes before the application check, so a replacement opener also works without a
    // QCoreApplication, and it runs on the calling thread.
    if (AFX_PATH_OPENER pOpener = g_pPathOpener.load())
        return pOpener(FromQ(strPath));
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp)
        return FALSE;
    const QUrl url = QUrl::fromLocalFile(strPath);
    // The desktop call is left to the application's thread. The lambda holds its own copy of the
    // URL because this function returns before it runs, so TRUE here means queued, not opened.
    if (QThread::currentThread() != pApp->thread()) {
        QMetaObject::invokeMethod(
            pApp, [url]() { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
        return TRUE;
    }
    return QDesktopServices::openUrl(url) ? TRUE : FALSE;
}

} // namespace

CShellLink CShellLink::FromAddress(const CString& strAddress)
{
    CShellLink link;
    const QString strText = ToQ(strAddress).trimmed();
    QUrl url(strText, QUrl::TolerantMode);
    // An address without a scheme counts as relative. File URLs are refused too, so that a local
    // file can enter only through FromLocalPath, where it gets the canonical path that IsProgram
    // examines.
    if (!url.isValid() || url.isRelative() || url.isLocalFile())
        return link;
    if (NeedsHost(ServiceOf(url.scheme())) && url.host().isEmpty())
        return link;
    auto pData = std::make_shared<Data>();
    pData->url = url;
    pData->strHostAsWritten = HostAsWritten(strText, url);
    link.m_pData = std::move(pData);
    return link;
}

CShellLink CShellLink::FromLocalPath(const CString& strPath)
{
    CShellLink link;
    const QFileInfo info(ToQ(strPath));
    // Empty when nothing exists at the path, which includes a symbolic link whose target is gone.
    const QString strCanonical = info.canonicalFilePath();
    if (strPath.IsEmpty() || strCanonical.isEmpty())
        return link;
    auto pData = std::make_shared<Data>();
    pData->strPath = strCanonical;
    // Asked once and kept: IsFolder and GetFolder repeat this answer even if the disk changes
    // later.
    pData->bFolder = QFileInfo(strCanonical).isDir();
    pData->url = QUrl::fromLocalFile(strCanonical);
    link.m_pData = std::move(pData);
    return link;
}

BOOL CShellLink::IsLocal() const
{
    return m_pData && !m_pData->strPath.isEmpty();
}

DWORD CShellLink::GetServiceType() const
{
    return m_pData ? ServiceOf(m_pData->url.scheme()) : AFX_INET_SERVICE_UNK;
}

CString CShellLink::GetHost() const
{
    return m_pData ? FromQ(m_pData->url.host().toLower()) : CString();
}

CString CShellLink::GetHostAsWritten() const
{
    return m_pData ? FromQ(m_pData->strHostAsWritten) : CString();
}

CString CShellLink::GetPath() const
{
    return m_pData ? FromQ(m_pData->strPath) : CString();
}

CString CShellLink::GetFolder() const
{
    if (!IsLocal())
        return CString();
    if (m_pData->bFolder)
        return FromQ(m_pData->strPath);
    return FromQ(QFileInfo(m_pData->strPath).absolutePath());
}

BOOL CShellLink::IsFolder() const
{
    return IsLocal() && m_pData->bFolder;
}

BOOL CShellLink::IsProgram() const
{
    // Folders leave first because their execute permission means that they may be entered, not
    // run.
    if (!IsLocal() || m_pData->bFolder)
        return FALSE;
    const QFileInfo info(m_pData->strPath);
    // Asked of the disk on each call, so the same link can give another answer later. The file is
    // opened only when its permissions and suffix have not decided already.
    return info.isExecutable() || HasProgramSuffix(info) || StartsWithInterpreterLine(m_pData->strPath);
}

CString CShellLink::GetText() const
{
    if (!m_pData)
        return CString();
    // Fully encoded, so the address leaves here in ASCII, with other characters as percent
    // escapes.
    return IsLocal() ? FromQ(m_pData->strPath) : FromQ(m_pData->url.toString(QUrl::FullyEncoded));
}

HINSTANCE ShellOpenLink(const CShellLink& link, int)
{
    if (!link.IsValid())
        return ShellResult(SE_ERR_FNF);
    if (link.IsLocal()) {
        if (link.IsProgram())
            return ShellResult(SE_ERR_ACCESSDENIED);
        // The path may have been replaced since it was checked; open only what still exists.
        const CShellLink current = CShellLink::FromLocalPath(link.GetPath());
        // The stored path was canonical, so a different result means that a part of it has become
        // a symbolic link: if /d/a now leads to /d/b, nothing is opened.
        if (!current.IsValid() || current.GetPath() != link.GetPath())
            return ShellResult(SE_ERR_FNF);
        // The path can be the same while the file has since become executable or been replaced by
        // a script.
        if (current.IsProgram())
            return ShellResult(SE_ERR_ACCESSDENIED);
        return ShellResult(OpenLocalPath(ToQ(link.GetPath())) ? 42 : SE_ERR_NOASSOC);
    }
    return ShellResult(AfxOpenUrl(link.GetText()) ? 42 : SE_ERR_NOASSOC);
}

AFX_PATH_OPENER AfxSetLocalPathOpener(AFX_PATH_OPENER pfnOpener)
{
    // Swaps in one atomic step, so a caller can put the returned opener back afterwards.
    return g_pPathOpener.exchange(pfnOpener);
}
