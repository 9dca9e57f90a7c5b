#pragma once
// The catalogue as start-up leaves it: the real datum table, then the catalogue rows.

#include "catalogue/DynamicFormats.h"
#include "common/DatumFixtures.h"
#include "geodesy/Locations.h"

#include <gtest/gtest.h>

#include <string>

inline void EnsureCatalogue()
{
    AfxTestEnsureDatumTable();
    if (DynamicFormatArray.GetSize() == 0)
        BuildDynamicFormats();
}

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureCatalogue(); }
};

// Rows a test appends for itself, removed again when it ends.
class AppendedRows
{
public:
    AppendedRows() : m_nFormats(DynamicFormatArray.GetSize()), m_nZones(DynamicUTMZoneArray.GetSize()) {}
    ~AppendedRows()
    {
        while (DynamicFormatArray.GetSize() > m_nFormats) {
            delete DynamicFormatArray.GetAt(DynamicFormatArray.GetSize() - 1);
            DynamicFormatArray.RemoveAt(DynamicFormatArray.GetSize() - 1);
        }
        while (DynamicUTMZoneArray.GetSize() > m_nZones) {
            delete DynamicUTMZoneArray.GetAt(DynamicUTMZoneArray.GetSize() - 1);
            DynamicUTMZoneArray.RemoveAt(DynamicUTMZoneArray.GetSize() - 1);
        }
    }
    AppendedRows(const AppendedRows&) = delete;
    AppendedRows& operator=(const AppendedRows&) = delete;

    // A national-grid row that bypasses the add filter, to give the look-ups other names.
    int AddFormat(UINT nKind, UINT nCode, const CString& strName, const CString& strWKT)
    {
        CDynamicFormat* pRow = new CDynamicFormat;
        pRow->m_nKind = nKind;
        pRow->m_nCode = nCode;
        pRow->m_strName = strName;
        pRow->m_strWKT = strWKT;
        return static_cast<int>(DynamicFormatArray.Add(pRow));
    }

private:
    INT_PTR m_nFormats;
    INT_PTR m_nZones;
};

inline std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// A location or kind code given at run time ("se" is 0x7365).
inline UINT CodeOf(const char* pszCode)
{
    UINT nCode = 0;
    for (const char* p = pszCode; *p; ++p)
        nCode = (nCode << 8) | static_cast<unsigned char>(*p);
    return nCode;
}

// A projected WKT naming the datum, in the catalogue's layout.
inline CString ProjectedWKTOnDatum(const CString& strDatum)
{
    return u"PROJCS[\"Test_Grid\",GEOGCS[\"GCS_Test\",DATUM[\"" + strDatum +
           u"\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],"
           u"UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
           u"PARAMETER[\"Central_Meridian\",0.0],UNIT[\"Meter\",1.0]]";
}
