#pragma once

#include "ListTableModel.h"
#include "app/Catalogue.h"
#include "net/TaskThread.h"
#include "page/Page.h"
#include "page/TablePrintout.h"
#include "ui_Fm_list.h"

#include <QFutureWatcher>

#include <variant>

class QPrinter;

// A list page's frame: a list of designations pasted, typed or opened from
// a file, found all at once; a block of rows per line with the products it
// finds, a brand chosen per line; printed and exported as an inquiry.
class TFrameList : public Page, public Ui::FrameList {
    Q_OBJECT

public:
    explicit TFrameList(Catalogue catalogue, QWidget* owner = nullptr);
    ~TFrameList() override;

    ListTableModel& Model() { return model_; }

    Readiness PrintReadiness() const override;
    // The print dialog, then the inquiry.
    void Print() override;
    // Across an A4 sheet: an inquiry has sixteen columns.
    void PreparePreview(QPrinter& printer) const override;
    void PrintPreview(QPrinter& printer) override;
    QList<Export::Format> ExportFormats() const override;
    void ExportTo(const QString& path, Export::Format format) override;
    // The product of the grid's current row, if it shows one.
    std::optional<NamedProduct> SelectedProduct() const override;
    // The list's lines.
    std::optional<int> RowCount() const override;
    // The list box, its text selected.
    void FindDesignation() override;
    // How many lines the list has found, once it has.
    QString Description() const override;

    // The inquiry's lines, the chosen ones and those found without a choice
    // in one table, those not found or unreadable apart, as they print.
    struct Inquiry {
        QList<QStringList> found;
        QList<QStringList> apart;
    };
    Inquiry InquiryLines() const;
    // The selected lines as tab-separated text, the inquiry's header first.
    QString SelectedLinesAsText() const;

public Q_SLOTS:
    // Reads the list and asks the service for every line at once.
    void btFindClick();
    // Asks for a list file, puts its lines in the list and finds them.
    void btOpenClick();
    // Reads `path` into the list, away from the window while the page shows
    // it is busy, and finds its lines.
    void OpenFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void ShowData(const QString& text) override;
    void ForgetControls() override;

private:
    // A list file read, or why it could not be.
    using FileRead = std::variant<ListReader::File, QString>;
    void fileRead(const QString& path, const FileRead& read);
    void showSummary();
    // The inquiry's title block: the sheet's title, or 询价单, and the date.
    QStringList inquiryTitle() const;
    TablePrintout::Document inquiryDocument() const;
    void printOn(QPrinter& printer);

    const Catalogue catalogue_;
    ListTableModel model_;
    QString fileNote_;
    bool puttingFile_ = false; // the box takes a file's text
    QFutureWatcher<FileRead> reading_;
};

// The list worker: posts the designations to "T=FindList" and hands the
// answer to its page.
class TThreadList : public FetchTask {
public:
    TThreadList(NoticeHandle target, const QStringList& designations);
};

// A new list page, as its command makes it.
Page* NewListPage(Catalogue catalogue, QWidget* owner);
