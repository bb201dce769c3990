/*
 * Keeps the register of one bank account open in a data set whose hooks check rights, fill new
 * rows and turn empty amounts into zero. MostrarConta must come first: it settles the account and
 * currency that new rows copy, then Reler opens the movements. Because storing one row changes
 * balances on others, a post or a delete queues a fresh read of the movements and of the account's
 * totals, followed by contaActualizada. Moving, copying and recomputing bypass the data set, write
 * through their own retried transactions, and finish with the same reads and signal.
 */
#include "invoicing/engine/BankMovs.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"

namespace kv {

namespace {

// Columns are found by name, so the statements behind Contas and ActualizarConta must both return
// this whole set.
TContaBancaria ContaDe(db::Query& q) {
    TContaBancaria c;
    c.id = q.value(QStringLiteral("ID")).toInt();
    c.pk = q.value(QStringLiteral("PK")).toString();
    c.designacao = q.value(QStringLiteral("DESIGNACAO")).toString();
    c.numero = q.value(QStringLiteral("NUMERO")).toString();
    c.moedaId = q.value(QStringLiteral("MOEDA_ID")).toString();
    c.saldoInicial = q.value(QStringLiteral("SALDO_INICIAL")).toDouble();
    c.debitos = q.value(QStringLiteral("DEBITOS")).toDouble();
    c.creditos = q.value(QStringLiteral("CREDITOS")).toDouble();
    c.saldo = q.value(QStringLiteral("SALDO")).toDouble();
    c.saldoReal = q.value(QStringLiteral("SALDO_REAL")).toDouble();
    return c;
}

// The ID settles the order of movements with the same date, so a re-read keeps them in place.
const QString kOrdemRegisto = QStringLiteral("BM.DATA_DOC, BM.ID");
const QString kOrdemConferencia = QStringLiteral("BM.VISTO DESC, BM.DATA_MOV, BM.ID");

} // namespace

TBankMovs::TBankMovs(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_movs = new FibDataSet(dm.WorkDatabase(), this);
    m_movs->setObjectName(QStringLiteral("ibtMovimentos"));
    m_movs->setSelectSql(InvoicingSql("BankMovs.Movimentos"));
    m_movs->setUpdateTableName(QStringLiteral("BANCOS_MOVIMENTOS"));
    m_movs->setKeyFields(QStringLiteral("ID"));
    m_movs->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_BANCOS_MOVIMENTOS_ID"));
    // The balances, the base amounts and the period are the database's.
    m_movs->setNeverWrittenFields(
        QStringLiteral("DEBITO_BASE,CREDITO_BASE,ANO,MES,SEMANA,SALDO,SALDO_BASE,SALDO_ANTERIOR,SALDO_"
                       "ANTERIOR_BASE,SALDO_REAL,"
                       "SALDO_REAL_BASE,SALDO_REAL_ANTERIOR,SALDO_REAL_ANTERIOR_BASE,REF2TIPO,REF2ID"));
    m_movs->setRefreshAfterPost(true);
    // The right is checked before the cursor moves: a refusal throws Abort and leaves the user on
    // the same row.
    m_movs->beforeInsert.add([this](DataSet& ds) {
        if (!m_rights->Cria(kMenu)) throw Abort();
        // New rows go at the end of the register.
        ds.last();
    });
    m_movs->beforeEdit.add([this](DataSet&) {
        // A movement dated after today is drawn apart but changed and ticked like any other.
        if (!m_rights->Altera(kMenu)) throw Abort();
    });
    m_movs->beforeDelete.add([this](DataSet&) {
        if (!m_rights->Elimina(kMenu)) throw Abort();
    });
    // The account and currency are read when the row is created, not when the hook is added, so
    // rows follow the last MostrarConta.
    m_movs->onNewRecord.add([this](DataSet& ds) {
        const QDate hoje = QDate::currentDate();
        ds.setValue(QStringLiteral("DATA_DOC"), hoje);
        ds.setValue(QStringLiteral("DATA_MOV"), hoje);
        ds.setValue(QStringLiteral("CONTA_PK"), m_conta.pk);
        for (const char* f : {"DEBITO", "CREDITO", "SALDO", "DEBITO_BASE", "CREDITO_BASE", "SALDO_BASE",
                              "SALDO_ANTERIOR", "SALDO_ANTERIOR_BASE"})
            ds.setValue(QString::fromLatin1(f), 0);
        ds.setValue(QStringLiteral("VISTO"), 0);
        ds.setValue(QStringLiteral("TRANSFERENCIA"), 0);
        ds.setValue(QStringLiteral("MOEDA"), m_moeda);
        ds.setValue(QStringLiteral("CAMBIO"), m_cambio);
    });
    // A cleared amount is stored as 0, not null: typing 50 in CREDITO and emptying DEBITO posts 50
    // and 0.
    m_movs->beforePost.add([](DataSet& ds) {
        for (const char* f : {"DEBITO", "CREDITO"})
            if (ds.value(QString::fromLatin1(f)).isNull()) ds.setValue(QString::fromLatin1(f), 0);
    });
    // What was stored moved the balances of the rows after it, and the account's: read
    // again once the data set is done with its own work.
    const auto depois = [this](DataSet& ds) {
        // Taken now, since the cursor may move before the queued call runs. With no rows left it
        // is 0, which sends Reler to the last row.
        const qint64 id =
            ds.active() && ds.recordCount() > 0 ? ds.value(QStringLiteral("ID")).toLongLong() : 0;
        // The queued call runs from the event loop, after the post or delete has returned; closing
        // the data set inside its own hook would pull it from under that work. With this object as
        // context, Qt drops the call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                // Reler closes the data set, which would cut short an edit begun in the meantime.
                // Posting that edit queues a read of its own.
                if (m_movs->isEditing()) return;
                Reler(id);
                ActualizarConta();
                emit contaActualizada();
            },
            Qt::QueuedConnection);
    };
    m_movs->afterPost.add(depois);
    m_movs->afterDelete.add(depois);
}

// TUserAcessos is only declared in the header, and unique_ptr needs the complete type to delete
// it, so the destructor has to be defined here.
TBankMovs::~TBankMovs() = default;

QVector<TContaBancaria> TBankMovs::Contas() {
    QVector<TContaBancaria> out;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("BankMovs.Contas"));
    q.execute();
    while (q.next()) out << ContaDe(q);
    tr.commit();
    return out;
}

// When the account is not found m_conta is left as it was; MostrarConta relies on this to detect a
// missing account.
void TBankMovs::ActualizarConta() {
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("BankMovs.Conta"));
    q.setParam(QStringLiteral("PK"), m_conta.pk);
    q.execute();
    if (q.next()) m_conta = ContaDe(q);
    tr.commit();
}

bool TBankMovs::MostrarConta(const QString& pk) {
    m_conta.pk = pk;
    // Zero marks the account as not found: only a row read by ActualizarConta replaces it.
    m_conta.id = 0;
    ActualizarConta();
    if (m_conta.id == 0) {
        m_movs->close();
        return false;
    }
    // A currency the general database does not know is shown and written as euros.
    const auto ler = [this](const QString& moeda) {
        // Currencies live in the main database, unlike accounts and movements, so this read needs
        // its own transaction there.
        db::Transaction tr(m_dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, InvoicingSql("BankMovs.Moeda"));
        q.setParam(QStringLiteral("MOEDA"), moeda);
        q.execute();
        const bool achou = q.next();
        if (achou) {
            m_moeda = q.value(0).toString();
            m_nomeMoeda = q.value(1).toString();
            // A null, zero or negative rate becomes 1, so new rows never start with a CAMBIO of 0.
            m_cambio = q.value(2).toDouble() > 0 ? q.value(2).toDouble() : 1;
            m_dataCambio = q.value(3).toDate();
        }
        q.close();
        tr.commit();
        return achou;
    };
    // The second read runs only when the first finds nothing, and a failed read leaves the members
    // untouched. Only when EUR is missing as well are fixed values used, with rate 1 and no date,
    // so nothing of the previous account's currency remains.
    if (!ler(m_conta.moedaId) && !ler(QStringLiteral("EUR"))) {
        m_moeda = QStringLiteral("EUR");
        m_nomeMoeda.clear();
        m_cambio = 1;
        m_dataCambio = {};
    }
    Reler();
    emit contaActualizada();
    return true;
}

// Every Reler calls this, but the work is done once: an insert statement already present ends it
// here, which also keeps RUBRICA_CODIGO from being added twice.
void TBankMovs::Preparar() {
    if (!m_movs->insertSql().isEmpty()) return;
    m_movs->prepareFields();
    m_movs->generateModifySql();
    // The heading's code in a column of its own beside its name (the name's column edits it).
    m_movs->addCalculatedField(QStringLiteral("RUBRICA_CODIGO"), FieldType::String, 20);
    m_movs->onCalcFields.add([](DataSet& d) {
        d.setValue(QStringLiteral("RUBRICA_CODIGO"), d.value(QStringLiteral("RUBRICA_ID")));
    });
    for (const char* f :
         {"DEBITO", "CREDITO", "SALDO", "SALDO_ANTERIOR", "SALDO_REAL", "SALDO_REAL_ANTERIOR"})
        m_movs->fieldByName(QString::fromLatin1(f)).setDisplayFormat(QStringLiteral("#,##0.00"));
    for (const char* f : {"DEBITO_BASE", "CREDITO_BASE", "SALDO_BASE", "SALDO_ANTERIOR_BASE",
                          "SALDO_REAL_BASE", "SALDO_REAL_ANTERIOR_BASE", "CAMBIO"})
        m_movs->fieldByName(QString::fromLatin1(f)).setDisplayFormat(QStringLiteral("#,##0.000000"));
}

// The parameter and the order are set while the data set is closed, and take effect when it opens.
// An id that is 0 or no longer among the account's rows, such as one just deleted, falls back to
// the last row.
void TBankMovs::Reler(qint64 id) {
    m_movs->close();
    m_movs->setParam(QStringLiteral("CONTA_PK"), m_conta.pk);
    Preparar();
    m_movs->setOrderClause(m_conferencia ? kOrdemConferencia : kOrdemRegisto);
    m_movs->open();
    m_movs->fetchAll();
    if (id == 0 || !m_movs->locate(QStringLiteral("ID"), id)) m_movs->last();
}

// The balance is taken by position, from the second column of the statement. No row gives an empty
// optional, which the caller can tell apart from a balance of 0.
std::optional<double> TBankMovs::SaldoHoje(const QDate& hoje) {
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("BankMovs.SaldoHoje"));
    q.setParam(QStringLiteral("PK"), m_conta.pk);
    q.setParam(QStringLiteral("HOJE"), hoje);
    q.execute();
    std::optional<double> saldo;
    if (q.next()) saldo = q.value(1).toDouble();
    tr.commit();
    return saldo;
}

void TBankMovs::SetConferencia(bool on) {
    if (on == m_conferencia) return;
    // Set before Reler, which picks the order from it. With the movements closed only the flag
    // changes, and the next Reler applies it.
    m_conferencia = on;
    const qint64 id = m_movs->active() ? m_movs->value(QStringLiteral("ID")).toLongLong() : 0;
    if (m_movs->active()) Reler(id);
}

bool TBankMovs::MoverMovimento(const QString& destino) {
    if (!m_movs->active() || m_movs->recordCount() == 0) return false;
    // Moving asks for both the create and the change right; lacking either aborts before anything
    // is written.
    if (!m_rights->Cria(kMenu) || !m_rights->Altera(kMenu)) throw Abort();
    if (destino == m_movs->value(QStringLiteral("CONTA_PK")).toString()) return false;
    const qint64 id = m_movs->value(QStringLiteral("ID")).toLongLong();
    int movidos = 0;
    db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
        db::Query q(tr, InvoicingSql("BankMovs.Mover"));
        q.setParam(QStringLiteral("DESTINO"), destino);
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        // Assigned, not added up, so a retried transaction does not count the row twice.
        movidos = q.rowsAffected();
    });
    // No id is passed because the moved row has left this account; the cursor goes to the last
    // one.
    Reler();
    ActualizarConta();
    emit contaActualizada();
    return movidos > 0;
}

qint64 TBankMovs::DuplicarMovimento(const QString& destino) {
    if (!m_movs->active() || m_movs->recordCount() == 0) return 0;
    if (!m_rights->Cria(kMenu)) throw Abort();
    const qint64 origem = m_movs->value(QStringLiteral("ID")).toLongLong();
    qint64 novo = 0;
    db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
        // The source is read again inside the writing transaction, so the copy is made from the
        // stored row and not from values still being typed.
        db::Query r(tr, InvoicingSql("BankMovs.Movimento"));
        r.setParam(QStringLiteral("ID"), origem);
        r.execute();
        // A source deleted meanwhile writes nothing, and the method answers 0.
        if (!r.next()) return;
        db::Query w(tr, InvoicingSql("BankMovs.Duplicar"));
        // Only what the user enters is copied. The balances and base amounts are left out, being
        // the database's to work out for the new row.
        for (const char* f :
             {"DATA_DOC", "DATA_MOV", "DOCUMENTO", "DESCRICAO", "RUBRICA_ID", "DEBITO", "CREDITO", "MOEDA",
              "CAMBIO", "VISTO", "TRANSFERENCIA", "OBS", "TIPO_MOVIMENTO"})
            w.setParam(QString::fromLatin1(f), r.value(QString::fromLatin1(f)));
        w.setParam(QStringLiteral("CONTA_PK"), destino);
        r.close();
        w.execute();
        // The statement hands back the new row's id as its first column.
        if (w.hasRow()) novo = w.value(0).toLongLong();
    });
    // A copy in the shown account becomes the current row; a copy sent elsewhere would not be
    // found, so the cursor returns to the source.
    Reler(destino == m_conta.pk ? novo : origem);
    ActualizarConta();
    emit contaActualizada();
    return novo;
}

void TBankMovs::RecalcularMovimentos() {
    db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
        db::Query q(tr, InvoicingSql("BankMovs.Recalcular"));
        q.setParam(QStringLiteral("CONTA_PK"), m_conta.pk);
        q.execute();
    });
    // The data set still holds the rows from before the recomputation, so the current id can be
    // read here and found again by Reler.
    const qint64 id =
        m_movs->active() && m_movs->recordCount() > 0 ? m_movs->value(QStringLiteral("ID")).toLongLong() : 0;
    if (m_movs->active()) Reler(id);
    ActualizarConta();
    emit contaActualizada();
}

// Today itself is not future, and neither is an invalid date: with hoje on 10 March, 11 March
// answers true and 10 March false.
bool TBankMovs::Futuro(const QDate& dataDoc, const QDate& hoje) {
    return dataDoc.isValid() && dataDoc > hoje;
}

} // namespace kv
