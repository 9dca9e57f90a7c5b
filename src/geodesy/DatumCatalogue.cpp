// Building the datum list at start-up from the GEOGCS, datum-authority and transformation rows.

#include "geodesy/DatumCatalogue.h"

#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/Tokenizer.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumTableRows.h"
#include "geodesy/Locations.h"
#include "win/WinCrt.h"

#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>

// Turns constant rows into datum objects and fills the datum list with them. The built-in datums
// go in first; then the GEOGCS and authority rows are stored, and last each transformation row is
// bound by its datum name to a stored GEOGCS row. The bound datum takes its ellipsoid from that
// row's text and its shift from the parameter text, and joins the list if its check point or the
// trusted codes let it through. A transformation finds just the rows stored before it, so the load
// order matters. The look-up indexes hold views into the stored rows and must be emptied before
// those rows are deleted.
CTypedPtrArray<CPtrArray, ESRIGeoGCSRow*> GeoGCSRowArray;
CTypedPtrArray<CPtrArray, ESRIDatumAuthorityRow*> DatumAuthorityRowArray;

namespace {
// 180 * 3600 / pi; dividing by it turns a rotation in arc-seconds into radians, so 1 arc-second
// becomes about 4.848e-6.
constexpr double kArcSecondsPerRadian = 206264.8062471;
constexpr double kShiftTestTolerance = 4e-6; // degrees, about 0.4 m
// Used for the built-in sphere and also in AddDatumTransformation, where a datum bound to this
// code is kept without a check.
constexpr int kWebMercatorSphereGCS = 4055;

// Consulted just when a transformation has no check point. Listing a code that has one does not
// spare it the test.
const int kTrustedTransformations[] = {1197, 5375, 8819,   8882,   8886,   8890,   8894,   9144,   9260,
                                       9261, 9262, 9291,   9383,   9688,   9743,   9768,   9769,   9770,
                                       9771, 9774, 108037, 108053, 108054, 108195, 108280, 108372, 900004};

bool IsTrusted(int nTransformationCode)
{
    for (int nCode : kTrustedTransformations)
        if (nCode == nTransformationCode)
            return true;
    return false;
}

// A null result sends AddDatumTransformation on to the trusted codes. With several check points
// for one code, the first in table order decides.
const DatumShiftTestRow* FindShiftTest(int nTransformationCode)
{
    for (const DatumShiftTestRow& test : DatumShiftTests)
        if (test.nTransformationCode == nTransformationCode)
            return &test;
    return nullptr;
}

bool IsKeyword(const CString& strKeyword, LPCTSTR pszExpected)
{
    return strKeyword.CompareNoCase(pszExpected) == 0;
}

bool BreakNode(const CString& strNode, CString& strKeyword, CStringArray& arChildren)
{
    // Emptied before the split, so that children of a node split earlier into the same array
    // cannot mix with the new ones.
    arChildren.RemoveAll();
    return CStringUtils::BreakWKT(strNode, strKeyword, arChildren);
}

// An optional AUTHORITY["name","code"] after the value of a PRIMEM or UNIT.
bool IsAuthorityNode(const CString& strNode)
{
    CString strKeyword;
    CStringArray arChildren;
    return BreakNode(strNode, strKeyword, arChildren) && IsKeyword(strKeyword, u"AUTHORITY") &&
           arChildren.GetCount() == 2;
}

bool ReadDatum(const CStringArray& arChildren, double& dSemiMajorAxis, double& dInverseFlattening)
{
    // Child 0 is the datum name. Other nodes beside SPHEROID are passed over as long as they
    // split; a datum without a SPHEROID succeeds and leaves both outputs as they were.
    for (INT_PTR i = 1; i < arChildren.GetCount(); ++i) {
        CString strKeyword;
        CStringArray arSpheroid;
        if (!BreakNode(arChildren[i], strKeyword, arSpheroid))
            return false;
        if (!IsKeyword(strKeyword, u"SPHEROID"))
            continue;
        // The children are name, semi-major axis and inverse flattening. The count is checked
        // before either output is written, so a short node changes neither.
        if (arSpheroid.GetCount() < 3)
            return false;
        dSemiMajorAxis = _wtof(arSpheroid[1]);
        dInverseFlattening = _wtof(arSpheroid[2]);
    }
    return true;
}

bool ReadPrimeMeridian(const CStringArray& arChildren)
{
    // Longitudes are taken as counted from Greenwich throughout, so a meridian at any other
    // longitude is refused.
    if (arChildren.GetCount() < 2 || _wtof(arChildren[1]) != 0.0)
        return false;
    return arChildren.GetCount() < 3 || IsAuthorityNode(arChildren[2]);
}

bool ReadUnit(const CStringArray& arChildren)
{
    if (arChildren.GetCount() < 2)
        return false;
    CString strName = arChildren[0];
    // The comparison is made on the bare name, so "Degree" in quotes matches. The conversion
    // factor after it is required but its value is not read.
    strName.Remove(u'"');
    if (strName.CompareNoCase(u"degree") != 0)
        return false;
    return arChildren.GetCount() < 3 || IsAuthorityNode(arChildren[2]);
}

CString MakeDisplayName(const CString& strESRIDatumName, int nLocation)
{
    CString strName = strESRIDatumName;
    // The prefix goes only when it starts the name: D_WGS_1972 becomes "WGS 1972", while a D_
    // further on merely has its underscore turned into a space.
    if (strName.Find(u"D_") == 0)
        strName = strName.Mid(2);
    strName.Replace(u'_', u' ');
    // A world-wide datum gets no suffix; any other location is added in brackets, which tells
    // apart the entries of one datum that has a transformation for each of several regions.
    if (nLocation != static_cast<int>(LocationCode("wrld")))
        strName += u" (" + GetLocationName(static_cast<UINT>(nLocation)) + u")";
    return strName;
}

// The first row whose text holds each run of characters between two successive quotes. A
// quoted name without quotes of its own is found in a text exactly when it is one of those
// runs, so a look-up answers as a search of every row in turn would, without the search: the
// catalogue looks up each of its many transformations at start-up.
struct QuotedRunIndex
{
    // The keys are views into strWKT of the stored rows, not copies, so a row's text must neither
    // change nor be deleted while it is indexed.
    std::unordered_map<std::u16string_view, const ESRIGeoGCSRow*> firstRow;
    // How many rows of GeoGCSRowArray are already indexed; the next look-up goes on from here.
    INT_PTR nRows = 0;
};

QuotedRunIndex& GetQuotedRunIndex()
{
    static QuotedRunIndex s_index;
    return s_index;
}

// Rows are only appended between two FreeGeoGCSTables; a shorter array starts the index again.
void IndexNewGeoGCSRows(QuotedRunIndex& index)
{
    if (index.nRows > GeoGCSRowArray.GetCount()) {
        index.firstRow.clear();
        index.nRows = 0;
    }
    for (; index.nRows < GeoGCSRowArray.GetCount(); ++index.nRows) {
        const ESRIGeoGCSRow* pRow = GeoGCSRowArray[index.nRows];
        const std::u16string_view text = pRow->strWKT.View();
        for (size_t nOpen = text.find(u'"'); nOpen != std::u16string_view::npos;) {
            const size_t nClose = text.find(u'"', nOpen + 1);
            if (nClose == std::u16string_view::npos)
                break;
            // emplace leaves an existing key alone, so the earliest row keeps a name that several
            // rows contain.
            index.firstRow.emplace(text.substr(nOpen + 1, nClose - nOpen - 1), pRow);
            // The closing quote also opens the next run, so the text between two names is indexed
            // too: GEOGCS["A",DATUM["B"]] gives A, then ,DATUM[ and then B.
            nOpen = nClose;
        }
    }
}

const ESRIGeoGCSRow* FindGeoGCSRowForDatum(const CString& strESRIDatumName)
{
    // A run never contains a quote, so a name that has one cannot be in the index and needs the
    // search through the rows below.
    if (strESRIDatumName.Find(u'"') < 0) {
        QuotedRunIndex& index = GetQuotedRunIndex();
        IndexNewGeoGCSRows(index);
        const auto found = index.firstRow.find(strESRIDatumName.View());
        return found == index.firstRow.end() ? nullptr : found->second;
    }
    const CString strQuoted = u"\"" + strESRIDatumName + u"\"";
    for (INT_PTR i = 0; i < GeoGCSRowArray.GetCount(); ++i) {
        const ESRIGeoGCSRow* pRow = GeoGCSRowArray[i];
        if (pRow->strWKT.Find(strQuoted) >= 0)
            return pRow;
    }
    return nullptr;
}

// Leaves the ellipsoid to the caller, which must set m_a and m_f before the datum is used. The
// caller also takes over the pointer.
CDatum* MakeBuiltInDatum(int nKind, int nTransformationCode, int nGCSCode, int nDatumCode, LPCTSTR pszDisplayName,
                         LPCTSTR pszESRIDatumName, LPCTSTR pszESRIGCSName, LPCTSTR pszWKT)
{
    auto pDatum = std::make_unique<CDatum>();
    pDatum->m_nKind = nKind;
    pDatum->m_nLocation = static_cast<int>(LocationCode("wrld"));
    pDatum->m_nTransformationCode = nTransformationCode;
    pDatum->m_nGCSCode = nGCSCode;
    pDatum->m_nDatumCode = nDatumCode;
    pDatum->m_strDisplayName = pszDisplayName;
    pDatum->m_strESRIDatumName = pszESRIDatumName;
    pDatum->m_strESRIGCSName = pszESRIGCSName;
    pDatum->m_strWKT = pszWKT;
    pDatum->m_strWKT.Replace(u'#', u'"');
    pDatum->m_strLocationText = u"World";
    return pDatum.release();
}
} // namespace

bool ParseGeoGCSEllipsoid(const CString& strWKT, double& dSemiMajorAxis, double& dInverseFlattening)
{
    CString strKeyword;
    CStringArray arChildren;
    if (!BreakNode(strWKT, strKeyword, arChildren) || !IsKeyword(strKeyword, u"GEOGCS") || arChildren.GetCount() < 2)
        return false;
    // Once set, later children are no longer read, so the outputs keep what came before the fault.
    // With a valid DATUM followed by a PRIMEM at 2.5 degrees, the result is false but the axis and
    // flattening are filled in.
    bool bFailed = false;
    // Child 0 is the name. DATUM, PRIMEM and UNIT are the accepted nodes, in any order; another
    // keyword, even an AUTHORITY directly under GEOGCS, counts as a fault.
    for (INT_PTR i = 1; i < arChildren.GetCount(); ++i) {
        CString strChild;
        CStringArray arNode;
        const bool bSplit = BreakNode(arChildren[i], strChild, arNode);
        if (bFailed)
            continue;
        if (!bSplit)
            bFailed = true;
        else if (IsKeyword(strChild, u"DATUM"))
            bFailed = !ReadDatum(arNode, dSemiMajorAxis, dInverseFlattening);
        else if (IsKeyword(strChild, u"PRIMEM"))
            bFailed = !ReadPrimeMeridian(arNode);
        else if (IsKeyword(strChild, u"UNIT"))
            bFailed = !ReadUnit(arNode);
        else
            bFailed = true;
    }
    return !bFailed;
}

void DecodeDatumShiftParameters(CDatum& datum, const CString& strParameters)
{
    CStringArray arFields;
    const int nCount = TokenizeString(strParameters, u",", arFields, 0, false, false, false, true);
    // Set before the text is examined, so that each early return below leaves a complete datum:
    // seven-parameter kind with a zero shift.
    datum.m_nKind = kDatumSevenParameter;
    datum.m_dx = datum.m_dy = datum.m_dz = 0;
    datum.m_rx = datum.m_ry = datum.m_rz = 0;
    datum.m_scale = 0;
    if (nCount == 4 && arFields[0].Compare(u"GT") == 0) {
        datum.m_nKind = kDatumThreeParameter;
        datum.m_dx = _wtof(arFields[1]);
        datum.m_dy = _wtof(arFields[2]);
        datum.m_dz = _wtof(arFields[3]);
        return;
    }
    if (nCount != 8)
        return;
    const bool bPositionVector = arFields[0].Compare(u"PV") == 0;
    if (!bPositionVector && arFields[0].Compare(u"CF") != 0)
        return;
    // GeocentricShift applies rotations with the coordinate-frame sign, so the position-vector
    // ones are negated here. A PV rotation of 1 arc-second is stored as about -4.848e-6 radians,
    // the same rotation under CF as +4.848e-6.
    const double dSign = bPositionVector ? -1.0 : 1.0;
    datum.m_dx = _wtof(arFields[1]);
    datum.m_dy = _wtof(arFields[2]);
    datum.m_dz = _wtof(arFields[3]);
    datum.m_rx = dSign * _wtof(arFields[4]) / kArcSecondsPerRadian;
    datum.m_ry = dSign * _wtof(arFields[5]) / kArcSecondsPerRadian;
    datum.m_rz = dSign * _wtof(arFields[6]) / kArcSecondsPerRadian;
    // Parts per million to a plain factor: 2.5 is stored as 0.0000025, the amount added to 1 and
    // not the full ratio.
    datum.m_scale = _wtof(arFields[7]) / 1000000.0;
}

bool PassesDatumShiftTest(const CDatum& datum, const DatumShiftTestRow& test)
{
    double dLat = 0, dLon = 0, dHeight = 0;
    // The table is in degrees and the shift works in radians, hence the conversions on both sides.
    // The outputs start at 0, so a shift that writes nothing is compared as latitude 0, longitude
    // 0.
    datum.ShiftFromWGS84(test.dWGS84Latitude / kDegreesPerRadian, test.dWGS84Longitude / kDegreesPerRadian, 0, &dLat,
                         &dLon, &dHeight);
    return std::fabs(dLat * kDegreesPerRadian - test.dExpectedLatitude) <= kShiftTestTolerance &&
           std::fabs(dLon * kDegreesPerRadian - test.dExpectedLongitude) <= kShiftTestTolerance;
}

void AddGeoGCSRow(int nCode, const CString& strName, const CString& strWKT)
{
    CString strText = strWKT;
    strText.Replace(u'#', u'"');
    // 4261 would bind D_Merchich ahead of the row in degrees.
    if (nCode == 4261 || strText.Find(u"Greenwich") < 0)
        return;
    // The array owns the row until FreeGeoGCSTables. The stored text has real quotes, which the
    // index relies on to find the names.
    GeoGCSRowArray.Add(new ESRIGeoGCSRow{nCode, strName, strText});
}

void AddDatumAuthorityRow(int nCode, const CString& strDatumName)
{
    DatumAuthorityRowArray.Add(new ESRIDatumAuthorityRow{nCode, strDatumName});
}

namespace {

// The code of the first authority row of each datum name, kept as the rows are appended.
struct AuthorityIndex
{
    // Views into strDatumName of the stored rows, with the same lifetime rule as the GEOGCS index.
    std::unordered_map<std::u16string_view, int> firstCode;
    INT_PTR nRows = 0;
};

AuthorityIndex& GetAuthorityIndex()
{
    static AuthorityIndex s_index;
    return s_index;
}

} // namespace

int FindDatumAuthorityCode(const CString& strDatumName)
{
    AuthorityIndex& index = GetAuthorityIndex();
    // Fewer rows than indexed means the array was emptied in between, so the old views are dropped
    // before new rows are read.
    if (index.nRows > DatumAuthorityRowArray.GetCount())
        index = AuthorityIndex();
    for (; index.nRows < DatumAuthorityRowArray.GetCount(); ++index.nRows) {
        const ESRIDatumAuthorityRow* pRow = DatumAuthorityRowArray[index.nRows];
        // The first row of a name wins, since emplace does not replace an existing entry.
        index.firstCode.emplace(pRow->strDatumName.View(), pRow->nCode);
    }
    // Compared as a character string: up to its first null.
    const auto found = index.firstCode.find(std::u16string_view(strDatumName.GetString()));
    return found == index.firstCode.end() ? 0 : found->second;
}

void AddDatumTransformation(int nLocation, int nTransformationCode, const CString& strESRIDatumName,
                            const CString& strTransformationName, const CString& strParameters,
                            const CString& strLocationText)
{
    // The datum name is the link between the tables. Without a matching row there is neither
    // ellipsoid nor GCS code, so nothing is built.
    const ESRIGeoGCSRow* pRow = FindGeoGCSRowForDatum(strESRIDatumName);
    if (pRow == nullptr)
        return;
    double dSemiMajorAxis = 0, dInverseFlattening = 0;
    // A text outside the accepted structure still gives the values read before the fault.
    ParseGeoGCSEllipsoid(pRow->strWKT, dSemiMajorAxis, dInverseFlattening);

    auto pDatum = std::make_unique<CDatum>();
    pDatum->m_strLocationText = strLocationText;
    pDatum->m_strDisplayName = MakeDisplayName(strESRIDatumName, nLocation);
    pDatum->m_strESRIDatumName = strESRIDatumName;
    pDatum->m_strESRIGCSName = pRow->strName;
    pDatum->m_strWKT = pRow->strWKT;
    pDatum->m_nLocation = nLocation;
    pDatum->m_nTransformationCode = nTransformationCode;
    pDatum->m_strTransformationName = strTransformationName;
    pDatum->m_nGCSCode = pRow->nCode;
    pDatum->m_nDatumCode = FindDatumAuthorityCode(strESRIDatumName);
    pDatum->m_a = dSemiMajorAxis;
    // An inverse flattening of 0 denotes a sphere; 1e9 stands in for it and gives f = 1e-9, which
    // avoids dividing by zero. An ordinary 298.26 gives about 0.0033528.
    pDatum->m_f = 1.0 / (dInverseFlattening == 0 ? 1e9 : dInverseFlattening);
    // Must come before the check below, as must the ellipsoid: PassesDatumShiftTest runs the real
    // shift with these values.
    DecodeDatumShiftParameters(*pDatum, strParameters);

    // A check point outranks the trusted codes, and a transformation with neither is dropped.
    bool bKeep;
    if (pDatum->m_nGCSCode == kWebMercatorSphereGCS)
        bKeep = true;
    else if (const DatumShiftTestRow* pTest = FindShiftTest(nTransformationCode))
        bKeep = PassesDatumShiftTest(*pDatum, *pTest);
    else
        bKeep = IsTrusted(nTransformationCode);
    // Released only when the list takes it; a rejected datum is destroyed on return.
    if (bKeep)
        AppendDatum(pDatum.release());
}

namespace {
void AppendBuiltInDatums()
{
    CDatum* pWGS84 =
        MakeBuiltInDatum(kDatumIdentity, 0, 4326, 6326, u"WGS 1984", u"D_WGS_1984", u"GCS_WGS_1984",
                         u"GEOGCS[#GCS_WGS_1984#,DATUM[#D_WGS_1984#,SPHEROID[#WGS_1984#,6378137.0,298.257223563]],"
                         u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
    SetEllipsoidWGS84(pWGS84->m_a, pWGS84->m_f);
    CDatum* pWGS72 =
        MakeBuiltInDatum(kDatumWGS72, 0, 4322, 6322, u"WGS 1972", u"D_WGS_1972", u"GCS_WGS_1972",
                         u"GEOGCS[#GCS_WGS_1972#,DATUM[#D_WGS_1972#,SPHEROID[#WGS_1972#,6378135.0,298.26]],"
                         u"PRIMEM[#Greenwich#,0.0],UNIT[#Degree#,0.0174532925199433]]");
    SetEllipsoidWGS72(pWGS72->m_a, pWGS72->m_f);
    CDatum* pSphere =
        MakeBuiltInDatum(kDatumThreeParameter, 90006055, kWebMercatorSphereGCS, 6055, u"Web Mercator Auxiliary Sphere",
                         u"D_WGS_1984_Major_Auxiliary_Sphere", u"GCS_WGS_1984_Major_Auxiliary_Sphere",
                         u"GEOGCS[#GCS_WGS_1984_Major_Auxiliary_Sphere#,DATUM[#D_WGS_1984_Major_Auxiliary_Sphere#,"
                         u"SPHEROID[#WGS_1984_Major_Auxiliary_Sphere#,6378137.0,0.0]],PRIMEM[#Greenwich#,0.0],"
                         u"UNIT[#Degree#,0.0174532925199433]]");
    pSphere->m_a = 6378137.0;
    // Exactly 0, unlike the 1e-9 that AddDatumTransformation gives to a sphere read from a text.
    pSphere->m_f = 0;
    AppendDatum(pWGS84);
    AppendDatum(pWGS72);
    AppendDatum(pSphere);
}

// Both row tables must be complete before the transformations run, because AddDatumTransformation
// looks up the GEOGCS row and the authority code at once.
void AppendDatumRows()
{
    for (const GeoGCSRowData& row : kGeoGCSRows)
        AddGeoGCSRow(row.nCode, row.pszName, row.pszWKT);
    for (const DatumAuthorityRowData& row : kDatumAuthorityRows)
        AddDatumAuthorityRow(row.nCode, row.pszDatumName);
    for (const DatumTransformationRowData& row : kDatumTransformationRows)
        AddDatumTransformation(static_cast<int>(row.nLocation), row.nTransformationCode, row.pszESRIDatumName,
                               row.pszTransformationName, row.pszParameters, row.pszLocationText);
}

} // namespace

void BuildDatumTable()
{
    AppendBuiltInDatums();
    AppendDatumRows();
}

void BuildDatumTableOnFirstUse()
{
    AppendBuiltInDatums();
    DeferDatumRows(&AppendDatumRows);
}

void FreeGeoGCSTables()
{
    // Before the deletions, because the keys of both indexes point into the strings of the rows.
    GetQuotedRunIndex() = QuotedRunIndex();
    GetAuthorityIndex() = AuthorityIndex();
    for (INT_PTR i = 0; i < GeoGCSRowArray.GetCount(); ++i)
        delete GeoGCSRowArray[i];
    // Drops the dangling pointers, so a second call finds nothing to delete and rows added later
    // start from an empty array.
    GeoGCSRowArray.RemoveAll();
    for (INT_PTR i = 0; i < DatumAuthorityRowArray.GetCount(); ++i)
        delete DatumAuthorityRowArray[i];
    DatumAuthorityRowArray.RemoveAll();
}
