#pragma once

#include "BusyPage.h"
#include "Export.h"
#include "app/NamedProduct.h"

#include <QList>
#include <QString>

#include <optional>

class QPrinter;

// A page of the main window's workspace, as the window's commands ask of the
// active one: each kind of page answers for itself, in its own folder.
class Page : public BusyPage {
    Q_OBJECT

public:
    using BusyPage::BusyPage;

    // Whether the page has something for a command now.
    enum class Readiness {
        Ready,
        Loading, // "数据加载未完成，暂时无法…！"
        Empty,   // "目前无可用于…的信息！"
    };

    // Runs once the page stands in the workspace, its window made.
    virtual void Start() {}

    virtual Readiness PrintReadiness() const { return Readiness::Ready; }
    // Prints the page as its kind is printed; reports failures itself.
    virtual void Print() = 0;
    // Sets up a preview's printer for the page, then draws the page on it.
    virtual void PreparePreview(QPrinter& /*printer*/) const {}
    virtual void PrintPreview(QPrinter& printer) = 0;

    virtual Readiness ExportReadiness() const { return PrintReadiness(); }
    // The formats the page is written in, the first the one offered first.
    virtual QList<Export::Format> ExportFormats() const = 0;
    // Writes the page to `path`; reports failures itself, perhaps after
    // returning.
    virtual void ExportTo(const QString& path, Export::Format format) = 0;

    // The product Show details opens from this page, if any.
    virtual std::optional<NamedProduct> SelectedProduct() const { return std::nullopt; }
    // The rows the page counts for the status bar, if it counts any.
    virtual std::optional<int> RowCount() const { return std::nullopt; }
    // Puts the keyboard in the page's designation field, its text selected;
    // a page without one ignores it.
    virtual void FindDesignation() {}
    // What tells the page apart from others of its kind, for its tab's tip;
    // empty until it has something to tell.
    virtual QString Description() const { return {}; }

Q_SIGNALS:
    // The user asks for Show details from the page.
    void ShowDetailsRequested();
    // The user asks for another product's page.
    void ProductRequested(const QString& id, const QString& designation);
    // What RowCount answers may have changed.
    void RowCountChanged();
    // What Description answers has changed.
    void DescriptionChanged();
};
