// Probes of the machine for reports: processor, user rights, kernel, distribution and maker.
#include "win/WinSystemInfo.h"

#include "afx/AfxConv.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

// substr cuts its count to what the text holds, so a text shorter than the prefix compares unequal
// instead of being read past its end.
bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// An empty file and one that cannot be opened both give an empty string; *pbRead is what tells
// them apart.
std::string ReadWholeFile(const char* pszPath, bool* pbRead)
{
    std::ifstream in(pszPath, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    *pbRead = in.is_open();
    return text.str();
}

// An os-release value: unquoted, single-quoted, or double-quoted with backslash escapes.
std::string UnquoteValue(std::string_view value)
{
    // Blanks and the carriage return of a CRLF file go before the quotes are read. Blanks inside
    // quotes stay, because the closing quote stands behind them.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    std::string out;
    char quote = 0;
    // quote holds the quote character now open, or 0 outside quotes. The other kind of quote is
    // plain text while one is open: "it's" in double quotes gives it's, since the apostrophe
    // neither opens nor closes anything there.
    for (size_t i = 0; i < value.size(); ++i) {
        const char ch = value[i];
        if (quote == 0 && (ch == '"' || ch == '\''))
            quote = ch;
        else if (ch == quote)
            quote = 0;
        else if (ch == '\\' && quote != '\'' && i + 1 < value.size())
            out += value[++i];
        else
            out += ch;
    }
    return out;
}

} // namespace

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    // When uname fails the answer is PROCESSOR_ARCHITECTURE_UNKNOWN, so callers have a value to
    // read either way.
    utsname name{};
    lpSystemInfo->wProcessorArchitecture = uname(&name) == 0
                                               ? AfxProcessorArchitectureOf(AfxUtf8ToString(name.machine).View())
                                               : PROCESSOR_ARCHITECTURE_UNKNOWN;
}

void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    GetSystemInfo(lpSystemInfo);
}

unsigned AfxUsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The set has a fixed size. If the kernel's own mask is larger, the call fails and the count
    // below is used instead.
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when it cannot tell; max lifts that to the promised
    // minimum of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

WORD AfxProcessorArchitectureOf(std::u16string_view machine)
{
    using namespace std::literals;
    if (machine == u"x86_64"sv || machine == u"amd64"sv)
        return PROCESSOR_ARCHITECTURE_AMD64;
    // Matches the i386 to i686 family: four characters, an i first and 86 from the third on. The
    // second character is not looked at.
    if (machine == u"x86"sv || (machine.size() == 4 && machine[0] == u'i' && machine.substr(2) == u"86"sv))
        return PROCESSOR_ARCHITECTURE_INTEL;
    // Must stand before the arm prefix test, which would otherwise claim "arm64" as 32-bit ARM.
    if (machine == u"aarch64"sv || machine == u"arm64"sv)
        return PROCESSOR_ARCHITECTURE_ARM64;
    if (StartsWith(machine, u"arm"sv))
        return PROCESSOR_ARCHITECTURE_ARM;
    if (machine == u"ia64"sv)
        return PROCESSOR_ARCHITECTURE_IA64;
    if (StartsWith(machine, u"mips"sv))
        return PROCESSOR_ARCHITECTURE_MIPS;
    if (StartsWith(machine, u"ppc"sv) || StartsWith(machine, u"powerpc"sv))
        return PROCESSOR_ARCHITECTURE_PPC;
    if (StartsWith(machine, u"alpha"sv))
        return PROCESSOR_ARCHITECTURE_ALPHA;
    if (StartsWith(machine, u"sh"sv))
        return PROCESSOR_ARCHITECTURE_SHX;
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

BOOL IsUserAnAdmin()
{
    // The effective user decides, so a program started by an ordinary user but running with root's
    // rights counts as root.
    return geteuid() == 0;
}

BOOL AfxGetKernelInfo(AFX_KERNEL_INFO* pInfo)
{
    utsname name{};
    // On failure *pInfo keeps what it held before.
    if (uname(&name) != 0)
        return FALSE;
    pInfo->strSystemName = AfxUtf8ToString(name.sysname);
    pInfo->strRelease = AfxUtf8ToString(name.release);
    pInfo->strVersion = AfxUtf8ToString(name.version);
    pInfo->strMachine = AfxUtf8ToString(name.machine);
    return TRUE;
}

CString AfxGetDistributionName()
{
    // The first file that opens decides, even if it names nothing; the second path is tried only
    // when the first cannot be opened.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        bool bRead = false;
        const std::string text = ReadWholeFile(path, &bRead);
        if (bRead)
            return AfxOsReleaseName(text);
    }
    return CString();
}

CString AfxOsReleaseName(std::string_view osRelease)
{
    std::string prettyName, name, version;
    std::istringstream lines{std::string(osRelease)};
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        // Comments, empty lines and lines without an equals sign carry no assignment.
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        // The split is at the first equals sign, so a value may contain more of them. Keys are
        // compared whole, which keeps VERSION_ID from being taken for VERSION.
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string value = UnquoteValue(std::string_view(line).substr(eq + 1));
        // A key given twice keeps its last value, as it would in a shell.
        if (key == "PRETTY_NAME")
            prettyName = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!prettyName.empty())
        return AfxUtf8ToString(prettyName);
    if (!name.empty() && !version.empty())
        return AfxUtf8ToString(name + " " + version);
    // NAME stands alone when there is no VERSION. A VERSION without a NAME is dropped, and the
    // result is empty.
    return AfxUtf8ToString(name);
}

CString AfxGetMachineIdentity(LPCTSTR pszField)
{
    const std::string field = AfxStringToUtf8(pszField);
    // Only lower-case letters and underscores pass, so the field stays a single name inside the
    // directory: "product_name" is read, while anything with a slash or a dot gives an empty
    // string.
    if (field.empty() || field.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
        return CString();
    bool bRead = false;
    std::string value = ReadWholeFile(("/sys/class/dmi/id/" + field).c_str(), &bRead);
    // The kernel ends the value with a newline, and makers may pad it with blanks; both would show
    // in a report.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    return bRead ? AfxUtf8ToString(value) : CString();
}
