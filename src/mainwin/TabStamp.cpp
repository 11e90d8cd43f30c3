#include "TabStamp.h"

#include <QDateTime>

QString TakeTabStamp() {
    static QDateTime last;
    QDateTime now = QDateTime::currentDateTime();
    if (last.isValid() && now <= last)
        now = last.addMSecs(1);
    last = now;
    return now.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}
