#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The catalogue service page the client asks, chosen at start: the command
// line's `--service-page URL`, else the user's settings, else the system's
// (/etc/xdg/Drumlane/Veszta.conf), each under the key "ServicePage", else
// the page the client was built for.
struct ServicePageChoice {
    QByteArray url;
    QString source; // where it was found, for a message
};

// An address the client cannot use, or a command line it cannot read; the
// message is the one the user sees.
class ServicePageError : public std::runtime_error {
public:
    explicit ServicePageError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// `arguments` as the program was started with them, the program first.
// Throws ServicePageError.
ServicePageChoice ChooseServicePage(const QStringList& arguments);

// Why `url` can be no service page (not http or https, no host, a query or
// a fragment of its own, not a URL); empty when it can.
QString ServicePageProblem(const QByteArray& url);
