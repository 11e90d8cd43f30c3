#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>

// One instance of the program per user and main window caption. Claiming is
// one atomic step, so two instances started together cannot both run; the
// running one brings its window to the front when another is refused.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& caption, QObject* parent = nullptr);

    // True when this process now holds the claim; false when another does,
    // which is then asked to show its window.
    bool Claim();
    // The window to bring to the front for a refused instance.
    void SetWindow(QWidget* window) { window_ = window; }

private:
    void activate();

    QString name_;
    QLockFile lock_;
    QLocalServer server_;
    QPointer<QWidget> window_;
};
