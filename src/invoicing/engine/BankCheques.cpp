/*
 * Keeps a batch of cheques in memory while they are typed, then posts them all as debit movements
 * of one bank account. Abrir starts the batch with a new row, Gravar closes the row being edited,
 * and Lancar writes the batch to the database and empties it. The table's handlers number the
 * cheques and collect payee names, which LerPayees and GuardarPayees keep in a file of the user's.
 */
#include "invoicing/engine/BankCheques.h"

#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

#include <QFile>
#include <QSaveFile>

namespace kv {

TBankCheques::TBankCheques(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    m_cheques = new MemTable(this);
    m_cheques->setObjectName(QStringLiteral("ChequesMemTable"));
    m_cheques->addField(QStringLiteral("ID"), FieldType::AutoInc);
    m_cheques->addField(QStringLiteral("DATA"), FieldType::Date);
    m_cheques->addField(QStringLiteral("DOCUMENTO"), FieldType::String, 20);
    m_cheques->addField(QStringLiteral("DESCRICAO"), FieldType::String, 100);
    m_cheques->addField(QStringLiteral("VALOR"), FieldType::Float)
        .setDisplayFormat(QStringLiteral("#,##0.00"));
    m_cheques->addField(QStringLiteral("OBS"), FieldType::String, 250);
    // The cheque's number as a number: the batch runs in number order, not in the text's
    // (998 before 1000).
    m_cheques->addField(QStringLiteral("NUMERO"), FieldType::LargeInt);
    m_cheques->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
        ds.setValue(QStringLiteral("DOCUMENTO"), QString::number(m_documento));
        ds.setValue(QStringLiteral("VALOR"), 0);
    });
    // Runs at each post. The Abort thrown for a zero amount stops the post, and Gravar turns it
    // into false.
    m_cheques->beforePost.add([this](DataSet& ds) {
        if (ds.value(QStringLiteral("VALOR")).toDouble() == 0) {
            ReportError(QStringLiteral("É necessário indicar um valor!"));
            throw Abort();
        }
        ds.setValue(QStringLiteral("DESCRICAO"), ds.value(QStringLiteral("DESCRICAO")).toString().toUpper());
        // The next cheque proposes the following number (a number that is not a whole
        // one is not continued from).
        bool ok = false;
        // A document of "1000" makes the next row propose 1001. "998A" does not convert, so NUMERO
        // stays null and the proposed number does not move.
        const qint64 n = ds.value(QStringLiteral("DOCUMENTO")).toString().trimmed().toLongLong(&ok);
        ds.setValue(QStringLiteral("NUMERO"), ok ? QVariant(n) : QVariant());
        // Only a new cheque moves the number on; correcting an earlier one must not set it back.
        if (ok && ds.state() == DataSetState::Insert) m_documento = n + 1;
        const QString payee = ds.value(QStringLiteral("DESCRICAO")).toString().trimmed();
        // Once the list is full, new names are left out and the old ones stay.
        if (!payee.isEmpty() && !m_payees.contains(payee) && m_payees.size() < kMaxPayees) {
            m_payees << payee;
            m_payees.sort();
        }
    });
}

TBankCheques::~TBankCheques() = default;

void TBankCheques::Abrir() {
    m_documento = 0;
    m_cheques->close();
    m_cheques->open();
    // DOCUMENTO comes second to order the rows whose NUMERO is equal or null.
    m_cheques->addIndex(QStringLiteral("Numero"), QStringLiteral("NUMERO;DOCUMENTO"));
    m_cheques->setIndexName(QStringLiteral("Numero"));
    m_cheques->append();
}

QString TBankCheques::FicheiroPayees() const {
    return m_dm.GetUserDefsPath(m_dm.UserID) + QStringLiteral("_bk_mru.ini");
}

void TBankCheques::LerPayees() {
    m_payees.clear();
    // A missing file has size 0 and then fails to open, which leaves the list empty.
    QFile f(FicheiroPayees());
    // A list of names, not a document: a file larger than any such list is not read.
    if (f.size() <= 1024 * 1024 && f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd() && m_payees.size() < kMaxPayees) {
            const QString nome = QString::fromUtf8(f.readLine(512)).trimmed();
            if (!nome.isEmpty() && !m_payees.contains(nome)) m_payees << nome;
        }
    }
    m_payees.sort();
    // The count as read is the mark by which GuardarPayees tells whether names were added.
    m_payeesLidos = int(m_payees.size());
}

void TBankCheques::GuardarPayees() {
    // Posting only adds names, so an equal count means there is nothing new to write.
    if (m_payees.size() == m_payeesLidos) return;
    QSaveFile f(FicheiroPayees());
    if (!f.open(QIODevice::WriteOnly)) return;
    for (const QString& nome : std::as_const(m_payees)) f.write((nome + QLatin1Char('\n')).toUtf8());
    // QSaveFile replaces the old file only at commit. If that fails the old file stays and the
    // mark does not move, so the next call tries again.
    if (f.commit()) m_payeesLidos = int(m_payees.size());
}

// Fills the payee of the cheque being edited, in capitals. It returns false, changing nothing,
// when no cheque is being edited, the supplier is null or none is found.
bool TBankCheques::PayeeDoFornecedor(const QVariant& fornecedorId) {
    if (!m_cheques->isEditing() || fornecedorId.isNull()) return false;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("BankCheques.Fornecedor"));
    q.setParam(QStringLiteral("ID"), fornecedorId);
    q.execute();
    const bool achou = q.next();
    if (achou) m_cheques->setValue(QStringLiteral("DESCRICAO"), q.value(1).toString().toUpper());
    q.close();
    tr.commit();
    return achou;
}

// True means that no edit is left pending, even if the row was dropped. An untouched new row is
// cancelled because posting it would be refused for its zero amount; an existing cheque changed to
// zero does go to post and gives false.
bool TBankCheques::Gravar() {
    if (!m_cheques->isEditing()) return true;
    // A new cheque nobody filled in is no cheque.
    if (m_cheques->state() == DataSetState::Insert &&
        m_cheques->value(QStringLiteral("VALOR")).toDouble() == 0) {
        m_cheques->cancel();
        return true;
    }
    try {
        m_cheques->post();
    } catch (const Abort&) {
        return false;
    }
    return true;
}

// Posts the whole batch in one transaction. On failure it returns false and the rows stay in
// memory for another try; erro is filled except when Gravar refused the current row, which has
// already been reported.
bool TBankCheques::Lancar(const QString& contaPk, const QVariant& rubrica, QString* erro) {
    if (!Gravar()) return false;
    // The account's currency and its rate at each cheque's date: a foreign account gets
    // its base amounts right.
    QString moeda;
    {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, InvoicingSql("BankCheques.Conta"));
        q.setParam(QStringLiteral("PK"), contaPk);
        q.execute();
        if (!q.next()) {
            if (erro) *erro = QStringLiteral("É necessário que indique uma conta bancária!");
            return false;
        }
        moeda = q.value(2).toString();
        q.close();
        tr.commit();
    }
    // An account with no currency is taken to be in euros.
    if (moeda.isEmpty()) moeda = QStringLiteral("EUR");
    try {
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            db::Query q(tr, InvoicingSql("BankCheques.Lancar"));
            int n = 0;
            // The work may be run again after a conflict, so the count and the walk both start
            // inside it. Skipped rows are counted too, so antesDeCadaCheque gets the row's
            // position: if the second of three has no amount, it is called with 0 and 2.
            for (m_cheques->first(); !m_cheques->eof(); m_cheques->next(), ++n) {
                if (m_cheques->value(QStringLiteral("VALOR")).toDouble() == 0) continue;
                if (antesDeCadaCheque) antesDeCadaCheque(n);
                const QDate data = m_cheques->value(QStringLiteral("DATA")).toDate();
                const std::optional<double> cambio = m_dm.GetCambio(moeda, data);
                // A missing or non-positive rate stops the batch, since the base amounts depend on
                // it; the message reaches erro through the last catch.
                if (!cambio || *cambio <= 0)
                    throw DataSetError(QStringLiteral("Não há câmbio da moeda %1 para %2.")
                                           .arg(moeda, data.toString(QStringLiteral("yyyy-MM-dd"))));
                q.setParam(QStringLiteral("CONTA_PK"), contaPk);
                q.setParam(QStringLiteral("DATA_DOC"), data);
                q.setParam(QStringLiteral("DOCUMENTO"), m_cheques->value(QStringLiteral("DOCUMENTO")));
                q.setParam(QStringLiteral("DESCRICAO"), m_cheques->value(QStringLiteral("DESCRICAO")));
                q.setParam(QStringLiteral("RUBRICA_ID"), rubrica);
                q.setParam(QStringLiteral("DEBITO"), m_cheques->value(QStringLiteral("VALOR")));
                q.setParam(QStringLiteral("MOEDA"), moeda);
                q.setParam(QStringLiteral("CAMBIO"), *cambio);
                q.setParam(QStringLiteral("OBS"), m_cheques->value(QStringLiteral("OBS")));
                q.execute();
            }
        });
    } catch (const db::DbError& e) {
        if (erro) *erro = db::userMessage(e);
        return false;
    } catch (const std::exception& e) {
        if (erro) *erro = QString::fromUtf8(e.what());
        return false;
    }
    // Only a batch that was written is emptied. The proposed number is not reset, so after a last
    // cheque 1003 the new row starts at 1004.
    m_cheques->emptyTable();
    m_cheques->append();
    return true;
}

} // namespace kv
