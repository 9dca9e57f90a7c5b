#pragma once
// The catalogue of waypoint symbols: names, uids, receiver codes of each GPS family, the
// user's symbol-to-type map and the symbol pictures. The application owns the one registry,
// runs Initialize once its main window exists and installs it with SetSymbolRegistry; the
// pictures are made from the main window's device when first asked for.
//
// Every operation that takes a symbol index first replaces an invalid one (negative, or not
// below the number of symbols loaded, which is 0 until Initialize) by the current family's
// default symbol.

#include "afx/afx.h"

#include "afx/AfxImageList.h"
#include "gdiplus/Gdiplus.h"
#include "styles/SymbolTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One picture strip cut into 16 x 16 cells, in three looks: normal, highlighted (white turned
// yellow) and shadow (every drawn pixel black at alpha 85); the background is transparent.
struct SymbolStripCells
{
    enum Look
    {
        Normal,
        Highlighted,
        Shadow,
        LookCount
    };

    std::array<std::vector<std::unique_ptr<Gdiplus::Bitmap>>, LookCount> cells;
    // The same cells prepared for the main window's device.
    std::array<std::vector<std::unique_ptr<Gdiplus::CachedBitmap>>, LookCount> cachedCells;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, LookCount> whole;
};

class CSymbolRegistry
{
public:
    CSymbolRegistry();
    virtual ~CSymbolRegistry();
    CSymbolRegistry(const CSymbolRegistry&) = delete;
    CSymbolRegistry& operator=(const CSymbolRegistry&) = delete;

    // Needs the main window; ends with the newer Garmin handheld family current.
    void Initialize();
    // The names, codes and the user's types of the symbols without their pictures, for a tool
    // that reads and writes files with no window; ends with the same family current.
    void InitializeCatalogue();

    // The current family is a single family bit, the symbol set of the current receiver.
    void SetGPSFamily(uint32_t nFamilyMask);
    static uint32_t GetGPSFamily();
    int32_t GetSupportedSymbolCount();
    int32_t GetSupportedSymbolIndex(int32_t i);

    int32_t ValidateSymbolIndex(int32_t nIndex);
    void GetSymbolName(int32_t nIndex, CString& strName);
    int32_t GetImageIndex(int32_t nIndex);
    int32_t GetUIDFromSymbolIndex(int32_t nIndex);
    void GetTypeFromSymbol(int32_t nIndex, CString& strType);
    // Stored at once in the profile under the symbol's name, which rows of different
    // families with the same name share.
    void SetTypeForSymbol(int32_t nIndex, const CString& strType);
    // A family mask of 0 stands for the current family.
    uint16_t GetGPSCodeFromSymbolIndex(int32_t nIndex, bool bKeepUnsupported, uint32_t nFamilyMask);
    int32_t GetLowranceUSR45CodeFromSymbolIndex(int32_t nIndex);

    // -1 for an empty name; a name unknown in every family but with a comma is tried again
    // with the part before its first comma; else the default symbol.
    int32_t GetSymbolIndexFromName(const CString& strName);
    int32_t GetSupportedSymbolIndexFromName(const CString& strName);
    int32_t GetSymbolIndexFromUID(int32_t nUID);
    // True when the symbol belongs to the current family.
    bool GetSymbolIndexFromGPSCode(int32_t nCode, int32_t& nIndex);
    bool GetSymbolIndexFromLowranceUSR23(int32_t nCode, uint32_t nFamilyMask, int32_t& nIndex);
    bool GetSymbolIndexFromLowranceUSR45(int32_t nCode, int32_t& nIndex);

    static int32_t GetDefaultSymbolUID(uint32_t nFamilyMask);
    int32_t GetDefaultSymbolIndex(uint32_t nFamilyMask);
    static int32_t GetDefaultGeocacheSymbolUID(uint32_t nSymbolSet);
    static int32_t GetDefaultFoundGeocacheSymbolUID(uint32_t nSymbolSet);

    // The icon-size image list; its image number is the cell. Empty before Initialize.
    CImageList* GetImageList();
    // The whole normal symbol strip with a transparent background; null before Initialize.
    Gdiplus::Bitmap* GetSymbolStripImage();
    const SymbolStripCells& GetSymbolCells() const;

    // Each draws one 16-pixel cell centred on ptCenter, scaled by 1 to 4 by the display
    // scale, and sets rcOut to where it goes. One call draws either the symbol or, without
    // bDrawSymbol, up to two shadow copies offset down and to the right. Rotation (degrees)
    // applies only at scale 1 without bForceScaled. Always true, as the callers treat the
    // symbol as drawn; bMeasureOnly only sets rcOut.
    bool DrawSymbolBitmap(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nIndex,
                          bool bHighlighted, Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount,
                          bool bDrawSymbol, double dScale, double dRotation, bool bMeasureOnly);
    bool DrawPhoto(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nCell, bool bHighlighted,
                   Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount, bool bDrawSymbol, double dScale,
                   double dRotation, bool bMeasureOnly);
    bool DrawGeocache(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, int32_t nCell, bool bHighlighted,
                      Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount, bool bDrawSymbol, double dScale,
                      double dRotation, bool bMeasureOnly);
    // False when only measured.
    bool DrawBitmapInternal(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, bool bHighlighted,
                            Gdiplus::RectF& rcOut, bool bForceScaled, uint16_t nShadowCount, bool bDrawSymbol,
                            double dScale, int32_t nCell, double dRotation, const SymbolStripCells& strip,
                            bool bMeasureOnly);

private:
    int32_t FindSymbolByName(const CString& strName, bool bAnyFamily) const;
    void LoadTypeTexts();
    static void LoadStrip(UINT nResourceID, Gdiplus::Graphics& graphics, SymbolStripCells& strip, bool bCheck);
    // DrawBitmapInternal with its exceptions reported under the caller's name; always true.
    bool DrawStripCell(const SymbolStripCells& strip, LPCTSTR lpszFunction, Gdiplus::Graphics* pGraphics,
                       const Gdiplus::PointF& ptCenter, int32_t nCell, bool bHighlighted, Gdiplus::RectF& rcOut,
                       bool bForceScaled, uint16_t nShadowCount, bool bDrawSymbol, double dScale, double dRotation,
                       bool bMeasureOnly);

    enum Strip
    {
        SymbolStrip,
        PhotoStrip,
        GeocacheStrip,
        StripCount
    };
    // The symbols into the icon-size image list, the first time the list is used.
    void FillImageLists();
    // The strip, its pictures made on first use once Initialize has run.
    SymbolStripCells& LoadedStrip(Strip strip) const;

    bool m_bPicturesAvailable = false;
    bool m_bImageListsLoaded = false;
    mutable std::array<bool, StripCount> m_stripsLoaded{};
    mutable SymbolStripCells m_symbols;
    mutable SymbolStripCells m_photos;
    mutable SymbolStripCells m_geocaches;
    CImageList m_smallImages;
    CImageList m_iconImages;
    std::vector<CString> m_typeTexts;
};

// The registry of the application; null until one is installed. Returns the previous one.
CSymbolRegistry* GetSymbolRegistry();
CSymbolRegistry* SetSymbolRegistry(CSymbolRegistry* pRegistry);
