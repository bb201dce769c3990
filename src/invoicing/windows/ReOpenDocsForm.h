#pragma once

#include "core/forms/windows/ContentForm.h"
#include "documents/engine/ReabrirDocs.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TDBGrid;
}

// "REABERTURA/ANULAÇÃO DE DOCUMENTOS": a type from the list, the key typed, and
// "Abrir Documento" or "Anular Documento" (the work is ReabrirAnularDocumento's).
class TReOpenDocsForm : public TContentForm {
    Q_OBJECT
public:
    explicit TReOpenDocsForm(TMyDM& dm, QWidget* parent = nullptr);
    // Shows the window modally on the current series and year.
    bool Execute();
    // The action on the focused type with the key typed.
    TResultadoReabertura Accao(TAccaoReabertura accao);

    kv::FibDataSet* ibtDocsList;
    kv::ui::TDBGrid* DocsGrid;
    QLabel* plSelectedTipoDoc;
    QSpinBox* NumDocSpinEdit;
    QSpinBox* AnoDocSpinEdit;
    QComboBox* cbVersao;
    QComboBox* bcSeries;
    QPushButton* btnReabrir;
    QPushButton* btnAnular;
    QPushButton* btnSair;

private:
    void tipoFocado();
};

TReOpenDocsForm* EnsureReOpenDocsForm();
// The command "Abertura/Anulação de documentos".
void RegisterReOpenDocs();
