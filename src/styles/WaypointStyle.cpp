// The drawing style of a point object and its stored form.
#include "styles/WaypointStyle.h"

#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "mapview/MapLabels.h"
#include "objects/GeoBase.h"
#include "shell/SolvantricApp.h"
#include "styles/LabelPointPrivate.h"
#include "styles/SymbolRegistry.h"
#include "win/WinCrt.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Draws a point's symbol and label, stores the style in the shared settings and writes it as a GPX
// label. DrawSymbol picks the symbol by type, collects the rectangle it covers and hands that to
// the label drawing. A marker's local file comes from a custom symbol folder or, failing that,
// from a worker thread that later drawings poll; its picture is then loaded, given a halo and
// cached in the style. The only state shared between styles here is the fetcher, which this mutex
// guards.
std::mutex g_fetcherMutex;
SymbolPictureFetcher g_fetcher;

// dx by column and dy by row of the 3 x 3 label places.
const int kMarginDx[3] = {-2, 0, 2};
// Row 0 gets the positive offset, so dy falls as the row number rises, while dx grows with the
// column.
const int kMarginDy[3] = {2, 0, -2};

constexpr LPCTSTR kWaypointTypes = _T("Waypoint Types");
// Below this a style without symbol shows nothing at all.
constexpr double kMinPointsWithoutSymbol = 7;
// U+E114 of the symbol font.
constexpr TCHAR kGlyphSymbol[] = {0xE114, 0};

// A backslash would make the name a path to some other key.
bool IsStorableName(const CString& strName)
{
    return !strName.IsEmpty() && strName.Find(_T('\\')) < 0;
}
bool IsWebAddress(const CString& strUrl)
{
    // Left gives the whole text when it is shorter than the prefix, so short or empty addresses
    // simply fail to match. The comparison ignores case.
    return strUrl.Left(7).CompareNoCase(_T("http://")) == 0 || strUrl.Left(8).CompareNoCase(_T("https://")) == 0;
}

// A picture that loads with a width is kept; any other is tried again at the next drawing.
Gdiplus::Bitmap* LoadPicture(std::unique_ptr<Gdiplus::Bitmap>& pPicture, const CString& strPath)
{
    if (!pPicture) {
        // The constructor reports a missing or unreadable file through its status, not by an
        // exception, so the status has to be tested before the picture is kept. The pointer stays
        // null on failure, which is what makes the next call try again.
        auto pLoaded = std::make_unique<Gdiplus::Bitmap>(static_cast<LPCTSTR>(strPath));
        if (pLoaded->GetLastStatus() == Gdiplus::Ok && pLoaded->GetWidth() > 0)
            pPicture = std::move(pLoaded);
    }
    return pPicture.get();
}
} // namespace

// The record that a style and its worker thread both hold through a shared_ptr; whichever lets go
// last frees it. The mutex guards all the other fields, and bOk and file mean nothing until bDone
// is set.
struct CWaypointStyle::PendingFetch
{
    std::mutex mutex;
    bool bDone = false;
    bool bOk = false;
    std::u16string file;
};

// Swapping under the lock installs the new fetcher and hands the previous one back, so a caller
// can restore it later. Workers already running keep the copy they started with.
SymbolPictureFetcher SetSymbolPictureFetcher(SymbolPictureFetcher fetcher)
{
    std::lock_guard<std::mutex> lock(g_fetcherMutex);
    std::swap(g_fetcher, fetcher);
    return fetcher;
}

bool StoreGPXLabelPoint(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pLabel, DWORD* pdwNamespaces,
                        double dLatitude, double dLongitude, CString& strError)
{
    MSXML2::IXMLDOMElementPtr pPoint =
        CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("point"), true);
    // Both attributes are attempted even if the latitude is refused, because &= does not
    // short-circuit. The point element has been added by then and stays in the document either
    // way.
    bool bOk = CXMLUtils::SetAttributeLatitude(pXmlDoc, pPoint, _T("lat"), dLatitude, strError);
    bOk &= CXMLUtils::SetAttributeLongitude(pXmlDoc, pPoint, _T("lon"), dLongitude, strError);
    return bOk;
}

CWaypointStyle::CWaypointStyle() : m_nSymbolType(SYMBOL_TYPE_SYMBOL), m_nSymbolIndex(-1) {}

CWaypointStyle::~CWaypointStyle() = default;

CWaypointStyle::CWaypointStyle(const CWaypointStyle& other) : CWaypointStyle()
{
    CopyFrom(&other);
}

CWaypointStyle& CWaypointStyle::operator=(const CWaypointStyle& other)
{
    CopyFrom(&other);
    return *this;
}

// A null pointer or the style itself leaves everything as it is. The path of a picture already
// found is copied too, so the copy need not fetch it again.
void CWaypointStyle::CopyFrom(const CWaypointStyle* pOther)
{
    if (!pOther || pOther == this)
        return;
    m_strName = pOther->m_strName;
    m_nSymbolType = pOther->m_nSymbolType;
    m_nSymbolIndex = pOther->m_nSymbolIndex;
    m_strBitmapSymbolUrl = pOther->m_strBitmapSymbolUrl;
    m_strLocalSymbolFile = pOther->m_strLocalSymbolFile;
    // A fetch under way belongs to the old address. Dropping the record keeps its late result out
    // of this style; the worker finishes on its own reference.
    m_pFetch.reset();
    m_pPicture.reset();
    m_pPicture2x.reset();
    m_pPicture4x.reset();
    m_pOutlined.reset();
    // No real kernel is 0, so the outlined picture cannot be taken for a current one after its
    // source has changed.
    m_nOutlineKernel = 0;
}

void CWaypointStyle::SetName(const CString& strName)
{
    m_strName = strName.IsEmpty() ? CString(_T("Default")) : strName;
}

void CWaypointStyle::SaveToRegistry() const
{
    if (!IsStorableName(m_strName))
        return;
    CreateCommonSettingKey(kWaypointTypes, m_strName);
    CString strType;
    strType.Format(_T("%d"), m_nSymbolType);
    // The symbol is stored by its name and not by its index, and LoadFromRegistry turns the name
    // back into an index. Without a symbol registry the name is stored empty.
    CString strSymbol;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
        pRegistry->GetSymbolName(m_nSymbolIndex, strSymbol);
    SetCommonSettingString(kWaypointTypes, m_strName, _T("Symbol Type"), strType);
    SetCommonSettingString(kWaypointTypes, m_strName, _T("GPS Symbol"), strSymbol);
    SetCommonSettingString(kWaypointTypes, m_strName, _T("Bitmap Symbol URL"), m_strBitmapSymbolUrl);
}

// The name is taken over even when it is refused. True means only that the name can be stored: a
// value missing from the settings leaves its member as it was, so loading a type that was never
// saved keeps the current symbol.
bool CWaypointStyle::LoadFromRegistry(const CString& strName)
{
    m_strName = strName;
    if (!IsStorableName(m_strName))
        return false;
    CString strValue;
    if (GetCommonSettingString(kWaypointTypes, m_strName, _T("Symbol Type"), strValue))
        m_nSymbolType = static_cast<uint8_t>(_wtoi(strValue));
    if (GetCommonSettingString(kWaypointTypes, m_strName, _T("GPS Symbol"), strValue)) {
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            m_nSymbolIndex = pRegistry->GetSymbolIndexFromName(strValue);
    }
    if (GetCommonSettingString(kWaypointTypes, m_strName, _T("Bitmap Symbol URL"), strValue))
        m_strBitmapSymbolUrl = strValue;
    return true;
}

bool CWaypointStyle::DeleteFromRegistry() const
{
    // An empty name would add nothing to the parent path, which holds all the saved types, so it
    // must not get as far as the deletion.
    if (!IsStorableName(m_strName))
        return false;
    return DeleteRegistryKeyTree(_T("Software\\Solvantric\\Common\\Waypoint Types"), m_strName);
}

CString CWaypointStyle::GetBitmapFileName() const
{
    const int nSlash = m_strBitmapSymbolUrl.ReverseFind(_T('/'));
    if (nSlash < 0)
        return CString();
    // An address that ends in '/' leaves an empty name here, which is returned as it is. A last
    // part of "a:b.png" becomes "a_b.png", so it cannot be read as a drive or a stream.
    CString strFile = m_strBitmapSymbolUrl.Mid(nSlash + 1);
    // The name becomes part of a local path: it must stay one component in its folder.
    strFile.Replace(_T('\\'), _T('_'));
    strFile.Replace(_T(':'), _T('_'));
    if (strFile == _T(".") || strFile == _T(".."))
        return CString();
    return strFile;
}

Gdiplus::Bitmap* CWaypointStyle::GetOutlinedImage(Gdiplus::Bitmap* pPicture, int nKernel)
{
    // The kernel alone identifies the cached image. This holds because DrawPictureSymbol ties each
    // kernel to one picture: 3 to the plain file, 5 to the "2x" and 7 to the "4x" one. A caller
    // that passed another picture with the same kernel would get the old image back.
    if (nKernel == m_nOutlineKernel && m_pOutlined)
        return m_pOutlined.get();
    m_pOutlined.reset();
    m_nOutlineKernel = nKernel;
    if (!pPicture)
        return nullptr;
    // The border is twice the reach of the halo, so a transparent rim remains outside it. A 16 x
    // 16 picture with kernel 3 gives r = 2 and a 20 x 20 image: the picture fills cells 2 to 17,
    // the halo can reach 1 and 18, and 0 and 19 stay clear.
    const int r = nKernel - 1;
    const int w = static_cast<int>(pPicture->GetWidth());
    const int h = static_cast<int>(pPicture->GetHeight());
    const int W = w + 2 * r;
    const int H = h + 2 * r;
    std::vector<BYTE> alpha(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Gdiplus::Color c;
            pPicture->GetPixel(x, y, &c);
            alpha[static_cast<size_t>(y + r) * W + x + r] = c.GetA();
        }
    }
    // A plus-shaped kernel: the middle row and the middle column of nKernel cells.
    const int half = nKernel / 2;
    // The result goes into a second buffer. Writing the maxima back into alpha would let cells
    // already widened spread again, and the halo would run on across the image.
    std::vector<BYTE> dilated(alpha.size(), 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            BYTE m = 0;
            // Each cell takes the highest alpha found up to half cells away along its row and its
            // column. Diagonal neighbours do not count, so the outer corners of a square picture
            // stay open.
            for (int d = -half; d <= half; ++d) {
                if (x + d >= 0 && x + d < W)
                    m = std::max(m, alpha[static_cast<size_t>(y) * W + x + d]);
                if (y + d >= 0 && y + d < H)
                    m = std::max(m, alpha[static_cast<size_t>(y + d) * W + x]);
            }
            dilated[static_cast<size_t>(y) * W + x] = m;
        }
    }
    auto pOutlined = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppARGB);
    {
        // The picture is blended over opaque white, so half-transparent edges already carry white
        // in their colour. The width and height are passed so that the file's resolution cannot
        // change the size. The block ends the Graphics before the pixels are read back.
        Gdiplus::Graphics graphics(pOutlined.get());
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        graphics.DrawImage(pPicture, static_cast<Gdiplus::REAL>(r), static_cast<Gdiplus::REAL>(r),
                           static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h));
    }
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            Gdiplus::Color c;
            pOutlined->GetPixel(x, y, &c);
            // The colour comes from the blend and the alpha from the widened mask. A cell just
            // outside the picture is thus white with its neighbour's alpha, and a cell out of the
            // halo's reach gets alpha 0 and its white vanishes.
            pOutlined->SetPixel(x, y,
                                Gdiplus::Color(dilated[static_cast<size_t>(y) * W + x], c.GetR(), c.GetG(), c.GetB()));
        }
    }
    m_pOutlined = std::move(pOutlined);
    return m_pOutlined.get();
}

// The label element is attached to the parent before the position is checked, and a refused
// position does not stop the rest from being written. Failure shows only in the null result, so a
// caller that wants no partial label has to remove it.
MSXML2::IXMLDOMElementPtr CWaypointStyle::StoreGPXLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                                        CTerraDoc*, bool bWritePoint, double dLatitude,
                                                        double dLongitude, int nAlignment, int nSizeCode,
                                                        double dHeight, const CString& strLabel, const CString& strType,
                                                        bool bWriteSymbol, double dTime, double dRotation,
                                                        DWORD* pdwNamespaces, CString& strError) const
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pLabel =
        CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, GPX_NS_OVERLAY, _T("label"));
    if (bWritePoint)
        bOk = StoreGPXLabelPoint(pXmlDoc, pLabel, pdwNamespaces, dLatitude, dLongitude, strError);
    // No rotation writes no element. An angle such as 359.996 is written as 0, which keeps a
    // nearly full turn from being rounded up to 360.
    if (dRotation != 0.0)
        CXMLUtils::AddElementDouble(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("rotate"),
                                    dRotation > 359.99 ? 0.0 : dRotation, 2);
    // The code counts the nine places row by row: 5 is column 2 and row 1 and gives dx 2, dy 0.
    // The range test also keeps the two table indexes valid; other codes write no margin.
    if (nAlignment >= 0 && nAlignment <= 8) {
        MSXML2::IXMLDOMElementPtr pMargin =
            CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("margin"), true);
        CXMLUtils::SetAttributeInt(pXmlDoc, pMargin, _T("dx"), kMarginDx[nAlignment % 3]);
        CXMLUtils::SetAttributeInt(pXmlDoc, pMargin, _T("dy"), kMarginDy[nAlignment / 3]);
    }
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("label_text"), strLabel);
    CXMLUtils::AddElementString(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("type"), strType);
    if (dHeight > 0.0)
        CXMLUtils::AddElementDouble(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("height"), dHeight, 1);
    else
        WriteLabelStyleXML(pXmlDoc, pLabel, nSizeCode, pdwNamespaces);

    // A marker, a glyph or no symbol is recorded even if the caller did not ask for symbols; only
    // the plain symbol depends on bWriteSymbol. A marker therefore always gets the extensions
    // element that its own element below needs.
    const bool bWritePointSymbol = bWriteSymbol || m_nSymbolType != SYMBOL_TYPE_SYMBOL;
    if (!IsNoValue(dTime) || bWritePointSymbol) {
        MSXML2::IXMLDOMElementPtr pExtensions =
            CXMLUtils::CreateChildElement(pXmlDoc, pLabel, pdwNamespaces, GPX_NS_OVERLAY, _T("extensions"));
        CXMLUtils::AddElementTime(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_MODIFIED, _T("time"), dTime);
        if (bWritePointSymbol) {
            // A glyph has no symbol of its own that a reader could show.
            LPCTSTR lpszDrawing = m_nSymbolType == SYMBOL_TYPE_SYMBOL   ? _T("symbol")
                                  : m_nSymbolType == SYMBOL_TYPE_MARKER ? _T("marker")
                                                                        : _T("none");
            CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("point_symbol"),
                                        lpszDrawing);
        }
        if (bWriteSymbol && m_nSymbolType == SYMBOL_TYPE_SYMBOL && m_nSymbolIndex != -1) {
            CString strSymbol;
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                pRegistry->GetSymbolName(m_nSymbolIndex, strSymbol);
            CXMLUtils::AddElementString(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("sym"), strSymbol);
        }
        // The address is written and not the path of the local file, which would mean nothing on
        // another machine.
        if (m_nSymbolType == SYMBOL_TYPE_MARKER) {
            MSXML2::IXMLDOMElementPtr pMarker =
                CXMLUtils::CreateChildElement(pXmlDoc, pExtensions, pdwNamespaces, GPX_NS_PRIVATE, _T("marker"), true);
            CXMLUtils::SetAttribute(pXmlDoc, pMarker, _T("url"), m_strBitmapSymbolUrl);
        }
    }
    return bOk ? pLabel : MSXML2::IXMLDOMElementPtr();
}

// Called at each drawing of a marker, this moves through three states: no record yet starts the
// worker, an unfinished record returns false, and a finished one yields the path or turns the type
// to none. The record is kept after a failure, so the same style does not fetch again until
// CopyFrom drops it.
bool CWaypointStyle::HaveLocalSymbolFile()
{
    if (!m_strLocalSymbolFile.IsEmpty())
        return true;
    if (!m_pFetch) {
        SymbolPictureFetcher fetcher;
        {
            // Only the copy is made under the lock. The fetcher itself runs later without it, so a
            // slow download does not hold up SetSymbolPictureFetcher or other styles.
            std::lock_guard<std::mutex> lock(g_fetcherMutex);
            fetcher = g_fetcher;
        }
        if (!fetcher || !IsWebAddress(m_strBitmapSymbolUrl)) {
            m_nSymbolType = SYMBOL_TYPE_NONE;
            return false;
        }
        // The worker shares only this record, so a style destroyed meanwhile never waits.
        m_pFetch = std::make_shared<PendingFetch>();
        // The thread gets its own copies of the fetcher and the address, made here before it
        // starts. It must not capture this or read a member, since the style may be changed or
        // destroyed while it runs.
        std::thread([pFetch = m_pFetch, fetcher = std::move(fetcher),
                     url = std::u16string(m_strBitmapSymbolUrl.View())] {
            CString strFile;
            bool bOk = false;
            // An exception that left a thread's function would end the whole program, so a
            // throwing fetcher counts as a failed fetch.
            try {
                bOk = fetcher(CString(url), strFile) && !strFile.IsEmpty();
            } catch (...) {
                bOk = false;
            }
            // The lock is taken only after the fetch is over, so the drawing thread never waits
            // for a download. Result and bDone change under one lock and are seen together.
            std::lock_guard<std::mutex> lock(pFetch->mutex);
            pFetch->bOk = bOk;
            pFetch->file = std::u16string(strFile.View());
            pFetch->bDone = true;
        }).detach();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_pFetch->mutex);
    if (!m_pFetch->bDone)
        return false;
    if (m_pFetch->bOk)
        m_strLocalSymbolFile = CString(m_pFetch->file);
    else
        m_nSymbolType = SYMBOL_TYPE_NONE;
    return m_pFetch->bOk;
}

// On false, rcSymbol keeps the value the caller gave it. On true it is set even when bDraw is off,
// which is how the label pass learns the size.
bool CWaypointStyle::DrawPictureSymbol(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, bool bHighlighted,
                                       bool bDraw, double dScale, Gdiplus::RectF& rcSymbol)
{
    if (!HaveLocalSymbolFile())
        return false;
    // The later of the two kinds of separator ends the folder. For "icons/park.png" the folder is
    // "icons" and the file "park.png", so the double-sized picture is looked for at
    // "icons/2x/park.png".
    const int nSeparator =
        std::max(m_strLocalSymbolFile.ReverseFind(_T('/')), m_strLocalSymbolFile.ReverseFind(_T('\\')));
    const CString strFolder = m_strLocalSymbolFile.Left(std::max(nSeparator, 0));
    const CString strFile = m_strLocalSymbolFile.Mid(nSeparator + 1);

    Gdiplus::Bitmap* pPicture = nullptr;
    int nKernel = 3;
    // A larger picture is used at its own size, with a wider halo to match. If the "4x" file does
    // not load, the plain picture is enlarged instead; the "2x" one is not tried.
    if (dScale >= 4) {
        pPicture = LoadPicture(m_pPicture4x, strFolder + _T("/4x/") + strFile);
        nKernel = 7;
    } else if (dScale >= 2) {
        pPicture = LoadPicture(m_pPicture2x, strFolder + _T("/2x/") + strFile);
        nKernel = 5;
    }
    int nFactor = 1;
    if (!pPicture) {
        // Enlargement goes by whole steps up to 5. At scale 3 without a "2x" file the plain
        // picture is tripled; with one, the factor stays 1.
        nFactor = dScale >= 5 ? 5 : dScale >= 4 ? 4 : dScale >= 3 ? 3 : dScale >= 2 ? 2 : 1;
        pPicture = LoadPicture(m_pPicture, m_strLocalSymbolFile);
        nKernel = 3;
    }
    if (!pPicture)
        return false;
    Gdiplus::Bitmap* pOutlined = GetOutlinedImage(pPicture, nKernel);
    if (!pOutlined)
        return false;
    int W = static_cast<int>(pOutlined->GetWidth()) * nFactor;
    int H = static_cast<int>(pOutlined->GetHeight()) * nFactor;
    const int nIconSize = g_pApp ? g_pApp->GetIconSize() : 16;
    // Only the width is tested, and the size is halved once. With the fallback icon size of 16, a
    // picture 32 wide grows to 36 with its border, exceeds the limit of 32 and is shown 18 wide.
    if (W > 2 * nIconSize) {
        W /= 2;
        H /= 2;
    }
    // The centre is rounded to a whole pixel before half the size is taken off, so the rectangle
    // starts on a pixel boundary. A centre of 100.6 and a width of 20 give X = 101 and a left edge
    // of 91.
    const int X = static_cast<int>(ptCenter.X + 0.5);
    const int Y = static_cast<int>(ptCenter.Y + 0.5);
    rcSymbol = Gdiplus::RectF(static_cast<Gdiplus::REAL>(X - W / 2), static_cast<Gdiplus::REAL>(Y - H / 2),
                              static_cast<Gdiplus::REAL>(W), static_cast<Gdiplus::REAL>(H));
    if (bDraw) {
        // The matrix starts as all zeros, which would wipe out every channel, so the diagonal has
        // to be set to 1 before blue is removed.
        Gdiplus::ColorMatrix matrix = {};
        for (int i = 0; i < 5; ++i)
            matrix.m[i][i] = 1;
        // Blue removed: the highlighted picture turns yellowish.
        if (bHighlighted)
            matrix.m[2][2] = 0;
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        pGraphics->DrawImage(pOutlined, rcSymbol, 0, 0, static_cast<Gdiplus::REAL>(pOutlined->GetWidth()),
                             static_cast<Gdiplus::REAL>(pOutlined->GetHeight()), Gdiplus::UnitPixel, &attributes);
    }
    return true;
}

// This has to run before DrawPictureSymbol: once the path is set, HaveLocalSymbolFile is content
// and no fetch starts. The folders are looked up by the address up to and including its last '/',
// so the key must match that part whole. A path already known is kept.
void CWaypointStyle::FindCustomSymbolFile(CTerraDoc* pDoc)
{
    const int nSlash = m_strBitmapSymbolUrl.ReverseFind(_T('/'));
    if (!m_strLocalSymbolFile.IsEmpty() || nSlash < 0 || !g_pApp)
        return;
    const CString strFile = GetBitmapFileName();
    CString strFolder;
    if (!strFile.IsEmpty() &&
        g_pApp->GetCustomSymbolFolders(pDoc).Lookup(m_strBitmapSymbolUrl.Left(nSlash + 1), strFolder))
        m_strLocalSymbolFile = strFolder + _T("/") + strFile;
}

bool CWaypointStyle::DrawSymbol(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, Gdiplus::ARGB argbColor,
                                CalloutLabelOptions& options, const Gdiplus::PointF& ptCenter,
                                const Gdiplus::PointF& ptLabel, int32_t nSymbolIndex, int nSizeCode, double dHeight,
                                const CString& strLabel, bool bHighlighted, bool bDrawSymbols, bool bForceScaled,
                                bool bDrawSymbol, double dScale, double dRotation, CPtrList* pLabelList,
                                bool& bSymbolDrawn, bool& bLabelDrawn)
{
    bSymbolDrawn = false;
    bLabelDrawn = false;
    // The presence of the list alone tells the two passes apart.
    const bool bMeasureOnly = pLabelList != nullptr;
    const double dTextSize = dHeight > 0 ? dHeight : pDoc ? pDoc->GetTextPointSize(nSizeCode) : 0.0;
    Gdiplus::RectF rcSymbol(0, 0, 0, 0);
    if (bDrawSymbols) {
        switch (m_nSymbolType) {
        case SYMBOL_TYPE_NONE:
            // The label pass does not leave here, however small the text is.
            if (!bMeasureOnly && dTextSize < kMinPointsWithoutSymbol)
                return false;
            break;
        case SYMBOL_TYPE_SYMBOL:
            // The symbol comes from the nSymbolIndex argument and not from m_nSymbolIndex, so a
            // point can show another symbol than its style's.
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
                pRegistry->DrawSymbolBitmap(pGraphics, ptCenter, nSymbolIndex, bHighlighted, rcSymbol, bForceScaled,
                                            options.nShadowDepth, bDrawSymbol, dScale, dRotation, bMeasureOnly);
                bSymbolDrawn = true;
            }
            break;
        case SYMBOL_TYPE_MARKER:
            bSymbolDrawn = true;
            FindCustomSymbolFile(pDoc);
            // The label pass only needs its size: drawing it again would cover what lies above it.
            DrawPictureSymbol(pGraphics, ptCenter, bHighlighted, bDrawSymbol && !bMeasureOnly, dScale, rcSymbol);
            break;
        case SYMBOL_TYPE_GLYPH:
            // The glyph is sized like the label text. Both branches fill rcSymbol, the first
            // without drawing.
            if (bMeasureOnly)
                rcSymbol = MeasureCenteredGlyph(pGraphics, options.nBackgroundType, ptCenter, kGlyphSymbol,
                                                options.nFontStyle, dTextSize, dScale);
            else
                DrawCenteredGlyph(pGraphics, argbColor, options.nBackgroundType, options.nShadowDepth, ptCenter,
                                  kGlyphSymbol, options.nFontStyle, bHighlighted, dTextSize, rcSymbol, bDrawSymbol,
                                  options.bOpaqueHalo, dScale, dRotation);
            break;
        default:
            break;
        }
    } else if (!bMeasureOnly) {
        // The square reaches one unit to each side of the centre. It leaves rcSymbol empty, so the
        // label has no symbol to keep clear of.
        Gdiplus::SolidBrush dot{Gdiplus::Color(argbColor)};
        pGraphics->FillRectangle(&dot, ptCenter.X - 1, ptCenter.Y - 1, 2.0f, 2.0f);
    }
    // The label comes last because it needs rcSymbol from the switch above. Text in
    // options.strDrawText replaces what is drawn, but the point's own label is still passed along
    // and decides whether there is a label at all.
    if (!strLabel.IsEmpty()) {
        const CString& strDrawn = options.strDrawText.IsEmpty() ? strLabel : options.strDrawText;
        bLabelDrawn =
            DrawCalloutLabel(pGraphics, argbColor, options.nBackgroundType, options.nShadowDepth, options.pFont,
                             options.rcLabel, strDrawn.GetString(), ptCenter, ptLabel, strLabel, options.nFontStyle,
                             options.nPlacementCode, options.pCorners, bHighlighted, dTextSize, rcSymbol, bDrawSymbol,
                             options.bOpaqueHalo, dScale, dRotation, pLabelList, options.pbOverflow);
    }
    return true;
}

namespace {

// The characters of an XML name beyond ASCII that may also start one (surrogates stand for
// characters above 0xFFFF, which all may).
bool IsNameCharBeyondAscii(TCHAR c)
{
    // The gaps are deliberate parts of the XML rule: 0xD7 and 0xF7 are the multiplication and
    // division signs, 0x37E the Greek question mark. The range up to 0xDFFF takes in both halves
    // of surrogate pairs, so such a character is kept whole.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xDFFF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

} // namespace

// The fixed prefix makes the id start with a letter, as XML demands, even if the type name begins
// with a digit or loses all its characters. "Boat Ramp (old)" with index 37 and importance 5 gives
// "Point_Boat_Ramp_old_37_05". Placemarks and the style they refer to must pass the same three
// values.
CString CWaypointStyle::GetKMLStyleID(const CString& strTypeName, int32_t nSymbolIndex, int nImportance) const
{
    CString strName;
    for (int i = 0; i < strTypeName.GetLength(); ++i) {
        const TCHAR c = strTypeName[i];
        if (c == _T(' '))
            strName += _T('_');
        else if ((c >= _T('A') && c <= _T('Z')) || (c >= _T('a') && c <= _T('z')) || (c >= _T('0') && c <= _T('9')) ||
                 IsNameCharBeyondAscii(c))
            strName += c;
    }
    CString strID;
    strID.Format(_T("Point_%s_%d_%02d"), strName.GetString(), nSymbolIndex, nImportance);
    return strID;
}
