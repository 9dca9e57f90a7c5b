// A geotagged photo: its position, the JPEG's metadata and its columns.
#include "photos/Photo.h"

#include "afx/AfxFile.h"
#include "afx/AfxWnd.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "lists/DlgEditPhoto.h"
#include "objects/ObjectCommands.h"
#include "projections/Projection.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"
#include "tiles/InternetUtils.h"
#include "win/WinVolumes.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Keeps a geotagged photo's fields, turns them into column texts and numbers, and finds a local
// file for its picture. The setters change a field first and then run CheckChange and SetModified,
// which expect an undo mark once a document and a command hint are given. GetLocalPath returns a
// file at once where it can; for a web address it starts a background download, whose result a
// later call picks up. The worker thread shares only a PendingDownload with the photo and posts a
// message to the main window when the file has arrived.
const char kPhotoSourceFile[] = "Photo.cpp";

constexpr int kPhotoDownloadCallerCode = 2798;
constexpr int kCachePathLength = 260;
// The message and its hint, posted to the main window by the download thread when a photo file has
// arrived.
constexpr UINT kMessageUpdateAllDocuments = 0x800B;
constexpr WPARAM kHintPhotosChanged = 20;

// A function-local static is built on first use, so the presenter can be set even during the
// start-up of other static objects. The returned reference lets SetPhotoEditPresenter swap the
// value in place.
PhotoEditPresenter& EditPresenter()
{
    static PhotoEditPresenter presenter;
    return presenter;
}

// The same preference goes to GetBearing and to FormatBearing, so that a calculated bearing and
// its text use one reference.
int BearingReference()
{
    return GetUnitsPreference(_T("Magnetic"));
}

// The "-word" edit of the keywords: the whole comma-separated item in which the word's
// first occurrence lies goes.
CString RemoveKeyword(const CString& strKeywords, const CString& strWord)
{
    int nAt = strKeywords.Find(strWord);
    if (nAt < 0)
        return strKeywords;
    CString strLeft = strKeywords.Left(nAt);
    int nComma = strKeywords.Find(_T(','), nAt);
    CString strRight = nComma < 0 ? CString() : strKeywords.Mid(nComma + 1);
    // Blanks and commas are trimmed at the cut, so that the halves join with exactly one ", ":
    // "beach, sun, sea" without "sun" gives "beach, sea". When the last item goes, the right half
    // is empty and no comma is left behind.
    strLeft.TrimRight(_T(" ,"));
    strRight.TrimLeft(_T(" ,"));
    if (!strRight.IsEmpty()) {
        if (!strLeft.IsEmpty())
            strLeft += _T(", ");
        strLeft += strRight;
    }
    return strLeft;
}

// The first character decides: "+word" appends a word, "-word" removes one, and other text
// replaces the whole list. Text of fewer than two characters has no word after its sign and is
// taken as it stands, so an empty text clears the keywords.
CString EditKeywords(const CString& strKeywords, const CString& strText)
{
    if (strText.GetLength() < 2)
        return strText;
    CString strWord = strText.Mid(1);
    if (strText[0] == _T('+')) {
        if (strKeywords.Find(strWord) >= 0)
            return strKeywords;
        return strKeywords.IsEmpty() ? strWord : strKeywords + _T(", ") + strWord;
    }
    if (strText[0] == _T('-'))
        return RemoveKeyword(strKeywords, strWord);
    return strText;
}

CString FileNameOf(const CString& strPath)
{
    int nSlash = strPath.ReverseFind(_T('\\'));
    if (nSlash < 0)
        nSlash = strPath.ReverseFind(_T('/'));
    return nSlash < 0 ? strPath : strPath.Mid(nSlash + 1);
}

} // namespace

// Each status is one string: a short word, a line break and a sentence. m_strGeotagStatus holds it
// whole, and GetStr returns it unsplit.
const TCHAR kPhotoStatusUninitialized[] = _T("Uninitialized\nThe photo's location has not been set yet.");
const TCHAR kPhotoStatusExif[] = _T("EXIF\nThe photo's location was read from the photo's EXIF data");
const TCHAR kPhotoStatusChanged[] = _T("Changed\nThe photo's location was changed within Quorvel.");

PhotoEditPresenter SetPhotoEditPresenter(PhotoEditPresenter presenter)
{
    // After the swap the parameter holds the former presenter, which is returned so that the
    // caller can put it back.
    std::swap(EditPresenter(), presenter);
    return presenter;
}

void SetRemovableMediaRoots(const CStringArray& roots)
{
    std::vector<CString> list;
    for (INT_PTR i = 0; i < roots.GetSize(); ++i)
        list.push_back(roots[i]);
    AfxSetRemovableRoots(list);
}

bool IsOnRemovableMedia(const CString& strPath)
{
    return AfxIsUnderRemovableRoot(strPath);
}

// Unset readings start as kNoValue, because 0 could be taken for a real value; GetStr leaves
// columns such as aperture and ISO blank for it. The position starts at 0, 0, which is a valid
// point, so m_bHasLocation has to tell whether a location was set.
CPhoto::CPhoto(const CString& strPath)
    : CGeoPointObject(0.0, 0.0, static_cast<float>(kNoValue)), m_strPath(strPath),
      m_strGeotagStatus(kPhotoStatusUninitialized), m_nChanged(0), m_nWidth(0), m_nHeight(0), m_bHasLocation(false),
      m_dCameraLatitude(0.0), m_dCameraLongitude(0.0), m_dTakenTime(kNoValue), m_dExposureTime(kNoValue),
      m_dFNumber(kNoValue), m_dISOSpeed(kNoValue), m_dFocalLength(kNoValue), m_dCameraDirection(kNoValue),
      m_nWaypointId(0)
{}

// Runs the path constructor first, so that every number has a defined value before CopyFrom fills
// in the base part and the photo fields.
CPhoto::CPhoto(const CPhoto& source) : CPhoto(source.m_strPath)
{
    CopyFrom(&source, false);
}

CPhoto::~CPhoto() = default;

// Serves both CopyFrom and UpdateFrom. A field added to the class that should survive copying and
// editing must be added here too. The base class's fields are left to the callers.
void CPhoto::CopyPhotoFields(const CPhoto& source)
{
    m_strPath = source.m_strPath;
    m_strGeotagStatus = source.m_strGeotagStatus;
    m_strTitle = source.m_strTitle;
    m_strDescription = source.m_strDescription;
    m_strKeywords = source.m_strKeywords;
    m_strCountry = source.m_strCountry;
    m_strState = source.m_strState;
    m_strCity = source.m_strCity;
    m_strLocation = source.m_strLocation;
    m_nChanged = source.m_nChanged;
    m_nWidth = source.m_nWidth;
    m_nHeight = source.m_nHeight;
    m_bHasLocation = source.m_bHasLocation;
    m_dCameraLatitude = source.m_dCameraLatitude;
    m_dCameraLongitude = source.m_dCameraLongitude;
    m_dTakenTime = source.m_dTakenTime;
    m_dExposureTime = source.m_dExposureTime;
    m_dFNumber = source.m_dFNumber;
    m_dISOSpeed = source.m_dISOSpeed;
    m_dFocalLength = source.m_dFocalLength;
    m_dCameraDirection = source.m_dCameraDirection;
    m_nWaypointId = source.m_nWaypointId;
}

void CPhoto::CopyFrom(const CPhoto* pSource, bool bKeepIdentity)
{
    if (!pSource || pSource == this)
        return;
    // Whether the identity is kept concerns the base class alone; the photo fields are copied in
    // either case.
    CGeoPointObject::CopyFrom(pSource, bKeepIdentity);
    CopyPhotoFields(*pSource);
}

// Takes over the state of another photo object. CopyFrom of the base class is not used here;
// position, elevation, modified time, undo mark and marking are picked one by one, and other base
// fields stay as they are.
void CPhoto::UpdateFrom(const CPhoto* pIncoming, CTerraDoc* pDoc, int nCommandHint)
{
    if (!pIncoming || pIncoming == this)
        return;
    // The undo point is given this photo, so it must be made while the old values are still in
    // place. A nonzero mark means that no further undo point is requested.
    if (m_nUndoMark == 0 && pDoc)
        pDoc->UndoPointModifyPhoto(__LINE__, this, nCommandHint);
    CopyPhotoFields(*pIncoming);
    m_dLatitude = pIncoming->m_dLatitude;
    m_dLongitude = pIncoming->m_dLongitude;
    m_fElevation = pIncoming->m_fElevation;
    m_dModifiedTime = pIncoming->m_dModifiedTime;
    m_nUndoMark = pIncoming->m_nUndoMark;
    m_bMarked = pIncoming->m_bMarked;
}

void CPhoto::CheckChange(CTerraDoc* pDoc, int nCommandHint, UINT nLine) const
{
    if (pDoc)
        CheckRecorded(nCommandHint, kPhotoSourceFile, nLine);
}

// Without a document or with hint 0 nothing is reported, so a photo outside any document can be
// edited freely. With both, an undo mark must already be set: a mark of 0 is reported as a fatal
// error, so callers have to record the undo point before they use a setter.
void CPhoto::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    if (!pDoc || !nCommandHint)
        return;
    if (m_nUndoMark == 0) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while editing a photo. %d"), nCommandHint);
        ReportFatalError(0, kPhotoSourceFile, __LINE__, strMessage);
    }
    pDoc->PhotosChanged(this, nCommandHint);
}

// A column outside the switch leaves pField null and the text is ignored, but the check and the
// notification at the end still run. The path can be set on any photo; the other fields change
// only when the photo is a local file.
void CPhoto::SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText)
{
    CString* pField = nullptr;
    switch (nColumn) {
    case COLUMN_DESCRIPTION:
        pField = &m_strDescription;
        break;
    case COLUMN_PHOTO_TITLE:
        pField = &m_strTitle;
        break;
    case COLUMN_PHOTO_KEYWORDS:
        pField = &m_strKeywords;
        break;
    case COLUMN_PHOTO_PATH:
        pField = &m_strPath;
        break;
    case COLUMN_PHOTO_COUNTRY:
        pField = &m_strCountry;
        break;
    case COLUMN_PHOTO_STATE:
        pField = &m_strState;
        break;
    case COLUMN_PHOTO_CITY:
        pField = &m_strCity;
        break;
    case COLUMN_PHOTO_LOCATION:
        pField = &m_strLocation;
        break;
    default:
        break;
    }
    // A case-only change is a change: fixing "beach" to "Beach" must reach the file.
    if (pField && *pField != strText && (nColumn == COLUMN_PHOTO_PATH || IsLocalFile())) {
        // Keywords are merged rather than stored as typed, so "+word" and "-word" edit the present
        // list.
        if (nColumn == COLUMN_PHOTO_KEYWORDS)
            m_strKeywords = EditKeywords(m_strKeywords, strText);
        else
            *pField = strText;
        // The downloaded copy belongs to the old path; if it were kept, GetLocalPath could go on
        // returning the former picture.
        if (nColumn == COLUMN_PHOTO_PATH)
            m_strLocalCopyPath.Empty();
        m_nChanged = 1;
    }
    CheckChange(pDoc, nCommandHint, __LINE__);
    SetModified(pDoc, nCommandHint);
}

bool CPhoto::SetLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude, CString& strError)
{
    // The check comes before any assignment, so a rejected position leaves the photo untouched and
    // SetModified is not reached.
    if (!ValidateLatLon(dLatitude, dLongitude, strError, kPhotoSourceFile, __LINE__))
        return false;
    m_bHasLocation = true;
    // Camera and photo get the same point, so CameraAtPhoto is true afterwards and an earlier,
    // separate camera position is gone.
    m_dCameraLatitude = m_dLatitude = dLatitude;
    m_dCameraLongitude = m_dLongitude = dLongitude;
    m_strGeotagStatus = kPhotoStatusChanged;
    m_nChanged = 1;
    CheckChange(pDoc, nCommandHint, __LINE__);
    SetModified(pDoc, nCommandHint);
    return true;
}

// Unlike SetStr and SetLocation, this leaves m_nChanged alone: the document hears of the new
// waypoint id, but the photo is not flagged as changed.
void CPhoto::SetWaypointId(int64_t nWaypointId, CTerraDoc* pDoc, int nCommandHint)
{
    m_nWaypointId = nWaypointId;
    CheckChange(pDoc, nCommandHint, __LINE__);
    SetModified(pDoc, nCommandHint);
}

// The path column is not among these although SetStr accepts it, so a caller that asks here first
// does not offer the path for editing.
bool CPhoto::IsColumnEditable(int nColumn)
{
    switch (nColumn) {
    case COLUMN_DESCRIPTION:
    case COLUMN_PHOTO_TITLE:
    case COLUMN_PHOTO_KEYWORDS:
    case COLUMN_PHOTO_COUNTRY:
    case COLUMN_PHOTO_STATE:
    case COLUMN_PHOTO_CITY:
    case COLUMN_PHOTO_LOCATION:
        return true;
    default:
        return false;
    }
}

bool CPhoto::CameraAtPhoto() const
{
    // Exact comparison of doubles is enough here, because SetLocation stores the identical value
    // in both pairs.
    return m_dLatitude == m_dCameraLatitude && m_dLongitude == m_dCameraLongitude;
}

// The text is emptied first, so a value that is not set gives an empty column. Columns without a
// case of their own go to the base class. Exceptions are reported and end here, except for
// COLUMN_NONE.
void CPhoto::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                    bool bWithUnits) const
{
    strText.Empty();
    try {
        switch (nColumn) {
        case COLUMN_NONE:
            AfxThrowNotSupportedException();
        case COLUMN_DESCRIPTION:
            strText = m_strDescription;
            break;
        case COLUMN_CREATED:
            // For a photo the created column means the time the picture was taken.
            FormatUTCDateTime(strText, m_dTakenTime);
            break;
        case COLUMN_PHOTO_TITLE:
            // An untitled photo shows its file name; GetRawStr returns the stored title instead,
            // even when it is empty.
            strText = m_strTitle.IsEmpty() ? FileNameOf(m_strPath) : m_strTitle;
            break;
        case COLUMN_PHOTO_KEYWORDS:
            strText = m_strKeywords;
            break;
        case COLUMN_PHOTO_PATH:
            strText = m_strPath;
            break;
        case COLUMN_PHOTO_COUNTRY:
            strText = m_strCountry;
            break;
        case COLUMN_PHOTO_STATE:
            strText = m_strState;
            break;
        case COLUMN_PHOTO_CITY:
            strText = m_strCity;
            break;
        case COLUMN_PHOTO_LOCATION:
            strText = m_strLocation;
            break;
        case COLUMN_PHOTO_STATUS:
            if (IsLocalFile())
                strText = m_strGeotagStatus;
            else
                CStringUtils::Format(strText, _T("Read-Only Web Photo; %s"), m_strGeotagStatus);
            break;
        case COLUMN_PHOTO_DIMENSIONS:
            CStringUtils::Format(strText, _T("%ld x %ld"), m_nWidth, m_nHeight);
            break;
        case COLUMN_PHOTO_APERTURE:
            // Two significant digits: 2.8 gives "f/2.8" and 11 gives "f/11".
            if (!IsNoValue(m_dFNumber))
                CStringUtils::Format(strText, _T("f/%.2g"), m_dFNumber);
            break;
        case COLUMN_PHOTO_SHUTTER:
            if (IsNoValue(m_dExposureTime))
                break;
            // Times under a second are shown as a fraction: 0.004 gives "1/250", while 2 gives
            // "2". Zero is kept out of the division.
            if (m_dExposureTime != 0.0 && m_dExposureTime < 1.0)
                CStringUtils::Format(strText, _T("1/%g"), 1.0 / m_dExposureTime);
            else
                CStringUtils::Format(strText, _T("%g"), m_dExposureTime);
            break;
        case COLUMN_PHOTO_ISO:
            if (!IsNoValue(m_dISOSpeed))
                CStringUtils::Format(strText, _T("%g"), m_dISOSpeed);
            break;
        case COLUMN_PHOTO_FOCAL_LENGTH:
            if (!IsNoValue(m_dFocalLength))
                CStringUtils::Format(strText, _T("%g mm"), m_dFocalLength);
            break;
        case COLUMN_PHOTO_CAMERA_DISTANCE:
        case COLUMN_PHOTO_CAMERA_BEARING:
        case COLUMN_PHOTO_CAMERA_DIRECTION:
            // A recorded direction wins over a calculated one and is formatted with reference 0,
            // not with the user's bearing preference. Without one, the direction column goes
            // through the same tests as distance and bearing.
            if (nColumn == COLUMN_PHOTO_CAMERA_DIRECTION && !IsNoValue(m_dCameraDirection)) {
                FormatBearing(strText, m_dCameraDirection, bWithUnits, 0, -1);
            } else if (CameraAtPhoto()) {
                // With both points equal there is nothing to measure: the text stays empty when
                // units are wanted and is "0.0" otherwise.
                if (!bWithUnits)
                    strText = _T("0.0");
            } else if (nColumn == COLUMN_PHOTO_CAMERA_DISTANCE) {
                FormatDistance(strText, GetDistance(m_dLatitude, m_dLongitude, m_dCameraLatitude, m_dCameraLongitude),
                               bWithUnits, -1);
            } else if (nColumn == COLUMN_PHOTO_CAMERA_BEARING) {
                FormatBearing(
                    strText,
                    GetBearing(m_dLatitude, m_dLongitude, m_dCameraLatitude, m_dCameraLongitude, BearingReference()),
                    bWithUnits, BearingReference(), -1);
            } else {
                // The fallback for the direction column looks from the camera to the photo, the
                // reverse of the bearing column, which looks from the photo to the camera.
                FormatBearing(
                    strText,
                    GetBearing(m_dCameraLatitude, m_dCameraLongitude, m_dLatitude, m_dLongitude, BearingReference()),
                    bWithUnits, BearingReference(), -1);
            }
            break;
        case COLUMN_PHOTO_CAMERA_TIMESTAMP:
            strText = m_strCameraTimestamp;
            break;
        case COLUMN_PHOTO_CAMERA_COORDINATES:
            if (m_dCameraLatitude != 0.0 && m_dCameraLongitude != 0.0) {
                if (CProjection* pProjection = GetDefaultColumnProjection())
                    pProjection->FormatXY(strText, m_dCameraLatitude, m_dCameraLongitude, bWithUnits, -1);
            }
            break;
        case COLUMN_PHOTO_CAMERA_LATITUDE:
        case COLUMN_PHOTO_CAMERA_LATITUDE + 1:
        case COLUMN_PHOTO_CAMERA_LATITUDE + 2:
        case COLUMN_PHOTO_CAMERA_LATITUDE + 3:
        case COLUMN_PHOTO_CAMERA_ZONE:
            // The camera columns are mapped to the ordinary ones by their offset:
            // COLUMN_PHOTO_CAMERA_LATITUDE + 2 asks for COLUMN_LATITUDE + 2. Both runs of column
            // numbers must therefore keep the same order. Nothing is shown when the camera stands
            // at the photo's own position.
            if (!CameraAtPhoto())
                FormatCoordinateColumn(strText, m_dCameraLatitude, m_dCameraLongitude,
                                       COLUMN_LATITUDE + nColumn - COLUMN_PHOTO_CAMERA_LATITUDE, bWithUnits);
            break;
        default:
            CGeoPointObject::GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), kPhotoSourceFile, __LINE__, "CPhoto::GetStr", e);
        // MFC exceptions are deleted by whoever ends their handling; the rethrown one is left for
        // the caller to delete.
        if (nColumn == COLUMN_NONE)
            throw;
        e->Delete();
    }
}

// Gives the plain number behind a column, with no units or formatting. Readings that are not set
// come back as kNoValue, so callers must test for it before calculating.
double CPhoto::GetDouble(int nColumn) const
{
    switch (nColumn) {
    case COLUMN_ELEVATION:
        return m_fElevation;
    case COLUMN_CREATED:
        return m_dTakenTime;
    case COLUMN_MODIFIED:
        return m_dModifiedTime;
    case COLUMN_LATITUDE:
    case COLUMN_LONGITUDE:
    case COLUMN_EASTING:
    case COLUMN_NORTHING:
    case COLUMN_X:
    case COLUMN_Y:
        return GetProjectedCoordinate(m_dLatitude, m_dLongitude, nColumn);
    case COLUMN_PHOTO_DIMENSIONS:
        // The dimensions are represented by the width alone; the height plays no part.
        return m_nWidth;
    case COLUMN_PHOTO_APERTURE:
        return m_dFNumber;
    case COLUMN_PHOTO_SHUTTER:
        return m_dExposureTime;
    case COLUMN_PHOTO_ISO:
        return m_dISOSpeed;
    case COLUMN_PHOTO_FOCAL_LENGTH:
        return m_dFocalLength;
    case COLUMN_PHOTO_CAMERA_BEARING:
        // Two identical points have no bearing between them, so the result is marked as missing.
        if (CameraAtPhoto())
            return kNoValue;
        return GetBearing(m_dLatitude, m_dLongitude, m_dCameraLatitude, m_dCameraLongitude, BearingReference());
    case COLUMN_PHOTO_CAMERA_DIRECTION:
        // Only the recorded direction; the bearing that GetStr calculates in its place is not used
        // here.
        return m_dCameraDirection;
    case COLUMN_PHOTO_CAMERA_LATITUDE:
    case COLUMN_PHOTO_CAMERA_LATITUDE + 1:
    case COLUMN_PHOTO_CAMERA_LATITUDE + 2:
    case COLUMN_PHOTO_CAMERA_LATITUDE + 3:
        return GetProjectedCoordinate(m_dCameraLatitude, m_dCameraLongitude,
                                      COLUMN_LATITUDE + nColumn - COLUMN_PHOTO_CAMERA_LATITUDE);
    default:
        // A column without a case above throws instead of giving a number, so callers must ask
        // only for columns that have one.
        AfxThrowNotSupportedException();
    }
}

void CPhoto::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon) const
{
    // The title is the one column that differs from GetStr: the stored title is returned, not the
    // file name that stands in for an empty one.
    if (nColumn == COLUMN_PHOTO_TITLE)
        strText = m_strTitle;
    else
        GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, true);
}

void CPhoto::GetHoverText(CTerraDoc*, int, CString& strText) const
{
    // Replaces the caller's text, whereas the waypoint's hover text is appended.
    strText = m_strDescription;
}

void CPhoto::GetMapLabel(CString& strText) const
{
    // Goes through the title column, so an untitled photo is labelled with its file name. That
    // column uses neither the document nor the reference position, hence the null and the zeros.
    GetStr(nullptr, COLUMN_PHOTO_TITLE, strText, 0.0, 0.0, true);
}

// Tries the cheapest source first: a Windows path as it stands, without a look at the disk, then a
// copy already downloaded, then a relative path under the base folder, and last a download. An
// empty result means that there is no local file now; for a web address a later call may return
// one.
CString CPhoto::GetLocalPath(CTerraDoc*, const CString& strBaseFolder, const CString& strBaseUrl)
{
    if (CStringUtils::IsWindowsPath(m_strPath))
        return m_strPath;
    if (!m_strLocalCopyPath.IsEmpty())
        return m_strLocalCopyPath;
    if (CStringUtils::IsRelativePath(m_strPath)) {
        CString strRelative = CStringUtils::MakeRelativeUrl(m_strPath, strBaseUrl);
        strRelative.Replace(_T('\\'), _T('/'));
        CString strFile = CStringUtils::MakeAbsolutePath(strRelative, strBaseFolder);
        CFileStatus status;
        // Only a file that exists is returned. Otherwise the last step follows, which gives an
        // empty string for a path that is no web address.
        if (CStringUtils::IsWindowsPath(strFile) && CFile::GetStatus(strFile, status))
            return strFile;
    }
    return TakeDownloadedCopy();
}

// The state shared by a photo and its download thread, kept alive by a shared pointer on each
// side, so either may go first. The url is written before the thread starts and not changed
// afterwards, so it is read without the lock; file and bDone are read and written under the mutex.
struct CPhoto::PendingDownload
{
    std::mutex mutex;
    std::u16string url;
    std::u16string file;
    bool bDone = false;
};

namespace {

bool IsWebAddress(const CString& strPath)
{
    // The counts 7 and 8 are the lengths of the two prefixes; a shorter path simply does not
    // match.
    return strPath.Left(7).CompareNoCase(_T("http://")) == 0 || strPath.Left(8).CompareNoCase(_T("https://")) == 0;
}

// Runs on the worker thread. Every MFC exception becomes an empty string here, because an
// exception that left the thread's function would end the program.
CString DownloadPhoto(const CString& strUrl)
{
    TCHAR szFile[kCachePathLength] = {};
    CString strError;
    try {
        std::unique_ptr<CFile> pFile(GetInternetUtils().DownloadToCacheFile(kPhotoDownloadCallerCode, strUrl, szFile,
                                                                            kCachePathLength, nullptr, strError));
        if (!pFile)
            return CString();
        // Only the path is passed on, so the file is closed before others open it.
        pFile->Close();
    } catch (CException* e) {
        e->Delete();
        return CString();
    }
    return CString(szFile);
}

} // namespace

// Meant to be called again and again: the first call starts the download and returns an empty
// string, later ones do the same until the file is there, and then its path is kept in
// m_strLocalCopyPath. A failed download stays in m_pDownload with an empty file name, so the same
// address is not fetched again by this photo. The pointer itself is not locked, so calls for one
// photo must not overlap.
CString CPhoto::TakeDownloadedCopy()
{
    // The path was changed while a download was under way or had failed. Dropping the pointer does
    // not stop the old thread; it finishes on its own reference and its result is discarded.
    if (m_pDownload && m_pDownload->url != m_strPath.View())
        m_pDownload.reset();
    if (!m_pDownload) {
        if (!IsWebAddress(m_strPath))
            return CString();
        auto pDownload = std::make_shared<PendingDownload>();
        pDownload->url = std::u16string(m_strPath.View());
        // Taken here: a worker thread has no main window of its own.
        CWnd* pMainWnd = AfxGetMainWnd();
        const HWND hMainWnd = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
        // The thread is detached and may outlive the photo, so it captures the shared pointer and
        // the window handle by value and never the photo itself.
        std::thread([pDownload, hMainWnd] {
            const CString strFile = DownloadPhoto(CString(pDownload->url));
            {
                std::lock_guard<std::mutex> lock(pDownload->mutex);
                pDownload->file = std::u16string(strFile.View());
                pDownload->bDone = true;
            }
            // Posted only after the result is stored and the lock released, so a photo asked again
            // in response finds its file. PostMessage does not make the worker wait for the main
            // thread.
            if (hMainWnd && !strFile.IsEmpty())
                ::PostMessage(hMainWnd, kMessageUpdateAllDocuments, kHintPhotosChanged, 0);
        }).detach();
        m_pDownload = std::move(pDownload);
        return CString();
    }
    std::u16string file;
    {
        std::lock_guard<std::mutex> lock(m_pDownload->mutex);
        if (!m_pDownload->bDone || m_pDownload->file.empty())
            return CString();
        // The name is copied out under the lock, and the pointer is reset only after the block:
        // the reset may destroy the mutex, which must not be locked at that moment.
        file = m_pDownload->file;
    }
    m_pDownload.reset();
    m_strLocalCopyPath = CString(file);
    return m_strLocalCopyPath;
}

// A relative path is kept as it is, a Windows path is related to the base directory, and what
// remains is treated as a URL.
CString CPhoto::GetRelativePath(const CString& strBaseDirectory, const CString& strBaseUrl) const
{
    if (CStringUtils::IsRelativePath(m_strPath))
        return m_strPath;
    if (CStringUtils::IsWindowsPath(m_strPath))
        return CStringUtils::MakeRelativePath(m_strPath, strBaseDirectory);
    return CStringUtils::MakeRelativeUrl(m_strPath, strBaseUrl);
}

bool CPhoto::ViewOriginal(CTerraDoc* pDoc)
{
    // The path comes from a file: only a picture may be handed to the desktop to open.
    CString strExtension = CStringUtils::GetFileExtension(m_strPath);
    // The comparison ignores case, so ".JPG" passes. False means that the file was refused; true
    // means only that it was accepted, even if there were no shell services to open it.
    if (strExtension.CompareNoCase(_T(".jpg")) != 0 && strExtension.CompareNoCase(_T(".jpeg")) != 0)
        return false;
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(m_strPath, pDoc);
    return true;
}

bool CPhoto::Edit(CTerraDoc* pDoc, int nCommandHint)
{
    const PhotoEditPresenter& presenter = EditPresenter();
    // An installed presenter takes the place of the dialog and must return IDOK for an accepted
    // edit, as the dialog does.
    if (presenter)
        return presenter(this, pDoc, nCommandHint, nullptr) == IDOK;
    CDlgEditPhoto dlg(this, pDoc, nCommandHint, nullptr);
    return dlg.DoModal() == IDOK;
}

void CPhoto::DoContextMenu(CPoint ptScreen, int, const CTypedPtrList<CPtrList, CPhoto*>& selected,
                           bool bAddCancelUndoRedo)
{
    constexpr UINT ID_PHOTO_ADD = 5721;
    constexpr UINT ID_PHOTO_VIEWER = 4142;
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    const INT_PTR nCount = selected.GetCount();
    if (nCount == 0) {
        menu.AppendMenuString(ID_PHOTO_ADD, 5720);
        menu.AppendMenuString(ID_EDIT_PASTE, 4699);
        menu.AppendMenuString(ID_VIEW_SHOW_ALL, 5569);
    } else {
        // One branch serves one and several photos: the commands are the same, bOne picks the
        // caption ids, and the viewer and the original are offered for a single photo only.
        const bool bOne = nCount == 1;
        if (bOne) {
            menu.AppendMenuString(ID_PHOTO_VIEWER, 4986);
            menu.AppendMenuText(ID_VIEW_ONLINE, _T("View Original"));
        }
        menu.AppendMenuString(ID_EDIT_OBJECTS, bOne ? 4808 : 4815);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, bOne ? 4807 : 4813);
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_EDIT_CUT, bOne ? 4803 : 4812);
        menu.AppendMenuString(ID_EDIT_COPY, bOne ? 4801 : 4811);
    }
    menu.DoPopupMenu(ptScreen);
}
