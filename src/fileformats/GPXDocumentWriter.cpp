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
    // The buffer never grows past its first size: what does not fit goes after what is
    // buffered, and a piece larger than the buffer goes to the file as it is.
    if (m_pFile && m_buffer.size() + bytes.size() > m_buffer.capacity()) {
        Flush();
        if (bytes.size() > m_buffer.capacity()) {
            WriteToFile(bytes);
            return;
        }
    }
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
    WriteToFile(m_buffer);
    m_buffer.clear();
    return !Failed();
}

void CGPXOutput::WriteToFile(std::string_view bytes)
{
    if (Failed())
        return;
    try {
        m_pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException* e) {
        m_dwError = e->m_lOsError > 0 ? static_cast<DWORD>(e->m_lOsError) : ERROR_WRITE_FAULT;
        e->Delete();
    }
}
