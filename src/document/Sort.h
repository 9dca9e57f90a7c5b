#pragma once
// The sort comparators that the sort nodes carry: each binds one object to the sort
// context (document, column, reference point) and answers whether its object sorts after
// the other's. They own nothing.

#include "afx/afx.h"

#include <cstdint>
#include <string>
#include <string_view>

class CTerraDoc;
class CWaypoint;
class CNote;
class CTrack;
class CShape;
class CRoute;
class CPhoto;
class CGeocache;
class CGeoPointObject;

enum class SortRule
{
    Number,
    ReversedNumber,
    Integer,
    Distance,
    Bearing,
    Text,
};

// A point's sort key computed once, so that a sort does not format texts or compute distances
// at every comparison: After gives what ComparePointsByRule gives for the two points.
struct PointSortKey
{
    SortRule rule = SortRule::Text;
    double dValue = 0;
    CString strText;

    static PointSortKey Make(SortRule rule, const CGeoPointObject& point, CTerraDoc* pDoc, int nColumn, double dRefLat,
                             double dRefLon);
    bool After(const PointSortKey& other) const;
};

// A point's key laid out for sorting many at once, in as few bytes as the rule needs: a
// number inline, or a text case-folded into a pool that the entries share; each with the
// object's position in the source. After gives what PointSortKey::After gives for the keys.
struct PointValueEntry
{
    double dValue;
    int nPosition;

    static bool After(SortRule rule, const PointValueEntry& a, const PointValueEntry& b)
    {
        return rule == SortRule::ReversedNumber ? b.dValue >= a.dValue : a.dValue >= b.dValue;
    }
};

struct PointTextEntry
{
    uint32_t nOffset;
    uint32_t nLength;
    int nPosition;

    // In a pool of folded units of one byte or of two.
    static bool After(const PointTextEntry& a, const PointTextEntry& b, const char* pPool)
    {
        return std::string_view(pPool + a.nOffset, a.nLength) > std::string_view(pPool + b.nOffset, b.nLength);
    }
    static bool After(const PointTextEntry& a, const PointTextEntry& b, const char16_t* pPool)
    {
        return std::u16string_view(pPool + a.nOffset, a.nLength) > std::u16string_view(pPool + b.nOffset, b.nLength);
    }
};

// The case-folded texts of many keys, which their entries share. While every folded unit is
// below 256 the pool holds a byte a unit, half the memory and compared a word at a time; from
// the first text that needs more it holds two bytes a unit. Either way the units compare as
// the folded texts do, and an entry's offset and length count units.
class FoldedTextPool
{
public:
    void Reserve(size_t nUnits) { m_narrow.reserve(nUnits); }
    // Appends the key's text; a pool that would outgrow the offsets throws a memory exception.
    PointTextEntry Add(const PointSortKey& key, int nPosition);
    bool IsWide() const { return m_bWide; }
    const char* NarrowUnits() const { return m_narrow.data(); }
    const char16_t* WideUnits() const { return m_wide.data(); }

private:
    std::string m_narrow;
    std::u16string m_wide;
    bool m_bWide = false;
};

class CSortWaypoint
{
public:
    CSortWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon);
    virtual ~CSortWaypoint() = default;
    virtual BOOL Compare(const CSortWaypoint& other) const;
    const PointSortKey& GetKey() const { return m_key; }

    CWaypoint* m_pWaypoint;
    CTerraDoc* m_pDoc;
    int m_nColumn;
    double m_dRefLat;
    double m_dRefLon;

private:
    PointSortKey m_key;
};

class CSortNote
{
public:
    CSortNote(CNote* pNote, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon);
    virtual ~CSortNote() = default;
    virtual BOOL Compare(const CSortNote& other) const;

    CNote* m_pNote;
    CTerraDoc* m_pDoc;
    int m_nColumn;
    double m_dRefLat;
    double m_dRefLon;
};

class CSortRoute
{
public:
    CSortRoute(CRoute* pRoute, CTerraDoc* pDoc, int nColumn);
    virtual ~CSortRoute() = default;
    virtual BOOL Compare(const CSortRoute& other) const;

    CRoute* m_pRoute;
    CTerraDoc* m_pDoc;
    int m_nColumn;
};

class CSortTrack
{
public:
    CSortTrack(CTerraDoc* pDoc, CTrack* pTrack, int nColumn);
    virtual ~CSortTrack() = default;
    virtual BOOL Compare(const CSortTrack& other) const;

    CTrack* m_pTrack;
    int m_nColumn;
    CTerraDoc* m_pDoc;
};

class CSortShape
{
public:
    CSortShape(CTerraDoc* pDoc, CShape* pShape, int nColumn);
    virtual ~CSortShape() = default;
    virtual BOOL Compare(const CSortShape& other) const;

    CShape* m_pShape;
    int m_nColumn;
    CTerraDoc* m_pDoc;
};

class CSortPhoto
{
public:
    CSortPhoto(CPhoto* pPhoto, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon);
    virtual ~CSortPhoto() = default;
    virtual BOOL Compare(const CSortPhoto& other) const;

    CPhoto* m_pPhoto;
    CTerraDoc* m_pDoc;
    int m_nColumn;
    double m_dRefLat;
    double m_dRefLon;
};

// The payload of the geocache sort nodes (CGeocacheLink).
class CSortGeocache
{
public:
    CSortGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon);
    virtual ~CSortGeocache() = default;
    // True when the other record sorts at or before this one: numeric columns by value
    // (equal values too), every other column by text, strictly and without regard to case.
    virtual BOOL Compare(const CSortGeocache& other) const;

    CGeocache* m_pGeocache;
    CTerraDoc* m_pDoc;
    int m_nColumn;
    double m_dRefLat;
    double m_dRefLon;
};
