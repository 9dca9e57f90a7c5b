/*
 * Lets tests of file reading run a real document without anyone at the screen. A test queues
 * answers in questionAnswers or in FileDialogAnswers, runs a command on doc, and then compares
 * what was recorded. SetUp sends error reports into the fixture and file dialogs to
 * AnswerFileDialog, and TearDown puts the earlier presenter and hook back. The file dialog queues
 * are process-wide, because the hook is a plain function that knows no fixture, so SetUp empties
 * them before a test begins.
 */
#pragma once
// A real document with an application that records what reading files shows: command error
// reports, message boxes, the format-refusal box and the photo question (answered from a
// queue); file dialogs are answered from a queue too. Files are written into a fresh folder.

#include "afx/AfxConv.h"
#include "afx/AfxFileDialog.h"
#include "common/TestSupport.h"
#include "controls/DlgGenericMessage.h"
#include "controls/DlgMessages.h"
#include "document/DocumentTestSupport.h"

#include <deque>
#include <string>
#include <vector>

namespace readtest {

inline const std::string kGPX11 = "http://www.topografix.com/GPX/1/1";

inline std::string Gpx(const std::string& body, const std::string& creator = "Test")
{
    // Body and creator go in unescaped, so a caller must pass text that is already valid XML, with
    // a quote in creator written as an entity.
    return "<?xml version=\"1.0\"?><gpx xmlns=\"" + kGPX11 + "\" version=\"1.1\" creator=\"" + creator + "\">" + body +
           "</gpx>";
}

inline std::string Wpt(const std::string& name, double dLat, double dLon)
{
    // std::to_string writes six decimals, so 47.5 becomes 47.500000 and finer digits are rounded
    // away.
    return "<wpt lat=\"" + std::to_string(dLat) + "\" lon=\"" + std::to_string(dLon) + "\"><name>" + name +
           "</name></wpt>";
}

class CReadTestApp : public CDocumentTestApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pQuestion = dynamic_cast<CDlgGenericQuestion*>(&dlg)) {
            questions.push_back(U8(pQuestion->m_strQuestion));
            // With no answer queued the question is cancelled, so an unexpected one cannot block
            // the test, yet it still shows in questions.
            if (questionAnswers.empty())
                return IDCANCEL;
            const INT_PTR nAnswer = questionAnswers.front();
            questionAnswers.pop_front();
            return nAnswer;
        }
        if (auto* pBox = dynamic_cast<CDlgMessageBox*>(&dlg)) {
            messageDialogs.push_back(U8(pBox->m_strText));
            return IDOK;
        }
        return CDocumentTestApp::DoServiceDialog(dlg);
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        messageBoxes.push_back(U8(lpszPrompt));
        return IDOK;
    }

    std::vector<std::string> questions;
    std::deque<INT_PTR> questionAnswers;
    std::vector<std::string> messageDialogs;
    std::vector<std::string> messageBoxes;
};

// What the next file dialogs answer: a path list, or none for Cancel.
struct FileDialogAnswer
{
    std::vector<std::string> paths;
    int nFilterIndex = 1;
    bool bCancel = false;
};

inline std::deque<FileDialogAnswer>& FileDialogAnswers()
{
    static std::deque<FileDialogAnswer> answers;
    return answers;
}

inline std::vector<AfxFileDialogRequest>& FileDialogRequests()
{
    static std::vector<AfxFileDialogRequest> requests;
    return requests;
}

inline INT_PTR AnswerFileDialog(AfxFileDialogRequest& request)
{
    // Recorded before the answer is filled in, so the copy shows what the program asked for and
    // not the paths chosen.
    FileDialogRequests().push_back(request);
    if (FileDialogAnswers().empty())
        return IDCANCEL;
    // Copied, because pop_front destroys the element that front refers to.
    const FileDialogAnswer answer = FileDialogAnswers().front();
    FileDialogAnswers().pop_front();
    if (answer.bCancel)
        return IDCANCEL;
    for (const std::string& path : answer.paths)
        request.paths.push_back(AfxUtf8ToString(path));
    request.nFilterIndex = answer.nFilterIndex;
    return IDOK;
}

// Bases are constructed before members, so CDatumTableFirst is complete before app and doc are
// built.
class DocumentReadTest : public ::testing::Test, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        g_pApp = &app;
        // The presenter captures this fixture, so it must be replaced again before the fixture is
        // destroyed; TearDown does that.
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            reports.push_back(U8(strMessage));
            return true;
        });
        m_previousHook = AfxSetFileDialogHook(&AnswerFileDialog);
        FileDialogAnswers().clear();
        FileDialogRequests().clear();
    }
    void TearDown() override
    {
        AfxSetFileDialogHook(m_previousHook);
        SetErrorReportPresenter(m_previous);
        g_pApp = nullptr;
    }

    // The file written into the test's folder; its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        AfxTestWriteFile(path, bytes);
        return path;
    }

    static CString W(const std::string& text) { return AfxUtf8ToString(text); }

    std::vector<std::string> WaypointNames()
    {
        std::vector<std::string> names;
        // GetNext returns the element at pos and moves pos on, so the loop needs no step of its
        // own.
        for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;)
            names.push_back(U8(doc.m_pWaypointList->GetNext(pos)->m_strGPSName));
        return names;
    }

    CReadTestApp app;
    CTerraDoc doc;
    // Declared after doc because it is built from it; members are destroyed in reverse order, so
    // the view goes first.
    CHintRecorder view{doc};
    CRecordingShell shell;
    std::vector<std::string> reports;
    std::string m_folder = AfxTestFreshFolder("read");

private:
    ErrorReportPresenter m_previous;
    AfxFileDialogHook m_previousHook = nullptr;
};

} // namespace readtest
