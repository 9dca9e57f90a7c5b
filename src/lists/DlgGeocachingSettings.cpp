// The Geocaching Settings dialog.
#include "lists/DlgGeocachingSettings.h"

#include "foundation/Errors.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

namespace {
constexpr int kNameSource = 3071;
constexpr int kCommentSource = 3072;
constexpr int kSymbol = 1606;
constexpr int kFoundSymbol = 1607;
constexpr int kCell = 16;

// Adds one choice and stores its value as item data, so SelectedSource gets the value back without
// depending on the entry's position. The entry whose value equals nSelected becomes the current
// one.
void AddSource(CComboBox& list, UINT nStringId, int nValue, int nSelected)
{
    CString strText;
    strText.LoadString(nStringId);
    const int nItem = list.AddString(strText);
    list.SetItemData(nItem, static_cast<DWORD_PTR>(nValue));
    if (nValue == nSelected)
        list.SetCurSel(nItem);
}

int SelectedSource(CComboBox& list)
{
    const int nItem = list.GetCurSel();
    // No selection yields -1, which is distinct from the values 0 to 2 stored by OnInitDialog.
    return nItem == CB_ERR ? -1 : static_cast<int>(list.GetItemData(nItem));
}
} // namespace

CDlgGeocachingSettings::CDlgGeocachingSettings(CGPSReceiver* pReceiver, CWnd* pParent)
    : CSolvantricDialog(3017, 2745, _T("geocaching.asp?type=dlg&anchor=geocaching-settings"), pParent),
      m_pReceiver(pReceiver)
{
    // Loaded in the constructor so that the texts are ready for the first data exchange.
    m_strNameLabel.LoadString(1132);
    m_strCommentLabel.LoadString(1106);
}

void CDlgGeocachingSettings::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kNameSource, m_nameSource);
    DDX_Control(pDX, kCommentSource, m_commentSource);
    DDX_Control(pDX, kSymbol, m_symbol);
    DDX_Control(pDX, kFoundSymbol, m_foundSymbol);
    DDX_Text(pDX, 2260, m_strNameLabel);
    DDX_Text(pDX, 1344, m_strCommentLabel);
}

BOOL CDlgGeocachingSettings::OnInitDialog()
{
    try {
        LogValueA("CDlgGeocachingSettings::OnInitDialog", 0);
        CSolvantricDialog::OnInitDialog();
        // Without a receiver the dialog opens with empty lists, and OnOK stores nothing.
        if (!m_pReceiver)
            return TRUE;
        // The third argument is the value the receiver stores. Names offer 0 and 1, comments 0 to
        // 2, and both lists share the text for 1.
        AddSource(m_nameSource, 2746, 0, m_pReceiver->GetGeocacheNameSource());
        AddSource(m_nameSource, 2747, 1, m_pReceiver->GetGeocacheNameSource());
        AddSource(m_commentSource, 2188, 0, m_pReceiver->GetGeocacheCommentSource());
        AddSource(m_commentSource, 2747, 1, m_pReceiver->GetGeocacheCommentSource());
        AddSource(m_commentSource, 2748, 2, m_pReceiver->GetGeocacheCommentSource());
        CSymbolRegistry* pRegistry = GetSymbolRegistry();
        // Without a symbol registry both symbol lists stay empty, while the two source lists still
        // work.
        if (!pRegistry)
            return TRUE;
        CClientDC dc(this);
        // Above 150 dots per inch the 16-pixel pictures are shown at 32: a 192 dpi screen doubles
        // them, a 144 dpi screen doesn't.
        const int nShown = dc.GetDeviceCaps(LOGPIXELSY) > 150 ? 2 * kCell : kCell;
        m_symbol.SetImageStrip(pRegistry->GetSymbolStripImage(), kCell, nShown);
        m_foundSymbol.SetImageStrip(pRegistry->GetSymbolStripImage(), kCell, nShown);
        // The receiver keeps symbols by UID, so both are translated to registry indexes for
        // comparison in the loop.
        const int32_t nUnfound = pRegistry->GetSymbolIndexFromUID(m_pReceiver->GetGeocacheSymbol());
        const int32_t nFound = pRegistry->GetSymbolIndexFromUID(m_pReceiver->GetGeocacheFoundSymbol());
        const int32_t nCount = pRegistry->GetSupportedSymbolCount();
        // Three numberings meet here: i is the place in the supported list, nSymbol the registry
        // index and nPicture the place in the image strip. Items must be added in the order of i
        // without skipping, because OnOK takes the selected position as i.
        for (int32_t i = 0; i < nCount; ++i) {
            const int32_t nSymbol = pRegistry->GetSupportedSymbolIndex(i);
            CString strName;
            pRegistry->GetSymbolName(nSymbol, strName);
            const int nPicture = pRegistry->GetImageIndex(nSymbol);
            const int nItem = m_symbol.AddImageItem(nPicture, strName);
            m_foundSymbol.AddImageItem(nPicture, strName);
            // Both lists get the same items in the same order, so nItem from the first list also
            // selects the right entry in the second.
            if (nSymbol == nUnfound)
                m_symbol.SetCurSel(nItem);
            if (nSymbol == nFound)
                m_foundSymbol.SetCurSel(nItem);
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgGeocachingSettings::OnInitDialog", e);
        e->Delete();
    }
    return TRUE;
}

void CDlgGeocachingSettings::OnOK()
{
    // Ending a modal dialog leaves its controls in place until the modal loop returns, so the
    // lists can still be read below.
    CSolvantricDialog::OnOK();
    if (!m_pReceiver)
        return;
    m_pReceiver->SetGeocacheNameSource(SelectedSource(m_nameSource));
    m_pReceiver->SetGeocacheCommentSource(SelectedSource(m_commentSource));
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
        // Reverses the lookup of OnInitDialog: list position to registry index to UID. With
        // nothing selected, as when the current symbol isn't among the supported ones, the
        // receiver keeps its symbol.
        if (m_symbol.GetCurSel() != CB_ERR)
            m_pReceiver->SetGeocacheSymbol(
                pRegistry->GetUIDFromSymbolIndex(pRegistry->GetSupportedSymbolIndex(m_symbol.GetCurSel())));
        if (m_foundSymbol.GetCurSel() != CB_ERR)
            m_pReceiver->SetGeocacheFoundSymbol(
                pRegistry->GetUIDFromSymbolIndex(pRegistry->GetSupportedSymbolIndex(m_foundSymbol.GetCurSel())));
    }
    // Saved last, so that all the settings above are included.
    m_pReceiver->SaveToRegistry();
}
