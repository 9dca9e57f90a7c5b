/*
 * Puts a presenter of its own in place of the current one, keeps the message and help query of
 * each report as UTF-8 in two parallel vectors, and restores the earlier presenter on destruction.
 */
#pragma once
// Catches the error reports raised while it lives, instead of showing them.

#include "afx/afx.h"
#include "foundation/Errors.h"

#include <string>
#include <vector>

class RecordedReports
{
public:
    RecordedReports()
    {
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString& strHelpQuery) {
            messages.push_back(AfxStringToUtf8(strMessage));
            queries.push_back(AfxStringToUtf8(strHelpQuery));
            return false;
        });
    }
    ~RecordedReports() { SetErrorReportPresenter(m_previous); }
    // The installed presenter holds the address of this object, so the object must stay where it
    // was built.
    RecordedReports(const RecordedReports&) = delete;
    RecordedReports& operator=(const RecordedReports&) = delete;

    std::vector<std::string> messages;
    std::vector<std::string> queries;

private:
    ErrorReportPresenter m_previous;
};
