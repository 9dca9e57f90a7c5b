#pragma once
// One way of writing and reading positions: a catalogue row, the projection built from it on
// a datum, and the location (region) it was made for. The user's formats live in one list,
// stored under Software\Solvantric\Common\Coordinate Formats Quorvel, one subkey per long
// name; one of them may be the default that every display of positions uses.

#include "afx/AfxColl.h"
#include "afx/AfxString.h"

class CDatum;
class CProjection;
class CCoordinateFormat;

typedef CTypedPtrList<CPtrList, CCoordinateFormat*> CCoordinateFormatList;

// The frame message that makes every open document refresh its views; wParam is the hint.
constexpr UINT kMessageUpdateAllDocuments = 0x800B;
constexpr WPARAM kHintCoordinateFormatChanged = 2;
constexpr WPARAM kHintCoordinateFormatListChanged = 1;

extern const TCHAR kCoordinateFormatsSection[]; // "Coordinate Formats Quorvel"

class CCoordinateFormat
{
public:
    // Without a datum there is no projection and the object is only a target for Load.
    CCoordinateFormat(const CString& strLocation, int nFormatIndex, CDatum* pDatum);
    CCoordinateFormat(const CCoordinateFormat&) = delete;
    CCoordinateFormat& operator=(const CCoordinateFormat&) = delete;
    virtual ~CCoordinateFormat();

    CProjection* GetProjection() const { return m_pProjection; }
    const CString& GetLocation();
    int GetFormatIndex();

    // The identity of a format: its registry subkey and what the list compares.
    void GetLongName(CString& strName);
    void GetShortName(CString& strName, bool bWithZone, bool bWithoutLocation);
    // The catalogue row's long name; with the zone flag a UTM zone follows ("%s %dN").
    void GetFormatName(CString& strName, bool bWithZone = false);
    UINT GetFormatCode();
    UINT GetFormatSubcode();

    bool GetShowLocation();
    void SetShowLocation(bool bShow);

    // 1 loaded, 0 not loaded (its datum is unknown; the subkey stays), 2 the subkey deleted.
    int Load(const CString& strKeyName);
    void Save();
    bool DeleteFromRegistry();
    // The list takes the format over; a listed format of the same long name apart from
    // letter case is removed and deleted first. Gives 1.
    int AddToFormatList();

private:
    void CheckGuardWords() const;
    void CreateProjectionFor(CDatum* pDatum);

    UINT m_nGuard1;
    CProjection* m_pProjection = nullptr;
    CString m_strLocation;
    int m_nFormatIndex;
    UINT m_nGuard2;
    bool m_bShowLocation = false;
};

// The application's list (a module-level one while no application object exists), loaded
// from the registry on the first call.
CCoordinateFormatList& GetCoordinateFormatList();
// The work of the list's every call: the first one loads and sorts the stored formats and
// restores the default; each one marks formats whose short names collide.
void RefreshCoordinateFormatList(CCoordinateFormatList& list, bool& bLoaded);
// Deletes every listed format and empties the list (the default becomes none, unstored);
// the next use loads it again.
void DeleteCoordinateFormatList(CCoordinateFormatList& list);

CCoordinateFormat* FindCoordinateFormatByName(const CString& strLongName);
// Does not delete the format.
bool RemoveCoordinateFormat(CCoordinateFormat* pFormat);
// Never null: the default, else decimal degrees on WGS 84 for the world.
CCoordinateFormat* GetDefaultCoordinateFormat();
void SetDefaultCoordinateFormat(CCoordinateFormat* pFormat, bool bCountTask);
void DeleteFallbackCoordinateFormat();
