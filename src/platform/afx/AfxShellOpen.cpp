// Shell open on Linux: the running copy's local socket and the hand-over of a later start.
#include "afx/AfxShellOpen.h"

#include "afx/AfxConv.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWnd.h"
#include "win/SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A request is a few paths; anything longer is not one of ours.
constexpr size_t kMaxRequestBytes = 1 << 20;
// A running copy answers as soon as its listener has the request; it may still be starting.
constexpr auto kAnswerBound = std::chrono::seconds(30);
// The running copy binds its socket right after taking the lock.
constexpr auto kConnectBound = std::chrono::seconds(10);
// Bounds each silent stretch, not the whole exchange: ReadRequest waits afresh after every chunk.
// Peers are served one at a time, so a silent one delays the next.
constexpr int kPeerReadTimeoutMs = 5000;

struct Request
{
    std::vector<CString> files;
};

// Shared by the listener thread and the user-interface thread. The mutex guards pending and
// pServingApp. The descriptors that Listen reads are set before its thread starts and closed after
// it is joined, so they need no lock.
struct ChannelState
{
    std::mutex mutex;
    // The open descriptor holds the flock that makes this process the running copy; the kernel
    // drops it even after a crash.
    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::thread listener;
    std::deque<Request> pending;
    CWinApp* pServingApp = nullptr;
    std::atomic<bool> stopping{false};
    bool bWaitingForModal = false; // user-interface thread only
};

ChannelState& State()
{
    // Never destroyed: the listener may still run while static objects go away at exit.
    static ChannelState* state = new ChannelState;
    return *state;
}

// Uses lstat, so a symbolic link fails the directory test instead of standing in for its target.
// Mode 0700 passes; 0750 & 077 gives 050 and is refused.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat info = {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's own, else a private folder under the temporary one.
bool RuntimeFolder(std::string& folder, CString& strError)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        folder = runtime;
        return true;
    }
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/quorvel-" + std::to_string(getuid()) + "-runtime";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        strError = AfxUtf8ToString("cannot create the runtime folder " + folder + ": " + std::strerror(errno));
        return false;
    }
    if (!IsPrivateFolder(folder)) {
        strError = AfxUtf8ToString("the runtime folder " + folder + " is not private to this user");
        return false;
    }
    return true;
}

// Copies that share a settings folder are one program to the user; others are not.
std::string ChannelKey()
{
    const std::string settings = SettingsStore::DefaultFolder();
    // Folds the path into 64 bits, which wrap on overflow, and prints 16 hex digits, so the key's
    // length does not grow with the settings path.
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : settings) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool ChannelPaths(std::string& lockPath, std::string& socketPath, CString& strError)
{
    std::string folder;
    if (!RuntimeFolder(folder, strError))
        return false;
    const std::string base = folder + "/quorvel-" + ChannelKey();
    lockPath = base + ".lock";
    socketPath = base + ".sock";
    // Equal size is refused too: sun_path must also hold the terminating zero that SocketAddress
    // copies.
    if (socketPath.size() >= sizeof(sockaddr_un{}.sun_path)) {
        strError = AfxUtf8ToString("the socket path is too long: " + socketPath);
        return false;
    }
    return true;
}

sockaddr_un SocketAddress(const std::string& socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    return address;
}

// The running copy has its own current folder, so relative paths are resolved here: "a.txt"
// started in /home/u becomes "/home/u/a.txt". If getcwd fails the path stays relative, and
// ParseRequest on the other side refuses the request.
std::string AbsolutePath(const CString& strPath)
{
    std::string path = AfxStringToUtf8(strPath);
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

// Continues after partial or interrupted sends. MSG_NOSIGNAL turns a vanished peer into a false
// result instead of a SIGPIPE, which by default ends the process.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the line "end" (true) or a closed, silent or oversized peer (false).
bool ReadRequest(int fd, int timeoutMs, std::string& bytes)
{
    char buffer[4096];
    while (bytes.size() <= kMaxRequestBytes) {
        // The leading newline makes "end" count just as a whole line; a request of "end" alone is
        // matched whole. Testing before poll avoids a wait once the request is complete.
        if (bytes == "end\n" || (bytes.size() >= 5 && bytes.compare(bytes.size() - 5, 5, "\nend\n") == 0))
            return true;
        pollfd wait = {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return false;
}

// Takes "open /path" and "activate" lines up to "end"; another line fails the whole request, and
// ServePeer drops what was gathered. "open /a" has 7 characters and passes, "open /" has 6 and
// does not. Relies on ReadRequest for a text that ends in a complete "end" line.
bool ParseRequest(const std::string& bytes, Request& request)
{
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line == "end")
            return true;
        if (line.rfind("open ", 0) == 0 && line.size() > 6 && line[5] == '/')
            request.files.push_back(AfxUtf8ToString(line.substr(5)));
        else if (line != "activate")
            return false;
    }
    return false;
}

void DeliverPending();
void QueueDelivery();

// Runs on the listener thread. Before a QCoreApplication exists QueueDelivery posts nothing, and
// the request stays in pending until AfxServeShellOpen asks for a delivery.
void QueueRequest(Request request)
{
    ChannelState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.pending.push_back(std::move(request));
    }
    QueueDelivery();
}

// The kernel's record of the peer's user is checked before a byte is read. "ok" goes out after the
// request is queued, so the other start can end knowing its files are held here; a refused peer
// gets no answer, just a closed connection.
void ServePeer(int fd)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return;
    std::string bytes;
    Request request;
    if (!ReadRequest(fd, kPeerReadTimeoutMs, bytes) || !ParseRequest(bytes, request))
        return;
    QueueRequest(std::move(request));
    WriteAll(fd, "ok\n");
}

// Serves one peer at a time until the wake pipe or the stopping flag ends it; a failed accept goes
// back to poll.
void Listen()
{
    ChannelState& state = State();
    while (!state.stopping) {
        pollfd waits[2] = {{state.listenFd, POLLIN, 0}, {state.wakeFds[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents || state.stopping)
            return;
        const int peer = accept4(state.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        ServePeer(peer);
        close(peer);
    }
}

void BringToFront(CWinApp* pApp)
{
    CWnd* pMainWnd = pApp->m_pMainWnd;
    if (!pMainWnd)
        return;
    if (pMainWnd->IsIconic())
        pMainWnd->ShowWindow(SW_RESTORE);
    pMainWnd->SetForegroundWindow();
}

void QueueDelivery()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { DeliverPending(); }, Qt::QueuedConnection);
}

// Hands what waits on once the modal window has closed.
class ModalEndWatch : public QObject
{
public:
    // The modal window is the parent, so the watch is destroyed with it; the destructor calls End,
    // which covers a window that goes without a Hide event.
    explicit ModalEndWatch(QWidget* pModal) : QObject(pModal) { pModal->installEventFilter(this); }
    ~ModalEndWatch() override { End(); }

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Hide) {
            End();
            deleteLater();
        }
        return false;
    }

private:
    // Reached from Hide and again from the destructor, but it acts once. A second pass could clear
    // bWaitingForModal after a newer watch had set it.
    void End()
    {
        if (m_bEnded)
            return;
        m_bEnded = true;
        State().bWaitingForModal = false;
        QueueDelivery();
    }

    bool m_bEnded = false;
};

// Runs on the user-interface thread. Under a modal window the requests stay queued and one
// ModalEndWatch triggers the next try; bWaitingForModal keeps later requests from adding more
// watches.
void DeliverPending()
{
    ChannelState& state = State();
    std::deque<Request> requests;
    CWinApp* pApp = nullptr;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        pApp = state.pServingApp;
        if (!pApp || state.bWaitingForModal)
            return;
        // A file that comes while a modal box is up opens once the box is closed, so that
        // the box's answer still goes to the document it asked about; the box comes to the
        // front meanwhile, as the copy that was started expects something to show.
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            if (!state.pending.empty()) {
                state.bWaitingForModal = true;
                new ModalEndWatch(pModal);
                pModal->raise();
                pModal->activateWindow();
            }
            return;
        }
        // Swapping under the lock and opening outside it lets the listener queue more requests
        // while documents open.
        requests.swap(state.pending);
    }
    for (const Request& request : requests) {
        pApp->OpenDocumentFiles(request.files);
        BringToFront(pApp);
    }
}

// Call with the lock held, or the unlink could remove a live copy's socket. The unlink is needed
// because bind fails on a name that exists, and a crashed copy leaves its file behind. The thread
// starts last, once what Listen reads is set.
bool BecomePrimary(const std::string& socketPath, CString& strError)
{
    ChannelState& state = State();
    unlink(socketPath.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = SocketAddress(socketPath);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        pipe2(state.wakeFds, O_CLOEXEC) != 0) {
        strError = AfxUtf8ToString("cannot listen on " + socketPath + ": " + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return false;
    }
    state.listenFd = fd;
    state.stopping = false;
    state.listener = std::thread(Listen);
    return true;
}

// MSG_WAITALL gathers the three bytes if they come apart; a connection closed early yields fewer
// and counts as a refusal.
bool AwaitAnswer(int fd)
{
    const int timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerBound).count());
    pollfd wait = {fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&wait, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    char buffer[4] = {};
    return ready > 0 && recv(fd, buffer, 3, MSG_WAITALL) == 3 && std::memcmp(buffer, "ok\n", 3) == 0;
}

bool HandOver(const std::string& socketPath, const std::vector<CString>& files, CString& strError)
{
    std::string request;
    for (const CString& strFile : files)
        request += "open " + AbsolutePath(strFile) + "\n";
    request += "activate\nend\n";

    const sockaddr_un address = SocketAddress(socketPath);
    const auto connectDeadline = std::chrono::steady_clock::now() + kConnectBound;
    // Retries every 50 ms for up to 10 s, since the lock's holder may not be listening yet. Once
    // connected there is no second attempt, so this start cannot deliver its files twice.
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool answered = WriteAll(fd, request) && shutdown(fd, SHUT_WR) == 0 && AwaitAnswer(fd);
            close(fd);
            if (answered)
                return true;
            strError = u"the running copy did not take the files";
            return false;
        }
        close(fd);
        if (std::chrono::steady_clock::now() >= connectDeadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    strError = AfxUtf8ToString("the running copy does not answer on " + socketPath);
    return false;
}

} // namespace

// The lock decides the role without waiting, and before the socket is touched, so of two starts at
// once just one replaces the socket; the other hands its files over.
ShellOpenClaim AfxClaimShellOpen(const std::vector<CString>& files, CString& strError)
{
    ChannelState& state = State();
    std::string lockPath;
    std::string socketPath;
    if (!ChannelPaths(lockPath, socketPath, strError))
        return ShellOpenClaim::Unavailable;
    // O_CLOEXEC keeps programs started later from inheriting the descriptor and with it the lock;
    // O_NOFOLLOW refuses a symbolic link in the file's place.
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        strError = AfxUtf8ToString("cannot open " + lockPath + ": " + std::strerror(errno));
        return ShellOpenClaim::Unavailable;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        if (!BecomePrimary(socketPath, strError)) {
            close(lockFd);
            return ShellOpenClaim::Unavailable;
        }
        state.lockFd = lockFd;
        return ShellOpenClaim::Primary;
    }
    close(lockFd);
    return HandOver(socketPath, files, strError) ? ShellOpenClaim::HandedOver : ShellOpenClaim::Unavailable;
}

// Requests may have been queued before this call, so a delivery is posted at once; until pApp is
// set DeliverPending leaves them waiting.
void AfxServeShellOpen(CWinApp* pApp)
{
    ChannelState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.pServingApp = pApp;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { DeliverPending(); }, Qt::QueuedConnection);
}

// The order matters. The listener is joined before the descriptors it polls are closed, and the
// socket file is removed while the lock is still held; later it could already be the socket of a
// new running copy. A process that never became the running copy has no listenFd and removes
// nothing.
void AfxReleaseShellOpen()
{
    ChannelState& state = State();
    if (state.listener.joinable()) {
        state.stopping = true;
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = write(state.wakeFds[1], &wake, 1);
        state.listener.join();
    }
    std::string lockPath;
    std::string socketPath;
    CString strError;
    if (state.listenFd >= 0 && ChannelPaths(lockPath, socketPath, strError))
        unlink(socketPath.c_str());
    for (int* fd : {&state.listenFd, &state.wakeFds[0], &state.wakeFds[1], &state.lockFd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    std::lock_guard<std::mutex> guard(state.mutex);
    state.pServingApp = nullptr;
    state.pending.clear();
}

// Empty on failure, with the reason dropped. The call may create the runtime folder.
CString AfxShellOpenSocketPath()
{
    std::string lockPath;
    std::string socketPath;
    CString strError;
    return ChannelPaths(lockPath, socketPath, strError) ? AfxUtf8ToString(socketPath) : CString();
}
