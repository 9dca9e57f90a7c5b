#pragma once
// What every test may use: the fixtures folder and the run's private temporary folder.

#include <string>

// The path of a file under tests/fixtures/.
std::string AfxTestFixturePath(const std::string& name);

// The fresh folder this test run owns; HOME, XDG_* and TMPDIR point below it.
std::string AfxTestTempDir();

// The path of the running test executable (for tests that start a second process).
std::string AfxTestExecutablePath();

// The bytes of a file ("" when it cannot be read), and a file written with exactly these bytes.
std::string AfxTestReadFile(const std::string& path);
void AfxTestWriteFile(const std::string& path, const std::string& bytes);

// A new empty folder for the running test, named after it, under the run's temporary folder.
std::string AfxTestFreshFolder(const std::string& prefix = "");
