#pragma once

#include "net/TaskThread.h"
#include "page/Page.h"
#include "ui_Fm_product.h"

#include <QPageLayout>

#include <functional>
#include <memory>

class QPrinter;

// A product page's frame: the product's data sheet in an embedded browser,
// with a loading panel while it is fetched. It prints and exports the sheet
// as the browser makes it, a PDF.
class TFrameProduct : public Page, public Ui::FrameProduct {
    Q_OBJECT

public:
    // A page for `productId`, which Start loads.
    explicit TFrameProduct(QWidget* owner = nullptr, QString productId = {});
    ~TFrameProduct() override;

    // Blanks the browser and starts the worker that fetches the data sheet.
    void LoadProduct(const QString& productId);

    // The one page layout of a printed data sheet, on paper, in a preview or
    // as PDF: A4, portrait, 10 mm margins.
    static QPageLayout SheetPageLayout();

    // Whether the browser has a document to print.
    bool CanPrint() const { return WebBrowser && WebBrowser->HasDocument(); }
    // The system print dialog, then the sheet goes to the printer as a PDF.
    void PrintWithDialog();
    // The browser prints its document on `printer` and returns when it has
    // finished, as a print preview needs it; does nothing while a print is
    // running already.
    void PrintAndWait(QPrinter* printer);
    // The document as a PDF in the sheet's page layout; `done` receives it,
    // empty when the browser could not make one.
    void PrintToPdf(std::function<void(const QByteArray&)> done);

    void Start() override;
    Readiness PrintReadiness() const override;
    void Print() override;
    void PreparePreview(QPrinter& printer) const override;
    void PrintPreview(QPrinter& printer) override;
    QList<Export::Format> ExportFormats() const override;
    void ExportTo(const QString& path, Export::Format format) override;
    // The sheet's title, its brand, designation and type, once it is shown.
    QString Description() const override;

protected:
    // The sheet's panel keeps its size on the form while the page has room
    // for it, and shrinks with a smaller page, its scroll bars in view.
    void resizeEvent(QResizeEvent* event) override;
    // Writes the fetched data sheet into the browser; the keyboard scrolls
    // it once it is shown.
    void ShowData(const QString& html) override;
    void ForgetControls() override;

private:
    // Draws the sheet on `printer` in its layout, then runs `done`.
    void printOn(QPrinter& printer, std::function<void()> done);

    const QString productId_;
    QSize mainDesign_;
    std::unique_ptr<QPrinter> printer_;
    quint64 printJob_ = 0; // the print running, 0 for none
    quint64 lastPrintJob_ = 0;
};

// A new product page for `productId`, as Show details makes it.
Page* NewProductPage(const QString& productId, QWidget* owner);

// The product worker: its start notice goes out from the constructor, on the
// creating thread, before the thread starts.
class TThreadProduct : public FetchTask {
public:
    TThreadProduct(NoticeHandle target, const QString& productId);

    const QString ProductID;
};
