// Holds many keep-alive connections to a server idle, each after one answered
// request, and meanwhile times requests on a connection of their own.
//   idle_connections PORT PATH CONNECTIONS TIMED
// Prints how many connections were held and the median and largest time of
// the timed requests in milliseconds.

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    if (socket < 0
        || ::connect(socket, static_cast<sockaddr*>(static_cast<void*>(&address)), sizeof address)
               != 0) {
        if (socket >= 0)
            ::close(socket);
        return -1;
    }
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return socket;
}

// Sends one request and reads its whole answer, known by its Content-Length.
bool exchange(int socket, const std::string& request) {
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    std::string answer;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        answer.append(buffer, std::size_t(got));
        const std::size_t head = answer.find("\r\n\r\n");
        const std::size_t length = answer.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos
            && answer.size() >= head + 4 + std::stoul(answer.substr(length + 16)))
            return true;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: idle_connections PORT PATH CONNECTIONS TIMED\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string request =
        std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int wanted = std::atoi(argv[3]);
    const int timed = std::atoi(argv[4]);

    std::vector<int> idle;
    for (int i = 0; i < wanted; ++i) {
        const int socket = connectTo(port);
        if (socket < 0 || !exchange(socket, request)) {
            std::fprintf(stderr, "connection %d failed\n", i);
            break;
        }
        idle.push_back(socket);
    }
    std::vector<double> times;
    for (int i = 0; i < timed; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int socket = connectTo(port);
        const bool ok = socket >= 0 && exchange(socket, request);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (socket >= 0)
            ::close(socket);
        if (!ok) {
            std::fprintf(stderr, "timed request %d failed\n", i);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu held, median %.2f ms, max %.2f ms\n", idle.size(), times[times.size() / 2],
                times.back());
    for (const int socket : idle)
        ::close(socket);
    return idle.size() == std::size_t(wanted) ? 0 : 1;
}
