#pragma once
// The column set of one list kind, as far as the object kinds' column sets build on it:
// the offered ids in their natural order, the visible flags and the key names of all ids.

#include "afx/afx.h"

#include <vector>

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
    // The n for which GetVisibleColumnId (n) is the id; -1 when it is not shown.
    int GetVisibleColumnIndex(int nColumn) const;
    CString GetName() const { return m_strName; }
    int GetListKind() const { return m_nListKind; }

    // The stable English key name of an id, the same for every set ("Label", "Track
    // Duration", "NONE" for 172); "Unknown Column" for 5 and ids outside 0 ... 172.
    static CString GetColumnKeyName(int nColumn);
    // The string id of an id's title; id 6 takes the title of the list kind. 0, after a failed
    // internal check, for 5, 172 and ids outside 0 ... 171.
    static UINT GetColumnTitleId(int nColumn, int nListKind);
    // The title text the header shows and the stored layout names the column by; empty for 172.
    static CString GetColumnTitle(int nColumn, int nListKind);

    // Shows the columns whose titles are stored under the kind's key of the shared views
    // settings, the kind's defaults when none is, then matches the coordinate columns.
    void LoadVisibleColumns();
    // Writes the shown columns under their titles and removes the hidden ones; a set that
    // shows nothing shows and stores its first offered column.
    void SaveVisibleColumns();
    // The width kept in the profile under "<set> <key name>", 80 by default, within 10 to 900.
    int GetColumnWidth(int nColumn) const;
    void SetColumnWidth(int nColumn, int nWidth) const;
    // Within the position columns (23 to 30) and the camera columns (140 to 145), a family
    // that shows any column shows the ones that suit the default coordinate format.
    void MatchCoordinateColumns();

    // The first offered id whose key name equals the text without regard to case; the
    // default for an empty text or when none does.
    int FindColumnByKeyName(const CString& strKeyName, int nDefault) const;

    static constexpr int kFirstCameraColumn = 140;
    static constexpr int kLastCameraColumn = 145;

protected:
    // For the kinds' constructors: the offered ids in order.
    void SetOfferedColumns(const int* pColumnIds, int nCount);

    bool IsOffered(int nColumn) const;
    // Of the offered ids nFirst ... nLast, shows those listed and hides the others.
    void ShowOnly(int nFirst, int nLast, std::vector<int> shown);

    bool m_bVisible[kColumnIdCount];
    int m_nVisibleCount;
    int* m_pColumnIds;
    int m_nColumnCount;
    CString m_strName;
    int m_nListKind;
};
