#pragma once

#include "BusyPage.h"
#include "CodeList.h"
#include "TaskThread.h"
#include "ui_Fm_search.h"

#include <optional>
#include <utility>
#include <vector>

// A search page's frame: the criteria in one row, the result grid below, and
// a loading panel over the grid while a search runs.
class TFrameSearch : public BusyPage, public Ui::FrameSearch {
    Q_OBJECT

public:
    // A product of the result, as Show details opens it.
    struct Product {
        QString id;
        QString designation;
    };

    // The choice boxes list the catalogue's brands, types and model types.
    explicit TFrameSearch(SearchCatalogue catalogue, QWidget* owner = nullptr);
    ~TFrameSearch() override;

    // The selected row's product, if one row is selected and it names one;
    // none on a closed page.
    std::optional<Product> SelectedProduct() const;

public Q_SLOTS:
    // Builds the query from the criteria and starts a search worker; shows
    // the field's message instead when a dimension is not a number.
    void btSearchClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Controls stand where the form puts them while the page has room for
    // them; on a smaller page the row of criteria closes up and the grid
    // shrinks, so that every control stays in reach.
    void resizeEvent(QResizeEvent* event) override;
    // Loads the result into the grid; throws GridStreamError for a malformed
    // body, whose rows read before the fault stay.
    void ShowData(const QString& text) override;
    void ForgetControls() override;

private:
    const SearchCatalogue catalogue_;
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

    const QString QueryText;
};
