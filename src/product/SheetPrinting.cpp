#include "SheetPrinting.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cups/cups.h>
#include <stdexcept>

namespace {

// Sheets are drawn in a preview as pictures of at most this resolution.
constexpr int MaxPreviewDpi = 300;

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(QStringLiteral("打印失败：%1").arg(what).toStdString());
}

void printToFile(const QByteArray& pdf, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        fail(QStringLiteral("无法写入文件“%1”（%2）").arg(path, file.errorString()));
}

// Null where the printer's own setting stands.
const char* sides(QPrinter::DuplexMode duplex) {
    switch (duplex) {
    case QPrinter::DuplexNone:
        return CUPS_SIDES_ONE_SIDED;
    case QPrinter::DuplexLongSide:
        return CUPS_SIDES_TWO_SIDED_PORTRAIT;
    case QPrinter::DuplexShortSide:
        return CUPS_SIDES_TWO_SIDED_LANDSCAPE;
    case QPrinter::DuplexAuto:
        break;
    }
    return nullptr;
}

void printToQueue(const QByteArray& pdf, const QPrinter& printer) {
    const QByteArray queue = printer.printerName().toUtf8();
    const QByteArray title =
        (printer.docName().isEmpty() ? QStringLiteral("Veszta") : printer.docName()).toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    const auto freeOptions = qScopeGuard([&] { cupsFreeOptions(count, options); });
    count = cupsAddOption(CUPS_COPIES, QByteArray::number(printer.copyCount()).constData(), count,
                          &options);
    count = cupsAddOption("collate", printer.collateCopies() ? "true" : "false", count, &options);
    count = cupsAddOption(CUPS_MEDIA, printer.pageLayout().pageSize().key().toUtf8().constData(),
                          count, &options);
    if (const char* const side = sides(printer.duplex()))
        count = cupsAddOption(CUPS_SIDES, side, count, &options);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, options);
    if (job == 0)
        fail(QString::fromUtf8(cupsLastErrorString()));
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(),
                                  CUPS_FORMAT_PDF, 1)
                == HTTP_STATUS_CONTINUE;
    sent = sent
           && cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), std::size_t(pdf.size()))
                  == HTTP_STATUS_CONTINUE;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK || !sent) {
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        fail(reason);
    }
}

} // namespace

bool SheetPrinting::PrintsForReal(QPrinter& printer) {
    // A preview records what is drawn as a picture.
    return printer.paintEngine()->type() != QPaintEngine::Picture;
}

void SheetPrinting::Print(const QByteArray& pdf, const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty())
        printToFile(pdf, printer.outputFileName());
    else
        printToQueue(pdf, printer);
}

void SheetPrinting::DrawPages(const QByteArray& pdf, QPrinter& printer) {
    QByteArray bytes = pdf;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        fail(QStringLiteral("无法读取数据表的打印页面"));
    // Each page fills the paper as it fills its PDF page, margins included;
    // the printer keeps its own setting for whatever it prints next.
    const auto restore =
        qScopeGuard([&printer, fullPage = printer.fullPage()] { printer.setFullPage(fullPage); });
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        fail(QStringLiteral("无法开始打印作业"));
    const QSizeF paper = printer.paperRect(QPrinter::DevicePixel).size();
    const int dpi = std::min(printer.resolution(), MaxPreviewDpi);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            fail(QStringLiteral("无法开始新的一页"));
        const QSizeF points = document.pagePointSize(page);
        const QImage image = document.render(page, (points * dpi / 72).toSize());
        const QSizeF target =
            (points * printer.resolution() / 72).scaled(paper, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    if (!painter.end())
        fail(QStringLiteral("打印作业未能完成"));
}
