#pragma once

#include <QWebEngineView>

class QPrinter;

// The embedded browser of a product page: shows the HTML it is given and
// nothing else. It keeps nothing on disk, asks no server for anything, shows
// no context menu, and never leaves the data sheet: a clicked link to
// another product of the service is told of, any other one opens in the
// user's web browser. The sheet reaches the browser through a URL
// scheme of the program's own, which, unlike a data URL, has no size limit.
class ProductBrowser : public QWebEngineView {
    Q_OBJECT

public:
    explicit ProductBrowser(QWidget* parent = nullptr);
    ~ProductBrowser() override;

    // Replaces the document with `html`.
    void Write(const QString& html);
    // Whether a written document has finished loading, so that there is
    // something to print.
    bool HasDocument() const { return hasDocument_; }

Q_SIGNALS:
    void DocumentReady();
    // A link to another product of the service was clicked.
    void ProductLinkClicked(const QString& id, const QString& designation);

private:
    quint64 sheet_ = 0; // the written document's number in the sheet scheme
    bool written_ = false;
    bool hasDocument_ = false;
};
