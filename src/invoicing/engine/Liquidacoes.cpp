/*
 * Adapts the document engine to settlements, whose header, items and methods live in separate
 * tables for customers and suppliers. FilterDocMaster points the datasets at the tables of the
 * side given by Lado, and InitTblDocMaster fills a new header. The public posting calls check
 * their conditions, then hand their work to executar, which runs it in the master's update
 * transaction and turns exceptions into SQLError and SQLErrorText. Within it, lancarNa,
 * removerOuFalhar and semProvisorio are the steps that ConverterEmDefinitivo chains together.
 */
#include "invoicing/engine/Liquidacoes.h"

#include "documents/engine/DocFields.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/LancarLiquidacao.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

#include <QDate>
#include <QDebug>

using namespace kv;
using namespace kv::docfields;

namespace {

// Indexed by the value of TTabelaLiquidacao, so the order must match that enum: a table added to
// one needs its place in the other.
const char* const kTabelas[] = {"LIQUIDACOES_%1", "LIQUIDACOES_%1_DETALHE", "LIQUIDACOES_%1_METODOS",
                                "LIQUIDACOES_%1_NOTAS", "LIQUIDACOES_%1_ANEXOS"};

// Only teFornecedor gives FOR; every other value falls to CLI.
QString Lado(TTipoEntidade lado) {
    return lado == teFornecedor ? QStringLiteral("FOR") : QStringLiteral("CLI");
}

// A statement of the settlements on one side's table.
QString SqlDoLado(const char* nome, const QString& tabela) {
    // A table name cannot be bound as a parameter, so it enters the text through the TN macro. The
    // callers take it from TabelaLiquidacao, not from typed text.
    return expandMacros(InvoicingSql(nome), {{QStringLiteral("TN"), tabela}});
}

// The key parameters of a statement or procedure.
template <typename Q> void ChaveLiquidacao(Q& q, const TDocItem& d) {
    q.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
    q.setParam(QStringLiteral("SERIE"), d.Serie);
    q.setParam(QStringLiteral("ANO"), d.Ano);
    q.setParam(QStringLiteral("NUMERO"), d.Numero);
}

} // namespace

QString TabelaLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado) {
    return QString::fromLatin1(kTabelas[int(tabela)]).arg(Lado(lado));
}

// Detalhe on the supplier side gives the table LIQUIDACOES_FOR_DETALHE and so the generator
// GEN_LIQUIDACOES_FOR_DETALHE_ID.
QString GeradorLiquidacao(TTabelaLiquidacao tabela, TTipoEntidade lado) {
    return QStringLiteral("GEN_") + TabelaLiquidacao(tabela, lado) + QStringLiteral("_ID");
}

TLiquidacoes::TLiquidacoes(TMyDM& dm, QObject* parent) : TDocumento(dm, parent) {}

TTipoEntidade TLiquidacoes::Lado() const {
    // A type without a DESTINO reads as 0 and counts as a customer's.
    return TipoDocValue(QStringLiteral("DESTINO")).toInt() != 0 ? teFornecedor : teCliente;
}

// ---- the engine's line arithmetic, off

void TLiquidacoes::SetLoadLinhasFromFields(TTipoDocumento) {}
void TLiquidacoes::SetLoadLinhasFields() {}
bool TLiquidacoes::SetSaveLinhasFields() {
    return false;
}
bool TLiquidacoes::SetSaveIvasFields() {
    return false;
}
void TLiquidacoes::SetDocFieldFormats() {
    FibDataSet* m = TblDocMaster();
    if (!m) return;
    for (const char* f : {"TOTAL", "TOTAL_BASE"})
        if (Field* campo = m->findField(QString::fromLatin1(f))) SetFieldFormat(campo, Doc_TDecimais());
}
int TLiquidacoes::CheckBloqueioCC() {
    // Money received or paid is never held back by the entity's credit.
    return 0;
}
bool TLiquidacoes::EliminarDocLinhas() {
    return true;
}
bool TLiquidacoes::EliminarDocIvas() {
    return true;
}
void TLiquidacoes::SetExtraInfo() {}
void TLiquidacoes::InitTblMemDocLinhas() {}
void TLiquidacoes::CalcularDocLinhaChanges(MemTable*) {}
void TLiquidacoes::CalcularDocLinhaLucro() {}
void TLiquidacoes::CalcularDocLinhas(bool) {}
// Nothing is summed: TOTAL stays as the header holds it, and InitTotaisDoc passes that figure to
// the engine.
bool TLiquidacoes::CalcularTotais() {
    return true;
}
void TLiquidacoes::UpdateVencimento() {}

void TLiquidacoes::LimparTblMemDocLinhas() {
    MemTable* l = TblMemDocLinhas();
    if (!IsOpen(l)) return;
    // Read-only is lifted so that the rows can be removed, and it stays lifted afterwards.
    l->setReadOnly(false);
    LimparMemTable(l);
}

void TLiquidacoes::InitTotaisDoc() {
    FibDataSet* m = TblDocMaster();
    if (!IsOpen(m)) return;
    TDocTotais t;
    t.TTotal = ValueOf(m, QStringLiteral("TOTAL")).toDouble();
    SetTotaisDoc(t);
}

// ---- the header and its side's tables

void TLiquidacoes::FilterDocMaster() {
    FibDataSet* master = TblDocMaster();
    if (!master) return;
    const TTipoEntidade lado = Lado();
    try {
        // Pending changes to the header are dropped before the dataset is closed and moved to the
        // side's table.
        master->cancel();
        master->close();
        master->setSelectSql(
            SqlDoLado("Liquidacoes.Master", TabelaLiquidacao(TTabelaLiquidacao::Cabecalho, lado)));
        // With 13 as the next number, settlement 12 is asked for; on a counter still at 1, max(1,
        // 0) asks for number 1 instead of 0. The year is today's, whatever year the last
        // settlement was numbered in.
        master->setParam(QStringLiteral("TIPO_DOC"), fTipoDoc);
        master->setParam(QStringLiteral("SERIE"), fSerie);
        // The last number issued: the counter holds the next one.
        master->setParam(QStringLiteral("NUMERO"), std::max(1, GetNextNumerador() - 1));
        master->setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        master->setUpdateTableName(TabelaLiquidacao(TTabelaLiquidacao::Cabecalho, lado));
        master->setKeyFields(QStringLiteral("NUMERO;TIPO_DOC;ANO;SERIE"));
        master->setKeyGenerator(QStringLiteral("ID"), GeradorLiquidacao(TTabelaLiquidacao::Cabecalho, lado));
        master->prepareFields();
        master->generateModifySql();
        master->open();
        // Prepares a detail dataset without opening it. Its old fields are cleared because the
        // type may have changed sides, and the update table and keys are set before the modify
        // statements are generated from them. A null dataset is skipped, as TblDocMetodos is until
        // the editor sets it.
        const auto detalhe = [&](FibDataSet* ds, TTabelaLiquidacao t) {
            if (!ds) return;
            ds->close();
            ds->setSelectSql(SqlDoLado("Liquidacoes.Detalhe", TabelaLiquidacao(t, lado)));
            ds->clearFields();
            ds->setUpdateTableName(TabelaLiquidacao(t, lado));
            // The settlement's four key fields repeat on each of its rows; ORDEM tells them apart.
            ds->setKeyFields(QStringLiteral("NUMERO;TIPO_DOC;ANO;SERIE;ORDEM"));
            ds->setKeyGenerator(QStringLiteral("ID"), GeradorLiquidacao(t, lado));
            ds->prepareFields();
            ds->generateModifySql();
        };
        detalhe(qobject_cast<FibDataSet*>(TblDocLinhas()), TTabelaLiquidacao::Detalhe);
        detalhe(TblDocMetodos, TTabelaLiquidacao::Metodos);
    } catch (const std::exception& e) {
        // Noted and thrown on, so the caller must still handle it; the datasets may be left
        // closed.
        NoteError(e);
        throw;
    }
}

void TLiquidacoes::InitTblDocMaster() {
    FibDataSet* m = TblDocMaster();
    if (!m || !m->isEditing()) return;
    // The entity with the highest id.
    if (FibDataSet* e = TblEntidades(); IsOpen(e)) e->last();
    // Read once, so the date, year, month and week agree even if midnight passes meanwhile.
    const QDate hoje = QDate::currentDate();
    SetIf(m, QStringLiteral("DATA"), hoje);
    SetIf(m, QStringLiteral("ANO"), hoje.year());
    SetIf(m, QStringLiteral("MES"), hoje.month());
    // This is the ISO week: in the first days of January it can be 52 or 53 while ANO already
    // holds the new year.
    SetIf(m, QStringLiteral("SEMANA"), hoje.weekNumber());
    SetSavedDocData(QDateTime(hoje, QTime(0, 0)));
    SetIf(m, QStringLiteral("ESTADO"), -1);
    SetNumerador();
    SetIf(m, QStringLiteral("SERIE"), fSerie);
    SetIf(m, QStringLiteral("TIPO_DOC"), TipoDocValue(QStringLiteral("CODIGO")));
    SetIf(m, QStringLiteral("PROVISORIO"), 0);
    SetIf(m, QStringLiteral("MOEDA_ID"), Moeda());
    SetIf(m, QStringLiteral("CAMBIO"), Cambio());
    SetIf(m, QStringLiteral("CC_OK"), 0);
    SetIf(m, QStringLiteral("CB_OK"), 0);
    if (FibDataSet* e = TblEntidades(); IsOpen(e) && !e->isEmpty())
        SetIf(m, QStringLiteral("ENTIDADE_ID"), ValueOf(e, QStringLiteral("ID")));
    for (const char* f : {"TOTAL", "TOTAL_BASE", "IMPOSTO", "IMPOSTO_BASE", "ILIQUIDO", "ILIQUIDO_BASE",
                          "TOTAL_DESCONTO", "TOTAL_DESCONTO_BASE"})
        SetIf(m, QString::fromLatin1(f), 0.0);
}

// ---- postings

bool TLiquidacoes::executar(const std::function<void(db::Transaction&)>& f) {
    SQLError = false;
    SQLErrorText.clear();
    try {
        db::Transaction& tr = MasterUpdateTransaction();
        // In a transaction already open, f joins it and nothing is committed or rolled back at
        // this point: after a false answer the caller that opened it must decide. Otherwise
        // runWithRetry gives f a unit of its own.
        if (tr.isActive())
            f(tr);
        else
            db::runWithRetry(tr, f);
        return true;
    } catch (const db::DbError& e) {
        // The user reads one sentence; the server's whole text is for the log.
        qWarning().noquote() << e.message();
        SQLErrorText = db::userMessage(e);
    } catch (const std::exception& e) {
        SQLErrorText = QString::fromUtf8(e.what());
    }
    SQLError = true;
    return false;
}

bool TLiquidacoes::podeLancar() const {
    // A type with no TIPO_CC counts as 0 and may post, unlike in lancaAoFecharEmCC, where it does
    // not.
    if (!IsDocFechado()) return false;
    // 0 debit, 1 credit, 2 both; -1 ("Sem Movimento") read unsigned posts nothing.
    const QVariant tipo = TipoDocValue(QStringLiteral("TIPO_CC"));
    const unsigned tipoCC = tipo.isNull() ? 0u : static_cast<unsigned>(tipo.toInt());
    return tipoCC < 3 && (fTipoEntidade == teCliente || fTipoEntidade == teFornecedor);
}

// Narrower than podeLancar: a type with TIPO_CC 2 can be posted on request, but not by its
// closing.
bool TLiquidacoes::lancaAoFecharEmCC() const {
    const QVariant tipoCC = TipoDocValue(QStringLiteral("TIPO_CC"));
    return !tipoCC.isNull() && static_cast<unsigned>(tipoCC.toInt()) < 2 &&
           TipoDocValue(QStringLiteral("AUTO_CC")).toBool() &&
           (fTipoEntidade == teCliente || fTipoEntidade == teFornecedor);
}

void TLiquidacoes::lancarNa(db::Transaction& tr, const QVariant& AData) {
    // RESULTADO is not looked at, so "nothing to do" counts as success and only an exception makes
    // the posting fail. An AData that is no date becomes an invalid QDate, which stands for the
    // settlement's own date.
    LancarLiquidacaoEmCC(tr, fTipoEntidade == teCliente ? teCliente : teFornecedor, ChaveDocMaster(),
                         AData.canConvert<QDate>() ? AData.toDate() : QDate());
}

void TLiquidacoes::removerOuFalhar(db::Transaction& tr) {
    db::StoredProc sp(tr, fTipoEntidade == teCliente ? QStringLiteral("REMOVE_RECEBIMENTO_DE_CC_CLI")
                                                     : QStringLiteral("REMOVE_PAGAMENTO_DE_CC_FOR"));
    ChaveLiquidacao(sp, ChaveDocMaster());
    sp.execute();
    // The refusal arrives as a result and not as an error, so it is thrown: that stops the steps
    // that follow and makes executar answer false.
    if (sp.output(QStringLiteral("RESULTADO")).toInt() != 1)
        throw db::DbError(
            db::ErrorKind::Other,
            QStringLiteral("A liquidação não pode ser retirada da conta corrente: um adiantamento "
                           "seu já foi usado por outra liquidação."));
}

void TLiquidacoes::semProvisorio(db::Transaction& tr) {
    const TTipoEntidade lado = Lado();
    // The items are not in this list: only the header and the methods are changed.
    for (TTabelaLiquidacao t : {TTabelaLiquidacao::Cabecalho, TTabelaLiquidacao::Metodos}) {
        db::Query q(tr, SqlDoLado("Liquidacoes.SemProvisorio", TabelaLiquidacao(t, lado)));
        ChaveLiquidacao(q, ChaveDocMaster());
        q.execute();
    }
}

bool TLiquidacoes::LancarEmContaCorrente(const QVariant& AData) {
    SQLError = false;
    SQLErrorText.clear();
    // The error text is cleared before this test, so false with an empty text means the posting
    // was not tried, and false with a text means it failed.
    if (!podeLancar()) return false;
    return executar([&](db::Transaction& tr) { lancarNa(tr, AData); });
}

bool TLiquidacoes::RemoverDeContaCorrente() {
    SQLError = false;
    SQLErrorText.clear();
    if (!podeLancar()) return false;
    return executar([&](db::Transaction& tr) { removerOuFalhar(tr); });
}

bool TLiquidacoes::UndoProvisorio() {
    SQLError = false;
    SQLErrorText.clear();
    // No podeLancar here: the flags can be cleared on a type that posts nothing, and the current
    // account is not touched.
    if (IsWorking() || !ValueOf(TblDocMaster(), QStringLiteral("PROVISORIO")).toBool()) return false;
    return executar([&](db::Transaction& tr) { semProvisorio(tr); });
}

bool TLiquidacoes::ConverterEmDefinitivo(const QVariant& AData) {
    SQLError = false;
    SQLErrorText.clear();
    if (IsWorking() || !podeLancar() || !ValueOf(TblDocMaster(), QStringLiteral("PROVISORIO")).toBool())
        return false;
    return executar([&](db::Transaction& tr) {
        // The order matters. The old posting goes first, because the procedure would post nothing
        // over one already made, and a refusal here stops the run before any flag changes. The
        // flags are cleared next, so the new posting is made from a settlement that is already
        // definitive.
        removerOuFalhar(tr);
        semProvisorio(tr);
        lancarNa(tr, AData);
    });
}

bool TLiquidacoes::UpdateToSync() {
    SQLError = false;
    SQLErrorText.clear();
    if (IsWorking()) return false;
    const TTipoEntidade lado = Lado();
    return executar([&](db::Transaction& tr) {
        // Notes and attachments are left out. The three tables share one unit, so a failure on the
        // methods also undoes the header and items when that unit is executar's own.
        for (TTabelaLiquidacao t :
             {TTabelaLiquidacao::Cabecalho, TTabelaLiquidacao::Detalhe, TTabelaLiquidacao::Metodos}) {
            db::Query q(tr, SqlDoLado("Liquidacoes.Sincronizar", TabelaLiquidacao(t, lado)));
            ChaveLiquidacao(q, ChaveDocMaster());
            q.execute();
        }
    });
}
