#pragma once
// The document template of the program: after a file has been opened, its new frame
// chooses the first list and map; a failure on that road is reported with the file's name.

#include "afx/AfxDocTemplate.h"

class CSolvantricMultiDocTemplate : public CMultiDocTemplate
{
    DECLARE_DYNAMIC(CSolvantricMultiDocTemplate)
public:
    CSolvantricMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                                const CRuntimeClass* pViewClass);
    ~CSolvantricMultiDocTemplate() override;

    using CMultiDocTemplate::OpenDocumentFile;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bAddToMRU, BOOL bMakeVisible) override;
    // The frame's maps frame their data once, at the size its layout gives them.
    void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE) override;
};
