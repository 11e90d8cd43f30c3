#include "Fm_search.h"

#include "GridPrintout.h"
#include "ResultTableModel.h"
#include "SearchQuery.h"
#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MessageService.h"
#include "net/ServiceAddress.h"
#include "protocol/Service.h"
#include "spreadsheet/DelimitedText.h"
#include "spreadsheet/XlsxWriter.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPdfWriter>

#include <algorithm>

TFrameSearch::TFrameSearch(Catalogue catalogue, QWidget* owner)
    : Page(owner)
    , catalogue_(std::move(catalogue)) {
    setupUi(this);
    setFont(Tahoma(11));
    SetLoadingPanel(pLoading, lbLoading);

    setEnabled(false);
    // The item at index i is the caption of line i of the code list, so that
    // a query finds the chosen ID by index.
    for (const auto& [box, list] :
         {std::pair<QComboBox*, const CodeList*>{cbBrand, &catalogue_.brands},
          {cbType, &catalogue_.types},
          {cbModelType, &catalogue_.designationKinds}}) {
        for (int i = 0; i < list->Count(); ++i)
            box->addItem(list->ValueFromIndex(i));
        box->setCurrentIndex(0);
    }
    setEnabled(true);
    pLoading->hide();
    DbGrid->StretchColumnsToWidth();
    gridDesign_ = DbGrid->geometry();
    loadingDesign_ = pLoading->pos();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != DbGrid && control != pLoading)
            rowDesign_.emplace_back(control, control->geometry());
    }
    std::sort(rowDesign_.begin(), rowDesign_.end(),
              [](const auto& a, const auto& b) { return a.second.x() < b.second.x(); });
    connect(btSearch, &QPushButton::clicked, this, &TFrameSearch::btSearchClick);
    connect(DbGrid, &ResultGrid::DblClickCell, this, &Page::ShowDetailsRequested);
    connect(DbGrid, &ResultGrid::Loaded, this, &Page::RowCountChanged);
}

TFrameSearch::~TFrameSearch() = default;

void TFrameSearch::Print() {
    try {
        GridPrintout::PrintOnDefaultPrinter(*DbGrid);
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TFrameSearch::PrintPreview(QPrinter& printer) {
    try {
        GridPrintout::Print(*DbGrid, printer, QDateTime::currentDateTime());
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

Page::Readiness TFrameSearch::ExportReadiness() const {
    return DbGrid->resultModel()->hasText() ? Readiness::Ready : Readiness::Empty;
}

QList<Export::Format> TFrameSearch::ExportFormats() const {
    return {Export::Format::Csv, Export::Format::Pdf, Export::Format::Xlsx};
}

void TFrameSearch::ExportTo(const QString& path, Export::Format format) {
    try {
        if (format == Export::Format::Csv) {
            Export::WriteFile(path, DelimitedText::Csv(DbGrid->resultModel()->rowsTexts()));
            return;
        }
        if (format == Export::Format::Xlsx) {
            QList<QStringList> rows = DbGrid->resultModel()->rowsTexts();
            const QStringList header = rows.takeFirst();
            std::vector<bool> numeric(std::size_t(header.size()), false);
            for (const int column : {Protocol::RowNumber, Protocol::Bore, Protocol::OutsideDiameter,
                                     Protocol::Width, Protocol::Mass})
                if (column < header.size())
                    numeric[std::size_t(column)] = true;
            Export::WriteFile(path, Spreadsheet::XlsxBytes({.name = QStringLiteral("轴承查询"),
                                                            .header = header,
                                                            .rows = rows,
                                                            .numericColumns = numeric}));
            return;
        }
        const QDateTime printedAt = QDateTime::currentDateTime();
        Export::WriteWith(path, [&](QIODevice& file) {
            QPdfWriter writer(&file);
            writer.setCreator(QStringLiteral("Veszta"));
            GridPrintout::Print(*DbGrid, writer, printedAt);
        });
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

std::optional<NamedProduct> TFrameSearch::SelectedProduct() const {
    if (IsClosed() || DbGrid->SelectedRowCount() != 1)
        return std::nullopt;
    const ResultTableModel& model = *DbGrid->resultModel();
    const int row = DbGrid->FirstSelectedRow();
    NamedProduct product{model.cellText(Protocol::ProductId, row),
                         model.cellText(Protocol::Designation, row)};
    if (product.id.isEmpty())
        return std::nullopt;
    return product;
}

std::optional<int> TFrameSearch::RowCount() const {
    if (IsClosed())
        return std::nullopt;
    return DbGrid->ProductRowCount();
}

void TFrameSearch::FindDesignation() {
    if (IsClosed() || !isEnabled())
        return;
    txModel->setFocus(Qt::ShortcutFocusReason);
    txModel->selectAll();
}

QString TFrameSearch::Description() const {
    return description_;
}

void TFrameSearch::btSearchClick() {
    if (IsClosed())
        return;
    try {
        const SearchCriteria criteria{
            catalogue_.brands.Names(cbBrand->currentIndex()),
            catalogue_.types.Names(cbType->currentIndex()),
            catalogue_.designationKinds.Names(cbModelType->currentIndex()),
            txModel->text(),
            txInnerDia->text(),
            txOuterDia->text(),
            txThickness->text()};
        const SearchQuery query =
            BuildSearchQuery(catalogue_.searchTemplate, criteria, QLocale::system().decimalPoint());
        if (query.invalidField) {
            MessageService::Instance()->Show(QStringLiteral("提示"),
                                             InvalidDimensionMessage(*query.invalidField),
                                             MessageService::Icon::None);
            return;
        }
        // The criteria asked for, for the page's tab.
        QStringList asked;
        for (const QComboBox* box : {cbBrand, cbType}) {
            if (box->currentIndex() > 0)
                asked << box->currentText();
        }
        if (!txModel->text().isEmpty())
            asked << cbModelType->currentText().trimmed().remove(u'：') + u'“' + txModel->text()
                         + u'”';
        for (const auto& [name, box] : {std::pair{QStringLiteral("内径"), txInnerDia},
                                        std::pair{QStringLiteral("外径"), txOuterDia},
                                        std::pair{QStringLiteral("厚度"), txThickness}}) {
            if (!box->text().trimmed().isEmpty())
                asked << name + u' ' + box->text().trimmed() + QStringLiteral(" mm");
        }
        description_ = QStringLiteral("查询：")
                       + (asked.isEmpty() ? QStringLiteral("全部轴承") : asked.join(u"，"));
        Q_EMIT DescriptionChanged();
        new TThreadSearch(Handle(), query.text);
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TFrameSearch::keyPressEvent(QKeyEvent* event) {
    // Enter in any control of the page runs the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btSearchClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrameSearch::resizeEvent(QResizeEvent* event) {
    BusyPage::resizeEvent(event);
    if (IsClosed())
        return;
    constexpr int Margin = 9;
    const QSize room = size() - QSize(2 * Margin, gridDesign_.top() + Margin);
    const QRect grid(gridDesign_.topLeft(), gridDesign_.size().boundedTo(room));
    DbGrid->setGeometry(grid);
    pLoading->move(grid == gridDesign_ ? loadingDesign_
                                       : grid.center() - pLoading->rect().center());
    // The row of criteria spans the grid's width: the labels keep their
    // width, so that they stay whole, and the boxes and the button share the
    // rest as the form shares it.
    int labels = 0;
    for (const auto& [control, design] : rowDesign_)
        labels += qobject_cast<QLabel*>(control) ? design.width() : 0;
    const double scale =
        std::min(1.0, double(grid.width() - labels) / (gridDesign_.width() - labels));
    int x = Margin;
    int designEnd = Margin;
    for (const auto& [control, design] : rowDesign_) {
        x += qRound((design.x() - designEnd) * scale);
        const int width =
            qobject_cast<QLabel*>(control) ? design.width() : qRound(design.width() * scale);
        control->setGeometry(x, design.y(), width, design.height());
        x += width;
        designEnd = design.x() + design.width();
    }
}

void TFrameSearch::ShowData(const QString& text) {
    DbGrid->LoadResult(text);
}

void TFrameSearch::ForgetControls() {
    static_cast<Ui::FrameSearch&>(*this) = {};
    rowDesign_.clear();
}

TThreadSearch::TThreadSearch(NoticeHandle target, const QString& queryText)
    : FetchTask(target, SearchAddress(queryText), StartNotice::FromRun) {
    start();
}

Page* NewSearchPage(Catalogue catalogue, QWidget* owner) {
    return new TFrameSearch(std::move(catalogue), owner);
}
