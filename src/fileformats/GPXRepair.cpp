// Repairs of GPX files with bytes that XML cannot hold, written beside the files.
#include "fileformats/GPXRepair.h"

#include "afx/AfxFile.h"
#include "afx/AfxFileDialog.h"
#include "afx/AfxMsgBox.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"

#include <string>
#include <vector>

namespace {
// Two repairs that share the file dialog and the naming of the copy, and leave the chosen file
// itself as it was. FixGPX2 works on decoded text: it removes the characters XML does not allow,
// writes a copy only when there were some, and tells the user the result for each file. FixGPX
// works on the raw bytes: it puts a word in place of each unreadable run between tags, breaks
// lines between adjoining tags, and writes its copy without a message. In both, an exception ends
// the whole run, so files later in the selection are not handled.
const char kGPXRepairSourceFile[] = "GPXRepair.cpp";
constexpr UINT IDS_GPX_FILTER = 1360;
constexpr UINT IDS_FILTER_END = 1392;
constexpr UINT kCommandImport = 5590;

// A cancelled dialog gives an empty list, over which the callers' loops simply do nothing.
std::vector<CString> ChooseGPXFiles()
{
    CString strFilter;
    CString strEnd;
    CStringUtils::LoadString(__LINE__, strFilter, IDS_GPX_FILTER);
    CStringUtils::LoadString(__LINE__, strEnd, IDS_FILTER_END);
    strFilter += strEnd;
    CString strTitle;
    CStringUtils::LoadCommandText(__LINE__, strTitle, kCommandImport);
    CFileDialog dlg(TRUE, nullptr, nullptr,
                    OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                    strFilter);
    // The dialog structure keeps only a pointer into strTitle, so the string must stay alive and
    // unchanged until DoModal has returned.
    dlg.m_ofn.lpstrTitle = strTitle;
    dlg.m_ofn.nFilterIndex = 1;
    std::vector<CString> paths;
    if (dlg.DoModal() != IDOK)
        return paths;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;)
        paths.push_back(dlg.GetNextPathName(pos));
    return paths;
}

// Cuts the last four characters, whatever they are, and adds the new ending: trip.gpx becomes
// trip_fixed.gpx in the same folder. The max keeps the length from going negative for a path
// shorter than four.
CString FixedPath(const CString& strPath)
{
    return strPath.Left(std::max(0, strPath.GetLength() - 4)) + _T("_fixed.gpx");
}

// The length of the well-formed UTF-8 sequence of a character XML allows that starts at
// nAt, or 0.
size_t TextSequenceLength(const std::string& bytes, size_t nAt)
{
    // char may be signed, and a byte such as 0xC3 would then compare as negative; nAt must lie
    // inside the string.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char c = b(nAt);
    if (c < 0x80)
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t nLength = 0;
    char32_t code = 0;
    // 0xC0 and 0xC1 could only begin overlong forms and bytes above 0xF4 only codes past 0x10FFFF,
    // so they fall through to 0, as does a continuation byte on its own.
    if (c >= 0xC2 && c <= 0xDF) {
        nLength = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLength = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLength = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is refused before its missing bytes are read.
    if (nAt + nLength > bytes.size())
        return 0;
    for (size_t i = 1; i < nLength; ++i) {
        if ((b(nAt + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        code = (code << 6) | (b(nAt + i) & 0x3F);
    }
    // The smallest code that needs this length. E0 80 AF decodes to 0x2F, below 0x800, and is
    // refused as overlong.
    const char32_t minimum = nLength == 2 ? 0x80 : nLength == 3 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return nLength;
}

// Only text between tags is checked; from '<' up to the next '>' the bytes are copied as they are.
// For example, A 01 02 B between two tags becomes AFIXEDB.
std::string FixBytes(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    bool bInText = true;
    bool bReplaced = false;
    bool bAfterTag = false;
    for (size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (!bInText && c == '>')
            bInText = true;
        if (bInText && c == '<') {
            bInText = false;
            bReplaced = false;
        }
        size_t nLength = 1;
        if (bInText) {
            nLength = TextSequenceLength(bytes, i);
            if (nLength == 0) {
                // One word for a whole run of bytes that are no text; the text around it stays.
                if (!bReplaced)
                    out += "FIXED";
                bReplaced = true;
                bAfterTag = false;
                // One byte only, not the length its lead byte promised: after E2 82 '<' the scan
                // still meets the '<' and sees the tag begin.
                ++i;
                continue;
            }
            bReplaced = false;
        }
        // The byte right after a '>' settles the line break: "><" gets CR LF between, a lone LF
        // becomes CR LF, and an existing CR LF stays, since the CR clears the flag before its LF
        // comes.
        if (bAfterTag) {
            if (c == '<')
                out += "\r\n<";
            else if (c == '\r')
                out += '\r';
            else if (c == '\n')
                out += "\r\n";
            else
                out.append(bytes, i, nLength);
            bAfterTag = false;
        } else {
            out.append(bytes, i, nLength);
        }
        if (c == '>')
            bAfterTag = true;
        i += nLength;
    }
    return out;
}

} // namespace

void FixGPX2()
{
    try {
        for (const CString& strPath : ChooseGPXFiles()) {
            CString strText;
            {
                CTextFileRead file(strPath, CTextFileBase::ENCODING_UTF8);
                file.ReadAll(strText, _T("\r\n"));
            }
            CString strClean;
            // The count decides below whether a copy is written at all.
            const int nRemoved = CStringUtils::RemoveInvalidXmlChars(strText, strClean);
            const CString strFixed = FixedPath(strPath);
            CString strMessage;
            if (nRemoved > 0) {
                // The copy is made only when there is something repaired to put into it.
                CTextFileWrite file(strFixed, CTextFileBase::ENCODING_UTF8);
                file.WriteWideString(strClean);
                file.Close();
                CStringUtils::Format(strMessage,
                                     _T("Repaired %d invalid bytes in %s.  You should replace this file with the ")
                                     _T("fixed version, %s.  You should reset your GPS receiver to prevent this from ")
                                     _T("happening again."),
                                     nRemoved, strPath, strFixed);
            } else {
                strMessage = _T("No errors found!");
            }
            AfxMessageBox(strMessage, MB_OK);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kGPXRepairSourceFile, __LINE__, "FixGPX2", e);
        // Exceptions caught by pointer are freed by whoever catches them, and only after the
        // report has used them.
        e->Delete();
    }
}

void FixGPX()
{
    try {
        for (const CString& strPath : ChooseGPXFiles()) {
            CFile input;
            if (!input.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
                continue;
            std::string bytes(static_cast<size_t>(input.GetLength()), '\0');
            const UINT nRead = bytes.empty() ? 0 : input.Read(bytes.data(), static_cast<UINT>(bytes.size()));
            // Cut to what was really read; leftover zero bytes would be taken for damage and add a
            // FIXED at the end.
            bytes.resize(nRead);
            input.Close();
            const std::string fixed = FixBytes(bytes);
            CFile output;
            // modeCreate empties an earlier copy of the same name, so running the repair again
            // replaces it.
            if (!output.Open(FixedPath(strPath), CFile::modeCreate | CFile::modeWrite))
                continue;
            if (!fixed.empty())
                output.Write(fixed.data(), static_cast<UINT>(fixed.size()));
            output.Close();
        }
    } catch (CException* e) {
        ReportExceptionA(0, kGPXRepairSourceFile, __LINE__, "FixGPX", e);
        e->Delete();
    }
}
