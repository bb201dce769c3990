// Saving a settlement from its editor: checks, numbering, header, items and methods in
// one unit of work, and the bank and works postings that follow a closing.
#include "invoicing/engine/Liquidacoes.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/LancarLiquidacao.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

#include <QDate>
#include <QDebug>
#include <QTime>

#include <cmath>

using namespace kv;

// Replaces the server's text when the current-account posting fails with E_CC_JA_LIQUIDADO; the
// original message goes only to the log.
const char* const kLiquidadoEntretanto =
    "Um dos documentos a liquidar foi liquidado entretanto por outro utilizador. Actualize os documentos "
    "pendentes.";

// Also given when the methods add up to zero, even if the total is zero as well.
const char* const kMetodosDiferentesDoTotal =
    "- Os valores indicados nos métodos de pagamento não podem ser diferentes do total do documento!";

namespace {

// First line of the message when the items or methods fail to store; the server's reason follows
// on the next line.
const char* const kErroLinhas = "Ocorreu um erro ao guardar linhas do documento!";

QVariant OuNulo(const QVariant& v) {
    return v.isValid() ? v : QVariant();
}

} // namespace

// Collects every broken rule instead of stopping at the first, so the user sees them together; an
// empty list means nothing was found. GravarLiquidacao does not call it, so the caller has to run
// it before saving.
QStringList ValidarLiquidacao(const TValidacaoLiquidacao& v) {
    QStringList m;
    if (!v.emEdicao) m << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
    // The checks on the total and on the entity hold only when closing, so an unfinished
    // settlement can be kept without them. With docAtz set, a zero total is accepted even then.
    if (v.fechar && v.total == 0 && !v.docAtz)
        m << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    // An id of 0 passes if the entity is known; null, negative and unknown ones are refused.
    if (v.fechar && (v.entidade.isNull() || v.entidade.toLongLong() < 0 || !v.entidadeConhecida))
        m << QString::fromUtf8("- É necessário indicar uma entidade!");
    // A settlement without methods skips this check. With 2 decimals and a total of 100, methods
    // of 60.004 and 39.999 add up to 100.003 and pass as 100.00, while 60 and 39.99 are refused.
    // Rounding both sides keeps floating-point residue from counting as a difference.
    if (!v.metodos.isEmpty()) {
        double soma = 0;
        for (double x : v.metodos) soma += x;
        // Methods that cancel out say nothing of how the total was paid.
        if (RoundToDecimals(v.decimais, soma) != RoundToDecimals(v.decimais, v.total) ||
            RoundToDecimals(v.decimais, soma) == 0)
            m << QString::fromUtf8(kMetodosDiferentesDoTotal);
    }
    return m;
}

// Replaces the stored items and methods of the settlement with the ones given, inside the caller's
// transaction. It reads the key from the header dataset, so NUMERO, TIPO_DOC, SERIE and ANO must
// already be final when it runs. A retry may run it again from the start, so it must not rely on
// anything left by an earlier pass.
void TLiquidacoes::gravarDetalhes(db::Transaction& tr, const QVector<TLinhaLiquidacao>& linhas,
                                  const QVector<TMetodoLiquidacao>& metodos, int anoAnterior) {
    FibDataSet* m = TblDocMaster();
    const TTipoEntidade lado = Lado();
    const auto valor = [m](const char* c) { return m->value(QString::fromLatin1(c)); };
    // Generic so that the same key can be set on a stored procedure and on a query.
    const auto chave = [&](auto& q) {
        q.setParam(QStringLiteral("NUMERO"), valor("NUMERO"));
        q.setParam(QStringLiteral("TIPO_DOC"), valor("TIPO_DOC"));
        q.setParam(QStringLiteral("SERIE"), valor("SERIE"));
        q.setParam(QStringLiteral("ANO"), valor("ANO"));
    };
    // A settlement stored before loses what it had; a new one has nothing yet.
    for (const char* proc : {"DELETE_LIQUIDACOES_DETALHE", "DELETE_LIQUIDACOES_METODOS"}) {
        if (anoAnterior <= 0) break;
        db::StoredProc sp(tr, QString::fromLatin1(proc));
        chave(sp);
        // Overrides the ANO that chave has just set. GravarLiquidacao derives the header's ANO
        // from DATA, so moving a settlement from December 2023 to January 2024 leaves the old rows
        // under 2023, and deleting by 2024 would miss them.
        sp.setParam(QStringLiteral("ANO"), anoAnterior > 0 ? QVariant(anoAnterior) : valor("ANO"));
        sp.setParam(QStringLiteral("FOR_CLI"), lado == teFornecedor ? 1 : 0);
        sp.execute();
    }
    // Customers and suppliers share one statement text; the macro TN becomes the table of the side
    // in hand.
    const auto doLado = [&](const char* nome, TTabelaLiquidacao t) {
        return expandMacros(InvoicingSql(nome), {{QStringLiteral("TN"), TabelaLiquidacao(t, lado)}});
    };
    // Header columns repeated in every item and method row. They come from the dataset, so the
    // header must be complete before the first insert.
    const auto comum = [&](db::Query& q) {
        chave(q);
        for (const char* c :
             {"MES", "SEMANA", "DATA", "ENTIDADE_ID", "MOEDA_ID", "CAMBIO", "VALOR_DELTA", "OPERADOR"})
            q.setParam(QString::fromLatin1(c), valor(c));
    };
    // Counts the items inserted and also serves as their ORDEM, which therefore runs from 0
    // without gaps: with the first and third of three lines ticked, they get 0 and 1. Resetting it
    // here keeps a retry from counting on.
    LinhasGravadas = 0;
    db::Query item(tr, doLado("Liquidacoes.InserirItem", TTabelaLiquidacao::Detalhe));
    for (const TLinhaLiquidacao& l : linhas) {
        if (!l.check) continue;
        comum(item);
        item.setParam(QStringLiteral("TIPOVALOR"), valor("TIPOVALOR"));
        item.setParam(QStringLiteral("ORDEM"), LinhasGravadas);
        item.setParam(QStringLiteral("OBRA_ID"), OuNulo(l.obra));
        item.setParam(QStringLiteral("VENDEDOR_ID"), OuNulo(l.vendedor));
        item.setParam(QStringLiteral("REF_DOCUMENTO"), l.numero);
        item.setParam(QStringLiteral("REF_TIPO_DOC"), l.tipo);
        item.setParam(QStringLiteral("REF_SERIE"), l.serie);
        // A year of 0 means the line has no reference year and is stored as null; an invalid date
        // and a ccId not above 0 are treated the same way below.
        item.setParam(QStringLiteral("REF_ANO"), l.refAno ? QVariant(l.refAno) : QVariant());
        item.setParam(QStringLiteral("REF_NUMERO"), OuNulo(l.refNumero));
        item.setParam(QStringLiteral("REF_PRESTACAO"), l.refPrestacao);
        item.setParam(QStringLiteral("REF_DATA"), l.data.isValid() ? QVariant(l.data) : QVariant());
        item.setParam(QStringLiteral("REF_TIPOVALOR"), l.tipoValor);
        item.setParam(QStringLiteral("REF_VALOR"), l.totalMoeda);
        item.setParam(QStringLiteral("REF_VALOR_BASE"), l.total);
        item.setParam(QStringLiteral("REF_SALDO"), l.saldoMoeda);
        item.setParam(QStringLiteral("REF_SALDO_BASE"), l.saldo);
        item.setParam(QStringLiteral("REF_IMPOSTO"), l.impostoMoeda);
        item.setParam(QStringLiteral("REF_IMPOSTO_BASE"), l.imposto);
        item.setParam(QStringLiteral("LIQUIDADO"), l.liquidadoMoeda);
        item.setParam(QStringLiteral("LIQUIDADO_BASE"), l.liquidado);
        item.setParam(QStringLiteral("CC_ID"), l.ccId > 0 ? QVariant(l.ccId) : QVariant());
        item.execute();
        ++LinhasGravadas;
    }
    const bool provisorio = valor("PROVISORIO").toBool();
    const bool semLinhas = LinhasGravadas == 0;
    db::Query metodo(tr, doLado("Liquidacoes.InserirMetodo", TTabelaLiquidacao::Metodos));
    for (const TMetodoLiquidacao& x : metodos) {
        comum(metodo);
        metodo.setParam(QStringLiteral("ORDEM"), x.ordem);
        metodo.setParam(QStringLiteral("DOC_TIPO_PAGAMENTO"), OuNulo(x.tipoPagamento));
        metodo.setParam(QStringLiteral("DOC_BANCO_ID"), OuNulo(x.banco));
        metodo.setParam(QStringLiteral("DOC_NUMERO"), x.numero);
        metodo.setParam(QStringLiteral("DOC_DATA"), OuNulo(x.data));
        metodo.setParam(QStringLiteral("DOC_VENCIMENTO"), OuNulo(x.vencimento));
        metodo.setParam(QStringLiteral("DOC_VALOR"), x.valor);
        metodo.setParam(QStringLiteral("DOC_VALOR_BASE"), OuNulo(x.valorBase));
        metodo.setParam(QStringLiteral("DOC_OBSERVACAO"), x.observacao);
        metodo.setParam(QStringLiteral("CB_OK"), x.cbOk ? 1 : 0);
        // A method is provisional if the header or the method itself says so, but not in a
        // settlement without items, which matches GravarLiquidacao clearing PROVISORIO on the
        // header in that case.
        metodo.setParam(QStringLiteral("PROVISORIO"), !semLinhas && (provisorio || x.provisorio) ? 1 : 0);
        metodo.execute();
    }
}

// Saves the settlement being edited and returns true once it is stored. AFechar only decides
// whether the current-account posting joins the unit; the bank and works postings are left to
// LancarAoFechar. AAnoAnterior is the year the settlement was stored under, needed to find its old
// details when the date has moved to another year.
bool TLiquidacoes::GravarLiquidacao(const QVector<TLinhaLiquidacao>& ALinhas,
                                    const QVector<TMetodoLiquidacao>& AMetodos, int AAnoAnterior,
                                    bool AFechar) {
    FibDataSet* m = TblDocMaster();
    SQLError = false;
    SQLErrorText.clear();
    // Returns false with SQLErrorText empty, so a caller cannot count on a message for this case.
    if (!m || !m->isEditing()) return false;
    // A bank posting that could never run is refused before a number is used.
    if (!CambioDaConta()) {
        ReportError(SQLErrorText);
        return false;
    }
    // Taken before anything is posted, because posting takes the dataset out of Insert. It chooses
    // between numbering and updating, and whether old details are deleted.
    const bool novo = m->state() == DataSetState::Insert;
    const bool lancarCC = AFechar && lancaAoFecharEmCC();
    const QDate data = m->value(QStringLiteral("DATA")).toDate();
    const auto set = [m](const char* c, const QVariant& v) { m->setValue(QString::fromLatin1(c), v); };
    set("HORA", QTime::currentTime());
    set("DATA_REGISTO", QDate::currentDate());
    // ANO and MES follow the calendar while weekNumber gives the ISO week, so 2021-01-01 is stored
    // as year 2021, month 1, week 53. An invalid date leaves all three as they were.
    if (data.isValid()) {
        set("ANO", data.year());
        set("MES", data.month());
        set("SEMANA", data.weekNumber());
    }
    set("TIPOVALOR", TipoDocValue(QStringLiteral("TIPOVALOR")));
    set("VALOR_DELTA", TipoDocValue(QStringLiteral("SINAL")));
    set("OPERADOR", DataModule().UserName);
    // Nothing has been posted yet for a new settlement. An existing one keeps its flags, and
    // LancarAoFechar reads CC_OK to avoid posting twice.
    if (novo) {
        set("CB_OK", 0);
        set("CC_OK", 0);
    }
    // Counted ahead because the header is posted before its items. The test is the same as in
    // gravarDetalhes, so LINHAS agrees with LinhasGravadas.
    int linhas = 0;
    for (const TLinhaLiquidacao& l : ALinhas) linhas += l.check ? 1 : 0;
    if (linhas == 0) set("PROVISORIO", 0);
    // Stored complete or not at all: the header, its items and its methods are one unit.
    set("LINHAS", linhas);
    set("ESTADO", 1);

    // A failure among the details is told as such, with the server's reason.
    const auto detalhes = [&](db::Transaction& tr) {
        try {
            gravarDetalhes(
                tr, ALinhas, AMetodos,
                novo ? 0 : (AAnoAnterior > 0 ? AAnoAnterior : m->value(QStringLiteral("ANO")).toInt()));
        } catch (const db::DbError& e) {
            // A retryable error goes on unchanged so that the retry logic still sees the original;
            // wrapped as Other, it would be taken for a final failure.
            if (db::isRetryable(e)) throw;
            throw db::DbError(db::ErrorKind::Other,
                              QString::fromUtf8(kErroLinhas) + QLatin1Char('\n') + db::userMessage(e));
        }
        if (!lancarCC) return;
        // Numbered, stored and posted together: a refusal of the posting leaves no number used.
        try {
            lancarNa(tr, m->value(QStringLiteral("DATA")));
        } catch (const db::DbError& e) {
            // Only this named exception gets its own wording; the others, retryable ones included,
            // are rethrown as they came.
            if (e.exceptionName().compare(QLatin1String("E_CC_JA_LIQUIDADO"), Qt::CaseInsensitive) != 0)
                throw;
            qInfo().noquote() << e.message();
            throw db::DbError(db::ErrorKind::Other, QString::fromUtf8(kLiquidadoEntretanto));
        }
    };
    bool ok = false;
    if (novo) {
        // The details go along as a callback because their rows carry NUMERO, which a new
        // settlement does not have until it is numbered.
        ok = AtribuirNumeroDocumento(detalhes);
    } else {
        // The dataset is lent to a local transaction, so its own transaction and commit mode are
        // kept to be put back afterwards.
        db::Transaction* const proprio = m->assignedUpdateTransaction();
        const bool autoCommit = m->autoCommit();
        db::Transaction tr(m->database(), db::TransactionOptions::writing(NumeracaoLockTimeout));
        m->postInto(&tr);
        // Snapshot of the edited values, needed because a failed attempt may already have posted
        // the header and left edit mode.
        QVector<QVariant> antes;
        for (int i = 0; i < m->fieldCount(); ++i) antes << m->value(i);
        try {
            db::runWithRetry(
                tr,
                [&](db::Transaction& t) {
                    // Skipped on the first attempt. On a retry after the post, the record is
                    // reopened and the values that differ from the snapshot are set again, leaving
                    // out read-only and non-data fields.
                    if (!m->isEditing()) {
                        m->edit();
                        for (int i = 0; i < m->fieldCount() && i < antes.size(); ++i)
                            if (m->field(i).isData() && !m->field(i).readOnly() && m->value(i) != antes[i])
                                m->setValue(i, antes[i]);
                    }
                    // The header goes first, then the rows that repeat its key.
                    m->post();
                    detalhes(t);
                },
                NumeracaoRetry);
            ok = true;
        } catch (const std::exception& e) {
            // The exception ends here so that the dataset gets its own transaction back below; the
            // caller learns of the failure from the false result and SQLErrorText.
            SQLError = true;
            SQLErrorText = QString::fromUtf8(e.what());
            if (const auto* d = dynamic_cast<const db::DbError*>(&e)) {
                qWarning().noquote() << d->message();
                SQLErrorText = db::userMessage(*d);
            }
            ReportError(SQLErrorText);
        }
        // Must happen on success and failure alike, before tr goes out of scope, or the dataset
        // would keep pointing to a destroyed transaction.
        m->setUpdateTransaction(proprio);
        m->setAutoCommit(autoCommit);
    }
    if (!ok) return false;
    // The header on the settlement stored, as the unit left it.
    try {
        // Read before closing, since both may have changed in the save and a closed dataset has no
        // current record to read them from.
        const QVariant numero = m->value(QStringLiteral("NUMERO")), ano = m->value(QStringLiteral("ANO"));
        m->close();
        m->setParam(QStringLiteral("NUMERO"), numero);
        m->setParam(QStringLiteral("ANO"), ano);
        m->open();
    } catch (const std::exception& e) {
        // The settlement is already stored, so a failed reopening is noted but does not turn the
        // result into a failure.
        NoteError(e);
    }
    return true;
}

// An empty optional means failure, with the reason in SQLErrorText. A null variant inside the
// optional is not a failure, so callers test the optional and not the rate.
std::optional<QVariant> TLiquidacoes::CambioDaConta() {
    FibDataSet* m = TblDocMaster();
    if (!m) return QVariant(QMetaType(QMetaType::Double));
    QString erro;
    const std::optional<QVariant> cambio = CambioDaContaLiquidacao(
        DataModule(), m->database(), m->value(QStringLiteral("CB_PK")).toString(),
        m->value(QStringLiteral("MOEDA_ID")).toString(), m->value(QStringLiteral("DATA")).toDate(), erro);
    if (!cambio) {
        SQLError = true;
        SQLErrorText = erro;
    }
    return cambio;
}

// Posts a closed settlement to its bank account, apart from the transaction that saved it. If the
// document is not closed or has no CB_PK, it returns false with SQLErrorText empty; a failed rate
// lookup returns false with the reason.
bool TLiquidacoes::LancarEmBancos() {
    SQLError = false;
    SQLErrorText.clear();
    if (!IsDocFechado() || ValueOf(TblDocMaster(), QStringLiteral("CB_PK")).isNull()) return false;
    const std::optional<QVariant> cambioConta = CambioDaConta();
    if (!cambioConta) return false;
    return executar([&](db::Transaction& tr) {
        LancarLiquidacaoEmBancos(tr, Lado() == teFornecedor ? teFornecedor : teCliente, ChaveDocMaster(),
                                 *cambioConta);
    });
}

// Hands the procedure only the document's key, so the settlement must already be stored and
// closed.
bool TLiquidacoes::LancarEmObras() {
    SQLError = false;
    SQLErrorText.clear();
    if (!IsDocFechado()) return false;
    return executar([&](db::Transaction& tr) {
        db::StoredProc sp(tr, QStringLiteral("SAVE_RECEBIMENTO_EM_OBRA"));
        const TDocItem d = ChaveDocMaster();
        sp.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
        sp.setParam(QStringLiteral("SERIE"), d.Serie);
        sp.setParam(QStringLiteral("ANO"), d.Ano);
        sp.setParam(QStringLiteral("NUMERO"), d.Numero);
        sp.execute();
    });
}

// Tries each posting that applies and goes on after a failure, so one refusal does not hold back
// the others. The result has one labelled entry per failure; empty means none failed. SQLErrorText
// is copied at once because the next posting clears it.
QStringList TLiquidacoes::LancarAoFechar() {
    QStringList falhas;
    FibDataSet* m = TblDocMaster();
    if (!m) return falhas;
    if (!m->value(QStringLiteral("CB_PK")).isNull() && !LancarEmBancos())
        falhas << QString::fromUtf8("Conta Bancária: ") + SQLErrorText;
    // Posted by the save itself, as a rule.
    if (lancaAoFecharEmCC() && !m->value(QStringLiteral("CC_OK")).toBool() &&
        !LancarEmContaCorrente(m->value(QStringLiteral("DATA"))))
        falhas << QString::fromUtf8("Conta Corrente: ") + SQLErrorText;
    if (TipoDocValue(QStringLiteral("DOC_LANCA_OBRAS")).toBool() && !LancarEmObras())
        falhas << QStringLiteral("Obras: ") + SQLErrorText;
    // The postings write to the database and not through this dataset, so the header is read again
    // to show their effect. A failure here is not counted among the postings that failed.
    try {
        m->refresh();
    } catch (const std::exception& e) {
        NoteError(e);
    }
    return falhas;
}
