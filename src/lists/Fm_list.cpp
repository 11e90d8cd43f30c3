/*
 * Runs a list page. ListReader turns the box's text, typed or read from a file, into the table
 * model. The designations still to find go to a TThreadList worker, and its answer comes back
 * through ShowData into the model. File reading runs on a pool thread that reading_ watches; when
 * it finishes, the text goes into the box and is found as if the find button were clicked. The
 * model's signals drive the summary, the column widths and the page's notices, and one inquiry
 * document feeds printing, preview and PDF export.
 */
#include "Fm_list.h"

#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MessageService.h"
#include "app/Modality.h"
#include "net/ServiceAddress.h"
#include "page/TablePrintout.h"
#include "spreadsheet/DelimitedText.h"
#include "spreadsheet/XlsxWriter.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <set>

namespace {

// Skipping index 0 means that entry is never offered to the reader as a brand a line can name; a
// catalogue of one entry yields no names.
QStringList brandNames(const Catalogue& catalogue) {
    QStringList names;
    // The first entry is "All".
    for (int i = 1; i < catalogue.brands.Count(); ++i)
        names.append(catalogue.brands.ValueFromIndex(i));
    return names;
}

// An inquiry's sixteen columns lie across an A4 sheet.
QPageLayout inquiryLayout() {
    // Landscape A4 is 297 by 210 mm, so the 10 mm margins leave 277 by 190 mm for the sixteen
    // columns.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// Keeps the application font's family and other settings and changes only its point size.
QFont printFont(double points) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    return font;
}

} // namespace

TFrameList::TFrameList(Catalogue catalogue, QWidget* owner)
    : Page(owner)
    , catalogue_(std::move(catalogue))
    , model_(this) {
    setupUi(this);
    setFont(Tahoma(11));
    SetLoadingPanel(pLoading, lbLoading);
    pLoading->hide();
    ListGrid->setModel(&model_);
    ListGrid->verticalHeader()->hide();
    ListGrid->verticalHeader()->setDefaultSectionSize(20);
    ListGrid->horizontalHeader()->setHighlightSections(false);
    ListGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListGrid->installEventFilter(this);
    connect(btFind, &QPushButton::clicked, this, &TFrameList::btFindClick);
    connect(btOpen, &QPushButton::clicked, this, &TFrameList::btOpenClick);
    connect(ListGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (model_.productAt(index.row()))
            Q_EMIT ShowDetailsRequested();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { showSummary(); });
    // The summary names a file only while the box holds what was read of it.
    connect(txList, &QPlainTextEdit::textChanged, this, [this] {
        // fileRead raises puttingFile_ around its own setPlainText, so only edits made afterwards
        // drop the file's name from the summary.
        if (!puttingFile_)
            fileNote_.clear();
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // New lines change every column's content, so widths are refitted and the page's row count
        // and description notices go out.
        ListGrid->resizeColumnsToContents();
        showSummary();
        Q_EMIT RowCountChanged();
        Q_EMIT DescriptionChanged();
    });
}

TFrameList::~TFrameList() = default;

Page::Readiness TFrameList::PrintReadiness() const {
    // An open but disabled page reports Loading; otherwise only whether the model holds entries
    // counts, lines that are not designations included.
    if (!IsClosed() && !isEnabled())
        return Readiness::Loading;
    return model_.entries().empty() ? Readiness::Empty : Readiness::Ready;
}

void TFrameList::Print() {
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("询价单"));
        printer.setPageLayout(inquiryLayout());
        QPrintDialog dialog(&printer, this);
        if (Modality::Exec(dialog) != QDialog::Accepted)
            return;
        printOn(printer);
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TFrameList::PreparePreview(QPrinter& printer) const {
    // Only the layout is set here; PrintPreview draws the preview's pages.
    printer.setPageLayout(inquiryLayout());
}

void TFrameList::PrintPreview(QPrinter& printer) {
    try {
        printOn(printer);
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

QList<Export::Format> TFrameList::ExportFormats() const {
    return {Export::Format::Xlsx, Export::Format::Csv, Export::Format::Pdf};
}

void TFrameList::ExportTo(const QString& path, Export::Format format) {
    try {
        QList<QStringList> rows;
        // Lines read as not designations, such as totals or greetings, are left out of every
        // format.
        for (std::size_t entry = 0; entry < model_.entries().size(); ++entry) {
            if (!model_.entries()[entry].line.notADesignation)
                rows.append(model_.inquiryRow(entry));
        }
        const QStringList title = inquiryTitle();
        switch (format) {
        // CSV holds the title as one-cell records, then a blank record, the header and all rows in
        // one table: two title lines and five rows make nine records.
        case Export::Format::Csv: {
            QList<QStringList> written;
            for (const QString& line : title)
                written.append({line});
            written.append(QStringList());
            written.append(ListTableModel::InquiryHeader());
            written += rows;
            Export::WriteFile(path, DelimitedText::Csv(written));
            return;
        }
        case Export::Format::Xlsx:
            Export::WriteFile(path,
                              Spreadsheet::XlsxBytes(
                                  {.name = QStringLiteral("询价单"),
                                   .titleLines = title,
                                   .header = ListTableModel::InquiryHeader(),
                                   .rows = rows,
                                   .numericColumns = ListTableModel::InquiryNumericColumns()}));
            return;
        // Unlike CSV and xlsx, the PDF splits found lines from the rest, drawing the same document
        // that printing draws.
        case Export::Format::Pdf:
            Export::WriteWith(path, [&](QIODevice& file) {
                QPdfWriter writer(&file);
                writer.setCreator(QStringLiteral("Veszta"));
                writer.setTitle(QStringLiteral("询价单"));
                writer.setPageLayout(inquiryLayout());
                TablePrintout::Print(inquiryDocument(), writer, QDateTime::currentDateTime());
            });
            return;
        }
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

std::optional<NamedProduct> TFrameList::SelectedProduct() const {
    // A closed page, or a current row that shows no product, gives no product.
    if (IsClosed())
        return std::nullopt;
    const ListTableModel::Product* product = model_.productAt(ListGrid->currentIndex().row());
    if (!product)
        return std::nullopt;
    return NamedProduct{product->id, product->designation};
}

std::optional<int> TFrameList::RowCount() const {
    if (IsClosed())
        return std::nullopt;
    return int(model_.entries().size());
}

void TFrameList::FindDesignation() {
    if (IsClosed() || !isEnabled())
        return;
    txList->setFocus(Qt::ShortcutFocusReason);
    txList->selectAll();
}

QString TFrameList::Description() const {
    // Empty until lines are read; with 12 lines of which 9 were found, it reads 清单：12 行，找到 9 行.
    const ListTableModel::Counts counts = model_.counts();
    if (counts.lines == 0)
        return {};
    return QStringLiteral("清单：%1 行，找到 %2 行").arg(counts.lines).arg(counts.found);
}

QStringList TFrameList::inquiryTitle() const {
    QStringList title = model_.title();
    // The date is always appended, so the title block never ends up empty.
    if (title.isEmpty())
        title.append(QStringLiteral("询价单"));
    title.append(QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")));
    return title;
}

TFrameList::Inquiry TFrameList::InquiryLines() const {
    Inquiry inquiry;
    for (std::size_t entry = 0; entry < model_.entries().size(); ++entry) {
        const ListTableModel::Entry& e = model_.entries()[entry];
        if (e.line.notADesignation)
            continue;
        // A line without any product keeps the list's own text in place of the row's second
        // column, along with the first, third and last columns, matching the four-column table
        // that inquiryDocument prints apart.
        QStringList row = model_.inquiryRow(entry);
        if (e.products.empty())
            inquiry.apart.append({row[0], e.line.text, row[2], row.constLast()});
        else
            inquiry.found.append(row);
    }
    return inquiry;
}

TablePrintout::Document TFrameList::inquiryDocument() const {
    const Inquiry inquiry = InquiryLines();
    TablePrintout::Document document;
    document.titleLines = inquiryTitle();
    document.orientation = QPageLayout::Landscape;
    document.titleFont = printFont(14);
    document.cellFont = printFont(8);
    document.headerFont = printFont(8);
    document.footerFont = printFont(8);
    const QStringList header = ListTableModel::InquiryHeader();
    // The found table goes in even when it has no rows. The second table goes in only when some
    // line was not found or was unreadable, and its header is taken from the same positions.
    document.tables.push_back({.header = header, .rows = inquiry.found, .fixedColumns = 1});
    if (!inquiry.apart.isEmpty())
        document.tables.push_back(
            {.caption = QStringLiteral("未找到或无法读取的行"),
             .header = {header[0], QStringLiteral("清单内容"), header[2], header.constLast()},
             .rows = inquiry.apart,
             .fixedColumns = 1});
    return document;
}

void TFrameList::printOn(QPrinter& printer) {
    TablePrintout::Print(inquiryDocument(), printer, QDateTime::currentDateTime());
}

QString TFrameList::SelectedLinesAsText() const {
    // One line's block can span several grid rows; the ordered set copies each line once, in list
    // order. Rows of one line plus one row of another give the header and two lines.
    std::set<std::size_t> entries;
    for (const QModelIndex& index : ListGrid->selectionModel()->selectedRows())
        entries.insert(model_.entryIndexAt(index.row()));
    QString text = DelimitedText::Line(ListTableModel::InquiryHeader(), u'\t');
    for (const std::size_t entry : entries)
        text += DelimitedText::Line(model_.inquiryRow(entry), u'\t');
    return text;
}

void TFrameList::btFindClick() {
    if (IsClosed())
        return;
    try {
        // A reading error keeps the model's previous lines and only reports its message.
        model_.setLines(ListReader::Read(txList->toPlainText(), brandNames(catalogue_)));
    } catch (const ListReader::Error& error) {
        MessageService::Instance()->Show(QStringLiteral("提示"), error.message(),
                                         MessageService::Icon::None);
        return;
    }
    const QStringList designations = model_.designationsToFind();
    // With nothing left to find, no worker is started and the summary shows the lines as read.
    if (designations.isEmpty()) {
        showSummary();
        return;
    }
    // The worker is not kept here; its answer reaches ShowData through the page's handle.
    new TThreadList(Handle(), designations);
}

void TFrameList::btOpenClick() {
    QFileDialog dialog(this, QStringLiteral("打开清单"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("清单文件 (*.xlsx *.csv *.txt)"), QStringLiteral("所有文件 (*)")});
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (Modality::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenFile(dialog.selectedFiles().constFirst());
}

void TFrameList::OpenFile(const QString& path) {
    if (reading_.isRunning())
        return;
    TaskStartedNotice();
    // Each open adds a finished handler bound to its own path; without dropping the old one, a
    // single finish would call fileRead once per earlier open, with old paths.
    reading_.disconnect();
    connect(&reading_, &QFutureWatcher<FileRead>::finished, this,
            [this, path] { fileRead(path, reading_.result()); });
    // Every failure becomes a message inside the task, so the finished handler only reads a
    // FileRead value.
    reading_.setFuture(QtConcurrent::run([path]() -> FileRead {
        try {
            return ListReader::ReadFile(path);
        } catch (const ListReader::Error& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }));
}

void TFrameList::fileRead(const QString& path, const FileRead& read) {
    // The busy state ends first, even when the page was closed meanwhile.
    becomeIdle();
    if (IsClosed())
        return;
    if (const QString* why = std::get_if<QString>(&read)) {
        MessageService::Instance()->Show(QStringLiteral("提示"), *why, MessageService::Icon::None);
        return;
    }
    const ListReader::File& file = std::get<ListReader::File>(read);
    puttingFile_ = true;
    txList->setPlainText(file.text);
    puttingFile_ = false;
    // The note is the file name, plus the encoding in full-width brackets when the reader reports
    // one; an xlsx file reports none.
    fileNote_ = QFileInfo(path).fileName();
    if (!file.encoding.isEmpty())
        fileNote_ += QStringLiteral("（") + file.encoding + QStringLiteral("）");
    btFindClick();
}

void TFrameList::showSummary() {
    if (IsClosed())
        return;
    const ListTableModel::Counts counts = model_.counts();
    QString summary;
    if (!fileNote_.isEmpty())
        summary = QStringLiteral("文件 %1：").arg(fileNote_);
    // Ten lines with seven found, two not found, one unreadable and five chosen read 共 10 行，找到 7
    // 行，未找到 2 行，无法读取 1 行；已选定 5 行。
    summary += QStringLiteral("共 %1 行，找到 %2 行，未找到 %3 行")
                   .arg(counts.lines)
                   .arg(counts.found)
                   .arg(counts.notFound);
    if (counts.unreadable > 0)
        summary += QStringLiteral("，无法读取 %1 行").arg(counts.unreadable);
    summary += QStringLiteral("；已选定 %1 行").arg(counts.chosen);
    if (counts.notDesignations > 0)
        summary += QStringLiteral("；另有 %1 行不是型号").arg(counts.notDesignations);
    if (model_.withoutQuantity())
        summary += QStringLiteral("；清单没有数量列");
    summary += u'。';
    lbSummary->setText(summary);
}

void TFrameList::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Enter finds the list from wherever the keyboard is in the page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers().testFlag(Qt::ControlModifier)) {
        btFindClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrameList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = ListGrid->currentIndex().row();
        // Copy is consumed even with an empty model, so the grid's own copy never runs.
        if (key->matches(QKeySequence::Copy)) {
            if (!model_.entries().empty())
                QGuiApplication::clipboard()->setText(SelectedLinesAsText());
            return true;
        }
        // Space chooses the current row's product for its line, or no
        // product when it is chosen already.
        if (key->key() == Qt::Key_Space && model_.toggleChoiceAt(row))
            return true;
        // Space passes on to the grid when toggleChoiceAt reports no change. Ctrl+Enter is never
        // taken here, so it can reach the page's find.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !key->modifiers().testFlag(Qt::ControlModifier) && model_.productAt(row)) {
            Q_EMIT ShowDetailsRequested();
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

void TFrameList::resizeEvent(QResizeEvent* event) {
    BusyPage::resizeEvent(event);
    if (IsClosed())
        return;
    constexpr int Margin = 9;
    // With a width of 800 and an 80-pixel find button, right is 791 and the list box gets max(200,
    // 791 - 80 - 18) = 693 pixels.
    const int right = width() - Margin;
    txList->setGeometry(Margin, txList->y(), std::max(200, right - btFind->width() - 2 * Margin),
                        txList->height());
    btFind->move(right - btFind->width(), btFind->y());
    btOpen->move(right - btOpen->width(), btOpen->y());
    lbSummary->setGeometry(Margin, lbSummary->y(), right - Margin, lbSummary->height());
    lbList->setGeometry(Margin, lbList->y(), right - Margin, lbList->height());
    // The grid fills the remaining height but is never shorter than 60 pixels, and the loading
    // panel is centred on it.
    const QRect grid(Margin, ListGrid->y(), right - Margin,
                     std::max(60, height() - ListGrid->y() - Margin));
    ListGrid->setGeometry(grid);
    pLoading->move(grid.center() - pLoading->rect().center());
}

void TFrameList::ShowData(const QString& text) {
    // A failed request leaves the lines as they were asked.
    if (text.isEmpty())
        return;
    model_.setFound(text);
}

void TFrameList::ForgetControls() {
    // Assigning a value-initialized Ui::FrameList sets every control pointer to null; the widgets
    // themselves are not deleted here.
    static_cast<Ui::FrameList&>(*this) = {};
}

TThreadList::TThreadList(NoticeHandle target, const QStringList& designations)
    : FetchTask(target, ListAddress(), StartNotice::FromRun,
                (designations.join(u'\n') + u'\n').toUtf8()) {
    start();
}

Page* NewListPage(Catalogue catalogue, QWidget* owner) {
    return new TFrameList(std::move(catalogue), owner);
}
