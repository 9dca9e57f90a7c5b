#pragma once
// A geotagged photo of a document: a point object (where the map shows it) with the JPEG's
// path, the texts of its IPTC record, the camera data and camera position of its EXIF
// record, and the status that tells where the position came from. Changed texts and
// positions are written back into the JPEG when the document is saved as GPX.

#include "msxml/MsXml.h"
#include "objects/GeoPointObject.h"

#include <functional>
#include <memory>

class CWnd;
class CPhoto;

// The photo columns.
constexpr int COLUMN_PHOTO_TITLE = 59;
constexpr int COLUMN_PHOTO_KEYWORDS = 60;
constexpr int COLUMN_PHOTO_PATH = 61;
constexpr int COLUMN_PHOTO_COUNTRY = 62;
constexpr int COLUMN_PHOTO_STATE = 63;
constexpr int COLUMN_PHOTO_CITY = 64;
constexpr int COLUMN_PHOTO_LOCATION = 65;
constexpr int COLUMN_PHOTO_STATUS = 66;
constexpr int COLUMN_PHOTO_DIMENSIONS = 67;
constexpr int COLUMN_PHOTO_APERTURE = 68;
constexpr int COLUMN_PHOTO_SHUTTER = 69;
constexpr int COLUMN_PHOTO_ISO = 70;
constexpr int COLUMN_PHOTO_FOCAL_LENGTH = 71;
constexpr int COLUMN_PHOTO_CAMERA_DISTANCE = 72;
constexpr int COLUMN_PHOTO_CAMERA_BEARING = 73;
constexpr int COLUMN_PHOTO_CAMERA_DIRECTION = 74;
constexpr int COLUMN_PHOTO_CAMERA_TIMESTAMP = 75;
constexpr int COLUMN_PHOTO_CAMERA_COORDINATES = 140;
constexpr int COLUMN_PHOTO_CAMERA_LATITUDE = 141;
constexpr int COLUMN_PHOTO_CAMERA_ZONE = 145;

// Answers the Edit Photo dialog in place of the user when a test installs it; without one
// CPhoto::Edit runs the dialog.
typedef std::function<INT_PTR(CPhoto* pPhoto, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)> PhotoEditPresenter;
PhotoEditPresenter SetPhotoEditPresenter(PhotoEditPresenter presenter);

// The folders under which removable media are mounted ("/media/", "/run/media/" unless set):
// a photo there is copied next to the GPX file that links it.
void SetRemovableMediaRoots(const CStringArray& roots);
bool IsOnRemovableMedia(const CString& strPath);

class CPhoto : public CGeoPointObject
{
public:
    explicit CPhoto(const CString& strPath);
    CPhoto(const CPhoto& source);
    ~CPhoto() override;

    // The point object's fields (the identity only with bKeepIdentity), then every photo
    // field but the local copy path and the camera timestamp text.
    void CopyFrom(const CPhoto* pSource, bool bKeepIdentity);
    // The merge of an incoming photo of the same path: its fields, keeping this photo's
    // identity, label, type, importance, local copy path and camera timestamp text.
    void UpdateFrom(const CPhoto* pIncoming, CTerraDoc* pDoc, int nCommandHint);

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;
    void SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText);
    bool SetLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude, CString& strError);
    void SetWaypointId(int64_t nWaypointId, CTerraDoc* pDoc, int nCommandHint);
    int64_t GetWaypointId() const { return m_nWaypointId; }

    bool IsLocalFile() const { return m_strLocalCopyPath.IsEmpty(); }
    static bool IsColumnEditable(int nColumn);
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;
    double GetDouble(int nColumn) const override;
    // Column 59 without the file-name fallback; every other column as GetStr.
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon) const;
    void GetHoverText(CTerraDoc* pDoc, int nFlags, CString& strText) const;
    void GetMapLabel(CString& strText) const;

    // The file the photo is read from; empty when there is none. A web address (http or
    // https) is fetched into the Internet cache on a worker thread: until that ends the
    // answer is empty, then the cached copy, and the main frame is told to update every
    // document's photos. A failed fetch stays empty until the path changes.
    CString GetLocalPath(CTerraDoc* pDoc, const CString& strBaseFolder, const CString& strBaseUrl = CString());
    // The text of a link to the photo: relative to the base folder or the base URL.
    CString GetRelativePath(const CString& strBaseDirectory, const CString& strBaseUrl) const;

    // The shortcut menu of the selected photos (the column is not read).
    static void DoContextMenu(CPoint ptScreen, int nColumn, const CTypedPtrList<CPtrList, CPhoto*>& selected,
                              bool bAddCancelUndoRedo);
    // Opens the JPEG through the shell; false for a path that names no JPEG.
    bool ViewOriginal(CTerraDoc* pDoc);
    bool Edit(CTerraDoc* pDoc, int nCommandHint);

    // Reading the JPEG.
    bool LoadPhoto(CTerraDoc* pDoc, const CString& strBaseFolder, CString& strError);
    // Writing the position and texts back: the new JPEG goes to a new file beside the photo,
    // which replaces the photo only when every step succeeded. Clears the changes pending on
    // success only.
    bool SaveChanges(CString& strError);
    bool WriteEXIF(const CString& strSource, const CString& strDestination, CString& strError);
    bool WriteIPTC(const CString& strSource, const CString& strDestination, CString& strError);

    // The photo as a GPX "image" element under the parent, or as the "link" of the
    // waypoint element pParent with bAsLink. Null on failure with strError set.
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, bool bAsLink,
                                       const CString& strBaseDirectory, const CString& strBaseUrl, DWORD* pdwNamespaces,
                                       CString& strError);

    CString m_strPath;
    CString m_strLocalCopyPath;
    CString m_strGeotagStatus;
    CString m_strTitle;
    CString m_strDescription;
    CString m_strKeywords;
    CString m_strCountry;
    CString m_strState;
    CString m_strCity;
    CString m_strLocation;
    // The changes pending: 1 when the texts or the position are to be written back.
    uint8_t m_nChanged;
    int32_t m_nWidth;
    int32_t m_nHeight;
    bool m_bHasLocation;
    double m_dCameraLatitude;
    double m_dCameraLongitude;
    CString m_strCameraTimestamp;
    double m_dTakenTime;
    double m_dExposureTime;
    double m_dFNumber;
    double m_dISOSpeed;
    double m_dFocalLength;
    double m_dCameraDirection;
    int64_t m_nWaypointId;

    // Copies the file to strTarget, or to the first free "name (n).ext" beside it; a file
    // there with the same bytes counts as the copy already made. No file is ever replaced.
    // strTarget ends as the path used (or the last one tried, with dwError set).
    static bool CopyToFreeName(const CString& strSource, CString& strTarget, DWORD& dwError);

private:
    struct PendingDownload;
    CString TakeDownloadedCopy();

    void CopyPhotoFields(const CPhoto& source);
    void CheckChange(CTerraDoc* pDoc, int nCommandHint, UINT nLine) const;
    bool CameraAtPhoto() const;
    bool CopyFromRemovableMedia(const CString& strBaseDirectory, CString& strLink, CString& strError) const;

    // Shared with the download's worker, so that a photo deleted meanwhile never waits.
    std::shared_ptr<PendingDownload> m_pDownload;
};

extern const TCHAR kPhotoStatusUninitialized[];
extern const TCHAR kPhotoStatusExif[];
extern const TCHAR kPhotoStatusChanged[];
