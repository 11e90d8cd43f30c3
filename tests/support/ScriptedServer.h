#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// An HTTP peer on 127.0.0.1 with an ephemeral port for wire-level tests: it
// records the bytes of every request and answers each connection with a
// scripted reply, faults included. Each connection has a thread of its own.
class ScriptedServer {
public:
    struct Step {
        enum class Kind { Send, Repeat, Trickle, Close, Reset, Hang, Stall };
        Kind kind;
        QByteArray bytes;
        std::chrono::milliseconds interval{0};
        qint64 count = 1;
    };
    using Reply = std::vector<Step>;
    // Chooses the reply from the request's bytes and the connection's number.
    using Responder = std::function<Reply(const QByteArray& request, int connection)>;

    static Step send(QByteArray bytes) { return {Step::Kind::Send, std::move(bytes)}; }
    // Sends the bytes `count` times over.
    static Step repeat(QByteArray bytes, qint64 count) {
        return {Step::Kind::Repeat, std::move(bytes), {}, count};
    }
    // Sends the bytes one at a time, `interval` apart.
    static Step trickle(QByteArray bytes, std::chrono::milliseconds interval) {
        return {Step::Kind::Trickle, std::move(bytes), interval};
    }
    static Step close() { return {Step::Kind::Close, {}}; }
    // Closes with a TCP reset.
    static Step reset() { return {Step::Kind::Reset, {}}; }
    // Waits until release() or the server's end, then goes on.
    static Step hang() { return {Step::Kind::Hang, {}}; }
    // Waits until the server's end.
    static Step stall() { return {Step::Kind::Stall, {}}; }

    // A complete response with a Content-Length header.
    static QByteArray response(const QByteArray& statusLine, const QByteArray& headers,
                               const QByteArray& body);

    explicit ScriptedServer(Responder responder);
    // Every connection gets the same reply.
    explicit ScriptedServer(Reply reply);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    QByteArray url(const QByteArray& path = "/Parvik.html") const;
    std::vector<QByteArray> requests() const;
    int connections() const { return connections_.load(); }
    // Lets every hanging reply go on.
    void release();

private:
    void acceptLoop();
    void serve(int socket, int connection);
    bool waitReadable(int socket);
    void waitForRelease(bool releasable);

    Responder responder_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    quint16 port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    bool stopping_ = false;
    std::vector<QByteArray> requests_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};
