/*
 * Checks a registry whose keys are kept in text files, from both ends. Tests write through the Reg
 * functions or CWinAppProfile and then often build a second SettingsStore over the same folder,
 * which has to get its answers from the file. Those tests share one settings folder and so work
 * below keys of their own, though some replace the whole settings file to see how damage or deep
 * nesting is handled. The later groups use separate folders and their own stores to check delayed
 * saves, failing saves and settings files that are links.
 */
#include "win/Registry.h"
#include "afx/AfxConv.h"
#include "afx/AfxProfile.h"
#include "common/TestSupport.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The test that starts a second process copies this list to add a variable for the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// FileKey spells the same path as separate names, so a change here must be made there too.
const std::u16string kProgramKey = u"Software\\Solvantric\\Quorvel";

std::string Utf8(std::u16string_view text)
{
    return AfxStringToUtf8(text);
}

// An open key that closes itself.
class Key
{
public:
    Key() = default;
    // Emptying the source keeps one owner for the handle, so it is closed once. Declaring the move
    // also rules out copies.
    Key(Key&& other) noexcept : m_hKey(other.m_hKey) { other.m_hKey = nullptr; }
    Key& operator=(Key&&) = delete;
    ~Key()
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    // Meant for a Key that holds nothing. A handle already held would be overwritten without being
    // closed.
    PHKEY Out() { return &m_hKey; }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// Creates the key or opens the one that exists; pass pDisposition to learn which. A failure is
// recorded with EXPECT because ASSERT returns without a value and cannot be used in a function
// that returns a Key.
Key CreateKey(HKEY hParent, const std::u16string& path, DWORD* pDisposition = nullptr)
{
    Key key;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(hParent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                            nullptr, key.Out(), pDisposition))
        << Utf8(path);
    return key;
}

// Each test works below a fresh key of its own under the program's key.
Key TestKey(const std::u16string& name)
{
    // The result goes unchecked, since on first use there is no key to delete.
    RegDeleteTree(HKEY_CURRENT_USER, (kProgramKey + u"\\" + name).c_str());
    return CreateKey(HKEY_CURRENT_USER, kProgramKey + u"\\" + name);
}

// Stores the value's bytes as they lie in memory, so low byte first on a little-endian machine.
// The tests that compare raw bytes count on that.
LONG SetDword(HKEY hKey, const std::u16string& name, DWORD value)
{
    return RegSetValueEx(hKey, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG SetText(HKEY hKey, const std::u16string& name, const std::u16string& text)
{
    // The size is in bytes and includes the terminator: "COM3" is 5 units, 10 bytes.
    return RegSetValueEx(hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

DWORD QueryDword(HKEY hKey, const std::u16string& name)
{
    // The size goes in as the room available. A stored value longer than 4 bytes would fail the
    // call instead of being cut short.
    DWORD value = 0, type = 0, size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueEx(hKey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(REG_DWORD, type);
    return value;
}

// The names of the key's subkeys, or of its values, in the order enumeration gives them.
std::vector<std::u16string> EnumNames(HKEY hKey, bool values)
{
    std::vector<std::u16string> names;
    char16_t name[256];
    for (DWORD i = 0;; ++i) {
        // The length goes in as room including the terminator and comes back as the name's length
        // without it, so it has to be set again in each round.
        DWORD length = 256;
        LONG error = values ? RegEnumValue(hKey, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                            : RegEnumKeyEx(hKey, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, error);
        // EXPECT does not stop the function, and an error that repeats for every index would keep
        // the loop going without this break.
        if (error != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<std::u16string> SubkeyNames(HKEY hKey)
{
    return EnumNames(hKey, false);
}

std::vector<std::u16string> ValueNames(HKEY hKey)
{
    return EnumNames(hKey, true);
}

// Digits are ASCII, so widening each char gives the right UTF-16 unit: "child " and 29 make "child
// 29".
std::u16string Numbered(std::u16string prefix, int n)
{
    for (char c : std::to_string(n))
        prefix += static_cast<char16_t>(c);
    return prefix;
}

// Takes exactly the units in the view and adds no terminator. Callers that compare with a stored
// string append u'\0' themselves.
std::vector<BYTE> Bytes(std::u16string_view text)
{
    std::vector<BYTE> bytes(text.size() * sizeof(char16_t));
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::string SettingsFolder()
{
    return SettingsStore::Instance().Folder();
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's key as a fresh store sees it: what a later run would read from the file.
SettingsStore::KeyRef FileKey(std::initializer_list<std::u16string> below)
{
    SettingsStore::KeyRef key{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel"}};
    // Every item is the name of one level and is not split, so a name such as "a/marker/b" stays
    // one key.
    key.path.insert(key.path.end(), below);
    return key;
}

// Full paths of the damaged files set aside so far. They pile up across tests, so callers take
// this set before and after an action and look at the difference.
std::set<std::string> AsideFiles()
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(SettingsFolder())) {
        std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // test for the prefix.
        if (name.rfind("Quorvel.reg.damaged-", 0) == 0)
            names.insert(entry.path().string());
    }
    return names;
}

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirCase)
{
    // The pairs go beyond ASCII and beyond one block: ÿ is U+00FF while its capital Ÿ is U+0178.
    // Folding by a fixed offset, as works for a to z, would miss it.
    const struct
    {
        std::u16string created;
        std::u16string lookedUp;
    } cases[] = {
        {u"Stats", u"sTATS"},
        {u"Ärger", u"äRGER"},
        {u"Ωμέγα", u"ΩΜΈΓΑ"},
        {u"Ÿes", u"ÿES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.created));
        Key parent = TestKey(u"Case " + c.created);
        DWORD disposition = 0;
        Key first = CreateKey(parent, c.created, &disposition);
        EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
        // The other spelling must find the key just made. A case-sensitive lookup would report a
        // new key here and list two names further down.
        Key second = CreateKey(parent, c.lookedUp, &disposition);
        EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

        ASSERT_EQ(ERROR_SUCCESS, SetDword(first, c.created, 1));
        // Written through the second handle under the other spelling and read through the first:
        // the handles share one key, and the value is replaced, not doubled.
        ASSERT_EQ(ERROR_SUCCESS, SetDword(second, c.lookedUp, 2));
        EXPECT_EQ(2u, QueryDword(first, c.created));
        EXPECT_EQ(std::vector<std::u16string>{c.created}, SubkeyNames(parent));
        EXPECT_EQ(std::vector<std::u16string>{c.created}, ValueNames(second));

        // A second store has no memory of the writes above, so it shows that the spelling survived
        // in the file and not just in this process.
        SettingsStore fresh(SettingsFolder());
        std::u16string name;
        ASSERT_EQ(ERROR_SUCCESS, fresh.EnumKey(FileKey({u"Case " + c.created}), 0, &name));
        EXPECT_EQ(c.created, name);
        SettingsStore::Value value;
        // Both the key and the value are looked up in the other spelling, yet the name that comes
        // back is the one given at creation.
        ASSERT_EQ(ERROR_SUCCESS, fresh.QueryValue(FileKey({u"Case " + c.created, c.lookedUp}), c.lookedUp, &value));
        EXPECT_EQ(c.created, value.name);
    }
}

TEST(Registry, NamesNeverReachAnotherKeyFileOrFolder)
{
    Key parent = TestKey(u"Odd names");
    // Names that mean something to a file system or to the file's own syntax: dots, slashes, the
    // brackets of a key line, line breaks. None contains a backslash, so each one is a single key.
    const std::vector<std::u16string> keyNames = {
        u".", u"..", u"./marker-dot", u"a/marker/b", u"]marker[", u"100%marker", u"line\nmarker\r", u"tab\tmarker",
    };
    // Value names are not paths, so a backslash in them is an ordinary character. The empty name
    // is the key's default value.
    const std::vector<std::u16string> valueNames = {
        u"", u"../marker-value", u"a\\b", u"/", u"quote\"marker\\", u"ctl\x01marker", u"%0041",
    };
    for (const auto& name : keyNames) {
        Key key = CreateKey(parent, name);
        // The text names its key, so a value that landed under the wrong key would show when it is
        // read back.
        for (const auto& valueName : valueNames)
            ASSERT_EQ(ERROR_SUCCESS, SetText(key, valueName, u"in " + name));
    }
    // Backslashes separate keys, so this climbs nothing: it nests keys named "..".
    Key deep = CreateKey(parent, u"..\\..\\..\\..\\marker-outside");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(deep, u"deep", 4));

    SettingsStore fresh(SettingsFolder());
    for (const auto& name : keyNames) {
        SCOPED_TRACE(Utf8(name));
        for (const auto& valueName : valueNames) {
            SettingsStore::Value value;
            // Every pair of key name and value name is read from the file, so two names that were
            // written alike would be caught by the name or the data.
            ASSERT_EQ(ERROR_SUCCESS, fresh.QueryValue(FileKey({u"Odd names", name}), valueName, &value));
            EXPECT_EQ(valueName, value.name);
            EXPECT_EQ(Bytes(u"in " + name + u'\0'), value.data);
        }
    }
    SettingsStore::Value value;
    EXPECT_EQ(ERROR_SUCCESS, fresh.QueryValue(FileKey({u"Odd names", u"..", u"..", u"..", u"..", u"marker-outside"}),
                                              u"deep", &value));
    std::u16string name;
    std::vector<std::u16string> listed;
    for (DWORD i = 0; fresh.EnumKey(FileKey({u"Odd names"}), i, &name) == ERROR_SUCCESS; ++i)
        listed.push_back(name);
    // The nested chain begins inside the key ".." that the list above already made, so the direct
    // children are exactly keyNames. The comparison uses sets because order is checked elsewhere.
    EXPECT_EQ(std::set<std::u16string>(keyNames.begin(), keyNames.end()),
              std::set<std::u16string>(listed.begin(), listed.end()));

    // Many of the names contain "marker" so that this search can find them. A name used as a path
    // would leave a file or folder behind with that word in it.
    for (const auto& entry : fs::recursive_directory_iterator(AfxTestTempDir()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("marker")) << entry.path();
    for (const auto& entry : fs::directory_iterator(SettingsFolder())) {
        std::string file = entry.path().filename().string();
        EXPECT_TRUE(entry.is_regular_file()) << file;
        // Matching the start alone lets in companions such as the lock file or a damaged file set
        // aside.
        EXPECT_TRUE(file.rfind("Quorvel.reg", 0) == 0 || file.rfind("Common.reg", 0) == 0) << file;
    }
}

TEST(Registry, EnumerationIsSortedWithoutCase)
{
    Key parent = TestKey(u"Sorted");
    // Added out of order, and used both as subkeys and as values, so both enumerations have to
    // sort. Comparing lower-case forms would put "_" (0x5F) before "a" (0x61); upper case puts it
    // after "Z" (0x5A).
    for (const char16_t* name : {u"delta", u"Bravo", u"_under", u"alpha", u"Charlie", u"bravo2"}) {
        Key child = CreateKey(parent, name);
        ASSERT_EQ(ERROR_SUCCESS, SetDword(parent, name, 0));
    }
    // Windows orders by upper case, which puts "_" after the letters.
    const std::vector<std::u16string> expected = {u"alpha", u"Bravo", u"bravo2", u"Charlie", u"delta", u"_under"};
    EXPECT_EQ(expected, SubkeyNames(parent));
    EXPECT_EQ(expected, ValueNames(parent));
}

TEST(Registry, EveryTypeRoundTripsThroughTheFile)
{
    const DWORD dword = 0xFBD87790u;
    const ULONGLONG qword = 0x0123456789ABCDEFull;
    // Beside plain values, the table has data that does not fit its type: a two-byte DWORD, text
    // without a terminator, text with an odd byte count and half of a surrogate pair. Type and
    // bytes must come back unchanged, with nothing padded, trimmed or repaired.
    const struct
    {
        std::u16string name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"dword", REG_DWORD, {0x90, 0x77, 0xD8, 0xFB}},
        {u"short dword", REG_DWORD, {1, 2}},
        {u"qword", REG_QWORD, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
        {u"text", REG_SZ, Bytes(std::u16string(u"He said \"C:\\Maps\"\t– ✓ 𝄞") + u'\0')},
        {u"", REG_SZ, Bytes(std::u16string(u"the default") + u'\0')},
        {u"lines", REG_SZ, Bytes(std::u16string(u"one\r\ntwo\n") + u'\0')},
        {u"lone surrogate", REG_SZ, Bytes(std::u16string(u"a\xD800z") + u'\0')},
        {u"no terminator", REG_SZ, Bytes(u"abc")},
        {u"odd size", REG_SZ, {'a', 0, 'b'}},
        {u"empty text", REG_SZ, {0, 0}},
        {u"expand", REG_EXPAND_SZ, Bytes(std::u16string(u"%HOME%\\maps") + u'\0')},
        {u"multi", REG_MULTI_SZ, Bytes(std::u16string(u"one\0two\0\0", 9))},
        {u"binary", REG_BINARY, {0, 1, 0x7F, 0x80, 0xFF}},
        {u"empty binary", REG_BINARY, {}},
        {u"none", REG_NONE, {9}},
    };
    {
        Key key = TestKey(u"Types");
        for (const auto& c : cases)
            ASSERT_EQ(ERROR_SUCCESS,
                      RegSetValueEx(key, c.name.c_str(), 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    }
    SettingsStore fresh(SettingsFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        SettingsStore::Value value;
        ASSERT_EQ(ERROR_SUCCESS, fresh.QueryValue(FileKey({u"Types"}), c.name, &value));
        EXPECT_EQ(c.type, value.type);
        // Compares raw bytes, so a terminator added to "no terminator" or dropped from "empty
        // text" would fail.
        EXPECT_EQ(c.data, value.data);
    }
    // Ties the byte lists in the table to the numbers they stand for: 0xFBD87790 is stored as 90
    // 77 D8 FB.
    EXPECT_EQ(0, std::memcmp(cases[0].data.data(), &dword, 4));
    EXPECT_EQ(0, std::memcmp(cases[2].data.data(), &qword, 8));

    // The file keeps the registry editor's form, so it can be read and edited by hand.
    const std::string file = ReadFile(SettingsFolder() + "/Quorvel.reg");
    // The line breaks around each text make it match whole lines. Ordinary strings are written
    // quoted, but "no terminator" appears as hex(1) with the six bytes of "abc", because the
    // quoted form would not show that the terminator is absent.
    for (const char* line : {
             "Windows Registry Editor Version 5.00\n",
             "\n[HKEY_CURRENT_USER\\Software\\Solvantric\\Quorvel\\Types]\n",
             "\n\"dword\"=dword:fbd87790\n",
             "\n@=\"the default\"\n",
             "\n\"text\"=\"He said \\\"C:\\\\Maps\\\"\\u0009– ✓ 𝄞\"\n",
             "\n\"qword\"=hex(b):ef,cd,ab,89,67,45,23,01\n",
             "\n\"multi\"=hex(7):6f,00,6e,00,65,00,00,00,74,00,77,00,6f,00,00,00,00,00\n",
             "\n\"binary\"=hex:00,01,7f,80,ff\n",
             "\n\"no terminator\"=hex(1):61,00,62,00,63,00\n",
         })
        EXPECT_NE(std::string::npos, file.find(line)) << line;
}

TEST(Registry, QueriesReportSizesAndMoreData)
{
    Key key = TestKey(u"Sizes");
    // This name has 24 characters, the number behind the lengths 24 and 25 below.
    Key child = CreateKey(key, u"a child with a long name");
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, u"name", u"Quorvel"));
    const std::vector<BYTE> block(40, 0xAB);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, u"b", 0, REG_BINARY, block.data(), 40));

    DWORD type = 0, size = 0;
    // Without a buffer the call succeeds and reports the size needed: 7 letters and the terminator
    // are 8 units, 16 bytes.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"name", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(16u, size);

    BYTE buffer[64] = {};
    // Too little room gives ERROR_MORE_DATA, but the size still comes back as the full 16, so a
    // caller can allocate and ask again.
    size = 8;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, u"name", nullptr, &type, buffer, &size));
    EXPECT_EQ(16u, size);
    // Exactly the size reported before is enough.
    size = 16;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"name", nullptr, &type, buffer, &size));
    EXPECT_EQ(Bytes(std::u16string(u"Quorvel") + u'\0'), std::vector<BYTE>(buffer, buffer + size));

    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, u"missing", nullptr, &type, nullptr, &size));
    // A buffer without a size is refused, since the call could not know how much it may write.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueEx(key, u"name", nullptr, &type, buffer, nullptr));

    char16_t name[32];
    // Even the one-letter name "b" needs room for two units because of the terminator.
    DWORD length = 1;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    // Now the name fits but 4 bytes cannot hold the 40 of data. Index 0 is "b" and index 1 is
    // "name" because enumeration is sorted.
    length = 2;
    size = 4;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &length, nullptr, &type, buffer, &size));
    EXPECT_EQ(40u, size);
    length = 32;
    size = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValue(key, 1, name, &length, nullptr, &type, nullptr, &size));
    EXPECT_EQ(u"name", std::u16string(name, length));
    EXPECT_EQ(16u, size);

    // Room for 24 units leaves no space for the terminator, so the call fails; 25 works and
    // reports 24.
    length = 24;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    length = 25;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(24u, length);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyEx(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr));

    // The longest name lengths are in characters without a terminator, so a buffer for them needs
    // one more. The longest value is in bytes: 40 for the block against 16 for the text.
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                                             &maxValueName, &maxValue, nullptr, nullptr));
    EXPECT_EQ(1u, subKeys);
    EXPECT_EQ(24u, maxSubKey);
    EXPECT_EQ(2u, values);
    EXPECT_EQ(4u, maxValueName);
    EXPECT_EQ(40u, maxValue);
}

TEST(Registry, DeletingKeys)
{
    Key key = TestKey(u"Deleting");
    // One call makes both levels, which gives "parent" a subkey for the refused deletion below.
    Key child = CreateKey(key, u"parent\\child");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(child, u"v", 1));

    // RegDeleteKey does not delete a key that still has subkeys, and the refusal must leave the
    // child's value in place. The child goes first, then the parent.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(key, u"parent"));
    EXPECT_EQ(1u, QueryDword(child, u"v"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(key, u"missing"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(key, u"PARENT\\child"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(key, u"parent"));

    // The handle outlives its key. Reading, writing, enumerating and creating below it all have to
    // report the deletion, and must not bring the key back.
    DWORD value = 0, size = sizeof(value);
    EXPECT_EQ(ERROR_KEY_DELETED,
              RegQueryValueEx(child, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(ERROR_KEY_DELETED, SetDword(child, u"v", 2));
    char16_t name[8];
    DWORD length = 8;
    EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyEx(child, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    Key below;
    EXPECT_EQ(ERROR_KEY_DELETED,
              RegCreateKeyEx(child, u"below", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, below.Out(), nullptr));

    Key tree = CreateKey(key, u"tree\\a\\b");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(tree, u"v", 1));
    // A value beside the subtree, which gives the later call without a subkey name something to
    // clear on the key itself.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"kept until emptied", 1));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(key, u"tree"));
    Key gone;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(key, u"tree", 0, KEY_READ, gone.Out()));

    Key other = CreateKey(key, u"other\\deeper");
    // Without a name the key is emptied but not removed, so the same handle still answers the
    // query below.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(key, nullptr));
    // Both start at 1, so the zeros have to come from the call.
    DWORD subKeys = 1, values = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                             nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, subKeys);
    EXPECT_EQ(0u, values);
}

TEST(Registry, OnlyTheMakersKeyIsStored)
{
    // Places outside the maker's key, under several roots. "SolvantricX" begins with the maker's
    // name and would slip through if the check compared a prefix and not the whole name.
    const struct
    {
        HKEY root;
        std::u16string path;
    } outside[] = {
        {HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\BIOS"},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Installer\\Products"},
        {HKEY_CLASSES_ROOT, u".gpx"},
        {HKEY_CURRENT_USER, u"Software\\Other Maker"},
        {HKEY_CURRENT_USER, u"Software\\SolvantricX"},
        {HKEY_CURRENT_USER, u"Control Panel\\Desktop"},
    };
    for (const auto& c : outside) {
        SCOPED_TRACE(Utf8(c.path));
        Key key;
        // Reading reports a missing key and creating reports denied access, so code that merely
        // looks for a foreign key takes its ordinary path for "not there".
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(c.root, c.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Out()));
        EXPECT_EQ(ERROR_ACCESS_DENIED,
                  RegCreateKeyEx(c.root, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr));
        // Both failed calls must leave the handle null, or the destructor would close something
        // that was never opened.
        EXPECT_EQ(nullptr, static_cast<HKEY>(key));
    }

    Key software;
    // The levels above the maker's key can be opened and listed, here with another spelling, but
    // not changed, whatever access was asked for.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, u"SOFTWARE", 0, KEY_ALL_ACCESS, software.Out()));
    EXPECT_EQ(std::vector<std::u16string>{u"Solvantric"}, SubkeyNames(software));
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(software, u"v", 1));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Solvantric"));

    Key readOnly;
    // Write access belongs to the handle: the program's key is writable, but not through one
    // opened for reading.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, kProgramKey.c_str(), 0, KEY_READ, readOnly.Out()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(readOnly, u"v", 1));

    // A bare handle, because Key would close it once more on leaving the scope.
    HKEY closed = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, kProgramKey.c_str(), 0, KEY_READ, &closed));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(closed));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(closed));
}

TEST(Registry, TheCommonKeyHasAFileOfItsOwn)
{
    // Made with CreateKey because TestKey works below the program's key. The keys go to different
    // files according to the level below the maker's name.
    Key receiver = CreateKey(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\GPS Receivers\\eTrex");
    ASSERT_EQ(ERROR_SUCCESS, SetText(receiver, u"Port", u"COM3"));
    Key program = TestKey(u"Beside Common");

    const std::string common = ReadFile(SettingsFolder() + "/Common.reg");
    EXPECT_NE(
        std::string::npos,
        common.find("[HKEY_CURRENT_USER\\Software\\Solvantric\\Common\\GPS Receivers\\eTrex]\n\"Port\"=\"COM3\"\n"));
    // Checked in both directions: neither file may hold the other's keys.
    EXPECT_EQ(std::string::npos, common.find("Beside Common"));
    EXPECT_EQ(std::string::npos, ReadFile(SettingsFolder() + "/Quorvel.reg").find("GPS Receivers"));

    Key maker;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Solvantric", 0, KEY_READ, maker.Out()));
    // Opening the maker's key shows the content of both files as one sorted list.
    EXPECT_EQ((std::vector<std::u16string>{u"Common", u"Quorvel"}), SubkeyNames(maker));
}

TEST(Registry, AnotherCopysWritesAreSeenAndKept)
{
    Key key = TestKey(u"Two copies");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"shared", 1));
    SettingsStore other(SettingsFolder());
    const SettingsStore::KeyRef ref = FileKey({u"Two copies"});
    SettingsStore::Value value;
    // This read makes the second store load the file, so the change below tests whether it notices
    // that its copy is out of date.
    ASSERT_EQ(ERROR_SUCCESS, other.QueryValue(ref, u"shared", &value));

    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"shared", 2));
    ASSERT_EQ(ERROR_SUCCESS, other.QueryValue(ref, u"shared", &value));
    EXPECT_EQ((std::vector<BYTE>{2, 0, 0, 0}), value.data);

    // Each copy writes without reading first; neither loses the other's value.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"mine", 3));
    const DWORD theirs = 4;
    // At this point the second store has not seen "mine". Saving its own copy without merging
    // would wipe that value from the file.
    ASSERT_EQ(ERROR_SUCCESS, other.SetValue(ref, u"theirs", REG_DWORD, reinterpret_cast<const BYTE*>(&theirs), 4));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"mine too", 5));
    EXPECT_EQ(4u, QueryDword(key, u"theirs"));
    SettingsStore later(SettingsFolder());
    // Reads with a third store, so the answer does not depend on what either writer remembers.
    for (const char16_t* name : {u"shared", u"mine", u"theirs", u"mine too"})
        EXPECT_EQ(ERROR_SUCCESS, later.QueryValue(ref, name, &value)) << Utf8(name);
}

// The variable marks a process as the child and holds the path of the file with which it reports
// that it is ready.
constexpr const char* kChildVariable = "QUORVEL_REGISTRY_CHILD_READY";
constexpr int kEachWrites = 30;

// Runs only as the second process of WritesOfASecondProcessAreMerged.
TEST(RegistryChildProcess, WritesItsShareOfValues)
{
    // In a normal run the variable is absent and the test skips itself.
    const char* ready = std::getenv(kChildVariable);
    if (!ready)
        GTEST_SKIP() << "runs only when started by another test";
    // Not TestKey, which would delete the key with the values the parent has written.
    Key key = CreateKey(HKEY_CURRENT_USER, kProgramKey + u"\\Merged");
    // The file's existence is the signal. It comes after the key is open and before the first
    // write, so the parent begins while the child still has its values to write.
    std::ofstream(ready).put('1');
    for (int i = 0; i < kEachWrites; ++i)
        ASSERT_EQ(ERROR_SUCCESS, SetDword(key, Numbered(u"child ", i), static_cast<DWORD>(i)));
}

TEST(Registry, WritesOfASecondProcessAreMerged)
{
    Key key = TestKey(u"Merged");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"before", 1));

    const std::string ready = AfxTestTempDir() + "/registry-child-ready";
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kChildVariable) + "=" + ready);
    // These pointers lead into the strings above, so the list of strings must be complete first;
    // adding to it later could move them.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = AfxTestExecutablePath();
    // Runs this same test program again, limited to the child's test.
    std::string filter = "--gtest_filter=RegistryChildProcess.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()));

    // Start writing once the child holds its own copy of the key, so both write at once.
    int status = 0;
    bool exited = false;
    // Waits up to about 30 seconds in steps of 10 ms, and stops early if the child ends without
    // giving its signal.
    for (int waited = 0; !fs::exists(ready) && !exited && waited < 30000; waited += 10) {
        exited = waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < kEachWrites; ++i)
        ASSERT_EQ(ERROR_SUCCESS, SetDword(key, Numbered(u"parent ", i), static_cast<DWORD>(i)));
    // A child can be collected once. If the loop above already did so, a second waitpid would fail
    // although nothing went wrong, and status already holds the result.
    if (!exited) {
        ASSERT_EQ(child, waitpid(child, &status, 0));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";

    // This process last read the file before the child's final writes; its write must keep them.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"after", 2));

    SettingsStore fresh(SettingsFolder());
    // 30 values from each process and the two single ones make 62. A lost update by either side
    // would leave a gap in the set.
    std::vector<std::u16string> expected = {u"after", u"before"};
    for (int i = 0; i < kEachWrites; ++i) {
        expected.push_back(Numbered(u"child ", i));
        expected.push_back(Numbered(u"parent ", i));
    }
    std::set<std::u16string> stored;
    SettingsStore::Value value;
    for (DWORD i = 0; fresh.EnumValue(FileKey({u"Merged"}), i, &value) == ERROR_SUCCESS; ++i)
        stored.insert(value.name);
    EXPECT_EQ(std::set<std::u16string>(expected.begin(), expected.end()), stored);
    // Asks through the process's own store too, which must have taken in the child's last write.
    EXPECT_EQ(29u, QueryDword(key, u"child 29"));
}

TEST(Registry, AResaveWritesEachKeysPathOnceNeverMore)
{
    Key key = TestKey(u"Deep");
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"first", 1));
    const std::string file = SettingsFolder() + "/Quorvel.reg";
    // Builds a file whose one key lies 100 levels below Deep, with none of the levels between
    // listed. The reader has to supply them.
    std::string path = "HKEY_CURRENT_USER\\Software\\Solvantric\\Quorvel\\Deep";
    for (int i = 0; i < 100; ++i)
        path += "\\level";
    const std::string crafted = "Windows Registry Editor Version 5.00\n\n[" + path + "]\n\"v\"=dword:00000001\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << crafted;

    // The write makes the store read the crafted file and save it again with the new value.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"second", 2));
    const std::string saved = ReadFile(file);
    // The path is about 650 bytes long. Writing a line for every empty level between would add
    // more than 30,000 bytes, while 200 leaves room for the new value and the key line of Deep.
    EXPECT_LT(saved.size(), crafted.size() + 200) << "the deep key's path is written once";
    EXPECT_EQ(2u, QueryDword(key, u"second"));
    SettingsStore fresh(SettingsFolder());
    SettingsStore::KeyRef deepest{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel", u"Deep"}};
    for (int i = 0; i < 100; ++i)
        deepest.path.push_back(u"level");
    SettingsStore::Value value;
    EXPECT_EQ(ERROR_SUCCESS, fresh.QueryValue(deepest, u"v", &value));
}

TEST(Registry, ADamagedFileIsReportedAndKeptAside)
{
    // The damage may first be met by a read or by a write, and both have to report it. A write
    // that went ahead would replace the file the user might still repair.
    const struct
    {
        const char* firstCall;
        std::function<LONG(HKEY)> call;
    } cases[] = {
        {"a read",
         [](HKEY hKey) {
             DWORD size = 0;
             return RegQueryValueEx(hKey, u"kept", nullptr, nullptr, nullptr, &size);
         }},
        {"a write", [](HKEY hKey) { return SetDword(hKey, u"other", 3); }},
    };
    const std::string file = SettingsFolder() + "/Quorvel.reg";
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Solvantric\\Quorvel\\Damage]\n"
                                "\"kept\"=dword:zz\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstCall);
        Key key = TestKey(u"Damage");
        ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"kept", 1));
        // Taking the problem clears it, so whatever an earlier test left is dropped before this
        // round.
        AfxGetSettingsProblem();
        const std::set<std::string> asideBefore = AsideFiles();
        // Overwrites the file behind the store's back, so the next call finds it changed and reads
        // it again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

        EXPECT_EQ(ERROR_BADDB, c.call(key));
        const std::string problem = AfxStringToUtf8(AfxGetSettingsProblem());
        EXPECT_NE(std::string::npos, problem.find(file)) << problem;
        EXPECT_NE(std::string::npos, problem.find("line 4")) << problem;
        // The call above took the message, so a second one has to come back empty; a user is told
        // once.
        EXPECT_TRUE(AfxGetSettingsProblem().IsEmpty());

        std::set<std::string> asideAfter = AsideFiles();
        for (const auto& name : asideBefore)
            asideAfter.erase(name);
        // Exactly one new file: the damaged one was moved, neither dropped nor copied twice.
        ASSERT_EQ(1u, asideAfter.size());
        const std::string aside = *asideAfter.begin();
        EXPECT_EQ(damaged, ReadFile(aside));
        EXPECT_FALSE(fs::exists(file));

        // Work goes on with a new file. The old value "kept" must not reappear from memory, and
        // the file set aside must not be touched again.
        Key fresh = TestKey(u"Damage");
        ASSERT_EQ(ERROR_SUCCESS, SetDword(fresh, u"fresh", 2));
        SettingsStore reader(SettingsFolder());
        SettingsStore::Value value;
        EXPECT_EQ(ERROR_SUCCESS, reader.QueryValue(FileKey({u"Damage"}), u"fresh", &value));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, reader.QueryValue(FileKey({u"Damage"}), u"kept", &value));
        EXPECT_EQ(damaged, ReadFile(aside));
        EXPECT_TRUE(AfxGetSettingsProblem().IsEmpty());
    }
}

// A settings file whose one key lies `levels` keys below HKEY_CURRENT_USER, inside the
// program's key, with a value in it.
std::string FileWithKeyDepth(size_t levels)
{
    std::string line = "[HKEY_CURRENT_USER\\Software\\Solvantric\\Quorvel";
    // The count starts at 3 for Software, Solvantric and Quorvel, so 512 levels add 509 keys named
    // "k". Fewer than 3 levels would still give those three.
    for (size_t i = 3; i < levels; ++i)
        line += "\\k";
    return "Windows Registry Editor Version 5.00\n\n" + line + "]\n\"deep\"=dword:00000007\n";
}

TEST(Registry, KeysNestDeeperThanTheRegistrysLimitNowhere)
{
    const std::string file = SettingsFolder() + "/Quorvel.reg";
    const struct
    {
        size_t levels;
        bool readable;
    } cases[] = {{512, true}, {513, false}, {1000000, false}};
    // 512 is the last depth allowed and 513 the first refused. A million levels shows that great
    // depth is turned down with an error like any other bad file, for instance without exhausting
    // the stack.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        AfxGetSettingsProblem();
        const std::set<std::string> asideBefore = AsideFiles();
        const std::string text = FileWithKeyDepth(c.levels);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        SettingsStore store(SettingsFolder());
        SettingsStore::Value value;
        if (c.readable) {
            SettingsStore::KeyRef deepest = FileKey({});
            // The path begins with three names, and resize fills it with "k" up to the depth of
            // the key in the file.
            deepest.path.resize(c.levels, u"k");
            ASSERT_EQ(ERROR_SUCCESS, store.QueryValue(deepest, u"deep", &value));
            const DWORD seven = 7;
            // Saving writes every key's full path: still the file it was.
            ASSERT_EQ(ERROR_SUCCESS,
                      store.SetValue(deepest, u"deep", REG_DWORD, reinterpret_cast<const BYTE*>(&seven), sizeof seven));
            EXPECT_TRUE(AfxGetSettingsProblem().IsEmpty());
            continue;
        }
        EXPECT_EQ(ERROR_BADDB, store.QueryValue(FileKey({}), u"deep", &value));
        // The problem is asked of this store, since it was this one and not the process-wide one
        // that read the file.
        const std::string problem = store.TakeProblem();
        // The printed message is cut, as a message quoting the path would be enormous for the
        // deepest case.
        EXPECT_NE(std::string::npos, problem.find("deeper than 512 levels")) << problem.substr(0, 300);
        std::set<std::string> asideAfter = AsideFiles();
        for (const auto& name : asideBefore)
            asideAfter.erase(name);
        ASSERT_EQ(1u, asideAfter.size());
        EXPECT_EQ(text, ReadFile(*asideAfter.begin()));
        EXPECT_FALSE(fs::exists(file));
    }

    // Nor can a program make one.
    SettingsStore store(SettingsFolder());
    const SettingsStore::KeyRef root{SettingsStore::Root::CurrentUser, {}};
    // Starts as true, so the refused call has to set it to false itself.
    bool created = true;
    SettingsStore::Path below = FileKey({}).path;
    below.resize(513, u"k");
    EXPECT_EQ(ERROR_INVALID_PARAMETER, store.CreateKey(root, below, &created));
    EXPECT_FALSE(created);
    // One name fewer makes 512 levels, which is allowed. The key counts as created because the
    // last round moved the file with the deep keys aside.
    below.pop_back();
    EXPECT_EQ(ERROR_SUCCESS, store.CreateKey(root, below, &created));
    EXPECT_TRUE(created);
}

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two names together select the key in kProgramKey, so the tests can check the profile
        // through the Reg functions as well.
        m_app.SetProfileAppName(u"Quorvel");
        m_app.SetRegistryKey(u"Solvantric");
    }

    CWinAppProfile m_app;
};

TEST_F(ProfileTest, AFreshProfileGivesTheDefaultsAndReadingCreatesNothing)
{
    EXPECT_EQ(CString(u"Solvantric"), m_app.m_pszRegistryKey);
    EXPECT_EQ(CString(u"Quorvel"), m_app.m_pszProfileName);
    EXPECT_EQ(7u, m_app.GetProfileInt(u"Never Written", u"Run", 7));
    // The default passes through as unsigned, so -1 comes back as the largest UINT.
    EXPECT_EQ(static_cast<UINT>(-1), m_app.GetProfileInt(u"Never Written", u"Run", -1));
    EXPECT_EQ(CString(u"fallback"), m_app.GetProfileString(u"Never Written", u"Name", u"fallback"));
    EXPECT_TRUE(m_app.GetProfileString(u"Never Written", u"Name").IsEmpty());
    // Both outputs start with values that are plainly wrong, so the failing call has to reset them
    // to null and 0.
    BYTE* data = reinterpret_cast<BYTE*>(1);
    UINT bytes = 5;
    EXPECT_FALSE(m_app.GetProfileBinary(u"Never Written", u"Block", &data, &bytes));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, bytes);

    // Looking up missing settings must not leave an empty section behind.
    Key section;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyEx(HKEY_CURRENT_USER, (kProgramKey + u"\\Never Written").c_str(), 0, KEY_READ, section.Out()));
}

TEST_F(ProfileTest, WrittenValuesReadBackWithTheirTypes)
{
    const BYTE block[] = {0, 1, 2, 0xFE, 0xFF};
    ASSERT_TRUE(m_app.WriteProfileInt(u"Profile", u"Run", -5));
    ASSERT_TRUE(m_app.WriteProfileString(u"Profile", u"Name", u"Grüße, \"Welt\""));
    ASSERT_TRUE(m_app.WriteProfileBinary(u"Profile", u"Block", const_cast<BYTE*>(block), sizeof(block)));

    // Section and entry are found in another spelling, as keys and values are.
    EXPECT_EQ(static_cast<UINT>(-5), m_app.GetProfileInt(u"PROFILE", u"run", 0));
    EXPECT_EQ(CString(u"Grüße, \"Welt\""), m_app.GetProfileString(u"Profile", u"Name"));
    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(m_app.GetProfileBinary(u"Profile", u"Block", &data, &bytes));
    EXPECT_EQ(std::vector<BYTE>(block, block + sizeof(block)), std::vector<BYTE>(data, data + bytes));
    // The buffer belongs to the caller, who frees it with delete[].
    delete[] data;

    // A value of another type is not the setting asked for.
    EXPECT_EQ(9u, m_app.GetProfileInt(u"Profile", u"Name", 9));
    EXPECT_EQ(CString(u"none"), m_app.GetProfileString(u"Profile", u"Run", u"none"));
    EXPECT_FALSE(m_app.GetProfileBinary(u"Profile", u"Run", &data, &bytes));

    // The profile is the program's key, as the settings file shows it.
    SettingsStore fresh(SettingsFolder());
    SettingsStore::Value value;
    ASSERT_EQ(ERROR_SUCCESS, fresh.QueryValue(FileKey({u"Profile"}), u"Run", &value));
    EXPECT_EQ(REG_DWORD, value.type);
    // -5 is 0xFFFFFFFB as a 32-bit number, stored low byte first.
    EXPECT_EQ((std::vector<BYTE>{0xFB, 0xFF, 0xFF, 0xFF}), value.data);

    // Hands out an open handle that the caller must close, unlike the other profile calls.
    HKEY hSection = m_app.GetSectionKey(u"Profile");
    ASSERT_NE(nullptr, hSection);
    EXPECT_EQ(static_cast<DWORD>(-5), QueryDword(hSection, u"Run"));
    RegCloseKey(hSection);
}

TEST_F(ProfileTest, NullValueDeletesTheEntryAndNullEntryTheSection)
{
    ASSERT_TRUE(m_app.WriteProfileString(u"Doomed", u"a", u"1"));
    ASSERT_TRUE(m_app.WriteProfileString(u"Doomed", u"b", u"2"));

    EXPECT_TRUE(m_app.WriteProfileString(u"Doomed", u"a", nullptr));
    EXPECT_EQ(CString(u"gone"), m_app.GetProfileString(u"Doomed", u"a", u"gone"));
    EXPECT_EQ(CString(u"2"), m_app.GetProfileString(u"Doomed", u"b"));
    // The entry is already gone, and deleting a missing one counts as failure.
    EXPECT_FALSE(m_app.WriteProfileString(u"Doomed", u"a", nullptr));

    // The section goes with the value "b" still in it, so it need not be emptied first.
    EXPECT_TRUE(m_app.WriteProfileString(u"Doomed", nullptr, nullptr));
    EXPECT_EQ(CString(u"gone"), m_app.GetProfileString(u"Doomed", u"b", u"gone"));
    Key section;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyEx(HKEY_CURRENT_USER, (kProgramKey + u"\\Doomed").c_str(), 0, KEY_READ, section.Out()));
}

TEST(Profile, WithoutARegistryKeyThereIsNoProfile)
{
    // SetRegistryKey is not called here: writes fail, reads give the default, and nothing lands
    // under a key without a maker.
    CWinAppProfile app;
    app.SetProfileAppName(u"Quorvel");
    EXPECT_FALSE(app.WriteProfileInt(u"Stats", u"Run", 1));
    EXPECT_EQ(3u, app.GetProfileInt(u"Stats", u"Run", 3));
    EXPECT_EQ(nullptr, app.GetAppRegistryKey());
}

} // namespace

namespace {

const SettingsStore::KeyRef kDeferredKey{SettingsStore::Root::CurrentUser,
                                         {u"Software", u"Solvantric", u"Quorvel", u"D"}};

// A store of its own over a fresh folder, whose writes wait for a save that the test calls.
struct DeferredStore
{
    explicit DeferredStore(const std::string& folder) : store(folder)
    {
        // The scheduler just counts requests and saves nothing, so a test decides when Flush runs.
        // It holds the address of this object, which therefore must stay where it was built.
        store.SetSaveScheduler([this] { ++nScheduled; });
    }
    LONG Set(const std::u16string& name, DWORD value)
    {
        bool bCreated = false;
        // Creating a key that exists is no error, so every Set can do it first. ERROR_SUCCESS is
        // 0, which makes any other result true here.
        if (LONG error = store.CreateKey({SettingsStore::Root::CurrentUser, {}}, key.path, &bCreated))
            return error;
        return store.SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }

    const SettingsStore::KeyRef& key = kDeferredKey;
    SettingsStore store;
    int nScheduled = 0;
};

std::set<std::u16string> StoredNames(const std::string& folder, const SettingsStore::KeyRef& key)
{
    // Reads what is saved in the folder, not what another store still holds. A key that is not
    // there ends the loop at once and gives an empty set.
    SettingsStore fresh(folder);
    std::set<std::u16string> names;
    SettingsStore::Value value;
    for (DWORD i = 0; fresh.EnumValue(key, i, &value) == ERROR_SUCCESS; ++i)
        names.insert(value.name);
    return names;
}

} // namespace

TEST(DeferredSaves, WritesAreSeenAtOnceAndSavedTogetherByOneFlush)
{
    const std::string folder = AfxTestFreshFolder("deferred");
    DeferredStore deferred(folder);
    for (const char16_t* name : {u"a", u"b", u"c"})
        ASSERT_EQ(ERROR_SUCCESS, deferred.Set(name, 1));
    // Three writes make one request: a save already asked for covers the writes that follow it.
    EXPECT_EQ(1, deferred.nScheduled);
    SettingsStore::Value value;
    EXPECT_EQ(ERROR_SUCCESS, deferred.store.QueryValue(deferred.key, u"b", &value));
    EXPECT_TRUE(StoredNames(folder, deferred.key).empty()) << "nothing is saved before the flush";

    ASSERT_EQ(ERROR_SUCCESS, deferred.store.Flush());
    EXPECT_EQ((std::set<std::u16string>{u"a", u"b", u"c"}), StoredNames(folder, deferred.key));
    // A write after the save asks for the next one; the same value again is no change.
    ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"a", 1));
    // Writing the value already stored leaves nothing to save, so no request is made. A new name
    // makes the second one.
    EXPECT_EQ(1, deferred.nScheduled);
    ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"d", 1));
    EXPECT_EQ(2, deferred.nScheduled);
}

TEST(DeferredSaves, AnotherCopysSaveInBetweenIsKeptUnderTheUnsavedWrites)
{
    const std::string folder = AfxTestFreshFolder("deferred-two");
    DeferredStore deferred(folder);
    // Both writes stay in memory, as nothing calls Flush yet.
    ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"shared", 1));
    ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"mine", 1));
    {
        // The second store has no scheduler, so its writes reach the file at once, including a
        // different number for "shared".
        SettingsStore other(folder);
        const DWORD values[] = {2, 3};
        bool bCreated = false;
        ASSERT_EQ(ERROR_SUCCESS, other.CreateKey({SettingsStore::Root::CurrentUser, {}}, kDeferredKey.path, &bCreated));
        ASSERT_EQ(ERROR_SUCCESS,
                  other.SetValue(deferred.key, u"shared", REG_DWORD, reinterpret_cast<const BYTE*>(&values[0]), 4));
        ASSERT_EQ(ERROR_SUCCESS,
                  other.SetValue(deferred.key, u"theirs", REG_DWORD, reinterpret_cast<const BYTE*>(&values[1]), 4));
    }
    // The file changed under the deferred store: reading it anew must keep this store's writes.
    SettingsStore::Value value;
    ASSERT_EQ(ERROR_SUCCESS, deferred.store.QueryValue(deferred.key, u"theirs", &value));
    ASSERT_EQ(ERROR_SUCCESS, deferred.store.QueryValue(deferred.key, u"shared", &value));
    // The reload brought in "theirs", but the unsaved 1 is laid over the 2 from the file.
    // Otherwise the store would forget a write it had already accepted.
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), value.data);
    ASSERT_EQ(ERROR_SUCCESS, deferred.store.QueryValue(deferred.key, u"mine", &value));

    ASSERT_EQ(ERROR_SUCCESS, deferred.store.Flush());
    EXPECT_EQ((std::set<std::u16string>{u"shared", u"mine", u"theirs"}), StoredNames(folder, deferred.key));
    SettingsStore fresh(folder);
    ASSERT_EQ(ERROR_SUCCESS, fresh.QueryValue(deferred.key, u"shared", &value));
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), value.data) << "the later write wins";
}

TEST(DeferredSaves, EndingTheSchedulerOrTheStoreSavesWhatIsLeft)
{
    // One round takes the scheduler away and the other destroys the store. Either way the pending
    // value must reach the file without a call to Flush.
    for (bool bDestroy : {false, true}) {
        const std::string folder = AfxTestFreshFolder("deferred-end");
        auto deferred = std::make_unique<DeferredStore>(folder);
        ASSERT_EQ(ERROR_SUCCESS, deferred->Set(u"left", 1));
        if (bDestroy)
            deferred.reset();
        else
            deferred->store.SetSaveScheduler(nullptr);
        // Uses the constant and not deferred->key, because the object no longer exists in one of
        // the rounds.
        EXPECT_EQ((std::set<std::u16string>{u"left"}), StoredNames(folder, kDeferredKey)) << bDestroy;
        if (!bDestroy) {
            ASSERT_EQ(ERROR_SUCCESS, deferred->Set(u"at once", 1));
            EXPECT_EQ(2u, StoredNames(folder, deferred->key).size()) << "without a scheduler a write is saved";
        }
    }
}

TEST(DeferredSaves, TheEventLoopSchedulerSavesABurstOfEventsWritesOnceWhenQuiet)
{
    const std::string folder = AfxTestFreshFolder("deferred-loop");
    DeferredStore deferred(folder);
    // The loop runs between the writes, as between a resize's steps or a list's header clicks.
    deferred.store.SetSaveScheduler(deferred.store.SaveWhenQuiet(3600 * 1000));
    const uint64_t nBefore = deferred.store.SaveCount();
    for (const char16_t* name : {u"a", u"b", u"c"}) {
        ASSERT_EQ(ERROR_SUCCESS, deferred.Set(name, 1));
        // Gives a timer that did not wait for quiet the chance to fire between the writes.
        AfxTestProcessEvents();
    }
    EXPECT_EQ(nBefore, deferred.store.SaveCount()) << "no save after each event";
    EXPECT_TRUE(StoredNames(folder, kDeferredKey).empty());
    ASSERT_EQ(ERROR_SUCCESS, deferred.store.Flush());
    EXPECT_EQ(nBefore + 1, deferred.store.SaveCount());
    EXPECT_EQ((std::set<std::u16string>{u"a", u"b", u"c"}), StoredNames(folder, kDeferredKey));

    // The quiet moment comes by itself: one save for all written before it.
    deferred.store.SetSaveScheduler(deferred.store.SaveWhenQuiet(1));
    for (const char16_t* name : {u"d", u"e", u"f"})
        ASSERT_EQ(ERROR_SUCCESS, deferred.Set(name, 1));
    // Polls until all six names are in the file, for about 30 seconds at least before giving up,
    // so a slow machine does not fail the test.
    for (int nRound = 0; nRound < 30000 && StoredNames(folder, kDeferredKey).size() < 6; ++nRound) {
        AfxTestProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ((std::set<std::u16string>{u"a", u"b", u"c", u"d", u"e", u"f"}), StoredNames(folder, kDeferredKey));
    // One save by Flush and one by the timer; a save for each write would make it four.
    EXPECT_EQ(nBefore + 2, deferred.store.SaveCount());

    // Ending the loop saves what is left at once.
    ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"g", 1));
    deferred.store.SetSaveScheduler(nullptr);
    EXPECT_EQ(7u, StoredNames(folder, kDeferredKey).size());
    EXPECT_EQ(nBefore + 3, deferred.store.SaveCount());
}

TEST(UnsavableSettings, WritesStayInForceAndTheFailureIsToldOnceUntilSavesWorkAgain)
{
    // Each folder refuses files, also for the superuser; the last only for others.
    const std::string parent = AfxTestFreshFolder("unsavable");
    // The function refuse puts the folder into its failing state and mend undoes that. Both run
    // more than once, so refuse must work from whatever the round before left.
    struct Case
    {
        const char* what;
        std::string folder;
        std::function<bool()> refuse; // false: not possible here
        std::function<void()> mend;   // null: cannot be mended
        const char* reason;
    };
    const std::string fileInPlace = parent + "/file";
    const std::string readOnly = parent + "/read-only";
    // The folder under /proc takes no files from anybody, and so the failure is tested even when
    // the tests run as root and the read-only case is passed over.
    const Case cases[] = {
        {"a file where the folder should be", fileInPlace,
         [&] {
             // After mending, a real folder with settings may stand here, so it is removed with
             // its content before the file takes its place.
             fs::remove_all(fileInPlace);
             std::ofstream(fileInPlace) << "x";
             return true;
         },
         [&] { fs::remove(fileInPlace); }, "cannot be locked"},
        {"a folder that takes no file", "/proc/self/Solvantric", [] { return true; }, nullptr, "cannot be locked"},
        {"a read-only folder", readOnly,
         [&] {
             fs::create_directories(readOnly);
             fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
             // Permission bits do not stop the superuser, so the case counts as impossible then.
             return ::geteuid() != 0;
         },
         [&] { fs::permissions(readOnly, fs::perms::owner_all); }, "cannot be locked"},
    };
    for (const Case& c : cases) {
        for (bool bDeferred : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bDeferred ? ", saves deferred" : ", saves at once"));
            if (!c.refuse())
                continue;
            std::vector<std::pair<std::string, std::string>> told;
            SettingsStore store(c.folder);
            store.SetSaveFailureHandler(
                [&](const std::string& folder, const std::string& problem) { told.emplace_back(folder, problem); });
            // With a scheduler that does nothing the first failure comes at Flush; without one it
            // comes at the first write. The handler must run once in both modes.
            if (bDeferred)
                store.SetSaveScheduler([] {});
            // Returns what a caller of the registry would see. A failing save must not turn into a
            // failing write, so this stays ERROR_SUCCESS while the folder refuses files.
            auto set = [&](const std::u16string& name, DWORD value) {
                bool bCreated = false;
                LONG error = store.CreateKey({SettingsStore::Root::CurrentUser, {}}, kDeferredKey.path, &bCreated);
                if (error == ERROR_SUCCESS)
                    error = store.SetValue(kDeferredKey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                           sizeof(value));
                return error;
            };
            for (const char16_t* name : {u"a", u"b", u"c"})
                EXPECT_EQ(ERROR_SUCCESS, set(name, 1)) << "the write is in force, unsaved";
            SettingsStore::Value value;
            EXPECT_EQ(ERROR_SUCCESS, store.QueryValue(kDeferredKey, u"b", &value));
            // Flush differs from a write: its caller asked for a save, so it reports the failure
            // every time.
            EXPECT_NE(ERROR_SUCCESS, store.Flush()) << "a save that fails says so to its caller";
            EXPECT_NE(ERROR_SUCCESS, store.Flush());
            ASSERT_EQ(told.size(), 1u) << "told once, however many saves fail";
            EXPECT_EQ(told[0].first, c.folder);
            EXPECT_NE(told[0].second.find(c.reason), std::string::npos) << told[0].second;
            EXPECT_NE(told[0].second.find(": "), std::string::npos) << "with the system's reason: " << told[0].second;
            if (!c.mend) {
                store.SetSaveScheduler(nullptr);
                continue;
            }
            // Once the folder takes files again the changes are saved; a later failure is told anew.
            c.mend();
            // The three values were held in memory through all the failures and are now written
            // together.
            EXPECT_EQ(ERROR_SUCCESS, store.Flush());
            EXPECT_EQ((std::set<std::u16string>{u"a", u"b", u"c"}), StoredNames(c.folder, kDeferredKey));
            // Breaks the folder again after a good save. That save ended the first failure, so the
            // handler has to run a second time.
            ASSERT_TRUE(c.refuse());
            EXPECT_EQ(ERROR_SUCCESS, set(u"d", 2));
            store.Flush();
            EXPECT_EQ(told.size(), 2u);
            // The folder must be usable again before it is removed: files in a read-only folder
            // cannot be deleted.
            c.mend();
            store.SetSaveScheduler(nullptr);
            fs::remove_all(c.folder);
        }
    }
}

TEST(LinkedSettings, ASettingsFileThatIsALinkStaysOneAndTheFileItLeadsToIsReplaced)
{
    struct Case
    {
        const char* what;
        std::string target;                      // where the link leads, as the link holds it
        std::function<std::string()> makeShared; // makes the shared file's home; its path
        bool bDeferred;
    };
    const std::string parent = AfxTestFreshFolder("linked");
    // A relative target counts from the folder of the link, so "../shared/Quorvel.reg" in home
    // leads to the shared folder beside it. In the last case the target is a link too, and the
    // save has to follow both.
    const Case cases[] = {
        {"a link to another home's file", parent + "/shared/Quorvel.reg",
         [&] {
             fs::create_directories(parent + "/shared");
             return parent + "/shared/Quorvel.reg";
         },
         false},
        {"a relative link, saves deferred", "../shared/Quorvel.reg",
         [&] {
             fs::create_directories(parent + "/shared");
             return parent + "/shared/Quorvel.reg";
         },
         true},
        {"a link to a link", parent + "/hop/Quorvel.reg",
         [&] {
             fs::create_directories(parent + "/shared");
             fs::create_directories(parent + "/hop");
             fs::create_symlink(parent + "/shared/Quorvel.reg", parent + "/hop/Quorvel.reg");
             return parent + "/shared/Quorvel.reg";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts without the files of the one before, or its checks could pass on old
        // content.
        for (const char* folder : {"/home", "/shared", "/hop"})
            fs::remove_all(parent + folder);
        const std::string shared = c.makeShared();
        const std::string home = parent + "/home";
        fs::create_directories(home);
        const std::string link = home + "/Quorvel.reg";
        // The shared file does not exist yet, so the link leads nowhere until the first save
        // creates the file at its end.
        fs::create_symlink(c.target, link);
        {
            // The inner scope ends the store before the files are examined. Without the scheduler
            // the two writes are two saves, so the second has to replace a file that already
            // exists.
            DeferredStore deferred(home);
            if (!c.bDeferred)
                deferred.store.SetSaveScheduler(nullptr);
            ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"first", 1));
            ASSERT_EQ(ERROR_SUCCESS, deferred.Set(u"second", 2));
            ASSERT_EQ(ERROR_SUCCESS, deferred.store.Flush());
        }
        EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
        // Checks the text of the link as well, since a link rebuilt with an absolute path would
        // still lead to the right file.
        EXPECT_EQ(fs::read_symlink(link).string(), c.target);
        // symlink_status does not follow links, so this proves that the shared path holds the file
        // itself.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(shared)));
        EXPECT_NE(ReadFile(shared).find("\"second\"=dword:00000002"), std::string::npos) << ReadFile(shared);
        EXPECT_EQ((std::set<std::u16string>{u"first", u"second"}), StoredNames(home, kDeferredKey));
        // Two homes linked to one shared file must meet at the same lock; a lock beside each link
        // would not keep them apart.
        EXPECT_TRUE(fs::exists(shared + ".lock")) << "the lock is beside the file it guards";
        EXPECT_FALSE(fs::exists(link + ".lock"));
    }
}
