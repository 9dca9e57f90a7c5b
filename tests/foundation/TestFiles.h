#pragma once
// Files with given bytes in this run's temporary folder, for the file helpers' tests.

#include "afx/afx.h"
#include "common/TestSupport.h"

#include <string>

inline std::string TestFilePath(const std::string& name)
{
    return AfxTestTempDir() + "/" + name;
}

inline std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = TestFilePath(name);
    AfxTestWriteFile(path, bytes);
    return path;
}

inline CString ToCString(const std::string& path)
{
    return AfxUtf8ToString(path);
}
