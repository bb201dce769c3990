#pragma once

// A loopback HTTP stand-in for the tests of the program's web clients: every request is
// answered by the test's handler (status, type, headers, body, after a delay or never
// while the service runs), each connection on a thread of its own; the requests are kept
// for the test to read.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvtest {

struct HttpAsked {
    QByteArray method, path, body;
};

// A delay that lasts until the service stops: a server that never answers in time,
// whatever the client's time-out and however loaded the machine.
constexpr int kNoAnswer = -1;

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // before the answer starts, or kNoAnswer
};

class FakeHttpService {
public:
    using Handler = std::function<HttpAnswer(const HttpAsked&)>;

    explicit FakeHttpService(Handler handler) : m_handler(std::move(handler)) { start(); }
    // The same answer to every request.
    FakeHttpService(int status, QByteArray body, int delayMs = 0, QByteArray contentType = "text/xml")
        : m_handler([=](const HttpAsked&) { return HttpAnswer{status, body, contentType, {}, delayMs}; }) {
        start();
    }
    ~FakeHttpService() { stop(); }
    FakeHttpService(const FakeHttpService&) = delete;
    FakeHttpService& operator=(const FakeHttpService&) = delete;

    quint16 port() const { return m_port; }
    QString url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    // The body of the last request answered (empty when none).
    QByteArray received() {
        std::lock_guard l(m_mutex);
        return m_asked.isEmpty() ? QByteArray() : m_asked.last().body;
    }
    QList<HttpAsked> requests() {
        std::lock_guard l(m_mutex);
        return m_asked;
    }
    // Stops listening, lets the held answers go and waits for the answers under way.
    void stop() {
        if (m_fd < 0) return;
        {
            std::lock_guard l(m_mutex);
            m_stopping = true;
        }
        m_stopped.notify_all();
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_accept.joinable()) m_accept.join();
        ::close(m_fd);
        m_fd = -1;
        std::vector<std::thread> connections;
        {
            std::lock_guard l(m_mutex);
            connections.swap(m_connections);
        }
        for (std::thread& t : connections)
            if (t.joinable()) t.join();
    }

private:
    void start() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_accept = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0) return;
                std::lock_guard l(m_mutex);
                m_connections.emplace_back([this, c] { serve(c); });
            }
        });
    }

    void serve(int c) {
        QByteArray in;
        char buf[4096];
        qsizetype expected = -1;
        while (expected < 0 || in.size() < expected) {
            const ssize_t got = ::recv(c, buf, sizeof buf, 0);
            if (got <= 0) break;
            in.append(buf, got);
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end >= 0 && expected < 0) {
                const qsizetype at = in.toLower().indexOf("content-length:");
                const qsizetype eol = in.indexOf("\r\n", at);
                expected = end + 4 + (at >= 0 && at < end ? in.mid(at + 15, eol - at - 15).trimmed().toLongLong() : 0);
            }
        }
        HttpAsked asked;
        const QList<QByteArray> first = in.left(in.indexOf("\r\n")).split(' ');
        asked.method = first.value(0);
        asked.path = first.value(1);
        asked.body = in.mid(in.indexOf("\r\n\r\n") + 4);
        const HttpAnswer answer = m_handler(asked);
        {
            std::lock_guard l(m_mutex);
            m_asked << asked;
        }
        if (answer.delayMs == kNoAnswer) {
            std::unique_lock l(m_mutex);
            m_stopped.wait(l, [this] { return m_stopping; });
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " +
                         answer.contentType + "\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
        out += "\r\n" + answer.body;
        for (qsizetype sent = 0; sent < out.size();) {
            const ssize_t n = ::send(c, out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        ::close(c);
    }

    Handler m_handler;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_accept;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<std::thread> m_connections;
    QList<HttpAsked> m_asked;
};

} // namespace kvtest
