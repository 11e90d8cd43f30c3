#pragma once

#include "app/Catalogue.h"
#include "net/TaskThread.h"
#include "page/Page.h"
#include "ui_Fm_search.h"

#include <optional>
#include <utility>
#include <vector>

// A search page's frame: the criteria in one row, the result grid below, and
// a loading panel over the grid while a search runs. It prints its grid on
// the default printer, and exports it as CSV, as an XLSX workbook or as the
// printout in PDF.
class TFrameSearch : public Page, public Ui::FrameSearch {
    Q_OBJECT

public:
    // The choice boxes list the catalogue's brands, types and model types.
    explicit TFrameSearch(Catalogue catalogue, QWidget* owner = nullptr);
    ~TFrameSearch() override;

    void Print() override;
    void PrintPreview(QPrinter& printer) override;
    // A grid without text prints as the empty form it is, but is no file.
    Readiness ExportReadiness() const override;
    QList<Export::Format> ExportFormats() const override;
    void ExportTo(const QString& path, Export::Format format) override;
    // The selected row's product, if one row is selected and it names one;
    // none on a closed page.
    std::optional<NamedProduct> SelectedProduct() const override;
    // The rows that name a product.
    std::optional<int> RowCount() const override;
    void FindDesignation() override;
    // The criteria of the last search, once there has been one.
    QString Description() const override;

public Q_SLOTS:
    // Builds the query from the criteria and starts a search worker; shows
    // the field's message instead when a dimension is not a number.
    void btSearchClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Controls stand where the form puts them while the page has room for
    // them; on a smaller page the row of criteria closes up, its boxes
    // narrower and its labels whole, and the grid shrinks, so that every
    // control stays in reach.
    void resizeEvent(QResizeEvent* event) override;
    // Loads the result into the grid; throws GridStreamError for a malformed
    // body, whose rows read before the fault stay.
    void ShowData(const QString& text) override;
    void ForgetControls() override;

private:
    const Catalogue catalogue_;
    QString description_;
    // Where the form puts the controls.
    QRect gridDesign_;
    QPoint loadingDesign_;
    std::vector<std::pair<QWidget*, QRect>> rowDesign_;
};

// The search worker: sends "T=Search" with the filled template and hands the
// result to its page.
class TThreadSearch : public FetchTask {
public:
    TThreadSearch(NoticeHandle target, const QString& queryText);
};

// A new search page, as New search makes it.
Page* NewSearchPage(Catalogue catalogue, QWidget* owner);
