#pragma once
// The drawing style of a point object: which symbol it shows, its registry form under the
// shared settings and the GPX label element of a point drawn with it.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"
#include "msxml/MsXml.h"

#include <cstdint>
#include <functional>
#include <memory>

class CTerraDoc;
struct CalloutLabelOptions;

// How a style draws its point.
enum WaypointSymbolType : uint8_t
{
    SYMBOL_TYPE_NONE = 0,
    SYMBOL_TYPE_SYMBOL = 1,
    SYMBOL_TYPE_MARKER = 2, // the bitmap at the bitmap symbol URL
    SYMBOL_TYPE_GLYPH = 3,  // one character of the symbol font
};

class CWaypointStyle
{
public:
    CWaypointStyle();
    virtual ~CWaypointStyle();
    // Copies never share pictures: they are loaded again on first use.
    CWaypointStyle(const CWaypointStyle& other);
    CWaypointStyle& operator=(const CWaypointStyle& other);
    void CopyFrom(const CWaypointStyle* pOther);

    // An empty name becomes "Default".
    void SetName(const CString& strName);

    int32_t GetSymbolIndex() const { return m_nSymbolIndex; }
    void SetSymbolIndex(int32_t nIndex) { m_nSymbolIndex = nIndex; }
    uint8_t GetSymbolType() const { return m_nSymbolType; }
    void SetSymbolType(uint8_t nType) { m_nSymbolType = nType; }

    // Under "Software\Solvantric\Common\Waypoint Types\<name>". A name that is empty or
    // holds a backslash (it would reach another key) is never stored, read or deleted.
    void SaveToRegistry() const;
    bool LoadFromRegistry(const CString& strName);
    bool DeleteFromRegistry() const;

    // The part of the bitmap symbol URL after its last '/', made safe as one file name:
    // empty when there is no '/', or when it would name no file or a parent folder.
    CString GetBitmapFileName() const;

    // The picture with a white halo of (nKernel - 1) / 2 pixels round everything it covers,
    // on a transparent background; owned by the style and rebuilt only when the kernel
    // changes. nKernel is 3, 5 or 7.
    Gdiplus::Bitmap* GetOutlinedImage(Gdiplus::Bitmap* pPicture, int nKernel);

    // The picture symbol centred on the point; rcSymbol gets its rectangle, and it is drawn
    // when bDraw is set. The picture of an http or https address is fetched once, on a worker
    // thread: until it is there this draws nothing and returns false; a failed fetch (or any
    // other scheme) turns the symbol type to none. Pictures in "2x" and "4x" beside the local
    // file serve scales from 2 and 4.
    bool DrawPictureSymbol(Gdiplus::Graphics* pGraphics, const Gdiplus::PointF& ptCenter, bool bHighlighted, bool bDraw,
                           double dScale, Gdiplus::RectF& rcSymbol);

    // Draws the point's symbol at ptCenter and its label beside it. With a list of placed
    // labels (the label pass) symbols are only measured, to keep the label clear of them;
    // without one (the symbol pass) they are drawn, or a 2-pixel dot when bDrawSymbols is
    // off. nSymbolIndex is the registry symbol of type 1 (-1: the family's default); the
    // text size is dHeight when above 0, else the document's size for nSizeCode. bDrawSymbol
    // false draws only shadows. False, drawing nothing, for a style without symbol whose
    // text is under 7 points, when symbols are shown and outside the label pass.
    bool DrawSymbol(Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, Gdiplus::ARGB argbColor,
                    CalloutLabelOptions& options, const Gdiplus::PointF& ptCenter, const Gdiplus::PointF& ptLabel,
                    int32_t nSymbolIndex, int nSizeCode, double dHeight, const CString& strLabel, bool bHighlighted,
                    bool bDrawSymbols, bool bForceScaled, bool bDrawSymbol, double dScale, double dRotation,
                    CPtrList* pLabelList, bool& bSymbolDrawn, bool& bLabelDrawn);

    // Appends an overlay "label" element to the parent: point, rotate, margin, label_text,
    // type, height or the text style of the size code, and the extensions with time,
    // point_symbol, sym and marker under their conditions. Null when the position was out
    // of range (the element stays and strError says why).
    virtual MSXML2::IXMLDOMElementPtr StoreGPXLabel(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                                    CTerraDoc* pDoc, bool bWritePoint, double dLatitude,
                                                    double dLongitude, int nAlignment, int nSizeCode, double dHeight,
                                                    const CString& strLabel, const CString& strType, bool bWriteSymbol,
                                                    double dTime, double dRotation, DWORD* pdwNamespaces,
                                                    CString& strError) const;

    // The id of the KML style that a placemark of this style uses: "Point_%s_%d_%02d" of
    // the type name, symbol index and importance. Blanks in the type name become "_"; every
    // other character that may not stand in an XML id (punctuation, controls) is left out,
    // so the id is a valid one for any type name.
    CString GetKMLStyleID(const CString& strTypeName, int32_t nSymbolIndex, int nImportance) const;

    CString m_strName;
    uint8_t m_nSymbolType;
    int32_t m_nSymbolIndex; // -1: none
    CString m_strBitmapSymbolUrl;
    CString m_strLocalSymbolFile;

private:
    struct PendingFetch;
    bool HaveLocalSymbolFile();
    // A web address below a custom symbol folder's address names a file in that folder.
    void FindCustomSymbolFile(CTerraDoc* pDoc);

    std::shared_ptr<PendingFetch> m_pFetch;
    std::unique_ptr<Gdiplus::Bitmap> m_pPicture;
    std::unique_ptr<Gdiplus::Bitmap> m_pPicture2x;
    std::unique_ptr<Gdiplus::Bitmap> m_pPicture4x;
    std::unique_ptr<Gdiplus::Bitmap> m_pOutlined;
    int m_nOutlineKernel = 0;
};

// Copies the picture at an http or https address into a local file and gives its path; it
// runs on a worker thread, never on the drawing one. Without one no picture is fetched.
typedef std::function<bool(const CString& strUrl, CString& strLocalFile)> SymbolPictureFetcher;
SymbolPictureFetcher SetSymbolPictureFetcher(SymbolPictureFetcher fetcher);
