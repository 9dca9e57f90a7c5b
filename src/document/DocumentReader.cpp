// The installed readers of pasted text and dropped files.
#include "document/DocumentReader.h"

namespace {

CDocumentReader* g_pReader = nullptr;

} // namespace

CDocumentReader* SetDocumentReader(CDocumentReader* pReader)
{
    CDocumentReader* pPrevious = g_pReader;
    g_pReader = pReader;
    return pPrevious;
}

CDocumentReader* GetDocumentReader()
{
    return g_pReader;
}
