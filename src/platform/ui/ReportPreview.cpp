/*
 * Shows a report page by page in a dialog, prints it and exports it to PDF. Everything draws
 * through PaintPageOn(), with a resolution chosen for screen or printer, so zooming and shrinking
 * are only changes of dpi. The preview redraws one page into an image whenever page, zoom or, in
 * page-width mode, window size changes. Printing by name prefers a printer setup kept for the
 * program's run and otherwise makes a fresh printer for that job.
 */
#include "platform/ui/ReportPreview.h"

#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <map>
#include <memory>

namespace kv::ui {

using kv::report::PageSource;

namespace {

// An empty name and "Default" in any case share the key of the system's default printer, so its
// setup is also found under its real name. Other names differ only beyond case.
QString printerKey(const QString& name) {
    return name.isEmpty() || name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
               ? QPrinterInfo::defaultPrinterName().toLower()
               : name.toLower();
}

// The map holds pointers, so a QPrinter reference handed out stays valid while entries are added.
std::map<QString, std::unique_ptr<QPrinter>>& setups() {
    static std::map<QString, std::unique_ptr<QPrinter>> held;
    return held;
}

} // namespace

// Returns the kept setup and creates it on the first call. That call has an effect: from then on
// HasPrinterSetup() is true and printing by this name uses the setup's own paper.
QPrinter& PrinterSetup(const QString& printerName) {
    std::unique_ptr<QPrinter>& p = setups()[printerKey(printerName)];
    if (!p) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        // An empty name, or one the system does not know, has no printer info and gets a QPrinter
        // on the default printer.
        p = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                          : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return *p;
}

bool HasPrinterSetup(const QString& printerName) {
    // Counting does not insert; operator[] would create the very entry being asked about.
    return setups().count(printerKey(printerName)) > 0;
}

bool PrintReport(PageSource& source, QPrinter& printer, bool onPrintersPaper) {
    const int n = source.pageCount();
    if (n <= 0) return false;
    // Puts the origin at the paper's edge instead of the printable area, so page measures apply to
    // the whole sheet.
    printer.setFullPage(true);
    if (!onPrintersPaper) {
        printer.setPageSize(QPageSize(source.pageSizeMm(), QPageSize::Millimeter));
        printer.setPageOrientation(QPageLayout::Portrait); // the size is already as printed
    }
    printer.setDocName(source.title());
    int from = 0, to = n - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, the source from 0. With 5 pages, a range of 2 to 9
        // gives indexes 1 to 4, a start of 7 prints only the last page, and an end before the
        // start prints just the start page.
        from = std::min(n, printer.fromPage()) - 1;
        to = std::min(n, std::max(printer.fromPage(), printer.toPage())) - 1;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    try {
        for (int i = from; i <= to; ++i) {
            // Beginning the painter has already opened the first page, so only later ones need a
            // new sheet.
            if (i > from) printer.newPage();
            // On other paper a larger page is scaled down to fit, centred.
            const QSizeF paper = printer.pageLayout().fullRectPoints().size() / 72.0 * 25.4;
            const QSizeF page = source.pageSizeMm();
            // The 1.0 in the minimum prevents enlarging. A 300 x 200 mm page on 210 x 297 mm paper
            // gets min(1, 0.7, 1.485) = 0.7 and is drawn 210 x 140 mm.
            const double scale =
                onPrintersPaper
                    ? std::min({1.0, paper.width() / page.width(), paper.height() / page.height()})
                    : 1.0;
            // Saved for each page, or the shifts that centre the pages would add up.
            painter.save();
            // Half the free space, from millimetres to printer dots. In the example above 157 mm
            // stay free in height, so the page moves down 78.5 mm, about 1854 dots at 600 dpi.
            if (scale < 1.0)
                painter.translate((paper.width() - page.width() * scale) / 2 / 25.4 * printer.resolution(),
                                  (paper.height() - page.height() * scale) / 2 / 25.4 * printer.resolution());
            kv::report::PaintPageOn(source, i, painter, printer.resolution() * scale,
                                    printer.resolution() * scale);
            painter.restore();
        }
    } catch (const std::exception& e) {
        // The job is aborted before the painter ends, since ending it normally would close the
        // document as finished.
        printer.abort();
        painter.end();
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    return painter.end();
}

bool PrintReport(PageSource& source, const QString& printerName, int copies) {
    // A kept setup is used as it stands, paper included, and is not checked against the installed
    // printers.
    if (HasPrinterSetup(printerName)) {
        QPrinter& printer = PrinterSetup(printerName);
        printer.setCopyCount(std::max(1, copies));
        return PrintReport(source, printer, true);
    }
    QPrinterInfo info =
        printerName.isEmpty() || printerName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0
            ? QPrinterInfo::defaultPrinter()
            : QPrinterInfo::printerInfo(printerName);
    // Also reached for the default printer when the system has none.
    if (info.isNull()) {
        kv::ReportError(QStringLiteral("A impressora \"%1\" não existe.").arg(printerName));
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(std::max(1, copies));
    return PrintReport(source, printer);
}

// The source is kept by reference and read at each redraw, so it has to outlive the dialog.
TReportPreviewForm::TReportPreviewForm(PageSource& source, QWidget* parent)
    : QDialog(parent), m_source(source), m_pdf(std::make_unique<kv::report::PdfProperties>()) {
    setWindowTitle(QStringLiteral("Pré-visualização: ") + source.title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    layout->addWidget(m_bar);
    m_printAction = m_bar->addAction(QStringLiteral("Imprimir"), this, &TReportPreviewForm::print);
    m_exportAction = m_bar->addAction(QStringLiteral("Exportar PDF"), this, [this] { exportPdf(); });
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Primeira"), this, [this] { showPage(0); });
    m_bar->addAction(QStringLiteral("Anterior"), this, [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pagina"));
    // The range stays 1 to 1 for a report without pages.
    m_pageBox->setRange(1, std::max(1, source.pageCount()));
    m_bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(QStringLiteral(" de %1 ").arg(source.pageCount()), this);
    m_bar->addWidget(m_pageCount);
    m_bar->addAction(QStringLiteral("Seguinte"), this, [this] { showPage(m_page + 1); });
    m_bar->addAction(QStringLiteral("Última"), this, [this] { showPage(m_source.pageCount() - 1); });
    m_bar->addSeparator();
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    // The item's data is the zoom factor, and 0 stands for fitting the page to the window's width.
    m_zoomBox->addItem(QStringLiteral("Largura da página"), 0.0);
    for (int z : {50, 75, 100, 150, 200}) m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Entry 3 is 100%, after page width, 50% and 75%. The signal is connected further down, so
    // this does not draw yet.
    m_zoomBox->setCurrentIndex(3);
    m_bar->addWidget(m_zoomBox);
    m_bar->addSeparator();
    m_bar->addAction(QStringLiteral("Fechar"), this, &QDialog::reject);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("paginaVista"));
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    resize(900, 700);
    render();
}

// Defined here because deleting the PDF properties through their unique_ptr needs the complete
// type.
TReportPreviewForm::~TReportPreviewForm() = default;

void TReportPreviewForm::setPdfProperties(const kv::report::PdfProperties& properties) {
    *m_pdf = properties;
}

void TReportPreviewForm::setOutputAllowed(bool allowed) {
    m_printAction->setVisible(allowed);
    m_exportAction->setVisible(allowed);
}

void TReportPreviewForm::showPage(int index) {
    const int n = m_source.pageCount();
    if (n <= 0) return;
    // Lets the buttons ask for the page before the first or after the last without checking.
    index = std::clamp(index, 0, n - 1);
    // The page already shown is not drawn again, unless no image has been made so far.
    if (index == m_page && !m_image.isNull()) return;
    m_page = index;
    // Setting the box would send valueChanged and call this method again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(index + 1);
    render();
}

void TReportPreviewForm::setZoom(double zoom) {
    m_zoom = zoom;
    // A factor missing from the list still applies; the box then keeps its former entry.
    const int i = m_zoomBox->findData(zoom);
    if (i >= 0 && i != m_zoomBox->currentIndex()) {
        const QSignalBlocker block(m_zoomBox);
        m_zoomBox->setCurrentIndex(i);
    }
    render();
}

void TReportPreviewForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the page-width zoom depends on the window's size.
    if (m_zoom == 0) render();
}

void TReportPreviewForm::render() {
    if (m_source.pageCount() <= 0) {
        m_view->setText(QStringLiteral("O relatório não tem páginas."));
        m_view->adjustSize();
        return;
    }
    const QSizeF mm = m_source.pageSizeMm();
    const double screenDpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    double dpi = screenDpi * m_zoom;
    if (m_zoom == 0) {
        const int width = m_scroll->viewport()->width() - 20;
        // Takes the dpi at which the page is 20 pixels narrower than the view: 820 pixels and a
        // 210 mm page give 800 / 8.268, about 97. The floor of 10 keeps the image from vanishing
        // in a tiny window.
        dpi = std::max(10.0, width / (mm.width() / 25.4));
    }
    // At 100% on a 96 dpi screen, a 210 x 297 mm page becomes 794 x 1123 pixels.
    const QSize px(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi));
    m_image = QImage(px, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    QPainter painter(&m_image);
    try {
        kv::report::PaintPageOn(m_source, m_page, painter, dpi, dpi);
    } catch (const std::exception& e) {
        painter.end();
        // The text takes the place of the page in the same label, so a failing page leaves the
        // dialog usable.
        m_view->setText(
            QStringLiteral("A página não pôde ser mostrada: %1").arg(QString::fromUtf8(e.what())));
        m_view->adjustSize();
        return;
    }
    // The painter has to release the image before it is converted.
    painter.end();
    m_view->setPixmap(QPixmap::fromImage(m_image));
    // The scroll area does not resize its widget, so the label must take the new page's size
    // itself for the scroll bars to fit.
    m_view->adjustSize();
}

void TReportPreviewForm::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Limits the range the user can enter; PrintReport() reads the chosen range back from the
    // printer.
    dialog.setMinMax(1, m_source.pageCount());
    if (dialog.exec() != QDialog::Accepted) return;
    if (!PrintReport(m_source, printer))
        kv::ReportError(QStringLiteral("Não foi possível imprimir o relatório."));
}

bool TReportPreviewForm::exportPdf() {
    // A file set beforehand skips the dialog.
    QString file = m_exportFile;
    if (file.isEmpty()) {
        file = QFileDialog::getSaveFileName(
            this, QStringLiteral("Exportar PDF"),
            QDir(SaveFolderFor(QStringLiteral("pdf"))).filePath(m_source.title() + QStringLiteral(".pdf")),
            QStringLiteral("Ficheiros PDF (*.pdf)"));
        RememberSaveFolder(QStringLiteral("pdf"), file);
    }
    // The user cancelled: false, but without an error message.
    if (file.isEmpty()) return false;
    QString error;
    if (!kv::report::ExportToPdf(m_source, file, *m_pdf, &error)) {
        kv::ReportError(error);
        return false;
    }
    return true;
}

} // namespace kv::ui
