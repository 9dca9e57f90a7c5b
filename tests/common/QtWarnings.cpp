// Qt's own warnings, kept while a test asks for them.
#include "common/TestSupport.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace {

std::vector<std::string>* g_pWarnings = nullptr;
QtMessageHandler g_pfnPrevious = nullptr;

// Keeps what is neither debug nor info, so critical messages count too, and passes every message
// on to the earlier handler.
void KeepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_pWarnings && type != QtDebugMsg && type != QtInfoMsg)
        g_pWarnings->push_back(message.toStdString());
    if (g_pfnPrevious)
        g_pfnPrevious(type, context, message);
}

} // namespace

// Only one may live at a time: a second would save KeepWarning as its own predecessor, which would
// then call itself endlessly.
AfxTestQtWarnings::AfxTestQtWarnings()
{
    g_pWarnings = &m_lines;
    g_pfnPrevious = qInstallMessageHandler(KeepWarning);
}

AfxTestQtWarnings::~AfxTestQtWarnings()
{
    // Restored first, while both pointers are still set.
    qInstallMessageHandler(g_pfnPrevious);
    g_pfnPrevious = nullptr;
    g_pWarnings = nullptr;
}

bool AfxTestQtWarnings::Holds(const std::string& text) const
{
    for (const std::string& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
