#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QStackedWidget;

class Page;

// A sheet of the workspace: a tab with a caption, holding one page (its
// frame), named "Fm" followed by the sheet's name.
class TTabSheet : public QWidget {
    Q_OBJECT

public:
    explicit TTabSheet(QWidget* owner = nullptr);

    QString Caption;
    // Shown over the tab: what tells its page apart from others.
    QString ToolTip;
    // False once the sheet's tab has been closed; nothing shows it again.
    bool TabVisible = true;

    Page* Frame() const { return frame_; }
    // Makes `frame` the sheet's page and child, filling it.
    void SetFrame(Page* frame);

private:
    Page* frame_ = nullptr;
};

// The tabbed workspace: tabs in as many rows as they need above the active
// sheet, a close button on every tab. Closing a tab only hides it; its sheet
// and page stay alive.
class TPageControl : public QWidget {
    Q_OBJECT
    // The tab colours, set by the skin.
    Q_PROPERTY(QColor tabTop MEMBER tabTop_ DESIGNABLE true)
    Q_PROPERTY(QColor tabBottom MEMBER tabBottom_ DESIGNABLE true)
    Q_PROPERTY(QColor activeTop MEMBER activeTop_ DESIGNABLE true)
    Q_PROPERTY(QColor activeBottom MEMBER activeBottom_ DESIGNABLE true)
    Q_PROPERTY(QColor tabBorder MEMBER tabBorder_ DESIGNABLE true)

public:
    static constexpr int TabHeight = 25;
    static constexpr int TabSpacing = 1;

    explicit TPageControl(QWidget* parent = nullptr);

    // Puts `sheet` last. It becomes active only when no tab is visible.
    void AddPage(TTabSheet* sheet);
    const QList<TTabSheet*>& Pages() const { return pages_; }
    TTabSheet* ActivePage() const { return active_; }
    // Shows `sheet`; unless the keyboard is in it already, its page takes it.
    void SetActivePage(TTabSheet* sheet);

    // The close operation: hides the active sheet's tab and activates the
    // sheet whose tab now stands at its place, else the new last one, else
    // none. The closed sheet's page lets go of what only a shown page needs.
    void CloseActivePage();
    // Activates the sheet `step` visible tabs on from the active one, round
    // the ends.
    void ActivateNeighbour(int step);

    // The sheet whose tab is at `point`, or null; point in this widget.
    TTabSheet* PageAt(QPoint point) const;
    // The sheet whose tab the last left press landed on, while its tab is open.
    TTabSheet* PressedPage() const;
    // The tab's rectangle, empty for a sheet whose tab is hidden.
    QRect TabRect(const TTabSheet* sheet) const;
    QRect CloseButtonRect(const TTabSheet* sheet) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void ActivePageChanged(TTabSheet* page);

protected:
    // A tab's tip over the tab.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A double-click is no second press: the tabs may have moved since the
    // first one.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QList<TTabSheet*> visiblePages() const;
    void layoutTabs();

    QList<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    QStackedWidget* stack_;
    QWidget* empty_;
    QList<QPair<TTabSheet*, QRect>> tabs_;
    int stripHeight_ = TabHeight;
    TTabSheet* pressed_ = nullptr;
    TTabSheet* pressedClose_ = nullptr;
    TTabSheet* hovered_ = nullptr;
    QColor tabTop_{246, 249, 251};
    QColor tabBottom_{210, 219, 232};
    QColor activeTop_{255, 255, 255};
    QColor activeBottom_{232, 239, 248};
    QColor tabBorder_{135, 159, 183};
};
