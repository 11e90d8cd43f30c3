#include "DelimitedText.h"

namespace {

QString quoted(const QString& cell, QChar separator) {
    const bool plain = !cell.contains(separator) && !cell.contains(u'"') && !cell.contains(u'\r')
                       && !cell.contains(u'\n');
    if (plain)
        return cell;
    return u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

QString DelimitedText::Line(const QStringList& cells, QChar separator) {
    QString line;
    for (qsizetype index = 0; index < cells.size(); ++index) {
        if (index > 0)
            line += separator;
        line += quoted(cells[index], separator);
    }
    return line + QStringLiteral("\r\n");
}

QByteArray DelimitedText::Csv(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows)
        text += Line(row, u',');
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}
