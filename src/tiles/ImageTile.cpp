// Tile objects: the guard words that catch damaged or deleted tiles across threads, the
// tile cache on disk, and opening and deleting cached tiles.
#include "tiles/ImageTile.h"

#include "afx/AfxFile.h"
#include "afx/AfxProfile.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "win/WinSync.h"

#include <functional>
#include <iterator>

namespace {

// Keeps a tile's guard words, turns its key into a path in the disk cache, and loads or removes
// the file there. Work on the picture runs between BeginUse and EndUse, which switch both guards
// from idle to in use and back. A guard with the wrong value gets one grace period, is then
// reported, and may cost the calling thread its life. OpenFromDisk and DeleteFromDisk both build
// on GetCachePath, which starts from GetTileMapFolder. A tile has to pass through
// ReleaseForDeletion before its destructor runs.
constexpr ULONGLONG kSmallestTileFile = 50;
constexpr DWORD kGuardGraceMs = 1000;
const LPCTSTR kTileExtensions[] = {_T(".png"), _T(".jpg"), _T(".mvt"), _T(".pbf")};

CString ExceptionText(const CException* e)
{
    TCHAR szMessage[1001] = {};
    e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

// A regular file's size; false for anything missing or not a file.
bool GetTileFileSize(const CString& strPath, ULONGLONG& nSize)
{
    CFileStatus status;
    if (!CFile::GetStatus(strPath, status) || (status.m_attribute & CFile::directory))
        return false;
    nSize = status.m_size;
    return true;
}

} // namespace

// Multiplies before each exclusive or, so the order of the fields counts: X 3, Y 5 and X 5, Y 3
// normally hash apart. It reads no field that operator== ignores, so equal keys hash alike, as a
// hashed container requires.
size_t CImageTileKeyHash::operator()(const CImageTileKey& key) const
{
    size_t nHash = 0;
    for (int nField : {key.nMapType, key.nZoom, key.nX, key.nY, key.nZone})
        nHash = nHash * 1000003u ^ std::hash<int>()(nField);
    return nHash;
}

CString GetTileMapFolder()
{
    // Through the profile itself: download threads build cache paths too.
    CString strFolder = GetPreferenceProfile()->GetProfileString(_T("Storage"), _T("Map Folder"), CString());
    // The length test spares the root: "/maps/" becomes "/maps", but "/" stays as it is.
    if (strFolder.GetLength() > 1 && strFolder[strFolder.GetLength() - 1] == _T('/'))
        strFolder = strFolder.Left(strFolder.GetLength() - 1);
    return strFolder;
}

CImageTile::CImageTile(int nMapType, int nZoom, int nX, int nY, int nZone)
    : m_nGuard1(GuardIdle), m_nState(StateNew), m_nMapType(nMapType), m_nZoom(nZoom), m_nX(nX), m_nY(nY),
      m_nZone(nZone), m_nGuard2(GuardIdle)
{}

CImageTile::~CImageTile()
{
    if (m_nGuard1.load() != GuardReleased || m_nGuard2.load() != GuardReleased) {
        // Reported, but never thrown out of a destructor.
        try {
            ReportAssertion(m_nGuard1.load(), m_nGuard2.load(), __FILE__, __LINE__);
        } catch (CException* e) {
            e->Delete();
        }
    }
    // GuardDestroyed is neither of the two values that AssertValid accepts, so a destroyed tile
    // can be told from a live one while its memory still holds the mark.
    m_nGuard1 = GuardDestroyed;
    m_nGuard2 = GuardDestroyed;
    m_nState = StateNoData;
    m_nMapType = 999;
    m_nZoom = m_nX = m_nY = m_nZone = static_cast<int>(0xDEADBEEFu);
    m_strOverrideSubkey.Empty();
    m_Image.DeleteBitmap();
}

// Accepts in use as well as idle, because GetCachePath calls it while OpenFromDisk or
// DeleteFromDisk holds the tile in use. pTile is read at once and must not be null. Each wrong
// guard costs a full second of sleep before the second look.
CImageTile* CImageTile::AssertValid(CImageTile* pTile)
{
    auto valid = [](int nGuard) { return nGuard == GuardIdle || nGuard == GuardInUse; };
    for (std::atomic<int>* pGuard : {&pTile->m_nGuard1, &pTile->m_nGuard2}) {
        if (valid(pGuard->load()))
            continue;
        Sleep(kGuardGraceMs);
        if (!valid(pGuard->load()) && ReportAssertion(pGuard->load(), 0, __FILE__, __LINE__))
            ExitCurrentThread(-1);
    }
    return pTile;
}

// Wants one exact value, where AssertValid takes either of two. It looks twice, a second apart,
// without polling between; if the report returns false, the caller simply goes on.
void CImageTile::WaitForGuards(int nExpected, int nTrace)
{
    for (std::atomic<int>* pGuard : {&m_nGuard1, &m_nGuard2}) {
        if (pGuard->load() == nExpected)
            continue;
        Sleep(kGuardGraceMs);
        if (pGuard->load() != nExpected && ReportAssertion(nTrace, pGuard->load(), __FILE__, __LINE__))
            ExitCurrentThread(-1);
    }
}

// Must not be nested: a second call before EndUse finds the guards in use, sleeps for each and
// reports.
void CImageTile::BeginUse()
{
    AssertValid(this);
    WaitForGuards(GuardIdle, __LINE__);
    m_nGuard1 = GuardInUse;
    m_nGuard2 = GuardInUse;
}

void CImageTile::EndUse()
{
    WaitForGuards(GuardInUse, __LINE__);
    m_nGuard1 = GuardIdle;
    m_nGuard2 = GuardIdle;
}

// Starts from idle, so a tile still in use is reported. Afterwards AssertValid rejects the tile,
// which leaves destruction as the only step.
void CImageTile::ReleaseForDeletion(int nTrace)
{
    WaitForGuards(GuardIdle, nTrace);
    m_nGuard1 = GuardReleased;
    m_nGuard2 = GuardReleased;
}

bool CImageTile::Matches(int nMapType, int nZoom, int nX, int nY, int nZone)
{
    AssertValid(this);
    return m_nMapType == nMapType && m_nZoom == nZoom && m_nX == nX && m_nY == nY && m_nZone == nZone;
}

CString CImageTile::GetCachePath()
{
    AssertValid(this);
    const CString strFolder = GetTileMapFolder();
    if (strFolder.IsEmpty() || strFolder[0] != _T('/'))
        return CString();
    if (!IsValidMapType(m_nMapType) && ReportAssertion(m_nMapType, 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    // No extension is added, as the caller tries several. Folder "/maps", zoom 12, column 655 and
    // row 1583 give "/maps/Solvantric Image Files/", the map type's folder, then "/12/655/1583".
    CString strPath;
    strPath.Format(_T("%s/Solvantric Image Files/%s/%d/%d/%d"), static_cast<LPCTSTR>(strFolder),
                   static_cast<LPCTSTR>(GetFolder(m_nMapType)), m_nZoom, m_nX, m_nY);
    return strPath;
}

// Returns the tile's state, which stays as it was when no cached file is found or the file does
// not open as a picture.
int CImageTile::OpenFromDisk()
{
    AssertValid(this);
    BeginUse();
    try {
        const CString strBase = GetCachePath();
        CString strPath;
        ULONGLONG nSize = 0;
        bool bFound = false;
        // The first name that exists wins: beside a .png, a .jpg is not looked at, even if the
        // .png proves too small.
        for (LPCTSTR lpszExtension : kTileExtensions) {
            strPath = strBase + lpszExtension;
            if (!strBase.IsEmpty() && GetTileFileSize(strPath, nSize)) {
                bFound = true;
                break;
            }
        }
        // A file of 50 bytes is still decoded; one of 49 is deleted and the tile marked not
        // available.
        if (bFound && nSize >= kSmallestTileFile) {
            const BOOL bOpened = m_Image.Open(strPath);
            if (bOpened && m_Image.HasBitmap()) {
                m_nState = StateLoaded;
            } else {
                CString strLog;
                strLog.Format(_T("Error %d opening %d %s"), static_cast<int>(GetLastError()), static_cast<int>(nSize),
                              static_cast<LPCTSTR>(strPath));
                LogValue(strLog, 0);
                // A file that does not decode would show blank for ever: remove it, so the
                // tile is fetched again.
                if (bOpened)
                    DeleteFileW(strPath);
            }
        } else if (bFound) {
            DeleteFileW(strPath);
            m_nState = StateNotAvailable;
        }
    } catch (CException* e) {
        CString strLog;
        strLog.Format(_T("Thread error in CImageTile::OpenFromDisk %s"), static_cast<LPCTSTR>(ExceptionText(e)));
        LogMessage(strLog);
        e->Delete();
        m_nState = StateOnDisk;
    }
    // Reached after a caught exception too. A return from inside the try block would leave the
    // guards in use, and the next BeginUse would report it.
    EndUse();
    return m_nState;
}

bool CImageTile::DeleteFromDisk()
{
    AssertValid(this);
    BeginUse();
    if (m_nState != StateLoaded) {
        EndUse();
        if (ReportAssertion(m_nState, StateLoaded, __FILE__, __LINE__))
            ExitCurrentThread(-1);
    }
    bool bResult = true;
    try {
        const CString strBase = GetCachePath();
        m_Image.DeleteBitmap();
        // There is no early stop as in OpenFromDisk, so a tile cached under both names loses both
        // files.
        for (LPCTSTR lpszExtension : {_T(".png"), _T(".jpg")}) {
            const CString strPath = strBase + lpszExtension;
            ULONGLONG nSize = 0;
            if (!strBase.IsEmpty() && GetTileFileSize(strPath, nSize))
                CFile::Remove(strPath);
        }
    } catch (CFileException* e) {
        // A file can vanish or be locked between the size check and the removal, so these four
        // causes give false without a report. This handler must stand before the one for the base
        // class CException, which would otherwise take them.
        switch (e->m_cause) {
        case CFileException::fileNotFound:
        case CFileException::badPath:
        case CFileException::accessDenied:
        case CFileException::sharingViolation:
            bResult = false;
            break;
        default:
            LogValue(GetCachePath(), static_cast<DWORD>(-1));
            ReportExceptionA(1, __FILE__, __LINE__, "CImageTile::DeleteFromDisk", TRUE, e);
            break;
        }
        e->Delete();
    } catch (CException* e) {
        LogValue(GetCachePath(), static_cast<DWORD>(-1));
        ReportFatalError(static_cast<DWORD>(-1), __FILE__, __LINE__, _T("CImageTile::DeleteFromDisk2"));
        e->Delete();
    }
    EndUse();
    return bResult;
}
