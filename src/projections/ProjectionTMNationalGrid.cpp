// The national grids of the catalogue on the transverse Mercator, set up from their WKT.

#include "projections/ProjectionTMNationalGrid.h"

#include "catalogue/DynamicFormats.h"
#include "foundation/StringUtils.h"

namespace {

// Sets up a transverse Mercator from the WKT of a catalogue row found by its EPSG code. The
// constructor picks the format code, finds the row, reads its parameters over the user's defaults
// and then calls SetDatum, which derives the series from them; a failure on the way throws. From
// then on the EPSG code stands for the grid when it is cloned or compared.
struct CodeRange
{
    int nFirst;
    int nLast;
};

const CodeRange kSouthOrientedCodes[] = {
    {102562, 102568}, {102470, 102489}, {22275, 22293}, {2046, 2055}, {29371, 29385}, {9221, 9222},
};

} // namespace

// Decides only under which format code the row is looked up; IsGridNorthUp goes by the sign of the
// scale factor. Both ends of a range count, so 9222 is inside and 9223 is not.
bool CProjectionTransverseMercatorNationalGrid::IsSouthOrientedCode(int nEPSGCode)
{
    for (const CodeRange& range : kSouthOrientedCodes) {
        if (nEPSGCode >= range.nFirst && nEPSGCode <= range.nLast)
            return true;
    }
    return false;
}

// The user's defaults are read but not checked here: the catalogue's parameters replace
// them, so one bad default must not make every national grid unusable.
CProjectionTransverseMercatorNationalGrid::CProjectionTransverseMercatorNationalGrid(CDatum* pDatum, int nEPSGCode)
    : CProjectionTransverseMercator(pDatum, DefaultsOnly{})
{
    m_nFormatCode = IsSouthOrientedCode(nEPSGCode) ? LocationCode("nglo") : LocationCode("ngtm");
    m_nEPSGCode = nEPSGCode;
    const int nIndex = FindDynamicFormat(m_nFormatCode, static_cast<UINT>(nEPSGCode));
    if (nIndex == -1)
        AfxThrowNotSupportedException();

    CString strProjCSName, strGeoGCSName, strMethod, strDatumName;
    double dStandardParallel1 = 0, dStandardParallel2 = 0, dAzimuth = 0;
    // Writes straight into the inherited members, the unit factor included, so it must come before
    // SetDatum, which multiplies the false values by that factor. The parallels and the azimuth
    // are read but not used.
    const bool bRead = BreakWKT(GetDynamicFormatWKT(nIndex), strProjCSName, strGeoGCSName, strMethod, strDatumName,
                                m_dFalseEasting, m_dFalseNorthing, m_dCentralMeridian, m_dScaleFactor,
                                m_dOriginLatitude, dStandardParallel1, dStandardParallel2, dAzimuth, m_dUnitFactor);
    CString strError;
    if (!SetDatum(pDatum, strError) || !bRead)
        AfxThrowNotSupportedException();
}

CString CProjectionTransverseMercatorNationalGrid::GetDescription() const
{
    CString strText;
    CStringUtils::Format(strText, _T("EPSG %d\r\n"), m_nEPSGCode);
    return strText;
}

bool CProjectionTransverseMercatorNationalGrid::IsGridNorthUp() const
{
    return !(m_dScaleFactor < 0);
}

CProjection* CProjectionTransverseMercatorNationalGrid::Clone() const
{
    return new CProjectionTransverseMercatorNationalGrid(m_pDatum, m_nEPSGCode);
}

bool CProjectionTransverseMercatorNationalGrid::IsEqual(const CProjection* pOther) const
{
    const auto* pGrid = dynamic_cast<const CProjectionTransverseMercatorNationalGrid*>(pOther);
    return pGrid && IsEqualBase(pOther) && m_nEPSGCode == pGrid->m_nEPSGCode;
}
