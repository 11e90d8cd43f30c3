#pragma once

#include "Notices.h"
#include "TaskThread.h"
#include "ui_Fm_product.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPrinter;

// A product page's frame: the product's data sheet in an embedded browser,
// with a loading panel while it is fetched.
class TFrameProduct : public QWidget, public Ui::FrameProduct, public NoticeTarget {
    Q_OBJECT

public:
    explicit TFrameProduct(QWidget* owner = nullptr);
    ~TFrameProduct() override;

    // Blanks the browser and starts the worker that fetches the data sheet.
    void LoadProduct(const QString& productId);

    void NoticeEvent(uint message, quintptr wParam, qintptr lParam) override;

    // Whether the browser has a document to print.
    bool CanPrint() const { return WebBrowser->HasDocument(); }
    // The system print dialog, then the browser prints its document.
    void PrintWithDialog();
    // The browser prints its document on `printer` and returns when it has
    // finished, as a print preview needs it; does nothing while the browser
    // is printing already.
    void PrintAndWait(QPrinter* printer);
    // The document as a PDF on A4 paper; `done` receives it, empty when the
    // browser could not make one.
    void PrintToPdf(std::function<void(const QByteArray&)> done);

private:
    void becomeIdle();

    std::unique_ptr<QPrinter> printer_;
    bool waitingForPrint_ = false;
};

// The product worker: its start notice goes out from the constructor, on the
// creating thread, before the thread starts.
class TThreadProduct : public FetchTask {
public:
    TThreadProduct(NoticeHandle target, const QString& productId);

    const QString ProductID;
};
