#pragma once
// One configured receiver: a row of the model table with its connection settings and the
// choices for sending geocaches to it. The application's receiver list owns them; one of
// them may be current.

#include "afx/afx.h"

#include <cstdint>

class CGPS;

class CGPSReceiver
{
public:
    // The defaults of the model's row and its preferred connection.
    explicit CGPSReceiver(int nModelIndex);
    // A receiver of no model row that only has a symbol set: no name, no capabilities.
    explicit CGPSReceiver(uint32_t nSymbolSet);
    virtual ~CGPSReceiver() = default;

    // False when the name is no display name of the model table.
    bool LoadFromRegistry(const CString& strKeyName);
    void SaveToRegistry() const;
    bool DeleteFromRegistry();
    // Replaces a configured receiver of the same display name (letter case aside), appends
    // this one and stores it.
    bool AddToGPSReceiverList();
    // Makes this receiver current and stored as the default. Returns the driver of its
    // model, owned by the caller; null while no driver class serves the model.
    CGPS* CreateGPS();
    // The Geocaching Settings dialog on this receiver; true when it was closed with OK (the
    // receiver is then stored).
    bool DoGeocachingSettingsDialog();
    // The GPS Settings dialog for this receiver; true on OK (the settings are then stored).
    bool DoSettingsDlg(int nUnused = 0);

    int GetModelIndex() const { return m_nModelIndex; }
    CString GetDisplayName() const;
    uint32_t GetModelFamily() const;
    bool IsGarmin() const;
    bool IsUSRFamily() const;
    bool IsWatch() const;
    bool CanReceiveOnlyNew() const;
    int GetNameCharacterRule() const;
    uint32_t GetSymbolSet() const;
    bool HasCapability(uint32_t nMask) const;
    void GetBaudRates(CUIntArray* pRates) const;
    int GetMaxWaypointNameLength() const;
    int GetMaxCommentLength() const;
    int GetMaxRouteNameLength() const;
    int GetMaxTrackNameLength() const;
    int GetMaxWaypoints() const;
    int GetMaxGeocaches() const;
    int GetMaxRoutes() const;
    int GetMaxTracks() const;
    int GetMaxRouteWaypoints() const;
    int GetMaxSavedTrackPoints() const;
    int GetMaxActiveTrackPoints() const;

    int GetBaudRate() const { return m_nBaudRate; }
    void SetBaudRate(int nRate) { m_nBaudRate = nRate; }
    // -1 for a model without a serial link.
    int GetCOMPort() const;
    void SetCOMPort(int nPort) { m_nCOMPort = nPort; }
    // A flag sticks only when the model has the matching connection.
    void SetUseUSB(bool bUse);
    void SetUseFile(bool bUse);
    void SetUseMTP(bool bUse);
    bool ConnectsViaUSB() const;
    bool ConnectsViaFile() const;
    bool ConnectsViaMTP() const;
    CString GetConnectionSettingsText() const;

    // 0 the cache code, 1 the cache name ("Geocache Waypoint").
    int GetGeocacheNameSource() const { return m_nGeocacheNameSource; }
    void SetGeocacheNameSource(int nSource) { m_nGeocacheNameSource = nSource; }
    // 0 the normal comment, 1 the cache name, 2 the hint ("Geocache Comment").
    int GetGeocacheCommentSource() const { return m_nGeocacheCommentSource; }
    void SetGeocacheCommentSource(int nSource) { m_nGeocacheCommentSource = nSource; }
    // Symbol registry uids of geocaches not found and found.
    int32_t GetGeocacheSymbol() const { return m_nGeocacheSymbol; }
    void SetGeocacheSymbol(int32_t nUID) { m_nGeocacheSymbol = nUID; }
    int32_t GetGeocacheFoundSymbol() const { return m_nGeocacheFoundSymbol; }
    void SetGeocacheFoundSymbol(int32_t nUID) { m_nGeocacheFoundSymbol = nUID; }

private:
    bool HasModel() const { return m_nModelIndex >= 0; }
    bool CanUseFile() const;

    int m_nModelIndex;
    uint32_t m_nSymbolSet;
    int m_nBaudRate = 9600;
    int m_nCOMPort = 1;
    bool m_bUseUSB = false;
    bool m_bUseFile = false;
    bool m_bUseMTP = false;
    int m_nGeocacheNameSource = 0;
    int m_nGeocacheCommentSource = 1;
    int32_t m_nGeocacheSymbol;
    int32_t m_nGeocacheFoundSymbol;
};

typedef CTypedPtrList<CPtrList, CGPSReceiver*> CGPSReceiverList;

// The application's receiver list, read from the stored settings on the first call. Its
// "Default GPS" becomes current through the application's SetGPSReceiver.
CGPSReceiverList& GetGPSReceiverList();
// Loads the list once: bLoaded is set on the first call.
void LoadGPSReceiverList(CGPSReceiverList& list, bool& bLoaded);
// Deletes the receivers (clearing the current one when it is among them); the module's own
// list is read again on its next use.
void DeleteGPSReceiverList(CGPSReceiverList& list);
// The first receiver of the list whose display name equals the text exactly.
CGPSReceiver* FindGPSReceiverByName(const CString& strName);
// Takes the receiver out of the list and the stored settings; when it was current, the first
// one left becomes current. False when it is not in the list. The caller deletes it.
bool RemoveGPSReceiver(CGPSReceiver* pReceiver);

// The receiver selected in the application (not owned); null when none is selected.
CGPSReceiver* GetCurrentGPSReceiver();
// Returns the previous one. The application's SetGPSReceiver calls it.
CGPSReceiver* SetCurrentGPSReceiver(CGPSReceiver* pReceiver);
