// A text file read in each of the four encodings, whole and line by line, and the text
// written back in the same encoding.

#include "FuzzSupport.h"

#include "foundation/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const CString path = AfxUtf8ToString(FuzzWriteFile("input.txt", data, size));
    const CString copy = AfxUtf8ToString(FuzzFolder() + "/copy.txt");
    for (int nEncoding : {CTextFileBase::ENCODING_ANSI, CTextFileBase::ENCODING_UTF16_BE,
                          CTextFileBase::ENCODING_UTF16_LE, CTextFileBase::ENCODING_UTF8}) {
        FuzzRead([&] {
            CString strText;
            {
                CTextFileRead reader(path, nEncoding);
                reader.ReadAll(strText);
            }
            {
                CTextFileRead reader(path, nEncoding);
                CString strLine;
                while (reader.ReadLine(strLine)) {}
            }
            CTextFileWrite writer(copy, nEncoding);
            writer.WriteWideString(strText);
            writer.Close();
        });
    }
    return 0;
}
