// A file opened into a document: as a .gpx file through the GPX reader and through the read
// ahead of a command line's files, as an .xml file through the XML opener with its repair and
// second reading, and as text pasted on the map.

#include "FuzzSupport.h"

#include "afx/AfxWinApp.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXReadAhead.h"
#include "geodesy/DatumCatalogue.h"

namespace {

// Answers the repair notice without a window.
class CFuzzApp : public CWinApp
{
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    static CFuzzApp* pApp = new CFuzzApp;
    static const bool bDatums = [] {
        BuildDatumTable();
        return true;
    }();
    (void)pApp;
    (void)bDatums;
    for (const char* name : {"input.gpx", "input.xml"}) {
        const CString strPath = AfxUtf8ToString(FuzzWriteFile(name, data, size));
        const bool bGPX = name[6] == 'g';
        FuzzRead([&] {
            CTerraDoc doc;
            CCommandTransaction transaction(&doc, kCommandOpenGPXFile);
            CString strError;
            CString strHelp;
            if (bGPX)
                doc.LoadGPXFile(true, true, true, true, false, strPath, true, false, true, transaction.GetToken(),
                                strError, strHelp);
            else
                doc.OpenXMLFile(true, true, true, true, false, strPath, true, false, true, transaction.GetToken(),
                                strError, strHelp);
        });
        if (bGPX)
            FuzzRead([&] {
                CPreparedGPXRead read;
                CGPXReadAhead::ReadDetached(strPath, read);
            });
    }
    FuzzRead([&] {
        CTerraDoc doc;
        doc.PasteGPX(FuzzText(data, size), 5971);
    });
    return 0;
}
