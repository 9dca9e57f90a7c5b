#pragma once
// Message log files for tests: a fresh log per test, and the raw bytes of a log read back
// without the program's own reader.

#include "common/TestSupport.h"
#include "foundation/Errors.h"

#include <string>

// The text after the byte-order mark, decoded from UTF-16LE; empty when the mark is missing.
inline std::u16string ReadUtf16LogFile(const std::string& path)
{
    const std::string bytes = AfxTestReadFile(path);
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return std::u16string();
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

// Points the writers at a new, empty log (just the mark) in a folder of the running test,
// and back at the previous log afterwards.
class ScopedMessageLog
{
public:
    explicit ScopedMessageLog(const std::string& name) : m_previous(GetMessageLogPath())
    {
        path = AfxTestFreshFolder(name + "-") + "/log.txt";
        AfxTestWriteFile(path, "\xFF\xFE");
        SetMessageLogPath(AfxUtf8ToString(path));
    }
    ~ScopedMessageLog() { SetMessageLogPath(m_previous); }
    ScopedMessageLog(const ScopedMessageLog&) = delete;
    ScopedMessageLog& operator=(const ScopedMessageLog&) = delete;

    std::u16string Text() const { return ReadUtf16LogFile(path); }

    std::string path;

private:
    CString m_previous;
};
