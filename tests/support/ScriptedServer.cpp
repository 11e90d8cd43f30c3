#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

QByteArray ScriptedServer::response(const QByteArray& statusLine, const QByteArray& headers,
                                    const QByteArray& body) {
    return statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

ScriptedServer::ScriptedServer(Reply reply)
    : ScriptedServer([reply](const QByteArray&, int) { return reply; }) {}

ScriptedServer::ScriptedServer(Responder responder)
    : responder_(std::move(responder)) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
    acceptor_.join();
    for (std::thread& thread : threads_)
        thread.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

QByteArray ScriptedServer::url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(port_) + path;
}

std::vector<QByteArray> ScriptedServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedServer::release() {
    {
        const std::lock_guard lock(mutex_);
        isReleased_ = true;
    }
    released_.notify_all();
}

bool ScriptedServer::waitReadable(int socket) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    ::poll(fds, 2, -1);
    return (fds[1].revents & POLLIN) == 0;
}

void ScriptedServer::waitForRelease(bool releasable) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return (releasable && isReleased_) || stopping_; });
}

void ScriptedServer::acceptLoop() {
    while (waitReadable(listener_)) {
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        const int connection = connections_++;
        threads_.emplace_back([this, socket, connection] { serve(socket, connection); });
    }
}

void ScriptedServer::serve(int socket, int connection) {
    QByteArray request;
    const auto receive = [&] {
        char buffer[4096];
        const ssize_t got = waitReadable(socket) ? ::recv(socket, buffer, sizeof buffer, 0) : 0;
        if (got > 0)
            request.append(buffer, got);
        return got > 0;
    };
    while (!request.contains("\r\n\r\n") && receive()) {
    }
    // A posted body is read whole, after a 100 Continue when it waits for one.
    const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
    const QByteArray head = request.left(headEnd).toLower();
    const qsizetype length = head.indexOf("\r\ncontent-length:");
    if (headEnd > 3 && length >= 0) {
        const qsizetype bodySize =
            head.mid(length + 17, head.indexOf('\r', length + 2) - length - 17)
                .trimmed()
                .toLongLong();
        if (head.contains("\r\nexpect: 100-continue"))
            ::send(socket, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
        while (request.size() < headEnd + bodySize && receive()) {
        }
    }
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }

    const auto sendAll = [socket](const char* data, qsizetype size) {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, std::size_t(size), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= sent;
        }
        return true;
    };
    bool open = true;
    for (const Step& step : responder_(request, connection)) {
        if (!open)
            break;
        switch (step.kind) {
        case Step::Kind::Send:
            open = sendAll(step.bytes.constData(), step.bytes.size());
            break;
        case Step::Kind::Repeat:
            for (qint64 i = 0; open && i < step.count; ++i)
                open = sendAll(step.bytes.constData(), step.bytes.size());
            break;
        case Step::Kind::Trickle:
            for (qsizetype i = 0; open && i < step.bytes.size(); ++i) {
                open = sendAll(step.bytes.constData() + i, 1);
                std::unique_lock lock(mutex_);
                if (released_.wait_for(lock, step.interval, [this] { return stopping_; }))
                    open = false;
            }
            break;
        case Step::Kind::Close:
            ::shutdown(socket, SHUT_RDWR);
            open = false;
            break;
        case Step::Kind::Reset: {
            const linger abort{1, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            open = false;
            break;
        }
        case Step::Kind::Hang:
        case Step::Kind::Stall:
            waitForRelease(step.kind == Step::Kind::Hang);
            break;
        }
    }
    ::close(socket);
}
