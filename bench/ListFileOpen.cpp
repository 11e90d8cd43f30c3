// What opening a list file costs the list page: the file read, its text put
// in the list box and read as the list's lines, as a whole process so that
// its time and memory are the file's. Prints the seconds, the peak resident
// memory and what became of the file.
//   list_file_open FILE

#include "lists/ListReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>

#include <cstdio>

namespace {

qint64 peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_file_open FILE\n");
        return 2;
    }
    QPlainTextEdit listBox;
    QElapsedTimer took;
    took.start();
    QString outcome;
    try {
        const ListReader::File file = ListReader::ReadFile(QString::fromLocal8Bit(argv[1]));
        listBox.setPlainText(file.text);
        const ReadList list = ListReader::Read(listBox.toPlainText(), {QStringLiteral("Korvin")});
        outcome = QStringLiteral("%1 lines").arg(list.lines.size());
    } catch (const ListReader::Error& error) {
        outcome = QStringLiteral("refused: ") + error.message();
    }
    std::printf("%.2f s, %lld MiB at the peak, %s\n", double(took.elapsed()) / 1000,
                static_cast<long long>(peakKiB() >> 10), qPrintable(outcome));
    return 0;
}
