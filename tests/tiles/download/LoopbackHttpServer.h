#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests: one thread, one answer per
// connection, answers set per path, every request line recorded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
};

inline HttpAnswer Reply(int nStatus, std::string body, std::string extraHeaders = std::string())
{
    HttpAnswer answer;
    answer.nStatus = nStatus;
    answer.body = std::move(body);
    answer.extraHeaders = std::move(extraHeaders);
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
        ::listen(m_listener, 16);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_bStop = true;
        m_thread.join();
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
        m_answers[target] = answer;
    }
    void AnswerOthers(const HttpAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fallback = answer;
    }
    std::vector<std::string> Targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }
    int Connections() const { return m_nConnections; }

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
            Handle(connection);
            ::close(connection);
        }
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
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_targets.push_back(target);
            const auto it = m_answers.find(target);
            answer = it != m_answers.end() ? it->second : m_fallback;
        }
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
    std::map<std::string, HttpAnswer> m_answers;
    HttpAnswer m_fallback = Reply(404, "missing");
    std::vector<std::string> m_targets;
    std::thread m_thread;
};
