#pragma once
// Add GPS Receiver: a manufacturer, then one of its models, a sentence on what can be
// exchanged with it. OK adds the receiver (asking for its connection when the model offers
// several), stores it and makes it current.

#include "controls/ResizableSolvantricDialog.h"
#include "controls/XColorStatic.h"

class CDlgAddGPS : public CResizableSolvantricDialog
{
public:
    explicit CDlgAddGPS(CWnd* pParent = nullptr);

    static constexpr UINT IDD = 2278;

    const CString& GetCapabilitySentence() const { return m_strSentence; }
    // The sentence for a model row, as the dialog shows it.
    static CString BuildCapabilitySentence(int nModel);
    // Whether adding the model asks for its connection first.
    static bool AsksForConnection(int nModel);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls();
    // The item data of the list's selection; -1 with none.
    int SelectedData(CListBox& list);

    afx_msg void OnSelChangeManufacturers();
    afx_msg void OnSelChangeModels();
    DECLARE_MESSAGE_MAP()

    CListBox m_manufacturers;
    CListBox m_models;
    CXColorStatic m_manufacturerLabel;
    CXColorStatic m_modelLabel;
    CString m_strPrompt;
    CString m_strSentence;
};

// Runs the dialog; on OK asks the main window to refresh its documents' receiver state.
bool DoAddGPSReceiverDialog();
