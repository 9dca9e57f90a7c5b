// A file opened into a document: as a .gpx file through the GPX reader and through the read
// ahead of a command line's files (which must give the same document), as an .xml file through
// the XML opener with its repair and second reading, and as text pasted on the map.

#include "FuzzSupport.h"

#include "afx/AfxWinApp.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXReadAhead.h"
#include "geodesy/DatumCatalogue.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers the repair notice without a window.
class CFuzzApp : public CWinApp
{
public:
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

// The GPX file read into a fresh document as File Open reads it, with the read made ahead of
// the document when asked; what the read gave and the document saved (without the save's own
// times).
std::string OpenedText(const CString& strPath, bool bReadAhead)
{
    std::string text;
    FuzzRead([&] {
        std::unique_ptr<CGPXReadAhead> pAhead;
        if (bReadAhead)
            pAhead = std::make_unique<CGPXReadAhead>(std::vector<CString>{strPath});
        CTerraDoc doc;
        CCommandTransaction transaction(&doc, kCommandOpenGPXFile);
        CString strError;
        CString strHelp;
        const bool bRead = doc.LoadGPXFile(true, true, true, true, false, strPath, true, false, false,
                                           transaction.GetToken(), strError, strHelp);
        text = (bRead ? "read\n" : "not read\n") + AfxStringToUtf8(strError) + "\n";
        const CString strSaved = AfxUtf8ToString(FuzzFolder() + "/saved.gpx");
        CString strSaveError;
        if (bRead && doc.WriteGPXFile(strSaved, strSaveError)) {
            std::ifstream saved(AfxStringToUtf8(strSaved), std::ios::binary);
            text += std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>());
        }
    });
    for (const char* element :
         {"<last_pocket_query_date", "<time xmlns=\"http://www.topografix.com/GPX/gpx_modified"}) {
        for (size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) {
            const size_t from = text.find('>', at);
            const size_t to = from == std::string::npos ? from : text.find('<', from);
            if (to != std::string::npos)
                text.erase(from + 1, to - from - 1);
        }
    }
    return text;
}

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
        // A read made ahead and taken by its document gives what the document's own read does.
        if (bGPX)
            FuzzCheck(OpenedText(strPath, true) == OpenedText(strPath, false));
    }
    FuzzRead([&] {
        CTerraDoc doc;
        doc.PasteGPX(FuzzText(data, size), 5971);
    });
    return 0;
}
