#pragma once

// The record of a customer or a supplier: its row read one at a time by number, its
// satellites by its text key (contacts, additional addresses, discounts, notes,
// attachments; a customer's cards and the names printed on them), the read-only pages
// (works movements, the current-account ledger, sales or purchases, a supplier's
// staff), the list of every entity, the spreadsheet import's target and the save rules.
// The two sides differ only in what their profile says.

#include "core/common/engine/RegistoDados.h"
#include "masterdata/entities/engine/AnaliseEntidade.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace kv {

struct TPerfilEntidade {
    int menu = 0;
    QString tabela;     // CLIENTES, FORNECEDORES
    QString instrucoes; // the prefix of its named statements (FichaClientes.Principal, …)
    QString consultaCC; // the stored query of its ledger
    QString chaveContactos;
    QString chaveDescontos;
    // A repeated VAT number on a new row ("%1": the other's PK); a repeated identity
    // card number (empty: not checked).
    QString nifRepetido;
    QString biRepetido;
    bool perguntaSemNIF = false;   // asks before storing a row without VAT number
    bool cartoes = false;          // customer cards and their names
    bool descontoSoArtigo = false; // an article's discount names only the article
    bool bloqueio = false;         // blocking invoicing needs USERS.CLI_BCC
    bool pessoal = false;          // the staff employed (PESSOAL.PATRONO_ID)
};

class TFichaEntidade : public TRegistoDados {
public:
    static inline const QString kSemNIF =
        QStringLiteral("Não indicou um Numero de Contribuinte!\nQuer guardar mesmo assim?");
    static inline const QString kBloqueioNaoAutorizado =
        QStringLiteral("Não está autorizado a bloquear ou desbloquear a facturação de clientes!");

    TFichaEntidade(TMyDM& dm, TPerfilEntidade perfil, QObject* parent = nullptr);
    ~TFichaEntidade() override;

    const TPerfilEntidade& Perfil() const { return m_perfil; }

    FibDataSet& Contactos() const { return Satelite(QStringLiteral("Contactos")); }
    FibDataSet& Moradas() const { return Satelite(QStringLiteral("Moradas")); }
    FibDataSet& Cartoes() const { return Satelite(QStringLiteral("Cartoes")); }
    FibDataSet& CartoesNomes() const { return Satelite(QStringLiteral("CartoesNomes")); }
    FibDataSet& Descontos() const { return Satelite(QStringLiteral("Descontos")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    // The current entity's ageing row (zeros for a new one).
    TResumoFinanceiro ResumoFinanceiro();
    // The read-only pages, read when first shown: the works movements, the
    // current-account ledger, the sales (purchases) by document and by article, the staff.
    FibDataSet& Receitas() const { return Satelite(QStringLiteral("Receitas")); }
    FibDataSet& ContaCorrente() const { return Satelite(QStringLiteral("ContaCorrente")); }
    FibDataSet& VendasDocumento() const { return Satelite(QStringLiteral("VendasDocumento")); }
    FibDataSet& VendasArtigo() const { return Satelite(QStringLiteral("VendasArtigo")); }
    FibDataSet& Orcamentos() const { return Satelite(QStringLiteral("Orcamentos")); }
    FibDataSet& EncomendasDocumento() const { return Satelite(QStringLiteral("EncomendasDocumento")); }
    FibDataSet& EncomendasArtigo() const { return Satelite(QStringLiteral("EncomendasArtigo")); }
    FibDataSet& Pessoal() const { return Satelite(QStringLiteral("Pessoal")); }
    // The spreadsheet import's target, opened without a row (it only inserts); its rows
    // take a new entity's defaults and the invoicing-block rule.
    FibDataSet& Excel() const { return *m_excel; }
    FibDataSet& AbrirExcel();

    // The PK of a stored entity with that VAT number (or identity card number), as
    // typed; empty when there is none.
    QString FindByNIF(const QString& nif) const;
    QString FindByBI(const QString& bi) const;
    // The number of the entity with that text key (null when none).
    QVariant IdDoPK(const QString& pk) const;
    // The name of an entity of this side by number (empty when none).
    QString NomeDe(const QVariant& id) const;
    // Whether the user may block and unblock a customer's invoicing (USERS.CLI_BCC),
    // read when the record opens.
    bool PodeBloquear() const { return m_podeBloquear; }
    void LerDireitos();

    // The card being edited takes the next card bar code when it has no number; false
    // when nothing was given (counter off, or not editing a card without number).
    bool GerarNumeroCartao();

    void Open() override;

protected:
    QString Sql(const char* name) const;

private:
    // What every writer of an entity row gets: the defaults of a new one and the
    // invoicing-block right.
    void RegrasDaLinha(FibDataSet& ds);

    TPerfilEntidade m_perfil;
    FibDataSet* m_excel = nullptr;
    std::unique_ptr<TLeitorResumoFinanceiro> m_resumo;
    bool m_podeBloquear = false;
    bool m_primeiroNome = false;
};

} // namespace kv
