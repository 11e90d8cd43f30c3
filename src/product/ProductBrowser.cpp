#include "ProductBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Lets through only what a written document is made of.
class NoRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        info.block(scheme != u"data" && scheme != u"about");
    }
};

// One off-the-record profile for every product page, made with the first one.
QWebEngineProfile* productProfile() {
    static QWebEngineProfile* profile = [] {
        auto* shared = new QWebEngineProfile(QCoreApplication::instance());
        shared->setUrlRequestInterceptor(new NoRequests(shared));
        shared->setHttpCacheType(QWebEngineProfile::NoCache);
        shared->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return shared;
    }();
    return profile;
}

// A clicked link opens in the user's web browser; the sheet stays.
class SheetPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            QDesktopServices::openUrl(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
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

void ProductBrowser::Write(const QString& html) {
    written_ = true;
    hasDocument_ = false;
    setHtml(html, QUrl(QStringLiteral("about:blank")));
}
