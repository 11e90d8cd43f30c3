#include "ProductBrowser.h"

#include "config/BuildConfig.h"
#include "net/ServiceAddress.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

namespace {

// The engine's module: beside the program in a build, in the program's
// library folder once installed. Loaded once and kept.
struct SheetEngine {
    MakeSheetView make = nullptr;
    QString error;
};

const SheetEngine& sheetEngine() {
    static const SheetEngine engine = [] {
        const QString programFolder = QCoreApplication::applicationDirPath();
        QString error;
        for (const QString& folder :
             {programFolder, programFolder + u'/' + QStringLiteral(VESZTA_MODULE_DIR_FROM_BIN)}) {
            QLibrary module(folder + QStringLiteral("/veszta-sheet-engine"));
            if (const auto make =
                    reinterpret_cast<MakeSheetView>(module.resolve(MakeSheetViewSymbol)))
                return SheetEngine{make, {}};
            error = module.errorString();
        }
        return SheetEngine{nullptr, error};
    }();
    return engine;
}

} // namespace

ProductBrowser::ProductBrowser(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const SheetEngine& engine = sheetEngine();
    if (!engine.make) {
        auto* missing = new QLabel(
            QStringLiteral("无法显示数据表：浏览器组件未能载入（%1）").arg(engine.error), this);
        missing->setWordWrap(true);
        missing->setAlignment(Qt::AlignCenter);
        layout->addWidget(missing);
        return;
    }
    view_ =
        engine.make(this, {[this] { Q_EMIT DocumentReady(); },
                           [this](const QUrl& url) {
                               if (const std::optional<NamedProduct> product = ProductOfLink(url))
                                   Q_EMIT ProductLinkClicked(product->id, product->designation);
                               else
                                   QDesktopServices::openUrl(url);
                           },
                           [this] { Q_EMIT PageProcessEnded(); }});
    layout->addWidget(view_->widget());
    setFocusProxy(view_->widget());
}

void ProductBrowser::Write(const QString& html) {
    if (view_)
        view_->write(html);
}

void ProductBrowser::Clear() {
    if (view_)
        view_->clear();
}

void ProductBrowser::PrintToPdf(const QPageLayout& layout, const QPageRanges& pages,
                                std::function<void(const QByteArray&)> done) {
    if (view_)
        view_->printToPdf(layout, pages, std::move(done));
    else
        done({});
}
