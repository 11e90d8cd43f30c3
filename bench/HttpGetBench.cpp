#include "net/T_httpgetthread.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <thread>

namespace {

// A catalogue-like server on loopback that answers every GET with a brand list.
class LocalServer {
public:
    LocalServer() {
        server_.Get("/Parvik.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("12=Veszta\r\n13=Drumlane\r\n14=\"Korvin Precision\"\r\n",
                                 "text/plain; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    QByteArray url() const {
        return "http://127.0.0.1:" + QByteArray::number(port_) + "/Parvik.html?T=GetBrands";
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

LocalServer& server() {
    static LocalServer instance;
    return instance;
}

void BM_HttpGet(benchmark::State& state) {
    const QByteArray url = server().url();
    for (auto _ : state) {
        const QString body = HttpGet(url, [](QObject*, const QString&) { std::abort(); });
        benchmark::DoNotOptimize(body.size());
    }
}
BENCHMARK(BM_HttpGet)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(7);

// The floor: the same request with a new libcurl handle and connection, on the
// calling thread, body kept as bytes.
void BM_BareCurlGet(benchmark::State& state) {
    const QByteArray url = server().url();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        std::string body;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(
            handle, CURLOPT_WRITEFUNCTION,
            +[](char* data, std::size_t size, std::size_t count, void* out) {
                static_cast<std::string*>(out)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(handle) != CURLE_OK)
            std::abort();
        curl_easy_cleanup(handle);
        benchmark::DoNotOptimize(body.size());
    }
}
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMicrosecond)->MinTime(1)->Repetitions(7);

} // namespace

BENCHMARK_MAIN();
