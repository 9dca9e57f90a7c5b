#pragma once
// The column set of one list kind, as far as the object kinds' column sets build on it:
// the offered ids in their natural order, the visible flags and the key names of all ids.

#include "afx/afx.h"

class CColumn
{
public:
    // Every array indexed by column id has room for ids 0 ... 172.
    static constexpr int kColumnIdCount = 173;

    explicit CColumn(int nListKind);
    CColumn(const CColumn&) = delete;
    CColumn& operator=(const CColumn&) = delete;
    virtual ~CColumn();
    // Shows the kind's default columns; the base shows none.
    virtual void SetDefaultColumns();

    void ResetColumns();
    int GetColumnCount() const { return m_nColumnCount; }
    // 172 outside 0 ... count - 1.
    int GetColumnIdAt(int i) const;
    bool IsColumnVisible(int nColumn) const;
    // An id the set does not offer is a failed internal check. True when the flag changed.
    bool SetColumnVisible(int nColumn, bool bShow);
    int GetVisibleCount() const { return m_nVisibleCount; }
    // The n-th shown id in offered order; 172 when there is none.
    int GetVisibleColumnId(int n) const;
    CString GetName() const { return m_strName; }
    int GetListKind() const { return m_nListKind; }

    // The stable English key name of an id, the same for every set ("Label", "Track
    // Duration", "NONE" for 172); "Unknown Column" for 5 and ids outside 0 ... 172.
    static CString GetColumnKeyName(int nColumn);
    // The first offered id whose key name equals the text without regard to case; the
    // default for an empty text or when none does.
    int FindColumnByKeyName(const CString& strKeyName, int nDefault) const;

protected:
    // For the kinds' constructors: the offered ids in order.
    void SetOfferedColumns(const int* pColumnIds, int nCount);

    bool m_bVisible[kColumnIdCount];
    int m_nVisibleCount;
    int* m_pColumnIds;
    int m_nColumnCount;
    CString m_strName;
    int m_nListKind;
};
