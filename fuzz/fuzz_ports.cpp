// The serial port list from the system's device tree: each input line lays out one port
// ("name<TAB>type<TAB>maker<TAB>product<TAB>by-id name"), the list is read from that tree,
// and every port must come out once, numbered within the COM range.

#include "FuzzSupport.h"

#include "receivers/SerialPortList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only characters a kernel name could have: the input never leaves the tree.
std::string Name(const std::string& strText)
{
    std::string strName;
    for (char c : strText)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            strName += c;
    // Dots and slashes are dropped above, so "../ttyS0" comes out as "ttyS0" and cannot climb out
    // of its folder. A text with no allowed character gives an empty name, which the caller must
    // test before building a path from it.
    return strName.substr(0, 40);
}

std::vector<std::string> Split(const std::string& strLine)
{
    std::vector<std::string> parts;
    std::istringstream in(strLine);
    std::string strPart;
    while (std::getline(in, strPart, '\t'))
        parts.push_back(strPart);
    // Exactly five fields, so callers may index 0 to 4 unchecked: "ttyS0<TAB>4" gives two texts
    // and three empty ones, and a sixth field is dropped.
    parts.resize(5);
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const fs::path root = fs::path(FuzzFolder()) / "ports";
    std::error_code error;
    // Clears the ports of the previous input, which would otherwise be listed with this one's. The
    // error_code overloads keep a failed file operation from throwing.
    fs::remove_all(root, error);
    fs::create_directories(root / "class", error);
    fs::create_directories(root / "by-id", error);
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string strLine;
    for (int n = 0; n < 40 && std::getline(lines, strLine); ++n) {
        const std::vector<std::string> parts = Split(strLine);
        const std::string strName = Name(parts[0]);
        if (strName.empty())
            continue;
        // The line number gives each port its own parent folder, so two ports' manufacturer and
        // product files don't overwrite each other. Lines repeating a name still share one class
        // entry: the first device link stays, the later type replaces the earlier.
        const fs::path device = root / "devices" / std::to_string(n) / strName;
        fs::create_directories(device, error);
        std::ofstream(device.parent_path() / "manufacturer") << parts[2];
        std::ofstream(device.parent_path() / "product") << parts[3];
        fs::create_directories(root / "class" / strName, error);
        fs::create_directory_symlink(device, root / "class" / strName / "device", error);
        std::ofstream(root / "class" / strName / "type") << parts[1];
        const std::string strById = Name(parts[4]);
        // The target is relative to by-id, so it resolves to root/dev/name, under the folder given
        // as strDevices. Nothing is created there: the link dangles.
        if (!strById.empty())
            fs::create_symlink("../dev/" + strName, root / "by-id" / strById, error);
    }
    SerialPortRoots roots;
    roots.strClassTty = AfxUtf8ToString((root / "class").string().c_str());
    roots.strById = AfxUtf8ToString((root / "by-id").string().c_str());
    roots.strDevices = AfxUtf8ToString((root / "dev").string().c_str());
    CUIntArray ports;
    CStringArray names;
    FuzzRead([&] { EnumerateSerialPorts(ports, names, roots); });
    if (ports.GetSize() != names.GetSize())
        std::abort();
    std::set<UINT> seen;
    // The insert fails on a number already seen, so a duplicate aborts just as one outside 1 to
    // kHighestSerialPort does.
    for (INT_PTR i = 0; i < ports.GetSize(); ++i)
        if (ports[i] < 1 || ports[i] > static_cast<UINT>(kHighestSerialPort) || !seen.insert(ports[i]).second)
            std::abort();
    return 0;
}
