#pragma once

#include "core/forms/windows/ContentForm.h"
#include "masterdata/articles/engine/CriarGrelhas.h"

#include <memory>

class QAction;
class QLabel;
class QTabWidget;
class TListaMedidas;

// "Adicionar Medida Horizontal" / "Adicionar Medida Vertical": colours or sizes the
// article's grid does not have yet, added to it.
class TCriaGrelha2Form : public TContentForm {
    Q_OBJECT
public:
    explicit TCriaGrelha2Form(TMyDM& dm, QWidget* parent = nullptr);
    ~TCriaGrelha2Form() override;

    // The measures of grid type AMedida offered for article AArtigo (named ANome); true
    // when some were added, in AUpdateTransaction.
    bool Execute(const QString& AArtigo, const QString& AMedida, const QString& ANome,
                 TGrelhasTipoMedida ATipoMedida, kv::db::Transaction& AUpdateTransaction);
    // "Criar a Grelha": closes when the measures were added.
    void AdicionarMedidas();

    TListaMedidas* CheckLB_Medidas = nullptr;
    QTabWidget* pcMedidas = nullptr;
    QLabel* StkLabel = nullptr;
    QAction* actCriar = nullptr;
    QAction* actCancelar = nullptr;

private:
    std::unique_ptr<kv::TAdicionarMedidas> m_adicionar;
};

TCriaGrelha2Form* EnsureCriaGrelha2Form();
