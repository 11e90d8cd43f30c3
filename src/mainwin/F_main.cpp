#include "F_main.h"

#include "BuildConfig.h"
#include "Fm_search.h"
#include "PageControl.h"
#include "TabStamp.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

namespace {

// Closes the page whose tab is double-clicked: the first click has already
// made it the active page. The click goes on to the page control as usual.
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
            if (click->button() == Qt::LeftButton && pageControl_->rect().contains(point)
                && pageControl_->PageAt(point))
                pageControl_->CloseActivePage();
        }
        return false;
    }

private:
    TPageControl* pageControl_;
};

QFont tahoma(int pixels) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QString TFormMain::Caption() {
    return QStringLiteral("Veszta 进口轴承查询系统 2010\u2014\u2014Drumlane 网址\uff1a")
           + QStringLiteral(VESZTA_VENDOR_URL);
}

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent) {
    setupUi(this);
    setWindowTitle(Caption());
    setFont(tahoma(11));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(912, 632);

    MainMenuBar->setFixedHeight(22);
    ToolBar->setFixedHeight(25);
    ToolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0; padding: 0; border: 0; }"
                                          "QToolBar::separator { width: 10px; }"));
    ToolBar->insertSeparator(tbtSearch)->setObjectName(QStringLiteral("bsSkinBevel1"));
    ToolBar->insertSeparator(tbtAbout)->setObjectName(QStringLiteral("bsSkinBevel2"));
    for (QAction* action : {tbtPrint, tbtSearch, tbtShowInfo, tbtAbout}) {
        QWidget* button = ToolBar->widgetForAction(action);
        button->setObjectName(action->objectName());
        button->setFixedSize(25, 25);
    }

    StatusBar->setFixedHeight(21);
    StatusPanel = new QLabel(QStringLiteral("就绪"), StatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFrameShape(QFrame::Panel);
    StatusPanel->setFrameShadow(QFrame::Sunken);
    StatusBar->addWidget(StatusPanel);

    new TabDoubleClickHook(PageControl);

    connect(tbtSearch, &QAction::triggered, this, &TFormMain::tbtSearchClick);
    connect(mmSearch, &QAction::triggered, this, &TFormMain::mmSearchClick);
    connect(tbtAbout, &QAction::triggered, this, &TFormMain::tbtAboutClick);
    connect(mmContact, &QAction::triggered, this, &TFormMain::mmContactClick);
    connect(mmExit, &QAction::triggered, this, &TFormMain::mmExitClick);
}

TFormMain::~TFormMain() = default;

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!std::exchange(shown_, true)) {
        // Centred in the work area of its monitor.
        const QRect area = screen()->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    FormShow();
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
    const QString stamp = TakeTabStamp();
    auto* page = new TTabSheet(PageControl);
    page->setObjectName(QStringLiteral("Tab") + stamp);
    page->Caption = QStringLiteral("轴承查询");
    auto* frame = new TFrameSearch(page);
    frame->setObjectName(QStringLiteral("FmTab") + stamp);
    connect(frame->DbGrid, &ResultGrid::DblClickCell, this, &TFormMain::DbGridDblClickCell);
    page->SetFrame(frame);
    PageControl->AddPage(page);
    PageControl->repaint();
}

void TFormMain::mmSearchClick() {
    tbtSearchClick();
}

void TFormMain::DbGridDblClickCell() {}

void TFormMain::tbtAboutClick() {
    QDesktopServices::openUrl(QUrl(QStringLiteral(VESZTA_VENDOR_URL)));
}

void TFormMain::mmContactClick() {
    tbtAboutClick();
}

void TFormMain::mmExitClick() {
    close();
}
