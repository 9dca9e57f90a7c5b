// The reader of the catalogue's projected-system WKT. The catalogue holds ESRI texts of one
// fixed layout, so this walks that layout by its delimiters instead of parsing a grammar.

#include "projections/Projection.h"

#include "foundation/Errors.h"
#include "win/WinCrt.h"

namespace {

// Methods whose parameters no projection class reads: the scan ends after PROJECTION.
const TCHAR* const kMethodsWithoutParameters[] = {
    u"krovak",
    u"rectified_skew_orthomorphic_natural_origin",
    u"mercator_auxiliary_sphere",
    u"loximuthal",
    u"hotine_oblique_mercator_two_point_natural_origin",
    u"two_point_equidistant",
    u"vertical_near_side_perspective",
    u"fuller",
    u"cube",
    u"goode_homolosine",
    u"berghaus_star",
    u"igac_plano_cartesiano",
    u"laborde_oblique_mercator",
    u"gnomonic",
    u"orthographic",
    u"new_zealand_map_grid",
    u"gall_stereographic",
    u"stereographic_north_pole",
    u"stereographic_south_pole",
};

// Compares the whole name without regard to case, so "Orthographic" matches while a longer name
// that merely contains "orthographic" does not.
bool IsMethodWithoutParameters(const CString& strMethod)
{
    for (const TCHAR* pszMethod : kMethodsWithoutParameters) {
        if (strMethod.CompareNoCase(pszMethod) == 0)
            return true;
    }
    return false;
}

// Deletes every ", KEYWORD[ ... ]" clause; the clauses hold no nested brackets.
void RemoveClauses(CString& strText, const TCHAR* pszClause)
{
    // Each pass searches again from the start, because a deletion shifts everything behind it.
    // pszClause begins with the comma, so the separator goes too and the neighbouring elements
    // stay joined as the layout expects. The search is case-sensitive.
    for (int nStart = strText.Find(pszClause); nStart >= 0; nStart = strText.Find(pszClause)) {
        int nEnd = strText.Find(u']', nStart);
        if (nEnd < 0) {
            // An unclosed clause has no known end, so the rest of the text is dropped. This also
            // ends the loop, which would otherwise find the same clause forever.
            strText.Truncate(nStart);
            return;
        }
        strText.Delete(nStart, nEnd - nStart + 1);
    }
}

// The text strictly between two positions.
CString Between(const CString& strText, int nAfter, int nBefore)
{
    // Both delimiters are left out: positions 3 and 7 give the three characters 4, 5 and 6.
    return strText.Mid(nAfter + 1, nBefore - nAfter - 1);
}

// Quoted element names lose their first character after "[" and the last before the
// delimiter, whatever the quote character is.
CString ElementName(const CString& strText, int nOpen, int nDelimiter)
{
    // For "[" at 6 and the comma at 14 in DATUM["WGS84", this takes five characters from position
    // 8, which is WGS84 without its quotes.
    return strText.Mid(nOpen + 2, nDelimiter - nOpen - 3);
}

// One header element "KEYWORD[name,": checks the keyword between nPos and the "[", leaves
// nPos on the comma after the name.
bool ReadHeaderElement(const CString& strText, int& nPos, const TCHAR* pszKeyword, CString* pName)
{
    // nPos must stand on the comma before the keyword, because the text between it and the next
    // "[" is compared as a whole.
    int nOpen = strText.Find(u'[', nPos + 1);
    if (nOpen < 0 || Between(strText, nPos, nOpen).CompareNoCase(pszKeyword) != 0)
        return false;
    int nComma = strText.Find(u',', nOpen + 1);
    if (nComma < 0)
        return false;
    if (pName)
        *pName = ElementName(strText, nOpen, nComma);
    // Moved only on success; after a failure nPos still marks the element that did not fit.
    nPos = nComma;
    return true;
}

} // namespace

// Walks the text once with nPos, which rests on the delimiter before the next element. strWKT is a
// copy because clauses are cut out of it first. False means the layout did not fit, and the
// outputs may then be partly filled.
bool CProjection::BreakWKT(CString strWKT, CString& strProjCSName, CString& strGeoGCSName, CString& strProjectionName,
                           CString& strDatumName, double& dFalseEasting, double& dFalseNorthing,
                           double& dCentralMeridian, double& dScaleFactor, double& dLatitudeOfOrigin,
                           double& dStandardParallel1, double& dStandardParallel2, double& dAzimuth,
                           double& dUnitFactor)
{
    try {
        // A comma inside an axis-order name must not end the name.
        strWKT.Replace(u"(E,N)", u"(E.N)");
        // The names handed back keep the dot, so a system named with "(N,E)" is returned with
        // "(N.E)".
        strWKT.Replace(u"(N,E)", u"(N.E)");
        // These clauses must go before the walk. The fixed steps past "]" below count on closing
        // brackets standing directly side by side, and an AUTHORITY inside SPHEROID or DATUM would
        // put the position on the wrong character.
        RemoveClauses(strWKT, u",AUTHORITY[");
        RemoveClauses(strWKT, u",TOWGS84[");
        RemoveClauses(strWKT, u",EXTENSION[");

        // Defaults for parameters the text leaves out. A missing scale factor comes back as 0, not
        // 1, and cannot be told from a written 0; a missing unit gives the factor 1.
        strProjCSName = u"UNKNOWN";
        strGeoGCSName = u"UNKNOWN";
        strProjectionName = u"UNKNOWN";
        dFalseEasting = 0;
        dFalseNorthing = 0;
        dCentralMeridian = 0;
        dScaleFactor = 0;
        dLatitudeOfOrigin = 0;
        dStandardParallel1 = 0;
        dStandardParallel2 = 0;
        dUnitFactor = 1;

        int nOpen = strWKT.Find(u'[');
        if (nOpen < 0 || strWKT.Left(nOpen).CompareNoCase(u"projcs") != 0)
            return false;
        // Looking for the next keyword rather than the next comma lets the system name contain
        // commas. Only the all-upper and all-lower spellings are found this way; with another
        // casing the name ends at the first comma.
        int nPos = strWKT.Find(u",GEOGCS", nOpen + 1);
        if (nPos < 0)
            nPos = strWKT.Find(u",geogcs", nOpen + 1);
        if (nPos < 0)
            nPos = strWKT.Find(u',', nOpen + 1);
        if (nPos < 0)
            return false;
        strProjCSName = ElementName(strWKT, nOpen, nPos);

        if (!ReadHeaderElement(strWKT, nPos, u"geogcs", &strGeoGCSName) ||
            !ReadHeaderElement(strWKT, nPos, u"datum", &strDatumName) ||
            !ReadHeaderElement(strWKT, nPos, u"spheroid", nullptr))
            return false;

        // The spheroid's axis and inverse flattening, then the "]]" that close it and DATUM.
        nPos = strWKT.Find(u',', nPos + 1);
        if (nPos < 0)
            return false;
        int nClose = strWKT.Find(u']', nPos + 1);
        if (nClose < 0)
            return false;
        // In SPHEROID["S",6378137,298.25]],PRIMEM the first "]" is nClose and DATUM's is nClose +
        // 1, so nClose + 2 is the comma before PRIMEM.
        nPos = nClose + 2;

        // PRIMEM and the angular UNIT: name and value, neither kept.
        if (!ReadHeaderElement(strWKT, nPos, u"primem", nullptr) || (nClose = strWKT.Find(u']', nPos + 1)) < 0)
            return false;
        // PRIMEM closes only itself, so one step reaches the comma before UNIT.
        nPos = nClose + 1;
        if (!ReadHeaderElement(strWKT, nPos, u"unit", nullptr) || (nClose = strWKT.Find(u']', nPos + 1)) < 0)
            return false;
        nPos = nClose + 2; // past the "]" that closes GEOGCS

        nOpen = strWKT.Find(u'[', nPos + 1);
        if (nOpen < 0 || Between(strWKT, nPos, nOpen).CompareNoCase(u"projection") != 0)
            return false;
        nClose = strWKT.Find(u']', nOpen + 1);
        if (nClose < 0)
            return false;
        strProjectionName = ElementName(strWKT, nOpen, nClose);
        nPos = nClose + 1;
        // A success with the names filled and the numbers still at the defaults set above,
        // including the unit factor 1.
        if (IsMethodWithoutParameters(strProjectionName))
            return true;

        for (;;) {
            // Each pass reads one element after PROJECTION. Behind the last one only the bracket
            // that closes PROJCS is left, so no further "[" is the normal end.
            nOpen = strWKT.Find(u'[', nPos + 1);
            if (nOpen < 0)
                return true;
            CString strKeyword = Between(strWKT, nPos, nOpen);
            bool bParameter = strKeyword.CompareNoCase(u"parameter") == 0;
            bool bUnit = strKeyword.CompareNoCase(u"unit") == 0;
            if (!bParameter && !bUnit && strKeyword.CompareNoCase(u"axis") != 0) {
                // Any keyword besides PARAMETER, UNIT and AXIS is reported with its text, and the
                // read fails if the thread goes on.
                if (ReportFatalError(0, __FILE__, __LINE__, strKeyword))
                    ExitCurrentThread(-1);
                return false;
            }
            int nComma = strWKT.Find(u',', nOpen + 1);
            if (nComma < 0)
                return false;
            nClose = strWKT.Find(u']', nComma + 1);
            if (nClose < 0)
                return false;
            nPos = nClose + 1;
            // An AXIS is stepped over, but it still needs its comma and "]" to be accepted.
            if (!bParameter && !bUnit)
                continue;
            // PARAMETER["Central_Meridian",-117.0] gives -117. _wtof returns 0 for text that does
            // not start with a number, so a malformed value raises no error.
            double dValue = _wtof(Between(strWKT, nComma, nClose));
            if (bUnit) {
                // This is the linear unit: the angular one inside GEOGCS was consumed before
                // PROJECTION.
                dUnitFactor = dValue;
                continue;
            }
            // Names are matched without case, and unknown ones are ignored. Where two names share
            // a variable, such as central_meridian and longitude_of_center, the later one in the
            // text wins.
            CString strName = ElementName(strWKT, nOpen, nComma);
            if (strName.CompareNoCase(u"false_easting") == 0)
                dFalseEasting = dValue;
            else if (strName.CompareNoCase(u"false_northing") == 0)
                dFalseNorthing = dValue;
            else if (strName.CompareNoCase(u"central_meridian") == 0 ||
                     strName.CompareNoCase(u"longitude_of_center") == 0)
                dCentralMeridian = dValue;
            else if (strName.CompareNoCase(u"scale_factor") == 0)
                dScaleFactor = dValue;
            else if (strName.CompareNoCase(u"latitude_of_origin") == 0 ||
                     strName.CompareNoCase(u"latitude_of_center") == 0)
                dLatitudeOfOrigin = dValue;
            else if (strName.CompareNoCase(u"standard_parallel_1") == 0)
                dStandardParallel1 = dValue;
            else if (strName.CompareNoCase(u"standard_parallel_2") == 0)
                dStandardParallel2 = dValue;
            else if (strName.CompareNoCase(u"azimuth") == 0)
                dAzimuth = dValue;
        }
    } catch (CInternalErrorException*) {
        // Internal errors go on to the caller with the exception object intact, so it must not be
        // deleted here.
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CProjection::BreakWKT", e);
        // MFC exceptions are caught by pointer, and the handler that ends one has to delete it.
        e->Delete();
        return false;
    }
}
