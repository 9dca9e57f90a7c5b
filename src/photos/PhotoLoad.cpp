// Reading a photo's EXIF and IPTC metadata from its JPEG file.
#include "photos/Photo.h"

#include "afx/AfxFile.h"
#include "foundation/Errors.h"
#include "foundation/MakerIdentity.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/MagneticModel.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "imaging/ImgSource.h"
#include "photos/PhotoKit.h"
#include "projections/Projection.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loading takes a JPEG's pixel size, its IPTC texts and its EXIF times, positions and camera
// settings into a CPhoto. LoadPhoto opens the local copy once and rewinds that one source before
// it makes each metadata reader. Readable dimensions make the file count as loaded, the IPTC texts
// come next, and ReadExif then decides the result, apart from a last check of both positions. The
// small readers copy each block that the image library hands out into a C++ container and free it
// at once, so their callers have nothing to release.
const char kPhotoLoadSourceFile[] = "PhotoLoad.cpp";

CString SupportAddress()
{
    char szSite[256];
    GetCompanyWebAddress(szSite);
    CString strHost(szSite);
    int nScheme = strHost.Find(_T("//"));
    if (nScheme >= 0)
        strHost = strHost.Mid(nScheme + 2);
    // The scheme has to be gone by now, or this search would stop at the scheme's own slashes and
    // cut the host away.
    int nSlash = strHost.Find(_T('/'));
    if (nSlash >= 0)
        strHost = strHost.Left(nSlash);
    if (strHost.Left(4).CompareNoCase(_T("www.")) == 0)
        strHost = strHost.Mid(4);
    return _T("support@") + strHost;
}

// The text keeps the exact length reported, including any null characters inside it. On failure
// the caller's string is left as it was.
bool ReadText(HISEXIFREADER hReader, UINT32 uTag, UINT32 uMask, std::string& text)
{
    char* pText = nullptr;
    UINT32 nLength = 0;
    if (!is6_EXIFGetString(hReader, uTag, uMask, &pText, &nLength))
        return false;
    text.assign(pText, nLength);
    GlobalFree(reinterpret_cast<HGLOBAL>(pText));
    return true;
}

// The length counts bytes, not values. The type is compared last, so the library's block is freed
// on a mismatch too; the bytes are then filled although the result is false.
bool ReadValues(HISEXIFREADER hReader, UINT32 uTag, UINT32 uMask, UINT32 uType, std::vector<BYTE>& bytes)
{
    UINT32 type = 0;
    BYTE* pData = nullptr;
    UINT32 nLength = 0;
    if (!is6_EXIFGetTagData(hReader, uTag, uMask, &type, &pData, &nLength))
        return false;
    bytes.assign(pData, pData + nLength);
    GlobalFree(reinterpret_cast<HGLOBAL>(pData));
    return type == uType;
}

// The first count rationals of the tag; false when one is missing or has a zero denominator.
bool ReadRationals(HISEXIFREADER hReader, UINT32 uTag, UINT32 uMask, size_t nCount, double* pValues)
{
    std::vector<BYTE> bytes;
    // A rational takes 8 bytes, so the three parts of an angle need at least 24.
    if (!ReadValues(hReader, uTag, uMask, IS_EXIF_RATIONAL, bytes) || bytes.size() < nCount * 8)
        return false;
    for (size_t i = 0; i < nCount; ++i) {
        UINT32 pair[2];
        // The numerator comes first, then the denominator: 1 and 250 give 0.004. Copying avoids
        // reading integers from a byte buffer that may not be aligned for them.
        std::memcpy(pair, &bytes[i * 8], 8);
        if (pair[1] == 0)
            return false;
        pValues[i] = static_cast<double>(pair[0]) / pair[1];
    }
    return true;
}

// Degrees, minutes and seconds become one number: 48, 30 and 36 give 48 + (30 + 0.6) / 60 = 48.51.
// The result has no sign; the caller takes that from the reference letter.
bool ReadDegrees(HISEXIFREADER hReader, UINT32 uTag, double& dDegrees)
{
    double dms[3];
    if (!ReadRationals(hReader, uTag, 16, 3, dms))
        return false;
    dDegrees = dms[0] + (dms[1] + dms[2] / 60.0) / 60.0;
    return true;
}

// A missing tag and a different letter both give false, so each caller's "else" case also covers
// files without the letter.
bool RefersTo(HISEXIFREADER hReader, UINT32 uTag, const TCHAR* pszLetter)
{
    std::string text;
    return ReadText(hReader, uTag, 16, text) && AfxAnsiToString(text).CompareNoCase(pszLetter) == 0;
}

} // namespace

// The index tells repeated datasets of one number apart and starts at 0.
static bool ReadIPTCBytes(HISIPTCREADER hReader, int nRecord, int nDataset, int nIndex, std::string& bytes)
{
    BYTE* pData = nullptr;
    UINT32 nLength = 0;
    if (!is6_IPTCGetTag(hReader, static_cast<UINT32>(nRecord), static_cast<UINT32>(nDataset),
                        static_cast<UINT32>(nIndex), &pData, &nLength))
        return false;
    bytes.assign(reinterpret_cast<const char*>(pData), nLength);
    GlobalFree(reinterpret_cast<HGLOBAL>(pData));
    return true;
}

// Just an exact match of the character set mark counts; without it the texts are read as ANSI.
bool IsIPTCUtf8(HISIPTCREADER hReader)
{
    std::string bytes;
    return ReadIPTCBytes(hReader, 1, kIptcCharsetDataset, 0, bytes) && bytes == kIptcUtf8;
}

// A missing dataset gives an empty string, which LoadPhoto also uses to detect the end of the
// keywords.
CString GetIPTCString(HISIPTCREADER hReader, int nDataset, int nIndex, bool bUtf8)
{
    std::string bytes;
    if (!ReadIPTCBytes(hReader, 2, nDataset, nIndex, bytes))
        return CString();
    // Without a null character find gives npos, and substr then keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    return bUtf8 ? AfxUtf8ToString(bytes) : AfxAnsiToString(bytes);
}

// A field whose tag is missing or unusable keeps the value it had before.
static bool ReadCameraData(CPhoto& photo, HISEXIFREADER hReader)
{
    double dValue = 0.0;
    bool bFound = false;
    if ((bFound = ReadRationals(hReader, 33434, 2, 1, &dValue)))
        photo.m_dExposureTime = dValue;
    if ((bFound = ReadRationals(hReader, 33437, 2, 1, &dValue)))
        photo.m_dFNumber = dValue;
    std::vector<BYTE> bytes;
    // The type alone does not promise any data, so two bytes are required before the 16-bit value
    // is copied.
    if ((bFound = ReadValues(hReader, 34855, 2, IS_EXIF_SHORT, bytes) && bytes.size() >= 2)) {
        uint16_t nISO = 0;
        std::memcpy(&nISO, bytes.data(), 2);
        photo.m_dISOSpeed = nISO;
    }
    if ((bFound = ReadRationals(hReader, 37386, 2, 1, &dValue)))
        photo.m_dFocalLength = dValue;
    return bFound;
}

// The EXIF fields in the order the camera's and the destination's tags depend on; false
// with the message when a position is invalid.
static bool ReadExif(CPhoto& photo, HISEXIFREADER hReader, const CString& strLocalFile, CString& strError)
{
    std::string text;
    if (ReadText(hReader, 36867, 31, text)) {
        photo.m_strCameraTimestamp = AfxAnsiToString(text);
        // The raw text is kept beside the parsed time. A std::string ends in a null, so the parser
        // can take its data directly.
        photo.m_dTakenTime = ParseEXIFDateTime(text.data());
    }
    if (ReadText(hReader, 306, 1, text))
        photo.SetModifiedTime(ParseEXIFDateTime(text.data()));

    double dDegrees = 0.0;
    const bool bSouth = RefersTo(hReader, 1, _T("S"));
    if (ReadDegrees(hReader, 2, dDegrees)) {
        photo.m_dCameraLatitude = bSouth ? -dDegrees : dDegrees;
        // The latitude is checked together with whatever longitude the photo held before, as the
        // file's longitude has not been read yet. A bad pair ends the read, so no later field is
        // filled.
        if (!ValidateLatLon(photo.m_dCameraLatitude, photo.m_dCameraLongitude, strError, kPhotoLoadSourceFile,
                            __LINE__))
            return false;
        // The photo's own position starts as the camera's; the destination tags further down may
        // replace it.
        photo.m_dLatitude = photo.m_dCameraLatitude;
        photo.m_bHasLocation = true;
    }
    const bool bEast = RefersTo(hReader, 3, _T("E"));
    if (ReadDegrees(hReader, 4, dDegrees)) {
        // Just the letter E keeps the value positive; anything else, a missing letter included,
        // counts as west.
        photo.m_dCameraLongitude = bEast ? dDegrees : -dDegrees;
        if (!ValidateLatLon(photo.m_dCameraLatitude, photo.m_dCameraLongitude, strError, kPhotoLoadSourceFile,
                            __LINE__))
            return false;
        photo.m_dLongitude = photo.m_dCameraLongitude;
        photo.m_strGeotagStatus = kPhotoStatusExif;
    }
    CString strIgnored;
    // Each value read above was already checked, so this fails just when neither camera tag was
    // readable and the members held an invalid pair. Both positions then become zero and the load
    // goes on, which is why the message is dropped.
    if (!ValidateLatLon(photo.m_dCameraLatitude, photo.m_dCameraLongitude, strIgnored, kPhotoLoadSourceFile,
                        __LINE__)) {
        photo.m_dCameraLatitude = photo.m_dCameraLongitude = 0.0;
        photo.m_dLatitude = photo.m_dLongitude = 0.0;
    }

    const bool bDestSouth = RefersTo(hReader, 19, _T("S"));
    if (ReadDegrees(hReader, 20, dDegrees)) {
        photo.m_dLatitude = bDestSouth ? -dDegrees : dDegrees;
        // With a destination latitude but no destination longitude yet, the longitude in this pair
        // is still the camera's or an earlier one.
        if (!ValidateLatLon(photo.m_dLatitude, photo.m_dLongitude, strError, kPhotoLoadSourceFile, __LINE__))
            return false;
    }
    const bool bDestEast = RefersTo(hReader, 21, _T("E"));
    if (ReadDegrees(hReader, 22, dDegrees)) {
        photo.m_dLongitude = bDestEast ? dDegrees : -dDegrees;
        if (!ValidateLatLon(photo.m_dLatitude, photo.m_dLongitude, strError, kPhotoLoadSourceFile, __LINE__))
            return false;
        photo.m_bHasLocation = true;
    }
    // Zero for both values stands for "no destination", so the camera's position is used instead.
    if (photo.m_dLatitude == 0.0 && photo.m_dLongitude == 0.0) {
        photo.m_dLatitude = photo.m_dCameraLatitude;
        photo.m_dLongitude = photo.m_dCameraLongitude;
    }

    const bool bMagnetic = RefersTo(hReader, 16, _T("M"));
    if (ReadRationals(hReader, 17, 16, 1, &dDegrees)) {
        double dDirection = DegreesToRadians(dDegrees);
        if (bMagnetic) {
            // The declination depends on the place, so the camera position must be settled before
            // this. A magnetic bearing of 80 degrees with a declination of 10 gives a true one of
            // 90, stored in radians.
            double dDeclination = GetMagneticDeclination(photo.m_dCameraLatitude, photo.m_dCameraLongitude, 0.0, 0.0,
                                                         kPhotoLoadSourceFile, __LINE__);
            dDirection = AddAngles(dDirection, DegreesToRadians(dDeclination));
        }
        photo.m_dCameraDirection = dDirection;
    }
    std::vector<BYTE> bytes;
    // Just a reference byte of 1 makes the elevation negative: 12.5 becomes -12.5. A missing or
    // wrongly typed reference means above sea level.
    const bool bBelowSea = ReadValues(hReader, 5, 16, IS_EXIF_BYTE, bytes) && !bytes.empty() && bytes[0] == 1;
    if (ReadRationals(hReader, 6, 16, 1, &dDegrees))
        photo.m_fElevation = static_cast<float>(bBelowSea ? -dDegrees : dDegrees);

    // The file's modification time fills just the times that EXIF did not give. If the file's
    // status cannot be read, they stay without a value.
    if (IsNoValue(photo.m_dTakenTime) || IsNoValue(photo.GetModifiedTime())) {
        CFileStatus status;
        if (CFile::GetStatus(strLocalFile, status)) {
            const double dFileTime = static_cast<double>(status.m_mtime.GetTime());
            if (IsNoValue(photo.m_dTakenTime))
                photo.m_dTakenTime = dFileTime;
            if (IsNoValue(photo.GetModifiedTime()))
                photo.SetModifiedTime(dFileTime);
        }
    }
    // The result is not used: missing camera settings do not make the load fail.
    ReadCameraData(photo, hReader);
    return true;
}

bool CPhoto::LoadPhoto(CTerraDoc* pDoc, const CString& strBaseFolder, CString& strError)
{
    // Cleared before anything can fail, so a photo that is not a JPEG or cannot be read has no
    // size left from an earlier load.
    m_nWidth = m_nHeight = 0;
    CString strExtension = CStringUtils::GetFileExtension(m_strPath);
    if (strExtension.CompareNoCase(_T(".jpg")) != 0 && strExtension.CompareNoCase(_T(".jpeg")) != 0)
        return false;
    bool bResult = false;
    // Counts the stages, and goes into the exception report to show how far the load came.
    int nStep = 3;
    try {
        CString strLocal = GetLocalPath(pDoc, strBaseFolder);
        if (strLocal.IsEmpty()) {
            strError = _T("BaseDirectory null");
            return false;
        }
        nStep = 4;
        CPhotoKitSource source;
        if (!source.Open(strLocal, strError, _T("Could not load image data from %s (Error %d).")))
            return false;
        nStep = 6;
        UINT32 nWidth = 0, nHeight = 0;
        if (!is6_GetJPGDims(source.Get(), &nWidth, &nHeight, nullptr, nullptr, nullptr, nullptr)) {
            CStringUtils::Format(
                strError,
                _T("Could not read the dimensions from the photo.  For assistance, send this photo to %s\r\n%s"),
                SupportAddress(), m_strPath);
            return false;
        }
        m_nWidth = static_cast<int32_t>(nWidth);
        m_nHeight = static_cast<int32_t>(nHeight);
        // From here a photo without any metadata counts as loaded; just ReadExif or the position
        // check can still turn that round.
        bResult = true;

        nStep = 7;
        is6_Seek(source.Get(), 0, 0);
        if (HISIPTCREADER hIptc = is6_IPTCInitialize(source.Get(), 0, 0)) {
            // The character set must be known before the first text is decoded.
            const bool bUtf8 = IsIPTCUtf8(hIptc);
            m_strTitle = GetIPTCString(hIptc, 5, 0, bUtf8);
            m_strDescription = GetIPTCString(hIptc, 120, 0, bUtf8);
            m_strCountry = GetIPTCString(hIptc, 100, 0, bUtf8);
            m_strState = GetIPTCString(hIptc, 95, 0, bUtf8);
            m_strCity = GetIPTCString(hIptc, 90, 0, bUtf8);
            m_strLocation = GetIPTCString(hIptc, 92, 0, bUtf8);
            // The loop appends, so a second load would otherwise repeat the keywords.
            m_strKeywords.Empty();
            for (int i = 0;; ++i) {
                CString strKeyword = GetIPTCString(hIptc, 25, i, bUtf8);
                // The first missing or empty keyword ends the list. "sea" and "boat" become
                // "sea,boat", which WriteIPTC splits again at the comma.
                if (strKeyword.IsEmpty())
                    break;
                if (i > 0)
                    m_strKeywords += _T(",");
                m_strKeywords += strKeyword;
            }
            is6_IPTCRelease(hIptc);
        }

        nStep = 8;
        is6_Seek(source.Get(), 0, 0);
        if (HISEXIFREADER hExif = is6_EXIFCreateReader(source.Get(), 0, 5)) {
            // An invalid position makes the whole load fail here, although the size and the texts
            // read so far stay in the photo.
            bResult = ReadExif(*this, hExif, strLocal, strError);
            is6_EXIFDestroyReader(hExif);
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kPhotoLoadSourceFile, __LINE__, "CPhoto::LoadPhoto", e);
        e->Delete();
        return false;
    }
    // This also covers files without EXIF, where the positions are those the photo already had.
    if (!ValidateLatLon(m_dLatitude, m_dLongitude, strError, kPhotoLoadSourceFile, __LINE__) ||
        !ValidateLatLon(m_dCameraLatitude, m_dCameraLongitude, strError, kPhotoLoadSourceFile, __LINE__))
        return false;
    return bResult;
}
