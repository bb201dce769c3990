#pragma once

#include "core/forms/windows/ContentForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The template editor: a template's XML as text (tags coloured), checked by the engine,
// previewed over a document's data or over nothing, and saved whole under a bare name in
// the reports folder.
class TReportEditorForm : public TContentForm {
    Q_OBJECT
public:
    explicit TReportEditorForm(TMyDM& dm, QWidget* parent = nullptr);

    // An existing template of the folder, or a new one (empty name), of a report
    // category (0 the documents'); modal.
    bool Execute(const QString& nome, int categoria = 0);
    // The data sets a template of the category reads by name: a list's own, else the
    // documents'.
    QStringList DadosDisponiveis() const;
    // "Verificar": empty when the engine takes it, else its message (also shown).
    QString Verificar(bool mostrar = true);
    // "Pré-visualizar": over a list category's list as its window reads it; else over
    // the document typed in "Documento:", else over nothing.
    bool PreVisualizar();
    // "Guardar": under the name given.
    bool Guardar();

    QLineEdit* edNome = nullptr;
    QPlainTextEdit* Texto = nullptr;
    QLineEdit* edTipo = nullptr;
    QLineEdit* edSerie = nullptr;
    QSpinBox* edNumero = nullptr;
    QSpinBox* edAno = nullptr;
    QPushButton* btnVerificar = nullptr;
    QPushButton* btnPreVisualizar = nullptr;
    QPushButton* btnGuardar = nullptr;
    QPushButton* btnSair = nullptr;
    QWidget* Documento = nullptr; // the document's boxes, hidden for a list category
    QLabel* lbDados = nullptr;    // the list's data set, for a list category

private:
    bool preVisualizarLista(const QString& nome);
    int m_categoria = 0;
};

TReportEditorForm* EnsureReportEditorForm(TMyDM& dm);
