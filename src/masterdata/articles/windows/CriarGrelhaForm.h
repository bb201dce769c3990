#pragma once

#include "core/forms/windows/ContentForm.h"
#include "masterdata/articles/engine/CriarGrelhas.h"

#include <QObject>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
namespace kv::ui {
class TRibbonGroup;
}

// A check list of measures ("MEDIDA - DESIGNACAO") with its bar: "Marcar todas",
// "Desmarcar todas" and "Selecção textual:", where Enter checks the first measure whose
// code or description is the text typed.
class TListaMedidas : public QObject {
    Q_OBJECT
public:
    TListaMedidas(const QString& nome, kv::ui::TRibbonGroup* barra, QObject* parent);

    void SetItens(const QStringList& itens);
    QStringList Marcadas() const;
    void MarcarTodas(bool marcar);
    // The measure typed checked; false (and told) when none is it. The edit is emptied.
    bool SeleccaoTextual();

    QListWidget* Lista = nullptr;
    QLineEdit* edtSeleccao = nullptr;
    QAction* actMarcar = nullptr;
    QAction* actDesmarcar = nullptr;
};

// Checks of a grid's colours and sizes, and the grid made from them.
class TCriarGrelhaForm : public TContentForm {
    Q_OBJECT
public:
    explicit TCriarGrelhaForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TCriarGrelhaForm() override;

    // The grid of article AArtigo made in tblArtigosGrelhas (an article's references, or a
    // document line's grid rows with line Ref2Linha); true when one was made.
    bool Execute(const QString& AArtigo, kv::DataSet* tblArtigos, kv::DataSet* tblArtigosGrelhas,
                 kv::db::Transaction* ATransaction, int Ref2Linha);
    // "Criar a Grelha": closes when the grid was made.
    void CriarGrelha();

    TListaMedidas* CheckLB_Cores = nullptr;
    TListaMedidas* CheckLB_Tamanhos = nullptr;
    QTabWidget* pcMedidas = nullptr;
    QLabel* StkLabel = nullptr;
    QAction* actCriar = nullptr;
    QAction* actCancelar = nullptr;

private:
    kv::TCriarGrelha m_criar;
};

TCriarGrelhaForm* EnsureCriarGrelhaForm();
