#include "T_httpgetthread.h"

#include "CharsetDecoder.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex limitsMutex;
HttpLimits limits;
std::atomic<bool> abandoned{false};

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size()
           && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// What one transfer collects: the final response's headers and its body.
struct Transfer {
    QByteArray body;
    QByteArray contentType;
    bool hasLocation = false;
    qint64 maxBodyBytes = 0;
    std::chrono::seconds idleTimeout{0};
    std::chrono::steady_clock::time_point lastReceived = std::chrono::steady_clock::now();

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->lastReceived = std::chrono::steady_clock::now();
        const QByteArrayView line(data, qsizetype(size * count));
        // Each response (an interim 100 too) begins with its status line.
        if (startsWithNoCase(line, "HTTP/")) {
            transfer->contentType.clear();
            transfer->hasLocation = false;
        } else if (startsWithNoCase(line, "Location:")) {
            transfer->hasLocation = true;
        } else if (startsWithNoCase(line, "Content-Type:")) {
            transfer->contentType = line.sliced(13).toByteArray().trimmed();
        }
        return size * count;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->lastReceived = std::chrono::steady_clock::now();
        const auto bytes = qint64(size * count);
        if (transfer->body.size() + bytes > transfer->maxBodyBytes)
            return 0; // fails the transfer
        transfer->body.append(data, qsizetype(bytes));
        return size * count;
    }

    // libcurl calls it about once a second at least, also while nothing
    // arrives; a non-zero answer fails the transfer.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto* transfer = static_cast<const Transfer*>(self);
        const bool idle =
            std::chrono::steady_clock::now() - transfer->lastReceived > transfer->idleTimeout;
        return abandoned.load() || idle ? 1 : 0;
    }
};

} // namespace

HttpLimits CurrentHttpLimits() {
    const std::lock_guard lock(limitsMutex);
    return limits;
}

void SetHttpLimits(const HttpLimits& newLimits) {
    const std::lock_guard lock(limitsMutex);
    limits = newLimits;
}

void PrepareHttpRequests() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised);
}

void AbandonHttpRequests() {
    abandoned = true;
}

// The HTTP client of one worker: an easy handle that asks exactly what the
// catalogue service expects and nothing more.
struct THttpGetThread::Client {
    struct HandleDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    using Headers = std::unique_ptr<curl_slist, ListDeleter>;

    std::unique_ptr<CURL, HandleDeleter> handle;
    Headers headers;
    Headers postHeaders;

    Client() {
        // Done already where a task thread asks; this covers a caller on its
        // own thread, as tests and benchmarks are.
        PrepareHttpRequests();
        handle.reset(curl_easy_init());
        // After Host, in this order; a given Accept replaces libcurl's own.
        for (const char* header : {"Accept: text/html, */*", "Accept-Encoding: identity",
                                   "User-Agent: Http-Get-Tobrel"}) {
            headers.reset(curl_slist_append(headers.release(), header));
            postHeaders.reset(curl_slist_append(postHeaders.release(), header));
        }
        // The body goes with the head; no wait for a "100 Continue".
        for (const char* header : {"Content-Type: text/plain; charset=utf-8", "Expect:"})
            postHeaders.reset(curl_slist_append(postHeaders.release(), header));
    }

    // The body as text; empty after any failure.
    QString fetch(const QByteArray& url, const std::optional<QByteArray>& posted) {
        if (!handle || !headers || !postHeaders || abandoned)
            return {};
        CURL* const h = handle.get();
        const HttpLimits bounds = CurrentHttpLimits();
        Transfer transfer;
        transfer.maxBodyBytes = bounds.maxBodyBytes;
        transfer.idleTimeout = bounds.idleTimeout;

        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // A server over TLS proves its name with a certificate the system
        // trusts, or one that OpenSSL's variables point to.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        for (const auto& [variable, option] : {std::pair{"SSL_CERT_FILE", CURLOPT_CAINFO},
                                               std::pair{"SSL_CERT_DIR", CURLOPT_CAPATH}}) {
            if (const QByteArray path = qgetenv(variable); !path.isEmpty())
                curl_easy_setopt(h, option, path.constData());
        }
        char reason[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
        curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, posted ? postHeaders.get() : headers.get());
        if (posted) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(posted->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, posted->constData());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(bounds.connectTimeout.count()));
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bounds.maxBodyBytes));
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

        const CURLcode performed = curl_easy_perform(h);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        if (performed != CURLE_OK) {
            // The user sees the failure box; the reason is for whoever
            // looks after the installation.
            if (!abandoned)
                std::fprintf(stderr, "veszta: %s: %s\n", url.constData(),
                             reason[0] ? reason : curl_easy_strerror(performed));
            return {};
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299)
            return {};
        // A 2xx that points elsewhere is a redirection, which is not followed.
        if (transfer.hasLocation && status != 201)
            return {};
        return DecodeBody(transfer.body, transfer.contentType);
    }
};

THttpGetThread::THttpGetThread() = default;

THttpGetThread::~THttpGetThread() = default;

void THttpGetThread::Execute() {
    Body.clear();
    try {
        if (!Http)
            Http = std::make_unique<Client>();
        Body = Http->fetch(Url, Posted);
        if (Body.isEmpty())
            FireHttpError(HttpFailureMessage);
    } catch (...) {
        FireHttpError(HttpFailureMessage);
    }
}

void THttpGetThread::FireHttpError(const QString& message) {
    // Taken out before the call, so that a failure is reported once even when
    // the handler throws.
    const HttpErrorEvent handler = std::exchange(OnHttpError, nullptr);
    if (!handler)
        return;
    try {
        handler(this, message);
    } catch (...) {
        // Nothing is left to report it to.
    }
}

QString HttpGet(const QByteArray& url, HttpErrorEvent onError) {
    THttpGetThread worker;
    worker.Url = url;
    worker.OnHttpError = std::move(onError);
    worker.Execute();
    return worker.Body;
}

QString HttpPost(const QByteArray& url, const QByteArray& text, HttpErrorEvent onError) {
    THttpGetThread worker;
    worker.Url = url;
    worker.Posted = text;
    worker.OnHttpError = std::move(onError);
    worker.Execute();
    return worker.Body;
}
