#include "Fm_product.h"

#include "Fonts.h"
#include "Modality.h"
#include "ServiceAddress.h"

#include <QEventLoop>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QWebEnginePage>

TFrameProduct::TFrameProduct(QWidget* owner)
    : QWidget(owner) {
    setupUi(this);
    setFont(Tahoma(11));
    pMain->setPalette(QPalette(Qt::white));
    SetUpLoadingPanel(*pLoading, *lbLoading);
}

TFrameProduct::~TFrameProduct() = default;

void TFrameProduct::LoadProduct(const QString& productId) {
    WebBrowser->setUrl(QUrl(QStringLiteral("about:blank")));
    new TThreadProduct(Handle(), productId);
}

void TFrameProduct::NoticeEvent(uint message, quintptr wParam, qintptr lParam) {
    if (message == WM_TASK_DATA && wParam == 0) {
        setEnabled(false);
        pLoading->show();
    } else if (message == WM_TASK_DATA && wParam == 1) {
        WebBrowser->Write(*reinterpret_cast<const QString*>(lParam));
        becomeIdle();
    } else if (message == WM_TASK_FAILED) {
        becomeIdle();
    }
}

void TFrameProduct::becomeIdle() {
    pLoading->hide();
    setEnabled(true);
}

void TFrameProduct::PrintWithDialog() {
    // The printer lives until the browser has finished with it.
    if (printer_)
        return;
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), this);
    if (Modality::Exec(dialog) != QDialog::Accepted) {
        printer_.reset();
        return;
    }
    connect(
        WebBrowser, &QWebEngineView::printFinished, this, [this] { printer_.reset(); },
        Qt::SingleShotConnection);
    WebBrowser->print(printer_.get());
}

void TFrameProduct::PrintAndWait(QPrinter* printer) {
    // The browser prints one job at a time and would never finish a second.
    if (printer_ || waitingForPrint_)
        return;
    const QScopedValueRollback waiting(waitingForPrint_, true);
    QEventLoop printing;
    bool finished = false;
    const auto finish = [&] {
        finished = true;
        printing.quit();
    };
    connect(WebBrowser, &QWebEngineView::printFinished, &printing, finish);
    connect(WebBrowser->page(), &QWebEnginePage::renderProcessTerminated, &printing, finish);
    WebBrowser->print(printer);
    if (!finished)
        printing.exec();
}

void TFrameProduct::PrintToPdf(std::function<void(const QByteArray&)> done) {
    WebBrowser->page()->printToPdf(std::move(done),
                                   QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

TThreadProduct::TThreadProduct(NoticeHandle target, const QString& productId)
    : FetchTask(target, ProductAddress(productId), StartNotice::FromConstructor)
    , ProductID(productId) {
    start();
}
