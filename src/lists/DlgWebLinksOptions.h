#pragma once
// The links pane: a one-row child pane with Add, Edit and View for the links of one item.
// It works on the list it is given; the File Information dialog gives it a copy.

#include "controls/RHGenericChildDialog.h"
#include "objects/WebLink.h"

class CTerraDoc;

class CDlgWebLinksOptions : public CRHGenericChildDialog
{
public:
    CDlgWebLinksOptions(CWebLinkList* pLinks, CTerraDoc* pDoc);

    UINT GetTemplateId() override { return 2454; }
    virtual void OnAdd();
    virtual void OnEdit();
    virtual void OnView();

protected:
    BOOL OnInitDialog() override;
    void UpdateViewButton();

    CWebLinkList* m_pLinks;
    CTerraDoc* m_pDoc;

    DECLARE_MESSAGE_MAP()
};
