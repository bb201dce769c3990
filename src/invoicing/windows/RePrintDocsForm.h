#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TDBGrid;
}

// "Re-Impressão de Documentos": the closed documents of a type printed again, or written
// to PDF files, in the copies ticked.
class TRePrintDocsForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 30001;

    explicit TRePrintDocsForm(TMyDM& dm, QWidget* parent = nullptr);

    // Needs the access right; fills the printers (once), the PDF folder, the types and
    // the copies' names, then shows the window (in its tab when hosted).
    bool Execute();
    // "Documento:": the type's closed documents, its printer and templates.
    void EscolherTipo(const QString& codigo);
    // "Imprimir Todos" (every row) or "Imprimir Seleccionados"; answers how many
    // documents were printed or written.
    int Imprimir(bool todos);

    // The folder dialog of " Pasta:" (tests put their own). Returns the previous one.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);

    kv::FibDataSet* ibtTabTipoDoc = nullptr;
    kv::FibDataSet* qQuery = nullptr;
    kv::ui::TDBGrid* DocListGrid = nullptr;
    QComboBox* beiDocTipo = nullptr;
    QComboBox* cbFormulario = nullptr;
    QComboBox* cbImpressora = nullptr;
    QCheckBox* cbPrintToPDF = nullptr;
    QLineEdit* bePDFFolder = nullptr;
    QToolButton* btnPasta = nullptr;
    QVector<QCheckBox*> cbCopias; // the five copies
    QCheckBox* cbSegundaVia = nullptr;
    QToolButton* btnImprimirTodos = nullptr;
    QToolButton* btnImprimirSeleccionados = nullptr;

private:
    static FolderChooser& chooser();
    void destinoMudou();

    int m_categoria = -1;
    int m_tipoRelatorio = 0;
    bool m_impressorasLidas = false;
};

void RegisterRePrintDocs();
