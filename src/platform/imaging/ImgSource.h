#pragma once
// The imaging kit: image sources and destinations over open files, JPEG dimensions and
// encoding, EXIF and IPTC-IIM readers and writers, the per-thread JPEG marker lists with a
// copy of a JPEG under new markers (the compressed data copied byte for byte, never
// decoded), and two operations on byte planes.
//
// Blocks that the kit hands out (tag data, texts, serialised blocks) are fixed global
// blocks: the pointer is the block's handle, and the caller frees it with
// GlobalFree((HGLOBAL)p).

#include "afx/AfxOleMemory.h"
#include "win/WinTypes.h"

struct IsSource;
struct IsDest;
struct IsExifReader;
struct IsExifWriter;
struct IsIptcReader;
struct IsIptcWriter;
typedef IsSource* HISSRC;
typedef IsDest* HISDEST;
typedef IsExifReader* HISEXIFREADER;
typedef IsExifWriter* HISEXIFWRITER;
typedef IsIptcReader* HISIPTCREADER;
typedef IsIptcWriter* HISIPTCWRITER;

// Sources and destinations. A handle is that of an open CFile (CFile::m_hFile); the kit
// reads or writes from the handle's current position and never closes it.
HISSRC is6_OpenHandleSource(HANDLE hFile);
// Creates or empties the file; closed by is6_CloseDest. With IS_DEST_NEW_FILE a file of
// that name must not exist yet. A failure sets the last error.
constexpr UINT32 IS_DEST_NEW_FILE = 1;
HISDEST is6_OpenFileDestW(LPCTSTR pszPath, UINT32 uFlags);
HISDEST is6_OpenHandleDest(HANDLE hFile, UINT32 uFlags);
BOOL is6_CloseSource(HISSRC hSource);
// Reports FALSE when something written earlier could not be stored.
BOOL is6_CloseDest(HISDEST hDest);
// uOrigin: 0 from the start, 1 from the current position, 2 from the end.
BOOL is6_Seek(HISSRC hSource, INT64 nOffset, UINT32 uOrigin);

// JPEG. Any output pointer may be null. Bits per pixel are 8 per component; the density
// unit is 0 none, 1 dots per inch, 2 dots per centimetre.
BOOL is6_GetJPGDims(HISSRC hSource, UINT32* puWidth, UINT32* puHeight, UINT32* puBitsPerPixel, UINT32* puDensityUnit,
                    UINT32* puXDensity, UINT32* puYDensity);
// Rows of 3 bytes per pixel in R, G, B order; quality 1 ... 100.
BOOL is6_WriteJPG(HISDEST hDest, const BYTE* pRGB, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uQuality,
                  UINT32 uFlags);

// The marker lists of the calling thread: APPn segments (224 ... 239) are markers, COM
// segments are texts. The lists hold payloads, without marker bytes and lengths.
void is6_ClearJPGInputMarkers();
void is6_ClearJPGOutputMarkers();
void is6_ClearJPGInputText();
void is6_ClearJPGOutputText();
// Reads the markers and texts of the JPEG at the source's position into the input lists.
BOOL is6_ReadJPGMarkers(HISSRC hSource, UINT32 uFlags);
// The input markers and texts become the output lists.
BOOL is6_CopyJPGInputMetadataToOutputMetadata();
// The output marker of that type which carries the same identifier (the payload's bytes up
// to its first zero: "Exif", "Photoshop 3.0", an XMP name space) gets the payload; without
// one a marker is added after the last output marker of a lower or equal type, so that a
// file's other blocks of the same type are never overwritten.
BOOL is6_ReplaceJPGOutputMarker(UINT32 uMarkerType, const BYTE* pPayload, UINT32 uLength, UINT32 uFlags);
// Writes the JPEG at the source's position to the destination: the start of image, the
// output markers and texts in place of the source's, then every other segment and the
// compressed data exactly as the source holds them. No option changes the copy.
BOOL is6_CopyJPGWithNewMarkers(HISSRC hSource, HISDEST hDest, UINT32 uFlags);

// EXIF. Directory masks for the readers: 1 primary image (IFD0), 2 EXIF, 4 thumbnail
// (IFD1), 8 interoperability, 16 GPS; searched in that order. Directories for the writer:
// 0 primary image, 1 thumbnail, 2 EXIF, 3 interoperability, 4 GPS.
enum : UINT32
{
    IS_EXIF_BYTE = 1,
    IS_EXIF_ASCII = 2,
    IS_EXIF_SHORT = 3,
    IS_EXIF_LONG = 4,
    IS_EXIF_RATIONAL = 5,
    IS_EXIF_SBYTE = 6,
    IS_EXIF_UNDEFINED = 7,
    IS_EXIF_SSHORT = 8,
    IS_EXIF_SLONG = 9,
    IS_EXIF_SRATIONAL = 10,
    IS_EXIF_FLOAT = 11,
    IS_EXIF_DOUBLE = 12,
};
// Null when the JPEG at the source's position has no EXIF block.
HISEXIFREADER is6_EXIFCreateReader(HISSRC hSource, UINT32 uFlags, UINT32 uOptions);
BOOL is6_EXIFDestroyReader(HISEXIFREADER hReader);
// The tag's value as a zero-terminated text; the length leaves the zero out.
BOOL is6_EXIFGetString(HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask, char** ppText, UINT32* puLength);
// The tag's values in their EXIF type, in this machine's byte order (a RATIONAL is two
// UINT32, numerator then denominator); the length is in bytes.
BOOL is6_EXIFGetTagData(HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask, UINT32* puType, BYTE** ppData,
                        UINT32* puLength);
// FALSE when the block holds no thumbnail.
BOOL is6_EXIFGetThumbnail(HISEXIFREADER hReader, BYTE** ppData, UINT32* puLength);

HISEXIFWRITER is6_EXIFCreateWriter(UINT32 uFlags);
BOOL is6_EXIFDestroyWriter(HISEXIFWRITER hWriter, UINT32 uFlags);
BOOL is6_EXIFCopyTagsToWriter(HISEXIFWRITER hWriter, HISEXIFREADER hReader, UINT32 uFlags);
BOOL is6_EXIFSetThumbnailInWriter(HISEXIFWRITER hWriter, const BYTE* pJpeg, UINT32 uLength, UINT32 uFlags);
// Replaces a tag of that number in the directory. An ASCII value is stored up to its first
// zero (or uCount bytes), with its terminating zero.
BOOL is6_EXIFWriterAddTag(HISEXIFWRITER hWriter, UINT32 uTag, UINT32 uType, UINT32 uCount, const void* pValues,
                          UINT32 uDirectory);
// The APP1 segment: the marker (FF E1), the length (2 bytes, high byte first), then the
// payload "Exif\0\0" and the TIFF block. FALSE when it would not fit one segment.
BOOL is6_EXIFWriteTags(HISEXIFWRITER hWriter, BYTE** ppBlock, UINT32* puLength);

// IPTC-IIM. Null when the JPEG at the source's position holds no IPTC dataset.
HISIPTCREADER is6_IPTCInitialize(HISSRC hSource, UINT32 uFlags, UINT32 uOptions);
BOOL is6_IPTCRelease(HISIPTCREADER hReader);
// The bytes of the uIndex-th dataset record:dataset (from 0); FALSE when there is none.
BOOL is6_IPTCGetTag(HISIPTCREADER hReader, UINT32 uRecord, UINT32 uDataset, UINT32 uIndex, BYTE** ppData,
                    UINT32* puLength);
// One line "record,dataset,index" per dataset in file order, each ended by a line feed; a
// zero-terminated text whose length leaves the zero out.
BOOL is6_IPTCGetTagList(HISIPTCREADER hReader, char** ppList, UINT32* puLength, UINT32 uFlags);

HISIPTCWRITER is6_IPTCWriteInit();
BOOL is6_IPTCWriteDestroy(HISIPTCWRITER hWriter);
BOOL is6_IPTCWriteAddTagData(HISIPTCWRITER hWriter, UINT32 uRecord, UINT32 uDataset, const BYTE* pData, UINT32 uLength);
// The APP13 payload: "Photoshop 3.0", a zero and the IPTC resource holding the datasets in
// the order added. FALSE when it would not fit one segment.
BOOL is6_IPTCExport(HISIPTCWRITER hWriter, BYTE** ppBlock, UINT32* puLength, UINT32 uFlags);

// Byte planes. One channel (0 the first byte of each pixel) of an image of uBytesPerPixel
// bytes per pixel into a plane of one byte per pixel.
BOOL is6_ExtractOneChannel(const BYTE* pImage, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uBytesPerPixel,
                           UINT32 uChannel, BYTE* pPlane, UINT32 uPlaneRowStride);
// Grey-scale dilation: each output byte is the largest input byte under the kernel's
// non-zero cells, the kernel centred on the pixel (odd width and height); cells outside
// the image count as 0. Input and output must not overlap.
BOOL is6_DilateGrey(const BYTE* pIn, UINT32 uWidth, UINT32 uHeight, UINT32 uInRowStride, BYTE* pOut,
                    UINT32 uOutRowStride, const BYTE* pKernel, UINT32 uKernelWidth, UINT32 uKernelHeight);

// Decoded images. is6_ReadImage decodes the JPEG or PNG at the source's position (the kind
// is read from the data, not a name). Output type 0 gives rows of 3 bytes per pixel in R, G,
// B order with no padding; images above 16384 pixels a side or 4096 x 4096 pixels in all
// are refused. Output type 2 gives a device-independent bitmap: a BITMAPINFOHEADER, then
// bottom-up rows of 24-bit pixels in B, G, R order, each row padded to 4 bytes; images up to
// 16384 pixels a side are read, reduced while they are decoded to fit inside the calling
// thread's limit (is6_SetDIBSizeLimit), and the width and height reported are the file's
// own (the header holds the reduced ones). The block is freed with GlobalFree; null when
// the data is neither or does not decode. Safe on any thread.
constexpr UINT32 IS_READ_RGB = 0;
constexpr UINT32 IS_READ_DIB = 2;
BYTE* is6_ReadImage(HISSRC hSource, UINT32* puWidth, UINT32* puHeight, UINT32 uMode, UINT32 uFlags);
// The largest bitmap that output type 2 gives on the calling thread; 0 for either restores
// the default of 4096 x 4096.
void is6_SetDIBSizeLimit(UINT32 uMaxWidth, UINT32 uMaxHeight);
// The first pixel of a bitmap of output type 2, after its header and colour table.
BYTE* is6_DIBPixelStart(const BYTE* pDIB);
// A PNG of 8 bits per channel: colour type 2 (RGB, 3 bytes per pixel) or 6 (RGBA). A
// gamma above 0 is stored in the file; palettes are not written (uPaletteColors must be 0).
BOOL is6_WritePNG(HISDEST hDest, const BYTE* pImage, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uBitDepth,
                  UINT32 uColorType, double fGamma, UINT32 uPaletteColors, const BYTE* pPalette, UINT32 uFlags);
