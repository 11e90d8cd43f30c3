#pragma once

#include <QByteArray>

#include <httplib.h>

#include <string>

// One GET, or a POST of a text, on a connection of its own.
struct Reply {
    int status = 0; // 0 when no answer came
    QByteArray contentType;
    QByteArray body;
};

inline Reply Fetch(const std::string& host, int port, const std::string& target) {
    httplib::Client client(host, port);
    client.set_read_timeout(30, 0);
    const httplib::Result result = client.Get(target);
    if (!result)
        return {};
    return {result->status, QByteArray::fromStdString(result->get_header_value("Content-Type")),
            QByteArray::fromStdString(result->body)};
}

inline Reply Post(const std::string& host, int port, const std::string& target,
                  const std::string& text) {
    httplib::Client client(host, port);
    client.set_read_timeout(30, 0);
    const httplib::Result result = client.Post(target, text, "text/plain; charset=utf-8");
    if (!result)
        return {};
    return {result->status, QByteArray::fromStdString(result->get_header_value("Content-Type")),
            QByteArray::fromStdString(result->body)};
}
