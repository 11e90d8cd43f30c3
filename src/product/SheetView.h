#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPageRanges>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// A data sheet's view, made by the browser engine's module. The engine's
// libraries are most of what the program would otherwise load at start, and
// only a shown data sheet needs them, so the module is loaded then.
//
// The view shows the HTML it is given and nothing else. It keeps nothing on
// disk, asks no server for anything and shows no context menu; a clicked link
// is told of, never followed.
class SheetView {
public:
    // What the view tells the page it belongs to.
    struct Owner {
        // A written document has finished loading.
        std::function<void()> documentReady;
        std::function<void(const QUrl&)> linkClicked;
        // The page process has ended; a print under way ends with it.
        std::function<void()> pageProcessEnded;
    };

    virtual ~SheetView() = default;

    // The view as a widget, owned by the parent it was made with.
    virtual QWidget* widget() = 0;
    // Replaces the document with `html`.
    virtual void write(const QString& html) = 0;
    // An empty page, while the next document is fetched.
    virtual void clear() = 0;
    // Whether a written document has finished loading.
    virtual bool hasDocument() const = 0;
    virtual QString title() const = 0;
    // The document as a PDF in `layout`, to `done`; empty when the engine
    // could not make one.
    virtual void printToPdf(const QPageLayout& layout, const QPageRanges& pages,
                            std::function<void(const QByteArray&)> done) = 0;
};

// The module's entry point, by this name, makes a view as a child of
// `parent`.
using MakeSheetView = SheetView* (*)(QWidget* parent, SheetView::Owner owner);
inline constexpr char MakeSheetViewSymbol[] = "VesztaMakeSheetView";
