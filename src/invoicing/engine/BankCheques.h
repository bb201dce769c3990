#pragma once

// A batch of cheques without its window: typed rows numbered on from one to the next,
// the payees typed before, and the batch posted, once printed, as one debit per cheque
// of the chosen account, all or none.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TMyDM;

namespace kv {

class MemTable;

class TBankCheques : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 60670;
    static constexpr int kTipoRelatorio = 60670;
    // At most this many payees are kept in the user's list.
    static constexpr int kMaxPayees = 2000;

    explicit TBankCheques(TMyDM& dm, QObject* parent = nullptr);
    ~TBankCheques() override;

    // The cheques, in number order; a first one appended.
    MemTable& Cheques() const { return *m_cheques; }
    void Abrir();
    // The number the next new cheque gets.
    qint64 ProximoNumero() const { return m_documento; }

    // The payees the user typed before: "<defs>/<user>_bk_mru.ini", one per line.
    QString FicheiroPayees() const;
    const QStringList& Payees() const { return m_payees; }
    void LerPayees();
    // Written back when the list changed.
    void GuardarPayees();
    // The cheque being typed stored (a new one left empty is dropped); false when refused.
    bool Gravar();
    // A supplier's name as the payee of the cheque being edited; false when none.
    bool PayeeDoFornecedor(const QVariant& fornecedorId);

    // Posts every cheque on the account with the heading: all or none. The batch is then
    // emptied and a new cheque proposed; a failure keeps it and answers false with why.
    bool Lancar(const QString& contaPk, const QVariant& rubrica, QString* erro = nullptr);

    // What a writer runs before each cheque (tests make one fail).
    std::function<void(int)> antesDeCadaCheque;

private:
    TMyDM& m_dm;
    MemTable* m_cheques;
    qint64 m_documento = 0;
    QStringList m_payees;
    int m_payeesLidos = 0;
};

} // namespace kv
