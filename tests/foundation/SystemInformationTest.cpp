/*
 * Checks the system block written to the message log, the values collected for reports and the
 * search for a udev rule. The first and third tests store a known history in the preferences, call
 * the code and compare its output with expectations built from the same machine, so they do not
 * depend on one vendor, system version or user. The log path is shared by the whole process, which
 * is why the fixture saves it before a test and restores it afterwards. The rule search needs
 * neither and works on folders made for the test.
 */
#include "foundation/SystemInformation.h"

#include "afx/AfxProfile.h"
#include "common/TestSupport.h"
#include "common/Utf8Text.h"
#include "foundation/Errors.h"
#include "foundation/OSVersion.h"
#include "foundation/Preferences.h"
#include "win/WinSystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Keeps the run's message log path and puts it back.
class SystemInformationTest : public ::testing::Test
{
protected:
    void SetUp() override { m_strPreviousLog = GetMessageLogPath(); }
    void TearDown() override { SetMessageLogPath(m_strPreviousLog); }

    // The three counters differ (7, 5 and 2), so two fields read from each other's entry would
    // show up in the comparisons.
    static void StoreHistory()
    {
        SetSettingInt(u"Stats", u"Run", 7);
        SetSettingInt(u"Stats", u"Successful", 5);
        SetSettingInt(u"Stats", u"Unsuccessful", 2);
        GetPreferenceProfile()->WriteProfileString(u"Stats", u"First Run", u"2024-03-01 08:15");
        GetPreferenceProfile()->WriteProfileString(u"Storage", u"Map Folder", u"/home/me/Maps");
    }

    // Put back in TearDown, which GoogleTest runs even after a failed ASSERT has ended the test
    // body.
    CString m_strPreviousLog;
};

TEST_F(SystemInformationTest, WritesTheBlockInOrder)
{
    StoreHistory();
    OpenMessageLog(u"Quorvel");
    // Taken after the log is opened, so that text already in it is not counted as part of the
    // block. The later compare also proves that the block is appended and leaves the earlier text
    // unchanged.
    const std::string before = U8(ReadMessageLog());
    ASSERT_TRUE(LogSystemInformation());
    const std::string log = U8(ReadMessageLog());
    ASSERT_EQ(log.compare(0, before.size(), before), 0);
    const std::string block = log.substr(before.size());

    std::vector<std::string> lines;
    // A machine may give no vendor or product name. An empty value must leave no blank line in the
    // block, so none is expected.
    for (LPCTSTR field : {u"sys_vendor", u"product_name"}) {
        const CString value = AfxGetMachineIdentity(field);
        if (!value.IsEmpty())
            lines.push_back(U8(value) + "\r\n");
    }
    // The description goes in as it is returned, with no line end added here, unlike the entries
    // around it.
    lines.push_back(U8(CWindowsVersion().GetOSDescription()));
    lines.push_back(geteuid() == 0 ? "Administrator\r\n" : "User\r\n");
    lines.push_back("Number of Runs: 7\r\n");
    lines.push_back("Successful Runs: 5\r\n");
    lines.push_back("Unsuccessful Runs: 2\r\n");
    lines.push_back("First Run: 2024-03-01 08:15\r\n");
    lines.push_back("Map Folder: /home/me/Maps\r\n");
    std::string expected;
    for (const std::string& line : lines)
        expected += line;
    EXPECT_EQ(block, expected);
}

TEST_F(SystemInformationTest, WritesNothingWithoutALog)
{
    // The folder does not exist, so the log cannot be created there. The call must return false
    // without making the file. An empty path must give the same result.
    const std::string missing = AfxTestTempDir() + "/no such folder/log.txt";
    SetMessageLogPath(AfxUtf8ToString(missing));
    EXPECT_FALSE(LogSystemInformation());
    EXPECT_FALSE(std::filesystem::exists(missing));
    SetMessageLogPath(CString());
    EXPECT_FALSE(LogSystemInformation());
}

TEST_F(SystemInformationTest, ReportValuesDescribeThisMachine)
{
    StoreHistory();
    const ReportSystemValues values = GetReportSystemValues();
    WindowsVersionRecord record;
    ASSERT_TRUE(CWindowsVersion().GetOSVersion(&record));
    // The version text is major.minor.build, taken from the underlying fields of the version
    // record.
    EXPECT_EQ(U8(values.strWin), std::to_string(record.dwUnderlyingMajorVersion) + "." +
                                     std::to_string(record.dwUnderlyingMinorVersion) + "." +
                                     std::to_string(record.dwUnderlyingBuildNumber));
    EXPECT_EQ(values.nBits, 64);
    EXPECT_EQ(U8(values.strLogon), geteuid() == 0 ? "admin" : "user");
    EXPECT_EQ(IsUserAdmin(), geteuid() == 0);
    EXPECT_EQ(values.nRuns, 7);
    EXPECT_EQ(values.nSuccessfulRuns, 5);
    EXPECT_EQ(values.nUnsuccessfulRuns, 2);
}

// A rule counts when the vendor id is matched through ATTR, ATTRS or ENV, in any letter case. A
// commented line does not count, even with blanks before the #, nor does the same number as a
// product id, nor a file whose name does not end in .rules.
TEST(GarminUsbRulesTest, LooksForARuleOnGarminsVendorId)
{
    struct Case
    {
        const char* pszFile;
        const char* pszContent;
        bool bInstalled;
    };
    const Case cases[] = {
        {"51-garmin.rules", "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"091e\", MODE=\"0666\"\n", true},
        {"51-garmin.rules", "# Garmin\nSUBSYSTEM==\"usb\", ATTR{IDVENDOR}==\"091E\", GROUP=\"plugdev\"\n", true},
        {"51-garmin.rules", "ENV{ID_VENDOR_ID}==\"091e\", TAG+=\"uaccess\"\n", true},
        {"51-garmin.rules", "# ATTRS{idVendor}==\"091e\", MODE=\"0666\"\n", false},
        {"51-garmin.rules", "   # ATTRS{idVendor}==\"091e\"\n", false},
        {"60-serial.rules", "ATTRS{idVendor}==\"067b\", ATTRS{idProduct}==\"091e\"\n", false},
        {"51-garmin.rules.bak", "ATTRS{idVendor}==\"091e\"\n", false},
        {"51-garmin.rules", "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A folder for each case keeps the matching file of an earlier case from satisfying a
        // later one.
        const std::filesystem::path folder = AfxTestTempDir() + "/udev" + std::to_string(n++);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "10-other.rules") << "KERNEL==\"ttyUSB*\", MODE=\"0660\"\n";
        std::ofstream(folder / c.pszFile) << c.pszContent;
        // A folder that does not exist comes first in the list, so the search must pass over it
        // and go on to the next.
        const CString missing = AfxUtf8ToString(AfxTestTempDir() + "/no-udev");
        EXPECT_EQ(IsGarminUsbDriverInstalled({missing, AfxUtf8ToString(folder.string())}), c.bInstalled)
            << c.pszFile << ": " << c.pszContent;
    }
    EXPECT_FALSE(IsGarminUsbDriverInstalled(std::vector<CString>{}));
}

} // namespace
