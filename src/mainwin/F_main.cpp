#include "F_main.h"

#include "Application.h"
#include "BuildConfig.h"
#include "F_about.h"
#include "Fm_product.h"
#include "Fm_search.h"
#include "Fonts.h"
#include "GridPrintout.h"
#include "MessageService.h"
#include "Modality.h"
#include "PageControl.h"
#include "ResultTableModel.h"
#include "Skin.h"
#include "TabStamp.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <optional>

namespace {

// Closes the page whose tab is double-clicked: the first click has already
// made it the active page. When the first click closed its tab (on the close
// button) the double-click closes nothing more: the tab that slid under the
// pointer was never clicked. The click goes on to the page control, which
// takes no double-click for a press.
class TabDoubleClickHook : public QObject {
public:
    explicit TabDoubleClickHook(TPageControl* pageControl)
        : QObject(pageControl)
        , pageControl_(pageControl) {
        pageControl->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == pageControl_ && event->type() == QEvent::MouseButtonDblClick) {
            const auto* click = static_cast<QMouseEvent*>(event);
            const QPoint point = click->position().toPoint();
            TTabSheet* const clicked = pageControl_->PressedPage();
            if (click->button() == Qt::LeftButton && pageControl_->rect().contains(point) && clicked
                && pageControl_->PageAt(point) == clicked && clicked == pageControl_->ActivePage())
                pageControl_->CloseActivePage();
        }
        return false;
    }

private:
    TPageControl* pageControl_;
};

} // namespace

QString TFormMain::Caption() {
    return QStringLiteral("Veszta 进口轴承查询系统 2010\u2014\u2014Drumlane 网址\uff1a")
           + QStringLiteral(VESZTA_VENDOR_URL);
}

TFormMain::TFormMain(const CatalogueStore& catalogue, QWidget* parent)
    : QMainWindow(parent)
    , catalogue_(catalogue) {
    setupUi(this);
    setWindowTitle(Caption());
    setFont(Tahoma(11));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(DesignWidth, DesignHeight);

    setWindowIcon(QIcon(QStringLiteral(":/icons/veszta.svg")));
    MainMenuBar->setFixedHeight(22);
    ToolBar->setFixedHeight(25);
    // The dividers are controls of their own, drawn with the skin's bevel.
    for (const auto& [name, before] :
         {std::pair{"bsSkinBevel1", mmSearch}, std::pair{"bsSkinBevel2", mmContact}}) {
        auto* divider = new QFrame(ToolBar);
        divider->setObjectName(QString::fromLatin1(name));
        divider->setFixedSize(10, 25);
        divider->setProperty("skinPart", QStringLiteral("bevel"));
        ToolBar->insertWidget(before, divider)->setObjectName(QString::fromLatin1(name));
    }
    // The tool buttons bear the names of their own.
    for (const auto& [action, name] :
         {std::pair{mmPrint, "tbtPrint"}, std::pair{mmExport, "tbtExport"},
          std::pair{mmSearch, "tbtSearch"}, std::pair{mmInfo, "tbtShowInfo"},
          std::pair{mmContact, "tbtAbout"}}) {
        QWidget* button = ToolBar->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(25, 25);
        button->setProperty("skinPart", QStringLiteral("toolbutton"));
    }
    MainMenuBar->setProperty("skinPart", QStringLiteral("mainmenubar"));
    ToolBar->setProperty("skinPart", QStringLiteral("toolpanel"));
    StatusBar->setProperty("skinPart", QStringLiteral("statusbar"));
    PageControl->setProperty("skinPart", QStringLiteral("tab"));

    StatusBar->setFixedHeight(21);
    StatusPanel = new QLabel(QStringLiteral("就绪"), StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setProperty("skinPart", QStringLiteral("statuspanel"));
    StatusBar->addWidget(StatusPanel);
    RowCountPanel = new QLabel(StatusBar);
    RowCountPanel->setObjectName(QStringLiteral("RowCountPanel"));
    RowCountPanel->setProperty("skinPart", QStringLiteral("statuspanel"));
    RowCountPanel->hide();
    StatusBar->addWidget(RowCountPanel);
    connect(PageControl, &TPageControl::ActivePageChanged, this, &TFormMain::showRowCount);
    Skin::Apply(this);

    new TabDoubleClickHook(PageControl);

    connect(mmSearch, &QAction::triggered, this, &TFormMain::tbtSearchClick);
    connect(mmInfo, &QAction::triggered, this, &TFormMain::tbtShowInfoClick);
    connect(mmPrint, &QAction::triggered, this, &TFormMain::tbtPrintClick);
    connect(mmPreview, &QAction::triggered, this, &TFormMain::mmPreviewClick);
    connect(mmExport, &QAction::triggered, this, &TFormMain::tbtExportClick);
    connect(mmContact, &QAction::triggered, this, &TFormMain::tbtAboutClick);
    connect(mmAbout, &QAction::triggered, this, &TFormMain::mmAboutClick);
    connect(mmExit, &QAction::triggered, this, &TFormMain::mmExitClick);
    connect(mmClose, &QAction::triggered, this, &TFormMain::mmCloseClick);
    connect(mmNextPage, &QAction::triggered, this, [this] { PageControl->ActivateNeighbour(1); });
    connect(mmPreviousPage, &QAction::triggered, this,
            [this] { PageControl->ActivateNeighbour(-1); });
}

TFormMain::~TFormMain() = default;

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!std::exchange(shown_, true))
        placeOnScreen();
    FormShow();
}

void TFormMain::placeOnScreen() {
    const QRect area = screen()->availableGeometry();
    // Before the window manager has framed the window its frame is not
    // known; a usual title bar and border stand in for it.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(4, 30, 4, 4);
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize design(DesignWidth, DesignHeight);
    if ((design + extra).boundedTo(area.size()) == design + extra) {
        // Fixed in size, centred in the work area of its monitor.
        setFixedSize(design);
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        return;
    }
    // Too large for the screen: it opens inside the work area, as large as
    // that allows, and the page area gives up the difference.
    const QSize fitted = design.boundedTo(area.size() - extra);
    setMinimumSize(fitted);
    setMaximumSize(design);
    resize(fitted);
    move(area.topLeft());
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever else is still open.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

void TFormMain::FormShow() {
    tbtSearchClick();
}

void TFormMain::tbtSearchClick() {
    std::optional<SearchCatalogue> lists;
    try {
        lists.emplace(SearchCatalogue::Of(catalogue_));
    } catch (const std::exception& error) {
        ShowError(error);
        return;
    }
    const QString stamp = TakeTabStamp();
    auto* page = new TTabSheet(PageControl);
    page->setObjectName(QStringLiteral("Tab") + stamp);
    page->Caption = QStringLiteral("轴承查询");
    auto* frame = new TFrameSearch(*lists, page);
    frame->setObjectName(QStringLiteral("FmTab") + stamp);
    connect(frame->DbGrid, &ResultGrid::DblClickCell, this, &TFormMain::DbGridDblClickCell);
    connect(frame->DbGrid, &ResultGrid::Loaded, this, &TFormMain::showRowCount);
    page->SetFrame(frame);
    PageControl->AddPage(page);
    PageControl->repaint();
    Skin::ApplyAdapter(this);
}

void TFormMain::tbtShowInfoClick() {
    // Acts only on a search page's grid with one selected row that has a
    // product ID; otherwise does nothing and says nothing.
    TTabSheet* const active = PageControl->ActivePage();
    const auto* const search = active ? qobject_cast<TFrameSearch*>(active->Frame()) : nullptr;
    const std::optional<TFrameSearch::Product> product =
        search ? search->SelectedProduct() : std::nullopt;
    if (product)
        openProductPage(product->id, product->designation);
}

void TFormMain::openProductPage(const QString& id, const QString& designation) {
    const QString stamp = TakeTabStamp();
    auto* page = new TTabSheet(PageControl);
    page->setObjectName(QStringLiteral("Tab") + stamp);
    page->Caption = designation + QStringLiteral(" 信息");
    auto* frame = new TFrameProduct(page);
    frame->setObjectName(QStringLiteral("FmTab") + stamp);
    connect(frame, &TFrameProduct::ProductRequested, this, &TFormMain::openProductPage);
    page->SetFrame(frame);
    PageControl->AddPage(page);
    frame->LoadProduct(id);
    Skin::ApplyAdapter(this);
}

void TFormMain::DbGridDblClickCell() {
    tbtShowInfoClick();
}

QWidget* TFormMain::pageWithContent(Purpose purpose) const {
    const QString what =
        purpose == Purpose::Print ? QStringLiteral("打印") : QStringLiteral("导出");
    TTabSheet* const active = PageControl->ActivePage();
    // A grid without text prints as the empty form it is, but is no file.
    const auto* const search = active ? qobject_cast<TFrameSearch*>(active->Frame()) : nullptr;
    if (!active
        || (purpose == Purpose::Export && search && !search->DbGrid->resultModel()->hasText())) {
        MessageService::Instance()->Show(QStringLiteral("提示"),
                                         QStringLiteral("目前无可用于%1的信息！").arg(what),
                                         MessageService::Icon::None);
        return nullptr;
    }
    auto* const product = qobject_cast<TFrameProduct*>(active->Frame());
    if (product && !product->CanPrint()) {
        MessageService::Instance()->Show(QStringLiteral("提示"),
                                         QStringLiteral("数据加载未完成，暂时无法%1！").arg(what),
                                         MessageService::Icon::None);
        return nullptr;
    }
    return active->Frame();
}

void TFormMain::tbtPrintClick() {
    QWidget* const frame = pageWithContent(Purpose::Print);
    if (auto* product = qobject_cast<TFrameProduct*>(frame))
        product->PrintWithDialog();
    if (auto* search = qobject_cast<TFrameSearch*>(frame)) {
        try {
            GridPrintout::PrintOnDefaultPrinter(*search->DbGrid);
        } catch (const std::exception& error) {
            ShowError(error);
        }
    }
}

void TFormMain::mmPreviewClick() {
    QWidget* const frame = pageWithContent(Purpose::Print);
    if (!frame)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (qobject_cast<TFrameProduct*>(frame))
        printer.setPageLayout(TFrameProduct::SheetPageLayout());
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    preview.resize(size());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [frame](QPrinter* target) {
        if (auto* product = qobject_cast<TFrameProduct*>(frame))
            product->PrintAndWait(target);
        if (auto* search = qobject_cast<TFrameSearch*>(frame)) {
            try {
                GridPrintout::Print(*search->DbGrid, *target, QDateTime::currentDateTime());
            } catch (const std::exception& error) {
                ShowError(error);
            }
        }
    });
    Modality::Exec(preview);
}

void TFormMain::tbtExportClick() {
    QWidget* const frame = pageWithContent(Purpose::Export);
    if (!frame)
        return;
    const bool isSearch = qobject_cast<TFrameSearch*>(frame);
    const QString csv = QStringLiteral("CSV 文件 (*.csv)");
    const QString pdf = QStringLiteral("PDF 文件 (*.pdf)");
    const auto suffixOf = [&](const QString& filter) {
        return filter == pdf ? QStringLiteral("pdf") : QStringLiteral("csv");
    };
    QFileDialog dialog(this, QStringLiteral("导出"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(isSearch ? QStringList{csv, pdf} : QStringList{pdf});
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.setDefaultSuffix(suffixOf(dialog.nameFilters().constFirst()));
    dialog.setDirectory(exportFolder_.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : exportFolder_);
    dialog.selectFile(Export::FileNameFor(PageControl->ActivePage()->Caption,
                                          isSearch ? Export::Format::Csv : Export::Format::Pdf));
    if (Modality::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    exportFolder_ = QFileInfo(path).absolutePath();
    // A name typed with either suffix says the format; otherwise the filter does.
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"pdf" && suffix != u"csv")
        suffix = suffixOf(dialog.selectedNameFilter());
    const Export::Format format = suffix == u"pdf" ? Export::Format::Pdf : Export::Format::Csv;
    ExportActivePage(path, format);
}

void TFormMain::ExportActivePage(const QString& path, Export::Format format) {
    QWidget* const frame = pageWithContent(Purpose::Export);
    try {
        if (auto* product = qobject_cast<TFrameProduct*>(frame)) {
            product->PrintToPdf([path](const QByteArray& document) {
                try {
                    if (document.isEmpty())
                        throw std::runtime_error("导出失败：无法生成数据表的 PDF 文档");
                    Export::WriteFile(path, document);
                } catch (const std::exception& error) {
                    ShowError(error);
                }
            });
        }
        if (auto* search = qobject_cast<TFrameSearch*>(frame)) {
            if (format == Export::Format::Pdf)
                Export::WriteGridPdf(*search->DbGrid, path, QDateTime::currentDateTime());
            else
                Export::WriteCsv(*search->DbGrid->resultModel(), path);
        }
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TFormMain::tbtAboutClick() {
    QDesktopServices::openUrl(QUrl(QStringLiteral(VESZTA_VENDOR_URL)));
}

void TFormMain::mmAboutClick() {
    TFormAbout about(this);
    Modality::Exec(about);
}

void TFormMain::mmExitClick() {
    close();
}

void TFormMain::mmCloseClick() {
    PageControl->CloseActivePage();
}

void TFormMain::showRowCount() {
    TTabSheet* const active = PageControl->ActivePage();
    auto* const search = active ? qobject_cast<TFrameSearch*>(active->Frame()) : nullptr;
    RowCountPanel->setVisible(search);
    if (search)
        RowCountPanel->setText(QStringLiteral("共 %1 条").arg(search->DbGrid->ProductRowCount()));
}
