#include "ProductBrowser.h"

#include "ServiceAddress.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHash>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace {

constexpr char SheetScheme[] = "veszta-sheet";

// The browser learns of a scheme only before the application object exists.
void registerSheetScheme() {
    QWebEngineUrlScheme scheme(SheetScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(registerSheetScheme)

// The written sheets, by number, as UTF-8, for the browsers to fetch.
QHash<quint64, QByteArray>& sheets() {
    static QHash<quint64, QByteArray> written;
    return written;
}

QUrl sheetUrl(quint64 number) {
    return QUrl(QString::fromLatin1(SheetScheme) + u':' + QString::number(number));
}

// Serves a written sheet to the browser that asks for it.
class SheetSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        bool ok = false;
        const quint64 number = job->requestUrl().path().toULongLong(&ok);
        const auto sheet = sheets().constFind(number);
        if (!ok || sheet == sheets().cend()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(*sheet);
        body->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", body);
    }
};

// Lets through only what a written document is made of.
class NoRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        info.block(scheme != QLatin1String(SheetScheme) && scheme != u"about");
    }
};

// The browser engine reads its settings when the first profile is made. All
// product pages share one page process: a process of their own each would
// cost far more memory than the sheets themselves.
void configureEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                flags.append(" --renderer-process-limit=1").trimmed());
}

// One off-the-record profile for every product page, made with the first one.
QWebEngineProfile* productProfile() {
    static QWebEngineProfile* profile = [] {
        configureEngine();
        auto* shared = new QWebEngineProfile(QCoreApplication::instance());
        shared->setUrlRequestInterceptor(new NoRequests(shared));
        shared->installUrlSchemeHandler(SheetScheme, new SheetSchemeHandler(shared));
        shared->setHttpCacheType(QWebEngineProfile::NoCache);
        shared->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return shared;
    }();
    return profile;
}

// The sheet stays: a clicked link to a product goes to the browser that
// shows the sheet, any other one to the user's web browser.
class SheetPage : public QWebEnginePage {
public:
    SheetPage(QWebEngineProfile* profile, ProductBrowser* browser)
        : QWebEnginePage(profile, browser)
        , browser_(browser) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            if (const std::optional<NamedProduct> product = ProductOfLink(url))
                Q_EMIT browser_->ProductLinkClicked(product->id, product->designation);
            else
                QDesktopServices::openUrl(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    ProductBrowser* const browser_;
};

} // namespace

ProductBrowser::ProductBrowser(QWidget* parent)
    : QWebEngineView(parent) {
    setPage(new SheetPage(productProfile(), this));
    setContextMenuPolicy(Qt::NoContextMenu);
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (written_ && ok && !hasDocument_) {
            hasDocument_ = true;
            Q_EMIT DocumentReady();
        }
    });
}

ProductBrowser::~ProductBrowser() {
    sheets().remove(sheet_);
}

void ProductBrowser::Write(const QString& html) {
    static quint64 lastSheet = 0;
    sheets().remove(sheet_);
    sheet_ = ++lastSheet;
    sheets().insert(sheet_, html.toUtf8());
    written_ = true;
    hasDocument_ = false;
    setUrl(sheetUrl(sheet_));
}
