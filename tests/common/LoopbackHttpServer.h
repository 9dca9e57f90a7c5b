#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: one thread per connection, one
// answer per connection, answers scripted per path (a queue of answers per path is used up
// in order, its last one repeats), an optional delay or a stall per answer, every request
// line recorded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpAnswer
{
    int nStatus = 200;
    std::string body;
    std::string extraHeaders;                    // each line ends with "\r\n"
    bool bAnnounceLength = true;                 // without it the end of the body is the closed connection
    size_t nAnnouncedLength = std::string::npos; // a larger length than the body cuts it short
    int nDelayMs = 0;                            // waits this long before answering
    bool bStall = false;                         // never answers: holds the connection until released
};

inline HttpAnswer Reply(int nStatus, std::string body, std::string extraHeaders = std::string())
{
    HttpAnswer answer;
    answer.nStatus = nStatus;
    answer.body = std::move(body);
    answer.extraHeaders = std::move(extraHeaders);
    return answer;
}

inline HttpAnswer Stall()
{
    HttpAnswer answer;
    answer.bStall = true;
    return answer;
}

class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 64);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_bStop = true;
        ReleaseStalled();
        m_thread.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (std::thread& worker : workers)
            worker.join();
        ::close(m_listener);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_nPort; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_nPort) + path; }

    // The answer to a request target (path and query as sent); others get the fallback.
    void Answer(const std::string& target, const HttpAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[target] = {answer};
    }
    // Answers used one per request in this order; the last repeats.
    void AnswerInTurn(const std::string& target, const std::vector<HttpAnswer>& answers)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[target] = std::deque<HttpAnswer>(answers.begin(), answers.end());
    }
    void AnswerOthers(const HttpAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fallback = answer;
    }
    // Answers made per path for requests that no scripted answer takes. It runs on the
    // connection's thread outside the server's lock, so it may block until the test lets it go.
    void AnswerBy(std::function<HttpAnswer(const std::string&)> answerer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answerer = std::move(answerer);
    }
    // As AnswerBy, with the request's head (request line and headers) as well.
    void AnswerByRequest(std::function<HttpAnswer(const std::string& target, const std::string& head)> answerer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requestAnswerer = std::move(answerer);
    }
    std::vector<std::string> Targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }
    int Connections() const { return m_nConnections; }

    // Blocks until that many requests arrived or the generous deadline passed; the answer
    // says which. Only a safety net against a hang: tests never rely on the deadline.
    bool WaitForRequests(size_t nCount, std::chrono::seconds deadline = std::chrono::seconds(30)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, deadline, [&] { return m_targets.size() >= nCount; });
    }
    // Requests held by a stalled answer at this moment.
    int Stalled() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nStalled;
    }
    // Ends every stalled answer by closing its connection.
    void ReleaseStalled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_arrived.notify_all();
    }

private:
    void Serve()
    {
        while (!m_bStop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++m_nConnections;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_workers.emplace_back([this, connection] {
                Handle(connection);
                ::close(connection);
            });
        }
    }

    HttpAnswer Take(const std::string& target)
    {
        auto it = m_answers.find(target);
        if (it == m_answers.end() || it->second.empty())
            return m_fallback;
        HttpAnswer answer = it->second.front();
        if (it->second.size() > 1)
            it->second.pop_front();
        return answer;
    }

    // Holds the connection until the test releases it, the server stops or the client hangs up.
    void HoldStalled(int connection)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_nStalled;
        m_arrived.notify_all();
        while (!m_bReleased && !m_bStop) {
            lock.unlock();
            pollfd readable{connection, POLLIN, 0};
            char byte;
            const bool bClosed = ::poll(&readable, 1, 20) > 0 && ::recv(connection, &byte, 1, MSG_PEEK) <= 0;
            lock.lock();
            if (bClosed)
                break;
        }
        --m_nStalled;
    }

    void Handle(int connection)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0)
                return;
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<size_t>(n));
        }
        const size_t targetStart = request.find(' ') + 1;
        const std::string target = request.substr(targetStart, request.find(' ', targetStart) - targetStart);
        HttpAnswer answer;
        bool bScripted = true;
        std::function<HttpAnswer(const std::string&)> answerer;
        std::function<HttpAnswer(const std::string&, const std::string&)> requestAnswerer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_targets.push_back(target);
            bScripted = m_answers.count(target) > 0 || (!m_answerer && !m_requestAnswerer);
            answer = Take(target);
            answerer = m_answerer;
            requestAnswerer = m_requestAnswerer;
            m_arrived.notify_all();
        }
        if (!bScripted)
            answer = requestAnswerer ? requestAnswerer(target, request.substr(0, request.find("\r\n\r\n")))
                                     : answerer(target);
        if (answer.bStall) {
            HoldStalled(connection);
            return;
        }
        if (answer.nDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.nDelayMs));
        std::string reply =
            "HTTP/1.1 " + std::to_string(answer.nStatus) + " Answer\r\nConnection: close\r\n" + answer.extraHeaders;
        if (answer.bAnnounceLength)
            reply += "Content-Length: " +
                     std::to_string(answer.nAnnouncedLength != std::string::npos ? answer.nAnnouncedLength
                                                                                 : answer.body.size()) +
                     "\r\n";
        reply += "\r\n" + answer.body;
        for (size_t sent = 0; sent < reply.size();) {
            const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    int m_listener = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnections{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::map<std::string, std::deque<HttpAnswer>> m_answers;
    std::function<HttpAnswer(const std::string&)> m_answerer;
    std::function<HttpAnswer(const std::string&, const std::string&)> m_requestAnswerer;
    HttpAnswer m_fallback = Reply(404, "missing");
    std::vector<std::string> m_targets;
    int m_nStalled = 0;
    bool m_bReleased = false;
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};
