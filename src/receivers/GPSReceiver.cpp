// Configured receivers, their stored settings and the application's list of them.
#include "receivers/GPSReceiver.h"

#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "lists/DlgGeocachingSettings.h"
#include "receivers/DlgGPSSettings.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPXFileBasedGPSReceiver.h"
#include "receivers/Garmin.h"
#include "receivers/LowranceFile.h"
#include "receivers/Magellan.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"

namespace {

// Keeps the configured receivers, saves each under its display name and tracks which one is
// current. Loading turns every stored key that names a known model into an object with the model's
// defaults, then lays the stored values over them. Selecting a receiver goes through CreateGPS or
// the application, and CreateGPS also records the default and picks the driver for the model's
// family. The list owns its receivers while the current pointer only refers to one, so that
// pointer must be cleared or moved before a receiver is deleted.
constexpr TCHAR kSection[] = u"GPS Receivers";
// Enumeration and deletion use this full path, while reading and writing use kSection. Both must
// keep naming the same place, or saved receivers would not be found again.
constexpr TCHAR kKeyPath[] = u"Software\\Solvantric\\Common\\GPS Receivers";
constexpr TCHAR kDefaultValue[] = u"Default GPS";

// Not owned. DeleteGPSReceiverList and DeleteFromRegistry reset it so that it does not outlive its
// receiver.
CGPSReceiver* g_pCurrentReceiver = nullptr;
// Serves only while there is no application object; otherwise the application's own list is used.
CGPSReceiverList g_moduleReceiverList;
bool g_bModuleListLoaded = false;

// Leading blanks and a sign, then digits up to the first other character; no digits is 0.
int ParseStoredInt(const CString& strText)
{
    int i = 0;
    const int nLength = strText.GetLength();
    while (i < nLength && (strText[i] == ' ' || strText[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < nLength && (strText[i] == '-' || strText[i] == '+'))
        bNegative = strText[i++] == '-';
    // Wider than int so that one digit past the limit still fits. "3000000000" reaches 3000000000,
    // takes no further digits and is cut to 2147483647; with a minus sign it gives -2147483647.
    // "12ab" gives 12.
    long long nValue = 0;
    for (; i < nLength && strText[i] >= '0' && strText[i] <= '9'; ++i)
        if (nValue <= 0x7FFFFFFFLL)
            nValue = nValue * 10 + (strText[i] - '0');
    if (nValue > 0x7FFFFFFFLL)
        nValue = 0x7FFFFFFFLL;
    return static_cast<int>(bNegative ? -nValue : nValue);
}

// Reads one stored value; false when it is missing.
bool ReadValue(const CString& strKey, LPCTSTR lpszValue, int& nValue)
{
    CString strText;
    // A missing value leaves nValue untouched, and LoadFromRegistry then keeps what the field
    // already holds.
    if (!GetCommonSettingString(kSection, strKey, lpszValue, strText))
        return false;
    nValue = ParseStoredInt(strText);
    return true;
}

void WriteValue(const CString& strKey, LPCTSTR lpszValue, int nValue)
{
    CString strText;
    strText.Format(_T("%d"), nValue);
    SetCommonSettingString(kSection, strKey, lpszValue, strText);
}

CGPS* CreateUSRFileDriver(CGPSReceiver* pReceiver)
{
    return new CLowranceFileUSR(pReceiver);
}

// Selects a receiver, or none, with or without an application object. Without one, CreateGPS is
// called for its side effects, setting the current receiver and the stored default, and the driver
// it returns is deleted at once; a null driver does no harm there.
void MakeCurrent(CGPSReceiver* pReceiver)
{
    if (g_pApp)
        g_pApp->SetGPSReceiver(pReceiver);
    else if (pReceiver)
        delete pReceiver->CreateGPS();
    else
        SetCurrentGPSReceiver(nullptr);
}

} // namespace

// The index must be a valid table row, as the symbol set is read from it unchecked. The
// initialisers depend on the declaration order in the class: the symbol set has to exist before
// the two geocache symbols are derived from it.
CGPSReceiver::CGPSReceiver(int nModelIndex)
    : m_nModelIndex(nModelIndex), m_nSymbolSet(GPSModelTable::GetSymbolSet(nModelIndex)),
      m_nGeocacheSymbol(CSymbolRegistry::GetDefaultGeocacheSymbolUID(m_nSymbolSet)),
      m_nGeocacheFoundSymbol(CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(m_nSymbolSet))
{
    // Picks at most one connection, in the order Garmin USB, serial, MTP, file. Serial has no flag
    // of its own: it is what remains when the other three are off, so its empty branch keeps a
    // serial model from falling through to MTP or file.
    if (HasCapability(GPS_CONNECTS_GARMIN_USB))
        m_bUseUSB = true;
    else if (HasCapability(GPS_CONNECTS_SERIAL))
        ;
    else if (HasCapability(GPS_CONNECTS_MTP))
        m_bUseMTP = true;
    else if (CanUseFile())
        m_bUseFile = true;
}

// Only the argument type separates this from the model constructor: a signed int selects a table
// row, a uint32_t a symbol set. The index -1 makes HasModel false, which the getters test before
// they touch the table.
CGPSReceiver::CGPSReceiver(uint32_t nSymbolSet)
    : m_nModelIndex(-1), m_nSymbolSet(nSymbolSet),
      m_nGeocacheSymbol(CSymbolRegistry::GetDefaultGeocacheSymbolUID(nSymbolSet)),
      m_nGeocacheFoundSymbol(CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(nSymbolSet))
{}

bool CGPSReceiver::LoadFromRegistry(const CString& strKeyName)
{
    const int nModel = GPSModelTable::FindModelByName(strKeyName);
    if (nModel < 0)
        return false;
    // The model has to be set before the flags are read, because SetUseUSB, SetUseFile and
    // SetUseMTP check the capabilities of the current model and would drop a flag it lacks.
    m_nModelIndex = nModel;
    m_nSymbolSet = GPSModelTable::GetSymbolSet(nModel);
    int nValue = 0;
    if (ReadValue(strKeyName, u"Baud Rate", nValue))
        m_nBaudRate = nValue;
    if (ReadValue(strKeyName, u"COM Port", nValue))
        m_nCOMPort = nValue;
    if (ReadValue(strKeyName, u"Use USB", nValue))
        SetUseUSB(nValue != 0);
    if (ReadValue(strKeyName, u"Use File", nValue))
        SetUseFile(nValue != 0);
    // Whether the value exists matters apart from what it says: a stored 0 is a choice against MTP
    // and is kept, while a missing value triggers the conversion below.
    const bool bHasMTPValue = ReadValue(strKeyName, u"Use MTP", nValue);
    if (bHasMTPValue)
        SetUseMTP(nValue != 0);
    if (ReadValue(strKeyName, u"Geocache Waypoint", nValue))
        m_nGeocacheNameSource = nValue;
    if (ReadValue(strKeyName, u"Geocache Comment", nValue))
        m_nGeocacheCommentSource = nValue;
    if (ReadValue(strKeyName, u"Geocache Symbol", nValue))
        m_nGeocacheSymbol = nValue;
    if (ReadValue(strKeyName, u"Geocache Symbol Found", nValue))
        m_nGeocacheFoundSymbol = nValue;
    // Settings stored before MTP was offered meant the unit's storage, which it now reaches by MTP.
    if (!bHasMTPValue && HasCapability(GPS_CONNECTS_MTP)) {
        // The setters do not switch each other off, so the file flag is cleared by hand.
        m_bUseFile = false;
        SetUseMTP(true);
    }
    return true;
}

void CGPSReceiver::SaveToRegistry() const
{
    const CString strKey = GetDisplayName();
    CreateCommonSettingKey(kSection, strKey);
    WriteValue(strKey, u"Baud Rate", m_nBaudRate);
    // Goes through GetCOMPort, so a model without a serial link stores -1 whatever the field
    // holds. The three flags below are likewise stored as they take effect for the model.
    WriteValue(strKey, u"COM Port", GetCOMPort());
    WriteValue(strKey, u"Use USB", ConnectsViaUSB() ? 1 : 0);
    WriteValue(strKey, u"Use File", ConnectsViaFile() ? 1 : 0);
    WriteValue(strKey, u"Use MTP", ConnectsViaMTP() ? 1 : 0);
    WriteValue(strKey, u"Geocache Waypoint", m_nGeocacheNameSource);
    WriteValue(strKey, u"Geocache Comment", m_nGeocacheCommentSource);
    WriteValue(strKey, u"Geocache Symbol", m_nGeocacheSymbol);
    WriteValue(strKey, u"Geocache Symbol Found", m_nGeocacheFoundSymbol);
}

bool CGPSReceiver::DeleteFromRegistry()
{
    // The stored default goes too, since it names the receiver whose key is about to be deleted.
    // The object itself stays alive and, unless the caller has removed it, in the list.
    if (g_pCurrentReceiver == this) {
        g_pCurrentReceiver = nullptr;
        SetCommonSettingString(kSection, nullptr, kDefaultValue, u"");
    }
    return DeleteRegistryKey(kKeyPath, GetDisplayName(), u"GPS receiver");
}

bool CGPSReceiver::AddToGPSReceiverList()
{
    const CString strName = GetDisplayName();
    CGPSReceiverList& list = GetGPSReceiverList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CGPSReceiver* pOther = list.GetNext(pos);
        if (pOther != this && pOther->GetDisplayName().CompareNoCase(strName) == 0) {
            // Removing a current receiver makes the first one left current, not this one; the
            // caller has to select this one if it should take over.
            RemoveGPSReceiver(pOther);
            delete pOther;
            break;
        }
    }
    // A receiver that is edited and added again must not appear twice, or DeleteGPSReceiverList
    // would delete it twice.
    if (!list.Find(this))
        list.AddTail(this);
    // Has to come after the removal above, which deletes the key of the replaced receiver. With
    // the same name, saving first would lose the new settings.
    SaveToRegistry();
    return true;
}

CGPS* CGPSReceiver::CreateGPS()
{
    const CString strName = GetDisplayName();
    if (HasModel())
        SetCommonSettingString(kSection, nullptr, kDefaultValue, strName);
    // Happens before a driver is chosen, so the receiver becomes current even when the result is
    // null.
    SetCurrentGPSReceiver(this);
    if (!HasModel())
        return nullptr;
    // Compares whole values, which works because a model row carries a single family bit.
    switch (GetModelFamily()) {
    case GPS_FAMILY_GARMIN_AUTOMOTIVE:
    case GPS_FAMILY_GARMIN_MARINE:
    case GPS_FAMILY_GARMIN_AVIATION:
    case GPS_FAMILY_GARMIN_OUTDOORS:
    case GPS_FAMILY_GARMIN_OTHER:
        // Two calls, because one call with both bits in the mask would be true for a model that
        // has either of them.
        if (HasCapability(GPS_GPX_ON_DATA_CARD) && HasCapability(GPS_EXCHANGES_FILES))
            return new CGPXFileBasedGPSReceiver(this);
        return new CGarmin(this);
    case GPS_FAMILY_MAGELLAN:
        // The sentence protocol over a serial line is offered to no Magellan model here.
        if (ConnectsViaFile() && HasCapability(GPS_EXCHANGES_FILES))
            return new CMagellanFileGPX(this);
        return nullptr;
    case GPS_FAMILY_LOWRANCE:
    case GPS_FAMILY_SIMRAD:
    case GPS_FAMILY_BANDG:
        // These makers are served through files alone. Models that exchange GPX files get that
        // driver, the others the USR one.
        if (!ConnectsViaFile())
            return nullptr;
        if (HasCapability(GPS_EXCHANGES_FILES))
            return new CGPXFileBasedGPSReceiver(this);
        return CreateUSRFileDriver(this);
    case GPS_FAMILY_EAGLE:
        return ConnectsViaFile() ? CreateUSRFileDriver(this) : nullptr;
    case GPS_FAMILY_BRYTON:
        return new CFITFileBasedGPSReceiver(this);
    case GPS_FAMILY_APPLE:
    case GPS_FAMILY_ANDROID:
    case GPS_FAMILY_WINDOWS:
        return new CGarmin(this);
    default:
        // Reached by a family without a case, such as 64. It is logged and reported, and the
        // caller gets null as for an unserved connection.
        LogValue(strName, 0);
        ReportAssertion(0, 1, "src\\utils\\GPSReceiver", 578);
        return nullptr;
    }
}

bool CGPSReceiver::DoSettingsDlg(int)
{
    // The two log entries bracket the dialog: the model index when it opens, -1 when it has
    // closed.
    LogValueA("CGPSReceiver::DoSettingsDlg", static_cast<DWORD>(m_nModelIndex));
    CDlgGPSSettings dlg(this, nullptr);
    const INT_PTR nResult = dlg.DoModal();
    LogValueA("CGPSReceiver::DoSettingsDlg", static_cast<DWORD>(-1));
    return nResult == IDOK;
}

// Empty without a model. The getters below make the same test first, because the table would read
// outside its rows for index -1.
CString CGPSReceiver::GetDisplayName() const
{
    return HasModel() ? GPSModelTable::GetDisplayName(m_nModelIndex) : CString();
}

// The 0 for no model shares no bit with a family mask, so IsGarmin and IsUSRFamily need no test of
// their own.
uint32_t CGPSReceiver::GetModelFamily() const
{
    return HasModel() ? GPSModelTable::GetFamily(m_nModelIndex) : 0;
}

bool CGPSReceiver::IsGarmin() const
{
    return (GetModelFamily() & (GPS_FAMILY_GARMIN_AUTOMOTIVE | GPS_FAMILY_GARMIN_MARINE | GPS_FAMILY_GARMIN_AVIATION |
                                GPS_FAMILY_GARMIN_OUTDOORS | GPS_FAMILY_GARMIN_OTHER)) != 0;
}

bool CGPSReceiver::IsUSRFamily() const
{
    return (GetModelFamily() & (GPS_FAMILY_LOWRANCE | GPS_FAMILY_EAGLE | GPS_FAMILY_SIMRAD | GPS_FAMILY_BANDG)) != 0;
}

bool CGPSReceiver::IsWatch() const
{
    return HasModel() && GPSModelTable::GetDeviceKind(m_nModelIndex) == GPS_DEVICE_KIND_WATCH;
}

bool CGPSReceiver::CanReceiveOnlyNew() const
{
    // One of the three capabilities is enough. Android units qualify although they are not in the
    // Garmin families.
    return (IsGarmin() || GetModelFamily() == GPS_FAMILY_ANDROID) &&
           HasCapability(GPS_EXCHANGES_FILES | GPS_EXCHANGES_USR_FILES | GPS_CONNECTS_MTP);
}

int CGPSReceiver::GetNameCharacterRule() const
{
    return HasModel() ? GPSModelTable::GetNameCharacterRule(m_nModelIndex) : 0;
}

uint32_t CGPSReceiver::GetSymbolSet() const
{
    // Read from the member and not from the table, so that a receiver built from a symbol set
    // alone answers too.
    return m_nSymbolSet;
}

bool CGPSReceiver::HasCapability(uint32_t nMask) const
{
    return HasModel() && GPSModelTable::HasCapability(m_nModelIndex, nMask);
}

void CGPSReceiver::GetBaudRates(CUIntArray* pRates) const
{
    if (HasModel() && pRates)
        GPSModelTable::GetBaudRates(m_nModelIndex, *pRates);
}

int CGPSReceiver::GetMaxWaypointNameLength() const
{
    return HasModel() ? GPSModelTable::GetMaxWaypointNameLength(m_nModelIndex) : 0;
}

// Without a model this gives -1, as do the route name, track name and saved track point limits;
// the other limits give 0. Callers that compare lengths must handle both.
int CGPSReceiver::GetMaxCommentLength() const
{
    return HasModel() ? GPSModelTable::GetMaxCommentLength(m_nModelIndex) : -1;
}

int CGPSReceiver::GetMaxRouteNameLength() const
{
    return HasModel() ? GPSModelTable::GetMaxRouteNameLength(m_nModelIndex) : -1;
}

int CGPSReceiver::GetMaxTrackNameLength() const
{
    return HasModel() ? GPSModelTable::GetMaxTrackNameLength(m_nModelIndex) : -1;
}

int CGPSReceiver::GetMaxWaypoints() const
{
    return HasModel() ? GPSModelTable::GetMaxWaypoints(m_nModelIndex) : 0;
}

int CGPSReceiver::GetMaxGeocaches() const
{
    return HasModel() ? GPSModelTable::GetMaxGeocaches(m_nModelIndex) : 0;
}

int CGPSReceiver::GetMaxRoutes() const
{
    return HasModel() ? GPSModelTable::GetMaxRoutes(m_nModelIndex) : 0;
}

int CGPSReceiver::GetMaxTracks() const
{
    return HasModel() ? GPSModelTable::GetMaxTracks(m_nModelIndex) : 0;
}

int CGPSReceiver::GetMaxRouteWaypoints() const
{
    return HasModel() ? GPSModelTable::GetMaxRouteWaypoints(m_nModelIndex) : 0;
}

int CGPSReceiver::GetMaxSavedTrackPoints() const
{
    return HasModel() ? GPSModelTable::GetMaxSavedTrackPoints(m_nModelIndex) : -1;
}

int CGPSReceiver::GetMaxActiveTrackPoints() const
{
    return HasModel() ? GPSModelTable::GetMaxActiveTrackPoints(m_nModelIndex) : 0;
}

int CGPSReceiver::GetCOMPort() const
{
    return HasCapability(GPS_CONNECTS_SERIAL) ? m_nCOMPort : -1;
}

bool CGPSReceiver::CanUseFile() const
{
    return HasCapability(GPS_EXCHANGES_FILES | GPS_EXCHANGES_USR_FILES);
}

// Affects this flag only. Changing the connection means switching the old one off as well, as
// GetConnectionSettingsText names USB first, then MTP, then file.
void CGPSReceiver::SetUseUSB(bool bUse)
{
    m_bUseUSB = bUse && HasCapability(GPS_CONNECTS_GARMIN_USB);
}

void CGPSReceiver::SetUseFile(bool bUse)
{
    m_bUseFile = bUse && CanUseFile();
}

void CGPSReceiver::SetUseMTP(bool bUse)
{
    m_bUseMTP = bUse && HasCapability(GPS_CONNECTS_MTP);
}

bool CGPSReceiver::ConnectsViaUSB() const
{
    // The capability is tested again because LoadFromRegistry can change the model under a flag
    // that was set for an earlier one.
    return m_bUseUSB && HasCapability(GPS_CONNECTS_GARMIN_USB);
}

bool CGPSReceiver::ConnectsViaFile() const
{
    return m_bUseFile && CanUseFile();
}

bool CGPSReceiver::ConnectsViaMTP() const
{
    return m_bUseMTP && HasCapability(GPS_CONNECTS_MTP);
}

CString CGPSReceiver::GetConnectionSettingsText() const
{
    CString strText = _T("Current connection settings: ");
    // The first connection in effect decides the text. A Garmin unit in file mode is also
    // described as USB. Only when none of the three flags counts does the port matter: port 3 at
    // 9600 gives "Connect on COM3 at 9600 baud.", while 0 or -1 means no port.
    if (ConnectsViaUSB()) {
        strText += _T("Connect via USB.");
    } else if (ConnectsViaMTP()) {
        strText += _T("Connect via MTP over USB.");
    } else if (ConnectsViaFile()) {
        strText += IsGarmin() ? _T("Connect via USB.") : _T("Read GPS data from file.");
    } else if (GetCOMPort() > 0) {
        CString strPort;
        strPort.Format(_T("Connect on COM%d at %d baud."), GetCOMPort(), m_nBaudRate);
        strText += strPort;
    } else {
        strText += _T("no serial port selected.");
    }
    return strText;
}

// ---- The list ----------------------------------------------------------------------------

CGPSReceiverList& GetGPSReceiverList()
{
    if (g_pApp)
        return g_pApp->GetGPSReceiverList();
    // Called on every access, but returns at once after the first load.
    LoadGPSReceiverList(g_moduleReceiverList, g_bModuleListLoaded);
    return g_moduleReceiverList;
}

void LoadGPSReceiverList(CGPSReceiverList& list, bool& bLoaded)
{
    if (bLoaded)
        return;
    try {
        CStringList keys;
        EnumRegistrySubkeys(kKeyPath, keys);
        for (POSITION pos = keys.GetHeadPosition(); pos;) {
            const CString strKey = keys.GetNext(pos);
            const int nModel = GPSModelTable::FindModelByName(strKey);
            if (nModel < 0)
                continue; // a model this version does not know: its settings stay stored
            // Belongs to the list once added. The constructor supplies defaults for values that
            // the key lacks.
            auto* pReceiver = new CGPSReceiver(nModel);
            if (pReceiver->LoadFromRegistry(strKey))
                list.AddTail(pReceiver);
            else
                delete pReceiver;
        }
        // Set before a receiver is made current, so that a request for the list made during that
        // step finds it finished and does not load it again.
        bLoaded = true;
        CString strDefault;
        if (GetCommonSettingString(kSection, nullptr, kDefaultValue, strDefault)) {
            CGPSReceiver* pDefault = nullptr;
            for (POSITION pos = list.GetHeadPosition(); pos && !pDefault;) {
                CGPSReceiver* pReceiver = list.GetNext(pos);
                if (pReceiver->GetDisplayName() == strDefault)
                    pDefault = pReceiver;
            }
            // Null when the stored name matches no loaded receiver, which clears the selection.
            // When no default is stored at all, this line is not reached and the selection stays
            // as it was.
            MakeCurrent(pDefault);
        }
    } catch (CException* e) {
        // A failed load is not tried again; receivers added before the failure stay in the list.
        bLoaded = true;
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricApp::GetGPSReceiverList", e);
        e->Delete();
    }
}

void DeleteGPSReceiverList(CGPSReceiverList& list)
{
    // Each receiver leaves the list before it is deleted, so the list does not hold a dead
    // pointer. The stored settings are not touched, which is what lets a later load bring the
    // receivers back.
    while (!list.IsEmpty()) {
        CGPSReceiver* pReceiver = list.RemoveHead();
        if (g_pCurrentReceiver == pReceiver)
            g_pCurrentReceiver = nullptr;
        delete pReceiver;
    }
    if (&list == &g_moduleReceiverList)
        g_bModuleListLoaded = false;
}

CGPSReceiver* FindGPSReceiverByName(const CString& strName)
{
    CGPSReceiverList& list = GetGPSReceiverList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CGPSReceiver* pReceiver = list.GetNext(pos);
        // Letter case counts here, unlike in AddToGPSReceiverList.
        if (pReceiver->GetDisplayName() == strName)
            return pReceiver;
    }
    return nullptr;
}

bool RemoveGPSReceiver(CGPSReceiver* pReceiver)
{
    CGPSReceiverList& list = GetGPSReceiverList();
    POSITION pos = list.Find(pReceiver);
    if (!pos)
        return false;
    // Must be read before DeleteFromRegistry, which clears the current pointer and would make the
    // answer false.
    const bool bWasCurrent = GetCurrentGPSReceiver() == pReceiver;
    list.RemoveAt(pos);
    pReceiver->DeleteFromRegistry();
    // The receiver is already out of the list, so it cannot be chosen again. With A, B and C in
    // the list and A current, removing A selects B; removing the last one selects nothing.
    if (bWasCurrent)
        MakeCurrent(list.IsEmpty() ? nullptr : list.GetHead());
    return true;
}

CGPSReceiver* GetCurrentGPSReceiver()
{
    return g_pCurrentReceiver;
}

// Moves the pointer only: it neither deletes the previous receiver nor changes the stored default,
// which CreateGPS writes.
CGPSReceiver* SetCurrentGPSReceiver(CGPSReceiver* pReceiver)
{
    CGPSReceiver* pPrevious = g_pCurrentReceiver;
    g_pCurrentReceiver = pReceiver;
    return pPrevious;
}

bool CGPSReceiver::DoGeocachingSettingsDialog()
{
    CDlgGeocachingSettings dlg(this, nullptr);
    // Cancelling and a dialog that could not be opened both give false.
    return dlg.DoModal() == IDOK;
}
