/*
 * Builds the About dialog from its designer form and styles it: a fixed size, the skin, a shadowed
 * title, and a vendor link label. The constructor tags the labels and the close button with the
 * skin parts they are drawn as. The event filter it installs on the link label turns a left-button
 * release there into opening the vendor URL.
 */
#include "F_about.h"

#include "Skin.h"
#include "app/Fonts.h"
#include "config/BuildConfig.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A font called Arial sized in pixels, not points.
QFont arial(int pixels) {
    QFont result(QStringLiteral("Arial"));
    result.setPixelSize(pixels);
    return result;
}

} // namespace

TFormAbout::TFormAbout(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setupUi(this);
    setFixedSize(421, 235);
    setFont(Tahoma(11));
    Skin::Apply(this);

    lbTitle->setFont(Tahoma(16, true));
    lbTitle->setStyleSheet(QStringLiteral("color: rgb(91, 132, 238);"));
    auto* shadow = new QGraphicsDropShadowEffect(lbTitle);
    shadow->setColor(QColor(166, 166, 166));
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(1);
    lbTitle->setGraphicsEffect(shadow);

    // Each label whose object name begins with "bsSkin" is drawn as the skin's standard label. The
    // link label below is one of them and gets its own font and link property afterwards.
    for (QLabel* label : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^bsSkin"))))
        label->setProperty("skinPart", QStringLiteral("stdlabel"));
    QFont link = arial(14);
    link.setUnderline(true);
    bsSkinLinkLabel1->setFont(link);
    bsSkinLinkLabel1->setAttribute(Qt::WA_Hover);
    bsSkinLinkLabel1->setProperty("link", true);
    bsSkinLinkLabel1->setToolTip(QStringLiteral(VESZTA_VENDOR_URL));
    // The label has no click signal, so eventFilter watches it for clicks.
    bsSkinLinkLabel1->installEventFilter(this);
    btClose->setProperty("skinPart", QStringLiteral("button"));
    // Where a substitute for Tahoma runs wider, a label grows to its text
    // from where it stands.
    for (QLabel* label : findChildren<QLabel*>())
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    connect(btClose, &QPushButton::clicked, this, &TFormAbout::btCloseClick);
}

void TFormAbout::btCloseClick() {
    accept();
}

// Takes the left-button release on the link label and returns true, so the label does nothing more
// with it. Every other event goes on to the base filter.
bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bsSkinLinkLabel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QUrl target(QStringLiteral(VESZTA_VENDOR_URL));
        // An empty URL opens nothing, but the click is still taken.
        if (!target.isEmpty())
            QDesktopServices::openUrl(target);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
