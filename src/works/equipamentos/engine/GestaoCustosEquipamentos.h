#pragma once

// The costs of one equipment, typed in place: the equipment list it steps through, the
// costs of the equipment shown (each saved and applied in one unit of work by
// TCustosEquipamentos when its row is posted, withdrawn when it is deleted) and the
// attachments of the focused cost. Nothing can be added, changed or deleted for an
// inactive equipment.

#include "core/session/engine/MainModule.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"

#include <QObject>
#include <QVariant>

#include <memory>

namespace kv {

class AnexoBlob;
class AnexosNotasBinding;
class DataSet;
class FibDataSet;
class MemTable;

class TGestaoCustosEquipamentos : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = TCustosEquipamentos::kMenu;

    explicit TGestaoCustosEquipamentos(TMyDM& dm, QObject* parent = nullptr);
    ~TGestaoCustosEquipamentos() override;

    FibDataSet& Equipamentos() const { return *m_equipamentos; }
    MemTable& Custos() const { return *m_custos; }
    FibDataSet& Anexos() const { return *m_anexos; }
    AnexosNotasBinding& AnexosFicheiros() const { return *m_anexosBinding; }
    TCustosEquipamentos& Regras() { return m_regras; }

    // Every equipment (on the first) and the costs of the one shown, on their last row.
    bool OpenFiles();
    void CloseFiles();
    // The costs of the equipment shown read again (after a move, or "&Actualizar").
    void AbrirCustos();
    // The equipment shown is active: only then are costs typed.
    bool EquipamentoActivo() const;
    // "<id> - <name>" of the equipment shown: the printed grid's title.
    QString TituloImpressao() const;
    // A column button on the focused cost (put into edit): x is the number typed in the
    // column ("=%" on the discount, "%+" and "%-" on the rate).
    void Botao(TBotaoValor botao, double x);
    // The supplier chosen in the picker (by its number) on the focused cost; an inactive
    // or unknown one changes nothing. True when it was set.
    bool EscolherFornecedor(const QVariant& id);
    // The equipment chosen in the picker (or typed) shown: located in the list.
    bool LocalizarEquipamento(const QVariant& id);
    // Posts a cost being typed; false when its checks refused it (the reason shown).
    bool Gravar();

private:
    TCusto CustoDe(const DataSet& c) const;
    void Recusar(const char* mensagem) const;
    void NovoCusto(DataSet& c);
    void GravarCusto(DataSet& c);
    void EliminarCusto(DataSet& c);
    void Calcular(DataSet& c, TBotaoValor botao, double x);
    void CampoMudou(Field& f);
    void SeguirCusto();

    TMyDM& m_dm;
    TCustosEquipamentos m_regras;
    FibDataSet* m_equipamentos;
    MemTable* m_custos;
    FibDataSet* m_anexos;
    std::unique_ptr<AnexoBlob> m_anexosBlob;
    std::unique_ptr<AnexosNotasBinding> m_anexosBinding;
    QVariant m_anexosDe;
    bool m_carregando = false;
    bool m_aCalcular = false;
};

} // namespace kv
