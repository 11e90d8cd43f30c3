#pragma once

#include "app/Catalogue.h"
#include "page/Export.h"
#include "ui_F_main.h"

#include <QMainWindow>

#include <optional>

class Page;
class QLabel;
class TTabSheet;

// The main window: menu, tool bar, the tabbed workspace of search, list and
// product pages, and the status bar. Each command is one action, shared by its menu
// item and its tool button.
class TFormMain : public QMainWindow, public Ui::FormMain {
    Q_OBJECT

public:
    // The caption, also the key of the single-instance check.
    static QString Caption();

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // What new search pages list and fill; start-up sets it before the
    // window is first shown.
    void SetCatalogue(Catalogue catalogue);

    QLabel* StatusPanel;
    // The active page's row count, "共 N 条", where it counts rows (search
    // and list pages).
    QLabel* RowCountPanel;

public Q_SLOTS:
    void FormShow();
    // New search: a search page at the end of the workspace.
    void tbtSearchClick();
    // A list page at the end of the workspace.
    void tbtListClick();
    // The keyboard to the active page's designation field, its text selected.
    void mmFindClick();
    // Show details: a product page for the product selected on the active
    // page (a search page's row, a list page's chosen product).
    void tbtShowInfoClick();
    void DbGridDblClickCell();
    // Print the active page.
    void tbtPrintClick();
    // The active page's printout in a preview window, from which it can be
    // printed.
    void mmPreviewClick();
    // Asks for a file and writes the active page to it: a search or list
    // page's table as CSV, XLSX or PDF, a product page's data sheet as PDF.
    void tbtExportClick();
    // Writes the active page to `path` in `format`, one its kind offers; a
    // product page's sheet is written when the browser has made its PDF.
    // Failures are shown in the standard error box.
    void ExportActivePage(const QString& path, Export::Format format);
    // The vendor's web site in the user's web browser.
    void tbtAboutClick();
    // A new About box, shown modally.
    void mmAboutClick();
    void mmExitClick();
    void mmCloseClick();

protected:
    // The window's commands come before what a text box would do with
    // their keys: Ctrl+E exports, rather than ending the line.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The client area's size, at 96 dots per inch.
    static constexpr int DesignWidth = 912;
    static constexpr int DesignHeight = 632;

    // Places the window when it is first shown: centred at its fixed size
    // where that fits the screen's work area, else inside the work area.
    void placeOnScreen();
    // A product page for `id` at the end of the workspace, as Show details
    // opens it.
    void openProductPage(const QString& id, const QString& designation);
    void showRowCount();
    enum class Purpose { Print, Export };
    // The active page, if it has something to print or export; otherwise
    // says why not ("目前无可用于打印的信息！" and the like) and returns null.
    Page* pageReadyFor(Purpose purpose) const;
    // The page on the active tab sheet; none without an active sheet.
    Page* activePage() const;
    // A tab sheet named after a new tab stamp.
    TTabSheet* newTabSheet(const QString& caption);
    // Puts `page` on `sheet`, named after it, and `sheet` at the end of the
    // workspace, then starts the page.
    void addPage(TTabSheet* sheet, Page* page);
    // A page made from the catalogue, on a new tab at the end of the
    // workspace.
    void addCataloguePage(const QString& caption,
                          Page* (*newPage)(Catalogue catalogue, QWidget* owner));

    std::optional<Catalogue> catalogue_;
    bool shown_ = false;
    // Where the last export went, for the next one.
    QString exportFolder_;
};
