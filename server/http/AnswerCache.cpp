#include "AnswerCache.h"

#include <boost/beast/http/status.hpp>

namespace http = boost::beast::http;

Answer::Answer(int answerStatus, std::string_view contentType, QByteArray answerBody)
    : status(answerStatus)
    , body(std::move(answerBody)) {
    for (const bool keepAlive : {true, false}) {
        std::string& out = keepAlive ? keepAliveHead : closeHead;
        out.reserve(160);
        out += "HTTP/1.1 ";
        out += std::to_string(status);
        out += ' ';
        const auto phrase = http::obsolete_reason(http::int_to_status(unsigned(status)));
        out.append(phrase.data(), phrase.size());
        out += "\r\n";
        if (!keepAlive)
            out += "Connection: close\r\n";
        out += "Content-Length: ";
        out += std::to_string(body.size());
        out += "\r\n";
        if (!contentType.empty()) {
            out += "Content-Type: ";
            out += contentType;
            out += "\r\n";
        }
        if (keepAlive)
            out += "Keep-Alive: timeout=5, max=1000\r\n";
    }
}

SharedAnswer AnswerCache::Find(std::string_view target) {
    const auto found = answers_.find(target);
    if (found == answers_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    return found->second;
}

void AnswerCache::Keep(std::string_view target, SharedAnswer answer) {
    const std::size_t bytes = answer->bytes() + target.size();
    if (bytes > limit_ / 8 || answers_.contains(target))
        return;
    while (bytes_ + bytes > limit_ && !order_.empty()) {
        const auto oldest = answers_.find(*order_.front());
        bytes_ -= oldest->second->bytes() + oldest->first.size();
        answers_.erase(oldest);
        order_.pop_front();
    }
    const auto kept = answers_.emplace(std::string(target), std::move(answer)).first;
    order_.push_back(&kept->first);
    bytes_ += bytes;
}

void AnswerCache::Clear() {
    answers_.clear();
    order_.clear();
    bytes_ = 0;
}
