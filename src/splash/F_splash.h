#pragma once

#include "net/Notices.h"
#include "net/TaskThread.h"
#include "ui_F_splash.h"

#include <QDialog>

class CatalogueStore;
class CodeList;

// The splash picture that fades in while its worker loads the brand list, the
// product-type list and the search template into the catalogue store, and
// fades out before it closes.
class TFormSplash : public QDialog, public Ui::FormSplash, public NoticeTarget {
    Q_OBJECT

public:
    // Starts the bootstrap worker at once; it waits for the first notice to
    // be handled, which happens only once the splash is shown modally.
    explicit TFormSplash(QWidget* owner = nullptr);
    ~TFormSplash() override;

    // The store the received lines go to; set before the splash is shown.
    CatalogueStore* Store = nullptr;

    // Sets the alpha, low 8 bits, and repaints; 0 hides and closes the splash.
    void FadeNotice(int alpha) override;
    // One step of the progress bar, and the "Name=body" line into the store.
    void TaskDataNotice(const QString& line) override;
    // Asks the program to end.
    void TaskFailedNotice() override;

Q_SIGNALS:
    // Each alpha the splash takes, and 0 when it closes.
    void Faded(int alpha);

protected:
    // The splash has no cancel key: Escape would end the program mid-start.
    void keyPressEvent(QKeyEvent* event) override;
};

// The bootstrap worker: fade in, the three fetches with their pauses, fade
// out, close. It stops after a failed fetch, whose error handler has asked the
// program to end.
class TThreadSplash : public TaskThread {
public:
    explicit TThreadSplash(NoticeHandle target);

protected:
    void run() override;

private:
    // Fetches `address` and hands "name=body" to the splash; false on failure.
    bool fetchLine(const QByteArray& address, QStringView name);
};

// The bootstrap phase of start-up: shows the splash modally, then makes the
// brand and product-type code lists from the received bodies, each after its
// "All" line, and attaches them to their store lines. Ends with the program
// asked to terminate when a fetch failed or the splash was closed early.
void RunBootstrapPhase(CatalogueStore& store, CodeList& brands, CodeList& types);

// Makes the brand and product-type code lists from the store's "Brands" and
// "Types" lines, each after its "All" line, and attaches them to their lines.
void AttachCodeLists(CatalogueStore& store, CodeList& brands, CodeList& types);
