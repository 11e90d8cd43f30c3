#include "Fm_product.h"

#include "Fonts.h"
#include "ServiceAddress.h"

#include <QPrintDialog>
#include <QPrinter>

TFrameProduct::TFrameProduct(QWidget* owner)
    : QWidget(owner) {
    setupUi(this);
    setFont(Tahoma(11));
    lbLoading->setFont(Tahoma(13, true));
    pMain->setPalette(QPalette(Qt::white));
    pLoading->setPalette(QPalette(Qt::white));
    pLoading->raise();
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
    if (dialog.exec() != QDialog::Accepted) {
        printer_.reset();
        return;
    }
    connect(
        WebBrowser, &QWebEngineView::printFinished, this, [this] { printer_.reset(); },
        Qt::SingleShotConnection);
    WebBrowser->print(printer_.get());
}

TThreadProduct::TThreadProduct(NoticeHandle target, const QString& productId)
    : FetchTask(target, ProductAddress(productId), StartNotice::FromConstructor)
    , ProductID(productId) {
    start();
}
