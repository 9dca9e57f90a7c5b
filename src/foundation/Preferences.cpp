// The program's settings: the cached items, their defaults and their reading and writing.
#include "foundation/Preferences.h"

#include "afx/AfxMsgBox.h"
#include "afx/AfxProfile.h"
#include "afx/AfxUiThread.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "win/Registry.h"
#include "win/WinCrt.h"

#include <atomic>

// Settings take two routes. Program settings pass through the profile that GetPreferenceProfile
// returns: the one given to CPreferences::Initialize, or a fallback built here until then and
// after that CPreferences is destroyed. Common settings bypass the profile and are read and
// written as registry strings under one fixed key below HKEY_CURRENT_USER. CPreferences and its
// items hold values in memory in front of the profile, so a change made through the free functions
// is not seen by an item that has already been read. The last functions delete, list and read
// registry keys directly.
IMPLEMENT_DYNAMIC(CPreferences, CObject)

namespace {

// The trailing backslash matters: CommonKeyPath appends the section name straight after it.
constexpr TCHAR kCommonKey[] = u"Software\\Solvantric\\Common\\";
// 259 characters and the terminator: stored settings rely on longer values reading as missing.
constexpr DWORD kCommonValueBytes = 520;
// SettingErrorText fills the placeholders in the order setting, error number, key, default value,
// so this format and the next must keep the same sequence and types.
constexpr TCHAR kReadErrorFormat[] =
    u"An error occurred while reading a program setting.\r\n\r\nSetting: %s\r\nError %d, Key: %s\r\nDefault Value: %s";
constexpr TCHAR kWriteErrorFormat[] =
    u"An error occurred while writing a program setting.\r\n\r\nSetting: %s\r\nError %d, Key: %s\r\nDefault Value: %s";

// Not owned: nothing here deletes the profile. It is atomic, so a thread that reads it while
// Initialize or the destructor changes it gets either the old or the new pointer.
std::atomic<CWinAppProfile*> g_pProfile{nullptr};

// Built on the first call and shared from then on; the language makes this initialisation run once
// even when threads race for it. The object is never deleted, so settings can still be reached
// while static objects are being destroyed.
CWinAppProfile& OwnProfile()
{
    static CWinAppProfile* profile = [] {
        auto* p = new CWinAppProfile;
        p->SetProfileAppName(u"Quorvel");
        p->SetRegistryKey(u"Solvantric");
        return p;
    }();
    return *profile;
}

// Section "Map" with subkey "Recent" gives the common key followed by Map\Recent. A null or empty
// subkey gives the section's own key, without a trailing backslash.
CString CommonKeyPath(LPCTSTR lpszSection, LPCTSTR lpszSubkey)
{
    CString path = kCommonKey;
    path += lpszSection;
    if (lpszSubkey && *lpszSubkey) {
        path += u'\\';
        path += lpszSubkey;
    }
    return path;
}

// The string value into strValue when it exists and fits the 520-byte buffer.
bool QueryShortString(HKEY hKey, LPCTSTR lpszValueName, CString& strValue)
{
    TCHAR buffer[kCommonValueBytes / sizeof(TCHAR)] = {};
    DWORD type = REG_NONE;
    DWORD size = kCommonValueBytes;
    // A value longer than the buffer makes this call fail, so it is treated like a missing one and
    // strValue keeps what it had.
    if (RegQueryValueEx(hKey, lpszValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    // Numeric and binary values count as not found. An expandable string is accepted, but its
    // variables are left unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // The size is in bytes and includes the terminator only if the writer stored one. "abc" with
    // its terminator has 8 bytes, so length is 4 and the final zero is dropped, leaving 3; without
    // it 6 bytes give 3 and all are kept. An empty value gives 0, and the check on length avoids
    // reading before the buffer.
    const int length = static_cast<int>(size / sizeof(TCHAR));
    strValue = CString(buffer, length > 0 && buffer[length - 1] == 0 ? length - 1 : length);
    return true;
}

CString SettingErrorText(LPCTSTR lpszFormat, LPCTSTR lpszSetting, LONG nError, const CString& strKey, LPCTSTR lpszValue)
{
    CString text;
    CStringUtils::Format(text, lpszFormat, lpszSetting, nError, strKey, lpszValue);
    return text;
}

} // namespace

CPreferenceItem::CPreferenceItem(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault)
    : m_strSection(lpszSection), m_strKey(lpszKey), m_nValue(NotRead), m_nDefault(nDefault)
{}

// The first call reads the profile and later calls return the remembered number. NotRead marks an
// item not yet fetched, so a stored value equal to it would be read again on each call.
int CPreferenceItem::GetValue()
{
    if (m_nValue == NotRead)
        m_nValue = GetSettingInt(m_strSection, m_strKey, m_nDefault);
    return m_nValue;
}

void CPreferenceItem::SetValue(int nValue)
{
    // The new value is kept whatever becomes of the write, whose result is not checked, so it
    // holds for as long as this item lives.
    m_nValue = nValue;
    SetSettingInt(m_strSection, m_strKey, nValue);
}

// The items only record section, key and default here; the profile is not touched until an item's
// first GetValue. That lets the object be constructed before Initialize has installed a profile.
CPreferences::CPreferences()
    : m_InternetConnect(u"Internet", u"Connect", 1), m_MapPrintZoomLevel(u"Map", u"Print Zoom Level", 0),
      m_MapAutoscroll(u"Map", u"Autoscroll", 0), m_MapGridLines(u"Map", u"Grid Lines", 3),
      m_MapScaleBar(u"Map", u"Scale Bar", 2), m_MapNorthArrow(u"Map", u"North Arrow", 0),
      m_MapMagneticNorthLines(u"Map", u"Magnetic North Lines", 0), m_MapCompassRose(u"Map", u"Compass Rose", 0),
      m_MapHover(u"Map", u"Hover", 1), m_MapText(u"Map", u"Text", 1),
      m_MapHideOverlappingText(u"Map", u"Hide Overlapping Text", 1), m_MapSymbol(u"Map", u"Symbol", 1),
      m_MapDefaultTextAlignment(u"Map", u"Default Text Alignment", 5),
      m_ColorCodeTrack(u"Color Code Track", u"Color Code", 0), m_FrameShow(u"Frame", u"show", -1),
      m_PrecisionBNG(u"Precision", u"BNG", 5), m_PrecisionMGRS(u"Precision", u"MGRS", 4),
      m_PrecisionXY(u"Precision", u"XY", 2), m_PrecisionDD(u"Precision", u"DD", 5),
      m_PrecisionDMM(u"Precision", u"DMM", 3), m_PrecisionDMS(u"Precision", u"DMS", 1),
      m_PrecisionArea(u"Precision", u"Area", 2), m_PrecisionDistance(u"Precision", u"Distance", 2),
      m_PrecisionBearing(u"Precision", u"Bearing", 2), m_PrecisionElevation(u"Precision", u"Elevation", 2),
      m_PrecisionTimestamp(u"Precision", u"Timestamp", 0), m_PrecisionDepth(u"Precision", u"Depth", 2),
      m_UnitsDistance(u"Units", u"Distance", 0), m_UnitsBearing(u"Units", u"Bearing", 0),
      m_UnitsElevation(u"Units", u"Elevation", 0), m_UnitsMagnetic(u"Units", u"Magnetic", 0),
      m_Units3DDistance(u"Units", u"3D Distance", 0), m_UnitsDepth(u"Units", u"Depth", 0),
      m_UnitsTemperature(u"Units", u"Temperature", 0), m_UnitsSpeed(u"Units", u"Speed", 0),
      m_UnitsArea(u"Units", u"Area", 0), m_UnitsGrade(u"Units", u"Grade", 0), m_dCustomDeclination(0.0),
      m_dLastLatitude(0.0), m_dLastLongitude(0.0), m_dLastElevation(kNoValue), m_mapStrings(10)
{}

CPreferences::~CPreferences()
{
    m_mapStrings.RemoveAll();
    if (m_pInstalledProfile) {
        // The shared pointer is cleared only if it still names this object's profile. If another
        // CPreferences has installed a different one since, the exchange fails and that one stays
        // in use.
        CWinAppProfile* expected = m_pInstalledProfile;
        g_pProfile.compare_exchange_strong(expected, nullptr);
    }
}

void CPreferences::Initialize(CWinAppProfile* pProfile)
{
    m_pInstalledProfile = pProfile;
    // This must come before the reads below, which find their profile through GetPreferenceProfile
    // and would otherwise use the fallback. The last elevation is not read, so it stays kNoValue
    // until SetLastWaypoint is called.
    g_pProfile.store(pProfile);
    m_dLastLatitude = GetSettingDouble(u"LastWaypoint", u"Latitude", 38.889);
    m_dLastLongitude = GetSettingDouble(u"LastWaypoint", u"Longitude", -77.035);
    m_dCustomDeclination = GetSettingDouble(u"Units", u"Custom Declination", 0.0);
}

// On entry strValue holds the default, on return the setting. The result is remembered even when
// it is only the default, so a later call for the same section and key returns it whatever default
// that call passes.
void CPreferences::GetSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, CString& strValue)
{
    const CString cacheKey = CString(lpszSection) + u"#" + lpszKey;
    CString cached;
    if (m_mapStrings.Lookup(cacheKey, cached)) {
        strValue = cached;
        return;
    }
    strValue = GetPreferenceProfile()->GetProfileString(lpszSection, lpszKey, strValue);
    m_mapStrings.SetAt(cacheKey, strValue);
}

void CPreferences::SetSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue)
{
    // The map is updated along with the profile; otherwise GetSettingString would go on returning
    // the text it remembered earlier.
    m_mapStrings.SetAt(CString(lpszSection) + u"#" + lpszKey, CString(lpszValue));
    GetPreferenceProfile()->WriteProfileString(lpszSection, lpszKey, lpszValue);
}

void CPreferences::SetCustomDeclination(double dDegrees)
{
    // Memory keeps the full number while the profile gets six significant digits: 12.34567 is used
    // as such now, but is stored as 12.3457 and comes back so at the next Initialize.
    m_dCustomDeclination = dDegrees;
    SetSettingDouble(u"Units", u"Custom Declination", dDegrees);
}

// Without bSave the position lasts only as long as this object. With it, latitude and longitude
// are stored too, but the elevation is kept in memory only.
void CPreferences::SetLastWaypoint(double dLatitude, double dLongitude, double dElevation, bool bSave)
{
    m_dLastLatitude = dLatitude;
    m_dLastLongitude = dLongitude;
    m_dLastElevation = dElevation;
    if (!bSave)
        return;
    CString text;
    // Fixed decimals are used instead of SetSettingDouble, whose six significant digits would cut
    // -77.0351234 to -77.0351. Here 38.889 is stored as 38.889000000.
    CStringUtils::Format(text, u"%02.9f", dLatitude);
    SetSettingString(u"LastWaypoint", u"Latitude", text);
    CStringUtils::Format(text, u"%03.10f", dLongitude);
    SetSettingString(u"LastWaypoint", u"Longitude", text);
}

void CPreferences::GetLastWaypoint(double& dLatitude, double& dLongitude, double& dElevation) const
{
    dLatitude = m_dLastLatitude;
    dLongitude = m_dLastLongitude;
    dElevation = m_dLastElevation;
}

// Does not return null: before Initialize, and after the installing CPreferences is gone, callers
// get the fallback profile.
CWinAppProfile* GetPreferenceProfile()
{
    CWinAppProfile* profile = g_pProfile.load();
    return profile ? profile : &OwnProfile();
}

void InstallSettingsSaveReport()
{
    AfxSetSettingsSaveFailureHandler([](const CString& strFolder, const CString& strProblem) {
        CString strText;
        CStringUtils::Format(strText,
                             u"The program's settings cannot be saved in the folder %s.\r\n%s\r\n\r\nThe program goes "
                             u"on with its settings as they are; changes made to them last until it ends, unless the "
                             u"folder takes them again.",
                             strFolder, strProblem);
        LogMessage(strText);
        // The failure is logged from whichever thread meets it, but the message box is shown only
        // on a user interface thread.
        if (AfxIsUserInterfaceThread())
            AfxMessageBox(strText, MB_OK | MB_ICONWARNING);
    });
}

// With pCache, -1 there means not read yet: the first call fills it and later calls skip the
// profile. A setting whose real value is -1 is therefore read each time.
int GetSettingInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault, int* pCache, bool bWriteDefault)
{
    int result;
    if (!pCache) {
        result = static_cast<int>(GetPreferenceProfile()->GetProfileInt(lpszSection, lpszKey, nDefault));
    } else if (*pCache == -1) {
        result = static_cast<int>(GetPreferenceProfile()->GetProfileInt(lpszSection, lpszKey, nDefault));
        *pCache = result;
    } else {
        result = *pCache;
    }
    // The test compares values, not whether the setting existed, so a stored or cached value equal
    // to the default is written again as well.
    if (bWriteDefault && result == nDefault)
        GetPreferenceProfile()->WriteProfileInt(lpszSection, lpszKey, nDefault);
    return result;
}

void SetSettingInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nValue, int* pCache)
{
    GetPreferenceProfile()->WriteProfileInt(lpszSection, lpszKey, nValue);
    if (pCache)
        *pCache = nValue;
}

double GetSettingDouble(LPCTSTR lpszSection, LPCTSTR lpszKey, double dDefault)
{
    // The profile takes its default as text, so the number makes a round trip through %g. Defaults
    // with up to six significant digits, such as 38.889 and -77.035, survive it; longer ones are
    // rounded.
    CString defaultText;
    CStringUtils::Format(defaultText, u"%g", dDefault);
    return _wtof(GetPreferenceProfile()->GetProfileString(lpszSection, lpszKey, defaultText));
}

void SetSettingDouble(LPCTSTR lpszSection, LPCTSTR lpszKey, double dValue)
{
    CString text;
    CStringUtils::Format(text, u"%g", dValue);
    GetPreferenceProfile()->WriteProfileString(lpszSection, lpszKey, text);
}

bool GetSettingBinary(LPCTSTR lpszSection, LPCTSTR lpszKey, BYTE** ppData, UINT* pnBytes)
{
    return GetPreferenceProfile()->GetProfileBinary(lpszSection, lpszKey, ppData, pnBytes) != FALSE;
}

bool SetSettingBinary(LPCTSTR lpszSection, LPCTSTR lpszKey, const BYTE* pData, UINT nBytes)
{
    return GetPreferenceProfile()->WriteProfileBinary(lpszSection, lpszKey, const_cast<BYTE*>(pData), nBytes) != FALSE;
}

// Returns the count including this use: a counter not yet stored reads as 0, so the first call
// stores and returns 1.
int IncrementUsageCounter(LPCTSTR lpszName)
{
    const int count = GetSettingInt(u"Stats", lpszName, 0) + 1;
    SetSettingInt(u"Stats", lpszName, count);
    return count;
}

// Returns false with strValue unchanged when the value is missing, too long or not a string, so a
// caller can preset a default. Such a miss is not reported; only failure to open the key is.
bool GetCommonSettingString(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName, CString& strValue)
{
    const CString path = CommonKeyPath(lpszSection, lpszSubkey);
    HKEY hKey = nullptr;
    // Creating rather than opening means a key that does not exist yet is no error: it is made
    // empty, and the lookup below then simply finds nothing.
    const LONG error = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, nullptr, &hKey, nullptr);
    if (error != ERROR_SUCCESS) {
        ReportFatalError(static_cast<DWORD>(error), __FILE__, __LINE__,
                         SettingErrorText(kReadErrorFormat, lpszValueName, error, path, strValue));
        return false;
    }
    const bool found = QueryShortString(hKey, lpszValueName, strValue);
    RegCloseKey(hKey);
    return found;
}

// Common numbers are stored as text. 0 can mean a missing value, text that is not a number, or a
// stored 0; callers cannot tell these apart.
int GetCommonSettingInt(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName)
{
    CString text;
    if (!GetCommonSettingString(lpszSection, lpszSubkey, lpszValueName, text))
        return 0;
    return _wtoi(text);
}

void SetCommonSettingString(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName, LPCTSTR lpszValue)
{
    const CString path = CommonKeyPath(lpszSection, lpszSubkey);
    HKEY hKey = nullptr;
    LONG error = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey,
                                nullptr);
    if (error == ERROR_SUCCESS) {
        const CString value(lpszValue);
        // The byte count includes the terminator: "abc" is written as 4 characters, 8 bytes. The
        // error replaces that of the opening step, so one report below serves both.
        error = RegSetValueEx(hKey, lpszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                              static_cast<DWORD>((value.GetLength() + 1) * sizeof(TCHAR)));
        RegCloseKey(hKey);
    }
    if (error != ERROR_SUCCESS)
        ReportFatalError(static_cast<DWORD>(error), __FILE__, __LINE__,
                         SettingErrorText(kWriteErrorFormat, lpszValueName, error, path, lpszValue));
}

// Makes sure the key exists without writing a value. An existing key is just opened, so repeated
// calls do no harm to its contents.
void CreateCommonSettingKey(LPCTSTR lpszSection, LPCTSTR lpszSubkey)
{
    const CString path = CommonKeyPath(lpszSection, lpszSubkey);
    HKEY hKey = nullptr;
    const LONG error = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                      &hKey, nullptr);
    if (error != ERROR_SUCCESS) {
        CString text;
        CStringUtils::Format(text,
                             u"An error occurred while writing a program setting.\r\n\r\nSetting: %s\r\nError %d, "
                             u"Key: %s",
                             lpszSubkey, error, path);
        ReportFatalError(static_cast<DWORD>(error), __FILE__, __LINE__, text);
        return;
    }
    RegCloseKey(hKey);
}

namespace {

// The parent key for a deletion; null when it does not exist. Any other failure is an
// internal error.
HKEY OpenParentKey(LPCTSTR lpszParentPath, UINT nLine)
{
    HKEY hParent = nullptr;
    const LONG error = RegOpenKeyEx(HKEY_CURRENT_USER, lpszParentPath, 0, KEY_ALL_ACCESS, &hParent);
    if (error == ERROR_FILE_NOT_FOUND)
        return nullptr;
    if (error != ERROR_SUCCESS) {
        ReportAssertion(error, ERROR_SUCCESS, __FILE__, nLine);
        ExitCurrentThread(-1);
    }
    return hParent;
}

// Closes the key when the scope ends, also when a failed check unwinds it.
class CKeyCloser
{
public:
    explicit CKeyCloser(HKEY hKey) : m_hKey(hKey) {}
    ~CKeyCloser()
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    CKeyCloser(const CKeyCloser&) = delete;
    CKeyCloser& operator=(const CKeyCloser&) = delete;

private:
    HKEY m_hKey;
};

} // namespace

// The goal is that the key is gone, so a missing parent or a missing key counts as success. The
// kind is used only in the error text. RegDeleteKey refuses a key that still has subkeys;
// DeleteRegistryKeyTree removes those first.
bool DeleteRegistryKey(LPCTSTR lpszParentPath, LPCTSTR lpszName, LPCTSTR lpszKind)
{
    HKEY hParent = OpenParentKey(lpszParentPath, __LINE__);
    if (!hParent)
        return true;
    CKeyCloser closeParent(hParent);
    const LONG error = RegDeleteKey(hParent, lpszName);
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND)
        return true;
    CString text;
    CStringUtils::Format(text, u"An error occurred while deleting the %s %s", lpszKind, lpszName);
    ReportFatalError(static_cast<DWORD>(error), __FILE__, __LINE__, text);
    return false;
}

// Removes the key together with its direct subkeys, not recursively: a subkey must have no subkeys
// of its own, or its deletion fails and ends in an assertion report. A missing parent or key
// counts as done.
bool DeleteRegistryKeyTree(LPCTSTR lpszParentPath, LPCTSTR lpszName)
{
    HKEY hParent = OpenParentKey(lpszParentPath, __LINE__);
    if (!hParent)
        return true;
    CKeyCloser closeParent(hParent);
    HKEY hKey = nullptr;
    LONG error = RegOpenKeyEx(hParent, lpszName, 0, KEY_ALL_ACCESS, &hKey);
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    if (error != ERROR_SUCCESS) {
        ReportAssertion(error, ERROR_SUCCESS, __FILE__, __LINE__);
        ExitCurrentThread(-1);
    }
    {
        CKeyCloser closeKey(hKey);
        for (;;) {
            TCHAR name[256] = {};
            // The length goes in as the buffer's capacity and comes out as the name's length, so
            // it has to be set again on each pass.
            DWORD length = 256;
            // The index stays 0 because each deletion moves the remaining subkeys up. With A, B
            // and C, deleting A puts B at 0; going on to index 1 would skip it.
            error = RegEnumKeyEx(hKey, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (error == ERROR_NO_MORE_ITEMS)
                break;
            if (error == ERROR_SUCCESS)
                error = RegDeleteKey(hKey, name);
            if (error != ERROR_SUCCESS) {
                ReportAssertion(error, ERROR_SUCCESS, __FILE__, __LINE__);
                ExitCurrentThread(-1);
            }
        }
    }
    // The inner scope has ended, so the key's own handle is closed by now, and the loop has
    // emptied it of subkeys as RegDeleteKey requires.
    error = RegDeleteKey(hParent, lpszName);
    if (error != ERROR_SUCCESS) {
        ReportAssertion(error, ERROR_SUCCESS, __FILE__, __LINE__);
        ExitCurrentThread(-1);
    }
    return true;
}

// Appends the names of the direct subkeys to the list, keeping what it already holds. A path that
// does not exist is created and adds nothing.
void EnumRegistrySubkeys(LPCTSTR lpszPath, CStringList& list)
{
    HKEY hKey = nullptr;
    const LONG error = RegCreateKeyEx(HKEY_CURRENT_USER, lpszPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                                      nullptr, &hKey, nullptr);
    if (error != ERROR_SUCCESS) {
        ReportAssertion(error, ERROR_SUCCESS, __FILE__, __LINE__);
        ExitCurrentThread(-1);
    }
    CKeyCloser closeKey(hKey);
    // Nothing is deleted here, so the index advances, unlike in DeleteRegistryKeyTree.
    for (DWORD index = 0;; ++index) {
        TCHAR name[256] = {};
        DWORD length = 256;
        const LONG result = RegEnumKeyEx(hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_SUCCESS)
            list.AddTail(CString(name, static_cast<int>(length)));
    }
}

// For keys that belong to others: the key is opened, not created, and failure to open it is only
// logged. On false strValue is empty, whatever it held before, unlike GetCommonSettingString.
bool ReadRegistryString(HKEY hRoot, LPCTSTR lpszPath, LPCTSTR lpszValueName, CString& strValue)
{
    strValue.Empty();
    HKEY hKey = nullptr;
    // KEY_WOW64_64KEY asks for the 64-bit view of the registry, so the result does not depend on
    // the bitness of the calling process.
    const LONG error = RegOpenKeyEx(hRoot, lpszPath, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hKey);
    if (error != ERROR_SUCCESS) {
        LogMessage(SettingErrorText(kReadErrorFormat, lpszValueName, error, lpszPath, u""));
        return false;
    }
    const bool found = QueryShortString(hKey, lpszValueName, strValue);
    RegCloseKey(hKey);
    return found;
}
