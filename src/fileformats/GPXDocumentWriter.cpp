// The buffered UTF-8 output of the GPX writer.
#include "fileformats/GPXDocumentWriter.h"

#include "afx/AfxFile.h"

namespace {
// Large enough that a million points take a few thousand writes.
constexpr size_t kBlockSize = 1 << 18;
} // namespace

CGPXOutput::CGPXOutput(CFile* pFile) : m_pFile(pFile)
{
    if (m_pFile)
        m_buffer.reserve(kBlockSize);
}

void CGPXOutput::Write(std::string_view bytes)
{
    if (Failed())
        return;
    m_buffer.append(bytes);
    if (m_pFile && m_buffer.size() >= kBlockSize)
        Flush();
}

void CGPXOutput::Write(const CString& strText)
{
    Write(std::string_view(AfxStringToUtf8(strText)));
}

void CGPXOutput::WriteNode(MSXML2::IXMLDOMNode* pNode)
{
    const _bstr_t xml = pNode->Getxml();
    Write(std::string_view(AfxStringToUtf8(xml.View())));
}

bool CGPXOutput::Flush()
{
    if (!m_pFile || Failed())
        return !Failed();
    try {
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    } catch (CFileException* e) {
        m_dwError = e->m_lOsError > 0 ? static_cast<DWORD>(e->m_lOsError) : ERROR_WRITE_FAULT;
        e->Delete();
    }
    m_buffer.clear();
    return !Failed();
}
