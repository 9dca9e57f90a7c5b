#pragma once
// The name and value pairs an object brings from a file's ExtendedData, in the order read.
// Few waypoints have any, so the table is made with the first pair: an object without
// pairs pays for one pointer instead of an empty hash table.

#include "afx/afx.h"

#include <memory>

class CExtendedData
{
public:
    CExtendedData() = default;
    CExtendedData(const CExtendedData&) = delete;
    CExtendedData& operator=(const CExtendedData&) = delete;

    INT_PTR GetCount() const { return m_pPairs ? m_pPairs->GetCount() : 0; }
    BOOL IsEmpty() const { return GetCount() == 0; }
    BOOL Lookup(const CString& strName, CString& strValue) const
    {
        return m_pPairs && m_pPairs->Lookup(strName, strValue);
    }
    POSITION GetStartPosition() const { return m_pPairs ? m_pPairs->GetStartPosition() : nullptr; }
    void GetNextAssoc(POSITION& rNextPosition, CString& strName, CString& strValue) const
    {
        if (!m_pPairs)
            AfxThrowInvalidArgException();
        m_pPairs->GetNextAssoc(rNextPosition, strName, strValue);
    }
    void SetAt(const CString& strName, const CString& strValue)
    {
        if (!m_pPairs)
            m_pPairs = std::make_unique<CMapStringToString>();
        m_pPairs->SetAt(strName, strValue);
    }
    BOOL RemoveKey(const CString& strName) { return m_pPairs && m_pPairs->RemoveKey(strName); }
    void RemoveAll() { m_pPairs.reset(); }

private:
    std::unique_ptr<CMapStringToString> m_pPairs;
};
