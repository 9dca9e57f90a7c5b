// A ZIP archive unpacked as an import unpacks it: whatever it holds, nothing lands beside the
// extraction folder, no link is made, and a refused archive leaves no folder and says why.

#include "FuzzSupport.h"

#include "afx/AfxConv.h"
#include "zip/ZipExtract.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    FuzzSetUp();
    const fs::path work = fs::path(FuzzFolder()) / "zip";
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path archive = work / "input.zip";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ZipExtractLimits limits;
    limits.nMaxTotalBytes = 64 << 20; // a bomb is refused just the same, sooner
    CString strError;
    const bool bDone = ZipExtractToFolder(AfxUtf8ToString(archive.string()), AfxUtf8ToString((work / "out").string()),
                                          strError, limits);
    if (!bDone && strError.IsEmpty())
        __builtin_trap();
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        if (name != "input.zip" && !(bDone && name == "out"))
            __builtin_trap();
    }
    if (bDone) {
        for (const auto& entry : fs::recursive_directory_iterator(work / "out")) {
            if (entry.is_symlink() || !(entry.is_regular_file() || entry.is_directory()))
                __builtin_trap();
        }
    }
    fs::remove_all(work);
    return 0;
}
