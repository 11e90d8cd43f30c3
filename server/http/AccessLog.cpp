/*
 * Builds access-log lines in nginx's combined format with the request time appended, and writes
 * batches of them to a file descriptor. AppendLogLine escapes every string the client sent and
 * reuses the formatted local time within each thread. ClientOf takes the client's address from the
 * forwarded-for list only through proxies listed as trusted. AccessLog::Write lets one writer at a
 * time through its mutex and cuts each batch at line ends into pieces of at most PIPE_BUF bytes.
 */
#include "AccessLog.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <unistd.h>

namespace {

// A client's text as nginx logs it: a quote, a backslash, a control
// character or a byte beyond ASCII as \xHH.
void appendEscaped(std::string& out, std::string_view text) {
    // An empty value is logged as "-", as nginx does for a missing one.
    if (text.empty()) {
        out += '-';
        return;
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    };
    for (auto at = text.begin(); at != text.end();) {
        // Plain characters are copied a run at a time; each other byte becomes four characters,
        // e.g. a quote (0x22) is written \x22.
        const auto run = std::find_if_not(at, text.end(), plain);
        out.append(at, run);
        if (run == text.end())
            break;
        const auto byte = static_cast<unsigned char>(*run);
        const char escaped[] = {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
        out.append(escaped, sizeof escaped);
        at = run + 1;
    }
}

// "[13/Dec/2026:21:30:00 +0800]", the local time; made once a second for
// each thread.
std::string_view localTime(std::time_t when) {
    thread_local std::time_t made = -1;
    thread_local char text[96];
    // The text is rebuilt only when the second changes, and the returned view points into this
    // thread's buffer, so it holds until this thread asks for another second.
    if (when != made) {
        static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm local{};
        localtime_r(&when, &local);
        // tm_gmtoff is seconds east of UTC: 28800 gives 480 minutes, written +0800.
        const long offset = local.tm_gmtoff / 60;
        std::snprintf(text, sizeof text, "[%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld]",
                      local.tm_mday, Months[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                      local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', std::abs(offset) / 60,
                      std::abs(offset) % 60);
        made = when;
    }
    return text;
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
    char digits[24];
    // 24 characters hold any 64-bit integer with its sign, so to_chars always has room here.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

void AppendLogLine(std::string& out, const LoggedRequest& request) {
    out += request.client;
    out += " - - ";
    out += localTime(std::chrono::system_clock::to_time_t(request.at));
    out += " \"";
    if (request.method.empty()) {
        out += '-';
    } else {
        appendEscaped(out, request.method);
        out += ' ';
        appendEscaped(out, request.target);
        // Every version other than 10 is logged as HTTP/1.1.
        out += request.version == 10 ? " HTTP/1.0" : " HTTP/1.1";
    }
    out += "\" ";
    appendNumber(out, request.status);
    out += ' ';
    appendNumber(out, request.bytes);
    out += " \"";
    appendEscaped(out, request.referer);
    out += "\" \"";
    appendEscaped(out, request.userAgent);
    out += "\" ";
    // Seconds to the millisecond, as nginx's $request_time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(request.took).count();
    appendNumber(out, ms / 1000);
    out += '.';
    out += char('0' + ms / 100 % 10);
    out += char('0' + ms / 10 % 10);
    out += char('0' + ms % 10);
    out += '\n';
}

std::string ClientOf(const boost::asio::ip::address& peer, std::string_view forwardedFor,
                     const std::vector<boost::asio::ip::address>& trustedProxies) {
    const auto trusted = [&trustedProxies](const boost::asio::ip::address& address) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), address)
               != trustedProxies.end();
    };
    std::string client = peer.to_string();
    // The list is believed only when the connection came straight from a trusted proxy; otherwise
    // the peer itself is the client.
    if (forwardedFor.empty() || !trusted(peer))
        return client;
    // From the right: each trusted proxy tells who it had the request from.
    while (!forwardedFor.empty()) {
        // The last entry was added by the nearest proxy: with a trusted peer and "A, B", a trusted
        // B gives A and an untrusted B gives B.
        const std::size_t comma = forwardedFor.rfind(',');
        std::string_view hop =
            comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor =
            comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        while (!hop.empty() && (hop.front() == ' ' || hop.front() == '\t'))
            hop.remove_prefix(1);
        while (!hop.empty() && (hop.back() == ' ' || hop.back() == '\t'))
            hop.remove_suffix(1);
        boost::system::error_code error;
        const boost::asio::ip::address address =
            boost::asio::ip::make_address(std::string(hop), error);
        if (error)
            break; // not an address: what a proxy told before it cannot be trusted
        client = address.to_string();
        if (!trusted(address))
            break;
    }
    return client;
}

// owned decides whether the destructor closes the descriptor, so a descriptor that other code
// still uses can be logged to without being closed.
AccessLog::AccessLog(int descriptor, bool owned)
    : descriptor_(descriptor)
    , owned_(owned) {}

AccessLog::~AccessLog() {
    if (owned_)
        ::close(descriptor_);
}

void AccessLog::Write(std::string& lines) {
    const std::lock_guard lock(mutex_);
    std::string_view left = lines;
    while (!left.empty()) {
        // Whole lines up to what a pipe writes at once.
        std::size_t piece = left.size();
        // A piece ends after the last newline in the first PIPE_BUF bytes, so on a pipe, whose
        // writes up to PIPE_BUF are not split, whole lines are not mixed with other writers'; with
        // no newline there, PIPE_BUF bytes go and a line is cut.
        if (piece > PIPE_BUF) {
            const std::size_t end = left.rfind('\n', PIPE_BUF - 1);
            piece = end == std::string_view::npos ? PIPE_BUF : end + 1;
        }
        const ssize_t written = ::write(descriptor_, left.data(), piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break; // a log that cannot be written loses its lines, never the answers
        // After a short write the next piece is measured from the first byte not yet written.
        left.remove_prefix(std::size_t(written));
    }
    // The caller's buffer is emptied whether or not all of it was written, ready for the next
    // batch.
    lines.clear();
}
