/*
 * Drags over views are tested here in two ways. The first test calls a plain drop target's
 * handlers directly and checks that they pass the question to the view, or refuse when the window
 * is no view. The second runs whole drags of files or GPX data onto a real window that has a
 * registered drop target and may also accept dropped files. Its view records what arrives in a
 * structure owned by the test, which is compared with the expected result before the windows are
 * destroyed.
 */
#include "afx/AfxConv.h"
#include "afx/AfxOle.h"
#include "afx/AfxSynthInput.h"
#include "afx/AfxView.h"
#include "afx/afxwin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives answers that depend on the arguments, so the test can tell from the target's result that
// key state and drop effect reached the view unchanged.
class CDropView : public CView
{
public:
    // Starts at a point the test never sends, so (3, 4) can only have come from OnDragEnter.
    CPoint m_lastPoint{-1, -1};
    bool m_bLeft = false;

    void OnDraw(CDC*) override {}
    DROPEFFECT OnDragEnter(COleDataObject*, DWORD, CPoint point) override
    {
        m_lastPoint = point;
        return DROPEFFECT_COPY;
    }
    DROPEFFECT OnDragOver(COleDataObject*, DWORD dwKeyState, CPoint) override
    {
        return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    void OnDragLeave() override { m_bLeft = true; }
    BOOL OnDrop(COleDataObject*, DROPEFFECT dropEffect, CPoint) override { return dropEffect == DROPEFFECT_COPY; }
};

// A drop target with no overrides of its own hands a drag over a view to the view, and
// refuses one over any other window.
TEST(ViewDropTest, TheTargetsDefaultsAskTheViewUnderTheDrag)
{
    // Neither the view nor the plain window gets a real window here, so both can live on the
    // stack: a CView deletes itself only once its window has been destroyed.
    COleDropTarget target;
    COleDataObject data;
    CDropView view;
    CWnd plain;

    EXPECT_EQ(target.OnDragEnter(&view, &data, 0, CPoint(3, 4)), DROPEFFECT_COPY);
    EXPECT_EQ(view.m_lastPoint, CPoint(3, 4));
    EXPECT_EQ(target.OnDragOver(&view, &data, MK_CONTROL, CPoint(5, 5)), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(&view, &data, 0, CPoint(5, 5)), DROPEFFECT_MOVE);
    // The value -1 means that OnDropEx did not handle the drop and OnDrop is to be asked next.
    EXPECT_EQ(target.OnDropEx(&view, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint()), static_cast<DROPEFFECT>(-1))
        << "a view without OnDropEx leaves the drop to OnDrop";
    EXPECT_TRUE(target.OnDrop(&view, &data, DROPEFFECT_COPY, CPoint()));
    EXPECT_FALSE(target.OnDrop(&view, &data, DROPEFFECT_MOVE, CPoint()));
    target.OnDragLeave(&view);
    EXPECT_TRUE(view.m_bLeft);

    // The plain window is no CView, so the target has nobody to ask and answers with no effect and
    // no drop.
    EXPECT_EQ(target.OnDragEnter(&plain, &data, 0, CPoint()), DROPEFFECT_NONE);
    EXPECT_EQ(target.OnDragOver(&plain, &data, 0, CPoint()), DROPEFFECT_NONE);
    EXPECT_FALSE(target.OnDrop(&plain, &data, DROPEFFECT_COPY, CPoint()));
}

// What a view that takes both dropped files and GPX data was handed.
struct Received
{
    std::vector<std::string> droppedFiles; // by WM_DROPFILES
    int nDataDrops = 0;                    // by its drop target
    int nLeaves = 0;
};

class CFileAndDataView : public CView
{
public:
    // The record is held by reference because the view deletes itself with its window; the record
    // must outlive the view.
    explicit CFileAndDataView(Received& received) : m_received(received) {}
    void OnDraw(CDC*) override {}
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override
    {
        // Entering and moving give the same answer, so a drag without GPX data is refused from its
        // first moment.
        return OnDragOver(pDataObject, dwKeyState, point);
    }
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD, CPoint) override
    {
        return pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))))
                   ? DROPEFFECT_COPY
                   : DROPEFFECT_NONE;
    }
    void OnDragLeave() override { ++m_received.nLeaves; }
    BOOL OnDrop(COleDataObject*, DROPEFFECT, CPoint) override
    {
        ++m_received.nDataDrops;
        return TRUE;
    }
    COleDropTarget m_target;

protected:
    afx_msg void OnDropFiles(HDROP hDrop)
    {
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT nFiles = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < nFiles; ++i) {
            TCHAR szPath[1024] = {};
            DragQueryFile(hDrop, i, szPath, 1024);
            m_received.droppedFiles.push_back(AfxStringToUtf8(CString(szPath)));
        }
        // Frees the memory behind the handle, so it has to follow the last DragQueryFile.
        DragFinish(hDrop);
    }
    DECLARE_MESSAGE_MAP()

private:
    Received& m_received;
};

// Without this entry WM_DROPFILES would not reach OnDropFiles.
BEGIN_MESSAGE_MAP(CFileAndDataView, CView)
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

// A window that takes dropped files and has a drop target too: files that the target refuses
// come as WM_DROPFILES, while the data it takes still reaches it.
TEST(ViewDropTest, FilesTheDropTargetRefusesGoToTheWindowThatAcceptsDroppedFiles)
{
    enum class Drag
    {
        Files,
        GPX
    };
    struct Case
    {
        const char* pszWhat;
        bool bAcceptFiles;
        Drag drag;
        bool bTaken;
        std::vector<std::string> droppedFiles;
        int nDataDrops;
    };
    // One path contains a space, which shows that a name arrives whole and is not split.
    const std::vector<std::string> paths = {"/tmp/photos/quay.jpg", "/tmp/photos/a folder"};
    const Case cases[] = {
        {"files on a window that accepts them", true, Drag::Files, true, paths, 0},
        {"files on a window that does not", false, Drag::Files, false, {}, 0},
        {"GPX data", true, Drag::GPX, true, {}, 1},
    };
    // A fresh parent, view and record per case keep the counts and the accept-files setting of one
    // case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("parent"), WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
        Received received;
        // Created with new because a CView deletes itself after its window is destroyed, which
        // happens when the parent is destroyed at the end of the loop.
        auto* pView = new CFileAndDataView(received);
        ASSERT_TRUE(pView->Create(nullptr, _T("view"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1));
        if (c.bAcceptFiles)
            pView->DragAcceptFiles(TRUE);
        // The target is registered in all three cases. It refuses files, so only DragAcceptFiles
        // decides whether they are taken.
        ASSERT_TRUE(pView->m_target.Register(pView));
        DROPEFFECT effect = DROPEFFECT_NONE;
        if (c.drag == Drag::Files) {
            std::vector<CString> files;
            for (const std::string& path : paths)
                files.push_back(CString(AfxUtf8ToString(path)));
            effect = AfxDragFilesOnWindow(files, pView, CPoint(50, 50));
        } else {
            const CString strGPX = _T("<gpx/>");
            // The size includes the closing null: six characters and the null make 7 * 2 = 14
            // bytes.
            const SIZE_T nBytes = static_cast<SIZE_T>(strGPX.GetLength() + 1) * sizeof(char16_t);
            HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, nBytes);
            std::memcpy(GlobalLock(hData), strGPX.GetString(), nBytes);
            GlobalUnlock(hData);
            COleDataSource source;
            // The data source takes over the block, so the test does not free it.
            source.CacheGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))), hData);
            effect = AfxDragDropOnWindow(&source, pView, CPoint(50, 50));
        }
        EXPECT_EQ(effect != DROPEFFECT_NONE, c.bTaken);
        EXPECT_EQ(received.droppedFiles, c.droppedFiles);
        EXPECT_EQ(received.nDataDrops, c.nDataDrops);
        // A drag the target refused left it, whoever took the drop.
        EXPECT_EQ(received.nLeaves, c.drag == Drag::Files ? 1 : 0);
        parent.DestroyWindow();
    }
}

} // namespace
