#pragma once

// The bank movements register of one account at a time, without its window: the
// accounts, the movements of the one shown (typed in place; the database keeps every
// balance), and moving, copying and recomputing. Writes guarded by the register's
// rights (60660): a refusal aborts the operation (the check has told the user).

#include <QDate>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

class TMyDM;
class TUserAcessos;

namespace kv {

class FibDataSet;

struct TContaBancaria {
    int id = 0;
    QString pk;
    QString designacao;
    QString numero;
    QString moedaId;
    double saldoInicial = 0, debitos = 0, creditos = 0, saldo = 0, saldoReal = 0;
};

class TBankMovs : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 60660;
    explicit TBankMovs(TMyDM& dm, QObject* parent = nullptr);
    ~TBankMovs() override;

    // Every account, by designation (read again).
    QVector<TContaBancaria> Contas();
    // The account shown; its currency for new rows ("EUR" when it is not in MOEDAS).
    const TContaBancaria& Conta() const { return m_conta; }
    const QString& Moeda() const { return m_moeda; }
    const QString& NomeMoeda() const { return m_nomeMoeda; }
    double Cambio() const { return m_cambio; }
    const QDate& DataCambio() const { return m_dataCambio; }
    // The account's movements in the register's order, the last one current; false
    // (nothing shown) when there is no such account.
    bool MostrarConta(const QString& pk);
    // The account's row read again (its totals).
    void ActualizarConta();
    FibDataSet& Movimentos() const { return *m_movs; }
    // The movements' fields and statements, before any account is shown.
    void Preparar();

    // The balance of the last movement dated `hoje` or before; none when there is none.
    std::optional<double> SaldoHoje(const QDate& hoje = QDate::currentDate());

    // Conference mode: ticked movements first, by the bank's date; typing does not edit
    // (the window's part). The movements are read again.
    void SetConferencia(bool on);
    bool Conferencia() const { return m_conferencia; }

    // The current movement to another account: false when it is already there. The
    // database recomputes both accounts. The movements are read again.
    bool MoverMovimento(const QString& destino);
    // A copy of the current movement in that account (it may be this one); its id. The
    // movements are read again and stay on the copy when it is in this account.
    qint64 DuplicarMovimento(const QString& destino);
    // Recomputes the shown account's balances.
    void RecalcularMovimentos();
    // The movements read again, on the row of that id (else the last).
    void Reler(qint64 id = 0);

    // A movement dated after today: drawn in the read-only style (it is not in today's
    // balance), though it may be changed and ticked as any other.
    static bool Futuro(const QDate& dataDoc, const QDate& hoje = QDate::currentDate());

signals:
    // The account's totals (or the account shown) changed: the header follows.
    void contaActualizada();

private:
    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_movs;
    TContaBancaria m_conta;
    QString m_moeda = QStringLiteral("EUR");
    QString m_nomeMoeda;
    double m_cambio = 1;
    QDate m_dataCambio;
    bool m_conferencia = false;
};

} // namespace kv
