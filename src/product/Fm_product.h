#pragma once

#include "Notices.h"
#include "TaskThread.h"
#include "ui_Fm_product.h"

#include <QWidget>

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

private:
    void becomeIdle();

    std::unique_ptr<QPrinter> printer_;
};

// The product worker: its start notice goes out from the constructor, on the
// creating thread, before the thread starts.
class TThreadProduct : public FetchTask {
public:
    TThreadProduct(NoticeHandle target, const QString& productId);

    const QString ProductID;
};
