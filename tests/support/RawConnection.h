#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A raw connection to a server on loopback: what goes out and comes back,
// byte for byte.
class RawConnection {
public:
    // A `receiveBuffer` of some bytes keeps a large answer waiting in the
    // server rather than in this side's buffer.
    explicit RawConnection(int port, int receiveBuffer = 0) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const timeval wait{10, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawConnection() { ::close(socket_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) {
        ::send(socket_, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // Reads until `done` holds for what has come, the peer closes, or 10 s
    // pass without a byte.
    template <typename Done>
    QByteArray readUntil(Done done) {
        QByteArray answer;
        char buffer[65536];
        while (!done(answer)) {
            const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answer.append(buffer, got);
        }
        return answer;
    }
    // Everything until the peer closes.
    QByteArray readAll() {
        return readUntil([](const QByteArray&) { return false; });
    }
    // Sends `request` and returns the status line of the answer.
    QByteArray statusLineFor(const QByteArray& request) {
        send(request);
        const QByteArray answer =
            readUntil([](const QByteArray& got) { return got.contains("\r\n"); });
        return answer.left(answer.indexOf("\r\n"));
    }

private:
    int socket_ = -1;
    bool connected_ = false;
};
