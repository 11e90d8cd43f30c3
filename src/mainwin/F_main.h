#pragma once

#include "ui_F_main.h"

#include <QMainWindow>

class QLabel;

// The main window: menu, tool bar, the tabbed workspace of search and product
// pages, and the status bar.
class TFormMain : public QMainWindow, public Ui::FormMain {
    Q_OBJECT

public:
    // The caption, also the key of the single-instance check.
    static QString Caption();

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    QLabel* StatusPanel;
    // The active search page's row count, "共 N 条".
    QLabel* RowCountPanel;

public Q_SLOTS:
    void FormShow();
    // New search: a search page at the end of the workspace.
    void tbtSearchClick();
    void mmSearchClick();
    // Show details: a product page for the selected row of the active search page.
    void tbtShowInfoClick();
    void mmInfoClick();
    void DbGridDblClickCell();
    // Print the active page.
    void tbtPrintClick();
    void mmPrintClick();
    // The vendor's web site in the user's web browser.
    void tbtAboutClick();
    void mmContactClick();
    // A new About box, shown modally.
    void mmAboutClick();
    void mmExitClick();
    void mmCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showRowCount();

    bool shown_ = false;
};
