#pragma once
// The GPX files of one command line read ahead on threads of their own while the windows of
// the earlier ones are made; each document still takes its file at its turn, in order, on the
// user-interface thread.

#include "afx/afx.h"
#include "fileformats/GPXLoad.h"
#include "fileformats/SAXHandlers.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a read ahead found: the file's objects as the document's own read would have made them,
// the creator and the unknown schemas it names, and the handler that read them, which keeps
// what waits for the document's turn (route points to place, types from symbols, styles, the
// file information). Objects not taken are deleted.
struct CPreparedGPXRead
{
    CPreparedGPXRead() = default;
    CPreparedGPXRead(const CPreparedGPXRead&) = delete;
    CPreparedGPXRead& operator=(const CPreparedGPXRead&) = delete;

    CString strError;
    bool bSuccess = true;
    CString strCreator = _T("unknown");
    CString strWarnings;
    std::vector<CUnknownSchemaReport> unknownSchemas;
    CReadLists lists{nullptr};
    CSAXLoadGPX* pHandler = nullptr;
    MSXML2::ISAXContentHandlerPtr handler;
};

// A read is handed over only when it was whole and the file is unchanged since; any other file
// (one that fails or has a message for the user, loads a photo, holds geocache logs, or is not
// GPX) is read by its document as before, so its messages come at its turn as they always did.
// At most a few reads wait ahead, so that the files are never all held twice.
class CGPXReadAhead
{
public:
    explicit CGPXReadAhead(const std::vector<CString>& paths);
    // Ends the reads still running and deletes what was not taken.
    ~CGPXReadAhead();
    CGPXReadAhead(const CGPXReadAhead&) = delete;
    CGPXReadAhead& operator=(const CGPXReadAhead&) = delete;

    // The read made ahead of the file at the path, waiting for it while it runs. False when
    // there is none to take: the caller reads the file itself.
    static bool Take(const CString& strPath, std::unique_ptr<CPreparedGPXRead>& pRead);

    // Reads the file as the document's read would, without a document. True when the read is
    // whole and may stand for the document's own.
    static bool ReadDetached(const CString& strPath, CPreparedGPXRead& read);

    // How many reads were handed over so far (the others were read by their documents).
    size_t TakenCount();

private:
    struct FileKey
    {
        uint64_t nDevice = 0;
        uint64_t nInode = 0;
        int64_t nSize = -1;
        int64_t nModified = 0;
        int64_t nChanged = 0;
        bool operator==(const FileKey&) const = default;
    };
    enum class State
    {
        Waiting,
        Reading,
        Done,
        Failed,
        Taken
    };
    struct Entry
    {
        CString strPath;
        FileKey key;
        State state = State::Waiting;
        // Passed over while it was read: it is let go once read.
        bool bPassed = false;
        std::unique_ptr<CPreparedGPXRead> pRead;
    };

    static bool KeyOf(const CString& strPath, FileKey& key);
    bool TakeRead(const CString& strPath, std::unique_ptr<CPreparedGPXRead>& pRead);
    // The entry is not asked for again: its read goes, and its place ahead with it.
    void Pass(Entry& entry);
    void Stop();
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
    size_t m_nNext = 0;
    size_t m_nWaitingDone = 0;
    size_t m_nTaken = 0;
    bool m_bStopping = false;
    std::vector<std::thread> m_workers;
};
