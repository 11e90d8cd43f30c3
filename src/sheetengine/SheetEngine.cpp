#include "product/SheetView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

// The sheet reaches the engine through a URL scheme of the program's own,
// which, unlike a data URL, has no size limit.
namespace {

constexpr char SheetScheme[] = "veszta-sheet";

// The engine learns of a scheme only before it starts, that is before the
// first profile is made; the module is loaded before that.
void registerSheetScheme() {
    QWebEngineUrlScheme scheme(SheetScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}
Q_CONSTRUCTOR_FUNCTION(registerSheetScheme)

// The written sheets, by number, as UTF-8, for the views to fetch.
QHash<quint64, QByteArray>& sheets() {
    static QHash<quint64, QByteArray> written;
    return written;
}

QUrl sheetUrl(quint64 number) {
    return QUrl(QString::fromLatin1(SheetScheme) + u':' + QString::number(number));
}

// Serves a written sheet to the view that asks for it.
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

// The engine reads its settings when the first profile is made. All views
// share one page process: a process of their own each would cost far more
// memory than the sheets themselves.
void configureEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                flags.append(" --renderer-process-limit=1").trimmed());
}

// One off-the-record profile for every view, made with the first one.
QWebEngineProfile* sheetProfile() {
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

// The sheet stays: a clicked link is told of, never followed.
class SheetPage : public QWebEnginePage {
public:
    SheetPage(QWebEngineProfile* profile, QObject* parent, std::function<void(const QUrl&)> clicked)
        : QWebEnginePage(profile, parent)
        , clicked_(std::move(clicked)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            clicked_(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    const std::function<void(const QUrl&)> clicked_;
};

class EngineSheetView final : public QWebEngineView, public SheetView {
public:
    EngineSheetView(QWidget* parent, Owner owner)
        : QWebEngineView(parent)
        , owner_(std::move(owner)) {
        setPage(new SheetPage(sheetProfile(), this, owner_.linkClicked));
        setContextMenuPolicy(Qt::NoContextMenu);
        page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);
        page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                         false);
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (written_ && ok && !hasDocument_) {
                hasDocument_ = true;
                owner_.documentReady();
            }
        });
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [this] { owner_.pageProcessEnded(); });
    }
    ~EngineSheetView() override { sheets().remove(sheet_); }

    QWidget* widget() override { return this; }

    void write(const QString& html) override {
        static quint64 lastSheet = 0;
        sheets().remove(sheet_);
        sheet_ = ++lastSheet;
        sheets().insert(sheet_, html.toUtf8());
        written_ = true;
        hasDocument_ = false;
        setUrl(sheetUrl(sheet_));
    }

    void clear() override { setUrl(QUrl(QStringLiteral("about:blank"))); }
    bool hasDocument() const override { return hasDocument_; }
    QString title() const override { return QWebEngineView::title(); }

    void printToPdf(const QPageLayout& layout, const QPageRanges& pages,
                    std::function<void(const QByteArray&)> done) override {
        page()->printToPdf(std::move(done), layout, pages);
    }

private:
    const Owner owner_;
    quint64 sheet_ = 0; // the written document's number in the sheet scheme
    bool written_ = false;
    bool hasDocument_ = false;
};

} // namespace

extern "C" Q_DECL_EXPORT SheetView* VesztaMakeSheetView(QWidget* parent, SheetView::Owner owner) {
    return new EngineSheetView(parent, std::move(owner));
}

static_assert(std::is_same_v<decltype(&VesztaMakeSheetView), MakeSheetView>);
