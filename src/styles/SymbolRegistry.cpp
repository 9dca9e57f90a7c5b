// The catalogue of waypoint symbols: names, uids, receiver codes and the picture strips.
#include "styles/SymbolRegistry.h"

#include "afx/afxwin.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "styles/SymbolStrips.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {
// Serves a fixed symbol table, g_SymbolTable: a symbol index is a row number in it, and the
// methods turn rows into names, uids, receiver codes, type texts and 16-pixel pictures, and names,
// uids or codes back into rows. The current family, the loaded count and the list of supported
// rows are file-level state shared by all registry objects. Initialize or InitializeCatalogue must
// run first, since until then ValidateSymbolIndex replaces every index by the default symbol.
// Pictures take their own path: LoadedStrip cuts a strip on first use, and the drawing methods
// pass its cells through DrawStripCell to DrawBitmapInternal.
constexpr LPCTSTR kSymbolToTypeSection = _T("SymbolToType");
constexpr LPCTSTR kSupportEmail = _T("support@solvantric.example");
constexpr INT kCellSize = 16;
constexpr int kImageListInitial = 592;
constexpr int kImageListGrowth = 800;
// The same magenta as kOpaqueMagenta, but as a COLORREF: the image list masks this colour out,
// while Recolor compares ARGB values.
constexpr COLORREF kStripBackground = RGB(255, 0, 255);
constexpr Gdiplus::ARGB kOpaqueMagenta = 0xFFFF00FF;
constexpr Gdiplus::ARGB kOpaqueWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kOpaqueYellow = 0xFFFFFF00;
constexpr Gdiplus::ARGB kClear = 0x00000000;
constexpr Gdiplus::ARGB kShadow = 0x55000000;
constexpr int32_t kUIDGeocache = 200;
constexpr int32_t kUIDGeocacheFound = 201;

std::atomic<CSymbolRegistry*> g_pSymbolRegistry{nullptr};

// Beside the one registry, as the receivers read them while a transfer runs.
std::atomic<uint32_t> g_nCurrentFamily{SYMBOL_FAMILY_GARMIN_OLDER};
// The upper bound for a valid symbol index; LoadTypeTexts raises it row by row.
std::atomic<int32_t> g_nSymbolsLoaded{0};
// Row numbers of the current family in table order. A position in this list is not itself a symbol
// index.
std::vector<int32_t> g_supportedSymbols;

// One common bit is enough, so a mask of several bits matches a row of any of those families and a
// mask of 0 matches none. The row must already be valid, as it is not checked here.
bool SharesFamily(int32_t nRow, uint32_t nFamilyMask)
{
    return (g_SymbolTable[nRow].nFamilyMask & nFamilyMask) != 0;
}

// Table names are ASCII; folding only A to Z keeps the result independent of the locale.
template <class Char>
std::u16string FoldedName(const Char* pText, size_t nLength)
{
    std::u16string folded(nLength, u'\0');
    for (size_t i = 0; i < nLength; ++i) {
        // The cast to unsigned comes first because a plain char may be signed: byte 0xE9 would
        // otherwise widen to 0xFFE9 instead of 0x00E9 and miss the same letter in a wide string.
        const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(pText[i]));
        folded[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return folded;
}

// The rows of each folded name, in table order: a file of many waypoints looks up each one's
// symbol by its name.
const std::unordered_map<std::u16string, std::vector<int32_t>>& RowsByName()
{
    // Built once, on the first call, and the language makes other threads wait until it is done.
    // The map is not rebuilt afterwards, so it relies on the table staying unchanged.
    static const auto rows = [] {
        std::unordered_map<std::u16string, std::vector<int32_t>> byName;
        for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
            const char* pszName = g_SymbolTable[i].pszName;
            byName[FoldedName(pszName, std::strlen(pszName))].push_back(i);
        }
        return byName;
    }();
    return rows;
}

// Each row's name and type as text, made once: a save asks for them for every waypoint.
struct RowTexts
{
    std::vector<CString> names;
    std::vector<CString> types;
};

const RowTexts& TextsOfRows()
{
    static const RowTexts texts = [] {
        RowTexts made;
        made.names.reserve(kSymbolTableRowCount);
        made.types.reserve(kSymbolTableRowCount);
        // Takes in the whole table, not just the searchable rows, so that a position in either
        // vector equals the row number.
        for (const SymbolTableEntry& entry : g_SymbolTable) {
            made.names.emplace_back(entry.pszName);
            made.types.emplace_back(entry.pszType);
        }
        return made;
    }();
    return texts;
}

// Works in place on a 32-bit ARGB strip with exact colour matches. Magenta is tested first so that
// the background turns clear in each look; tested later, the shadow look would fill the whole
// square. With Highlighted, FFFFFFFF becomes FFFFFF00; with Shadow, whatever is not magenta
// becomes 55000000.
void Recolor(Gdiplus::Bitmap& bitmap, SymbolStripCells::Look look)
{
    const INT nWidth = static_cast<INT>(bitmap.GetWidth());
    const INT nHeight = static_cast<INT>(bitmap.GetHeight());
    for (INT x = 0; x < nWidth; ++x) {
        for (INT y = 0; y < nHeight; ++y) {
            Gdiplus::Color color;
            bitmap.GetPixel(x, y, &color);
            const Gdiplus::ARGB argb = color.GetValue();
            Gdiplus::ARGB result = argb;
            if (argb == kOpaqueMagenta)
                result = kClear;
            else if (look == SymbolStripCells::Highlighted && argb == kOpaqueWhite)
                result = kOpaqueYellow;
            else if (look == SymbolStripCells::Shadow)
                result = kShadow;
            if (result != argb)
                bitmap.SetPixel(x, y, Gdiplus::Color(result));
        }
    }
}
int KFromScale(double dScale)
{
    if (dScale > 3.5)
        return 4;
    if (dScale > 2.5)
        return 3;
    if (dScale > 1.5)
        return 2;
    return 1;
}
} // namespace

CSymbolRegistry::CSymbolRegistry() = default;

CSymbolRegistry::~CSymbolRegistry()
{
    // The type texts go with the registry, so no index may count as loaded any more.
    g_nSymbolsLoaded = 0;
    g_supportedSymbols.clear();
}

void CSymbolRegistry::Initialize()
{
    // Reported as the error number if something throws, so it tells the stage: 1 for the strip
    // resources, 2 for the main window, 9 for the type texts, 11 for the family. The exception
    // ends here, so the caller is not told of a failure.
    int nStep = 1;
    try {
        g_supportedSymbols.clear();
        // Emptied before anything can fail: after an early failure no index counts as loaded and
        // lookups fall back to the default symbol.
        g_nSymbolsLoaded = 0;
        m_typeTexts.assign(kSymbolTableRowCount, CString());
        RegisterSymbolStripResources();
        nStep = 2;
        CWnd* pMainWnd = AfxGetMainWnd();
        // The thread ends only if the report function returns true; otherwise a missing window
        // leads to the throw below and the pictures are not marked available by this call.
        if (!pMainWnd && ReportPointerAssertion(pMainWnd, nullptr, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        // The pictures are made from the main window's device, when first drawn or listed: a
        // start, and a window without waypoints, photos or geocaches, draws none of them.
        if (!pMainWnd)
            AfxThrowResourceException();
        // Clearing these marks makes a repeated Initialize build the pictures again for the
        // present main window, as LoadStrip and GetImageList discard what they held before.
        m_bImageListsLoaded = false;
        m_stripsLoaded.fill(false);
        m_bPicturesAvailable = true;
        nStep = 9;
        LoadTypeTexts();
        nStep = 11;
        SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
    } catch (CException* e) {
        ReportException(static_cast<DWORD>(nStep), __FILE__, __LINE__, _T("CSymbolRegistry::Initialize"), e);
        e->Delete();
    }
}

CImageList* CSymbolRegistry::GetImageList()
{
    if (!m_bPicturesAvailable || m_bImageListsLoaded)
        return &m_iconImages;
    // Set before the work, so a failure is reported once and not again on each later call; only
    // Initialize clears it. The caller gets the address of a member and must not delete it.
    m_bImageListsLoaded = true;
    try {
        CClientDC dc(AfxGetMainWnd());
        m_smallImages.DeleteImageList();
        m_iconImages.DeleteImageList();
        // 16 pixels at 96 dots per inch, in whole pixels: 120 gives 20 and 144 gives 24.
        const int nIconSize = 16 * dc.GetDeviceCaps(LOGPIXELSY) / 96;
        m_iconImages.Create(nIconSize, nIconSize, ILC_COLOR32 | ILC_MASK, kImageListInitial, kImageListGrowth);
        // A list of waypoints asks for the list when it is made; it needs the pictures only
        // for the first row it shows.
        AfxImageListFillOnFirstUse(m_iconImages.GetSafeHandle(), [this] { FillImageLists(); });
    } catch (CException* e) {
        ReportException(3, __FILE__, __LINE__, _T("CSymbolRegistry::GetImageList"), e);
        e->Delete();
    }
    return &m_iconImages;
}

// Runs through the callback that GetImageList sets. The strip is first split into a 16-pixel list,
// then each picture is copied as an icon into the icon-size list in the same order, so that image
// number and cell number agree.
void CSymbolRegistry::FillImageLists()
{
    int nStep = 3;
    try {
        m_smallImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, kImageListInitial, kImageListGrowth);
        nStep = 4;
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(IDB_GPS_SYMBOLS) && ReportAssertion(0, IDB_GPS_SYMBOLS, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        m_smallImages.Add(&bitmap, kStripBackground);
        for (int i = 0; i < m_smallImages.GetImageCount(); ++i) {
            HICON hIcon = m_smallImages.ExtractIcon(i);
            m_iconImages.Add(hIcon);
            // The extracted icon belongs to this code and the list keeps its own copy, so without
            // this each cell would leak an icon handle.
            DestroyIcon(hIcon);
        }
    } catch (CException* e) {
        ReportException(static_cast<DWORD>(nStep), __FILE__, __LINE__, _T("CSymbolRegistry::GetImageList"), e);
        e->Delete();
    }
}

// Const for its callers, yet it fills the mutable strips on demand. Without a successful
// Initialize it returns the strip as it is, normally empty, and DrawBitmapInternal then draws
// nothing.
SymbolStripCells& CSymbolRegistry::LoadedStrip(Strip strip) const
{
    // Indexed by Strip, so the order must follow that enum.
    constexpr UINT kResourceIDs[StripCount] = {IDB_GPS_SYMBOLS, IDB_PHOTO_ICONS, IDB_GEOCACHE_ICONS};
    SymbolStripCells& cells = strip == SymbolStrip ? m_symbols : strip == PhotoStrip ? m_photos : m_geocaches;
    if (!m_bPicturesAvailable || m_stripsLoaded[strip])
        return cells;
    // Marked before loading, so a strip that fails is not tried again at each draw.
    m_stripsLoaded[strip] = true;
    try {
        CClientDC dc(AfxGetMainWnd());
        // A cached bitmap is tied to the device of the Graphics it is made with, hence the main
        // window's device context here.
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        // Only the symbol strip is checked by assertions; a missing photo or geocache strip just
        // stays without cells.
        LoadStrip(kResourceIDs[strip], graphics, cells, strip == SymbolStrip);
    } catch (CException* e) {
        ReportException(static_cast<DWORD>(strip == SymbolStrip ? 5 : 10), __FILE__, __LINE__,
                        _T("CSymbolRegistry::LoadedStrip"), e);
        e->Delete();
    }
    return cells;
}

// The registry keeps ownership of the bitmap, and the pointer ends when the strip is loaded again
// after another Initialize.
Gdiplus::Bitmap* CSymbolRegistry::GetSymbolStripImage()
{
    return LoadedStrip(SymbolStrip).whole[SymbolStripCells::Normal].get();
}

const SymbolStripCells& CSymbolRegistry::GetSymbolCells() const
{
    return LoadedStrip(SymbolStrip);
}

// Goes over the looks twice: first each gets its own copy of the picture, since Recolor changes
// the pixels in place, then each copy is recoloured and cut.
void CSymbolRegistry::LoadStrip(UINT nResourceID, Gdiplus::Graphics& graphics, SymbolStripCells& strip, bool bCheck)
{
    using Gdiplus::Bitmap;
    for (int nLook = 0; nLook < SymbolStripCells::LookCount; ++nLook) {
        strip.cells[nLook].clear();
        strip.cachedCells[nLook].clear();
        strip.whole[nLook].reset();
        std::unique_ptr<Bitmap> pLoaded(Bitmap::FromResource(AfxGetInstanceHandle(), MAKEINTRESOURCE(nResourceID)));
        if (bCheck && !pLoaded && ReportAssertion(nLook, static_cast<int>(nResourceID), __FILE__, __LINE__))
            ExitCurrentThread(-1);
        if (!pLoaded)
            continue;
        const INT nWidth = static_cast<INT>(pLoaded->GetWidth());
        // Converts to 32-bit ARGB because Recolor needs an alpha channel to make pixels
        // transparent, and keeps only the top 16 pixel rows.
        strip.whole[nLook].reset(pLoaded->Clone(0, 0, nWidth, kCellSize, Gdiplus::PixelFormat32bppARGB));
        if (!strip.whole[nLook]) {
            CString strMessage = _T("Error initializing the GPS symbol registry.  Are you on a Mac?  Contact ");
            strMessage += kSupportEmail;
            strMessage += _T(" for assistance.");
            ReportFatalError(GetLastErrorCode(), __FILE__, __LINE__, strMessage);
        }
    }
    if (bCheck && !strip.whole[SymbolStripCells::Normal] && ReportAssertion(0, 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);

    for (int nLook = 0; nLook < SymbolStripCells::LookCount; ++nLook) {
        Bitmap* pWhole = strip.whole[nLook].get();
        if (!pWhole)
            continue;
        // Must come before the cutting, as the cells and their cached forms are made from the
        // recoloured pixels.
        Recolor(*pWhole, static_cast<SymbolStripCells::Look>(nLook));
        // Whole cells only: a strip 168 pixels wide gives 10 cells and its last 8 pixels are
        // dropped.
        const INT nCells = static_cast<INT>(pWhole->GetWidth()) / kCellSize;
        for (INT c = 0; c < nCells; ++c) {
            std::unique_ptr<Bitmap> pCell(
                pWhole->Clone(c * kCellSize, 0, kCellSize, kCellSize, Gdiplus::PixelFormat32bppARGB));
            // Both lists get one entry per turn, so a cell number is valid in both or in neither.
            strip.cachedCells[nLook].push_back(std::make_unique<Gdiplus::CachedBitmap>(pCell.get(), &graphics));
            strip.cells[nLook].push_back(std::move(pCell));
        }
    }
}

// Leaves m_bPicturesAvailable alone, so without Initialize the draw methods work out a rectangle
// but paint nothing. Unlike Initialize it catches no exception, so one thrown here reaches the
// caller.
void CSymbolRegistry::InitializeCatalogue()
{
    g_supportedSymbols.clear();
    g_nSymbolsLoaded = 0;
    m_typeTexts.assign(kSymbolTableRowCount, CString());
    LoadTypeTexts();
    SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
}

// m_typeTexts must already have a place for each row, as it is written by index. An empty text
// means that the user chose no type, and GetTypeFromSymbol then gives the table's own.
void CSymbolRegistry::LoadTypeTexts()
{
    CWinAppProfile* pProfile = GetPreferenceProfile();
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (pProfile)
            m_typeTexts[i] =
                pProfile->GetProfileString(kSymbolToTypeSection, CString(g_SymbolTable[i].pszName), _T(""));
        // Raised even without a profile, so the symbols stay usable with the table's types. It
        // ends at kSearchableSymbolCount, which makes any row from there on an invalid index.
        g_nSymbolsLoaded = i + 1;
    }
}

// Rebuilds the supported list, so positions obtained from it earlier no longer hold.
// GetDefaultSymbolUID compares the whole mask, so a value that equals none of its cases gets uid 0
// as its default.
void CSymbolRegistry::SetGPSFamily(uint32_t nFamilyMask)
{
    g_nCurrentFamily = nFamilyMask;
    g_supportedSymbols.clear();
    g_supportedSymbols.reserve(kSymbolTableRowCount);
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (SharesFamily(i, nFamilyMask))
            g_supportedSymbols.push_back(i);
    }
}

uint32_t CSymbolRegistry::GetGPSFamily()
{
    return g_nCurrentFamily;
}

int32_t CSymbolRegistry::GetSupportedSymbolCount()
{
    return static_cast<int32_t>(g_supportedSymbols.size());
}

// Turns a position in the supported list into a row number: with rows 3, 7 and 12 supported,
// position 1 gives 7. Positions run from 0 to GetSupportedSymbolCount() - 1.
int32_t CSymbolRegistry::GetSupportedSymbolIndex(int32_t i)
{
    const int32_t nCount = GetSupportedSymbolCount();
    if ((i < 0 || i >= nCount) && ReportAssertion(i, nCount, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    return g_supportedSymbols[i];
}

// Also catches the -1 that GetSymbolIndexFromName gives for an empty name. The default is found by
// scanning the table and not through the loaded count, so there is an answer even before
// Initialize.
int32_t CSymbolRegistry::ValidateSymbolIndex(int32_t nIndex)
{
    if (nIndex >= 0 && nIndex < g_nSymbolsLoaded)
        return nIndex;
    return GetDefaultSymbolIndex(g_nCurrentFamily);
}

void CSymbolRegistry::GetSymbolName(int32_t nIndex, CString& strName)
{
    strName = TextsOfRows().names[static_cast<size_t>(ValidateSymbolIndex(nIndex))];
}

// The result is a place in the picture strip, which is not the row number; use it for cells and
// the image list only.
int32_t CSymbolRegistry::GetImageIndex(int32_t nIndex)
{
    return static_cast<int32_t>(g_SymbolTable[ValidateSymbolIndex(nIndex)].nCell);
}

int32_t CSymbolRegistry::GetUIDFromSymbolIndex(int32_t nIndex)
{
    return g_SymbolTable[ValidateSymbolIndex(nIndex)].nUID;
}

void CSymbolRegistry::GetTypeFromSymbol(int32_t nIndex, CString& strType)
{
    const int32_t i = ValidateSymbolIndex(nIndex);
    // The size is checked because the default row can come back before m_typeTexts has been
    // filled.
    if (i < static_cast<int32_t>(m_typeTexts.size()) && !m_typeTexts[i].IsEmpty())
        strType = m_typeTexts[i];
    else
        strType = TextsOfRows().types[static_cast<size_t>(i)];
}

// An invalid index changes the type of the default symbol. An empty text brings back the table's
// type, since GetTypeFromSymbol takes it as unset. In memory only this row changes; other rows of
// the same name pick up the stored text at the next LoadTypeTexts.
void CSymbolRegistry::SetTypeForSymbol(int32_t nIndex, const CString& strType)
{
    const int32_t i = ValidateSymbolIndex(nIndex);
    if (m_typeTexts.size() != static_cast<size_t>(kSymbolTableRowCount))
        m_typeTexts.resize(kSymbolTableRowCount);
    m_typeTexts[i] = strType;
    if (CWinAppProfile* pProfile = GetPreferenceProfile())
        pProfile->WriteProfileString(kSymbolToTypeSection, CString(g_SymbolTable[i].pszName), strType);
}

// Tries the symbol's own code, then that of a row with the same name, then the default symbol's.
// With bKeepUnsupported the last step is left out, so the code may belong to a family outside the
// mask.
uint16_t CSymbolRegistry::GetGPSCodeFromSymbolIndex(int32_t nIndex, bool bKeepUnsupported, uint32_t nFamilyMask)
{
    if (nFamilyMask == 0)
        nFamilyMask = g_nCurrentFamily;
    int32_t i = ValidateSymbolIndex(nIndex);
    if (SharesFamily(i, nFamilyMask))
        return g_SymbolTable[i].nGPSCode;
    // This search goes by the current family, not by nFamilyMask, which is why the row is tested
    // against the mask again below.
    const int32_t nSameName = FindSymbolByName(CString(g_SymbolTable[i].pszName), false);
    if (nSameName != -1)
        i = nSameName;
    if (!bKeepUnsupported && !SharesFamily(i, nFamilyMask))
        i = GetDefaultSymbolIndex(g_nCurrentFamily);
    return g_SymbolTable[i].nGPSCode;
}

// Unlike GetGPSCodeFromSymbolIndex it does not look for a row of the same name: a symbol outside
// the current family gets the default symbol's code at once.
int32_t CSymbolRegistry::GetLowranceUSR45CodeFromSymbolIndex(int32_t nIndex)
{
    int32_t i = ValidateSymbolIndex(nIndex);
    if (!SharesFamily(i, g_nCurrentFamily))
        i = GetDefaultSymbolIndex(g_nCurrentFamily);
    return g_SymbolTable[i].nUSR45Code;
}

// Upper and lower case A to Z count as equal and other characters must match exactly. Among rows
// of the same name the first in table order that passes the family test wins; -1 means none did.
int32_t CSymbolRegistry::FindSymbolByName(const CString& strName, bool bAnyFamily) const
{
    const auto& byName = RowsByName();
    const auto found = byName.find(FoldedName(strName.View().data(), strName.View().size()));
    if (found == byName.end())
        return -1;
    // Read once, so the whole search uses one family even if another thread changes it meanwhile.
    const uint32_t nFamily = g_nCurrentFamily;
    for (int32_t i : found->second) {
        if (bAnyFamily || SharesFamily(i, nFamily))
            return i;
    }
    return -1;
}

int32_t CSymbolRegistry::GetSymbolIndexFromName(const CString& strName)
{
    if (strName.IsEmpty())
        return -1;
    // The current family goes first, because the same name can stand in several families with
    // different codes.
    int32_t nIndex = FindSymbolByName(strName, false);
    if (nIndex == -1)
        nIndex = FindSymbolByName(strName, true);
    if (nIndex != -1)
        return nIndex;
    const int nComma = strName.Find(u',');
    // "Flag, Blue, Large" is tried again as "Flag". That part holds no comma, so this goes only
    // one level deep. A name that starts with a comma is not tried again, since the empty part
    // before it would give -1 instead of the default symbol.
    if (nComma > 0)
        return GetSymbolIndexFromName(strName.Left(nComma));
    return GetDefaultSymbolIndex(g_nCurrentFamily);
}

// Stays within the current family: no other family is searched, no comma is split off, and a name
// not found gives the default symbol, not -1.
int32_t CSymbolRegistry::GetSupportedSymbolIndexFromName(const CString& strName)
{
    const int32_t nIndex = FindSymbolByName(strName, false);
    return nIndex != -1 ? nIndex : GetDefaultSymbolIndex(g_nCurrentFamily);
}

// One pass serves both choices: a match in the current family returns at once, while the first
// match elsewhere is kept in case none follows. The searchable rows must contain each uid that
// GetDefaultSymbolUID can return, 0 included, because an unknown uid is answered through
// GetDefaultSymbolIndex, which calls this method again.
int32_t CSymbolRegistry::GetSymbolIndexFromUID(int32_t nUID)
{
    const uint32_t nFamily = g_nCurrentFamily;
    int32_t nAnyFamily = -1;
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (g_SymbolTable[i].nUID != nUID)
            continue;
        if (SharesFamily(i, nFamily))
            return i;
        if (nAnyFamily == -1)
            nAnyFamily = i;
    }
    if (nAnyFamily != -1)
        return nAnyFamily;
    LogValueA("CSymbolRegistry::GetSymbolIndexFromUID unknown uid", static_cast<DWORD>(nUID));
    return GetDefaultSymbolIndex(nFamily);
}

// Sets nIndex in each case: to a row of the current family with true, or with false to the first
// row of another family that has the code, else to the default symbol.
bool CSymbolRegistry::GetSymbolIndexFromGPSCode(int32_t nCode, int32_t& nIndex)
{
    // Only the low 16 bits are compared, as the table's codes are: 0x12345 is looked up as 0x2345.
    const uint16_t nCode16 = static_cast<uint16_t>(nCode);
    const uint32_t nFamily = g_nCurrentFamily;
    int32_t nAnyFamily = -1;
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (g_SymbolTable[i].nGPSCode != nCode16)
            continue;
        if (SharesFamily(i, nFamily)) {
            nIndex = i;
            return true;
        }
        if (nAnyFamily == -1)
            nAnyFamily = i;
    }
    if (nAnyFamily != -1) {
        nIndex = nAnyFamily;
        LogValueA("new symbol", nCode16);
        return false;
    }
    LogValueA("CSymbolRegistry::GetSymbolIndexFromGPSCode unknown symbol", nCode16);
    nIndex = GetDefaultSymbolIndex(nFamily);
    return false;
}

// Accepts only rows that share nFamilyMask, with no fallback to a row of another family. A mask of
// 0 finds nothing here, and the default symbol set with false is that of the current family, not
// of the mask.
bool CSymbolRegistry::GetSymbolIndexFromLowranceUSR23(int32_t nCode, uint32_t nFamilyMask, int32_t& nIndex)
{
    const uint16_t nCode16 = static_cast<uint16_t>(nCode);
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (g_SymbolTable[i].nGPSCode == nCode16 && SharesFamily(i, nFamilyMask)) {
            nIndex = i;
            return true;
        }
    }
    LogValueA("CSymbolRegistry::GetSymbolIndexFromLowranceUSR23 unknown symbol", nCode16);
    nIndex = GetDefaultSymbolIndex(g_nCurrentFamily);
    return false;
}

// Searches the Lowrance rows whatever family is current, and compares the full code without
// cutting it to 16 bits.
bool CSymbolRegistry::GetSymbolIndexFromLowranceUSR45(int32_t nCode, int32_t& nIndex)
{
    for (int32_t i = 0; i < kSearchableSymbolCount; ++i) {
        if (g_SymbolTable[i].nUSR45Code == nCode && SharesFamily(i, SYMBOL_FAMILY_LOWRANCE)) {
            nIndex = i;
            return true;
        }
    }
    LogValueA("CSymbolRegistry::GetSymbolIndexFromLowranceUSR45 unknown symbol", static_cast<DWORD>(nCode));
    nIndex = GetDefaultSymbolIndex(g_nCurrentFamily);
    return false;
}

// Gives uids, not rows; GetDefaultSymbolIndex turns them into a row. The mask must equal a case
// exactly.
int32_t CSymbolRegistry::GetDefaultSymbolUID(uint32_t nFamilyMask)
{
    switch (nFamilyMask) {
    case SYMBOL_FAMILY_MAGELLAN:
        return 149;
    case SYMBOL_FAMILY_LOWRANCE_28:
        return 121;
    case SYMBOL_FAMILY_LOWRANCE_HDS_SUBSET:
    case SYMBOL_FAMILY_LOWRANCE_HDS:
    case SYMBOL_FAMILY_LOWRANCE:
        return 231;
    case SYMBOL_FAMILY_GARMIN_OLDER:
    case SYMBOL_FAMILY_GARMIN_NEWER:
        return 31;
    default:
        return 0;
    }
}

int32_t CSymbolRegistry::GetDefaultSymbolIndex(uint32_t nFamilyMask)
{
    return GetSymbolIndexFromUID(GetDefaultSymbolUID(nFamilyMask));
}

namespace {
// Compares whole values, so a mask that joins two of these sets does not count as Garmin.
bool IsGarminSymbolSet(uint32_t nSymbolSet)
{
    return nSymbolSet == SYMBOL_FAMILY_GARMIN_OLDER || nSymbolSet == SYMBOL_FAMILY_GARMIN_MARINE ||
           nSymbolSet == SYMBOL_FAMILY_GARMIN_AVIATION || nSymbolSet == SYMBOL_FAMILY_GARMIN_NEWER ||
           nSymbolSet == SYMBOL_FAMILY_GARMIN_RINO;
}
} // namespace

// For other sets the answer depends on the current family and not on nSymbolSet. Found and unfound
// geocaches then get the same uid.
int32_t CSymbolRegistry::GetDefaultGeocacheSymbolUID(uint32_t nSymbolSet)
{
    return IsGarminSymbolSet(nSymbolSet) ? kUIDGeocache : GetDefaultSymbolUID(g_nCurrentFamily);
}

int32_t CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(uint32_t nSymbolSet)
{
    return IsGarminSymbolSet(nSymbolSet) ? kUIDGeocacheFound : GetDefaultSymbolUID(g_nCurrentFamily);
}

bool CSymbolRegistry::DrawBitmapInternal(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter,
                                         bool bHighlighted, Gdiplus::RectF& rcOut, bool bForceScaled,
                                         uint16_t nShadowCount, bool bDrawSymbol, double dScale, int32_t nCell,
                                         double dRotation, const SymbolStripCells& strip, bool bMeasureOnly)
{
    using Gdiplus::REAL;
    nShadowCount = std::min<uint16_t>(nShadowCount, 2);
    const int k = KFromScale(dScale);
    const REAL fSide = static_cast<REAL>(kCellSize * k);
    // Set before any return, so it is valid even if nothing is drawn. Centre (100, 50) at scale 3
    // gives side 48 and a square whose corner is at (76, 26).
    rcOut = Gdiplus::RectF(ptCenter.X - fSide / 2, ptCenter.Y - fSide / 2, fSide, fSide);
    // Leaves before the strip or pGraphics is touched, so measuring works with no pictures loaded
    // and a null pGraphics.
    if (bMeasureOnly)
        return false;
    // A cell that the strip lacks draws nothing rather than reading past the cells.
    for (const auto& cells : strip.cells) {
        if (!pGraphics || nCell < 0 || static_cast<size_t>(nCell) >= cells.size())
            return true;
    }
    const int nLook = bHighlighted ? SymbolStripCells::Highlighted : SymbolStripCells::Normal;
    if (bForceScaled || k > 1) {
        if (bDrawSymbol) {
            pGraphics->DrawImage(strip.cells[nLook][nCell].get(), rcOut, 0, 0, kCellSize, kCellSize,
                                 Gdiplus::UnitPixel);
        } else {
            // The farther copy is drawn first. The offset grows with the scale: two shadows at
            // scale 3 lie 6 and then 3 pixels away.
            for (int n = nShadowCount; n >= 1; --n) {
                Gdiplus::RectF rcShadow = rcOut;
                rcShadow.Offset(static_cast<REAL>(n * k), static_cast<REAL>(n * k));
                pGraphics->DrawImage(strip.cells[SymbolStripCells::Shadow][nCell].get(), rcShadow, 0, 0, kCellSize,
                                     kCellSize, Gdiplus::UnitPixel);
            }
        }
    } else if (bDrawSymbol) {
        if (dRotation != 0) {
            // A cached bitmap is never turned, so a turned symbol is drawn from its cell.
            const Gdiplus::GraphicsState state = pGraphics->Save();
            // Moves the origin to the centre of the cell and draws from -8 to 8, so the symbol
            // turns about its middle. The saved state is restored afterwards so that the caller's
            // later drawing is not turned too.
            pGraphics->TranslateTransform(rcOut.X + 8, rcOut.Y + 8);
            // GDI+ turns clockwise for positive angles, so the minus sign makes a positive
            // dRotation turn counterclockwise.
            pGraphics->RotateTransform(static_cast<REAL>(-dRotation));
            pGraphics->DrawImage(strip.cells[nLook][nCell].get(), Gdiplus::RectF(-8, -8, kCellSize, kCellSize), 0, 0,
                                 kCellSize, kCellSize, Gdiplus::UnitPixel);
            pGraphics->Restore(state);
        } else {
            // Cached bitmaps go to whole pixels: a left edge of 92.5 is drawn at 92, while rcOut
            // keeps 92.5.
            pGraphics->DrawCachedBitmap(strip.cachedCells[nLook][nCell].get(), static_cast<INT>(rcOut.X),
                                        static_cast<INT>(rcOut.Y));
        }
    } else {
        for (int n = nShadowCount; n >= 1; --n)
            pGraphics->DrawCachedBitmap(strip.cachedCells[SymbolStripCells::Shadow][nCell].get(),
                                        static_cast<INT>(rcOut.X + n), static_cast<INT>(rcOut.Y + n));
    }
    return true;
}

bool CSymbolRegistry::DrawStripCell(const SymbolStripCells& strip, LPCTSTR lpszFunction, Gdiplus::Graphics* pGraphics,
                                    const Gdiplus::PointF& ptCenter, int32_t nCell, bool bHighlighted,
                                    Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount, bool bDrawSymbol,
                                    double dScale, double dRotation, bool bMeasureOnly)
{
    try {
        // The result is dropped because callers get true even after an exception; rcOut is set
        // before the first drawing call, so it holds then as well.
        DrawBitmapInternal(pGraphics, ptCenter, bHighlighted, rcOut, bForceScaled, nShadowCount, bDrawSymbol, dScale,
                           nCell, dRotation, strip, bMeasureOnly);
    } catch (CException* e) {
        ReportException(0, __FILE__, __LINE__, lpszFunction, e);
        e->Delete();
    }
    return true;
}

bool CSymbolRegistry::DrawSymbolBitmap(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nIndex,
                                       bool bHighlighted, Gdiplus::RectF& rcOut, bool bForceScaled,
                                       uint16_t nShadowCount, bool bDrawSymbol, double dScale, double dRotation,
                                       bool bMeasureOnly)
{
    // Measuring passes the strip member directly, so that asking for a rectangle does not load the
    // pictures.
    return DrawStripCell(bMeasureOnly ? m_symbols : LoadedStrip(SymbolStrip), _T("CSymbolRegistry::DrawBitmapInternal"),
                         pGraphics, ptCenter, GetImageIndex(nIndex), bHighlighted, rcOut, bForceScaled, nShadowCount,
                         bDrawSymbol, dScale, dRotation, bMeasureOnly);
}

// Takes a cell of the photo strip, not a symbol index, so nothing replaces a wrong number by a
// default; a cell outside the strip draws nothing.
bool CSymbolRegistry::DrawPhoto(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nCell,
                                bool bHighlighted, Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount,
                                bool bDrawSymbol, double dScale, double dRotation, bool bMeasureOnly)
{
    return DrawStripCell(bMeasureOnly ? m_photos : LoadedStrip(PhotoStrip), _T("CSymbolRegistry::DrawPhoto"), pGraphics,
                         ptCenter, nCell, bHighlighted, rcOut, bForceScaled, nShadowCount, bDrawSymbol, dScale,
                         dRotation, bMeasureOnly);
}

bool CSymbolRegistry::DrawGeocache(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nCell,
                                   bool bHighlighted, Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount,
                                   bool bDrawSymbol, double dScale, double dRotation, bool bMeasureOnly)
{
    return DrawStripCell(bMeasureOnly ? m_geocaches : LoadedStrip(GeocacheStrip), _T("CSymbolRegistry::DrawGeocache"),
                         pGraphics, ptCenter, nCell, bHighlighted, rcOut, bForceScaled, nShadowCount, bDrawSymbol,
                         dScale, dRotation, bMeasureOnly);
}

CSymbolRegistry* GetSymbolRegistry()
{
    return g_pSymbolRegistry.load();
}

// Swaps in one atomic step and deletes nothing: the previous registry stays with its owner. The
// destructor does not reset this pointer, so install null or another registry before destroying
// the installed one.
CSymbolRegistry* SetSymbolRegistry(CSymbolRegistry* pRegistry)
{
    return g_pSymbolRegistry.exchange(pRegistry);
}
