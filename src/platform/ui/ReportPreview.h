#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace kv::report {
class PageSource;
struct PdfProperties;
} // namespace kv::report

namespace kv::ui {

// Prints every page on `printer` (its copies and page range as set there). The pages
// go on paper of their own size; with `onPrintersPaper`, on the paper set up on the
// printer, each page scaled down to fit it when it is larger.
bool PrintReport(kv::report::PageSource& source, QPrinter& printer, bool onPrintersPaper = false);
// On the printer of that name ("" or "Default": the system's default) with `copies`
// copies; false when there is no such printer or printing failed. A printer set up
// in this run (PrinterSetup) prints with that set-up, on the paper chosen there.
bool PrintReport(kv::report::PageSource& source, const QString& printerName, int copies);

// The set-up of the printer of that name for the rest of the run: what the printer
// set-up dialog changes on it, every later print on that printer uses.
QPrinter& PrinterSetup(const QString& printerName);
bool HasPrinterSetup(const QString& printerName);

// The print preview: pages one at a time, zoom, page navigation, print and export to PDF.
class TReportPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreviewForm(kv::report::PageSource& source, QWidget* parent = nullptr);
    ~TReportPreviewForm() override;

    int currentPage() const { return m_page; }
    void showPage(int index);
    // 1.0 = the page at its real size on the screen; 0 fits the page's width.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    const QImage& pageImage() const { return m_image; }
    // Where "Exportar PDF" writes without asking (tests); empty asks for a file.
    void setExportFile(const QString& file) { m_exportFile = file; }
    void setPdfProperties(const kv::report::PdfProperties& properties);
    // Off: the pages are only looked at (no print, no export).
    void setOutputAllowed(bool allowed);

public slots:
    void print();
    bool exportPdf();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    kv::report::PageSource& m_source;
    std::unique_ptr<kv::report::PdfProperties> m_pdf;
    int m_page = 0;
    double m_zoom = 1.0;
    QImage m_image;
    QString m_exportFile;
    QToolBar* m_bar = nullptr;
    QAction *m_printAction = nullptr, *m_exportAction = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
};

} // namespace kv::ui
