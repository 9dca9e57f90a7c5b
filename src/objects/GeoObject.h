#pragma once
// The base of every data object of a document: identity, the command bookkeeping and the
// transient marks. The system-wide list-column ids that the object classes share are here
// too (ids 46 to 171 are named by the kinds that answer them).

#include "afx/afx.h"

#include <cstdint>

class CTerraDoc;

enum GeoColumn : int
{
    COLUMN_LABEL = 0,
    COLUMN_TYPE = 1,
    COLUMN_DESCRIPTION = 2,
    COLUMN_NAME = 3,
    COLUMN_ROUTE_DISTANCE = 4,
    COLUMN_PARENT = 6,
    COLUMN_ELEVATION = 7,
    COLUMN_TEMPERATURE = 8,
    COLUMN_DEPTH = 9,
    COLUMN_AREA = 10,
    COLUMN_CREATED = 11,
    COLUMN_MODIFIED = 12,
    COLUMN_DISTANCE_TO_ACTIVE_POINT = 13,
    COLUMN_BEARING = 14,
    COLUMN_URL = 15,
    COLUMN_COLOR = 16,
    COLUMN_GUID = 17,
    COLUMN_MARKED = 18,
    COLUMN_BYTES = 19,
    COLUMN_SEGMENTS = 20,
    COLUMN_POINTS_PER_SEGMENT = 21,
    COLUMN_ROTATION = 22,
    COLUMN_COORDINATES = 23,
    COLUMN_LATITUDE = 24,
    COLUMN_LONGITUDE = 25,
    COLUMN_EASTING = 26,
    COLUMN_NORTHING = 27,
    COLUMN_ZONE = 28,
    COLUMN_X = 29,
    COLUMN_Y = 30,
    COLUMN_SYMBOL = 31,
    COLUMN_COMMENT = 32,
    COLUMN_PROXIMITY = 33,
    COLUMN_SUNRISE = 34,
    COLUMN_SUNSET = 35,
    COLUMN_IMPORTANCE = 36,
    COLUMN_ROUTES = 37,
    COLUMN_PHOTOS = 38,
    COLUMN_ADDRESS = 39,
    COLUMN_CITY = 40,
    COLUMN_STATE = 41,
    COLUMN_COUNTRY = 42,
    COLUMN_POSTAL_CODE = 43,
    COLUMN_PHONE_NUMBER = 44,
    COLUMN_DISPLAY_ON_GPS = 45,
    COLUMN_NONE = 172,
};

// The undo mark: 0 not yet recorded in the open command, 2 recorded.
constexpr int8_t kUndoMarkRecorded = 2;

// The drawn bits the map view sets.
constexpr uint8_t kDrawnSymbol = 0x01;
constexpr uint8_t kDrawnLabel = 0x02;

class CGeoObject
{
public:
    // Takes the next id of the process-wide counter (the first object of a run gets 1).
    CGeoObject();
    // A copy with a new identity: a fresh id from the counter and index -1.
    CGeoObject(const CGeoObject& source);
    CGeoObject& operator=(const CGeoObject&) = delete;
    virtual ~CGeoObject();

    // Tells the document that this object changed inside the open command; nothing with a
    // null document or a command hint of 0.
    virtual void SetModified(CTerraDoc* pDoc, int nCommandHint) = 0;

    // Null for a null source, this unchanged for this. Without keepIdentity the copy gets a
    // fresh id and index -1; the drawn bits are always cleared.
    CGeoObject* CopyFrom(const CGeoObject* pSource, bool bKeepIdentity);

    int64_t GetId() const { return m_nId; }
    void SetId(int64_t nId) { m_nId = nId; }
    int32_t GetIndex() const { return m_nIndex; }
    void SetIndex(int32_t nIndex) { m_nIndex = nIndex; }
    int8_t GetImportance() const { return m_nImportance; }
    // Outside 0 ... 9 becomes 0; inside a command the object must have been recorded.
    void SetImportance(CTerraDoc* pDoc, int nCommandHint, int8_t nImportance);
    int8_t GetUndoMark() const { return m_nUndoMark; }
    void SetUndoMark(int8_t nMark) { m_nUndoMark = nMark; }
    bool IsMarked() const { return m_bMarked != 0; }
    void SetMarked(bool bMarked) { m_bMarked = bMarked ? 1 : 0; }
    uint8_t IsDrawn() const { return m_nDrawn; }
    void SetDrawn(uint8_t nDrawn) { m_nDrawn = nDrawn; }
    double GetModifiedTime() const { return m_dModifiedTime; }
    void SetModifiedTime(double dTime) { m_dModifiedTime = dTime; }
    const CString& GetLabel() const { return m_strLabel; }
    const CString& GetType() const { return m_strType; }

    // The next id the counter would give, for tests and for the undo machinery's checks.
    static int64_t PeekNextId();

protected:
    // The change protocol's check: a change inside a command (hint not 0) of an object the
    // document has not recorded is a failed internal check, reported with the caller's
    // source and line (the report abandons the operation).
    void CheckRecorded(int nCommandHint, LPCSTR pszSourceFile, UINT nLine) const;
    // The text columns every kind edits alike: 0 the label, 1 the type, 2 the kind's
    // description, 3 its name (dropped by a kind without one). False, nothing stored, for
    // any other column.
    bool StoreTextColumn(int nColumn, const CString& strText, CString& strDescription, CString* pName);

    // The small members side by side: every object of a document pays for a hole.
    int64_t m_nId;
    int32_t m_nIndex;
    int8_t m_nImportance;
    int8_t m_nUndoMark;
    uint8_t m_bMarked;
    uint8_t m_nDrawn;
    CString m_strLabel;
    CString m_strType;
    double m_dModifiedTime;
};

// The source names the object reports carry.
extern const char kGeoSourceFile[];
