#pragma once
// The key tree behind the registry calls. The maker's key lives in two files under
// $XDG_CONFIG_HOME/Solvantric/: "Common.reg" for Software\Solvantric\Common and "Quorvel.reg"
// for everything else under Software\Solvantric. Nothing else of any root is stored: it reads
// as missing and refuses writes.
//
// Every save re-reads its file under an exclusive lock, applies the changes made since the
// last save and replaces the file atomically, so two running copies of the program never
// lose each other's settings. Reads re-load a file only when its stat stamp changed, and see
// this store's unsaved changes on top of it. A write is saved when it is made, or, while a
// scheduler is set, with the other writes made before the scheduled Flush runs.

#include "win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct SettingsHive;
struct SettingsNode;
struct SettingsLocation;

class SettingsStore
{
public:
    enum class Root
    {
        ClassesRoot,
        CurrentUser,
        LocalMachine
    };
    // Key names below the root, in the case they were given.
    using Path = std::vector<std::u16string>;

    struct KeyRef
    {
        Root root = Root::CurrentUser;
        Path path;
    };

    struct Value
    {
        std::u16string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };

    // Lengths are in UTF-16 units without a terminator; the value length in bytes.
    struct KeyInfo
    {
        DWORD subKeys = 0;
        DWORD maxSubKeyLen = 0;
        DWORD values = 0;
        DWORD maxValueNameLen = 0;
        DWORD maxValueLen = 0;
        int64_t lastWriteUnixNs = 0;
    };

    explicit SettingsStore(std::string folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The process's store, over DefaultFolder().
    static SettingsStore& Instance();
    // $XDG_CONFIG_HOME/Solvantric, or ~/.config/Solvantric.
    static std::string DefaultFolder();
    const std::string& Folder() const { return m_folder; }

    // The operations below take an open key and, where it matters, a path below it. They
    // answer ERROR_KEY_DELETED when the open key itself no longer exists.
    LONG OpenKey(const KeyRef& key, const Path& sub);
    LONG CreateKey(const KeyRef& key, const Path& sub, bool* created);
    // Refuses a key that has subkeys, as Windows does.
    LONG DeleteKey(const KeyRef& key, const Path& sub);
    // An empty sub path empties the open key itself and keeps it.
    LONG DeleteTree(const KeyRef& key, const Path& sub);
    LONG QueryValue(const KeyRef& key, std::u16string_view name, Value* value);
    LONG SetValue(const KeyRef& key, std::u16string_view name, DWORD type, const BYTE* data, size_t size);
    LONG DeleteValue(const KeyRef& key, std::u16string_view name);
    // Subkeys and values come in case-insensitive order of their names.
    LONG EnumKey(const KeyRef& key, DWORD index, std::u16string* name);
    LONG EnumValue(const KeyRef& key, DWORD index, Value* value);
    LONG QueryInfo(const KeyRef& key, KeyInfo* info);

    // Adds the keys and values of a UTF-8 text in the files' own form that the store does
    // not hold yet; a value already there is never replaced. Every key of the text must lie
    // within one file. One save at most.
    LONG MergeDefaults(std::string_view utf8);

    // The last problem met with a file (damaged, unreadable, not writable), then forgotten.
    std::string TakeProblem();
    // A write that cannot be saved (the folder takes no file, the disk is full) stays in force,
    // unsaved, and succeeds; later saves try again. The handler hears of the first such failure
    // and of the first after a save that succeeded again, with the folder and the problem, on
    // the writing thread once the store is unlocked. A failure met before a handler is set
    // goes to the first one set with its next call.
    void SetSaveFailureHandler(std::function<void(const std::string& folder, const std::string& problem)> handler);

    // With a scheduler, the first write after a save calls it (on the writing thread, with
    // the store locked) to have Flush called soon; without one every write is saved at once.
    // Setting none saves what is unsaved.
    void SetSaveScheduler(std::function<void()> schedule);
    // A scheduler that has Flush called on this thread's event loop the given time after the
    // first write that is not yet saved, so that the writes of a burst of events (a resize, a
    // start) go out in one save. It must be dropped on this thread.
    std::function<void()> SaveWhenQuiet(int nQuietMilliseconds);
    // Saves every unsaved change; the error of the first save that failed (its changes stay
    // unsaved and in force).
    LONG Flush();
    // How many times a file was written whole (each a temporary file, its syncs and a rename).
    uint64_t SaveCount() const { return m_nSaves.load(std::memory_order_relaxed); }

private:
    LONG Prepare(const KeyRef& key, const Path& sub, SettingsLocation* target);
    SettingsLocation Locate(Root root, const Path& path) const;
    std::vector<std::u16string> SubkeyNames(const SettingsLocation& where) const;
    LONG RefreshHive(SettingsHive& hive, bool locked);
    LONG MoveAside(SettingsHive& hive, const std::string& reason);
    // Reports that the file at path cannot be locked; the error to return.
    LONG LockFailed(const std::string& path, int error);
    using Change = std::function<LONG(SettingsNode& root, bool& changed)>;
    // Applies the change; pChanged tells whether it changed anything.
    LONG Modify(SettingsHive& hive, Change change, bool* pChanged = nullptr);
    LONG SaveUnsaved(SettingsHive& hive);
    LONG SaveUnsavedLocked(SettingsHive& hive);
    template <typename Edit>
    LONG EditKey(const KeyRef& key, LONG notStored, Edit edit);
    LONG Save(SettingsHive& hive);
    LONG RemoveKey(const KeyRef& key, const Path& sub, bool withSubkeys);
    std::string FilePath(const SettingsHive& hive) const;
    void Report(std::string problem);
    void SaveFailed(const std::string& problem);

    // Holds the store's lock; hands a new save failure to the handler once it is released.
    class Guard
    {
    public:
        explicit Guard(SettingsStore& store);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        SettingsStore& m_store;
        std::unique_lock<std::mutex> m_lock;
    };

    std::string m_folder;
    std::vector<std::unique_ptr<SettingsHive>> m_hives;
    std::string m_problem;
    bool m_bSavesFailing = false;
    std::string m_saveFailure; // not yet handed to the handler
    std::function<void(const std::string&, const std::string&)> m_onSaveFailure;
    std::function<void()> m_scheduleSave;
    bool m_bSaveScheduled = false;
    std::atomic<uint64_t> m_nSaves{0};
    std::mutex m_mutex;
};
