#pragma once
// The settings of the program: the cached integer items read while drawing and formatting,
// the last waypoint, the string-setting cache, the helpers over the application's profile
// (HKEY_CURRENT_USER\Software\Solvantric\Quorvel\<section>) and over the shared key
// HKEY_CURRENT_USER\Software\Solvantric\Common\<section>\<subkey>.

#include "afx/afx.h"

class CWinAppProfile;

// One cached integer setting of the profile.
class CPreferenceItem
{
public:
    // The cached value while the profile has not been read yet.
    static constexpr int NotRead = static_cast<int>(0xFBD87790u);

    CPreferenceItem(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault);

    // The first call reads the profile (the default when it has no value); later calls only
    // return the cached value.
    int GetValue();
    void SetValue(int nValue);

private:
    CString m_strSection;
    CString m_strKey;
    int m_nValue;
    int m_nDefault;
};

class CPreferences : public CObject
{
    DECLARE_DYNAMIC(CPreferences)
public:
    CPreferences();
    ~CPreferences() override;
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    // Makes pProfile the profile of every read and write here (also of the free helpers
    // below), then loads the last waypoint and the custom declination.
    void Initialize(CWinAppProfile* pProfile);

    // strValue holds the default on entry; the cache answers every later read of the key.
    void GetSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, CString& strValue);
    void SetSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue);

    double GetCustomDeclination() const { return m_dCustomDeclination; }
    void SetCustomDeclination(double dDegrees);

    // With bSave the latitude and longitude are also stored; the elevation never is.
    void SetLastWaypoint(double dLatitude, double dLongitude, double dElevation, bool bSave);
    void GetLastWaypoint(double& dLatitude, double& dLongitude, double& dElevation) const;

    CPreferenceItem m_InternetConnect;
    CPreferenceItem m_MapPrintZoomLevel;
    CPreferenceItem m_MapAutoscroll;
    CPreferenceItem m_MapGridLines;
    CPreferenceItem m_MapScaleBar;
    CPreferenceItem m_MapNorthArrow;
    CPreferenceItem m_MapMagneticNorthLines;
    CPreferenceItem m_MapCompassRose;
    CPreferenceItem m_MapHover;
    CPreferenceItem m_MapText;
    CPreferenceItem m_MapHideOverlappingText;
    CPreferenceItem m_MapSymbol;
    CPreferenceItem m_MapDefaultTextAlignment;
    CPreferenceItem m_ColorCodeTrack;
    CPreferenceItem m_FrameShow;
    CPreferenceItem m_PrecisionBNG;
    CPreferenceItem m_PrecisionMGRS;
    CPreferenceItem m_PrecisionXY;
    CPreferenceItem m_PrecisionDD;
    CPreferenceItem m_PrecisionDMM;
    CPreferenceItem m_PrecisionDMS;
    CPreferenceItem m_PrecisionArea;
    CPreferenceItem m_PrecisionDistance;
    CPreferenceItem m_PrecisionBearing;
    CPreferenceItem m_PrecisionElevation;
    CPreferenceItem m_PrecisionTimestamp;
    CPreferenceItem m_PrecisionDepth;
    CPreferenceItem m_UnitsDistance;
    CPreferenceItem m_UnitsBearing;
    CPreferenceItem m_UnitsElevation;
    CPreferenceItem m_UnitsMagnetic;
    CPreferenceItem m_Units3DDistance;
    CPreferenceItem m_UnitsDepth;
    CPreferenceItem m_UnitsTemperature;
    CPreferenceItem m_UnitsSpeed;
    CPreferenceItem m_UnitsArea;
    CPreferenceItem m_UnitsGrade;

private:
    double m_dCustomDeclination;
    double m_dLastLatitude;
    double m_dLastLongitude;
    double m_dLastElevation;
    CMapStringToString m_mapStrings;
    CWinAppProfile* m_pInstalledProfile = nullptr;
};

// The profile that the helpers below use: the one given to CPreferences::Initialize, or,
// before that, the program's own profile (registry key "Solvantric", name "Quorvel").
CWinAppProfile* GetPreferenceProfile();

// pCache: when it holds -1 the profile is read into it, any other value is returned as it is.
// bWriteDefault: a result equal to the default is written, so that the value exists.
int GetSettingInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault, int* pCache = nullptr,
                  bool bWriteDefault = false);
void SetSettingInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nValue, int* pCache = nullptr);
// Stored as "%g" text; a text that is no number reads as 0.
double GetSettingDouble(LPCTSTR lpszSection, LPCTSTR lpszKey, double dDefault);
void SetSettingDouble(LPCTSTR lpszSection, LPCTSTR lpszKey, double dValue);
// On success *ppData is new[]-allocated and the caller delete[]s it.
bool GetSettingBinary(LPCTSTR lpszSection, LPCTSTR lpszKey, BYTE** ppData, UINT* pnBytes);
bool SetSettingBinary(LPCTSTR lpszSection, LPCTSTR lpszKey, const BYTE* pData, UINT nBytes);
// Adds one to "Stats"\<name> and returns the new count.
int IncrementUsageCounter(LPCTSTR lpszName);

// Settings that cannot be saved (a folder that takes no file, a full disk) stay in force for
// the run. From now on the first such failure, and the first after saves worked again, is
// written to the message log and, on the user-interface thread, shown in one box naming the
// folder and the reason.
void InstallSettingsSaveReport();

// The shared key "Software\Solvantric\Common\<section>\<subkey>" (the subkey part only when
// the subkey is not empty). A value of 260 characters or more does not fit the 520-byte read
// and reads as missing: false, and strValue keeps the caller's default.
bool GetCommonSettingString(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName, CString& strValue);
// 0 when the value is missing.
int GetCommonSettingInt(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName);
void SetCommonSettingString(LPCTSTR lpszSection, LPCTSTR lpszSubkey, LPCTSTR lpszValueName, LPCTSTR lpszValue);
void CreateCommonSettingKey(LPCTSTR lpszSection, LPCTSTR lpszSubkey);

// Paths below HKEY_CURRENT_USER. The key must have no subkeys; a missing key counts as
// deleted. lpszKind names the thing in the error text ("GPS receiver").
bool DeleteRegistryKey(LPCTSTR lpszParentPath, LPCTSTR lpszName, LPCTSTR lpszKind);
// Deletes the key's subkeys (which must have none of their own), then the key.
bool DeleteRegistryKeyTree(LPCTSTR lpszParentPath, LPCTSTR lpszName);
// Appends the names of the key's subkeys (creating the key when missing).
void EnumRegistrySubkeys(LPCTSTR lpszPath, CStringList& list);
// strValue is emptied first; read as GetCommonSettingString reads.
bool ReadRegistryString(HKEY hRoot, LPCTSTR lpszPath, LPCTSTR lpszValueName, CString& strValue);
