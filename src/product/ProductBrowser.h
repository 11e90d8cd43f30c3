#pragma once

#include "SheetView.h"

#include <QWidget>

// The embedded browser of a product page, in the browser engine's module
// (see SheetView), which the first product page loads. A clicked link to
// another product of the service is told of, any other one opens in the
// user's web browser. Without the module the page says so in place of the
// sheet.
class ProductBrowser : public QWidget {
    Q_OBJECT

public:
    explicit ProductBrowser(QWidget* parent = nullptr);

    // Replaces the document with `html`.
    void Write(const QString& html);
    // An empty page while the next document is fetched.
    void Clear();
    // Whether a written document has finished loading, so that there is
    // something to print.
    bool HasDocument() const { return view_ && view_->hasDocument(); }
    QString Title() const { return view_ ? view_->title() : QString(); }
    // The document as a PDF in `layout`, to `done`; empty when there is no
    // engine or it could not make one.
    void PrintToPdf(const QPageLayout& layout, const QPageRanges& pages,
                    std::function<void(const QByteArray&)> done);

Q_SIGNALS:
    void DocumentReady();
    // A link to another product of the service was clicked.
    void ProductLinkClicked(const QString& id, const QString& designation);
    // The engine's page process has ended.
    void PageProcessEnded();

private:
    SheetView* view_ = nullptr; // a child widget; none without the module
};
