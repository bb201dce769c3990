#pragma once

// A customer's record: the CLIENTES row read one at a time by number, its satellites by
// its text key (contacts, additional addresses, cards and the names printed on them,
// discounts, notes, attachments), the list of every customer, and its save rules.

#include "core/common/engine/RegistoDados.h"
#include "masterdata/entities/engine/AnaliseEntidade.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace kv {

class TFichaClientes : public TRegistoDados {
public:
    static constexpr int kMenu = 10200;
    static inline const QString kSemNIF =
        QStringLiteral("Não indicou um Numero de Contribuinte!\nQuer guardar mesmo assim?");
    static inline const QString kNIFRepetido =
        QStringLiteral("Já existe um cliente [%1] com o mesmo Contribuinte!\nQuer criar mesmo assim?");
    static inline const QString kBIRepetido =
        QStringLiteral("Já existe um cliente [%1] com o mesmo número de B.I.!\nQuer criar mesmo assim?");
    static inline const QString kBloqueioNaoAutorizado =
        QStringLiteral("Não está autorizado a bloquear ou desbloquear a facturação de clientes!");

    TFichaClientes(TMyDM& dm, QObject* parent = nullptr);
    ~TFichaClientes() override;

    FibDataSet& Contactos() const { return Satelite(QStringLiteral("Contactos")); }
    FibDataSet& Moradas() const { return Satelite(QStringLiteral("Moradas")); }
    FibDataSet& Cartoes() const { return Satelite(QStringLiteral("Cartoes")); }
    FibDataSet& CartoesNomes() const { return Satelite(QStringLiteral("CartoesNomes")); }
    FibDataSet& Descontos() const { return Satelite(QStringLiteral("Descontos")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    // The current customer's ageing row (zeros for a new one).
    TResumoFinanceiro ResumoFinanceiro();
    // The read-only pages, read when first shown: the works movements, the
    // current-account ledger, the sales by document and by article.
    FibDataSet& Receitas() const { return Satelite(QStringLiteral("Receitas")); }
    FibDataSet& ContaCorrente() const { return Satelite(QStringLiteral("ContaCorrente")); }
    FibDataSet& VendasDocumento() const { return Satelite(QStringLiteral("VendasDocumento")); }
    FibDataSet& VendasArtigo() const { return Satelite(QStringLiteral("VendasArtigo")); }
    // The spreadsheet import's target, opened without a row (it only inserts); its rows
    // take a new customer's defaults and the invoicing-block rule.
    FibDataSet& Excel() const { return *m_excel; }
    FibDataSet& AbrirExcel();

    // The PK of a stored customer with that VAT number (or identity card number), as
    // typed; empty when there is none.
    QString FindClienteByNIF(const QString& nif) const;
    QString FindClienteByBI(const QString& bi) const;
    // The number of the customer with that text key (null when none).
    QVariant IdDoPK(const QString& pk) const;
    // The name of a customer by number (empty when none).
    QString NomeDoCliente(const QVariant& id) const;
    // Whether the user may block and unblock a customer's invoicing (USERS.CLI_BCC),
    // read when the record opens.
    bool PodeBloquear() const { return m_podeBloquear; }
    void LerDireitos();

    // The card being edited takes the next card bar code when it has no number; false
    // when nothing was given (counter off, or not editing a card without number).
    bool GerarNumeroCartao();

    void Open() override;

private:
    // What every writer of a customer row gets: the defaults of a new one and the
    // invoicing-block right.
    void RegrasDaLinha(FibDataSet& ds);

    FibDataSet* m_excel = nullptr;
    std::unique_ptr<TLeitorResumoFinanceiro> m_resumo;
    bool m_podeBloquear = false;
    bool m_primeiroNome = false;
};

} // namespace kv
