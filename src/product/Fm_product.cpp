#include "Fm_product.h"

#include "SheetPrinting.h"
#include "app/Application.h"
#include "app/Fonts.h"
#include "app/Modality.h"
#include "net/ServiceAddress.h"

#include <QEventLoop>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>
#include <stdexcept>

namespace {

// The printer's paper, orientation and margins, the margins in force.
QPageLayout standardLayout(const QPrinter& printer) {
    QPageLayout layout = printer.pageLayout();
    layout.setMode(QPageLayout::StandardMode);
    return layout;
}

} // namespace

TFrameProduct::TFrameProduct(QWidget* owner, QString productId)
    : Page(owner)
    , productId_(std::move(productId)) {
    setupUi(this);
    setFont(Tahoma(11));
    pMain->setPalette(QPalette(Qt::white));
    mainDesign_ = pMain->size();
    SetLoadingPanel(pLoading, lbLoading);
    connect(WebBrowser, &ProductBrowser::ProductLinkClicked, this, &Page::ProductRequested);
    connect(WebBrowser, &ProductBrowser::DocumentReady, this, &Page::DescriptionChanged);
    // A page process that dies takes its print with it; the next one may go.
    connect(WebBrowser, &ProductBrowser::PageProcessEnded, this, [this] {
        if (printJob_) {
            printJob_ = 0;
            printer_.reset();
        }
    });
}

TFrameProduct::~TFrameProduct() = default;

void TFrameProduct::LoadProduct(const QString& productId) {
    WebBrowser->Clear();
    new TThreadProduct(Handle(), productId);
}

void TFrameProduct::Start() {
    LoadProduct(productId_);
}

Page::Readiness TFrameProduct::PrintReadiness() const {
    return CanPrint() ? Readiness::Ready : Readiness::Loading;
}

void TFrameProduct::Print() {
    PrintWithDialog();
}

void TFrameProduct::PreparePreview(QPrinter& printer) const {
    printer.setPageLayout(SheetPageLayout());
}

void TFrameProduct::PrintPreview(QPrinter& printer) {
    PrintAndWait(&printer);
}

QList<Export::Format> TFrameProduct::ExportFormats() const {
    return {Export::Format::Pdf};
}

void TFrameProduct::ExportTo(const QString& path, Export::Format) {
    PrintToPdf([path](const QByteArray& document) {
        try {
            if (document.isEmpty())
                throw std::runtime_error("导出失败：无法生成数据表的 PDF 文档");
            Export::WriteFile(path, document);
        } catch (const std::exception& error) {
            ShowError(error);
        }
    });
}

void TFrameProduct::resizeEvent(QResizeEvent* event) {
    BusyPage::resizeEvent(event);
    if (!IsClosed())
        pMain->resize(mainDesign_.boundedTo(size()));
}

QString TFrameProduct::Description() const {
    return CanPrint() ? WebBrowser->Title() : QString();
}

void TFrameProduct::ShowData(const QString& html) {
    WebBrowser->Write(html);
}

void TFrameProduct::ForgetControls() {
    static_cast<Ui::FrameProduct&>(*this) = {};
}

QPageLayout TFrameProduct::SheetPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void TFrameProduct::PrintWithDialog() {
    // The printer lives until the sheet has been drawn on it.
    if (printer_ || printJob_)
        return;
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setPageLayout(SheetPageLayout());
    printer_->setDocName(WebBrowser->Title());
    QPrintDialog dialog(printer_.get(), this);
    if (Modality::Exec(dialog) != QDialog::Accepted) {
        printer_.reset();
        return;
    }
    printOn(*printer_, [this] { printer_.reset(); });
}

void TFrameProduct::PrintAndWait(QPrinter* printer) {
    if (printer_ || printJob_)
        return;
    QEventLoop printing;
    const auto finished = std::make_shared<bool>(false);
    const auto finish = [finished, loop = QPointer(&printing)] {
        *finished = true;
        if (loop)
            loop->quit();
    };
    connect(WebBrowser, &ProductBrowser::PageProcessEnded, &printing, finish);
    printOn(*printer, finish);
    if (!*finished)
        printing.exec();
    // A sheet that comes after the wait has ended finds no printer.
    printJob_ = 0;
}

void TFrameProduct::printOn(QPrinter& printer, std::function<void()> done) {
    // The browser makes the sheet as a PDF in the printer's layout; a
    // printer takes it as it is, text and drawing, a preview as pictures.
    const quint64 job = ++lastPrintJob_;
    printJob_ = job;
    WebBrowser->PrintToPdf(
        standardLayout(printer), printer.pageRanges(),
        [self = QPointer(this), &printer, job, done = std::move(done)](const QByteArray& pdf) {
            if (!self || self->printJob_ != job)
                return;
            self->printJob_ = 0;
            try {
                if (pdf.isEmpty())
                    throw std::runtime_error("打印失败：无法生成数据表的打印页面");
                if (SheetPrinting::PrintsForReal(printer))
                    SheetPrinting::Print(pdf, printer);
                else
                    SheetPrinting::DrawPages(pdf, printer);
            } catch (const std::exception& error) {
                ShowError(error);
            }
            done();
        });
}

void TFrameProduct::PrintToPdf(std::function<void(const QByteArray&)> done) {
    WebBrowser->PrintToPdf(SheetPageLayout(), {}, std::move(done));
}

Page* NewProductPage(const QString& productId, QWidget* owner) {
    return new TFrameProduct(owner, productId);
}

TThreadProduct::TThreadProduct(NoticeHandle target, const QString& productId)
    : FetchTask(target, ProductAddress(productId), StartNotice::FromConstructor)
    , ProductID(productId) {
    start();
}
