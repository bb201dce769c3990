#pragma once

// One manual entry of a customer's or supplier's current account, as the entry dialog
// edits it, without the dialog: the defaults of a new one, the due date from the
// entity's payment terms, what may still change (a settled entry keeps its amounts and
// document; a row posted by a document only what the database lets change), the
// checks, and the base amounts and signs computed when it is stored. The database
// derives the balance: a credit is an open item until settled, like a debit.

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class TMyDM;
class TCondicoesPagamento;
namespace kv {
class FibDataSet;
}

class TEntradaContaCorrente {
public:
    // Customers (`clientes`) or suppliers.
    TEntradaContaCorrente(TMyDM& dm, bool clientes);
    ~TEntradaContaCorrente();

    bool Clientes() const { return m_clientes; }
    // The entry being edited (in insert or edit state while the dialog is open).
    kv::FibDataSet* Entrada() const { return m_entrada.get(); }
    // The side's document types: those that post (kinds 0, 1, 2) for a new entry, all for
    // one being changed. CODIGO, DESIGNACAO, TIPO_CC, DECIMAIS_PRECO.
    kv::FibDataSet* Tipos() const { return m_tipos.get(); }

    // A new entry of the entity: today, due by its payment terms, euros at 1, the
    // user's series, a debit, nothing settled.
    void Nova(qint64 entidade);
    // The entry with that GUID for change; false when there is none.
    bool Abrir(const QString& guid);
    void Cancelar();

    // Whether the user may still change a column of the entry.
    bool Editavel(const QString& campo) const;
    // The columns the dialog shows as read-only now.
    QStringList SoLeitura() const;

    // Reactions of the dialog: a type chosen takes its kind of amount and decimals; the
    // date or the entity changed give the due date again; an entity or works chosen
    // (or typed) loads its name (empty for an id that does not exist).
    void TipoEscolhido(const QString& tipo);
    void DataOuEntidadeMudou();
    void SetEntidade(const QVariant& id);
    void SetObra(const QVariant& id);
    QString NomeEntidade() const { return m_nomeEntidade; }
    QString NomeObra() const { return m_nomeObra; }
    // Decimals of the amounts, from the type chosen.
    int Decimais() const { return m_decimais; }

    // The checks of "Guardar": the first refusal's text, empty when the entry may be
    // stored (an invalid series becomes "-"). A new entry also may not repeat one.
    QString Validar();
    // Computes the base amounts and signs (a settled or posted entry keeps its own) and
    // stores the entry; the database's refusal goes to the data module and answers false.
    bool Guardar();

private:
    void abrir(const QString& guid);
    void carregarEntidade(const QVariant& id);
    bool liquidada() const;
    bool lancada() const;

    TMyDM& m_dm;
    const bool m_clientes;
    std::unique_ptr<kv::FibDataSet> m_entrada, m_tipos;
    std::unique_ptr<TCondicoesPagamento> m_condicoes;
    bool m_nova = false;
    bool m_preparada = false;
    QString m_nomeEntidade, m_nomeObra;
    int m_condPag = 0;
    int m_decimais = 2;
};
