#pragma once
// The bytes of one GPX file as the writers produce them: UTF-8, handed to the file in large
// blocks. Object fragments are serialized on their own; a track's points are written as text
// straight after its head, so no track ever needs a DOM of all its points.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <string>
#include <string_view>

class CFile;

class CGPXOutput
{
public:
    // Without a file, everything written is kept and GetText gives it.
    explicit CGPXOutput(CFile* pFile);
    CGPXOutput(const CGPXOutput&) = delete;
    CGPXOutput& operator=(const CGPXOutput&) = delete;

    void Write(std::string_view bytes);
    // The text as UTF-8.
    void Write(const CString& strText);
    // The node serialized on its own: each namespace it uses declared where it is first used.
    void WriteNode(MSXML2::IXMLDOMNode* pNode);
    // Hands what is buffered to the file; false once any write failed. Writes after a
    // failure are dropped.
    bool Flush();
    bool Failed() const { return m_dwError != 0; }
    // The Windows error code of the failed write.
    DWORD GetError() const { return m_dwError; }
    const std::string& GetText() const { return m_buffer; }

private:
    void WriteToFile(std::string_view bytes);

    CFile* m_pFile;
    std::string m_buffer;
    DWORD m_dwError = 0;
};
