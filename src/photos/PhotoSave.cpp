// Writing a photo's geotag and captions back into its JPEG file.
#include "photos/Photo.h"

#include "foundation/Errors.h"
#include "foundation/FileReplace.h"
#include "foundation/StringUtils.h"
#include "foundation/Tokenizer.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "photos/PhotoKit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Saving rebuilds a JPEG's metadata in two passes and puts the result in place of the photo.
// WriteEXIF reads the photo and writes an intermediate file, and WriteIPTC reads that one and
// writes the complete file, which ReplaceFileContents then swaps in. Each pass collects the file's
// existing tags, adds the photo's own fields, and has CopyUnderNewMarker copy the JPEG with the
// new block in it. The image library's marker lists belong to no handle, so they are cleared
// before each copy and once more at the end of the save.
const char kPhotoSaveSourceFile[] = "PhotoSave.cpp";

// The datasets the photo writes itself; the file's own copies of them are dropped.
bool IsPhotoDataset(int nRecord, int nDataset)
{
    // Datasets of other records, such as the character set mark in record 1, are thus kept from
    // the file.
    if (nRecord != 2)
        return false;
    switch (nDataset) {
    case 5:
    case 25:
    case 90:
    case 92:
    case 95:
    case 100:
    // LoadPhoto does not read this one, but WriteIPTC stores the title in it as well as in 5, so
    // the old copy must go too.
    case 105:
    case 120:
        return true;
    default:
        return false;
    }
}

// The count of 2 is the letter and its terminating null.
void AddGPSReference(HISEXIFWRITER hWriter, UINT32 uTag, const char* pszRef)
{
    is6_EXIFWriterAddTag(hWriter, uTag, IS_EXIF_ASCII, 2, pszRef, 4);
}

// Whole degrees and minutes, and the seconds to 1/10000, truncated.
void AddGPSDegrees(HISEXIFWRITER hWriter, UINT32 uTag, double dDegrees)
{
    int nDegrees = 0, nMinutes = 0;
    double dSeconds = 0.0;
    // The sign is dropped here because the reference letter carries it. -12.53125 gives 12
    // degrees, 31 minutes and 52.5 seconds, stored as 12/1, 31/1 and 525000/10000.
    DegreesToDMS(std::fabs(dDegrees), nDegrees, nMinutes, dSeconds, 6);
    const UINT32 values[6] = {static_cast<UINT32>(nDegrees),           1,    static_cast<UINT32>(nMinutes), 1,
                              static_cast<UINT32>(dSeconds * 10000.0), 10000};
    is6_EXIFWriterAddTag(hWriter, uTag, IS_EXIF_RATIONAL, 3, values, 4);
}

// The four tags follow one another as letter, latitude, letter, longitude: a first tag of 1 fills
// 1 to 4, and 19 fills 19 to 22. The E has to be written out, since ReadExif takes a longitude
// without it as west.
void AddGPSPosition(HISEXIFWRITER hWriter, UINT32 uFirstTag, double dLatitude, double dLongitude)
{
    AddGPSReference(hWriter, uFirstTag, dLatitude < 0.0 ? "S" : "N");
    AddGPSDegrees(hWriter, uFirstTag + 1, dLatitude);
    AddGPSReference(hWriter, uFirstTag + 2, dLongitude < 0.0 ? "W" : "E");
    AddGPSDegrees(hWriter, uFirstTag + 3, dLongitude);
}

// An empty text adds nothing and still counts as success. bWritten is only ever set, never
// cleared, so one flag can gather the answer over many calls.
bool AddIPTCString(HISIPTCWRITER hWriter, int nRecord, int nDataset, const CString& strText, bool& bWritten, bool bUtf8)
{
    if (strText.IsEmpty())
        return true;
    const std::string bytes = bUtf8 ? AfxStringToUtf8(strText) : AfxStringToAnsi(strText);
    bWritten = true;
    return is6_IPTCWriteAddTagData(hWriter, static_cast<UINT32>(nRecord), static_cast<UINT32>(nDataset),
                                   reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT32>(bytes.size())) != 0;
}

void FreeBlock(void* p)
{
    if (p)
        GlobalFree(reinterpret_cast<HGLOBAL>(p));
}

// The source's markers in the output list, the block in place of the one of its kind, and
// the JPEG copied under them into a new file.
bool CopyUnderNewMarker(CPhotoKitSource& source, UINT32 uMarker, const BYTE* pPayload, UINT32 nPayload,
                        const CString& strDestination, CString& strError, LPCTSTR pszFailure)
{
    // The lists may still hold the markers of the previous pass, which would otherwise end up in
    // this file.
    is6_ClearJPGOutputMarkers();
    is6_ClearJPGOutputText();
    bool bOk = source.Rewind() && is6_ReadJPGMarkers(source.Get(), 0) && is6_CopyJPGInputMetadataToOutputMetadata();
    // Without a payload the file is copied with the markers it had.
    if (bOk && pPayload)
        bOk = is6_ReplaceJPGOutputMarker(uMarker, pPayload, nPayload, 0) != 0;
    if (!bOk) {
        CStringUtils::Format(strError, _T("Could not read image data from %s (Error %d)."), strDestination, 0);
        return false;
    }
    // The destination is opened just after the markers are ready, so a failure above leaves it
    // untouched.
    HISDEST hDest = is6_OpenFileDestW(strDestination, 0);
    if (!hDest) {
        CStringUtils::Format(strError, pszFailure, strDestination, static_cast<int>(GetLastErrorCode()));
        return false;
    }
    // Reading the markers moved the source, so the copy needs its own rewind.
    bOk = source.Rewind() && is6_CopyJPGWithNewMarkers(source.Get(), hDest, 0);
    // The close stands first so that it runs after a failed copy too; a failed close makes the
    // whole copy fail.
    bOk = is6_CloseDest(hDest) && bOk;
    if (!bOk)
        CStringUtils::Format(strError, pszFailure, strDestination, static_cast<int>(GetLastErrorCode()));
    return bOk;
}

void ClearKitLists()
{
    is6_ClearJPGInputText();
    is6_ClearJPGInputMarkers();
    is6_ClearJPGOutputText();
    is6_ClearJPGOutputMarkers();
}

} // namespace

bool CPhoto::WriteEXIF(const CString& strSource, const CString& strDestination, CString& strError)
{
    CPhotoKitSource source;
    if (!source.Open(strSource, strError, _T("Could not read image data from %s (Error %d).")))
        return false;
    HISEXIFREADER hReader = is6_EXIFCreateReader(source.Get(), 0, 5);
    HISEXIFWRITER hWriter = is6_EXIFCreateWriter(0);
    if (hReader) {
        // The old tags are carried over first, so fields that the photo does not manage survive
        // the save.
        is6_EXIFCopyTagsToWriter(hWriter, hReader, 0);
        BYTE* pThumbnail = nullptr;
        UINT32 nThumbnail = 0;
        if (is6_EXIFGetThumbnail(hReader, &pThumbnail, &nThumbnail))
            is6_EXIFSetThumbnailInWriter(hWriter, pThumbnail, nThumbnail, 0);
        FreeBlock(pThumbnail);
        is6_EXIFDestroyReader(hReader);
    } else {
        // A file without EXIF gets the basic tags: orientation 1 is the normal upright one, and
        // the version is four characters without a terminating null.
        const uint16_t nOrientation = 1;
        is6_EXIFWriterAddTag(hWriter, 274, IS_EXIF_SHORT, 1, &nOrientation, 0);
        is6_EXIFWriterAddTag(hWriter, 36864, IS_EXIF_UNDEFINED, 4, "0221", 2);
    }
    const BYTE version[4] = {2, 2, 0, 0};
    is6_EXIFWriterAddTag(hWriter, 0, IS_EXIF_BYTE, 4, version, 4);
    // Without a modified time the tag copied from the file stays as it is.
    if (GetModifiedTime() != kNoValue) {
        char szTime[32];
        // The count passed on includes the terminating null, as EXIF text requires.
        FormatEXIFDateTime(GetModifiedTime(), szTime);
        is6_EXIFWriterAddTag(hWriter, 306, IS_EXIF_ASCII, static_cast<UINT32>(std::strlen(szTime) + 1), szTime, 0);
    }
    // A placed photo writes its position even on the equator or the prime meridian.
    if (m_bHasLocation) {
        // The camera's position goes to tags 1 to 4 and the photo's own to 19 to 22, the same
        // split that ReadExif reads back.
        AddGPSPosition(hWriter, 1, m_dCameraLatitude, m_dCameraLongitude);
        is6_EXIFWriterAddTag(hWriter, 18, IS_EXIF_ASCII, 7, "WGS-84", 4);
        AddGPSPosition(hWriter, 19, m_dLatitude, m_dLongitude);
    }
    BYTE* pBlock = nullptr;
    UINT32 nBlock = 0;
    // The first four bytes are left out of the payload below. A block no longer than that has
    // nothing to store, and the unsigned subtraction would wrap round.
    const bool bSerialised = is6_EXIFWriteTags(hWriter, &pBlock, &nBlock) && nBlock > 4;
    is6_EXIFDestroyWriter(hWriter, 0);
    if (!bSerialised) {
        FreeBlock(pBlock);
        CStringUtils::Format(strError, _T("Could not store EXIF data to the photo %s (Error %d)."), strSource, 0);
        return false;
    }
    // 225 is 0xE1, the JPEG APP1 marker that holds EXIF.
    const bool bOk = CopyUnderNewMarker(source, 225, pBlock + 4, nBlock - 4, strDestination, strError,
                                        _T("Could not copy image data to %s (Error %d)."));
    FreeBlock(pBlock);
    return bOk;
}

bool CPhoto::WriteIPTC(const CString& strSource, const CString& strDestination, CString& strError)
{
    CPhotoKitSource source;
    if (!source.Open(strSource, strError, _T("Could not read image data from %s (Error %d).")))
        return false;
    HISIPTCWRITER hWriter = is6_IPTCWriteInit();
    bool bWritten = false;
    bool bHadIptc = false;
    // A dataset of another program, held as raw bytes so that it goes back unchanged.
    struct KeptDataset
    {
        int nRecord;
        int nDataset;
        std::string bytes;
    };
    std::vector<KeptDataset> kept;
    if (HISIPTCREADER hReader = is6_IPTCInitialize(source.Get(), 0, 0)) {
        bHadIptc = true;
        char* pList = nullptr;
        UINT32 nList = 0;
        if (is6_IPTCGetTagList(hReader, &pList, &nList, 0)) {
            CStringArray lines;
            TokenizeString(CString(pList), _T("\n"), lines, 0, false, false, false, false);
            for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
                int nRecord = 0, nDataset = 0, nIndex = 0;
                // The list has one "record,dataset,index" per line. Lines of another form are
                // skipped, and so are the photo's own datasets, which are written afresh from the
                // members below.
                if (std::sscanf(AfxStringToAnsi(lines[i]).c_str(), "%d,%d,%d", &nRecord, &nDataset, &nIndex) != 3 ||
                    nRecord == 0 || IsPhotoDataset(nRecord, nDataset))
                    continue;
                BYTE* pData = nullptr;
                UINT32 nData = 0;
                if (is6_IPTCGetTag(hReader, nRecord, nDataset, nIndex, &pData, &nData))
                    kept.push_back({nRecord, nDataset, std::string(reinterpret_cast<char*>(pData), nData)});
                FreeBlock(pData);
            }
        }
        FreeBlock(pList);
        is6_IPTCRelease(hReader);
    }
    // Texts that the ANSI code page cannot hold are written as UTF-8 under the IPTC mark
    // of that character set, so that no character is lost.
    bool bUtf8 = false;
    // A file already marked as UTF-8 keeps its mark, so the photo's texts must be written in UTF-8
    // as well.
    for (const KeptDataset& d : kept)
        bUtf8 = bUtf8 || (d.nRecord == 1 && d.nDataset == kIptcCharsetDataset && d.bytes == kIptcUtf8);
    // Other programs' texts kept in ANSI bytes would be misread under that mark.
    bool bKeptAnsi = false;
    for (const KeptDataset& d : kept) {
        // Bytes below 0x80 are the same in ASCII and UTF-8, so just higher ones in the text record
        // stand in the way of a new mark.
        for (char c : d.bytes)
            bKeptAnsi = bKeptAnsi || (d.nRecord == 2 && static_cast<unsigned char>(c) >= 0x80);
    }
    if (!bUtf8 && !bKeptAnsi) {
        // A text that comes back changed from a round trip through ANSI has characters the code
        // page lacks; one such text switches them all to UTF-8.
        for (const CString* pText :
             {&m_strTitle, &m_strDescription, &m_strKeywords, &m_strCountry, &m_strState, &m_strCity, &m_strLocation})
            bUtf8 = bUtf8 || AfxAnsiToString(AfxStringToAnsi(*pText)) != *pText;
        // The mark goes to the front, as it must come before the texts it applies to.
        if (bUtf8)
            kept.insert(kept.begin(), {1, kIptcCharsetDataset, kIptcUtf8});
    }
    for (const KeptDataset& d : kept) {
        is6_IPTCWriteAddTagData(hWriter, d.nRecord, d.nDataset, reinterpret_cast<const BYTE*>(d.bytes.data()),
                                static_cast<UINT32>(d.bytes.size()));
        bWritten = true;
    }
    AddIPTCString(hWriter, 2, 105, m_strTitle, bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 5, m_strTitle, bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 120, m_strDescription, bWritten, bUtf8);
    CStringArray keywords;
    // Each keyword becomes a dataset of its own, so "sea,boat" is written as two.
    TokenizeString(m_strKeywords, _T(","), keywords, 0, false, false, true, true);
    for (INT_PTR i = 0; i < keywords.GetSize(); ++i)
        AddIPTCString(hWriter, 2, 25, keywords[i], bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 100, m_strCountry, bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 95, m_strState, bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 90, m_strCity, bWritten, bUtf8);
    AddIPTCString(hWriter, 2, 92, m_strLocation, bWritten, bUtf8);

    // With every text cleared the file's old block is replaced by an empty one, so the
    // cleared texts do not come back on the next load.
    BYTE* pBlock = nullptr;
    UINT32 nBlock = 0;
    bool bOk = true;
    // A file that had no IPTC and gets none skips the export. The block then stays null, and the
    // copy below leaves the markers alone.
    if ((bWritten || bHadIptc) && !is6_IPTCExport(hWriter, &pBlock, &nBlock, 0)) {
        CStringUtils::Format(strError, _T("Could not copy geotag data back to %s (Error %d)."), strDestination, 0);
        bOk = false;
    }
    is6_IPTCWriteDestroy(hWriter);
    // The copy runs even without a block, because the caller needs the complete file at the
    // destination. 237 is 0xED, the APP13 marker that holds IPTC.
    if (bOk)
        bOk = CopyUnderNewMarker(source, 237, pBlock, nBlock, strDestination, strError,
                                 _T("Could not copy geotag data back to %s (Error %d)."));
    FreeBlock(pBlock);
    return bOk;
}

bool CPhoto::SaveChanges(CString& strError)
{
    if (!IsLocalFile()) {
        if (!m_nChanged)
            return true;
        CStringUtils::Format(strError, _T("Can't save changes to online photo at %s"), m_strPath);
        // The changes are given up with this one error: the next call finds nothing changed and
        // returns true.
        m_nChanged = 0;
        return false;
    }
    // A relative path would name a file beside wherever the program runs, not the photo.
    if (m_strPath.Left(1) != _T("/")) {
        CStringUtils::Format(strError, _T("Could not read image data from %s (Error %d)."), m_strPath,
                             static_cast<int>(ERROR_PATH_NOT_FOUND));
        return false;
    }
    // Both steps write new files beside the photo; only a complete result replaces it. Each
    // file that this write-back made is gone when it returns, whatever happened.
    CString strWithExif;
    // Like the file name above, this is declared outside the try block so that the cleanup can see
    // it after an exception.
    bool bOk = false;
    try {
        DWORD dwError = 0;
        const EFileReplaceResult result = ReplaceFileContents(
            m_strPath,
            [&](const CString& strComplete) {
                if (!CreateFileBeside(m_strPath, strWithExif, dwError)) {
                    CStringUtils::Format(strError, _T("Could not copy image data to %s (Error %d)."), m_strPath,
                                         static_cast<int>(dwError));
                    return false;
                }
                // The order matters, because the IPTC pass reads the file that the EXIF pass
                // wrote. The photo itself is just read.
                return WriteEXIF(m_strPath, strWithExif, strError) && WriteIPTC(strWithExif, strComplete, strError);
            },
            dwError);
        // When a writing step failed, strError already holds its message, so just the failures of
        // creating and replacing the file are reported here.
        if (result == EFileReplaceResult::NotCreated)
            CStringUtils::Format(strError, _T("Could not copy image data to %s (Error %d)."), m_strPath,
                                 static_cast<int>(dwError));
        else if (result == EFileReplaceResult::NotReplaced)
            CStringUtils::Format(strError, _T("Could not copy geotag data back to %s (Error %d)."), m_strPath,
                                 static_cast<int>(dwError));
        bOk = result == EFileReplaceResult::Replaced;
    } catch (CException* e) {
        FormatExceptionText(e, bOk, strError, kPhotoSaveSourceFile, __LINE__);
        e->Delete();
        bOk = false;
    }
    // This and the deletion below run after success, failure and a caught exception alike.
    ClearKitLists();
    if (!strWithExif.IsEmpty())
        DeleteFile(strWithExif);
    // After a failure the change mark stays, so the save can be tried again.
    if (bOk)
        m_nChanged = 0;
    return bOk;
}
