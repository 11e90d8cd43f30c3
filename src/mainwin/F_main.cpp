/*
 * Builds the main window and manages its tab workspace of pages. Search and list pages are made
 * from the catalogue given to SetCatalogue; product pages are made from a product id. Each page
 * goes through newTabSheet and then addPage, which connects the page's signals back to the window,
 * puts the sheet in the page control and starts the page. Print, preview and export all ask
 * pageReadyFor whether the active page has something to give. An application-wide event filter
 * lets the window's enabled shortcuts beat text boxes, and a hook on the page control closes a tab
 * on double-click.
 */
#include "F_main.h"

#include "F_about.h"
#include "PageControl.h"
#include "Skin.h"
#include "TabStamp.h"
#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MessageService.h"
#include "app/Modality.h"
#include "config/BuildConfig.h"
#include "lists/Fm_list.h"
#include "product/Fm_product.h"
#include "search/Fm_search.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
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
#include <stdexcept>

namespace {

// Closes the page whose tab is double-clicked: the first click has already
// made it the active page. When the first click closed its tab (on the close
// button) the double-click closes nothing more: the tab that slid under the
// pointer was never clicked. The click goes on to the page control, which
// takes no double-click for a press.
class TabDoubleClickHook : public QObject {
public:
    // The hook is parented to the page control, so it is deleted with it and needs no pointer kept
    // elsewhere.
    explicit TabDoubleClickHook(TPageControl* pageControl)
        : QObject(pageControl)
        , pageControl_(pageControl) {
        pageControl->installEventFilter(this);
    }

protected:
    // Closes the tab only for a left double-click inside the control when the pressed page, the
    // page under the pointer and the active page are one and the same.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == pageControl_ && event->type() == QEvent::MouseButtonDblClick) {
            const auto* click = static_cast<QMouseEvent*>(event);
            const QPoint point = click->position().toPoint();
            TTabSheet* const clicked = pageControl_->PressedPage();
            if (click->button() == Qt::LeftButton && pageControl_->rect().contains(point) && clicked
                && pageControl_->PageAt(point) == clicked && clicked == pageControl_->ActivePage())
                pageControl_->CloseActivePage();
        }
        // Always returns false, so the page control still receives the double-click.
        return false;
    }

private:
    TPageControl* pageControl_;
};

} // namespace

// The escapes keep the dashes and the full-width colon independent of the source file's encoding.
QString TFormMain::Caption() {
    return QStringLiteral("Veszta 进口轴承查询系统 2010\u2014\u2014Drumlane 网址\uff1a")
           + QStringLiteral(VESZTA_VENDOR_URL);
}

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent) {
    setupUi(this);
    setWindowTitle(Caption());
    setFont(Tahoma(11));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The window starts fixed at its design size. placeOnScreen may loosen this on the first show.
    setFixedSize(DesignWidth, DesignHeight);

    setWindowIcon(QIcon(QStringLiteral(":/icons/veszta.svg")));
    MainMenuBar->setFixedHeight(22);
    ToolBar->setFixedHeight(25);
    // The dividers are controls of their own, drawn with the skin's bevel.
    for (const auto& [name, before] :
         {std::pair{"bsSkinBevel1", mmSearch}, std::pair{"bsSkinBevel2", mmContact}}) {
        // Each divider is inserted before its action: bevel 1 before search, bevel 2 before
        // contact. The action that insertWidget returns takes the same name, so the frame and its
        // action can both be found by that name.
        auto* divider = new QFrame(ToolBar);
        divider->setObjectName(QString::fromLatin1(name));
        divider->setFixedSize(10, 25);
        divider->setProperty("skinPart", QStringLiteral("bevel"));
        ToolBar->insertWidget(before, divider)->setObjectName(QString::fromLatin1(name));
    }
    // The tool buttons bear the names of their own.
    for (const auto& [action, name] :
         {std::pair{mmPrint, "tbtPrint"}, std::pair{mmExport, "tbtExport"},
          std::pair{mmSearch, "tbtSearch"}, std::pair{mmList, "tbtList"},
          std::pair{mmInfo, "tbtShowInfo"}, std::pair{mmContact, "tbtAbout"}}) {
        // The tool button the tool bar made for each action gets a fixed name, a 25 by 25 size and
        // the tool-button skin part.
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
    // Stays hidden until showRowCount finds an active page that counts rows.
    RowCountPanel = new QLabel(StatusBar);
    RowCountPanel->setObjectName(QStringLiteral("RowCountPanel"));
    RowCountPanel->setProperty("skinPart", QStringLiteral("statuspanel"));
    RowCountPanel->hide();
    StatusBar->addWidget(RowCountPanel);
    // Switching tabs refreshes the row count shown for the new active page.
    connect(PageControl, &TPageControl::ActivePageChanged, this, &TFormMain::showRowCount);
    // Runs once every part above carries its skinPart property.
    Skin::Apply(this);

    new TabDoubleClickHook(PageControl);
    // Application-wide, so key events meant for text boxes inside pages pass through eventFilter
    // first.
    qApp->installEventFilter(this);

    connect(mmSearch, &QAction::triggered, this, &TFormMain::tbtSearchClick);
    connect(mmList, &QAction::triggered, this, &TFormMain::tbtListClick);
    connect(mmFind, &QAction::triggered, this, &TFormMain::mmFindClick);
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

// Acts only for a ShortcutOverride sent to a widget inside this window. Returning true keeps the
// text box from claiming the key, so the matching shortcut fires instead. Only actions that are
// direct children of the window are checked.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget*>(watched))) {
        // Built from a single key combination, so only single-key shortcuts can match.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        // Unclaimed by the text box, the key reaches the command.
        for (const QAction* command : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
            if (command->isEnabled() && command->shortcut() == pressed)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A spontaneous show, one the window system sends, does nothing more. Only the first show from the
// program places the window, because std::exchange returns the old flag. Every such show opens a
// search page through FormShow.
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
    // boundedTo returns the size unchanged only when both dimensions fit.
    if ((design + extra).boundedTo(area.size()) == design + extra) {
        // Fixed in size, centred in the work area of its monitor.
        setFixedSize(design);
        // Uses the frame's size, so the whole framed window is centred, not just its client area.
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        return;
    }
    // Too large for the screen: it opens inside the work area, as large as
    // that allows, and the page area gives up the difference.
    const QSize fitted = design.boundedTo(area.size() - extra);
    // Replaces the fixed size set in the constructor: the window may grow from the fitted size
    // back up to the design size.
    setMinimumSize(fitted);
    setMaximumSize(design);
    resize(fitted);
    move(area.topLeft());
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever else is still open.
    QMainWindow::closeEvent(event);
    // A rejected close leaves the program running. An accepted one ends the event loop even if
    // other windows are still open.
    if (event->isAccepted())
        QCoreApplication::quit();
}

void TFormMain::FormShow() {
    tbtSearchClick();
}

void TFormMain::SetCatalogue(Catalogue catalogue) {
    catalogue_ = std::move(catalogue);
}

void TFormMain::tbtSearchClick() {
    addCataloguePage(QStringLiteral("轴承查询"), NewSearchPage);
}

void TFormMain::tbtListClick() {
    addCataloguePage(QStringLiteral("清单查询"), NewListPage);
}

void TFormMain::addCataloguePage(const QString& caption,
                                 Page* (*newPage)(Catalogue catalogue, QWidget* owner)) {
    // Without a catalogue the window shows an error and adds no tab.
    if (!catalogue_) {
        ShowError(std::out_of_range("no catalogue to search"));
        return;
    }
    // The sheet is made first so the page can be created with the sheet as its owner. newPage
    // receives its own copy of the catalogue, because the parameter is taken by value.
    TTabSheet* const sheet = newTabSheet(caption);
    addPage(sheet, newPage(*catalogue_, sheet));
    PageControl->repaint();
    Skin::ApplyAdapter(this);
}

void TFormMain::mmFindClick() {
    if (Page* const page = activePage())
        page->FindDesignation();
}

void TFormMain::tbtShowInfoClick() {
    // Acts only on a page with a selected product: a search page's grid
    // with one selected row that has a product ID, or a list page's chosen
    // product; otherwise does nothing and says nothing.
    const Page* const page = activePage();
    // With no active page there is no product, so nothing opens.
    if (const std::optional<NamedProduct> product = page ? page->SelectedProduct() : std::nullopt)
        openProductPage(product->id, product->designation);
}

void TFormMain::openProductPage(const QString& id, const QString& designation) {
    TTabSheet* const sheet = newTabSheet(designation + QStringLiteral(" 信息"));
    addPage(sheet, NewProductPage(id, sheet));
    Skin::ApplyAdapter(this);
}

TTabSheet* TFormMain::newTabSheet(const QString& caption) {
    const QString stamp = TakeTabStamp();
    auto* sheet = new TTabSheet(PageControl);
    // The page is later named "Fm" plus this name, which ties each page's name to its sheet's.
    sheet->setObjectName(QStringLiteral("Tab") + stamp);
    sheet->Caption = caption;
    return sheet;
}

// Every connection is made before Start, so a row count or description the page emits while
// starting still reaches the window.
void TFormMain::addPage(TTabSheet* sheet, Page* page) {
    page->setObjectName(QStringLiteral("Fm") + sheet->objectName());
    connect(page, &Page::ShowDetailsRequested, this, &TFormMain::DbGridDblClickCell);
    connect(page, &Page::ProductRequested, this, &TFormMain::openProductPage);
    connect(page, &Page::RowCountChanged, this, &TFormMain::showRowCount);
    // Using the sheet as the context ends the connection when the sheet is destroyed.
    connect(page, &Page::DescriptionChanged, sheet,
            [sheet, page] { sheet->ToolTip = page->Description(); });
    sheet->SetFrame(page);
    PageControl->AddPage(sheet);
    page->Start();
}

void TFormMain::DbGridDblClickCell() {
    // Double-clicking a grid row does the same as Show details.
    tbtShowInfoClick();
}

// Example for printing: with no page, readiness is Empty and the user sees "目前无可用于打印的信息！". Loading
// gets the "数据加载未完成" message. In both cases the result is null; only Ready returns the page.
Page* TFormMain::pageReadyFor(Purpose purpose) const {
    const QString what =
        purpose == Purpose::Print ? QStringLiteral("打印") : QStringLiteral("导出");
    Page* const page = activePage();
    // Preview also checks print readiness, because it goes through Purpose::Print.
    const Page::Readiness readiness = !page                       ? Page::Readiness::Empty
                                      : purpose == Purpose::Print ? page->PrintReadiness()
                                                                  : page->ExportReadiness();
    switch (readiness) {
    case Page::Readiness::Ready:
        return page;
    case Page::Readiness::Loading:
        MessageService::Instance()->Show(QStringLiteral("提示"),
                                         QStringLiteral("数据加载未完成，暂时无法%1！").arg(what),
                                         MessageService::Icon::None);
        return nullptr;
    case Page::Readiness::Empty:
        // Empty falls out of the switch to the shared "nothing available" message below.
        break;
    }
    MessageService::Instance()->Show(QStringLiteral("提示"),
                                     QStringLiteral("目前无可用于%1的信息！").arg(what),
                                     MessageService::Icon::None);
    return nullptr;
}

void TFormMain::tbtPrintClick() {
    if (Page* const page = pageReadyFor(Purpose::Print))
        page->Print();
}

void TFormMain::mmPreviewClick() {
    Page* const page = pageReadyFor(Purpose::Print);
    if (!page)
        return;
    // The page sets the printer up before the dialog exists. The dialog then asks for each
    // rendering through paintRequested.
    QPrinter printer(QPrinter::HighResolution);
    page->PreparePreview(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    preview.resize(size());
    // With the page as the context, the connection ends if the page is destroyed while the preview
    // is open.
    connect(&preview, &QPrintPreviewDialog::paintRequested, page,
            [page](QPrinter* target) { page->PrintPreview(*target); });
    Modality::Exec(preview);
}

void TFormMain::tbtExportClick() {
    Page* const page = pageReadyFor(Purpose::Export);
    if (!page)
        return;
    const QList<Export::Format> formats = page->ExportFormats();
    QStringList filters;
    for (const Export::Format format : formats)
        filters << Export::NameFilter(format);
    // Maps a filter back to its format by position. An unknown filter gives index -1, so
    // QList::value falls back to the first format.
    const auto formatOfFilter = [&](const QString& filter) {
        return formats.value(filters.indexOf(filter), formats.constFirst());
    };
    QFileDialog dialog(this, QStringLiteral("导出"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // When the user changes the filter, the default suffix follows it, so a bare name gets that
    // format's suffix.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(Export::Suffix(formatOfFilter(filter)));
    });
    dialog.setDefaultSuffix(Export::Suffix(formats.constFirst()));
    // The first export opens in the Documents folder; later ones open where the previous export
    // went.
    dialog.setDirectory(exportFolder_.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : exportFolder_);
    dialog.selectFile(
        Export::FileNameFor(PageControl->ActivePage()->Caption, formats.constFirst()));
    if (Modality::Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered as soon as a file is picked, even if writing it then fails.
    exportFolder_ = QFileInfo(path).absolutePath();
    // A name typed with an offered format's suffix says the format; otherwise
    // the filter does.
    const QString suffix = QFileInfo(path).suffix().toLower();
    Export::Format format = formatOfFilter(dialog.selectedNameFilter());
    for (const Export::Format offered : formats) {
        if (suffix == Export::Suffix(offered))
            format = offered;
    }
    // Readiness is checked again inside, because this slot can also be called on its own.
    ExportActivePage(path, format);
}

void TFormMain::ExportActivePage(const QString& path, Export::Format format) {
    if (Page* const page = pageReadyFor(Purpose::Export))
        page->ExportTo(path, format);
}

void TFormMain::tbtAboutClick() {
    // The tool bar's about button opens the web site, while the menu's About opens the dialog.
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

Page* TFormMain::activePage() const {
    TTabSheet* const active = PageControl->ActivePage();
    // Without an active sheet, activePage returns null; otherwise it returns the sheet's page.
    return active ? active->Frame() : nullptr;
}

void TFormMain::showRowCount() {
    const Page* const page = activePage();
    const std::optional<int> rows = page ? page->RowCount() : std::nullopt;
    // Hidden when there is no active page or the page counts no rows. A page with 12 rows shows "共
    // 12 条".
    RowCountPanel->setVisible(rows.has_value());
    if (rows)
        RowCountPanel->setText(QStringLiteral("共 %1 条").arg(*rows));
}
