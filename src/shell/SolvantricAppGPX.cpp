// The GPX writer's document level: the root, the file information and every object of the
// lists, written into a new file that replaces the target only when all of it was written.
#include "shell/SolvantricApp.h"

#include "afx/AfxFile.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXDocumentWriter.h"
#include "fileformats/GPXNamespaces.h"
#include "fileformats/GPXSaveProgress.h"
#include "foundation/Errors.h"
#include "foundation/FileReplace.h"
#include "foundation/FileUtils.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <memory>
#include <string_view>
#include <unordered_set>

using namespace MSXML2;

namespace {

constexpr UINT IDS_SAVE_OPEN_ERROR = 2786;
constexpr UINT IDS_ROOT_NOT_CREATED = 2843;
constexpr TCHAR kSchemaInstance[] = _T("http://www.w3.org/2001/XMLSchema-instance");
constexpr std::string_view kLineBreak = "\r\n";
// 65536 characters: the size given to SetSpill for a route's text, so that a long route need not
// be held whole in memory.
constexpr size_t kRouteTextSpill = 1 << 16;

template <class T>
int CountOf(const CTypedPtrList<CPtrList, T*>* pList)
{
    return pList ? static_cast<int>(pList->GetCount()) : 0;
}

// Gives the creator attribute. With no receiver name, or no application object, the name falls
// back to GPS: version text V becomes "V (Send to GPS)" when sending and "V using GPS" when
// saving.
CString CreatorText(const CString& strVersion, bool bSend)
{
    CString strReceiver = g_pApp ? g_pApp->GetCurrentReceiverName() : CString();
    if (strReceiver.IsEmpty())
        strReceiver = _T("GPS");
    return bSend ? strVersion + _T(" (Send to ") + strReceiver + _T(")") : strVersion + _T(" using ") + strReceiver;
}

// Chooses the namespaces that the root declares. The choice must be made before the body is
// written, because the root's start tag goes out first.
DWORD RootNamespaces(bool bGPX10, bool bGeocaches)
{
    DWORD dwNamespaces = GPX_NS_GARMIN_GPXX | GPX_NS_GARMIN_TRACKPOINT | GPX_NS_GARMIN_WAYPOINT;
    // GPX 1.0 returns here with a fixed set, so bGeocaches matters only for GPX 1.1.
    if (bGPX10)
        return dwNamespaces | GPX_NS_GPX10 | GPX_NS_GROUNDSPEAK;
    dwNamespaces |= GPX_NS_GPX11 | GPX_NS_STYLE | GPX_NS_OVERLAY | GPX_NS_MODIFIED | GPX_NS_PRIVATE;
    if (bGeocaches)
        dwNamespaces |= GPX_NS_BRENMARROW_CACHE | GPX_NS_BRENMARROW;
    return dwNamespaces;
}

// The root's attributes in their fixed order; the schema pairs follow the declarations'
// order, and the three Garmin prefixes are declared on the way.
void SetRootAttributes(IXMLDOMDocument* pXmlDoc, IXMLDOMElement* pRoot, bool bGPX10, const CString& strCreator,
                       DWORD dwNamespaces, int& nLine)
{
    // The values given to nLine are fixed step marks, not positions in the source. An exception
    // text quotes the last one set, so each must be assigned before the step it stands for.
    nLine = bGPX10 ? 205 : 206;
    // The result is used without a test, so both core namespaces must stay in the declaration
    // table.
    const GPXNamespaceDeclaration* pCore = FindGPXNamespaceDeclaration(bGPX10 ? GPX_NS_GPX10 : GPX_NS_GPX11);
    CXMLUtils::SetAttribute(pXmlDoc, pRoot, _T("xmlns"), pCore->pszNamespaceURI);
    CXMLUtils::SetAttribute(pXmlDoc, pRoot, _T("version"), bGPX10 ? _T("1.0") : _T("1.1"));
    nLine = 207;
    CXMLUtils::SetAttribute(pXmlDoc, pRoot, _T("creator"), strCreator);
    nLine = 208;
    CXMLUtils::SetAttribute(pXmlDoc, pRoot, _T("xmlns:xsi"), kSchemaInstance);
    nLine = 209;
    int nCount = 0;
    const GPXNamespaceDeclaration* pDeclarations = GetGPXNamespaceDeclarations(nCount);
    CString strSchemas;
    for (int i = 0; i < nCount; ++i) {
        const GPXNamespaceDeclaration& d = pDeclarations[i];
        if (!(dwNamespaces & d.dwNamespace))
            continue;
        // An entry with an empty attribute name is not declared as a prefix, but its schema pair
        // is still added below.
        if (*d.pszRootAttribute)
            CXMLUtils::SetAttribute(pXmlDoc, pRoot, d.pszRootAttribute, d.pszNamespaceURI);
        // The schemaLocation value is a flat list of pairs, namespace then location, parted by
        // spaces. Two entries give "uri1 loc1 uri2 loc2 ", and the last space is cut after the
        // loop.
        strSchemas += d.pszNamespaceURI;
        strSchemas += _T(" ");
        strSchemas += d.pszSchemaLocation;
        strSchemas += _T(" ");
    }
    strSchemas = strSchemas.Left(strSchemas.GetLength() - 1);
    nLine = 2000;
    CXMLUtils::SetAttribute(pXmlDoc, pRoot, _T("xsi:schemaLocation"), strSchemas);
}

// Everything one write needs, and the file body in the order the format asks for.
struct CGPXWrite
{
    // The references must outlive the write. They point to the output, error text, step mark and
    // progress of the StoreGPX call that builds this object.
    IXMLDOMDocument* pXmlDoc;
    CGPXOutput& out;
    const CString& strBaseFolder;
    const CString& strBaseUrl;
    bool bGPX10;
    bool bSend;
    CTerraDoc* pDoc;
    // A copy that starts as the root's set. The object writers get its address, while the root's
    // own attributes are already fixed by then.
    DWORD dwNamespaces;
    CString& strError;
    int& nLine;
    CSaveProgress& progress;
    // Goes from true to false at the first failure and is not set back. WriteEach tests it before
    // each object, so one failure also makes the lists that follow pass without writing.
    bool bOk = true;
    // StoreGPX sets this from the object count so that the position stays below 100. With 250
    // objects the step is 250 / 100 + 1 = 3, and the last position is 250 / 3 = 83.
    int nProgressStep = 1;
    int nProgress = 0;

    // Makes a loose element, not attached to the document, for one object's fragment to be built
    // under.
    IXMLDOMElementPtr NewParent(LPCTSTR lpszName)
    {
        return pXmlDoc->createNode(_variant_t(NODE_ELEMENT), lpszName, _bstr_t());
    }
    void Advance()
    {
        if (++nProgress % nProgressStep == 0)
            progress.SetPos(nProgress / nProgressStep);
    }
    void WriteElement(IXMLDOMElement* pElement)
    {
        // A null element is how the element writers report failure; the reason is then expected in
        // strError, which they were given.
        if (!pElement) {
            bOk = false;
            return;
        }
        out.WriteNode(pElement);
        out.Write(kLineBreak);
    }
    // Each object through store(object), until one fails.
    template <class T, class Store>
    void WriteEach(CTypedPtrList<CPtrList, T*>* pList, Store store)
    {
        if (!pList)
            return;
        for (POSITION pos = pList->GetHeadPosition(); pos && bOk;) {
            store(pList->GetNext(pos));
            // Counts the object even if store skipped it or failed, so the progress keeps in step
            // with the total taken from the lists.
            Advance();
        }
    }
    // Each object through store(object, fragment parent), until one fails.
    template <class T, class Store>
    void WriteList(CTypedPtrList<CPtrList, T*>* pList, LPCTSTR lpszParent, Store store)
    {
        WriteEach(pList, [&](T* pObject) {
            // A fresh parent for each object is released when the object is done, so the trees of
            // a long list do not pile up in memory.
            IXMLDOMElementPtr pParent = NewParent(lpszParent);
            store(pObject, pParent.GetInterfacePtr());
        });
    }
    // The text an element writer wrote for one object, or the failure that stops the save.
    void WriteText(bool bWritten, const std::string& text)
    {
        // On failure the held text is dropped. Any part of a route that was already spilled stays
        // in the output, which the failed save then gives up.
        if (!bWritten) {
            bOk = false;
            return;
        }
        out.Write(std::string_view(text));
        out.Write(kLineBreak);
    }
};

} // namespace

// Wraps StoreGPX: checks the target folder, settles the base for relative paths, and turns MFC
// exceptions and failures into one error text. With pMemory set the GPX text goes into that
// string, and strPath serves only for the base folder and the messages.
bool CSolvantricApp::SaveGPX(const CString& strPath, CFileInfo* pFileInfo,
                             CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CRoute*>* pRoutes,
                             CTypedPtrList<CPtrList, CTrack*>* pTracks, CTypedPtrList<CPtrList, CShape*>* pShapes,
                             CTypedPtrList<CPtrList, CNote*>* pNotes, CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                             CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, CTerraDoc* pDoc, CString& strError,
                             bool bGPX10, bool bSend, std::string* pMemory)
{
    int nLine = -1;
    const CString strFolder = CStringUtils::GetFolder(strPath);
    // A save into memory needs no folder on disk, so the check is left out for it.
    if (!pMemory && CFileUtils::PathIsMissing(strFolder)) {
        CStringUtils::Format(strError,
                             _T("Could not save %s. Could not locate the parent directory or drive.  Error %d."),
                             strPath, static_cast<int>(GetLastErrorCode()));
        return false;
    }
    nLine = 1;
    IXMLDOMDocument2Ptr pXmlDoc;
    bool bOk = false;
    try {
        nLine = 2;
        CString strBaseFolder, strBaseUrl;
        // With the absolute path setting on, both bases stay empty. Otherwise the base is the
        // target's folder, unless the file information names a base directory of its own. The base
        // URL is taken over even when that directory is empty.
        if (GetSettingInt(_T("GPX"), _T("Absolute Path"), 0) == 0) {
            strBaseFolder = strFolder;
            if (pFileInfo) {
                nLine = 3;
                strBaseUrl = pFileInfo->m_strBaseUrl;
                if (!pFileInfo->m_strBaseDirectory.IsEmpty())
                    strBaseFolder = pFileInfo->m_strBaseDirectory;
            }
        }
        nLine = 4;
        bOk = StoreGPX(strPath, pXmlDoc, strBaseFolder, strBaseUrl, bGPX10, pFileInfo, pWaypoints, pRoutes, pTracks,
                       pShapes, pNotes, pPhotos, pGeocaches, pDoc, bSend, strError, pMemory);
        nLine = 5;
    } catch (CException* e) {
        TCHAR szMessage[1001] = {};
        e->GetErrorMessage(szMessage, 1001);
        // The exception is caught by pointer and must be deleted here, after its message has been
        // copied out.
        e->Delete();
        CString strMessage = szMessage;
        strMessage.Replace(_T('_'), _T(' '));
        CStringUtils::Format(strError, _T("An exception occurred.  Line %d %s"), nLine, strMessage);
        bOk = false;
    }
    if (!bOk) {
        // Copied first because Format writes into strError, which also holds the reason that goes
        // on the second row of the new message.
        const CString strPrevious = strError;
        CStringUtils::Format(strError, _T("An error occurred while writing the GPX file %s\r\n%s"), strPath,
                             strPrevious);
    }
    pXmlDoc = nullptr;
    return bOk;
}

// Builds only the root as a DOM element and then streams the objects behind it, either into memory
// or into a temporary file. The lambda writeBody is shared by both ways, so the text has the same
// form in each.
bool CSolvantricApp::StoreGPX(const CString& strPath, IXMLDOMDocument2Ptr& pXmlDoc, const CString& strBaseFolder,
                              const CString& strBaseUrl, bool bGPX10, CFileInfo* pFileInfo,
                              CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                              CTypedPtrList<CPtrList, CRoute*>* pRoutes, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                              CTypedPtrList<CPtrList, CShape*>* pShapes, CTypedPtrList<CPtrList, CNote*>* pNotes,
                              CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                              CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, CTerraDoc* pDoc, bool bSend,
                              CString& strError, std::string* pMemory)
{
    // Separate from the mark in SaveGPX. An exception that leaves this method is reported there
    // with the caller's value.
    int nLine = 1;
    CSaveProgress progress;
    nLine = 2;
    pXmlDoc = CXMLUtils::CreateDOMDocument(strError);
    if (!pXmlDoc)
        return false;
    nLine = 200;
    IXMLDOMElementPtr pRoot = pXmlDoc->createNode(_variant_t(NODE_ELEMENT), _T("gpx"),
                                                  _bstr_t(GetXMLNamespaceURI(bGPX10 ? GPX_NS_GPX10 : GPX_NS_GPX11)));
    if (!pRoot) {
        CStringUtils::LoadString(__LINE__, strError, IDS_ROOT_NOT_CREATED);
        return false;
    }
    pXmlDoc->appendChild(pRoot);
    // The line break gives the root some content, so it is serialised with a separate end tag. The
    // cut in writeBody relies on that.
    CXMLUtils::AppendLineBreak(pXmlDoc, pRoot);
    // An empty geocache list counts as no geocaches, so the cache namespaces are then not
    // declared.
    const DWORD dwRootNamespaces = RootNamespaces(bGPX10, pGeocaches && !pGeocaches->IsEmpty());
    SetRootAttributes(pXmlDoc, pRoot, bGPX10, CreatorText(m_strVersionText, bSend), dwRootNamespaces, nLine);
    nLine = 2100;

    // Everything between the declaration and the end of the root, into a file or memory.
    auto writeBody = [&](CGPXOutput& out, CGPXWrite& w) {
        out.Write(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        const CString strRoot = static_cast<LPCTSTR>(pRoot->Getxml());
        // Drops the 6 characters of the root's end tag and leaves the element open for the body.
        // The end tag is written by hand at the end of writeBody.
        out.Write(strRoot.Left(strRoot.GetLength() - 6));

        if (pFileInfo) {
            nLine = 300;
            double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
            // The two null lists are trackpoints and shapepoints, since the tracks and shapes
            // bring their own bounds. The call is made for GPX 1.0 too, where no metadata follows:
            // an invalid coordinate fails the save in both versions.
            if (!GetBounds(pWaypoints, pRoutes, pTracks, pShapes, pNotes, pPhotos, pGeocaches, nullptr, nullptr,
                           dMinLat, dMinLon, dMaxLat, dMaxLon, nullptr, nullptr, strError))
                w.bOk = false;
            nLine = 301;
            if (!bGPX10) {
                IXMLDOMElementPtr pParent = w.NewParent(_T("gpx"));
                IXMLDOMElementPtr pMetadata =
                    pFileInfo->StoreGPX(pXmlDoc, pParent, strBaseFolder, strBaseUrl, &w.dwNamespaces, dMinLat, dMinLon,
                                        dMaxLat, dMaxLon, strError);
                // Metadata is required once there is file information, so a null result fails the
                // save rather than leaving the element out.
                if (pMetadata) {
                    out.WriteNode(pMetadata);
                    out.Write(kLineBreak);
                } else {
                    w.bOk = false;
                }
            }
        }

        nLine = 400;
        const int nObjects = CountOf(pWaypoints) + CountOf(pRoutes) + CountOf(pTracks) + CountOf(pShapes) +
                             CountOf(pNotes) + CountOf(pPhotos) + CountOf(pGeocaches);
        // The 1 added keeps the step above zero, since Advance divides by it: 0 to 99 objects give
        // step 1, and 100 give step 2.
        w.nProgressStep = nObjects / 100 + 1;

        // A photo written inside a waypoint is not written again on its own.
        std::unordered_set<int64_t> writtenPhotos;
        // Waypoints and routes go out as text: a tree of each would cost far more than the
        // text it gives. Their text is held until the object is written whole, but for a
        // route's points, which go to the file as they come.
        std::string text;
        // Shared by waypoints and geocaches. WriteText takes text by reference and reads it only
        // in its body, after the writer in its first argument has filled it.
        auto storeWaypoint = [&](CWaypoint* p) {
            text.clear();
            CXMLTextElementWriter xml(pXmlDoc, text);
            w.WriteText(bGPX10 ? p->WriteGPX10(xml, strBaseFolder, strBaseUrl, pDoc, &w.dwNamespaces,
                                               WAYPOINT_ELEMENT_WPT, strError)
                               : p->WriteGPX(xml, strBaseFolder, strBaseUrl, pDoc, &w.dwNamespaces,
                                             WAYPOINT_ELEMENT_WPT, bSend, strError),
                        text);
            // Only photos that the document can find are marked. A reference without a photo is
            // passed over, and with no document nothing is marked, so every listed photo is then
            // written on its own.
            for (int64_t nPhotoId : p->GetPhotoReferences())
                if (pDoc && pDoc->PhotoGetById(nPhotoId))
                    writtenPhotos.insert(nPhotoId);
        };
        // The GPX schema fixes the order: metadata, waypoints, routes, tracks, extensions.
        // Geocaches are written as waypoint elements and so belong before the routes. Waypoints
        // must also come before photos, because they fill writtenPhotos.
        nLine = 600;
        w.WriteEach(pWaypoints, storeWaypoint);
        nLine = 700;
        w.WriteEach(pGeocaches, [&](CGeocache* p) { storeWaypoint(p); });
        nLine = 800;
        w.WriteEach(pRoutes, [&](CRoute* p) {
            text.clear();
            CXMLTextElementWriter xml(pXmlDoc, text);
            // Spilled parts go straight to the output, and WriteText adds only what is left in
            // text at the end. The two must use the same output, or the route would be torn apart.
            xml.SetSpill(kRouteTextSpill, [&](std::string_view part) { out.Write(part); });
            w.WriteText(bGPX10 ? p->WriteGPX10(xml, strBaseFolder, strBaseUrl, pDoc, &w.dwNamespaces, strError)
                               : p->WriteGPX(xml, strBaseFolder, strBaseUrl, pDoc, &w.dwNamespaces, bSend, strError),
                        text);
        });
        nLine = 900;
        // A track writes itself directly to the output and reports success as a flag, so neither
        // WriteElement nor WriteText fits, and the line break and bOk are handled here.
        w.WriteList(pTracks, _T("gpx"), [&](CTrack* p, IXMLDOMElement* pParent) {
            nLine = bGPX10 ? 904 : 906;
            if (p->WriteGPX(out, pXmlDoc, pParent, strBaseFolder, strBaseUrl, pDoc, &w.dwNamespaces, bGPX10, bSend,
                            strError))
                out.Write(kLineBreak);
            else
                w.bOk = false;
            nLine = bGPX10 ? 905 : 907;
        });

        if (bGPX10) {
            // Shapes, notes and photos have no GPX 1.0 form; they still count as written.
            for (int i = CountOf(pShapes) + CountOf(pNotes) + CountOf(pPhotos); i > 0; --i)
                w.Advance();
        } else if (pShapes || pNotes || pPhotos) {
            // The condition looks at the list pointers, not at their counts, so lists that are
            // present but empty still give an empty extensions element.
            nLine = 1000;
            out.Write(std::string_view("<extensions>\r\n"));
            nLine = 1100;
            w.WriteList(pShapes, _T("extensions"), [&](CShape* p, IXMLDOMElement* pParent) {
                w.WriteElement(p->StoreGPX(pXmlDoc, pParent, pDoc, &w.dwNamespaces, strError));
            });
            nLine = 1200;
            w.WriteList(pNotes, _T("extensions"), [&](CNote* p, IXMLDOMElement* pParent) {
                w.WriteElement(p->StoreGPX(pXmlDoc, pParent, pDoc, &w.dwNamespaces, strError));
            });
            nLine = 1260;
            w.WriteList(pPhotos, _T("extensions"), [&](CPhoto* p, IXMLDOMElement* pParent) {
                // The return leaves only this lambda: the photo is skipped, the loop goes on and
                // the progress still counts it. A photo with id 7 that a waypoint refers to thus
                // appears once, inside the waypoint.
                if (writtenPhotos.count(p->GetId()))
                    return;
                w.WriteElement(
                    p->StoreGPX(pXmlDoc, pParent, false, strBaseFolder, strBaseUrl, &w.dwNamespaces, strError));
            });
            out.Write(std::string_view("</extensions>\r\n"));
        }
        // Written even after a failure. The result of the save depends on bOk, not on whether the
        // text ends properly.
        out.Write(std::string_view("</gpx>\r\n"));
    };
    // Turns an exception into strError and deletes it, so a caller must not touch the pointer
    // afterwards. It captures nLine by reference and so quotes the step that was running.
    auto exceptionText = [&](CException* e) {
        TCHAR szMessage[1001] = {};
        e->GetErrorMessage(szMessage, 1001);
        e->Delete();
        CString strMessage = szMessage;
        strMessage.Replace(_T('_'), _T(' '));
        CStringUtils::Format(strError, _T("An exception occurred while writing the GPX file. Line %d %s"), nLine,
                             strMessage);
    };
    if (pMemory) {
        // Without a file the output keeps its text, to be fetched with GetText.
        CGPXOutput out(nullptr);
        CGPXWrite w{pXmlDoc,          out,      strBaseFolder, strBaseUrl, bGPX10, bSend, pDoc,
                    dwRootNamespaces, strError, nLine,         progress};
        try {
            writeBody(out, w);
        } catch (CException* e) {
            exceptionText(e);
            return false;
        }
        *pMemory = out.GetText();
        return w.bOk;
    }

    // Tells a temporary file that could not be opened from a write that failed later. Only in the
    // second case has the callback already put a reason into strError.
    bool bOpened = false;
    DWORD dwError = 0;
    const EFileReplaceResult result = ReplaceFileContents(
        strPath,
        [&](const CString& strTemporary) {
            CFile file;
            CFileException openError;
            // Opened without modeCreate, so the temporary file must already exist when this
            // callback runs. Exclusive sharing keeps other programs out while it is half written.
            if (!file.Open(strTemporary, CFile::modeWrite | CFile::shareExclusive, &openError)) {
                dwError = static_cast<DWORD>(openError.m_lOsError);
                return false;
            }
            bOpened = true;
            CGPXOutput out(&file);
            CGPXWrite w{pXmlDoc,          out,      strBaseFolder, strBaseUrl, bGPX10, bSend, pDoc,
                        dwRootNamespaces, strError, nLine,         progress};
            try {
                writeBody(out, w);
            } catch (CException* e) {
                exceptionText(e);
                // Abort closes the file without throwing, so no second exception can hide the
                // first one.
                file.Abort();
                return false;
            }
            // The results of the single writes are not looked at on the way; this is where a write
            // error comes to light. Flush must come before Close, while the file can still take
            // the remaining text.
            DWORD dwWriteError = out.Flush() ? 0 : out.GetError();
            if (dwWriteError == 0) {
                try {
                    // Close can itself fail and throw, for example on a full disk. That counts as
                    // a write error, so the file is closed here and not left to the destructor,
                    // which could not report it.
                    file.Close();
                } catch (CFileException* e) {
                    dwWriteError = static_cast<DWORD>(e->m_lOsError);
                    e->Delete();
                }
            }
            if (dwWriteError != 0) {
                CStringUtils::Format(strError,
                                     _T("An error occurred while saving the GPX file. Data could be lost. %s. Line %d"),
                                     GetWindowsErrorText(dwWriteError), nLine);
                return false;
            }
            // All bytes arrived, but an object may still have failed. False then keeps the
            // incomplete file from replacing the target, and strError holds the object's own
            // reason.
            return w.bOk;
        },
        dwError);
    if (result == EFileReplaceResult::Replaced)
        return true;
    // Builds the message when the file was never opened or the replacement itself failed. If the
    // callback opened the file and then gave up, its more exact text is kept.
    if (result != EFileReplaceResult::NotWritten || !bOpened) {
        CStringUtils::FormatResource(strError, IDS_SAVE_OPEN_ERROR, strPath, static_cast<int>(dwError));
        CString strReason = GetWindowsErrorText(dwError);
        // Trimmed because Windows error texts usually end with a line break.
        strError += _T(" ") + strReason.TrimRight();
    }
    return false;
}
