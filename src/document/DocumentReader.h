#pragma once
// The readers the document calls for GPX text held in memory and for files dropped on it. The
// file formats install them; until then both fail with a clear text and deliver nothing.

#include "afx/afx.h"

class CTerraDoc;
class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CGeocache;

class CDocumentReader
{
public:
    virtual ~CDocumentReader() = default;

    // Appends the objects read to the lists that are not null; false with the reason and its
    // help page, keeping what was read before the failure.
    virtual bool LoadGPXFromText(CTerraDoc* pDoc, const CString& strText,
                                 CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                                 CTypedPtrList<CPtrList, CRoute*>* pRoutes, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                                 CTypedPtrList<CPtrList, CShape*>* pShapes, CTypedPtrList<CPtrList, CNote*>* pNotes,
                                 CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                                 CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, void* pIgnored, int nToken,
                                 CString& strError, CString& strHelp) = 0;
    // Imports a .gpx, .loc, .gpz or .zip file into the document inside the open command.
    virtual bool ImportDroppedFile(CTerraDoc* pDoc, const CString& strPath, int nCommandId, CString& strError) = 0;
};

// Returns the previous reader; null removes it.
CDocumentReader* SetDocumentReader(CDocumentReader* pReader);
CDocumentReader* GetDocumentReader();
