#pragma once
// The data source through which a view hands its data to the clipboard or to a drag: it asks
// the view's supplier which formats it offers and has it write each one, at once or when a
// receiver asks for it.

#include "afx/AfxOle.h"
#include "afx/afxwin.h"

#include <vector>

class CBitmap;
class CPrintInfo;

// What a view embeds to supply its data. A format is offered when bit 0 of its field is set.
class COleDataSourceView
{
public:
    COleDataSourceView() = default;
    // Data sources still holding the supplier (on the clipboard) render nothing afterwards.
    virtual ~COleDataSourceView();

    virtual CRect GetDragImageRect();
    virtual CWnd* GetDragWnd() { return nullptr; }
    virtual int GetRenderOption0() { return m_nCsvFormat; }
    virtual int GetGPXFormat() { return m_nGPXFormat; }
    virtual int GetDIBFormat() { return m_nDIBFormat; }
    virtual int GetRTFFormat() { return m_nRTFFormat; }
    virtual int GetUnicodeTextFormat() { return m_nUnicodeTextFormat; }
    virtual void DrawView(CDC*) {}
    virtual void PrepareDrawDC(CDC*, CPrintInfo*) {}
    virtual void SetRenderOption0(int nFormat) { m_nCsvFormat = nFormat; }
    virtual void SetGPXFormat(int nFormat) { m_nGPXFormat = nFormat; }
    virtual void SetDIBFormat(int nFormat) { m_nDIBFormat = nFormat; }
    virtual void SetRTFFormat(int nFormat) { m_nRTFFormat = nFormat; }
    virtual void SetUnicodeTextFormat(int nFormat) { m_nUnicodeTextFormat = nFormat; }
    // Each writes its format's bytes at the file's position; TRUE on success.
    virtual BOOL RenderCsv(CFile*) { return FALSE; }
    virtual BOOL RenderGPX(CFile*) { return FALSE; }
    virtual BOOL RenderRTF(CFile*) { return FALSE; }
    virtual BOOL RenderUnicodeText(CFile*) { return FALSE; }
    virtual BOOL RenderOtherFormat(FORMATETC*, CFile*) { return FALSE; }

protected:
    int m_nCsvFormat = 0;
    int m_nGPXFormat = 0;
    int m_nUnicodeTextFormat = 0;
    int m_nRTFFormat = 0;
    int m_nDIBFormat = 0;
};

class COleDataSourceEx : public COleDataSource
{
public:
    // The supplier is not owned and must outlive the data source's use.
    COleDataSourceEx(COleDataSourceView* pSupplier, BOOL bDelayed);
    ~COleDataSourceEx() override;

    BOOL OnRenderFileData(LPFORMATETC lpFormatEtc, CFile* pFile) override;
    BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium) override;

    virtual BOOL RenderViewDIB(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
    virtual DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                                  LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);
    virtual void FreeBitmap();
    // The index of the added format.
    virtual int AddFormat(UINT nFormat);
    virtual void OfferCustomFormats();
    virtual void OfferCsv();
    virtual void OfferGPX();
    virtual void OfferDIB();
    // GPX, Csv, Unicode text, RTF, DIB, then the added formats.
    virtual void OfferAllFormats();
    virtual void OfferRTF();
    // The clipboard takes the data source over: it must have been made with new.
    virtual void CopyToClipboard();
    virtual void OfferUnicodeText();

    // Called by a supplier that goes away.
    static void ForgetSupplier(COleDataSourceView* pSupplier);
    // A packed DIB of the bitmap (null on failure); the stock palette without one.
    static HGLOBAL DDBToDIB(CBitmap* pBitmap, CPalette* pPalette);

protected:
    HGLOBAL RenderDIBBlock();

    COleDataSourceView* m_pSupplier;
    CBitmap* m_pRenderedBitmap = nullptr;
    BOOL m_bDelayed;
    std::vector<UINT> m_formats;

private:
    using RenderFunction = BOOL (COleDataSourceView::*)(CFile*);
    void OfferFile(int nFlag, LPCTSTR lpszFormat, CLIPFORMAT cfFixed, RenderFunction render, UINT nGrowBytes,
                   bool bWideNull);
};
