#pragma once

// The measurement report: the budget document with lines copied from one awarded budget
// version, each measured as a quantity, a value and a percentage against what was left
// of it (AutosMedicaoCalculo.h). No VAT and no cost rows; numbered by the engine on its
// series and, within its works and side, by NUMERO_AUTO.

#include "budgets/engine/AutosMedicaoCalculo.h"
#include "budgets/engine/Orcamento.h"

namespace kv {
class MemTable;
}

// The kind of measurement reports (category tdMedicoes), registered once at start, with
// what reopening one takes back first (its application to the budget, in the action's
// transaction) and how the company opening posts what a closed report is missing
// ("MEDICAO": the application; "MED_OBRA": the works).
void RegistarMedicoes();

// The editor's access key of measurement reports by side: 30210 client, 30220 supplier.
inline constexpr int kAcessoMedicoesCli = 30210, kAcessoMedicoesFor = 30220;

// The memory line of a report: the budget line's identity and values, the balances before
// and after, the measured figures, the accumulated ones and the link to the budget line.
void DefineMemMedicaoLinhas(kv::MemTable& t);

class TAutosMedicao : public TOrcamento {
    Q_OBJECT
public:
    explicit TAutosMedicao(TMyDM& dm, QObject* parent = nullptr);
    ~TAutosMedicao() override;

    // The three-way arithmetic on the current memory line while it is edited: the figure
    // named was typed, the others follow (AutosMedicaoCalculo.h).
    void Calcular_Valor();
    void Calcular_Qtd_Valor();
    void Calcular_Qtd_Percent();
    void Calcular_Percent();
    // What the editor runs when the user changes one measured figure of the current
    // line: the other two, then the balances after.
    void Medir(TMedicaoCampo ACampo);

    // The internal number the report would take in its works and side now; the save
    // gives the one it keeps.
    int ProporNumeroAuto();

    // The decimals of the report's type.
    TMedicaoDecimais Decimais() const;

    // Overrides of the engine's operations.
    void SetLoadLinhasFromFields(TTipoDocumento AOrigem) override;
    void SetLoadLinhasFields() override;
    bool SetSaveLinhasFields() override;
    bool SetSaveIvasFields() override { return false; }
    bool SetSaveDocMasterFields(bool AFechar) override;
    void SetDocFieldFormats() override;
    bool EliminarDocIvas() override { return true; }
    void SetExtraInfo() override {}
    void InitTblMemDocLinhas() override;
    void InitTblDocMaster() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override {}
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    bool UpdateToSync() override;
    // A report is copied whole from its budget or not saved: a budget line that could not
    // be copied would be missing from the report and from the budget's control.
    void LoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                        const QString& ASerie, const QString& AVersao, bool ANomeDoc) override;
    using TOrcamento::LoadLinhasFrom;
    // The lines, then the report's internal number in the same unit of work.
    bool SaveTables() override;
    // A closing applies the report to its budget's control in the closing's unit of work:
    // a report is closed only if what it measures fits what is left now, whatever other
    // users closed meanwhile (their lock on the budget version makes this save wait, and
    // its next attempt sees what they left). Refused: the save is taken back and the user
    // told (TMedicoesMovs::MensagemRecusa).
    bool SaveOtherTables() override;
    // The closed report into its works (SAVE_MEDICAO_EM_OBRA): replaces what it posted
    // before; nothing for a report without works.
    bool LancarEmMovimentosDeObra() override;

private:
    TMedicaoLinha LerLinha(kv::DataSet* l) const;
    void EscreverLinha(kv::DataSet* l, const TMedicaoLinha& v) const;
    // The report's row of the numerators: kept while its works and side stay, else taken
    // anew as the highest + 1 (a number another user took meanwhile is passed over).
    void NumerarAuto(kv::db::Transaction& tr);
    // Runs f on the current memory line when it is being edited, as the engine's write.
    template <typename F> void NaLinha(F&& f);
};
