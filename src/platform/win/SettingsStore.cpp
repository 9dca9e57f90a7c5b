// File form: the registry editor's export text, in UTF-8.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Solvantric\Quorvel\Stats]
//   "Running"=dword:00000001
//   "Name"="text"
//   @="the default value"
//   "Data"=hex:01,02,03
//
// Values other than a 4-byte DWORD or a NUL-terminated string are written as hex(<type>):
// bytes. Key names may hold any character, so those that would break a header line ("%",
// "\", control characters and lone surrogates) are written as "%" and four hex digits of the
// UTF-16 unit; a "]" needs none, as only the line's last character closes the header. Quoted
// names and texts escape "\" and '"' with a backslash and write control characters and lone
// surrogates as "\u" and four hex digits.

#include "win/SettingsStore.h"

#include "win/Registry.h"
#include "win/ReplacementFile.h"
#include "win/WinError.h"

#include <QChar>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps registry-style keys and values in memory as trees, each backed by one text file, called a
// hive. A call takes the store's lock, maps a key and subpath to a place in a hive, and rereads
// that hive's file when its stamp has changed. Edits go through Modify as functions that run on
// the tree and are queued, so they can be replayed on top of another process's saves. Saving
// happens at once under the file's lock, or later through Flush while a scheduler is set. The
// parser accepts what the serializer writes, and a damaged file is moved aside.
constexpr std::u16string_view kFileHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRootName = u"HKEY_CURRENT_USER";
// The Windows registry's own limit on how deep keys nest below a root; a file that claims
// deeper keys is damaged or made to harm.
constexpr size_t kMaxKeyDepth = 512;

// Names compare by their simple upper case, which is also the order Windows enumerates in.
std::u16string FoldName(std::u16string_view name)
{
    std::u16string folded;
    folded.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c < 0x80) {
            folded += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            continue;
        }
        // A pair is joined so that a letter beyond U+FFFF folds as one character. A lone surrogate
        // goes on as it is, so folding works for any sequence of units.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1])) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        c = QChar::toUpper(c);
        if (QChar::requiresSurrogates(c)) {
            folded += QChar::highSurrogate(c);
            folded += QChar::lowSurrogate(c);
        } else {
            folded += static_cast<char16_t>(c);
        }
    }
    return folded;
}

// Compares whole names without regard to case, so "Solvantric2" does not match "Solvantric". An
// empty prefix matches every path, and a path matches itself.
bool StartsWith(const SettingsStore::Path& path, const SettingsStore::Path& prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldName(path[i]) != FoldName(prefix[i]))
            return false;
    }
    return true;
}

// Tells one version of a file from another. A replacement by rename brings another inode, and an
// edit in place shows in the size or time. The default value stands for a file that does not
// exist.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st)
{
    // Seconds are widened before the multiplication; 2 s and 5 ns give 2000000005.
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Holds an exclusive flock from Acquire until the object is destroyed, when closing the descriptor
// releases it. An object is meant for one Acquire, since a second would overwrite the descriptor
// of the first.
class FileLock
{
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    // 0 once held, else the errno.
    int Acquire(const std::string& path)
    {
        // Callers pass a separate ".lock" path. A save replaces the settings file by a rename, so
        // a lock on the settings file would stay with the old inode and not keep out a process
        // that opens the new one.
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return errno;
        // Waits until the other holder lets go; a signal that interrupts the wait just starts it
        // again.
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

private:
    int m_fd = -1;
};

int ReadWholeFile(const std::string& path, std::string* bytes, FileStamp* stamp)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    // The stamp comes from the descriptor that is read, not from the path, so it belongs to these
    // bytes even if the path is given another file meanwhile.
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0) {
        *stamp = StampOf(st);
        bytes->clear();
        char buffer[65536];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n > 0) {
                bytes->append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                error = errno;
                break;
            }
        }
    }
    close(fd);
    return error;
}

// A write may take fewer bytes than asked: if 4 of 10 are taken, the next turn offers the
// remaining 6.
int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// UTF-8 has no form for a lone surrogate, which is why AppendQuoted and AppendKeyName escape those
// before the text gets here.
std::string Utf8(std::u16string_view text)
{
    QByteArray bytes = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void AppendHexUnit(std::u16string& out, char16_t unit)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Takes the highest four bits first, so 0x001F becomes "001F".
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}

void AppendHexByte(std::u16string& out, BYTE b)
{
    static const char16_t digits[] = u"0123456789abcdef";
    out += digits[b >> 4];
    out += digits[b & 0xF];
}

// Calls visit(unit, needsEscape) for each unit; a lone surrogate or a control character needs
// its escape, a valid surrogate pair passes as two plain units.
template <typename Visit>
void ForEachUnit(std::u16string_view text, Visit visit)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // The second unit of a pair is consumed here as well; otherwise the next turn would take
        // it for a lone surrogate and escape it.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            visit(c, false);
            visit(text[++i], false);
        } else {
            visit(c, c < 0x20 || c == 0x7F || QChar::isSurrogate(c));
        }
    }
}

void AppendQuoted(std::u16string& out, std::u16string_view text)
{
    out += u'"';
    ForEachUnit(text, [&](char16_t c, bool escape) {
        if (escape) {
            out += u"\\u";
            AppendHexUnit(out, c);
        } else {
            if (c == u'\\' || c == u'"')
                out += u'\\';
            out += c;
        }
    });
    out += u'"';
}

// ParseKeyPath is the inverse. The single name 50%\x is written as 50%0025%005Cx; a bare backslash
// would split it into two keys on reading.
void AppendKeyName(std::u16string& out, std::u16string_view name)
{
    ForEachUnit(name, [&](char16_t c, bool escape) {
        if (escape || c == u'%' || c == u'\\') {
            out += u'%';
            AppendHexUnit(out, c);
        } else {
            out += c;
        }
    });
}

// An odd last byte would be dropped, so AppendData checks for an even size first. Copying avoids
// reading units from a byte buffer through a cast pointer.
std::u16string AsUnits(const std::vector<BYTE>& data)
{
    std::u16string units(data.size() / 2, u'\0');
    std::memcpy(units.data(), data.data(), units.size() * sizeof(char16_t));
    return units;
}

// The vector starts out zeroed and one unit longer than the text, which supplies the terminating
// NUL: "ab" gives 6 bytes.
std::vector<BYTE> TextData(std::u16string_view text)
{
    std::vector<BYTE> data((text.size() + 1) * 2, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    return data;
}

void AppendData(std::u16string& out, const SettingsStore::Value& value)
{
    const std::vector<BYTE>& data = value.data;
    // The quoted form is used only for data that ends in a NUL, because reading it back adds
    // exactly one. Other string data, such as an empty or odd-sized one, falls through to hex(1)
    // and keeps its bytes.
    if (value.type == REG_SZ && data.size() >= 2 && data.size() % 2 == 0) {
        std::u16string text = AsUnits(data);
        if (text.back() == u'\0') {
            text.pop_back();
            AppendQuoted(out, text);
            return;
        }
    }
    if (value.type == REG_DWORD && data.size() == 4) {
        out += u"dword:";
        // Data is stored lowest byte first and printed highest first: bytes 01 00 00 00 become
        // 00000001.
        for (int i = 3; i >= 0; --i)
            AppendHexByte(out, data[static_cast<size_t>(i)]);
        return;
    }
    out += u"hex";
    // Plain "hex" means REG_BINARY; any other type is named in hexadecimal, so REG_QWORD (11)
    // gives "hex(b)" and a REG_DWORD of the wrong size gives "hex(4)".
    if (value.type != REG_BINARY) {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "(%x)", static_cast<unsigned>(value.type));
        for (const char* p = buffer; *p; ++p)
            out += static_cast<char16_t>(*p);
    }
    out += u':';
    // Empty data leaves nothing after the colon, which ReadBytes reads back as no bytes.
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += u',';
        AppendHexByte(out, data[i]);
    }
}

// One line of the file, read from left to right.
class LineCursor
{
public:
    LineCursor(std::u16string_view line, size_t number) : m_line(line), m_number(number) {}

    bool AtEnd() const { return m_pos >= m_line.size(); }
    // NUL stands for the end of the line here. A caller that must tell it from a NUL in the text
    // asks AtEnd first, as ReadQuoted and ParseKeyPath do.
    char16_t Peek() const { return AtEnd() ? u'\0' : m_line[m_pos]; }
    char16_t Next() { return AtEnd() ? u'\0' : m_line[m_pos++]; }
    bool Take(char16_t c)
    {
        if (Peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // Takes the word whole or leaves the position unchanged, so ParseValue can try one keyword
    // after another.
    bool Take(std::u16string_view word)
    {
        if (m_line.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }
    // Exactly `digits` hex digits, or as many as there are up to `digits` when `upTo`.
    bool HexNumber(int digits, uint32_t* value, bool upTo = false)
    {
        // Callers ask for at most eight digits, so the result fits 32 bits. After a failure the
        // digits already read stay consumed; callers then reject the whole text.
        uint32_t result = 0;
        int count = 0;
        while (count < digits && !AtEnd()) {
            char16_t c = Peek();
            int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
            if (digit < 0)
                break;
            result = result * 16 + static_cast<uint32_t>(digit);
            ++m_pos;
            ++count;
        }
        *value = result;
        // In the exact form further digits are not an error here. They stay in the line for the
        // caller's next check to find.
        return upTo ? count > 0 : count == digits;
    }
    // Returns false so that a parser can record the reason and give up in one statement.
    bool Fail(std::string* reason, const char* what) const
    {
        *reason = "line " + std::to_string(m_number) + ": " + what;
        return false;
    }

private:
    std::u16string_view m_line;
    size_t m_number;
    size_t m_pos = 0;
};

// Leaves the position just after the closing quote, so ParseValue can go on with the "=" or check
// for the end of the line.
bool ReadQuoted(LineCursor& in, std::u16string* text, std::string* reason)
{
    if (!in.Take(u'"'))
        return in.Fail(reason, "a quoted text was expected");
    text->clear();
    for (;;) {
        if (in.AtEnd())
            return in.Fail(reason, "a quoted text is not closed");
        char16_t c = in.Next();
        if (c == u'"')
            return true;
        if (c != u'\\') {
            *text += c;
            continue;
        }
        // A backslash must be followed by a backslash, a quote, or "u" with four hex digits.
        // Anything else fails rather than being kept as plain text.
        uint32_t unit = 0;
        if (in.Take(u'\\'))
            *text += u'\\';
        else if (in.Take(u'"'))
            *text += u'"';
        else if (in.Take(u'u') && in.HexNumber(4, &unit))
            *text += static_cast<char16_t>(unit);
        else
            return in.Fail(reason, "an unknown escape in a quoted text");
    }
}

// Malformed bytes make the call fail instead of being replaced, so a damaged file is not loaded
// with altered text and then saved over.
bool DecodeUtf8(const std::string& bytes, std::u16string* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        return false;
    text->assign(reinterpret_cast<const char16_t*>(decoded.utf16()), static_cast<size_t>(decoded.size()));
    return true;
}

std::string AsideName(const std::string& path)
{
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    struct stat st;
    // lstat also finds a dangling link, whose name is taken too. A second damaged file within the
    // same second gets the ending "-2".
    for (int n = 2; lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

// One key with its subkeys and values. The maps are keyed by folded name, which gives lookup
// without regard to case and the order of enumeration, while the name fields keep the spelling
// first written.
struct SettingsNode
{
    // Declaring a destructor suppresses the implicit moves, and RefreshHive needs them to put a
    // parsed tree in place. Copying is ruled out by the unique_ptr children.
    SettingsNode() = default;
    SettingsNode(SettingsNode&&) = default;
    SettingsNode& operator=(SettingsNode&&) = default;
    // Frees the subtree without recursion, so no nesting can exhaust the stack.
    ~SettingsNode()
    {
        std::vector<std::unique_ptr<SettingsNode>> pending;
        auto takeChildren = [&pending](SettingsNode& node) {
            for (auto& entry : node.keys)
                pending.push_back(std::move(entry.second));
            node.keys.clear();
        };
        takeChildren(*this);
        // Each node hands its children to the list before it is destroyed, so its own destructor
        // finds none left and the call depth stays constant.
        while (!pending.empty()) {
            std::unique_ptr<SettingsNode> node = std::move(pending.back());
            pending.pop_back();
            takeChildren(*node);
        }
    }

    std::u16string name;
    std::map<std::u16string, std::unique_ptr<SettingsNode>> keys; // by folded name
    std::map<std::u16string, SettingsStore::Value> values;        // by folded name
};

// One settings file and the tree read from it. While loaded is true, root holds the file's content
// as of stamp with the unsaved changes applied on top.
struct SettingsHive
{
    std::string fileName;
    SettingsStore::Path mount; // below HKEY_CURRENT_USER
    SettingsNode root;
    FileStamp stamp;
    // False forces the next RefreshHive to read the file whatever its stamp says; Save and
    // MoveAside use this after a failure.
    bool loaded = false;
    // The changes made since the file was last saved, in order: applied again to the file's
    // text whenever that is read anew (another copy saved it), until they are saved too.
    std::vector<std::function<LONG(SettingsNode&, bool&)>> unsaved;
};

// Where a full path leads, as worked out by Locate. With a mount of two names, a full path of four
// leaves the last two in inside. Queued changes hold a copy, so it must not depend on nodes of a
// tree that may be replaced.
struct SettingsLocation
{
    SettingsStore::Root root = SettingsStore::Root::CurrentUser;
    SettingsStore::Path full;
    SettingsHive* hive = nullptr;
    SettingsStore::Path inside; // below the hive's mount
    size_t baseDepth = 0;       // how much of `inside` is the open key the call started from
    bool isVirtual = false;     // a root, or a key above a mount: it exists and holds no values
};

namespace {

using Path = SettingsStore::Path;
using Value = SettingsStore::Value;
// Gives the path below the file's mount when a full path belongs in this file.
using OwnsPath = std::function<bool(const Path& full, Path* inside)>;

SettingsNode* FindChild(const SettingsNode& node, std::u16string_view name)
{
    auto it = node.keys.find(FoldName(name));
    return it == node.keys.end() ? nullptr : it->second.get();
}

// An existing child keeps its spelling. The created flag is only ever set, never cleared, so one
// flag can gather the result over a whole path; callers set it to false beforehand.
SettingsNode& ChildFor(SettingsNode& node, std::u16string_view name, bool* created)
{
    std::unique_ptr<SettingsNode>& child = node.keys[FoldName(name)];
    if (!child) {
        child = std::make_unique<SettingsNode>();
        child->name = name;
        *created = true;
    }
    return *child;
}

// Follows the first `count` names of where.inside. A name that is missing answers
// ERROR_KEY_DELETED within the open key the call started from, ERROR_FILE_NOT_FOUND below it.
SettingsNode* Walk(SettingsNode& root, const SettingsLocation& where, size_t count, LONG* error)
{
    // With baseDepth 2 and three names, a missing second name means the open key was deleted,
    // while a missing third was simply not found. The error is untouched on success.
    SettingsNode* node = &root;
    for (size_t i = 0; i < count; ++i) {
        node = FindChild(*node, where.inside[i]);
        if (!node) {
            *error = i < where.baseDepth ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
    }
    return node;
}

// Looks at the tree as it stands, so the hive must have been refreshed first, which Prepare does.
// A location without a hive gives null.
const SettingsNode* Find(const SettingsLocation& where)
{
    LONG ignored = ERROR_SUCCESS;
    return where.hive ? Walk(where.hive->root, where, where.inside.size(), &ignored) : nullptr;
}

bool Exists(const SettingsLocation& where)
{
    return where.isVirtual || Find(where) != nullptr;
}

bool ParseKeyPath(std::u16string_view text, size_t lineNumber, Path* path, std::string* reason)
{
    LineCursor in(text, lineNumber);
    std::u16string name;
    for (;;) {
        // The end of the text closes the last name just as a backslash closes the earlier ones.
        // Hence a doubled, leading or trailing backslash, or an empty text, fails as an empty
        // name.
        if (in.AtEnd() || in.Take(u'\\')) {
            if (name.empty())
                return in.Fail(reason, "a key name is empty");
            path->push_back(std::move(name));
            name.clear();
            // The root's name comes first.
            if (path->size() > kMaxKeyDepth + 1)
                return in.Fail(reason, "a key nested deeper than 512 levels");
            if (in.AtEnd())
                return true;
            continue;
        }
        char16_t c = in.Next();
        uint32_t unit = 0;
        if (c == u'%') {
            if (!in.HexNumber(4, &unit))
                return in.Fail(reason, "a bad %-escape in a key name");
            // The decoded unit goes straight into the name, so %005C adds a backslash without
            // starting a new level.
            c = static_cast<char16_t>(unit);
        }
        name += c;
    }
}

bool ReadBytes(LineCursor& in, std::vector<BYTE>* data, std::string* reason)
{
    data->clear();
    while (!in.AtEnd()) {
        uint32_t b = 0;
        // The comma is due before every byte but the first. A trailing comma as in "01," then
        // fails because no digits follow it.
        if (!data->empty() && !in.Take(u','))
            return in.Fail(reason, "',' was expected between bytes");
        if (!in.HexNumber(2, &b))
            return in.Fail(reason, "a byte needs two hex digits");
        data->push_back(static_cast<BYTE>(b));
    }
    return true;
}

bool ParseValue(LineCursor& in, Value* value, std::string* reason)
{
    if (in.Take(u'@'))
        value->name.clear();
    else if (!ReadQuoted(in, &value->name, reason))
        return false;
    if (!in.Take(u'='))
        return in.Fail(reason, "'=' was expected after a value name");
    // Only peeks, because ReadQuoted expects to take the opening quote itself.
    if (in.Peek() == u'"') {
        std::u16string text;
        if (!ReadQuoted(in, &text, reason))
            return false;
        value->type = REG_SZ;
        value->data = TextData(text);
    } else if (in.Take(u"dword:")) {
        uint32_t number = 0;
        if (!in.HexNumber(8, &number))
            return in.Fail(reason, "a dword needs eight hex digits");
        value->type = REG_DWORD;
        // Stored lowest byte first, the reverse of AppendData: 00000001 becomes 01 00 00 00.
        value->data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                       static_cast<BYTE>(number >> 24)};
    } else if (in.Take(u"hex")) {
        uint32_t type = REG_BINARY;
        // Without parentheses the type stays REG_BINARY; "hex(b)" gives 11. An empty pair of
        // parentheses fails, as at least one digit is needed.
        if (in.Take(u'(') && !(in.HexNumber(8, &type, true) && in.Take(u')')))
            return in.Fail(reason, "a bad value type in hex(...)");
        if (!in.Take(u':'))
            return in.Fail(reason, "':' was expected after hex");
        if (!ReadBytes(in, &value->data, reason))
            return false;
        value->type = type;
    } else {
        return in.Fail(reason, "an unknown kind of value");
    }
    if (!in.AtEnd())
        return in.Fail(reason, "unexpected text after a value");
    return true;
}

// Fills root from the text, or fails at the first bad line with its number in the reason. Root may
// then be half filled, so callers parse into a fresh node and use it only on success. The owns
// callback decides which keys are accepted and strips the mount.
bool ParseSettings(std::u16string_view text, const OwnsPath& owns, SettingsNode* root, std::string* reason)
{
    bool sawHeader = false;
    SettingsNode* key = nullptr;
    size_t number = 0;
    while (!text.empty()) {
        size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
        ++number;
        // Accepts files with Windows line ends as well.
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        LineCursor in(line, number);
        // Blank lines and comment lines are skipped even before the header but still counted, so
        // the numbers in error reasons match an editor's.
        if (line.empty() || line[0] == u';')
            continue;
        if (!sawHeader) {
            if (line != kFileHeader)
                return in.Fail(reason, "this is not a settings file");
            sawHeader = true;
        } else if (line[0] == u'[') {
            Path full, inside;
            // A lone "[" has no room for the closing bracket, and the substr below would be given
            // a negative length.
            if (line.size() < 2 || line.back() != u']')
                return in.Fail(reason, "a key line does not end with ']'");
            if (!ParseKeyPath(line.substr(1, line.size() - 2), number, &full, reason))
                return false;
            // ParseKeyPath succeeds only with at least one name, so full[0] exists.
            if (FoldName(full[0]) != FoldName(kRootName))
                return in.Fail(reason, "a key outside HKEY_CURRENT_USER");
            full.erase(full.begin());
            if (!owns(full, &inside))
                return in.Fail(reason, "a key that does not belong in this file");
            bool created = false;
            // Starts from the top for each key line. A key that appears twice is found again, and
            // its values are merged into one node.
            key = root;
            for (const auto& name : inside)
                key = &ChildFor(*key, name, &created);
        } else if (line[0] == u'"' || line[0] == u'@') {
            Value value;
            if (!key)
                return in.Fail(reason, "a value before the first key");
            if (!ParseValue(in, &value, reason))
                return false;
            // When a name appears twice under one key, also in another case, the later line wins.
            key->values[FoldName(value.name)] = std::move(value);
        } else {
            return in.Fail(reason, "a line that is neither a key nor a value");
        }
    }
    // Without a header line, even a file of zero bytes counts as damaged.
    if (!sawHeader)
        *reason = "the file is empty";
    return sawHeader;
}

void AppendKey(std::u16string& out, std::u16string& header, const SettingsNode& node)
{
    // A key with subkeys and no values is implied by its subkeys' lines. Its own line would
    // repeat the path once more for every level, and a file of one deep key would grow with
    // every save.
    if (!node.values.empty() || node.keys.empty()) {
        out += u"\n[";
        out += header;
        out += u"]\n";
    }
    // Walking the map gives a fixed order by folded name, so the same tree is written as the same
    // text.
    for (const auto& [folded, value] : node.values) {
        if (value.name.empty())
            out += u'@';
        else
            AppendQuoted(out, value.name);
        out += u'=';
        AppendData(out, value);
        out += u'\n';
    }
    for (const auto& [folded, child] : node.keys) {
        // All levels share one header buffer: the child's name is appended, its subtree written,
        // and the buffer cut back to the mark. The depth limit in ParseKeyPath and CreateKey also
        // bounds this recursion.
        size_t mark = header.size();
        header += u'\\';
        AppendKeyName(header, child->name);
        AppendKey(out, header, *child);
        header.resize(mark);
    }
}

std::string Serialize(const SettingsHive& hive)
{
    std::u16string out(kFileHeader);
    out += u'\n';
    std::u16string header(kRootName);
    for (const auto& name : hive.mount) {
        header += u'\\';
        AppendKeyName(header, name);
    }
    // An empty hive still gets the line of its mount, because AppendKey writes a key that has no
    // subkeys.
    AppendKey(out, header, hive.root);
    return Utf8(out);
}

// Makes the settings folder and takes a file's lock: the errno of what failed, else 0.
int MakeFolderAndLock(const std::string& folder, const std::string& path, FileLock& lock)
{
    std::error_code folderError;
    // A folder that already exists is no error. Making it comes first because the lock file
    // usually lies in it and cannot be created without it.
    std::filesystem::create_directories(folder, folderError);
    return folderError ? folderError.value() : lock.Acquire(path + ".lock");
}

void ApplyUnsaved(SettingsHive& hive)
{
    for (const auto& change : hive.unsaved) {
        bool changed = false;
        // Results are ignored: a change whose key another process has deleted meanwhile finds
        // nothing to edit and is passed over. The list itself stays, since the changes are not
        // saved yet.
        change(hive.root, changed);
    }
}

std::unique_ptr<SettingsHive> MakeHive(std::string fileName, Path mount)
{
    auto hive = std::make_unique<SettingsHive>();
    hive->fileName = std::move(fileName);
    hive->mount = std::move(mount);
    return hive;
}

} // namespace

SettingsStore::SettingsStore(std::string folder) : m_folder(std::move(folder))
{
    // The longer mount comes first: Locate takes the first file that holds a path.
    m_hives.push_back(MakeHive("Common.reg", {u"Software", u"Solvantric", u"Common"}));
    // Keys under the Common mount go to the first file and the rest of Software\Solvantric to this
    // one.
    m_hives.push_back(MakeHive("Quorvel.reg", {u"Software", u"Solvantric"}));
}

SettingsStore::~SettingsStore()
{
    Flush();
}

SettingsStore& SettingsStore::Instance()
{
    // Never destroyed: an application object that is itself static writes its last
    // settings from its destructor, after function-local statics may be gone. Changes are
    // saved when made but while a scheduler is set, and clearing it saves the rest.
    static SettingsStore* store = new SettingsStore(DefaultFolder());
    return *store;
}

std::string SettingsStore::DefaultFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the folder would then depend on the current
    // directory.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME the user database supplies the home folder, and "/" is used if it has no
        // entry.
        if (!home || !*home) {
            const passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/Solvantric";
}

std::string SettingsStore::FilePath(const SettingsHive& hive) const
{
    // A settings file that is a link (two homes sharing one) stays one: the file it leads to
    // is read, locked beside and replaced. A chain without end is left to fail its read.
    const std::string named = m_folder + "/" + hive.fileName;
    std::string resolved;
    return CReplacementFile::ResolveLinks(named, resolved) == 0 ? resolved : named;
}

// Holds one problem; a newer one replaces an older one that TakeProblem has not fetched.
void SettingsStore::Report(std::string problem)
{
    m_problem = std::move(problem);
}

// Records the failure twice: as the last problem each time, and in m_saveFailure for the handler
// once per run of failures. The caller holds the store's lock, so the handler is not called here
// but by the Guard's destructor.
void SettingsStore::SaveFailed(const std::string& problem)
{
    Report(problem);
    // Told once until a save succeeds again.
    if (!m_bSavesFailing) {
        m_bSavesFailing = true;
        m_saveFailure = problem;
    }
}

// Holds the store's mutex for the length of one public call.
SettingsStore::Guard::Guard(SettingsStore& store) : m_store(store), m_lock(store.m_mutex) {}

SettingsStore::Guard::~Guard()
{
    std::string failure;
    std::function<void(const std::string&, const std::string&)> handler;
    // With no handler set the failure stays where it is, waiting for one. The swap takes it out,
    // so it is delivered once.
    if (m_store.m_onSaveFailure && !m_store.m_saveFailure.empty()) {
        failure.swap(m_store.m_saveFailure);
        handler = m_store.m_onSaveFailure;
    }
    const std::string folder = m_store.m_folder;
    // The handler runs after the unlock, on copies taken under the lock, so it can call the store
    // again without blocking on this guard.
    m_lock.unlock();
    if (handler)
        handler(folder, failure);
}

void SettingsStore::SetSaveFailureHandler(std::function<void(const std::string&, const std::string&)> handler)
{
    Guard guard(*this);
    // A failure recorded while there was no handler reaches the new one as soon as this guard
    // ends.
    m_onSaveFailure = std::move(handler);
}

std::string SettingsStore::TakeProblem()
{
    Guard guard(*this);
    std::string problem;
    problem.swap(m_problem);
    return problem;
}

SettingsLocation SettingsStore::Locate(Root root, const Path& path) const
{
    SettingsLocation where;
    where.root = root;
    where.full = path;
    // Nothing is stored under the other roots: the root itself exists, and any path below it does
    // not.
    if (root != Root::CurrentUser) {
        where.isVirtual = path.empty();
        return where;
    }
    for (const auto& hive : m_hives) {
        if (StartsWith(path, hive->mount)) {
            where.hive = hive.get();
            where.inside.assign(path.begin() + static_cast<ptrdiff_t>(hive->mount.size()), path.end());
            return where;
        }
    }
    // Reached when no file holds the path. It is virtual if it lies above a mount: an empty path
    // or "Software" is, "Software\Other" is not.
    for (const auto& hive : m_hives)
        where.isVirtual = where.isVirtual || StartsWith(hive->mount, path);
    return where;
}

std::vector<std::u16string> SettingsStore::SubkeyNames(const SettingsLocation& where) const
{
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    if (const SettingsNode* node = Find(where)) {
        for (const auto& [folded, child] : node->keys)
            entries.emplace_back(folded, child->name);
    }
    if (where.root == Root::CurrentUser) {
        // Adds mounts that lie directly below this key. Common is a subkey of Solvantric but lives
        // in another file, so the tree above does not list it; the parser refuses such a key
        // there, so it does not appear twice.
        for (const auto& hive : m_hives) {
            if (hive->mount.size() == where.full.size() + 1 && StartsWith(hive->mount, where.full))
                entries.emplace_back(FoldName(hive->mount.back()), hive->mount.back());
        }
    }
    // The mounts were appended last, so sorting by folded name puts them in their place.
    std::sort(entries.begin(), entries.end());
    std::vector<std::u16string> names;
    for (auto& entry : entries)
        names.push_back(std::move(entry.second));
    return names;
}

// The first step of the calls that work on a key: finds the base and the target, brings their
// files up to date, and fails if the open key itself is gone. Whether the target exists is left to
// the caller.
LONG SettingsStore::Prepare(const KeyRef& key, const Path& sub, SettingsLocation* target)
{
    SettingsLocation base = Locate(key.root, key.path);
    Path full = key.path;
    full.insert(full.end(), sub.begin(), sub.end());
    *target = Locate(key.root, full);
    // For an open key App with subkey X in one file, inside is App, X and baseDepth is 1. If the
    // subkey leads into another file, none of the open key's names are in inside, hence 0.
    target->baseDepth = target->hive == base.hive ? base.inside.size() : 0;
    if (base.hive) {
        if (LONG error = RefreshHive(*base.hive, false))
            return error;
    }
    // Opening Common from the key above it touches two files: the first tells whether the open key
    // exists, the second holds the target.
    if (target->hive && target->hive != base.hive) {
        if (LONG error = RefreshHive(*target->hive, false))
            return error;
    }
    return Exists(base) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Pass locked as true exactly when the caller holds the file's lock. flock treats a second open of
// the lock file as another holder, so taking it again in here would wait for itself.
LONG SettingsStore::RefreshHive(SettingsHive& hive, bool locked)
{
    const std::string path = FilePath(hive);
    FileStamp now;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        now = StampOf(st);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        int error = errno;
        Report("The settings file " + path + " cannot be read: " + ErrnoText(error));
        return static_cast<LONG>(AfxErrnoToWinError(error));
    }
    // The usual path: one stat call and no reading while the file is unchanged.
    if (hive.loaded && now == hive.stamp)
        return ERROR_SUCCESS;

    std::string bytes;
    FileStamp read;
    // The file can vanish between the stat and the read, so ENOENT from either is treated as a
    // file with no settings.
    int error = now.exists ? ReadWholeFile(path, &bytes, &read) : ENOENT;
    if (error == ENOENT) {
        hive.root = SettingsNode();
        // The default stamp equals that of a missing file, so later calls do not reload until a
        // file appears.
        hive.stamp = FileStamp();
        hive.loaded = true;
        ApplyUnsaved(hive);
        return ERROR_SUCCESS;
    }
    if (error) {
        Report("The settings file " + path + " cannot be read: " + ErrnoText(error));
        return static_cast<LONG>(AfxErrnoToWinError(error));
    }

    SettingsNode parsed;
    std::u16string text;
    std::string reason;
    // A key that Locate assigns to another file makes this one count as damaged, for example a
    // Common key inside Quorvel.reg.
    OwnsPath owns = [&](const Path& full, Path* inside) {
        SettingsLocation where = Locate(Root::CurrentUser, full);
        *inside = where.inside;
        return where.hive == &hive;
    };
    bool good = DecodeUtf8(bytes, &text);
    if (!good)
        reason = "the text is not UTF-8";
    else
        good = ParseSettings(text, owns, &parsed, &reason);
    if (good) {
        hive.root = std::move(parsed);
        // Uses the stamp taken from the descriptor while reading, not the earlier stat, as the
        // file may have been replaced in between.
        hive.stamp = read;
        hive.loaded = true;
        ApplyUnsaved(hive);
        return ERROR_SUCCESS;
    }
    if (locked)
        return MoveAside(hive, reason);
    // Another copy of the program may be replacing the file right now: decide under its lock.
    FileLock lock;
    if (int lockError = lock.Acquire(path + ".lock"))
        return LockFailed(path, lockError);
    // Reads once more under the lock. The second pass either finds a good file or moves the bad
    // one aside, so the recursion goes one level deep.
    return RefreshHive(hive, true);
}

LONG SettingsStore::LockFailed(const std::string& path, int error)
{
    Report("The settings file " + path + " cannot be locked: " + ErrnoText(error));
    return static_cast<LONG>(AfxErrnoToWinError(error));
}

// The caller must hold the file's lock; otherwise a good file just put there by another process
// could be moved away.
LONG SettingsStore::MoveAside(SettingsHive& hive, const std::string& reason)
{
    const std::string path = FilePath(hive);
    const std::string aside = AsideName(path);
    if (rename(path.c_str(), aside.c_str()) != 0) {
        Report("The settings file " + path + " is damaged (" + reason +
               ") and cannot be moved aside: " + ErrnoText(errno));
        // The bad file is still in place, so the next call has to look at it again.
        hive.loaded = false;
        return ERROR_BADDB;
    }
    Report("The settings file " + path + " was damaged (" + reason + "); it was moved aside to " + aside +
           " and the settings start afresh.");
    hive.root = SettingsNode();
    hive.stamp = FileStamp();
    hive.loaded = true;
    ApplyUnsaved(hive);
    // The call that finds the damage fails even though the hive is usable again. Later calls work
    // on the empty tree with the unsaved changes applied.
    return ERROR_BADDB;
}

// Runs a change on the hive's tree, then saves it or leaves it to the scheduler. The change must
// give the same effect when run again on another tree, since RefreshHive replays it until it has
// been saved.
LONG SettingsStore::Modify(SettingsHive& hive, Change change, bool* pChanged)
{
    if (pChanged)
        *pChanged = false;
    // With a scheduler set, no lock is taken and nothing is written here; SaveUnsaved does both
    // later.
    const bool bLater = static_cast<bool>(m_scheduleSave);
    const std::string path = FilePath(hive);
    FileLock lock;
    // A folder that takes no file keeps the change in force, unsaved, as a later save would.
    bool bUnsavable = false;
    if (!bLater) {
        if (int error = MakeFolderAndLock(m_folder, path, lock)) {
            SaveFailed("The settings file " + path + " cannot be locked: " + ErrnoText(error));
            bUnsavable = true;
        }
    }
    // Refreshed after taking the lock, so a save that follows is built on the file's latest
    // content and does not undo another process's changes.
    if (LONG loadError = RefreshHive(hive, !bLater && !bUnsavable))
        return loadError;
    bool changed = false;
    LONG result = change(hive.root, changed);
    if (pChanged)
        *pChanged = changed;
    // A change that alters nothing is neither queued nor saved, so setting a value to what it
    // already holds leaves the file alone.
    if (result != ERROR_SUCCESS || !changed)
        return result;
    // Queued before the save, because a failed save marks the hive unloaded and the next reread
    // needs the change in the list to restore it.
    hive.unsaved.push_back(std::move(change));
    // A failure to write is not returned: the change is in force in memory, and the failure is
    // told through SaveFailed.
    if (!bLater && !bUnsavable)
        SaveUnsavedLocked(hive);
    if (!bLater)
        return ERROR_SUCCESS;
    // The scheduler is called once until Flush clears the flag, so ten changes in a row lead to
    // one call.
    if (!m_bSaveScheduled) {
        m_bSaveScheduled = true;
        m_scheduleSave();
    }
    return ERROR_SUCCESS;
}

LONG SettingsStore::SaveUnsaved(SettingsHive& hive)
{
    // A hive without pending changes causes no folder, lock file or settings file to be made.
    if (hive.unsaved.empty())
        return ERROR_SUCCESS;
    const std::string path = FilePath(hive);
    FileLock lock;
    if (int error = MakeFolderAndLock(m_folder, path, lock)) {
        SaveFailed("The settings file " + path + " cannot be locked: " + ErrnoText(error));
        return static_cast<LONG>(AfxErrnoToWinError(error));
    }
    // Another copy's saves since this one read the file come first; these changes go on top.
    if (LONG loadError = RefreshHive(hive, true))
        return loadError;
    return SaveUnsavedLocked(hive);
}

// The caller must hold the file's lock and have refreshed the hive. The list is emptied only after
// a successful save, so after a failure the changes are tried again.
LONG SettingsStore::SaveUnsavedLocked(SettingsHive& hive)
{
    LONG result = Save(hive);
    if (result == ERROR_SUCCESS)
        hive.unsaved.clear();
    return result;
}

LONG SettingsStore::Flush()
{
    Guard guard(*this);
    // Cleared before saving, so the next change calls the scheduler again even if this save fails.
    m_bSaveScheduled = false;
    LONG first = ERROR_SUCCESS;
    // A failure in one file does not keep the others from being saved; the first error is the one
    // returned.
    for (const auto& hive : m_hives) {
        const LONG result = SaveUnsaved(*hive);
        if (first == ERROR_SUCCESS)
            first = result;
    }
    return first;
}

std::function<void()> SettingsStore::SaveWhenQuiet(int nQuietMilliseconds)
{
    // Calls posted to the context and its timers are dropped with it, so none outlives the
    // scheduler.
    auto context = std::make_shared<QObject>();
    // The returned function owns the context, while the posted calls hold a plain pointer to it,
    // so they do not keep it alive. The context belongs to the thread that called SaveWhenQuiet,
    // which must run an event loop.
    return [this, context, nQuietMilliseconds] {
        QObject* pContext = context.get();
        // A change may come from any thread, but the timer has to start in the context's thread,
        // hence the queued call. The delay counts from the call to the scheduler, and later
        // changes do not restart it.
        QMetaObject::invokeMethod(
            pContext,
            [this, pContext, nQuietMilliseconds] {
                QTimer::singleShot(nQuietMilliseconds, pContext, [this] { Flush(); });
            },
            Qt::QueuedConnection);
    };
}

void SettingsStore::SetSaveScheduler(std::function<void()> schedule)
{
    {
        // The inner scope releases the guard before Flush, which takes one of its own. Flushing
        // saves what the previous scheduler had still pending.
        Guard guard(*this);
        m_scheduleSave = std::move(schedule);
    }
    Flush();
}

LONG SettingsStore::Save(SettingsHive& hive)
{
    const std::string path = FilePath(hive);
    const std::string bytes = Serialize(hive);
    // Counts attempts, including those that fail.
    m_nSaves.fetch_add(1, std::memory_order_relaxed);
    CReplacementFile file;
    // Settings are readable by the owner alone; passing null to Commit keeps this mode whatever
    // the replaced file had.
    int error = file.Create(path, 0600);
    struct stat st;
    if (!error)
        error = WriteAll(file.Descriptor(), bytes);
    if (!error)
        error = file.Commit(nullptr);
    // The descriptor still refers to the file now at the path, so its stamp is that of this save.
    // RefreshHive then does not mistake it for another process's change.
    if (!error && fstat(file.Descriptor(), &st) != 0)
        error = errno;
    if (error) {
        // The file still holds what it held before this change: read it again next time.
        hive.loaded = false;
        SaveFailed("The settings cannot be saved to " + path + ": " + ErrnoText(error));
        return static_cast<LONG>(AfxErrnoToWinError(error));
    }
    // Ends the run of failures, so the next one is told to the handler again.
    m_bSavesFailing = false;
    hive.stamp = StampOf(st);
    return ERROR_SUCCESS;
}

namespace {

// Adds values and keys that are missing and leaves existing values as they are, even where type or
// data differ. Any addition sets changed; it is not reset here, so the result holds for the whole
// tree.
void MergeMissing(SettingsNode& into, const SettingsNode& from, bool& changed)
{
    for (const auto& [folded, value] : from.values) {
        if (into.values.find(folded) == into.values.end()) {
            into.values[folded] = value;
            changed = true;
        }
    }
    for (const auto& [folded, child] : from.keys)
        MergeMissing(ChildFor(into, child->name, &changed), *child, changed);
}

} // namespace

LONG SettingsStore::MergeDefaults(std::string_view utf8)
{
    Guard guard(*this);
    std::string reason = "the text is not UTF-8";
    std::u16string text;
    if (!DecodeUtf8(std::string(utf8), &text)) {
        Report("The default settings cannot be read: " + reason);
        return ERROR_BADDB;
    }
    // The text must fit entirely into one file, so each hive is tried in turn and the first that
    // owns all its keys takes it. If none does, the reason from the last one is reported.
    for (const auto& hive : m_hives) {
        auto parsed = std::make_shared<SettingsNode>();
        OwnsPath owns = [&](const Path& full, Path* inside) {
            SettingsLocation where = Locate(Root::CurrentUser, full);
            *inside = where.inside;
            return where.hive == hive.get();
        };
        if (!ParseSettings(text, owns, parsed.get(), &reason))
            continue;
        // std::function needs a callable that can be copied, which a SettingsNode cannot be, so
        // the tree is shared. It also has to outlive this call in case the change is replayed.
        return Modify(*hive, [parsed](SettingsNode& root, bool& changed) {
            MergeMissing(root, *parsed, changed);
            return static_cast<LONG>(ERROR_SUCCESS);
        });
    }
    Report("The default settings cannot be read: " + reason);
    return ERROR_BADDB;
}

// Changes the open key itself; `notStored` answers for a key that no file holds.
template <typename Edit>
LONG SettingsStore::EditKey(const KeyRef& key, LONG notStored, Edit edit)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, {}, &target))
        return error;
    // The key exists but is a root or lies above a mount. SetValue then answers access denied,
    // DeleteValue that there is no such value.
    if (!target.hive)
        return notStored;
    // The change is kept to be applied again, so it holds copies of what it needs.
    return Modify(*target.hive, [target, edit](SettingsNode& root, bool& changed) -> LONG {
        LONG error = ERROR_SUCCESS;
        // The node is looked up inside the change, as a replay runs on a newly read tree where an
        // earlier pointer would be invalid.
        SettingsNode* node = Walk(root, target, target.inside.size(), &error);
        return node ? edit(*node, changed) : error;
    });
}

LONG SettingsStore::OpenKey(const KeyRef& key, const Path& sub)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, sub, &target))
        return error;
    return Exists(target) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG SettingsStore::CreateKey(const KeyRef& key, const Path& sub, bool* created)
{
    Guard guard(*this);
    *created = false;
    SettingsLocation target;
    if (LONG error = Prepare(key, sub, &target))
        return error;
    if (Exists(target))
        return ERROR_SUCCESS;
    // A missing path that no file's mount covers cannot be made.
    if (!target.hive)
        return ERROR_ACCESS_DENIED;
    // The same limit as in ParseKeyPath, whose count includes the root's name. A deeper key could
    // be saved, but the file would be rejected as damaged at the next read.
    if (target.full.size() > kMaxKeyDepth)
        return ERROR_INVALID_PARAMETER;
    const LONG result = Modify(
        *target.hive,
        [target](SettingsNode& root, bool& changed) -> LONG {
            LONG error = ERROR_SUCCESS;
            // Checks that the open key is still there, so a replay does not bring back a key that
            // another process has deleted.
            if (!Walk(root, target, target.baseDepth, &error))
                return error;
            SettingsNode* node = &root;
            // Missing keys along the way are made too, and any of them sets changed, which Modify
            // passes on as created.
            for (const auto& name : target.inside)
                node = &ChildFor(*node, name, &changed);
            return ERROR_SUCCESS;
        },
        created);
    return result;
}

LONG SettingsStore::DeleteKey(const KeyRef& key, const Path& sub)
{
    return RemoveKey(key, sub, false);
}

LONG SettingsStore::DeleteTree(const KeyRef& key, const Path& sub)
{
    if (!sub.empty())
        return RemoveKey(key, sub, true);
    return EditKey(key, ERROR_ACCESS_DENIED, [](SettingsNode& node, bool& changed) -> LONG {
        // Emptying a key that is already empty counts as no change and causes no save.
        changed = !node.keys.empty() || !node.values.empty();
        node.keys.clear();
        node.values.clear();
        return ERROR_SUCCESS;
    });
}

LONG SettingsStore::RemoveKey(const KeyRef& key, const Path& sub, bool withSubkeys)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, sub, &target))
        return error;
    if (!Exists(target))
        return ERROR_FILE_NOT_FOUND;
    // Roots, the keys above the files and the files' own top keys stay.
    if (!target.hive || target.inside.empty())
        return ERROR_ACCESS_DENIED;
    return Modify(*target.hive, [target, withSubkeys](SettingsNode& root, bool& changed) -> LONG {
        LONG error = ERROR_SUCCESS;
        // Goes to the parent, since removal erases an entry of its map. Inside is not empty here,
        // as that case was refused above.
        SettingsNode* parent = Walk(root, target, target.inside.size() - 1, &error);
        if (!parent)
            return error;
        auto it = parent->keys.find(FoldName(target.inside.back()));
        // The two depths are equal when the open key itself is being deleted, and then its absence
        // means it was already deleted.
        if (it == parent->keys.end())
            return target.baseDepth == target.inside.size() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
        // Checked inside the change, so a replay also refuses if another process has added subkeys
        // meanwhile.
        if (!withSubkeys && !it->second->keys.empty())
            return ERROR_ACCESS_DENIED;
        parent->keys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG SettingsStore::QueryValue(const KeyRef& key, std::u16string_view name, Value* value)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, {}, &target))
        return error;
    // A virtual key has no node and so no values, and gets the same answer as a missing value.
    if (const SettingsNode* node = Find(target)) {
        auto it = node->values.find(FoldName(name));
        if (it != node->values.end()) {
            *value = it->second;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG SettingsStore::SetValue(const KeyRef& key, std::u16string_view name, DWORD type, const BYTE* data, size_t size)
{
    // Copied because the change can be replayed long after the caller's buffer is gone.
    std::vector<BYTE> bytes(data, data + size);
    return EditKey(key, ERROR_ACCESS_DENIED,
                   [name = std::u16string(name), type, bytes](SettingsNode& node, bool& changed) -> LONG {
                       // A value that exists under another case is reused and keeps its first
                       // spelling; only a new one takes the name given.
                       auto [it, inserted] = node.values.try_emplace(FoldName(name));
                       Value& value = it->second;
                       if (inserted)
                           value.name = name;
                       // Compared before the assignment below, so writing identical type and data
                       // is seen as no change.
                       changed = inserted || value.type != type || value.data != bytes;
                       value.type = type;
                       value.data = bytes;
                       return ERROR_SUCCESS;
                   });
}

LONG SettingsStore::DeleteValue(const KeyRef& key, std::u16string_view name)
{
    return EditKey(key, ERROR_FILE_NOT_FOUND, [name = std::u16string(name)](SettingsNode& node, bool& changed) -> LONG {
        // Erasing tells whether the name was there; if not, the error keeps Modify from queuing
        // anything.
        changed = node.values.erase(FoldName(name)) > 0;
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG SettingsStore::EnumKey(const KeyRef& key, DWORD index, std::u16string* name)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, {}, &target))
        return error;
    // The list is built anew for each index, so creating or deleting keys between two calls shifts
    // the positions that follow.
    std::vector<std::u16string> names = SubkeyNames(target);
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    *name = std::move(names[index]);
    return ERROR_SUCCESS;
}

LONG SettingsStore::EnumValue(const KeyRef& key, DWORD index, Value* value)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, {}, &target))
        return error;
    const SettingsNode* node = Find(target);
    // Rejecting an index past the end also keeps the std::next below within the map.
    if (!node || index >= node->values.size())
        return ERROR_NO_MORE_ITEMS;
    *value = std::next(node->values.begin(), index)->second;
    return ERROR_SUCCESS;
}

LONG SettingsStore::QueryInfo(const KeyRef& key, KeyInfo* info)
{
    Guard guard(*this);
    SettingsLocation target;
    if (LONG error = Prepare(key, {}, &target))
        return error;
    *info = KeyInfo();
    for (const auto& name : SubkeyNames(target)) {
        ++info->subKeys;
        // Name lengths are in UTF-16 units without a terminating NUL, whereas the longest value
        // below is in bytes.
        info->maxSubKeyLen = std::max(info->maxSubKeyLen, static_cast<DWORD>(name.size()));
    }
    if (const SettingsNode* node = Find(target)) {
        for (const auto& [folded, value] : node->values) {
            ++info->values;
            info->maxValueNameLen = std::max(info->maxValueNameLen, static_cast<DWORD>(value.name.size()));
            info->maxValueLen = std::max(info->maxValueLen, static_cast<DWORD>(value.data.size()));
        }
    }
    // The time belongs to the whole file, so all keys of a hive report the same one, and changes
    // not yet saved do not move it. A key without a file gives 0.
    info->lastWriteUnixNs = target.hive ? target.hive->stamp.mtimeNs : 0;
    return ERROR_SUCCESS;
}
