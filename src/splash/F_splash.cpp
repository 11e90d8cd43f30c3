/*
 * A worker thread fades the modal splash in, fetches three catalogue lines in turn with pauses
 * between, then fades the splash out and closes it, all through notices the splash handles. Each
 * line advances the progress bar and goes into the splash's store. RunBootstrapPhase then checks
 * that all three lines arrived before building the brand and type code lists.
 */
#include "F_splash.h"

#include "app/Application.h"
#include "app/CodeList.h"
#include "app/Modality.h"
#include "net/ServiceAddress.h"
#include "net/T_httpgetthread.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace {

constexpr unsigned long FadeStepMs = 15;
constexpr unsigned long PauseMs = 500;

// Renders the SVG resource over a white fill at the given size.
QPixmap artwork(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QSvgRenderer(QStringLiteral(":/splash.svg")).render(&painter);
    return picture;
}

} // namespace

TFormSplash::TFormSplash(QWidget* owner)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setupUi(this);
    setFixedSize(450, 269);
    Image1->setPixmap(artwork(Image1->size()));
    // Starts invisible; the worker's first fade notice sets alpha 55, about 0.22 opacity.
    setWindowOpacity(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    new TThreadSplash(Handle());
}

TFormSplash::~TFormSplash() = default;

void TFormSplash::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed here, because QDialog's default would reject the dialog and end the
    // modal loop.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void TFormSplash::FadeNotice(int alpha) {
    if (alpha == 0) {
        hide();
        Q_EMIT Faded(0);
        accept();
        return;
    }
    // Maps 0..255 onto Qt's 0.0..1.0 opacity; for example, 128 gives about 0.50.
    setWindowOpacity((alpha & 0xff) / 255.0);
    repaint();
    Q_EMIT Faded(alpha & 0xff);
}

void TFormSplash::TaskDataNotice(const QString& line) {
    Progress->setValue(Progress->value() + 1);
    Progress->repaint();
    if (Store)
        Store->Add(line);
}

void TFormSplash::TaskFailedNotice() {
    Application::instance()->Terminate();
}

TThreadSplash::TThreadSplash(NoticeHandle target)
    : TaskThread(target) {
    start();
}

void TThreadSplash::run() {
    // 41 steps of 5 from 55 to 255, about 0.6 s at 15 ms each.
    for (int alpha = 55; alpha <= 255; alpha += 5) {
        SendFade(TargetWindow, alpha);
        msleep(FadeStepMs);
    }
    // The fetches run in order, and any failure ends run() before the later fetches and the
    // fade-out.
    if (!fetchLine(BrandsAddress(), CatalogueLine::Brands))
        return;
    msleep(PauseMs);
    if (!fetchLine(TypesAddress(), CatalogueLine::Types))
        return;
    msleep(PauseMs);
    if (!fetchLine(SearchParamAddress(), CatalogueLine::SearchParam))
        return;
    // The fade never sends 0, which closes the splash.
    for (int alpha = 250; alpha >= 5; alpha -= 5) {
        SendFade(TargetWindow, alpha);
        msleep(FadeStepMs);
    }
    SendFade(TargetWindow, 0);
}

bool TThreadSplash::fetchLine(const QByteArray& address, QStringView name) {
    const QString body = HttpGet(address, [this](QObject* sender, const QString& message) {
        HGT_HttpError(sender, message);
    });
    // An empty body counts as failure, whatever the reason.
    if (body.isEmpty())
        return false;
    const QString line = name.toString() + u'=' + body;
    SendTaskData(TargetWindow, line);
    return true;
}

void RunBootstrapPhase(CatalogueStore& store, CodeList& brands, CodeList& types) {
    Application* const app = Application::instance();
    {
        TFormSplash splash;
        splash.Store = &store;
        Modality::Exec(splash);
    }
    if (app->Terminated())
        return;
    // Closed before every line arrived (Alt+F4): there is nothing to search with.
    for (const QStringView name :
         {CatalogueLine::Brands, CatalogueLine::Types, CatalogueLine::SearchParam}) {
        // Presence is checked here because AttachCodeList throws for a name the store lacks.
        if (store.IndexOfName(name) < 0) {
            app->Terminate();
            return;
        }
    }
    AttachCodeLists(store, brands, types);
}

void AttachCodeLists(CatalogueStore& store, CodeList& brands, CodeList& types) {
    brands.SetDelimitedText(store.Values(CatalogueLine::Brands));
    // The "All" entry goes in after parsing, so it is always index 0, ahead of the fetched codes.
    brands.Insert(0, QStringLiteral("All=所有品牌"));
    store.AttachCodeList(CatalogueLine::Brands, &brands);
    types.SetDelimitedText(store.Values(CatalogueLine::Types));
    types.Insert(0, QStringLiteral("All=所有类型"));
    store.AttachCodeList(CatalogueLine::Types, &types);
}
