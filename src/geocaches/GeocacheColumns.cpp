// The list-column values that a geocache answers itself.
#include "geocaches/GeocacheColumns.h"

#include "geocaches/Geocache.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "styles/SymbolRegistry.h"

#include <algorithm>
#include <cmath>

namespace {
// A count column is empty rather than "0".
void FormatCount(CString& strText, INT_PTR nCount)
{
    // Zero leaves strText as it is, so the caller must have emptied it first, as GetStr does. The
    // cast matches %d, because INT_PTR is 64 bits wide in a 64-bit build.
    if (nCount != 0)
        strText.Format(_T("%d"), static_cast<int>(nCount));
}

// The code of a typed rating; a number off the star scale leaves the code as it was.
int ParseRatingCode(const CString& strText, int nCode)
{
    // Parsing works on a copy, so the caller's text stays unchanged whatever the parser does with
    // its argument.
    CString strValue = strText;
    const double dValue = ParseLocaleDouble(strValue);
    return CGeocache::IsRating(dValue) ? CGeocache::RatingToCode(dValue) : nCode;
}
} // namespace

// Answers the geocache columns from the object's own fields and hands any other column to
// CWaypoint. GetDouble gives the numeric side of some of the same columns, so a change to one of
// these usually needs a look at the other.
void CGeocache::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                       bool bDisplay) const
{
    // Clearing first matters because several cases may write nothing: a zero count, a rating of 0,
    // an unset to-do flag or a puzzle state other than 1 and 2. The log case appends and would
    // otherwise add to old text.
    strText.Empty();
    switch (nColumn) {
    case COLUMN_GEOCACHE_ID:
        strText = GetCacheCode();
        break;
    case COLUMN_GEOCACHE_NAME:
        strText = m_strName;
        break;
    case COLUMN_GEOCACHE_TRAVEL_BUGS:
        FormatCount(strText, m_travelBugs.GetCount());
        break;
    case COLUMN_GEOCACHE_LOGS: {
        // Adds one symbol per log from the head of the list and stops at the history length or at
        // the end of a shorter list. GetNext returns the current log and moves pos on, and pos
        // becomes null after the last one.
        POSITION pos = m_logs.GetHeadPosition();
        for (int i = 0; i < kGeocacheLogHistoryLength && pos != nullptr; i++)
            strText += m_logs.GetNext(pos)->GetLogTypeSymbol();
        break;
    }
    case COLUMN_GEOCACHE_LOG_COUNT:
        FormatCount(strText, m_logs.GetCount());
        break;
    case COLUMN_GEOCACHE_PLACED_BY:
        strText = m_strPlacedBy;
        break;
    case COLUMN_GEOCACHE_PLACED:
        FormatDate(strText, m_dCreatedTime);
        break;
    case COLUMN_GEOCACHE_POCKET_QUERY_DATE:
        FormatDate(strText, m_dLastPocketQueryDate);
        break;
    case COLUMN_GEOCACHE_STATUS:
        strText = GetStatusName(m_nStatus);
        break;
    case COLUMN_GEOCACHE_LAST_ACTION:
        strText = GetLastActionName(m_nLastAction);
        break;
    case COLUMN_GEOCACHE_FOUND_DATE:
        FormatDate(strText, m_dFoundDate);
        break;
    case COLUMN_GEOCACHE_DNF_DATE:
        FormatDate(strText, m_dDNFDate);
        break;
    case COLUMN_GEOCACHE_OWNER:
        strText = m_owner.m_strName;
        break;
    case COLUMN_GEOCACHE_TYPE:
        strText = GetCacheTypeName(m_nCacheType);
        break;
    case COLUMN_GEOCACHE_CONTAINER:
        strText = GetContainerName(m_nContainer);
        break;
    case COLUMN_GEOCACHE_COUNTRY:
        strText = m_strCacheCountry;
        break;
    case COLUMN_GEOCACHE_STATE:
        strText = m_strCacheState;
        break;
    case COLUMN_GEOCACHE_LOCATION:
        strText = m_strNearestLocation;
        break;
    case COLUMN_GEOCACHE_SHORT_DESCRIPTION:
        // The plain copy is for showing; without bDisplay the caller gets the stored description,
        // which may be HTML and is the form that SetStr takes.
        strText = bDisplay ? m_strShortDescriptionPlain : m_strShortDescription;
        break;
    case COLUMN_GEOCACHE_LONG_DESCRIPTION:
        strText = bDisplay ? m_strLongDescriptionPlain : m_strLongDescription;
        break;
    case COLUMN_GEOCACHE_HINT:
        strText = m_strHint;
        break;
    case COLUMN_GEOCACHE_DIFFICULTY:
        FormatGeocacheRating(strText, m_nDifficulty);
        break;
    case COLUMN_GEOCACHE_TERRAIN:
        // Terrain has its own formatter here, while the GPX writer formats both ratings with
        // FormatGeocacheRating.
        FormatGeocacheTerrainRating(strText, m_nTerrain);
        break;
    case COLUMN_GEOCACHE_RATING:
        // A rating of 0 means none was given, so the column stays blank; the GPX writer leaves it
        // out by the same test.
        if (m_nRating != 0)
            strText.Format(_T("%d"), m_nRating);
        break;
    case COLUMN_GEOCACHE_TODO:
        if (m_bToDo)
            strText = _T("To Do");
        break;
    case COLUMN_GEOCACHE_PUZZLE:
        if (m_nPuzzleState == 1)
            strText = _T("Puzzle");
        else if (m_nPuzzleState == 2)
            strText = _T("Solved");
        break;
    case COLUMN_GEOCACHE_NOTES:
        strText = m_strNotes;
        break;
    default:
        CWaypoint::GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bDisplay);
        break;
    }
}

// Gives numbers where text would compare wrongly, for example a count of 10 against 9. Status and
// last action come back as their codes, not their names, and an empty count is 0 here although
// GetStr shows it blank.
double CGeocache::GetDouble(int nColumn) const
{
    switch (nColumn) {
    case COLUMN_GEOCACHE_TRAVEL_BUGS:
        return static_cast<double>(m_travelBugs.GetCount());
    case COLUMN_GEOCACHE_LOG_COUNT:
        return static_cast<double>(m_logs.GetCount());
    case COLUMN_GEOCACHE_PLACED:
        return m_dCreatedTime;
    case COLUMN_GEOCACHE_POCKET_QUERY_DATE:
        return m_dLastPocketQueryDate;
    case COLUMN_GEOCACHE_STATUS:
        return m_nStatus;
    case COLUMN_GEOCACHE_LAST_ACTION:
        return m_nLastAction;
    case COLUMN_GEOCACHE_FOUND_DATE:
        return m_dFoundDate;
    case COLUMN_GEOCACHE_DNF_DATE:
        return m_dDNFDate;
    case COLUMN_GEOCACHE_DIFFICULTY:
        // The stored code is turned back into stars, the reverse of RatingToCode in
        // ParseRatingCode.
        return CodeToRating(m_nDifficulty);
    case COLUMN_GEOCACHE_TERRAIN:
        return CodeToRating(m_nTerrain);
    default:
        return CWaypoint::GetDouble(nColumn);
    }
}

// Name, comment and symbol come from the geocache's GPS fields and symbol index; the other columns
// are the same as in GetStr.
void CGeocache::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon, bool bDisplay)
{
    strText.Empty();
    switch (nColumn) {
    case COLUMN_NAME:
        strText = m_strGPSName;
        break;
    case COLUMN_COMMENT:
        strText = m_strGPSComment;
        break;
    case COLUMN_SYMBOL:
        // Without a registry the text stays empty, as cleared above.
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            pRegistry->GetSymbolName(GetSymbolIndex(pDoc, true), strText);
        break;
    default:
        GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bDisplay);
        break;
    }
}

// Stores typed text by column and then marks the object modified. That last step runs for every
// column, even when a rating was off the scale and the old code was kept.
void CGeocache::SetStr(CTerraDoc* pDoc, int nToken, int nColumn, const CString& strText)
{
    switch (nColumn) {
    case COLUMN_GEOCACHE_ID:
        m_nCacheId = GeocacheCodeToId(strText);
        break;
    case COLUMN_GEOCACHE_NAME:
        m_strName = strText;
        break;
    case COLUMN_GEOCACHE_PLACED_BY:
        m_strPlacedBy = strText;
        break;
    case COLUMN_GEOCACHE_STATUS:
        SetStatusFromText(pDoc, nToken, strText);
        break;
    case COLUMN_GEOCACHE_OWNER:
        // A typed owner is no longer the account the file named.
        m_owner.m_strName = strText;
        // The GPX writer puts this number in the owner's id attribute, so it must change together
        // with the name.
        m_owner.m_nId = -1;
        break;
    case COLUMN_GEOCACHE_TYPE:
        SetCacheTypeFromText(strText, pDoc, nToken);
        break;
    case COLUMN_GEOCACHE_CONTAINER:
        SetContainerFromText(strText, pDoc, nToken);
        break;
    case COLUMN_GEOCACHE_COUNTRY:
        m_strCacheCountry = strText;
        break;
    case COLUMN_GEOCACHE_STATE:
        m_strCacheState = strText;
        break;
    case COLUMN_GEOCACHE_LOCATION:
        m_strNearestLocation = strText;
        break;
    case COLUMN_GEOCACHE_SHORT_DESCRIPTION:
        m_strShortDescription = strText;
        // GetStr and GetHoverText show the plain copies, which would keep the old wording if they
        // were not rebuilt after the assignment.
        UpdatePlainDescriptions();
        break;
    case COLUMN_GEOCACHE_LONG_DESCRIPTION:
        m_strLongDescription = strText;
        UpdatePlainDescriptions();
        break;
    case COLUMN_GEOCACHE_HINT:
        SetHint(pDoc, nToken, strText);
        break;
    case COLUMN_GEOCACHE_DIFFICULTY:
        // The present code is passed as the fallback, so a number that is no valid rating changes
        // nothing.
        m_nDifficulty = ParseRatingCode(strText, m_nDifficulty);
        break;
    case COLUMN_GEOCACHE_TERRAIN:
        m_nTerrain = ParseRatingCode(strText, m_nTerrain);
        break;
    case COLUMN_GEOCACHE_NOTES:
        m_strNotes = strText;
        break;
    default:
        CWaypoint::SetStr(pDoc, nToken, nColumn, strText);
        break;
    }
    SetModified(pDoc, nToken);
}

bool CGeocache::IsColumnEditable(int nColumn)
{
    switch (nColumn) {
    case COLUMN_GEOCACHE_ID:
    case COLUMN_GEOCACHE_NAME:
    case COLUMN_GEOCACHE_PLACED_BY:
    case COLUMN_GEOCACHE_NOTES:
        return true;
    default:
        // This test relies on the order of the column constants: a column inserted between owner
        // and terrain becomes editable at once and then needs its own case in SetStr.
        if (nColumn >= COLUMN_GEOCACHE_OWNER && nColumn <= COLUMN_GEOCACHE_TERRAIN)
            return true;
        return CWaypoint::IsColumnEditable(nColumn);
    }
}

// Lines are appended, not assigned, so strText must come in empty for the final trim to remove
// just a line end. Mode 2 puts the name and nearest location before the short description.
void CGeocache::GetHoverText(CTerraDoc* /*pDoc*/, int nMode, CString& strText) const
{
    if (nMode == 2) {
        if (!m_strName.IsEmpty())
            strText += m_strName + _T("\r\n");
        if (!m_strNearestLocation.IsEmpty())
            strText += m_strNearestLocation + _T("\r\n");
    }
    if (!m_strShortDescriptionPlain.IsEmpty())
        strText += m_strShortDescriptionPlain + _T("\r\n");
    // Drops the last line break: "Oak" plus its break has length 5, and Left(3) gives "Oak". With
    // no lines the length is 0, and max turns -2 into 0.
    strText = strText.Left(std::max(0, strText.GetLength() - 2));
}

// Builds a number whose decimal digits are the action ranks, the log at the head in the highest
// place, so that comparing keys compares histories from the head on. With five places, ranks 1 and
// 2 give 10000 + 2000, and the three unused places add 555, making 12555.
double CGeocache::GetLogHistoryKey() const
{
    double dKey = 0.0;
    int nPlace = kGeocacheLogHistoryLength - 1;
    POSITION pos = m_logs.GetHeadPosition();
    while (pos != nullptr) {
        const int nRank = m_logs.GetNext(pos)->GetActionRank();
        if (nRank == 0) {
            // A rank of 0 uses up no place: it adds a flat 4, and the next log takes the digit
            // instead. The walk therefore goes through the whole list, even after the places have
            // run out.
            dKey += 4.0;
            continue;
        }
        // Past the fifth digit a rank would only add a fraction, whose integer part is 0.
        if (nPlace >= 0)
            dKey += nRank * std::pow(10.0, nPlace);
        nPlace--;
    }
    // Each place without a log counts as rank 5, so a geocache with no logs gets 55555 when there
    // are five places.
    for (; nPlace >= 0; nPlace--)
        dKey += 5.0 * std::pow(10.0, nPlace);
    return dKey;
}
