// Clipboard and drag and drop with data sources and drop targets.
#include "afx/AfxOle.h"
#include "afx/AfxSynthInput.h"

#include "afx/AfxConv.h"
#include "afx/AfxException.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxView.h"
#include "afx/AfxWndPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace {

// Moves data over the clipboard and by drag and drop, translating between numbered clipboard
// formats with byte blocks and Qt's MIME types. Going out, a COleDataSource is wrapped in an
// OleMimeData, which has it render bytes when Qt reads a type. Coming in, a COleDataObject asks
// the program's own source directly and converts anything else from the QMimeData. A drop target
// filters its widget's events and turns them into On calls. The Win32 clipboard calls gather
// blocks in a pending source that CloseClipboard publishes.
constexpr UINT kFirstRegistered = 0xC000;

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& FormatMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// A name's position gives its format number: the third name registered is 0xC002. Names are
// therefore only appended, never removed or reordered. FormatMutex must be held while the list is
// in use.
std::vector<CString>& RegisteredNames()
{
    static auto* names = new std::vector<CString>();
    return *names;
}

// Empty for the predefined formats below 0xC000 and for numbers not handed out yet. It takes
// FormatMutex, which isn't recursive, so it can't be called with that lock held.
CString FormatName(CLIPFORMAT cf)
{
    std::lock_guard lock(FormatMutex());
    const size_t index = static_cast<size_t>(cf) - kFirstRegistered;
    if (cf < kFirstRegistered || index >= RegisteredNames().size())
        return CString();
    return RegisteredNames()[index];
}

QString ToQString(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength());
}

CString FromQString(const QString& s)
{
    return CString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<int>(s.size()));
}

// The registered formats that other programs know under a MIME type of their own.
struct KnownFormat
{
    const char16_t* name;
    const char* mime;
};
constexpr KnownFormat kKnownFormats[] = {
    {u"GPX", "application/gpx+xml"},
    {u"Csv", "text/csv"},
    {u"Rich Text Format", "text/rtf"},
};

// The comparison ignores case, as RegisterClipboardFormat does, so "CSV" also maps to text/csv.
const char* KnownMime(const CString& name)
{
    for (const KnownFormat& known : kKnownFormats)
        if (name.CompareNoCase(known.name) == 0)
            return known.mime;
    return nullptr;
}

// Wide text in our own bytes: "GPX" is read as a null-terminated wide string.
bool IsWideTextFormat(const CString& name)
{
    return name.CompareNoCase(u"GPX") == 0;
}

// Any other registered name as a MIME subtype: characters outside a MIME token become '-'.
QString MimeForName(const CString& name)
{
    if (const char* known = KnownMime(name))
        return QString::fromLatin1(known);
    // "My Format#1" becomes "application/x-My-Format-1". The test against 128 is needed because
    // isLetterOrNumber also accepts letters outside ASCII.
    QString token;
    for (QChar c : ToQString(name))
        token += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('+') ||
                         c == QLatin1Char('-') || c == QLatin1Char('_')
                     ? c
                     : QLatin1Char('-');
    return QStringLiteral("application/x-") + token;
}

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");

// The types under which one format is offered, in the order Qt gets to see them. OleMimeData uses
// the same table to list types and to find the format behind a type, so the two can't disagree.
QStringList MimeTypesFor(CLIPFORMAT cf)
{
    switch (cf) {
    case CF_UNICODETEXT:
        return {kUtf8Text, QStringLiteral("text/plain")};
    case CF_TEXT:
        return {QStringLiteral("text/plain")};
    case CF_DIB:
        return {QStringLiteral("image/png"), QStringLiteral("image/bmp"), QStringLiteral("application/x-qt-image")};
    default:
        break;
    }
    const CString name = FormatName(cf);
    // A format without a registered name is offered under its number: 49 gives
    // "application/x-clipformat-49".
    if (name.IsEmpty())
        return {QStringLiteral("application/x-clipformat-%1").arg(cf)};
    return {MimeForName(name)};
}

// An XML text for other programs, in UTF-8 and saying so.
QByteArray Utf8Xml(QString text)
{
    // Only the declaration in front of "?>" is changed, so an encoding attribute further down
    // stays as it is. For instance encoding='UTF-16' becomes encoding="UTF-8", which then matches
    // the bytes returned below. Text without a declaration is only converted.
    if (text.startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end > 0) {
            QString declaration = text.left(end);
            declaration.replace(QRegularExpression(QStringLiteral("encoding\\s*=\\s*[\"'][^\"']*[\"']")),
                                QStringLiteral("encoding=\"UTF-8\""));
            text = declaration + text.mid(end);
        }
    }
    return text.toUtf8();
}

std::vector<BYTE> ToBytes(const QByteArray& data)
{
    return std::vector<BYTE>(data.begin(), data.end());
}

// Reads up to the first null or, without one, to the end. An odd last byte is dropped: 5 bytes
// give at most 2 characters. The bytes are copied rather than cast because a BYTE buffer need not
// be aligned for char16_t.
QString TextFromUnicodeBytes(const std::vector<BYTE>& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    const size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return QString::fromStdU16String(text);
}

std::vector<BYTE> UnicodeBytesFromText(const QString& text)
{
    // One extra zeroed character makes the terminator, so "GPX" takes 8 bytes.
    std::vector<BYTE> bytes((static_cast<size_t>(text.size()) + 1) * 2, 0);
    std::memcpy(bytes.data(), text.utf16(), static_cast<size_t>(text.size()) * 2);
    return bytes;
}

std::vector<BYTE> AnsiBytesFromText(const QString& text)
{
    const std::string ansi = AfxStringToAnsi(FromQString(text));
    std::vector<BYTE> bytes(ansi.begin(), ansi.end());
    // The terminator is part of the block, as readers of CF_TEXT look for it to find the end.
    bytes.push_back(0);
    return bytes;
}

// A packed DIB (header, no colour table, 24-bit bottom-up rows) of a picture.
std::vector<BYTE> DibFromImage(const QImage& source)
{
    // With 32 bits per pixel each scan line can be read as an array of QRgb below.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = image.width();
    header.biHeight = image.height();
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes. A width of 3 needs 72 bits, (72 + 31) / 32
    // gives 3 words, so the stride is 12 bytes: 9 of pixels and 3 of padding, which stay zero.
    const size_t stride = ((static_cast<size_t>(image.width()) * 24 + 31) / 32) * 4;
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(image.height()));
    std::vector<BYTE> dib(sizeof(header) + header.biSizeImage, 0);
    std::memcpy(dib.data(), &header, sizeof(header));
    for (int y = 0; y < image.height(); ++y) {
        // The first image line goes to the last row of the block, since a positive biHeight means
        // that rows run from the bottom up.
        BYTE* row = dib.data() + sizeof(header) + static_cast<size_t>(image.height() - 1 - y) * stride;
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // DIB pixels are stored as blue, green, red.
            row[x * 3] = static_cast<BYTE>(qBlue(px[x]));
            row[x * 3 + 1] = static_cast<BYTE>(qGreen(px[x]));
            row[x * 3 + 2] = static_cast<BYTE>(qRed(px[x]));
        }
    }
    return dib;
}

// The picture of a packed DIB; null when the header does not fit the bytes.
QImage ImageFromDib(const std::vector<BYTE>& dib)
{
    if (dib.size() < sizeof(BITMAPINFOHEADER))
        return QImage();
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof(header));
    // biSize may be larger than the structure, since later header versions extend it; the colour
    // table is then found after biSize bytes, not after sizeof(header).
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > dib.size())
        return QImage();
    size_t colors = 0;
    // Up to 8 bits per pixel a colour table follows the header, and a biClrUsed of 0 means a full
    // one. An 8-bit DIB with 0 has 256 entries or 1024 bytes, so after a 40-byte header its pixels
    // start at byte 1064.
    if (header.biBitCount <= 8)
        colors = header.biClrUsed ? header.biClrUsed : (size_t{1} << header.biBitCount);
    const size_t tableBytes = colors * sizeof(RGBQUAD);
    // Checked before the table is allocated, so a large biClrUsed can't ask for more entries than
    // the bytes hold.
    if (header.biSize + tableBytes > dib.size())
        return QImage();
    std::vector<RGBQUAD> table(colors);
    if (colors)
        std::memcpy(table.data(), dib.data() + header.biSize, tableBytes);
    const size_t offset = header.biSize + tableBytes;
    return AfxImageFromDib(header, table.data(), colors, dib.data() + offset, dib.size() - offset);
}

// A BMP file is the packed DIB with a file header in front, so the DIB's own bytes go in
// unchanged. The one value to work out is where the pixels start.
QByteArray BmpFileFromDib(const std::vector<BYTE>& dib)
{
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(sizeof(file) + dib.size());
    BITMAPINFOHEADER header{};
    if (dib.size() >= sizeof(header))
        std::memcpy(&header, dib.data(), sizeof(header));
    size_t colors = 0;
    if (header.biBitCount <= 8 && header.biBitCount > 0)
        colors = header.biClrUsed ? header.biClrUsed : (size_t{1} << header.biBitCount);
    // Counted from the start of the file, hence the file header's size in the sum. A 24-bit
    // picture adds no table; an 8-bit one with biClrUsed 0 adds 256 entries.
    file.bfOffBits = static_cast<DWORD>(sizeof(file) + header.biSize + colors * sizeof(RGBQUAD));
    QByteArray bytes(reinterpret_cast<const char*>(&file), sizeof(file));
    bytes.append(reinterpret_cast<const char*>(dib.data()), static_cast<qsizetype>(dib.size()));
    return bytes;
}

class OleMimeData;

std::mutex& LiveMimeMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The OleMimeData objects now alive. A data source that is destroyed looks here for those that
// still point to it and makes them forget it. Use it only with LiveMimeMutex held.
std::set<OleMimeData*>& LiveMime()
{
    static auto* live = new std::set<OleMimeData*>();
    return *live;
}

// A data source's formats as Qt sees them: rendered only when someone reads them.
class OleMimeData : public QMimeData
{
public:
    // With bOwnsSource the source is deleted together with this object, as for the clipboard.
    // Without it the caller keeps the source, as for a drag.
    OleMimeData(COleDataSource* pSource, bool bOwnsSource) : m_source(pSource), m_owns(bOwnsSource)
    {
        std::lock_guard lock(LiveMimeMutex());
        LiveMime().insert(this);
    }
    ~OleMimeData() override
    {
        {
            std::lock_guard lock(LiveMimeMutex());
            LiveMime().erase(this);
        }
        // Outside the lock on purpose: the source's destructor takes LiveMimeMutex too, and the
        // mutex isn't recursive. This object has left the set by then, so that destructor no
        // longer reaches it.
        if (m_owns)
            delete m_source;
    }

    COleDataSource* Source() const { return m_source; }
    // Called by the source's destructor. From then on formats() is empty and retrieveData returns
    // nothing, and the destructor here has nothing left to delete.
    void Forget() { m_source = nullptr; }

    QStringList formats() const override
    {
        QStringList list;
        if (!m_source)
            return list;
        for (CLIPFORMAT cf : m_source->GetFormats())
            for (const QString& mime : MimeTypesFor(cf))
                if (!list.contains(mime))
                    list << mime;
        return list;
    }

    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    // Finds the first format that maps to the type, has the source render it and converts the
    // bytes to what the type calls for. The order in which formats were added to the source
    // matters: with CF_UNICODETEXT before CF_TEXT, text/plain is served from the Unicode text.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (!m_source)
            return QVariant();
        for (CLIPFORMAT cf : m_source->GetFormats()) {
            if (!MimeTypesFor(cf).contains(mimeType))
                continue;
            std::vector<BYTE> bytes;
            // A failed render ends the search, even if a later format maps to the same type.
            if (!m_source->RenderFormat(cf, bytes))
                return QVariant();
            // The utf-8 type is bytes, so it is encoded here; plain text/plain goes out as a
            // string and leaves the encoding to Qt.
            if (cf == CF_UNICODETEXT)
                return mimeType == kUtf8Text ? QVariant(TextFromUnicodeBytes(bytes).toUtf8())
                                             : QVariant(TextFromUnicodeBytes(bytes));
            if (IsWideTextFormat(FormatName(cf)))
                return Utf8Xml(TextFromUnicodeBytes(bytes));
            if (cf == CF_TEXT) {
                // Without a terminator the search stops at the end of the block and the whole
                // block is the text.
                const auto end = std::find(bytes.begin(), bytes.end(), BYTE{0});
                const std::string_view ansi(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<size_t>(end - bytes.begin()));
                return ToQString(AfxAnsiToString(ansi));
            }
            if (cf == CF_DIB) {
                // A DIB whose header does not fit its bytes goes to no one.
                const QImage image = ImageFromDib(bytes);
                if (image.isNull())
                    return QVariant();
                if (mimeType == QLatin1String("image/bmp"))
                    return BmpFileFromDib(bytes);
                if (mimeType == QLatin1String("image/png")) {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    image.save(&buffer, "PNG");
                    return png;
                }
                // What remains is application/x-qt-image, which Qt expects as a QImage rather than
                // as encoded bytes.
                return image;
            }
            // Other registered formats go out byte for byte, with any terminator or padding the
            // block holds.
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        return QVariant();
    }

private:
    COleDataSource* m_source;
    bool m_owns;
};

// Null when there is no application object or it has no GUI, since QGuiApplication::clipboard
// needs one. Callers treat that as having no clipboard.
QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The caller owns the block. Null means that the allocation failed; empty bytes are not a failure
// and just skip the lock and the copy.
HGLOBAL BlockFromBytes(const std::vector<BYTE>& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h)
        return nullptr;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

std::vector<BYTE> BytesOfBlock(HGLOBAL h)
{
    // The whole block is copied, which may be more than the text in it; the text formats are cut
    // at their terminator later.
    const SIZE_T size = GlobalSize(h);
    std::vector<BYTE> bytes(size);
    if (size) {
        std::memcpy(bytes.data(), GlobalLock(h), size);
        GlobalUnlock(h);
    }
    return bytes;
}

Qt::DropActions ToQtActions(DWORD effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

// Picks a single action where several bits may be set, with move before copy and copy before link:
// COPY and MOVE together give MoveAction. The scroll flag alone gives IgnoreAction.
Qt::DropAction ToQtAction(DROPEFFECT effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DROPEFFECT FromQtActions(Qt::DropActions actions)
{
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effect |= DROPEFFECT_COPY;
    // TargetMoveAction is a move in which the target removes the original, so it is reported as a
    // move too.
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction))
        effect |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effect |= DROPEFFECT_LINK;
    return effect;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

} // namespace

// --- formats ----------------------------------------------------------------------------

UINT RegisterClipboardFormat(LPCTSTR lpszFormat)
{
    // 0 stands for failure, which works because valid numbers start at 0xC000.
    if (!lpszFormat || !*lpszFormat)
        return 0;
    const CString name(lpszFormat);
    std::lock_guard lock(FormatMutex());
    std::vector<CString>& names = RegisteredNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].CompareNoCase(name) == 0)
            return kFirstRegistered + static_cast<UINT>(i);
    // Keeps the numbers within 16 bits: the last one handed out is 0xC000 + 0x3FFE, or 0xFFFE.
    if (names.size() >= 0x3FFF)
        return 0;
    names.push_back(name);
    return kFirstRegistered + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPTSTR lpszFormatName, int cchMaxCount)
{
    // The range is checked before the cast, which would otherwise turn 0x1C000 into 0xC000 and
    // find the wrong name.
    const CString name = format <= 0xFFFF ? FormatName(static_cast<CLIPFORMAT>(format)) : CString();
    if (name.IsEmpty() || !lpszFormatName || cchMaxCount <= 0)
        return 0;
    // One place is kept for the terminator. An 8-character name in a buffer of 5 is cut to 4
    // characters, and 4 is returned.
    const int n = std::min(name.GetLength(), cchMaxCount - 1);
    std::copy_n(name.GetString(), n, lpszFormatName);
    lpszFormatName[n] = 0;
    return n;
}

void ReleaseStgMedium(LPSTGMEDIUM pmedium)
{
    if (!pmedium)
        return;
    if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
    // The medium is left empty, so releasing it again does nothing.
    pmedium->hGlobal = nullptr;
    pmedium->tymed = TYMED_NULL;
}

// --- what a data object reads -------------------------------------------------------------

struct COleDataObject::Source
{
    // Goes null when Qt deletes the data, for instance when the clipboard gets new contents. A
    // data object kept past that point reports no formats instead of reading freed memory.
    QPointer<QMimeData> mime;

    // The data source behind the data when it comes from this program, otherwise null. With it
    // Formats and Read skip the MIME types, so the original format numbers and bytes arrive
    // without conversion.
    COleDataSource* Ours() const
    {
        const auto* ours = dynamic_cast<const OleMimeData*>(mime.data());
        return ours ? ours->Source() : nullptr;
    }

    std::vector<CLIPFORMAT> Formats() const
    {
        if (COleDataSource* source = Ours())
            return source->GetFormats();
        std::vector<CLIPFORMAT> formats;
        if (!mime)
            return formats;
        // Text is offered in both forms, as Read can make either from the same string.
        if (mime->hasText()) {
            formats.push_back(CF_UNICODETEXT);
            formats.push_back(CF_TEXT);
        }
        if (mime->hasImage() || mime->hasFormat(QStringLiteral("image/bmp")) ||
            mime->hasFormat(QStringLiteral("image/png")))
            formats.push_back(CF_DIB);
        for (const KnownFormat& known : kKnownFormats)
            if (mime->hasFormat(QString::fromLatin1(known.mime)))
                formats.push_back(static_cast<CLIPFORMAT>(RegisterClipboardFormat(known.name)));
        // Private formats travel as "application/x-" plus the name. Other types that no branch
        // here knows, such as text/html, are left out.
        for (const QString& type : mime->formats()) {
            if (!type.startsWith(QLatin1String("application/x-")) || type == QLatin1String("application/x-qt-image"))
                continue;
            // A name we registered comes back under its own spelling.
            CLIPFORMAT cf = 0;
            {
                // The block ends the lock before RegisterClipboardFormat below, which takes the
                // same mutex. MimeForName takes no lock, so it can be called here.
                std::lock_guard lock(FormatMutex());
                for (size_t i = 0; i < RegisteredNames().size(); ++i)
                    if (MimeForName(RegisteredNames()[i]) == type)
                        cf = static_cast<CLIPFORMAT>(kFirstRegistered + i);
            }
            // A name this process hasn't registered gets a number now. "application/x-" has 14
            // characters, so mid(14) leaves just the name.
            if (!cf)
                cf = static_cast<CLIPFORMAT>(RegisterClipboardFormat(FromQString(type.mid(14))));
            if (cf && std::find(formats.begin(), formats.end(), cf) == formats.end())
                formats.push_back(cf);
        }
        if (mime->hasUrls())
            formats.push_back(static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"UniformResourceLocator")));
        return formats;
    }

    // Fills bytes in the layout a Windows program expects for the format: terminated text, a
    // packed DIB, or the raw data of a registered format. It returns false when the data has no
    // such format, and bytes is then not to be used.
    bool Read(CLIPFORMAT cf, std::vector<BYTE>& bytes) const
    {
        if (COleDataSource* source = Ours())
            return source->RenderFormat(cf, bytes);
        if (!mime)
            return false;
        switch (cf) {
        case CF_UNICODETEXT:
            if (!mime->hasText())
                return false;
            bytes = UnicodeBytesFromText(mime->text());
            return true;
        case CF_TEXT:
            if (!mime->hasText())
                return false;
            bytes = AnsiBytesFromText(mime->text());
            return true;
        case CF_DIB: {
            // A picture Qt has already decoded comes first, then PNG, then BMP; each step runs
            // only if the one before gave no image.
            QImage image = qvariant_cast<QImage>(mime->imageData());
            if (image.isNull() && mime->hasFormat(QStringLiteral("image/png")))
                image = QImage::fromData(mime->data(QStringLiteral("image/png")), "PNG");
            if (image.isNull() && mime->hasFormat(QStringLiteral("image/bmp")))
                image = QImage::fromData(mime->data(QStringLiteral("image/bmp")), "BMP");
            if (image.isNull())
                return false;
            bytes = DibFromImage(image);
            return true;
        }
        default:
            break;
        }
        const CString name = FormatName(cf);
        if (name.IsEmpty())
            return false;
        const QString type = MimeForName(name);
        if (mime->hasFormat(type)) {
            if (IsWideTextFormat(name)) {
                // Other programs supply this as UTF-8, while readers here expect a null-terminated
                // wide string.
                bytes = UnicodeBytesFromText(QString::fromUtf8(mime->data(type)));
                return true;
            }
            bytes = ToBytes(mime->data(type));
            return true;
        }
        // What other programs call the same thing.
        if (name.CompareNoCase(u"UniformResourceLocator") == 0 && mime->hasUrls() && !mime->urls().isEmpty()) {
            // Only the first address is passed on, since the format holds a single one.
            bytes = AnsiBytesFromText(mime->urls().first().toString());
            return true;
        }
        return false;
    }
};

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() = default;

BOOL COleDataObject::AttachClipboard()
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return FALSE;
    m_source = std::make_shared<Source>();
    // QPointer needs a non-const object, hence the cast; the data is only read through it. The
    // clipboard keeps ownership. TRUE means attached, even if the clipboard holds nothing.
    m_source->mime = const_cast<QMimeData*>(clipboard->mimeData());
    return TRUE;
}

void COleDataObject::Release()
{
    m_source.reset();
    m_enum.clear();
    m_nEnum = 0;
}

BOOL COleDataObject::IsAttached() const
{
    return m_source != nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC) const
{
    if (!m_source)
        return FALSE;
    const std::vector<CLIPFORMAT> formats = m_source->Formats();
    return std::find(formats.begin(), formats.end(), cfFormat) != formats.end();
}

// The caller owns the block that is returned. It is a copy, so it stays valid after the clipboard
// changes or this object is released.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC) const
{
    std::vector<BYTE> bytes;
    if (!m_source || !IsDataAvailable(cfFormat) || !m_source->Read(cfFormat, bytes))
        return nullptr;
    return BlockFromBytes(bytes);
}

// The caller owns the returned file object and has to delete it.
CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) const
{
    HGLOBAL h = GetGlobalData(cfFormat, lpFormatEtc);
    if (!h)
        return nullptr;
    auto* file = new CSharedFile(GMEM_MOVEABLE, 0);
    file->SetHandle(h, FALSE);
    return file;
}

// On success the caller releases the medium, for example with ReleaseStgMedium. On failure the
// structure is left untouched.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) const
{
    if (!lpStgMedium)
        return FALSE;
    HGLOBAL h = GetGlobalData(cfFormat, lpFormatEtc);
    if (!h)
        return FALSE;
    *lpStgMedium = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
    return TRUE;
}

void COleDataObject::BeginEnumFormats()
{
    // Takes a snapshot, so the enumeration isn't disturbed if the data changes meanwhile.
    // GetNextFormat returns FALSE until this has been called.
    m_enum = m_source ? m_source->Formats() : std::vector<CLIPFORMAT>();
    m_nEnum = 0;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (!lpFormatEtc || m_nEnum >= m_enum.size())
        return FALSE;
    *lpFormatEtc = FORMATETC{m_enum[m_nEnum++], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return TRUE;
}

// --- COleDataSource ---------------------------------------------------------------------

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    {
        // Detaches the OleMimeData objects that still refer to this source, so Qt can go on
        // holding them without calling into a destroyed object. The lock keeps the set from
        // changing during the walk.
        std::lock_guard lock(LiveMimeMutex());
        for (OleMimeData* mime : LiveMime())
            if (mime->Source() == this)
                mime->Forget();
    }
    Empty();
}

// The pointer is good only until m_entries changes.
COleDataSource::Entry* COleDataSource::Find(CLIPFORMAT cfFormat)
{
    for (Entry& entry : m_entries)
        if (entry.format.cfFormat == cfFormat)
            return &entry;
    return nullptr;
}

// Takes ownership of hGlobal; null means that the data is rendered on demand. There is one entry
// per format: a repeated format frees its old block and keeps its place, so the order of
// GetFormats doesn't change.
void COleDataSource::Add(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc, DWORD tymed)
{
    FORMATETC format = lpFormatEtc ? *lpFormatEtc : FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, tymed};
    // The format passed as an argument wins over the one in lpFormatEtc, because Find goes by this
    // field.
    format.cfFormat = cfFormat;
    if (Entry* entry = Find(cfFormat)) {
        if (entry->hGlobal)
            GlobalFree(entry->hGlobal);
        entry->format = format;
        entry->hGlobal = hGlobal;
        return;
    }
    m_entries.push_back(Entry{format, hGlobal});
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    if (hGlobal)
        Add(cfFormat, hGlobal, lpFormatEtc, TYMED_HGLOBAL);
}

// Takes over the block only for TYMED_HGLOBAL. Any other medium is ignored and stays with the
// caller.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (lpStgMedium && lpStgMedium->tymed == TYMED_HGLOBAL)
        CacheGlobalData(cfFormat, lpStgMedium->hGlobal, lpFormatEtc);
}

void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    Add(cfFormat, nullptr, lpFormatEtc, TYMED_HGLOBAL);
}

void COleDataSource::DelayRenderFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    // Both kinds are set because the file is written to memory and delivered as a global block.
    // OnRenderData accepts either bit.
    Add(cfFormat, nullptr, lpFormatEtc, TYMED_ISTREAM | TYMED_HGLOBAL);
}

void COleDataSource::Empty()
{
    for (Entry& entry : m_entries)
        if (entry.hGlobal)
            GlobalFree(entry.hGlobal);
    m_entries.clear();
}

std::vector<CLIPFORMAT> COleDataSource::GetFormats() const
{
    std::vector<CLIPFORMAT> formats;
    for (const Entry& entry : m_entries)
        formats.push_back(entry.format.cfFormat);
    return formats;
}

// Copies a cached block, or asks OnRenderData for a delayed one. A delayed result isn't kept, so
// each read renders it again. The bytes are a copy, and the source keeps its blocks.
bool COleDataSource::RenderFormat(CLIPFORMAT cfFormat, std::vector<BYTE>& bytes)
{
    Entry* entry = Find(cfFormat);
    if (!entry)
        return false;
    if (entry->hGlobal) {
        bytes = BytesOfBlock(entry->hGlobal);
        return true;
    }
    // Copied because OnRenderData is virtual: an override that caches data can change m_entries
    // and leave the entry pointer invalid. The entry isn't used after this.
    FORMATETC format = entry->format;
    STGMEDIUM medium{TYMED_NULL, nullptr, nullptr};
    bool rendered = false;
    try {
        rendered = OnRenderData(&format, &medium) && medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
    } catch (CException* e) {
        // Rendering is often started from inside Qt, through retrieveData, so a CException ends
        // here and counts as a failed render.
        e->Delete();
        rendered = false;
    }
    if (rendered)
        bytes = BytesOfBlock(medium.hGlobal);
    // Runs on failure as well, so a block that an override left behind with a TRUE or FALSE result
    // is freed.
    ReleaseStgMedium(&medium);
    return rendered;
}

// Tries OnRenderGlobalData first and then OnRenderFileData, so a derived source overrides just the
// one that suits it. Both defaults return FALSE, so a delayed format without an override fails to
// render.
BOOL COleDataSource::OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium)
{
    if (!lpFormatEtc || !lpStgMedium || !(lpFormatEtc->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)))
        return FALSE;
    HGLOBAL hGlobal = nullptr;
    if (OnRenderGlobalData(lpFormatEtc, &hGlobal) && hGlobal) {
        *lpStgMedium = STGMEDIUM{TYMED_HGLOBAL, hGlobal, nullptr};
        return TRUE;
    }
    CSharedFile file(GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!OnRenderFileData(lpFormatEtc, &file))
        return FALSE;
    *lpStgMedium = STGMEDIUM{TYMED_HGLOBAL, file.Detach(), nullptr};
    // A render that succeeded but left no block gets an empty one, since RenderFormat takes a null
    // handle for failure.
    if (!lpStgMedium->hGlobal)
        lpStgMedium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    return TRUE;
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*)
{
    return FALSE;
}

BOOL COleDataSource::OnRenderFileData(LPFORMATETC, CFile*)
{
    return FALSE;
}

void COleDataSource::SetClipboard()
{
    // The source now belongs to the clipboard, which deletes it when its contents are replaced;
    // without a clipboard it is deleted at once. It must therefore come from new, and the caller
    // must not touch it after this call.
    if (QClipboard* clipboard = Clipboard())
        clipboard->setMimeData(new OleMimeData(this, true));
    else
        delete this;
}

// Null when the clipboard holds another program's data, and also after FlushClipboard, which
// leaves plain data without a source.
COleDataSource* COleDataSource::GetClipboardOwner()
{
    QClipboard* clipboard = Clipboard();
    const auto* mime = clipboard ? dynamic_cast<const OleMimeData*>(clipboard->mimeData()) : nullptr;
    return mime ? mime->Source() : nullptr;
}

// Renders everything now and puts plain copies on the clipboard, so that the contents no longer
// depend on a live source.
void COleDataSource::FlushClipboard()
{
    QClipboard* clipboard = Clipboard();
    const auto* ours = clipboard ? dynamic_cast<const OleMimeData*>(clipboard->mimeData()) : nullptr;
    if (!ours)
        return;
    auto* plain = new QMimeData;
    for (const QString& type : ours->formats()) {
        // Pictures and text go through their own setters because they are values, not bytes; the
        // other types are copied as raw data.
        if (type == QLatin1String("application/x-qt-image")) {
            const QImage image = qvariant_cast<QImage>(ours->imageData());
            if (!image.isNull())
                plain->setImageData(image);
        } else if (type == QLatin1String("text/plain")) {
            plain->setText(ours->text());
        } else {
            plain->setData(type, ours->data(type));
        }
    }
    // Replacing the data deletes the old OleMimeData and with it the source it owns, so this has
    // to come after the last read.
    clipboard->setMimeData(plain);
}

namespace {

AfxDragLoop& DragLoop()
{
    static AfxDragLoop loop;
    return loop;
}

} // namespace

// Returns the loop that was set before, so a caller can put it back afterwards. An empty loop
// restores Qt's own drag.
AfxDragLoop AfxSetDragLoop(AfxDragLoop loop)
{
    AfxDragLoop previous = std::move(DragLoop());
    DragLoop() = std::move(loop);
    return previous;
}

// Waits for the pointer to leave the start rectangle, if there is one, then runs the drag and
// returns the effect it ended with. The source stays the caller's and has to live until this
// returns.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource*)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return DROPEFFECT_NONE;
    if (lpRectStartDrag) {
        // A QRect made from two points includes both corners, while RECT excludes right and
        // bottom, hence the -1: left 10 and right 14 cover x from 10 to 13. The rectangle is
        // compared with QCursor::pos, so it is in screen coordinates.
        const QRect start(QPoint(lpRectStartDrag->left, lpRectStartDrag->top),
                          QPoint(lpRectStartDrag->right - 1, lpRectStartDrag->bottom - 1));
        while (start.contains(QCursor::pos())) {
            // Releasing the buttons inside the rectangle makes it a click, and no drag starts.
            if (!(QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
                return DROPEFFECT_NONE;
            // Events have to run here, or the button state would never change; each pass handles
            // them for up to about 20 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    // Comes after the wait, so a replacement loop follows the same start rule as Qt's drag.
    if (const AfxDragLoop loop = DragLoop())
        return loop(this, dwEffects);
    // Stands in as the drag's source object when no widget of this program is under the pointer.
    static QObject fallbackSource;
    QObject* source = QApplication::widgetAt(QCursor::pos());
    auto* drag = new QDrag(source ? source : &fallbackSource);
    drag->setMimeData(new OleMimeData(this, false));
    const Qt::DropActions actions = ToQtActions(dwEffects);
    // Copy is preferred when it is allowed. ToQtAction alone would choose move for COPY and MOVE
    // together.
    const Qt::DropAction preferred = (dwEffects & DROPEFFECT_COPY) ? Qt::CopyAction : ToQtAction(dwEffects);
    // The drag deletes itself when it is over.
    return FromQtActions(drag->exec(actions, preferred));
}

// --- the Win32 clipboard calls -------------------------------------------------------------

namespace {

// What happens between OpenClipboard and CloseClipboard, kept once for the process. Reads come
// from the real clipboard, while writes collect in pending and reach it only on closing.
struct ClipboardSession
{
    bool open = false;
    bool emptied = false;
    COleDataSource* pending = nullptr;
    std::vector<HGLOBAL> lent; // blocks GetClipboardData handed out
};

ClipboardSession& Session()
{
    static ClipboardSession session;
    return session;
}

} // namespace

BOOL OpenClipboard(HWND)
{
    ClipboardSession& s = Session();
    // A second open fails until CloseClipboard, so nested use can't mix two sets of pending data.
    if (s.open || !Clipboard())
        return FALSE;
    s.open = true;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardSession& s = Session();
    if (!s.open)
        return FALSE;
    delete s.pending;
    // The clipboard itself still has its old contents until CloseClipboard. Emptying twice drops
    // the blocks set in between; emptying and closing without setting anything leaves an empty
    // clipboard.
    s.pending = new COleDataSource;
    s.emptied = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    ClipboardSession& s = Session();
    // Needs EmptyClipboard first, since that creates the pending source. On success the block
    // belongs to that source; when null is returned the caller still owns it.
    if (!s.open || !s.pending || !hMem || uFormat > 0xFFFF)
        return nullptr;
    s.pending->CacheGlobalData(static_cast<CLIPFORMAT>(uFormat), static_cast<HGLOBAL>(hMem));
    return hMem;
}

// The block is lent: it is valid until CloseClipboard, which frees it, so the caller must neither
// free nor keep it. Data set in the same session isn't seen here, as it is still pending.
HANDLE GetClipboardData(UINT uFormat)
{
    ClipboardSession& s = Session();
    if (!s.open || uFormat > 0xFFFF)
        return nullptr;
    COleDataObject data;
    data.AttachClipboard();
    HGLOBAL h = data.GetGlobalData(static_cast<CLIPFORMAT>(uFormat));
    if (h)
        s.lent.push_back(h);
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    COleDataObject data;
    return format <= 0xFFFF && data.AttachClipboard() && data.IsDataAvailable(static_cast<CLIPFORMAT>(format));
}

BOOL CloseClipboard()
{
    ClipboardSession& s = Session();
    if (!s.open)
        return FALSE;
    for (HGLOBAL h : s.lent)
        GlobalFree(h);
    s.lent.clear();
    // SetClipboard passes the pending source to the clipboard, so the pointer is only cleared
    // below and not deleted. A session that just read leaves the clipboard as it was.
    if (s.emptied && s.pending)
        s.pending->SetClipboard();
    s.pending = nullptr;
    s.emptied = false;
    s.open = false;
    return TRUE;
}

// --- COleDropTarget ---------------------------------------------------------------------

class COleDropTarget::Filter : public QObject
{
public:
    // The widget is the parent, so the filter goes away with it. The widget's own acceptDrops is
    // remembered for Detach, since registering turns it on.
    Filter(COleDropTarget* pTarget, QWidget* pWidget)
        : QObject(pWidget), m_target(pTarget), m_widget(pWidget), m_acceptedDrops(pWidget->acceptDrops())
    {
        pWidget->setAcceptDrops(true);
        pWidget->installEventFilter(this);
    }

    ~Filter() override
    {
        // When the widget is destroyed first, the target drops its pointer and a later Revoke
        // won't delete this filter twice.
        if (m_target)
            m_target->m_pFilter = nullptr;
    }

    void Detach()
    {
        // Cleared first, so that the destructor no longer writes to the target that is letting go.
        m_target = nullptr;
        if (m_widget) {
            m_widget->removeEventFilter(this);
            m_widget->setAcceptDrops(m_acceptedDrops);
        }
    }

protected:
    // Returning true keeps the event from the widget; false lets the widget handle it itself. The
    // effect of the latest enter or move is remembered, because the drop uses it as its default.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject != m_widget || !m_target)
            return false;
        switch (pEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both.
            auto* event = static_cast<QDragMoveEvent*>(pEvent);
            // Lives only for this event; a target must not keep the pointer it is given.
            COleDataObject data;
            Attach(data, event->mimeData());
            const CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
            const DWORD keys = KeyState(event->buttons(), event->modifiers());
            CWnd* pWnd = m_target->m_pWnd;
            DROPEFFECT effect = pEvent->type() == QEvent::DragEnter ? m_target->OnDragEnter(pWnd, &data, keys, point)
                                                                    : m_target->OnDragOver(pWnd, &data, keys, point);
            // The target can't choose what the source doesn't allow: MOVE against a copy-only
            // source becomes NONE. The scroll flag is let through here and then removed, as it
            // isn't an action, so COPY with SCROLL is remembered as COPY.
            effect &= FromQtActions(event->possibleActions()) | DROPEFFECT_SCROLL;
            m_lastEffect = effect & ~DROPEFFECT_SCROLL;
            // Files the target refuses are the window's own, when it takes dropped files.
            if (m_lastEffect == DROPEFFECT_NONE && GoesToDroppedFiles(event->mimeData()))
                return false;
            if (m_lastEffect != DROPEFFECT_NONE) {
                event->setDropAction(ToQtAction(m_lastEffect));
                event->accept();
            } else if (pEvent->type() == QEvent::DragEnter) {
                // Keep hearing about the drag: the target may take it further on.
                event->setDropAction(Qt::IgnoreAction);
                event->accept();
            } else {
                event->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_target->OnDragLeave(m_target->m_pWnd);
            return true;
        case QEvent::Drop: {
            auto* event = static_cast<QDropEvent*>(pEvent);
            if (m_lastEffect == DROPEFFECT_NONE && GoesToDroppedFiles(event->mimeData())) {
                // The target saw the drag leave, as for any drop it refused; WM_DROPFILES follows.
                m_target->OnDragLeave(m_target->m_pWnd);
                return false;
            }
            COleDataObject data;
            Attach(data, event->mimeData());
            const CPoint point(event->position().toPoint().x(), event->position().toPoint().y());
            const DROPEFFECT list = FromQtActions(event->possibleActions());
            CWnd* pWnd = m_target->m_pWnd;
            // OnDropEx is asked first, even when the last effect was NONE. A result of -1 means
            // that it didn't handle the drop; OnDrop then gets it, but only if the last move was
            // accepted.
            DROPEFFECT result = m_target->OnDropEx(pWnd, &data, m_lastEffect, list, point);
            if (result == static_cast<DROPEFFECT>(-1))
                result = m_lastEffect != DROPEFFECT_NONE && m_target->OnDrop(pWnd, &data, m_lastEffect, point)
                             ? m_lastEffect
                             : DROPEFFECT_NONE;
            if (result != DROPEFFECT_NONE) {
                event->setDropAction(ToQtAction(result));
                event->accept();
            } else {
                event->ignore();
            }
            // Reset, so the next drag doesn't start from this one's effect.
            m_lastEffect = DROPEFFECT_NONE;
            return true;
        }
        default:
            return false;
        }
    }

private:
    // True when the window accepts dropped files and at least one of the URLs is a local file. Web
    // addresses alone don't count.
    bool GoesToDroppedFiles(const QMimeData* mime) const
    {
        const CWndState* pState = m_widget ? AfxStateOfWidget(m_widget) : nullptr;
        if (!pState || !pState->m_bAcceptFiles || !mime || !mime->hasUrls())
            return false;
        const QList<QUrl> urls = mime->urls();
        return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    }
    static void Attach(COleDataObject& data, const QMimeData* mime)
    {
        data.m_source = std::make_shared<COleDataObject::Source>();
        data.m_source->mime = const_cast<QMimeData*>(mime);
    }

    COleDropTarget* m_target;
    QPointer<QWidget> m_widget;
    bool m_acceptedDrops;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget()
{
    Revoke();
}

// Fails when the window has no widget, when this target is already registered, or when the widget
// already has a target's filter. With one filter per widget, the saved acceptDrops is the widget's
// own setting.
BOOL COleDropTarget::Register(CWnd* pWnd)
{
    QWidget* pWidget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (!pWidget || m_pFilter)
        return FALSE;
    for (QObject* child : pWidget->children())
        if (dynamic_cast<Filter*>(child))
            return FALSE;
    m_pWnd = pWnd;
    m_pFilter = new Filter(this, pWidget);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_pFilter) {
        Filter* filter = m_pFilter;
        // The pointer is cleared before the filter is deleted. Calling Revoke again, or after the
        // widget has gone, only clears m_pWnd.
        m_pFilter = nullptr;
        filter->Detach();
        delete filter;
    }
    m_pWnd = nullptr;
}

// The defaults hand a drag over a view to the view, as the views override these.
namespace {
// Null for a null window or one that isn't a view. The defaults below then refuse the drag.
CView* AsView(CWnd* pWnd)
{
    return dynamic_cast<CView*>(pWnd);
}
} // namespace

DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    CView* pView = AsView(pWnd);
    return pView ? pView->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    CView* pView = AsView(pWnd);
    return pView ? pView->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd)
{
    if (CView* pView = AsView(pWnd))
        pView->OnDragLeave();
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                    DROPEFFECT dropList, CPoint point)
{
    CView* pView = AsView(pWnd);
    // Without a view the answer is -1, which sends the event filter on to OnDrop.
    return pView ? pView->OnDropEx(pDataObject, dropDefault, dropList, point) : static_cast<DROPEFFECT>(-1);
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    CView* pView = AsView(pWnd);
    return pView ? pView->OnDrop(pDataObject, dropEffect, point) : FALSE;
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point)
{
    CView* pView = AsView(pWnd);
    return pView ? pView->OnDragScroll(dwKeyState, point) : DROPEFFECT_NONE;
}

// --- a drag put in --------------------------------------------------------------------------

namespace {

// Plays a whole drag on one widget by sending enter, move and drop at the same point. Each event
// is handled before sendEvent returns, so the caller's mime data may live on the stack. The result
// is the effect of the drop, or NONE if it was refused at any step.
DROPEFFECT DragMimeOnWidget(const QMimeData& mime, QWidget* pWidget, CPoint ptClient, DWORD dwEffects, DWORD dwKeyState)
{
    const QPointF pt(ptClient.x, ptClient.y);
    const Qt::DropActions actions = ToQtActions(dwEffects);
    Qt::MouseButtons buttons;
    if (dwKeyState & MK_LBUTTON)
        buttons |= Qt::LeftButton;
    if (dwKeyState & MK_RBUTTON)
        buttons |= Qt::RightButton;
    Qt::KeyboardModifiers modifiers;
    if (dwKeyState & MK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (dwKeyState & MK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (dwKeyState & MK_ALT)
        modifiers |= Qt::AltModifier;
    // A handler may destroy the widget. The guard then turns null, which counts as a refusal, and
    // no further event is sent.
    QPointer<QWidget> guard(pWidget);
    // A target that refuses the data at the entry or over the point sees the drag leave.
    auto refused = [&](const QDragMoveEvent& event) {
        // An accepted event with IgnoreAction is a refusal as well: that is how the target's
        // filter answers an entry it doesn't want.
        if (guard && event.isAccepted() && event.dropAction() != Qt::IgnoreAction)
            return false;
        if (guard) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(pWidget, &leave);
        }
        return true;
    };
    QDragEnterEvent enter(pt.toPoint(), actions, &mime, buttons, modifiers);
    QApplication::sendEvent(pWidget, &enter);
    if (refused(enter))
        return DROPEFFECT_NONE;
    QDragMoveEvent move(pt.toPoint(), actions, &mime, buttons, modifiers);
    QApplication::sendEvent(pWidget, &move);
    if (refused(move))
        return DROPEFFECT_NONE;
    QDropEvent drop(pt, actions, &mime, buttons, modifiers);
    QApplication::sendEvent(pWidget, &drop);
    return drop.isAccepted() ? FromQtActions(drop.dropAction()) : DROPEFFECT_NONE;
}

} // namespace

// Runs the drag without the mouse or a drag loop. The source stays the caller's, since the mime
// object on the stack doesn't own it.
DROPEFFECT AfxDragDropOnWindow(COleDataSource* pSource, CWnd* pWnd, CPoint ptClient, DWORD dwEffects, DWORD dwKeyState)
{
    QWidget* pWidget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (!pSource || !pWidget)
        return DROPEFFECT_NONE;
    OleMimeData mime(pSource, false);
    return DragMimeOnWidget(mime, pWidget, ptClient, dwEffects, dwKeyState);
}

// The paths become local file URLs, the kind GoesToDroppedFiles looks for, so a window that
// accepts dropped files can get them when its target refuses. The left button counts as held.
DROPEFFECT AfxDragFilesOnWindow(const std::vector<CString>& paths, CWnd* pWnd, CPoint ptClient, DWORD dwEffects)
{
    QWidget* pWidget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (!pWidget)
        return DROPEFFECT_NONE;
    QList<QUrl> urls;
    for (const CString& strPath : paths)
        urls.push_back(QUrl::fromLocalFile(ToQString(strPath)));
    QMimeData mime;
    mime.setUrls(urls);
    return DragMimeOnWidget(mime, pWidget, ptClient, dwEffects, MK_LBUTTON);
}
