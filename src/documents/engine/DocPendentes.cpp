/*
 * Posts, one by one, the outstanding postings of closed documents, taken from a select of at most
 * 500 rows when a company opens. Each item carries a posting code that picks its route: a
 * registered handler first, then the stock engine, then a stored procedure chosen by the document
 * type's side or kind. A posting that fails throws, and the loop turns the throw into the item's
 * error text, so the rest still get their turn. The finished list is logged item by item, and the
 * failures go to the user in one warning. Handlers must be registered before a company opens for
 * their codes to be posted.
 */
#include "documents/engine/DocPendentes.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QDebug>
#include <QHash>

using namespace kv::db;

namespace {

// The view lists at most this many at a time: an opening never stalls on a backlog, and
// the rest is posted at the next opening.
constexpr int kMaxPendentes = 500;

// Keyed by posting code and built on first use, so a registration works however early it comes.
// Callers get the map itself, not a copy.
QHash<QString, TLancamentoPendenteRegistado>& LancamentosRegistados() {
    static QHash<QString, TLancamentoPendenteRegistado> r;
    return r;
}

// A registered name wins over the built-in ones, in step with Lancar, which also looks at the
// registered handlers first. A code known to neither is shown as it stands.
QString NomeDoLancamento(const QString& lancamento) {
    if (const auto it = LancamentosRegistados().constFind(lancamento);
        it != LancamentosRegistados().constEnd())
        return it->nome;
    if (lancamento == QLatin1String("STOCK")) return QStringLiteral("stocks");
    if (lancamento == QLatin1String("CC")) return QStringLiteral("conta corrente");
    if (lancamento == QLatin1String("OBRA")) return QStringLiteral("obras");
    if (lancamento == QLatin1String("LIQ_CC")) return QStringLiteral("conta corrente");
    if (lancamento == QLatin1String("LIQ_BANCO")) return QStringLiteral("bancos");
    return lancamento;
}

// The series "-" is shown as no series: type FT, series A, number 12, year 2024 gives "FT A/12 de
// 2024", and with series "-" it gives "FT /12 de 2024".
QString NomeDoDocumento(const TDocItem& d) {
    const QString serie = d.Serie.trimmed() == QLatin1String("-") ? QString() : d.Serie.trimmed();
    return QStringLiteral("%1 %2/%3 de %4").arg(d.Tipo.trimmed(), serie).arg(d.Numero).arg(d.Ano);
}

// Runs a posting procedure for one document on the caller's transaction. The extra parameters are
// set before the document key, so the key has the last word if a name is in both.
void ExecProcDoDocumento(Transaction& tr, const QString& proc, const TDocItem& d,
                         const QVariantMap& mais = {}) {
    StoredProc sp(tr, proc);
    for (auto it = mais.cbegin(); it != mais.cend(); ++it) sp.setParam(it.key(), it.value());
    sp.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
    sp.setParam(QStringLiteral("NUMERO"), d.Numero);
    sp.setParam(QStringLiteral("ANO"), d.Ano);
    sp.setParam(QStringLiteral("SERIE"), d.Serie);
    sp.execute();
    // A null RESULTADO reads as 0 and so counts as a failure too; only a positive value lets the
    // caller go on.
    if (sp.output(QStringLiteral("RESULTADO")).toInt() <= 0)
        throw DbError(ErrorKind::Other, QStringLiteral("O lançamento não foi concluído."));
}

// The account currency's rate a settlement's bank posting needs; null when it needs none.
QVariant CambioDaConta(Transaction& tr, int destino, const TDocItem& d, const TCambioEm& cambio) {
    // The table name is put into the SQL text as a macro, since it cannot be a bound parameter; it
    // is one of two fixed names, while the key goes in as parameters.
    Query q(tr, kv::expandMacros(DocumentsSql("DocPendentes.ContaDaLiquidacao"),
                                 {{QStringLiteral("TN"), destino == 0 ? QStringLiteral("LIQUIDACOES_CLI")
                                                                      : QStringLiteral("LIQUIDACOES_FOR")}}));
    q.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
    q.setParam(QStringLiteral("SERIE"), d.Serie);
    q.setParam(QStringLiteral("ANO"), d.Ano);
    q.setParam(QStringLiteral("NUMERO"), d.Numero);
    q.execute();
    // A settlement the select does not find gives a null of type double, the same answer as one
    // that needs no rate.
    if (!q.next()) return QVariant(QMetaType(QMetaType::Double));
    const QString conta = q.value(0).toString().trimmed();
    const QDate data = q.value(2).toDate();
    if (!ContaPrecisaDeCambio(conta, q.value(1).toString().trimmed(), q.value(3).toString().trimmed()))
        return QVariant(QMetaType(QMetaType::Double));
    // An empty callback, no rate for the date and a rate of zero or less all end in the same
    // error, so the bank procedure never gets an unusable rate.
    const std::optional<double> taxa = cambio ? cambio(conta, data) : std::nullopt;
    if (!taxa || *taxa <= 0) throw DbError(ErrorKind::Other, SemCambioDaMoeda(conta, data));
    return *taxa;
}

// Makes one posting: a normal return means it was done, and every failure leaves as an exception,
// which the caller's loop relies on.
void Lancar(Database& db, const QString& user, const TLancamentoPendente& p, const TCambioEm& cambio) {
    const TDocItem& d = p.Doc;
    if (const auto it = LancamentosRegistados().constFind(p.Lancamento);
        it != LancamentosRegistados().constEnd()) {
        // The handler gets the database and not a transaction, so it runs outside the runWithRetry
        // below and sees to its own.
        it->lancar(db, user, d);
        return;
    }
    if (p.Lancamento == QLatin1String("STOCK")) {
        TStockMovs movs(db);
        // A false result without an error of its own still has to throw, or the item would be
        // reported as done.
        if (movs.Processar(user, d.Numero, d.Ano, d.Tipo, d.Serie, 1)) return;
        if (movs.LastError()) throw *movs.LastError();
        throw DbError(ErrorKind::Other, QStringLiteral("O lançamento não foi concluído."));
    }
    // A kind whose subsystem registered nothing: its posting is not this engine's to guess.
    if (!QStringList{QStringLiteral("OBRA"), QStringLiteral("CC"), QStringLiteral("LIQ_CC"),
                     QStringLiteral("LIQ_BANCO")}
             .contains(p.Lancamento))
        throw DbError(ErrorKind::Other, QStringLiteral("Este lançamento não é conhecido pelo programa."));
    // The body may run again after a failed attempt, so it reads the type's side and kind afresh
    // each time and changes nothing it captured.
    runWithRetry(db, [&](Transaction& tr) {
        if (p.Lancamento == QLatin1String("OBRA")) {
            // Each kind posts to works with its own procedure (stock documents theirs).
            QString proc = QStringLiteral("SAVE_DOCUMENTO_EM_OBRA");
            Query tipo(tr, DocumentsSql("DocPendentes.SelectCategoriaTipoDoc"));
            tipo.setParam(QStringLiteral("C"), d.Tipo);
            tipo.execute();
            if (tipo.next()) {
                const TDocKind* k = TDocKind::Of(static_cast<TTipoDocumento>(tipo.value(0).toInt()),
                                                 tipo.value(1).toInt() == 1 ? teFornecedor : teCliente);
                // The general procedure stays when the type is not found, its category has no
                // kind, or the kind names no works procedure.
                if (k && !k->ProcLancarObra.isEmpty()) proc = k->ProcLancarObra;
            }
            tipo.close();
            ExecProcDoDocumento(tr, proc, d);
            return;
        }
        Query lado(tr, DocumentsSql("DocPendentes.SelectDestinoTipoDoc"));
        lado.setParam(QStringLiteral("C"), d.Tipo);
        lado.execute();
        // A type that is not found becomes -1, which the check below refuses. Without that check
        // the choices further down, which test only for 0, would post it on the suppliers' side.
        const int destino = lado.next() ? lado.value(0).toInt() : -1;
        lado.close();
        if (destino != 0 && destino != 1)
            throw DbError(ErrorKind::Other,
                          QStringLiteral("O tipo do documento não lança em conta corrente."));
        // A settlement: on its own date; into the bank at the account currency's rate of
        // that date when the account is in a third currency.
        if (p.Lancamento == QLatin1String("LIQ_CC")) {
            ExecProcDoDocumento(tr,
                                destino == 0 ? QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI")
                                             : QStringLiteral("SAVE_PAGAMENTO_EM_CC_FOR"),
                                d, {{QStringLiteral("ADATA"), QVariant(QMetaType(QMetaType::QDate))}});
            return;
        }
        if (p.Lancamento == QLatin1String("LIQ_BANCO")) {
            // The rate is worked out before the procedure starts, on the same transaction; a
            // missing one throws and nothing is posted to the bank.
            ExecProcDoDocumento(tr,
                                destino == 0 ? QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS")
                                             : QStringLiteral("SAVE_PAGAMENTO_EM_BANCOS"),
                                d, {{QStringLiteral("CAMBIO_CONTA"), CambioDaConta(tr, destino, d, cambio)}});
            return;
        }
        // Only CC gets this far: the list above let four codes through, and the other three have
        // returned.
        ExecProcDoDocumento(tr,
                            destino == 0 ? QStringLiteral("SAVE_DOCUMENTO_EM_CC_CLI")
                                         : QStringLiteral("SAVE_DOCUMENTO_EM_CC_FOR"),
                            d);
    });
}

} // namespace

// A second registration of a code replaces the first, and registering a built-in code such as
// STOCK takes over its posting.
void RegistarLancamentoPendente(const QString& lancamento, TLancamentoPendenteRegistado l) {
    LancamentosRegistados().insert(lancamento, std::move(l));
}

// True only when the account's currency is neither the settlement's nor the base one, ignoring
// case and outer spaces. With base EUR and a settlement in USD, an account in GBP needs a rate,
// while one in "usd " or EUR does not.
bool ContaPrecisaDeCambio(const QString& moedaConta, const QString& moedaLiquidacao,
                          const QString& moedaBase) {
    const QString conta = moedaConta.trimmed().toUpper();
    return conta != moedaLiquidacao.trimmed().toUpper() && conta != moedaBase.trimmed().toUpper();
}

QString SemCambioDaMoeda(const QString& moeda, const QDate& data) {
    return QStringLiteral("Não existe câmbio da moeda %1 para a data %2.")
        .arg(moeda.trimmed(), data.toString(QStringLiteral("yyyy-MM-dd")));
}

// Returns every item it tried, done or not; an empty Erro is what marks a posting as done.
QVector<TLancamentoPendente> LancarDocumentosPendentes(Database& db, const QString& user,
                                                       const TCambioEm& cambio) {
    QVector<TLancamentoPendente> pendentes;
    {
        // The block ends the reading transaction before the first posting, so the list is complete
        // in memory and no cursor is open while the postings write.
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, DocumentsSql("DocPendentes.SelectVDocumentosPorLancar"));
        q.setParam(QStringLiteral("N"), kMaxPendentes);
        q.execute();
        // The constructor's arguments are not in column order: it takes columns 3, 2, 0 and 1, so
        // a change to the select must keep these positions.
        while (q.next())
            pendentes.push_back({TDocItem(q.value(3).toInt(), q.value(2).toInt(), q.value(0).toString(),
                                          q.value(1).toString()),
                                 q.value(4).toString().trimmed(),
                                 {}});
    }
    for (TLancamentoPendente& p : pendentes) {
        // The catch sits inside the loop, so one document that cannot be posted does not hold back
        // those after it.
        try {
            Lancar(db, user, p, cambio);
        } catch (const DbError& e) {
            // The log keeps the raw database message, while the item carries the wording meant for
            // the user.
            qWarning().noquote() << e.message();
            p.Erro = userMessage(e);
        } catch (const std::exception& e) {
            p.Erro = QString::fromUtf8(e.what());
        }
    }
    return pendentes;
}

// Takes rates from the company's own data module. An error in reading the list is not caught here
// and reaches the caller; only the errors of single postings are gathered.
void LancarPendentesDaEmpresa(TMyDM& dm) {
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(
        dm.WorkDatabase(), dm.UserName,
        [&dm](const QString& moeda, const QDate& data) { return dm.GetCambio(moeda, data); });
    QStringList falhas;
    for (const TLancamentoPendente& p : feitos) {
        const QString quem = QStringLiteral("Lançamento em %1 do documento %2")
                                 .arg(NomeDoLancamento(p.Lancamento), NomeDoDocumento(p.Doc));
        if (p.Erro.isEmpty()) {
            qInfo().noquote() << quem + QStringLiteral(", que ficara por fazer: feito.");
        } else {
            qWarning().noquote() << quem + QStringLiteral(", que ficara por fazer: ") + p.Erro;
            falhas << QStringLiteral("- %1, %2: %3")
                          .arg(NomeDoDocumento(p.Doc), NomeDoLancamento(p.Lancamento), p.Erro);
        }
    }
    if (!falhas.isEmpty())
        kv::ReportWarning(
            QStringLiteral("Há documentos fechados cujos lançamentos ficaram por fazer e não foi "
                           "possível fazê-los agora:\n") +
            falhas.join(QLatin1Char('\n')));
}

// Later calls do nothing, so the opening step is added once and a company opening does not run the
// postings twice.
void RegisterDocumentos() {
    static bool registado = false;
    if (registado) return;
    registado = true;
    TMyDM::AddCompanyOpeningStep(LancarPendentesDaEmpresa);
    kv::LookupRegistry::instance().set(QString::fromLatin1(kClassesSaftDocumento), ClassesSaftDocumento());
    kv::LookupRegistry::instance().set(QString::fromLatin1(kCategoriasDocumento), CategoriasDocumento());
    kv::LookupRegistry::instance().set(QString::fromLatin1(kDestinosDocumento), DestinosDocumento());
    // The header's amounts and percentages as the editors show them.
    kv::FieldCatalogue& c = kv::FieldCatalogue::instance();
    const QString dinheiro = QStringLiteral("#,##0.00");
    // Each name is set twice, plain and with _BASE, such as T_IVA and T_IVA_BASE: 11 names make 22
    // entries.
    for (const char* f : {"T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA", "TOTAL",
                          "T_CUSTO", "T_LUCRO", "T_IRS", "T_RETENCAO", "PORTES"})
        for (const QString& nome :
             {QString::fromLatin1(f), QString::fromLatin1(f) + QStringLiteral("_BASE")}) {
            kv::FieldInfo i;
            i.displayFormat = dinheiro;
            c.set(QStringLiteral("DOCUMENTOS"), nome, i);
        }
    // These have no _BASE twin, so they get one entry each, with the same two-decimal format as
    // the amounts.
    for (const char* f :
         {"DESCONTO_FINAL", "DESCONTO_FINANCEIRO", "DESCONTO_COMERCIAL", "IRS_TAXA", "P_RETENCAO"}) {
        kv::FieldInfo i;
        i.displayFormat = dinheiro;
        c.set(QStringLiteral("DOCUMENTOS"), QString::fromLatin1(f), i);
    }
}
