#include "PageControl.h"

#include "page/Page.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int TextMargin = 10;
constexpr int CloseSize = 14;

QFont tabFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    return font;
}

} // namespace

TTabSheet::TTabSheet(QWidget* owner)
    : QWidget(owner) {
    setLayout(new QVBoxLayout);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void TTabSheet::SetFrame(Page* frame) {
    frame_ = frame;
    layout()->addWidget(frame);
}

TPageControl::TPageControl(QWidget* parent)
    : QWidget(parent)
    , stack_(new QStackedWidget(this))
    , empty_(new QWidget(stack_)) {
    setFont(tabFont());
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground);
    stack_->addWidget(empty_);
    layoutTabs();
}

void TPageControl::AddPage(TTabSheet* sheet) {
    const bool noTab = visiblePages().isEmpty();
    pages_.append(sheet);
    stack_->addWidget(sheet);
    layoutTabs();
    if (noTab)
        SetActivePage(sheet);
    update();
}

void TPageControl::SetActivePage(TTabSheet* sheet) {
    if (sheet == active_)
        return;
    active_ = sheet;
    stack_->setCurrentWidget(sheet ? static_cast<QWidget*>(sheet) : empty_);
    if (Page* const frame = sheet ? sheet->Frame() : nullptr;
        frame && frame->isEnabled() && !frame->isAncestorOf(window()->focusWidget()))
        frame->TakeKeyboard();
    update();
    Q_EMIT ActivePageChanged(sheet);
}

void TPageControl::CloseActivePage() {
    if (!active_)
        return;
    const QList<TTabSheet*> before = visiblePages();
    const qsizetype place = before.indexOf(active_);
    TTabSheet* const closed = active_;
    closed->TabVisible = false;
    const QList<TTabSheet*> after = visiblePages();
    layoutTabs();
    SetActivePage(after.isEmpty() ? nullptr : after[std::min(place, after.size() - 1)]);
    if (Page* const frame = closed->Frame())
        frame->Close();
    update();
}

void TPageControl::ActivateNeighbour(int step) {
    const QList<TTabSheet*> visible = visiblePages();
    if (visible.isEmpty())
        return;
    const qsizetype at = std::max<qsizetype>(visible.indexOf(active_), 0);
    const qsizetype count = visible.size();
    SetActivePage(visible[((at + step) % count + count) % count]);
}

TTabSheet* TPageControl::PageAt(QPoint point) const {
    for (const auto& [sheet, rect] : tabs_) {
        if (rect.contains(point))
            return sheet;
    }
    return nullptr;
}

TTabSheet* TPageControl::PressedPage() const {
    return pressed_ && pressed_->TabVisible ? pressed_ : nullptr;
}

QRect TPageControl::TabRect(const TTabSheet* sheet) const {
    for (const auto& [tabSheet, rect] : tabs_) {
        if (tabSheet == sheet)
            return rect;
    }
    return {};
}

QRect TPageControl::CloseButtonRect(const TTabSheet* sheet) const {
    const QRect tab = TabRect(sheet);
    if (tab.isEmpty())
        return {};
    return QRect(tab.right() - 5 - CloseSize, tab.center().y() - CloseSize / 2 + 1, CloseSize,
                 CloseSize);
}

QSize TPageControl::sizeHint() const {
    return {912, 564};
}

QList<TTabSheet*> TPageControl::visiblePages() const {
    QList<TTabSheet*> visible;
    for (TTabSheet* sheet : pages_) {
        if (sheet->TabVisible)
            visible.append(sheet);
    }
    return visible;
}

void TPageControl::layoutTabs() {
    // Tabs flow left to right and wrap into further rows; rows are not
    // stretched to the full width.
    tabs_.clear();
    const QFontMetrics metrics(font());
    int x = 2;
    int y = 2;
    for (TTabSheet* sheet : visiblePages()) {
        const int width =
            TextMargin + metrics.horizontalAdvance(sheet->Caption) + 8 + CloseSize + 5;
        if (x > 2 && x + width > this->width() - 2) {
            x = 2;
            y += TabHeight + TabSpacing;
        }
        tabs_.append({sheet, QRect(x, y, width, TabHeight)});
        x += width + TabSpacing;
    }
    stripHeight_ = y + TabHeight;
    stack_->setGeometry(0, stripHeight_, width(), height() - stripHeight_);
}

bool TPageControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const TTabSheet* const sheet = PageAt(help->pos());
        if (sheet && !sheet->ToolTip.isEmpty())
            QToolTip::showText(help->globalPos(), sheet->ToolTip, this, TabRect(sheet));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(colors.color(QPalette::Mid));
    painter.drawLine(0, stripHeight_, width(), stripHeight_);
    for (const auto& [sheet, tab] : tabs_) {
        const bool active = sheet == active_;
        QLinearGradient fill(tab.topLeft(), tab.bottomLeft());
        fill.setColorAt(0, active ? activeTop_ : tabTop_);
        fill.setColorAt(1, active ? activeBottom_ : tabBottom_);
        painter.setPen(tabBorder_);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(tab).adjusted(0.5, 0.5, -0.5, active ? 2 : -0.5), 3, 3);
        painter.setPen(colors.color(QPalette::WindowText));
        painter.drawText(tab.adjusted(TextMargin, 0, -(CloseSize + 8), 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, sheet->Caption);
        const QRectF close = CloseButtonRect(sheet);
        if (sheet == hovered_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(196, 43, 28));
            painter.drawEllipse(close);
        }
        painter.setPen(QPen(sheet == hovered_ ? QColor(Qt::white) : QColor(90, 105, 125), 1.6));
        const QRectF cross = close.adjusted(4, 4, -4, -4);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
}

void TPageControl::resizeEvent(QResizeEvent*) {
    layoutTabs();
}

void TPageControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    TTabSheet* const sheet = PageAt(event->position().toPoint());
    pressed_ = sheet;
    if (!sheet)
        return;
    SetActivePage(sheet);
    pressedClose_ = CloseButtonRect(sheet).contains(event->position().toPoint()) ? sheet : nullptr;
}

void TPageControl::mouseReleaseEvent(QMouseEvent* event) {
    TTabSheet* const pressed = std::exchange(pressedClose_, nullptr);
    // Pressed and released on a tab's close button: that tab, now active, closes.
    if (event->button() == Qt::LeftButton && pressed && pressed == active_
        && CloseButtonRect(pressed).contains(event->position().toPoint()))
        CloseActivePage();
}

void TPageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TPageControl::mouseMoveEvent(QMouseEvent* event) {
    TTabSheet* const sheet = PageAt(event->position().toPoint());
    TTabSheet* const over =
        sheet && CloseButtonRect(sheet).contains(event->position().toPoint()) ? sheet : nullptr;
    if (over != hovered_) {
        hovered_ = over;
        update();
    }
}

void TPageControl::leaveEvent(QEvent*) {
    if (std::exchange(hovered_, nullptr))
        update();
}

void TPageControl::wheelEvent(QWheelEvent* event) {
    // The wheel never switches sheets.
    event->ignore();
}
