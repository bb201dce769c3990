#pragma once

// A settlement (category 2): a receipt from a customer or a payment to a supplier,
// settling open items of the entity's current account. No lines, VAT or stock: the
// engine's line arithmetic is off. The side's tables come from a fixed list; the
// postings run the database's procedures and answer false with the server's text.

#include "documents/engine/DocClass.h"
#include "invoicing/engine/CalculoLiquidacao.h"

#include <QStringList>
#include <QVector>

#include <optional>

// The tables and generators of one side of the settlements.
enum class TTabelaLiquidacao { Cabecalho, Detalhe, Metodos, Notas, Anexos };
QString TabelaLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado);
QString GeradorLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado);

// A payment method of a settlement, as the editor holds it.
struct TMetodoLiquidacao {
    QVariant tipoPagamento, banco;
    QString numero;
    QVariant data, vencimento;
    double valor = 0;
    QVariant valorBase;
    QString observacao;
    bool provisorio = false, cbOk = false;
    int ordem = 0;
};

// What stops a save, in the order shown under "Irregularidades no Documento": a header
// not being edited, a closing with a zero total (unless the type allows it), a closing
// without a known entity, methods that do not add up to the total (rounded to the
// type's decimals; no methods pass, methods adding up to 0 do not).
struct TValidacaoLiquidacao {
    bool emEdicao = true, fechar = false, docAtz = false, entidadeConhecida = false;
    QVariant entidade;
    double total = 0;
    QVector<double> metodos;
    int decimais = 2;
};
QStringList ValidarLiquidacao(const TValidacaoLiquidacao& v);
// The message that stands for methods that do not add up, so the editor can bring
// their page to front.
extern const char* const kMetodosDiferentesDoTotal;

class TLiquidacoes : public TDocumento {
    Q_OBJECT
public:
    explicit TLiquidacoes(TMyDM& dm, QObject* parent = nullptr);

    // The payment methods, which the editor binds beside the settled items (TblDocLinhas).
    kv::FibDataSet* TblDocMetodos = nullptr;
    // The side of the type: payments when its DESTINO is not 0.
    TTipoEntidade Lado() const;

    void SetLoadLinhasFromFields(TTipoDocumento AOrigem) override;
    void SetLoadLinhasFields() override;
    bool SetSaveLinhasFields() override;
    bool SetSaveIvasFields() override;
    void SetDocFieldFormats() override;
    int CheckBloqueioCC() override;
    bool EliminarDocLinhas() override;
    bool EliminarDocIvas() override;
    void SetExtraInfo() override;
    // The header on the last number issued of the type and series, and the items and
    // methods on the side's tables.
    void FilterDocMaster() override;
    void InitTblMemDocLinhas() override;
    // A new settlement: today, ESTADO -1, numbered, not provisional, the engine's
    // currency and rate, on the entity with the highest id, every total 0.
    void InitTblDocMaster() override;
    void LimparTblMemDocLinhas() override;
    void CalcularDocLinhaChanges(kv::MemTable* ADataSet) override;
    void CalcularDocLinhaLucro() override;
    void CalcularDocLinhas(bool ACompleto) override;
    bool CalcularTotais() override;
    void InitTotaisDoc() override;
    void UpdateVencimento() override;
    // The settlement's rows written again unchanged, so their triggers run again.
    bool UpdateToSync() override;

    // Posts the saved settlement into the current account at AData (a date; null: its
    // own). False when it is not saved, its type posts nothing, or the posting failed
    // (SQLErrorText).
    virtual bool LancarEmContaCorrente(const QVariant& AData);
    // Takes the posting back; false when refused (an advance used since) or failed.
    virtual bool RemoverDeContaCorrente();
    // Clears the provisional flags of the header and its methods; false when it is not
    // provisional, the engine is working, or it failed.
    bool UndoProvisorio();
    // A provisional settlement made definitive in one unit of work: its posting taken
    // back, the flags cleared and posted again at AData. Any failure leaves it as it was.
    bool ConverterEmDefinitivo(const QVariant& AData);

    // Stores the settlement the master holds (new or edited) with its selected lines and
    // its methods in one unit of work: a new one numbered on its counter (a typed number
    // of a manual type when free), the header, the items, the methods, ESTADO 1 and, when
    // closing (AFechar) a type that posts itself (TIPO_CC 0 or 1 with AUTO_CC), its
    // posting into the current account at its date; one commit. An edited one loses the
    // items and methods it had (by the year it had, AAnoAnterior) first. Refused before
    // anything is numbered when its bank account is in a third currency without a rate
    // for its date. Any failure takes everything back, says why and answers false; a new
    // master stays as typed. An item another user settled meanwhile is told as
    // kLiquidadoEntretanto.
    bool GravarLiquidacao(const QVector<TLinhaLiquidacao>& ALinhas,
                          const QVector<TMetodoLiquidacao>& AMetodos, int AAnoAnterior, bool AFechar = false);
    // Lines written by the last save.
    int LinhasGravadas = 0;
    // The saved settlement into its bank account (CB_PK), at the rate of the account's
    // currency on the settlement's date when the account is in a third currency, and into
    // the works of its items, each in a unit of work of its own; false with SQLErrorText
    // (the readable sentence; the server's text goes to the log) after a failure.
    bool LancarEmBancos();
    bool LancarEmObras();
    // What a closing posts after its save, in this order: the bank account (with CB_PK),
    // the current account at the settlement's date when the save did not (a type with
    // TIPO_CC 0 or 1 and AUTO_CC) and the works (DOC_LANCA_OBRAS), each on its own; the
    // header read again after. Answers what failed, "Conta Bancária: …", "Conta Corrente:
    // …", "Obras: …"; empty when all went.
    QStringList LancarAoFechar();
    // The rate of the bank account's currency the bank posting needs, for the master's
    // account and date: null when the account is in the settlement's or the base currency
    // (or there is none); nullopt, with SQLErrorText, when it needs one and none is known.
    std::optional<QVariant> CambioDaConta();

private:
    void gravarDetalhes(kv::db::Transaction& tr, const QVector<TLinhaLiquidacao>& linhas,
                        const QVector<TMetodoLiquidacao>& metodos, int anoAnterior);
    // f in the master's update transaction when it is open, else in a unit of work of
    // its own; false with SQLErrorText after a failure.
    bool executar(const std::function<void(kv::db::Transaction&)>& f);
    void removerOuFalhar(kv::db::Transaction& tr);
    void lancarNa(kv::db::Transaction& tr, const QVariant& AData);
    void semProvisorio(kv::db::Transaction& tr);
    bool podeLancar() const;
    // The type posts a closing into the current account by itself.
    bool lancaAoFecharEmCC() const;
};

// The refusal of a closing whose item another user settled since it was listed.
extern const char* const kLiquidadoEntretanto;
