// The serial port list from the system's device tree and the stored COM numbers.
#include "receivers/SerialPortList.h"

#include "afx/AfxCursor.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Finds the computer's serial ports by reading folders and links, and gives each a lasting COM
// number kept in the common settings. A scan collects the ports with a key path and a description;
// the numbering then looks each key up among the stored paths and stores a number for a new one,
// so listing the ports can write settings. Virtual paths from the settings are numbered after the
// found ports, which therefore choose first. Turning a number back into a path reads the same
// settings without a scan.
constexpr TCHAR kSection[] = u"Serial Ports";
constexpr TCHAR kVirtualValue[] = u"Virtual";

CString ValueName(int nPort)
{
    CString strName;
    strName.Format(u"COM %d", nPort);
    return strName;
}

std::string Narrow(const CString& strText)
{
    return AfxStringToUtf8(strText);
}

CString Wide(const std::string& strText)
{
    return AfxUtf8ToString(strText.c_str());
}

std::map<int, CString> ReadTable()
{
    std::map<int, CString> table;
    for (int n = 1; n <= kHighestSerialPort; ++n) {
        CString strPath;
        // An empty stored value leaves its number free.
        if (GetCommonSettingString(kSection, nullptr, ValueName(n), strPath) && !strPath.IsEmpty())
            table[n] = strPath;
    }
    return table;
}

// The first line of a small sysfs file, blanks trimmed; empty when it cannot be read.
std::string ReadAttribute(const fs::path& path)
{
    std::ifstream in(path);
    std::string strLine;
    if (!in || !std::getline(in, strLine))
        return std::string();
    const auto first = strLine.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return strLine.substr(first, strLine.find_last_not_of(" \t\r\n") - first + 1);
}

// The USB device above the port's device: the first folder up the tree with a product or
// maker string.
CString DescribeDevice(const fs::path& device)
{
    std::error_code error;
    // Links are resolved first, so that parent_path climbs the real device tree and not the folder
    // that holds the link. At most five folders are looked at, the device's own included.
    fs::path folder = fs::canonical(device, error);
    if (error)
        return CString();
    for (int nLevel = 0; nLevel < 5 && !folder.empty() && folder != folder.root_path(); ++nLevel) {
        const std::string strMaker = ReadAttribute(folder / "manufacturer");
        const std::string strProduct = ReadAttribute(folder / "product");
        if (!strMaker.empty() || !strProduct.empty()) {
            std::string strName = strMaker;
            if (!strProduct.empty())
                strName += (strName.empty() ? "" : " ") + strProduct;
            return Wide(strName);
        }
        folder = folder.parent_path();
    }
    return CString();
}

// The ttyS<k> number k, or -1 for other names.
int LegacyIndex(const std::string& strName)
{
    // "ttyS0" gives 0, while "ttyS" alone and "ttySAC0" give -1. At most four digits get through,
    // too few for stoi to overflow.
    if (strName.size() < 5 || strName.compare(0, 4, "ttyS") != 0)
        return -1;
    const CString strDigits = Wide(strName.substr(4));
    if (!IsNumericText(strDigits) || strDigits.GetLength() > 4)
        return -1;
    return std::stoi(strName.substr(4));
}

// Looks paths up in a copy of the stored table taken at construction. A new number goes into both
// the copy and the settings, so later calls on the same object see it as taken.
class CNumbering
{
public:
    explicit CNumbering(std::set<int> reserved) : m_table(ReadTable()), m_reserved(std::move(reserved)) {}

    // The stored number of the path, else the number it gets now (stored); 0 when none is free.
    int NumberOf(const CString& strPath, int nWanted)
    {
        for (const auto& [nPort, strStored] : m_table)
            if (strStored == strPath)
                return nPort;
        int nPort = nWanted;
        // A free wanted number is given even when it is reserved, since the reservation is held
        // for the port that asks for it. With 1 and 2 stored and 3 reserved, a path that wants 0
        // gets 4.
        if (nPort < 1 || nPort > kHighestSerialPort || m_table.count(nPort)) {
            nPort = 0;
            for (int n = 1; n <= kHighestSerialPort && !nPort; ++n)
                if (!m_table.count(n) && !m_reserved.count(n))
                    nPort = n;
        }
        if (nPort) {
            m_table[nPort] = strPath;
            SetCommonSettingString(kSection, nullptr, ValueName(nPort), strPath);
        }
        return nPort;
    }

private:
    std::map<int, CString> m_table;
    std::set<int> m_reserved;
};

// A port as the scan found it: strKey is the path its number is stored under, and nLegacy the ttyS
// number or -1.
struct FoundPort
{
    std::string strName;
    CString strKey;
    CString strDescription;
    int nLegacy;
};

std::vector<FoundPort> FindSystemPorts(const SerialPortRoots& roots)
{
    // With an error code the iterators do not throw: a missing folder just ends its loop.
    std::error_code error;
    // by-id links name a USB device the same way on every plug-in; the kernel's names do not.
    std::map<std::string, CString> byId;
    for (fs::directory_iterator it(Narrow(roots.strById), error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        // A link's target reads like "../../ttyUSB0"; its last part is the kernel's name, by which
        // the second loop finds the link. When two links lead to one port, emplace keeps the
        // first.
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError)
            byId.emplace(target.filename().string(), Wide(it->path().string()));
    }
    std::vector<FoundPort> ports;
    for (fs::directory_iterator it(Narrow(roots.strClassTty), error), end; !error && it != end; it.increment(error)) {
        const std::string strName = it->path().filename().string();
        std::error_code deviceError;
        if (!fs::exists(it->path() / "device", deviceError))
            continue;
        const int nLegacy = LegacyIndex(strName);
        // A legacy port without a UART behind it (type 0) is a placeholder of the driver.
        if (nLegacy >= 0) {
            const std::string strType = ReadAttribute(it->path() / "type");
            if (strType.empty() || strType == "0")
                continue;
        }
        FoundPort port{strName, CString(), CString(), nLegacy};
        const auto link = byId.find(strName);
        port.strKey = link != byId.end() ? link->second : roots.strDevices + u"/" + Wide(strName);
        port.strDescription = DescribeDevice(it->path() / "device");
        ports.push_back(port);
    }
    // New ports are numbered in this order, and a folder's own order is not defined. Names compare
    // as text, so ttyUSB10 comes before ttyUSB2.
    std::sort(ports.begin(), ports.end(), [](const FoundPort& a, const FoundPort& b) {
        if ((a.nLegacy >= 0) != (b.nLegacy >= 0))
            return a.nLegacy >= 0;
        if (a.nLegacy >= 0)
            return a.nLegacy < b.nLegacy;
        return a.strName < b.strName;
    });
    return ports;
}

std::vector<CString> VirtualPaths()
{
    CString strList;
    GetCommonSettingString(kSection, nullptr, kVirtualValue, strList);
    std::vector<CString> paths;
    int nStart = 0;
    // The text's end is allowed as a start: an empty list or a closing ";" then gives one empty
    // piece, which is skipped. "/dev/pts/3; ;/dev/pts/3" gives a single path.
    while (nStart <= strList.GetLength()) {
        int nEnd = strList.Find(u';', nStart);
        if (nEnd < 0)
            nEnd = strList.GetLength();
        CString strPath = strList.Mid(nStart, nEnd - nStart);
        strPath.Trim();
        if (!strPath.IsEmpty() && std::find(paths.begin(), paths.end(), strPath) == paths.end())
            paths.push_back(strPath);
        nStart = nEnd + 1;
    }
    return paths;
}

} // namespace

bool IsNumericText(const CString& strText)
{
    if (strText.IsEmpty())
        return false;
    for (int i = 0; i < strText.GetLength(); ++i)
        if (strText[i] < u'0' || strText[i] > u'9')
            return false;
    return true;
}

namespace {
SerialPortRoots& CurrentRoots()
{
    static SerialPortRoots roots;
    return roots;
}
} // namespace

SerialPortRoots SetSerialPortRoots(const SerialPortRoots& roots)
{
    SerialPortRoots previous = CurrentRoots();
    CurrentRoots() = roots;
    return previous;
}

bool EnumerateSerialPorts(CUIntArray& ports, CStringArray& names)
{
    return EnumerateSerialPorts(ports, names, CurrentRoots());
}

bool EnumerateSerialPorts(CUIntArray& ports, CStringArray& names, const SerialPortRoots& roots)
{
    CWaitCursor wait;
    LogValueA("EnumerateSerialPorts4", 0);
    const std::vector<FoundPort> found = FindSystemPorts(roots);
    std::set<int> reserved;
    for (const FoundPort& port : found)
        if (port.nLegacy >= 0)
            reserved.insert(port.nLegacy + 1);
    CNumbering numbering(reserved);
    std::set<int> listed;
    for (const FoundPort& port : found) {
        const int nPort = numbering.NumberOf(port.strKey, port.nLegacy >= 0 ? port.nLegacy + 1 : 0);
        // Ports that got no number are left out, as is a number already listed. The entries are
        // appended; the arrays are not emptied here.
        if (nPort == 0 || !listed.insert(nPort).second)
            continue;
        ports.Add(static_cast<UINT>(nPort));
        names.Add(port.strDescription);
    }
    std::vector<int> virtualPorts;
    for (const CString& strPath : VirtualPaths()) {
        const int nPort = numbering.NumberOf(strPath, 0);
        if (nPort && listed.insert(nPort).second)
            virtualPorts.push_back(nPort);
    }
    // The paths come in the order of the settings text, so they are put in number order before
    // they are added.
    std::sort(virtualPorts.begin(), virtualPorts.end());
    for (int nPort : virtualPorts) {
        ports.Add(static_cast<UINT>(nPort));
        names.Add(u"Virtual Port");
    }
    return true;
}

CString GetSerialPortPath(int nPort)
{
    if (nPort < 1)
        return CString();
    CString strPath;
    if (GetCommonSettingString(kSection, nullptr, ValueName(nPort), strPath) && !strPath.IsEmpty())
        return strPath;
    // This fallback is not stored: COM 3 without a stored path gives /dev/ttyS2 and stays free in
    // the table.
    strPath.Format(u"/dev/ttyS%d", nPort - 1);
    return strPath;
}

int AssignSerialPortNumber(const CString& strPath)
{
    // Only stored numbers count as taken here; the ports are not scanned, so none is reserved.
    return CNumbering({}).NumberOf(strPath, 0);
}
