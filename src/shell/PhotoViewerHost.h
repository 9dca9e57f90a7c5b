#pragma once
// The hook through which the application reaches the one modeless photo viewer: the photo
// viewer's own code installs a factory; until then the application makes no viewer.

#include "afx/afx.h"

#include <cstdint>
#include <memory>

class CTerraDoc;
class CWnd;

class CPhotoViewerHost
{
public:
    virtual ~CPhotoViewerHost() = default;
    // Creates the modeless window with the parent.
    virtual BOOL Create(CWnd* pParent) = 0;
    // The document and the id of the photo to show; a null document shows none.
    virtual void SetPhoto(CTerraDoc* pDoc, int64_t nPhotoId) = 0;
    virtual CWnd* GetWindow() = 0;
};

using PhotoViewerFactory = std::unique_ptr<CPhotoViewerHost> (*)();

// Returns the previous factory; a null factory makes no viewer.
PhotoViewerFactory SetPhotoViewerFactory(PhotoViewerFactory pFactory);
PhotoViewerFactory GetPhotoViewerFactory();
