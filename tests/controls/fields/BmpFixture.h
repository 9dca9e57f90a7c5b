#pragma once
// Hand-made .bmp files for the bitmap readers' tests: headers as given, then the table and
// pixel bytes, so that a test can craft exactly the header it means.

#include <string>
#include <vector>

inline void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& s, unsigned long v)
{
    Put16(s, static_cast<unsigned>(v & 0xFFFF));
    Put16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

// A .bmp file: headers as given, then the table and pixel bytes.
struct BmpFile
{
    std::string type = "BM";
    long width = 2;
    long height = 1;
    unsigned bits = 8;
    unsigned long headerSize = 40;
    unsigned long colours = 20;
    unsigned long compression = 0;
    long sizeAdjust = 0;              // added to the file size field
    long offsetAdjust = 0;            // added to the pixel offset field
    std::vector<unsigned char> table; // 4 bytes an entry
    std::vector<unsigned char> pixels;

    std::string Bytes() const
    {
        std::string body;
        Put32(body, headerSize);
        Put32(body, static_cast<unsigned long>(width));
        Put32(body, static_cast<unsigned long>(height));
        Put16(body, 1);
        Put16(body, bits);
        Put32(body, compression);
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, colours);
        Put32(body, 0);
        body.append(table.begin(), table.end());
        body.append(pixels.begin(), pixels.end());
        std::string file = type;
        Put32(file, static_cast<unsigned long>(14 + body.size() + sizeAdjust));
        Put32(file, 0);
        Put32(file, static_cast<unsigned long>(14 + 40 + static_cast<long>(table.size()) + offsetAdjust));
        return file + body;
    }
};

// An 8-bit picture of two pixels, colour entries 3 and 19 of a table of 20.
inline BmpFile EightBit()
{
    BmpFile f;
    for (int i = 0; i < 20; ++i)
        f.table.insert(f.table.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(10 * i),
                                       static_cast<unsigned char>(200 - i), 0});
    f.pixels = {3, 19, 0, 0};
    return f;
}
