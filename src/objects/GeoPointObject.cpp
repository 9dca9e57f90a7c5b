// What waypoints, geocaches, notes and photos share: the position, its columns and texts.
#include "objects/GeoPointObject.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Datum.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "projections/ProjectionEquirectangular.h"

#include <memory>

// Supplies what objects at one position have in common: column texts, projected coordinate
// numbers, the end of hover texts and the word search. GetStr splits the work: coordinate columns
// go through the default projection, the others are formatted from the object's own fields or
// measured from a reference point. The projection is fetched again for each text, so a change of
// the default format shows in the next one. The search runs on the text that GetStr gives.
CProjection* GetDefaultColumnProjection()
{
    // The source can only be read by exchanging it; columns are asked on the user-interface
    // thread, the only one that installs it.
    const DefaultProjectionSource source = SetDefaultProjectionSource(nullptr);
    // The source goes back before it is called, so it is in place again whatever that call does.
    SetDefaultProjectionSource(source);
    if (CProjection* pDefault = source ? source() : nullptr)
        return pDefault;
    // Without a default format the columns are in decimal degrees on WGS 84, made anew once
    // the datums it was made on are deleted (each application object has its own).
    static std::unique_ptr<CProjection> pFallback;
    static unsigned nFallbackGeneration = 0;
    if (!pFallback || nFallbackGeneration != GetDatumListGeneration()) {
        // The new object replaces and destroys the old one, so a fallback pointer from an earlier
        // call must not be kept beyond a change of the datum list.
        pFallback = std::make_unique<CProjectionEquirectangular>(GetDatumWGS84(), kLatLonStyleDD);
        nFallbackGeneration = GetDatumListGeneration();
    }
    return pFallback.get();
}

void FinishHoverText(CTerraDoc* pDoc, double dLatitude, double dLongitude, double dElevation, CString& strText)
{
    if (pDoc) {
        CString strFromActive;
        pDoc->GetFromActivePointText(strFromActive, dLatitude, dLongitude, dElevation);
        strText += strFromActive;
    }
    // The last two characters are cut without a look at them, so the text must end in CR LF by
    // now: "Camp" with its CR LF has 6 characters and is cut back to 4.
    if (strText.GetLength() < 2)
        strText.Empty();
    else
        strText.Truncate(strText.GetLength() - 2);
}

void FormatCoordinateColumn(CString& strText, double dLatitude, double dLongitude, int nColumn, bool bWithUnits)
{
    if (nColumn == COLUMN_COORDINATES)
        GetDefaultColumnProjection()->FormatXY(strText, dLatitude, dLongitude, bWithUnits, -1);
    else
        GetDefaultColumnProjection()->FormatXYEx(strText, dLatitude, dLongitude, bWithUnits, nColumn, -1);
}

double GetProjectedCoordinate(double dLatitude, double dLongitude, int nColumn)
{
    double x = 0.0, y = 0.0;
    if (GetDefaultColumnProjection()->FromLatLonCode(dLatitude, dLongitude, x, y) != 0)
        return kNoValue;
    // A column not named here yields y, even 23 or 28, so IsProjectedCoordinateColumn has to be
    // asked first.
    const bool bFirst = nColumn == COLUMN_LONGITUDE || nColumn == COLUMN_EASTING || nColumn == COLUMN_X;
    return bFirst ? x : y;
}

bool IsCoordinateColumn(int nColumn)
{
    return nColumn >= COLUMN_COORDINATES && nColumn <= COLUMN_Y;
}

bool IsProjectedCoordinateColumn(int nColumn)
{
    return IsCoordinateColumn(nColumn) && nColumn != COLUMN_COORDINATES && nColumn != COLUMN_ZONE;
}

CGeoPointObject::CGeoPointObject(double dLatitude, double dLongitude, float fElevation)
    : CGeoObject(), CGeoPoint3d(dLatitude, dLongitude, fElevation)
{}

CGeoPointObject::CGeoPointObject(const CGeoPointObject& source) : CGeoObject(source), CGeoPoint3d(source) {}

void CGeoPointObject::CopyFrom(const CGeoPointObject* pSource, bool bKeepIdentity)
{
    if (pSource == this)
        return;
    CGeoObject::CopyFrom(pSource, bKeepIdentity);
    // Without a source the position stays as it is; only the base part is handed the null.
    if (pSource)
        CGeoPoint3d::CopyFrom(*pSource);
}

void CGeoPointObject::GetStr(CTerraDoc*, int nColumn, CString& strText, double dRefLat, double dRefLon,
                             bool bWithUnits) const
{
    strText.Empty();
    if (IsCoordinateColumn(nColumn)) {
        FormatCoordinateColumn(strText, m_dLatitude, m_dLongitude, nColumn, bWithUnits);
        return;
    }
    switch (nColumn) {
    case COLUMN_LABEL:
        strText = m_strLabel;
        break;
    case COLUMN_TYPE:
        strText = m_strType;
        break;
    case COLUMN_ELEVATION:
        // A missing elevation leaves the text empty, as it was cleared above; a missing modified
        // time does the same.
        if (!IsNoValue(m_fElevation))
            FormatElevation(strText, m_fElevation, bWithUnits, -1);
        break;
    case COLUMN_MODIFIED:
        if (!IsNoValue(m_dModifiedTime))
            FormatDateTime(strText, m_dModifiedTime, 0, false, true, 0);
        break;
    case COLUMN_DISTANCE_TO_ACTIVE_POINT:
        // GetDistanceFrom answers -1 for this reference, which must not be formatted as if it were
        // a distance.
        if (dRefLat == 0.0 && dRefLon == 0.0)
            FormatNotAvailable(strText, 0.0, bWithUnits);
        else
            FormatDistance(strText, GetDistanceFrom(dRefLat, dRefLon), bWithUnits, -1);
        break;
    case COLUMN_BEARING:
        if (dRefLat == 0.0 && dRefLon == 0.0)
            FormatNotAvailable(strText, 0.0, bWithUnits);
        else
            FormatBearing(strText, GetBearingFrom(dRefLat, dRefLon), bWithUnits, GetUnitsPreference(_T("Magnetic")),
                          -1);
        break;
    default:
        // A kind with more columns must handle them before it calls this method, as CNote does
        // with its rotation.
        AfxThrowNotSupportedException();
    }
}

bool CGeoPointObject::QuickFindMatch(CTerraDoc* pDoc, int nColumn, const CString& strFind, double dRefLat,
                                     double dRefLon) const
{
    if (nColumn == COLUMN_NONE && ReportAssertion(nColumn, COLUMN_NONE, kGeoSourceFile, 134))
        ExitCurrentThread(-1);
    CString strText;
    // GetStr is virtual, so columns that a kind adds are searched too. Units are switched on for
    // the searched text.
    GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, true);
    return ContainsWord(strText, strFind);
}
