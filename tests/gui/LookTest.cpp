/*
 * Checks the main window's look against fixed expectations: which links reach the desktop, how the
 * about box behaves, its text and geometry, the labels on Qt's stock dialogs, and the skinPart
 * property that links each control to a selector in the skin sheet. Every test runs on the
 * fixture's shown main window. OpenedUrls catches http and https openings only while it lives, so
 * a test creates it before it triggers any link. The about-box test reads the dialog from a
 * zero-delay timer because the trigger only returns once the dialog has closed.
 */
#include "MainWindowFixture.h"
#include "config/BuildConfig.h"
#include "mainwin/F_about.h"
#include "support/QtPrinters.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the addresses the program asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    // Registering this object for both schemes makes QDesktopServices::openUrl call the slot named
    // here instead of starting a browser. The slot is looked up by its string name, so it must
    // stay a slot with this name and a QUrl parameter.
    OpenedUrls() {
        QDesktopServices::setUrlHandler(u"http"_s, this, "open");
        QDesktopServices::setUrlHandler(u"https"_s, this, "open");
    }
    // Unregistering here stops later openings from reaching this object once it is destroyed.
    ~OpenedUrls() override {
        QDesktopServices::unsetUrlHandler(u"http"_s);
        QDesktopServices::unsetUrlHandler(u"https"_s);
    }
    // Every address passed to openUrl, in call order, with repeats kept.
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

using Look = MainWindowFixture;

TEST_F(Look, VendorLinkOpensTheVendorsAddressAndNeverTheAboutBox) {
    OpenedUrls opened;
    // The click and the trigger each open the vendor address once, which is why the expected list
    // holds it twice. If either of them opened the about box instead, a TFormAbout child would
    // remain.
    QTest::mouseClick(window->ToolBar->widgetForAction(window->mmContact), Qt::LeftButton);
    window->mmContact->trigger();
    EXPECT_EQ(opened.urls, (QList{QUrl(QStringLiteral(VESZTA_VENDOR_URL)),
                                  QUrl(QStringLiteral(VESZTA_VENDOR_URL))}));
    EXPECT_TRUE(window->findChildren<TFormAbout*>().isEmpty());
}

TEST_F(Look, AboutBoxIsModalNewEachTimeAndItsLinkOpensTheAddress) {
    OpenedUrls opened;
    QList<TFormAbout*> seen;
    const auto inspect = [&] {
        // This timer fires inside the modal loop that trigger starts, so activeModalWidget is the
        // about box. An ASSERT here only leaves the lambda, which is why the size of seen is
        // checked again afterwards.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            seen << about;
            EXPECT_EQ(about->windowTitle(), u"关于..."_s);
            EXPECT_EQ(about->size(), QSize(421, 235));
            EXPECT_TRUE(about->isModal());
            const Qt::WindowFlags flags = about->windowFlags();
            EXPECT_FALSE(flags
                         & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                            | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
            EXPECT_EQ(about->bsSkinTextLabel10->text(), u"1.0.1 (build 0814)"_s);
            EXPECT_EQ(about->bsSkinTextLabel1->text(), u"版\u3000\u3000本："_s);
            EXPECT_EQ(about->btClose->text(), u"确\u3000定"_s);
            EXPECT_EQ(about->btClose->geometry(), QRect(320, 190, 75, 25));
            EXPECT_TRUE(about->bsSkinTextLabel6->text().contains(u"2009-2010 Drumlane"_s));
            // The link click adds one address per showing, which gives two after both calls.
            // Clicking close ends the modal loop and lets trigger return.
            QTest::mouseClick(about->bsSkinLinkLabel1, Qt::LeftButton);
            about->btClose->click();
        });
        window->mmAbout->trigger();
    };
    // Calling twice checks that the box opens again after it has been closed.
    inspect();
    inspect();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(window->findChildren<TFormAbout*>().isEmpty()); // freed after each showing
    EXPECT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls.value(0), QUrl(QStringLiteral(VESZTA_VENDOR_URL)));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(Look, QtsOwnDialogsSpeakChinese) {
    QMessageBox box(QMessageBox::NoIcon, u"提示"_s, u"x"_s, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), u"确定"_s);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), u"取消"_s);
    // With DontUseNativeDialog, Qt builds its own widgets, so there is a QDialogButtonBox to find.
    // The check uses contains rather than equality, so extra characters around the word still
    // pass.
    QFileDialog files(window.get());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Save)->text().contains(u"保存"_s))
        << buttons->button(QDialogButtonBox::Save)->text().toStdString();
}

TEST_F(Look, EverySearchPageGetsTheSameSkinnedControls) {
    // Two triggers on top of the starting page give three pages, and each one must carry the same
    // skinPart values.
    window->mmSearch->trigger();
    window->mmSearch->trigger();
    ASSERT_EQ(window->PageControl->Pages().size(), 3);
    for (TTabSheet* page : window->PageControl->Pages()) {
        auto* frame = qobject_cast<TFrameSearch*>(page->Frame());
        for (QWidget* combo :
             {static_cast<QWidget*>(frame->cbBrand), static_cast<QWidget*>(frame->cbType),
              static_cast<QWidget*>(frame->cbModelType)})
            EXPECT_EQ(combo->property("skinPart").toString(), u"combobox"_s);
        for (QWidget* edit :
             {frame->txModel, frame->txInnerDia, frame->txOuterDia, frame->txThickness})
            EXPECT_EQ(edit->property("skinPart").toString(), u"edit"_s);
        EXPECT_EQ(frame->btSearch->property("skinPart").toString(), u"resizebutton"_s);
        // The grid, panels, labels and the spinner keep their own look.
        for (QWidget* own :
             {static_cast<QWidget*>(frame->DbGrid), static_cast<QWidget*>(frame->pLoading),
              static_cast<QWidget*>(frame->lbBrand), static_cast<QWidget*>(frame->cpLoading)})
            EXPECT_FALSE(own->property("skinPart").isValid()) << own->objectName().toStdString();
    }
}

TEST_F(Look, SkinHasEveryPartAndTheControlsUseThem) {
    QFile skin(u":/skin/Charm.qss"_s);
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(skin.readAll());
    // Each part must appear as an attribute selector [skinPart="name"] in the sheet, so that any
    // control tagged with that name has a rule to match.
    for (const QString& part :
         {u"mainmenubar"_s, u"statusbar"_s, u"statuspanel"_s, u"toolpanel"_s, u"toolbutton"_s,
          u"bevel"_s, u"tab"_s, u"resizetoolbutton"_s, u"stdlabel"_s, u"button"_s,
          u"resizebutton"_s, u"vscrollbar"_s, u"hscrollbar"_s, u"panel"_s, u"resizetoolpanel"_s})
        EXPECT_TRUE(sheet.contains(u"[skinPart=\""_s + part + u"\"]"_s)) << part.toStdString();

    // Pairs each control with its expected part. A name lookup that finds nothing gives null, and
    // the ASSERT catches that before the property is read.
    const struct {
        QWidget* control;
        const char* part;
    } controls[] = {
        {window->MainMenuBar, "mainmenubar"},
        {window->StatusBar, "statusbar"},
        {window->StatusPanel, "statuspanel"},
        {window->ToolBar, "toolpanel"},
        {window->ToolBar->widgetForAction(window->mmPrint), "toolbutton"},
        {window->findChild<QFrame*>(u"bsSkinBevel1"_s), "bevel"},
        {window->findChild<QFrame*>(u"bsSkinBevel2"_s), "bevel"},
        {window->PageControl, "tab"},
    };
    for (const auto& c : controls) {
        ASSERT_NE(c.control, nullptr) << c.part;
        EXPECT_EQ(c.control->property("skinPart").toString(), QString::fromLatin1(c.part));
    }
    // The window and a freshly built about box must each hold the whole sheet text themselves.
    EXPECT_EQ(window->styleSheet(), sheet);
    TFormAbout about(window.get());
    EXPECT_EQ(about.styleSheet(), sheet);
    EXPECT_EQ(about.btClose->property("skinPart").toString(), u"button"_s);
    EXPECT_EQ(about.bsSkinLinkLabel1->property("skinPart").toString(), u"stdlabel"_s);
    EXPECT_FALSE(window->MainMenuBar->isNativeMenuBar());
    EXPECT_FALSE(window->windowIcon().isNull());
    // QIcon::pixmap can return a smaller pixmap than requested, so the exact size check needs an
    // image large enough for each of these sizes.
    for (const int size : {16, 32, 64, 128})
        EXPECT_EQ(window->windowIcon().pixmap(size, size).size(), QSize(size, size));
}

} // namespace

#include "LookTest.moc"
