// A waypoint: a named point of the document and the routes that pass through it.
#include "objects/Waypoint.h"

#include "afx/AfxFixedAlloc.h"
#include "document/Sort.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/SunTimes.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "lists/EditDialogs.h"
#include "objects/Route.h"
#include "objects/WaypointGPX.h"
#include "photos/Photo.h"
#include "receivers/GPS.h"
#include "shell/ShellServices.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <algorithm>

namespace {
// Holds a waypoint's descriptive fields, symbol, label place and links, and the ids of the routes
// and photos tied to it. Columns are read and edited as text or numbers, while the setters change
// single values. A setter stores the value, checks that a command's change was recorded for undo,
// then tells the document; a command hint of 0 skips that notice. Moving the waypoint also updates
// its routes and photos through the document. Route and photo ids live in a block made on first
// need, and GPX output goes to a writer installed from outside.
const char kWaypointSourceFile[] = "src\\core\\Waypoint";
constexpr UINT IDD_EDIT_WAYPOINT = 3280;
constexpr UINT IDS_EDIT_WAYPOINT = 1260;

CWaypointGPXWriter* g_pWaypointGPXWriter = nullptr;

// Reports a value outside the range from -dLimit to dLimit and does not change it; the limits
// themselves pass. Values are cut to whole numbers for the report, and the upper bound uses the
// next line number: 95.7 against 90 with nLine 2223 reports 95 and 90 at 2224.
void CheckRange(double dValue, double dLimit, UINT nLine)
{
    if (dValue < -dLimit &&
        ReportAssertion(static_cast<int>(dValue), static_cast<int>(-dLimit), kWaypointSourceFile, nLine))
        ExitCurrentThread(-1);
    if (dValue > dLimit &&
        ReportAssertion(static_cast<int>(dValue), static_cast<int>(dLimit), kWaypointSourceFile, nLine + 1))
        ExitCurrentThread(-1);
}

// Takes out one entry only, so an id listed twice stays listed once. The result tells the caller
// whether there is a change to announce.
bool RemoveFirst(std::vector<int64_t>& ids, int64_t nId)
{
    auto it = std::find(ids.begin(), ids.end(), nId);
    if (it == ids.end())
        return false;
    ids.erase(it);
    return true;
}

// Joining A and then B gives "A; B". The separator depends on the text so far, so an empty part
// after A still adds one.
void AppendJoined(CString& strText, const CString& strPart)
{
    if (!strText.IsEmpty())
        strText += _T("; ");
    strText += strPart;
}
} // namespace

// Returns the writer that was installed before, so that a caller can put it back. Null removes the
// writer, and the GPX methods then fail with an error text.
CWaypointGPXWriter* SetWaypointGPXWriter(CWaypointGPXWriter* pWriter)
{
    CWaypointGPXWriter* pPrevious = g_pWaypointGPXWriter;
    g_pWaypointGPXWriter = pWriter;
    return pPrevious;
}

CWaypointGPXWriter* GetWaypointGPXWriter()
{
    return g_pWaypointGPXWriter;
}

// The created time has to be set before the comment goes through SetStr, which tests it. The null
// document and hint 0 keep that call from sending a notice or demanding an undo record.
CWaypoint::CWaypoint(double dLatitude, double dLongitude, float fElevation, double dCreatedTime, int32_t nSymbolIndex,
                     const CString& strType, const CString& strLabel, const CString& strDescription,
                     const CString& strGPSName, const CString& strComment)
    : CGeoPointObject(dLatitude, dLongitude, fElevation), m_strDescription(strDescription), m_strGPSName(strGPSName),
      m_dCreatedTime(dCreatedTime), m_dProximity(kNoValue), m_dTemperature(kNoValue), m_dDepth(kNoValue),
      m_nSymbolIndex(nSymbolIndex), m_nLabelAlignment(kWaypointDefaultAlignment),
      m_nDisplayOnGPS(DISPLAY_SYMBOL_AND_NAME), m_dLabelLatitude(0.0), m_dLabelLongitude(0.0)
{
    m_nImportance = 3;
    m_strLabel = strLabel;
    m_strType = strType;
    // Through the column setter, so that a comment that reads as a date gives a waypoint
    // without a created time one.
    SetStr(nullptr, 0, COLUMN_COMMENT, strComment);
}

// Starts with unset values and leaves the copying to CopyFrom, which also brings over links and
// references.
CWaypoint::CWaypoint(const CWaypoint& source)
    : CGeoPointObject(source), m_dCreatedTime(kNoValue), m_dProximity(kNoValue), m_dTemperature(kNoValue),
      m_dDepth(kNoValue), m_nSymbolIndex(-1), m_nLabelAlignment(kWaypointDefaultAlignment),
      m_nDisplayOnGPS(DISPLAY_SYMBOL_AND_NAME), m_dLabelLatitude(0.0), m_dLabelLongitude(0.0)
{
    CopyFrom(&source, false);
}

CWaypoint::~CWaypoint()
{
    CWebLink::DeleteAll(m_links);
}

namespace {

// Never destroyed: waypoints may still be freed while the process ends.
CFixedAlloc& WaypointPool()
{
    static auto* pPool = new CFixedAlloc(sizeof(CWaypoint), alignof(CWaypoint));
    return *pPool;
}

} // namespace

// Memory from this pool has to go back through the matching operator delete, not to the general
// heap.
void* CWaypoint::operator new(size_t nSize)
{
    return AfxFixedNew<CWaypoint>(WaypointPool(), nSize);
}

void CWaypoint::operator delete(void* p, size_t nSize) noexcept
{
    AfxFixedDelete<CWaypoint>(WaypointPool(), p, nSize);
}

// Counts waypoints made with new; one on the stack or inside another object does not pass through
// the pool.
size_t CWaypoint::GetLiveCount()
{
    return WaypointPool().GetLiveCount();
}

CFixedAlloc& CWaypoint::References::Pool()
{
    static auto* pPool = new CFixedAlloc(sizeof(References), alignof(References));
    return *pPool;
}

void* CWaypoint::References::operator new(size_t nSize)
{
    return AfxFixedNew<References>(Pool(), nSize);
}

void CWaypoint::References::operator delete(void* p, size_t nSize) noexcept
{
    AfxFixedDelete<References>(Pool(), p, nSize);
}

// Waypoints without a block share one empty block, so reading gives them none of their own. A
// reference obtained here is outdated once ChangeReferences makes the waypoint's own block.
const CWaypoint::References& CWaypoint::ReadReferences() const
{
    static const References kNone;
    return m_pReferences ? *m_pReferences : kNone;
}

CWaypoint::References& CWaypoint::ChangeReferences()
{
    if (!m_pReferences)
        m_pReferences = std::make_unique<References>();
    return *m_pReferences;
}

// Once made, the block stays, emptied rather than freed: a caller may be walking its lists.
void CWaypoint::CopyReferences(const CWaypoint& source)
{
    // Assigns into a block that is already there, so its address does not change.
    if (source.m_pReferences)
        ChangeReferences() = *source.m_pReferences;
    else if (m_pReferences) {
        m_pReferences->routes.clear();
        m_pReferences->photos.clear();
    }
}

void CWaypoint::SetRouteReferences(const std::vector<int64_t>& references)
{
    // An empty list is worth storing only when there is a block to empty; otherwise none is made.
    if (!references.empty() || m_pReferences)
        ChangeReferences().routes = references;
}

void CWaypoint::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    if (pDoc && nCommandHint != 0)
        pDoc->WaypointsChanged(this, nCommandHint);
}

// Has to come before the change, while the old state can still be recorded. A non-zero undo mark
// stands for a record already made, so no second one follows.
void CWaypoint::UndoPointModify(CTerraDoc* pDoc, int nCommandHint)
{
    if (pDoc && nCommandHint != 0 && m_nUndoMark == 0)
        pDoc->UndoPointModifyWaypoint(2216, this, nCommandHint);
}

CString CWaypoint::GetLongName() const
{
    return m_strLabel;
}

// Clearing first drops keys the source lacks. It would lose everything if the source were this
// waypoint, so CopyFrom and UpdateFromNewer both return early in that case.
void CWaypoint::CopyAttributes(const CWaypoint& source)
{
    m_attributes.RemoveAll();
    POSITION pos = source.m_attributes.GetStartPosition();
    while (pos) {
        CString strKey, strValue;
        source.m_attributes.GetNextAssoc(pos, strKey, strValue);
        m_attributes.SetAt(strKey, strValue);
    }
}

// The part that CopyFrom and UpdateFromNewer share. Label, type, position, elevation, importance
// and modified time are left to the callers, as are links and references, which the two treat
// differently.
void CWaypoint::CopyDetails(const CWaypoint& source)
{
    m_strDescription = source.m_strDescription;
    m_strGPSName = source.m_strGPSName;
    m_strGPSComment = source.m_strGPSComment;
    m_dCreatedTime = source.m_dCreatedTime;
    m_dProximity = source.m_dProximity;
    m_dTemperature = source.m_dTemperature;
    m_dDepth = source.m_dDepth;
    m_strAddress = source.m_strAddress;
    m_strCity = source.m_strCity;
    m_strState = source.m_strState;
    m_strCountry = source.m_strCountry;
    m_strPostalCode = source.m_strPostalCode;
    m_strPhoneNumber = source.m_strPhoneNumber;
    m_nLabelAlignment = source.m_nLabelAlignment;
    m_nDisplayOnGPS = source.m_nDisplayOnGPS;
    // Index and pending name go together: an index of -1 with a name means a symbol still to be
    // looked up, and the index alone would lose it.
    m_nSymbolIndex = source.m_nSymbolIndex;
    m_strPendingSymbolName = source.m_strPendingSymbolName;
    m_dLabelLatitude = source.m_dLabelLatitude;
    m_dLabelLongitude = source.m_dLabelLongitude;
    CopyAttributes(source);
}

// A null source still reaches the base class, but leaves the details, links and references here as
// they are.
void CWaypoint::CopyFrom(const CWaypoint* pSource, bool bKeepIdentity)
{
    if (pSource == this)
        return;
    CGeoPointObject::CopyFrom(pSource, bKeepIdentity);
    if (!pSource)
        return;
    CopyDetails(*pSource);
    CopyReferences(*pSource);
    CWebLink::CopyAll(m_links, pSource->m_links);
}

// Takes over the values of a newer copy and returns true only when it did. The waypoint keeps its
// own routes, merges the links and adds the source's photo ids behind its own.
bool CWaypoint::UpdateFromNewer(const CWaypoint* pSource, CTerraDoc* pDoc, int nCommandHint)
{
    if (pSource == this) {
        if (ReportAssertion(0, 0, kWaypointSourceFile, 139))
            ExitCurrentThread(-1);
        return false;
    }
    if (!pSource)
        return false;
    if (!IsGreaterOrUnset(pSource->m_dModifiedTime, m_dModifiedTime))
        return false;
    // Done before the first assignment, or Undo would bring back the new values.
    if (m_nUndoMark == 0 && pDoc && nCommandHint != 0)
        pDoc->UndoPointModifyWaypoint(147, this, nCommandHint);
    m_strLabel = pSource->GetLongName();
    m_strType = pSource->m_strType;
    m_dLatitude = pSource->m_dLatitude;
    m_dLongitude = pSource->m_dLongitude;
    m_fElevation = pSource->m_fElevation;
    m_dModifiedTime = pSource->m_dModifiedTime;
    m_nImportance = pSource->m_nImportance;
    CopyDetails(*pSource);
    CWebLink::MergeLinks(m_links, pSource->m_links);
    if (const std::vector<int64_t>& photos = pSource->GetPhotoReferences(); !photos.empty())
        ChangePhotoReferences().insert(ChangePhotoReferences().end(), photos.begin(), photos.end());
    CheckRecorded(nCommandHint, kWaypointSourceFile, 203);
    SetModified(pDoc, nCommandHint);
    return true;
}

// Prefers the stored GPS name, then the long name converted by the current GPS, then an empty
// text. dwStep notes the last place reached, for the report if a call throws; the exception goes
// no further, so strText may then still hold its old content.
void CWaypoint::GetWaypointStr(CString& strText) const
{
    DWORD dwStep = 570;
    try {
        dwStep = 573;
        if (!m_strGPSName.IsEmpty()) {
            dwStep = 576;
            strText = m_strGPSName;
            return;
        }
        dwStep = 581;
        if (CGPS* pGPS = GetCurrentGPS()) {
            dwStep = 585;
            pGPS->ConvertWaypointName(strText, GetLongName());
            return;
        }
        dwStep = 590;
        strText.Empty();
    } catch (CException* e) {
        ReportExceptionA(dwStep, kWaypointSourceFile, 596, "CWaypoint::GetWaypointStr", e);
        e->Delete();
    }
}

// The same order as in GetWaypointStr, but the substitute is converted from the description, not
// the label.
void CWaypoint::GetGPSComment(CString& strText) const
{
    if (!m_strGPSComment.IsEmpty())
        strText = m_strGPSComment;
    else if (CGPS* pGPS = GetCurrentGPS())
        pGPS->ConvertComment(strText, m_strDescription);
    else
        strText.Empty();
}

// Gives the display text of a column. Unset numbers give an empty text instead of a formatted
// kNoValue, and columns not handled here go to the base class. An exception is reported with the
// column number and goes no further, so strText may hold only part of the text.
void CWaypoint::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                       bool bWithUnits) const
{
    strText.Empty();
    try {
        switch (nColumn) {
        case COLUMN_LABEL:
            strText = GetLongName();
            break;
        case COLUMN_DESCRIPTION:
            strText = m_strDescription;
            break;
        case COLUMN_NAME:
            GetWaypointStr(strText);
            break;
        case COLUMN_TEMPERATURE:
            if (!IsNoValue(m_dTemperature))
                FormatTemperature(strText, m_dTemperature, bWithUnits);
            break;
        case COLUMN_DEPTH:
            if (!IsNoValue(m_dDepth))
                FormatDepth(strText, m_dDepth, bWithUnits, -1);
            break;
        case COLUMN_CREATED:
            if (!IsNoValue(m_dCreatedTime))
                FormatDateTime(strText, m_dCreatedTime, 0, false, true, 0);
            break;
        case COLUMN_URL:
            // The first link: the one that editing the column changes.
            if (!m_links.IsEmpty())
                m_links.GetHead()->GetRelativeHref(strText, CString(), CString());
            break;
        case COLUMN_SYMBOL:
            // GetSymbolName is not const because it may look up a pending symbol name and store
            // the index.
            const_cast<CWaypoint*>(this)->GetSymbolName(pDoc, strText);
            break;
        case COLUMN_COMMENT:
            GetGPSComment(strText);
            break;
        case COLUMN_PROXIMITY:
            if (!IsNoValue(m_dProximity))
                FormatDistance(strText, m_dProximity, bWithUnits, -1);
            break;
        case COLUMN_SUNRISE:
            FormatDateTime(strText, GetSunrise(), 0, false, true, 0);
            break;
        case COLUMN_SUNSET:
            FormatDateTime(strText, GetSunset(), 0, false, true, 0);
            break;
        case COLUMN_IMPORTANCE:
            CStringUtils::Format(strText, _T("%d"), static_cast<int>(m_nImportance));
            break;
        case COLUMN_ROUTES:
            // A question mark stands for an id the document does not find, or for any id when
            // there is no document: a route named Coast followed by a lost one reads "Coast; ?".
            for (int64_t nId : GetRouteReferences()) {
                CString strRoute = _T("?");
                if (CRoute* pRoute = pDoc ? pDoc->RouteGetById(nId) : nullptr)
                    pRoute->GetIdentifierText(strRoute, -1);
                AppendJoined(strText, strRoute);
            }
            break;
        case COLUMN_PHOTOS:
            for (int64_t nId : GetPhotoReferences()) {
                CString strPhoto = _T("?");
                if (CPhoto* pPhoto = pDoc ? pDoc->PhotoGetById(nId) : nullptr)
                    pPhoto->GetStr(pDoc, COLUMN_PHOTO_TITLE, strPhoto, 0.0, 0.0, true);
                AppendJoined(strText, strPhoto);
            }
            break;
        case COLUMN_ADDRESS:
            strText = m_strAddress;
            break;
        case COLUMN_CITY:
            strText = m_strCity;
            break;
        case COLUMN_STATE:
            strText = m_strState;
            break;
        case COLUMN_COUNTRY:
            strText = m_strCountry;
            break;
        case COLUMN_POSTAL_CODE:
            strText = m_strPostalCode;
            break;
        case COLUMN_PHONE_NUMBER:
            strText = m_strPhoneNumber;
            break;
        case COLUMN_DISPLAY_ON_GPS:
            // These texts are what SetStr recognises, there without regard to case; a value
            // outside the three leaves the text empty.
            if (m_nDisplayOnGPS == DISPLAY_SYMBOL_ONLY)
                strText = _T("Symbol Only");
            else if (m_nDisplayOnGPS == DISPLAY_SYMBOL_AND_NAME)
                strText = _T("Symbol + Name");
            else if (m_nDisplayOnGPS == DISPLAY_SYMBOL_AND_COMMENT)
                strText = _T("Symbol + Comment");
            break;
        default:
            CGeoPointObject::GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
        }
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while getting data for waypoint column %d."), nColumn);
        ReportException(nColumn, kWaypointSourceFile, 507, strMessage, e);
        e->Delete();
    }
}

// Hands out the stored values unformatted, so an unset temperature, depth, proximity or created
// time comes back as kNoValue where GetStr gives an empty text.
double CWaypoint::GetDouble(int nColumn) const
{
    if (IsProjectedCoordinateColumn(nColumn))
        return GetProjectedCoordinate(m_dLatitude, m_dLongitude, nColumn);
    switch (nColumn) {
    case COLUMN_ELEVATION:
        return m_fElevation;
    case COLUMN_TEMPERATURE:
        return m_dTemperature;
    case COLUMN_DEPTH:
        return m_dDepth;
    case COLUMN_CREATED:
        return m_dCreatedTime;
    case COLUMN_MODIFIED:
        return m_dModifiedTime;
    case COLUMN_PROXIMITY:
        return m_dProximity;
    case COLUMN_SUNRISE:
        return GetSunrise();
    case COLUMN_SUNSET:
        return GetSunset();
    default:
        AfxThrowNotSupportedException();
    }
}

double CWaypoint::GetSunrise() const
{
    double dTime = 0.0;
    return GetSunriseSunset(m_dLatitude, m_dLongitude, nullptr, SUN_EVENT_SUNRISE, dTime) ? dTime : 0.0;
}

double CWaypoint::GetSunset() const
{
    double dTime = 0.0;
    return GetSunriseSunset(m_dLatitude, m_dLongitude, nullptr, SUN_EVENT_SUNSET, dTime) ? dTime : 0.0;
}

// Gives what the waypoint itself stores in the columns where GetStr would fill in a substitute:
// GPS name, comment and symbol. An unset one stays empty here. Other columns read as in GetStr.
void CWaypoint::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                          bool bWithUnits)
{
    strText.Empty();
    if (nColumn == COLUMN_NONE && ReportAssertion(nColumn, COLUMN_NONE, kWaypointSourceFile, 514))
        ExitCurrentThread(-1);
    switch (nColumn) {
    case COLUMN_NAME:
        strText = m_strGPSName;
        break;
    case COLUMN_SYMBOL: {
        // Asked without the style, so a symbol that comes only from the waypoint's type is not
        // given as its own.
        const int32_t nOwn = GetSymbolIndex(pDoc, false);
        CSymbolRegistry* pRegistry = GetSymbolRegistry();
        if (nOwn == -1 || !pRegistry)
            break;
        const int32_t nCount = pRegistry->GetSupportedSymbolCount();
        // Only a symbol in the registry's supported list gets a name; another one leaves the text
        // empty.
        for (int32_t i = 0; i < nCount; ++i) {
            if (pRegistry->GetSupportedSymbolIndex(i) == nOwn) {
                pRegistry->GetSymbolName(nOwn, strText);
                break;
            }
        }
        break;
    }
    case COLUMN_COMMENT:
        strText = m_strGPSComment;
        break;
    default:
        GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
    }
}

// Stores the new value first, then checks for an undo record, then tells the document. A caller
// with a command hint has to record the waypoint beforehand, as the old value is gone by the time
// of the check.
void CWaypoint::SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText)
{
    switch (nColumn) {
    case COLUMN_ELEVATION:
        m_fElevation = static_cast<float>(ParseElevationText(strText, -1));
        break;
    case COLUMN_TEMPERATURE:
        m_dTemperature = ParseTemperatureText(strText, -1);
        break;
    case COLUMN_DEPTH:
        m_dDepth = ParseDepthText(strText, -1);
        break;
    case COLUMN_CREATED:
        m_dCreatedTime = ParseDateTimeText(strText);
        break;
    case COLUMN_URL:
        // Edits the first link in place, the one GetStr shows, and leaves the rest. With no link a
        // new one is made, which the list then owns.
        if (!m_links.IsEmpty())
            m_links.GetHead()->m_strHref = strText;
        else
            m_links.AddHead(new CWebLink(strText));
        break;
    case COLUMN_SYMBOL:
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            m_nSymbolIndex = pRegistry->GetSymbolIndexFromName(strText);
        break;
    case COLUMN_COMMENT:
        m_strGPSComment = strText;
        if (m_dCreatedTime == kNoValue)
            m_dCreatedTime = ParseDateTimeText(strText);
        break;
    case COLUMN_PROXIMITY:
        m_dProximity = ParseDistanceText(strText, -1);
        break;
    case COLUMN_ADDRESS:
        m_strAddress = strText;
        break;
    case COLUMN_CITY:
        m_strCity = strText;
        break;
    case COLUMN_STATE:
        m_strState = strText;
        break;
    case COLUMN_COUNTRY:
        m_strCountry = strText;
        break;
    case COLUMN_POSTAL_CODE:
        m_strPostalCode = strText;
        break;
    case COLUMN_PHONE_NUMBER:
        m_strPhoneNumber = strText;
        break;
    case COLUMN_DISPLAY_ON_GPS:
        // Text that is neither of these two, an empty one included, means symbol and name.
        if (strText.CompareNoCase(_T("symbol + comment")) == 0)
            m_nDisplayOnGPS = DISPLAY_SYMBOL_AND_COMMENT;
        else if (strText.CompareNoCase(_T("symbol only")) == 0)
            m_nDisplayOnGPS = DISPLAY_SYMBOL_ONLY;
        else
            m_nDisplayOnGPS = DISPLAY_SYMBOL_AND_NAME;
        break;
    default:
        // Label, type, description and name; any other column changes nothing.
        StoreTextColumn(nColumn, strText, m_strDescription, &m_strGPSName);
        break;
    }
    // Does the work of CheckRecorded in the other setters, with the column and text in the
    // message. Hint 0 passes without a record.
    if (nCommandHint != 0 && m_nUndoMark == 0) {
        CString strMessage;
        CStringUtils::Format(strMessage,
                             _T("An error occurred while modifying a waypoint.\r\nCommand: %d, Col: %d, Value: %s"),
                             nCommandHint, nColumn, strText);
        ReportFatalError(nCommandHint, kWaypointSourceFile, 1011, strMessage);
    }
    SetModified(pDoc, nCommandHint);
}

// Both ends of a range count: 7, 8 and 9 are editable, 10 is not. These are plain numbers, so a
// change to the column constants has to be carried over here by hand.
bool CWaypoint::IsColumnEditable(int nColumn)
{
    return (nColumn >= 0 && nColumn <= 3) || (nColumn >= 7 && nColumn <= 9) || nColumn == 11 || nColumn == 15 ||
           (nColumn >= 31 && nColumn <= 33) || (nColumn >= 39 && nColumn <= 45);
}

// Picks a text to name the waypoint by. Choice -1 takes the choice from the settings; 0 and
// unknown numbers mean the label. If the chosen text is empty the fallbacks follow: with choice 1,
// an empty description and the label Camp, the result is Camp.
void CWaypoint::GetIdentifierText(CString& strText, int nChoice) const
{
    if (nChoice == -1)
        nChoice = GetSettingInt(_T("Select Column"), _T("Waypoint"), 0);
    switch (nChoice) {
    case 1:
        strText = m_strDescription;
        break;
    case 2:
        GetWaypointStr(strText);
        break;
    case 3:
        GetGPSComment(strText);
        break;
    default:
        strText = CStringUtils::ReplaceLineBreaks(GetLongName());
        break;
    }
    if (!strText.IsEmpty())
        return;
    // Falls back to label, GPS name, description and GPS comment in this order. These are the
    // stored fields, with no conversion by a GPS, and the result can still be empty.
    const CString strLongName = GetLongName();
    if (!strLongName.IsEmpty())
        strText = CStringUtils::ReplaceLineBreaks(strLongName);
    else if (!m_strGPSName.IsEmpty())
        strText = m_strGPSName;
    else if (!m_strDescription.IsEmpty())
        strText = m_strDescription;
    else
        strText = m_strGPSComment;
}

// A waypoint may hold only a symbol name until a registry exists. The first call with a registry
// turns the name into an index and drops it even if the lookup gives -1, so it is not repeated.
// Without a registry the name is kept for a later call.
int32_t CWaypoint::GetOwnSymbolIndex()
{
    if (m_nSymbolIndex == -1 && !m_strPendingSymbolName.IsEmpty()) {
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
            m_nSymbolIndex = pRegistry->GetSymbolIndexFromName(m_strPendingSymbolName);
            m_strPendingSymbolName.Empty();
        }
    }
    return m_nSymbolIndex;
}

// The waypoint's own symbol wins; the style of its type is asked only when there is none and
// bUseStyle allows it. -1 means that neither gave a symbol.
int32_t CWaypoint::GetSymbolIndex(CTerraDoc* pDoc, bool bUseStyle)
{
    const int32_t nOwn = GetOwnSymbolIndex();
    if (nOwn != -1)
        return nOwn;
    if (!bUseStyle)
        return -1;
    CWaypointStyle* pStyle = GetStyle(pDoc);
    return pStyle ? pStyle->GetSymbolIndex() : -1;
}

void CWaypoint::SetSymbolIndex(CTerraDoc* pDoc, int nCommandHint, int32_t nIndex)
{
    m_nSymbolIndex = nIndex;
    // Otherwise setting -1 would not last: GetOwnSymbolIndex would look up the old name and bring
    // its symbol back.
    m_strPendingSymbolName.Empty();
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2316);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::GetSymbolName(CTerraDoc* pDoc, CString& strName)
{
    strName.Empty();
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        pRegistry->GetSymbolName(GetSymbolIndex(pDoc, true), strName);
}

int32_t CWaypoint::GetGPSSymbolIndex(CTerraDoc* pDoc, bool bForce)
{
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    if (!pRegistry)
        return -1;
    // Family mask 0: the registry's current GPS family.
    return pRegistry->GetGPSCodeFromSymbolIndex(GetSymbolIndex(pDoc, true), bForce, 0);
}

int32_t CWaypoint::GetSymbolImageIndex(CTerraDoc* pDoc)
{
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    return pRegistry ? pRegistry->GetImageIndex(GetSymbolIndex(pDoc, true)) : -1;
}

// The document finds the style by the waypoint's type, so without a document there is none.
CWaypointStyle* CWaypoint::GetStyle(CTerraDoc* pDoc) const
{
    return pDoc ? pDoc->GetWaypointStyle(m_strType, true) : nullptr;
}

// The coordinates are stored before photos and routes are handled, because MovePhotos copies them
// and the route legs depend on them. The range checks report but do not correct. With a route map
// the routes are merely noted, and updating them falls to the caller.
void CWaypoint::SetPosition(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude,
                            CRouteUpdateMap* pRouteMap)
{
    m_dLatitude = dLatitude;
    m_dLongitude = dLongitude;
    CheckRange(dLatitude, 90.0, 2223);
    CheckRange(dLongitude, 180.0, 2227);
    if (pRouteMap) {
        // Keyed by route id, so several moved waypoints of one route leave a single entry, holding
        // the last of them.
        for (int64_t nId : GetRouteReferences())
            pRouteMap->SetAt(nId, this);
    } else {
        UpdateRoutes(pDoc, nCommandHint);
    }
    MovePhotos(pDoc, nCommandHint);
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2247);
    SetModified(pDoc, nCommandHint);
}

// The routes through this waypoint only have their elevation statistics reset; their legs are not
// updated as in SetPosition. Ids the document does not find are passed over.
void CWaypoint::SetElevation(CTerraDoc* pDoc, int nCommandHint, float fElevation)
{
    m_fElevation = fElevation;
    if (pDoc) {
        for (int64_t nId : GetRouteReferences())
            if (CRoute* pRoute = pDoc->RouteGetById(nId))
                pRoute->ResetElevationStats();
    }
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2267);
    SetModified(pDoc, nCommandHint);
}

// The distance is in radians, the unit FormatDistance is given. Storing kNoValue empties the
// column, since GetStr skips it.
void CWaypoint::SetProximity(CTerraDoc* pDoc, int nCommandHint, double dRadians)
{
    m_dProximity = dRadians;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2288);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::SetTemperature(CTerraDoc* pDoc, int nCommandHint, double dCelsius)
{
    m_dTemperature = dCelsius;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2297);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::SetDepth(CTerraDoc* pDoc, int nCommandHint, double dMeters)
{
    m_dDepth = dMeters;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2306);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::SetLabelLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude)
{
    // A label on the waypoint itself is no explicit position.
    if (dLatitude == m_dLatitude && dLongitude == m_dLongitude) {
        m_dLabelLatitude = 0.0;
        m_dLabelLongitude = 0.0;
    } else {
        m_dLabelLatitude = dLatitude;
        m_dLabelLongitude = dLongitude;
    }
    // The alignment goes back to the default in both cases, so one chosen for the former place is
    // not carried along.
    m_nLabelAlignment = kWaypointDefaultAlignment;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2044);
    SetModified(pDoc, nCommandHint);
}

// Returns false, with the waypoint's own position, when no label position is set. Both values have
// to be 0 for that: latitude 0 with longitude 12.5 counts as an explicit position.
bool CWaypoint::GetLabelLocation(double& dLatitude, double& dLongitude) const
{
    if (m_dLabelLatitude == 0.0 && m_dLabelLongitude == 0.0) {
        dLatitude = m_dLatitude;
        dLongitude = m_dLongitude;
        return false;
    }
    dLatitude = m_dLabelLatitude;
    dLongitude = m_dLabelLongitude;
    return true;
}

// Keeps the route's id, not a pointer, and adds it without looking for a duplicate; a route added
// twice has to be removed twice.
void CWaypoint::AddRouteReference(const CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint)
{
    ChangeReferences().routes.push_back(pRoute->GetId());
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2127);
    SetModified(pDoc, nCommandHint);
}

// An id that is not listed changes nothing, so neither the undo check nor the notice follows.
void CWaypoint::RemoveRouteReference(const CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint)
{
    if (!m_pReferences || !RemoveFirst(m_pReferences->routes, pRoute->GetId()))
        return;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2144);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::RemoveFromRoutes(CTerraDoc* pDoc, int nCommandHint)
{
    if (!pDoc)
        return;
    // Each removal takes one entry out of the list, so walk a copy.
    const std::vector<int64_t> references = GetRouteReferences();
    for (int64_t nId : references)
        if (CRoute* pRoute = pDoc->RouteGetById(nId))
            pDoc->RouteRemoveWaypoint(pRoute, this, nCommandHint);
}

// Expects the waypoint to have its new position already. A route is recorded for undo before it is
// marked as changed and its legs are redone, so that its old state is the one recorded.
void CWaypoint::UpdateRoutes(CTerraDoc* pDoc, int nCommandHint)
{
    if (!pDoc)
        return;
    for (int64_t nId : GetRouteReferences()) {
        CRoute* pRoute = pDoc->RouteGetById(nId);
        if (!pRoute)
            continue;
        if (pRoute->GetUndoMark() == 0)
            pDoc->UndoPointModifyRoute(2176, pRoute, nCommandHint);
        // A mark still at 0 means that no undo point was made; this is logged and the update goes
        // on.
        if (pRoute->GetUndoMark() == 0)
            LogUndoError(0, 0, nCommandHint, nCommandHint, kWaypointSourceFile, 2178);
        pRoute->SetModified(pDoc, nCommandHint);
        pDoc->AddChangedRoute(pRoute, nCommandHint);
        // Starts at the first leg, since the waypoint may stand anywhere in the route, even more
        // than once.
        pRoute->UpdateLegsFrom(0);
    }
}

// Puts the photos exactly on the waypoint, whatever their position was before.
void CWaypoint::MovePhotos(CTerraDoc* pDoc, int nCommandHint)
{
    if (!pDoc)
        return;
    for (int64_t nId : GetPhotoReferences()) {
        if (CPhoto* pPhoto = pDoc->PhotoGetById(nId)) {
            // The photos move with the command, so Undo must be able to move them back.
            if (nCommandHint != 0 && pPhoto->GetUndoMark() == 0)
                pDoc->UndoPointModifyPhoto(__LINE__, pPhoto, nCommandHint);
            pPhoto->m_dLatitude = m_dLatitude;
            pPhoto->m_dLongitude = m_dLongitude;
            pPhoto->m_nChanged = 1;
            pPhoto->SetModified(pDoc, nCommandHint);
        }
    }
}

void CWaypoint::RemovePhotoReference(const CPhoto* pPhoto, CTerraDoc* pDoc, int nCommandHint)
{
    if (!m_pReferences || !RemoveFirst(m_pReferences->photos, pPhoto->GetId()))
        return;
    CheckRecorded(nCommandHint, kWaypointSourceFile, 2356);
    SetModified(pDoc, nCommandHint);
}

void CWaypoint::AddLink(CWebLink* pLink)
{
    // The list takes the link over and the destructor deletes it. Adding at the end keeps an
    // existing first link, the one the URL column shows, in its place.
    m_links.AddTail(pLink);
}

// Tries the waypoint's links, then its website or osm_url attribute, and last the document with
// position and texts. The first source that exists ends the search, even when there are no shell
// services to open an attribute's link.
void CWaypoint::ViewOnline(CTerraDoc* pDoc) const
{
    if (HasLinks()) {
        CWebLink::OpenFirst(m_links, pDoc);
        return;
    }
    CString strLink;
    if (m_attributes.Lookup(_T("website"), strLink) || m_attributes.Lookup(_T("osm_url"), strLink)) {
        if (CShellServices* pServices = GetShellServices())
            pServices->LaunchLink(strLink, pDoc);
        return;
    }
    if (!pDoc)
        return;
    CString strName, strDescription;
    GetStr(pDoc, COLUMN_LABEL, strName, 0.0, 0.0, true);
    GetStr(pDoc, COLUMN_DESCRIPTION, strDescription, 0.0, 0.0, true);
    pDoc->ViewWaypointOnline(m_dLatitude, m_dLongitude, m_fElevation, strName, strDescription);
}

bool CWaypoint::Edit(CTerraDoc* pDoc, int nOption, bool bApplyStyleSymbol)
{
    CDlgEditWaypoint dialog(this, pDoc, IDD_EDIT_WAYPOINT, IDS_EDIT_WAYPOINT, nOption, nullptr);
    const bool bResult = dialog.DoModal() != IDCANCEL;
    // Done after the dialog, so the type as it stands then decides. Only a waypoint without a
    // symbol of its own gets the style's. Once copied, that symbol counts as its own and no longer
    // follows the type. Hint 0 keeps the document from being told.
    if (bApplyStyleSymbol && GetOwnSymbolIndex() == -1 && pDoc) {
        CString strType;
        GetStr(pDoc, COLUMN_TYPE, strType, 0.0, 0.0, true);
        if (CWaypointStyle* pStyle = pDoc->GetWaypointStyle(strType, true))
            SetSymbolIndex(pDoc, 0, pStyle->GetSymbolIndex());
    }
    return bResult;
}

// Hands the work to the installed writer. Without one the result is a null element and strError
// says why, so callers have to test the element.
MSXML2::IXMLDOMElementPtr CWaypoint::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                              const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                              DWORD* pdwNamespaces, int nElementKind, bool bForReceiver,
                                              CString& strError) const
{
    if (CWaypointGPXWriter* pWriter = GetWaypointGPXWriter())
        return pWriter->StoreGPX(*this, pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, nElementKind,
                                 bForReceiver, strError);
    strError = _T("No GPX writer for waypoints is installed.");
    return MSXML2::IXMLDOMElementPtr();
}

// Fails in the same way as StoreGPX, but has no receiver flag to pass on.
MSXML2::IXMLDOMElementPtr CWaypoint::StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                                const CString& strBaseFolder, const CString& strBaseUrl,
                                                CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind,
                                                CString& strError) const
{
    if (CWaypointGPXWriter* pWriter = GetWaypointGPXWriter())
        return pWriter->StoreGPX10(*this, pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces,
                                   nElementKind, strError);
    strError = _T("No GPX writer for waypoints is installed.");
    return MSXML2::IXMLDOMElementPtr();
}

// Writes through an element writer instead of a DOM document, so a failure shows in the bool
// result.
bool CWaypoint::WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl,
                         CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind, bool bForReceiver,
                         CString& strError) const
{
    if (CWaypointGPXWriter* pWriter = GetWaypointGPXWriter())
        return pWriter->WriteGPX(*this, out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, nElementKind, bForReceiver,
                                 strError);
    strError = _T("No GPX writer for waypoints is installed.");
    return false;
}

// The counterpart of StoreGPX10 for an element writer; false with an error text when no writer is
// installed.
bool CWaypoint::WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl,
                           CTerraDoc* pDoc, DWORD* pdwNamespaces, int nElementKind, CString& strError) const
{
    if (CWaypointGPXWriter* pWriter = GetWaypointGPXWriter())
        return pWriter->WriteGPX10(*this, out, strBaseFolder, strBaseUrl, pDoc, pdwNamespaces, nElementKind, strError);
    strError = _T("No GPX writer for waypoints is installed.");
    return false;
}
