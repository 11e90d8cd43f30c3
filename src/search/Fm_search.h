#pragma once

#include "Notices.h"
#include "TaskThread.h"
#include "ui_Fm_search.h"

#include <QWidget>

// A search page's frame: the criteria in one row, the result grid below, and
// a loading panel over the grid while a search runs.
class TFrameSearch : public QWidget, public Ui::FrameSearch, public NoticeTarget {
    Q_OBJECT

public:
    explicit TFrameSearch(QWidget* owner = nullptr);
    ~TFrameSearch() override;

    void NoticeEvent(uint message, quintptr wParam, qintptr lParam) override;

public Q_SLOTS:
    // Builds the query from the criteria and starts a search worker; shows
    // the field's message instead when a dimension is not a number.
    void btSearchClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadResult(const QString& text);
    void becomeIdle();
};

// The search worker: sends "T=Search" with the filled template and hands the
// result to its page.
class TThreadSearch : public FetchTask {
public:
    TThreadSearch(NoticeHandle target, const QString& queryText);

    const QString QueryText;
};
