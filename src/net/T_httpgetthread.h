#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Called on the HTTP worker's thread when a request fails, with the worker as
// sender and the message for the user.
using HttpErrorEvent = std::function<void(QObject* sender, const QString& message)>;

// Bounds on every request, so that no server can hold a worker forever or fill
// the memory.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    // A transfer that receives nothing for this long fails.
    std::chrono::seconds idleTimeout{30};
    qint64 maxBodyBytes = qint64(256) << 20;
};
HttpLimits CurrentHttpLimits();
// Tests shorten the limits; requests that start later use the new ones.
void SetHttpLimits(const HttpLimits& limits);

// Sets up the HTTP library for the process, once. The library wants it done
// before other threads use it, so whoever starts workers calls it first; the
// state it leaves then belongs to that thread, which outlives the workers.
void PrepareHttpRequests();

// Requests in flight fail at once, and later ones fail without connecting:
// the application is quitting.
void AbandonHttpRequests();

// The text every failed request reports.
inline const QString HttpFailureMessage = QStringLiteral("获取远程数据失败！");

// One HTTP GET, or a POST of a text, with a new client and a new connection
// made directly to the host of the address. It runs on the thread that calls HttpGet, which is a
// task thread of the request's own: handing the transfer to a further thread
// would only add two thread wake-ups to every request.
class THttpGetThread : public QObject {
public:
    THttpGetThread();
    ~THttpGetThread() override;

    QByteArray Url;
    // Posted as UTF-8 text when set; otherwise the request is a GET.
    std::optional<QByteArray> Posted;
    QString Body;
    HttpErrorEvent OnHttpError;

    // Fetches Url into Body, posting Posted; reports a failure through
    // OnHttpError.
    void Execute();

private:
    struct Client;
    void FireHttpError(const QString& message);

    std::unique_ptr<Client> Http;
};

// Fetches `url` and returns the body as text, or an empty text after a
// failure, which `onError` has reported before HttpGet returns. Blocks its
// caller, so it is called only from task threads.
QString HttpGet(const QByteArray& url, HttpErrorEvent onError);
// The same for a POST of `text` (UTF-8, "text/plain").
QString HttpPost(const QByteArray& url, const QByteArray& text, HttpErrorEvent onError);
