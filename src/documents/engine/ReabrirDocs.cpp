/*
 * Reopens or voids one document: the checks and the question come first, then a single write
 * transaction takes back the stock, signs where needed and runs the category's procedure. A table
 * keyed by category supplies the step, the procedure name or the refusal, and a second table keeps
 * the documents held by editors. Inside the transaction an outcome other than success travels as a
 * thrown Parar, which undoes the work; messages are shown only after the transaction has ended.
 */
#include "documents/engine/ReabrirDocs.h"

#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDebug>
#include <QHash>
#include <optional>

using namespace kv;

namespace {

const QString kFeito = QStringLiteral("Documento Reaberto/Anulado com sucesso!");
const QString kFalhaPasso = QStringLiteral("O documento não foi Reaberto/Anulado!{1}");
const QString kFalhaProcedimento = QStringLiteral("O documento não foi Reaberto/Anulado!{2}");
const QString kNaoExiste = QStringLiteral("O documento que indicou não existe!");
const QString kEstadoNaoPermite = QStringLiteral("O estado do documento não o permite.");

// The failure's text with its reason in place of the placeholder; none when a warning
// before it already said why.
QString Falha(const QString& modelo, const QString& porque) {
    // The reason goes on a line of its own at the end: kFalhaPasso with "X" gives "O documento não
    // foi Reaberto/Anulado!", a line break and "X". With an empty reason only the marker is
    // removed.
    QString texto = modelo;
    return texto.replace(QLatin1String("{1}"), QString())
        .replace(QLatin1String("{2}"), QString())
        .append(porque.isEmpty() ? QString() : QLatin1Char('\n') + porque);
}

// Thrown inside the unit of work: it is rolled back and the outcome shown.
struct Parar {
    TResultadoReabertura resultado;
    QString mensagem;
};

// The stock the document moved, taken back in the action's transaction.
bool RetirarStock(TMyDM& dm, db::Transaction& tr, const TDocReabertura& d, TAccaoReabertura) {
    // Built on the caller's transaction, so the stock reversal is committed or undone together
    // with the procedure that follows.
    TStockMovs movs(tr.database(), tr);
    if (movs.Processar(dm.UserName, d.numero, d.ano, d.tipo, d.serie, -1)) return true;
    // Another user's lock: the whole unit runs again.
    if (movs.LastError() && db::isRetryable(*movs.LastError())) throw *movs.LastError();
    // Other errors will not go away by repeating, so they end the action as a Parar with the
    // user's sentence, while the full text goes to the log.
    if (movs.LastError()) {
        qWarning().noquote() << movs.LastError()->message();
        throw Parar{TResultadoReabertura::Recusado, Falha(kFalhaPasso, db::userMessage(*movs.LastError()))};
    }
    return false;
}

// The table is built on first use, so a registration made during start-up finds the built-in
// categories already there, whatever the order of initialisation.
QHash<int, TCategoriaReabertura>& Categorias() {
    static QHash<int, TCategoriaReabertura> c = [] {
        QHash<int, TCategoriaReabertura> h;
        const TCategoriaReabertura documentos{RetirarStock,
                                              [](int) { return QStringLiteral("ANULAR_DOCUMENTO"); }};
        for (int cat : {0, 3, 5}) h.insert(cat, documentos);
        // Settlements: their procedure takes back all they posted (account, bank, works).
        h.insert(2, TCategoriaReabertura{nullptr, [](int destino) {
                                             return destino == 0 ? QStringLiteral("ANULAR_RECEBIMENTO")
                                                                 : QStringLiteral("ANULAR_PAGAMENTO");
                                         }});
        // An entry without a procedure ends as Ignorado, whereas a category missing from the table
        // gets a message and Recusado.
        h.insert(10, TCategoriaReabertura{}); // vouchers: nothing, said by no one
        TCategoriaReabertura inventario;
        inventario.recusa = QStringLiteral("Não é possível ABRIR/ANULAR documentos de inventário!");
        h.insert(11, inventario);
        return h;
    }();
    return c;
}

} // namespace

void RegistarReabertura(int categoria, TCategoriaReabertura c) {
    // An existing entry for the category is replaced, built-in ones included.
    Categorias().insert(categoria, std::move(c));
}

// The pointer leads into the table itself, so do not keep it across a later RegistarReabertura.
const TCategoriaReabertura* CategoriaReabertura(int categoria) {
    const auto it = Categorias().constFind(categoria);
    return it == Categorias().cend() ? nullptr : &it.value();
}

namespace {
// Type, series and version are compared trimmed and in upper case, and an empty series equals "-":
// type "ft" with series "" matches "FT" with "-". The separator keeps neighbouring fields apart,
// so number 1 with year 23 differs from number 12 with year 3.
QString chaveRetida(const TDocReabertura& d) {
    return d.tipo.trimmed().toUpper() + QLatin1Char('\x1f') +
           (d.serie.trimmed().isEmpty() ? QStringLiteral("-") : d.serie.trimmed().toUpper()) +
           QLatin1Char('\x1f') + QString::number(d.numero) + QLatin1Char('\x1f') + QString::number(d.ano) +
           // A budget's other versions are not held by the editor showing one.
           QLatin1Char('\x1f') + d.versao.trimmed().toUpper();
}
// The editor's address serves only as a key and is never dereferenced. Each editor holds one
// document at most: holding another replaces the first.
QHash<const void*, QString>& Retidos() {
    static QHash<const void*, QString> r;
    return r;
}
} // namespace

void RetidoNoEditor(const void* editor, const TDocReabertura& doc) {
    Retidos().insert(editor, chaveRetida(doc));
}

// An editor must let go before it is destroyed, or its document stays refused as open.
void LargadoNoEditor(const void* editor) {
    Retidos().remove(editor);
}

bool EstaNoEditor(const TDocReabertura& doc) {
    const QString k = chaveRetida(doc);
    // The table is keyed by editor, so finding a document means scanning the values.
    for (auto it = Retidos().cbegin(); it != Retidos().cend(); ++it)
        if (it.value() == k) return true;
    return false;
}

TResultadoReabertura ReabrirAnularDocumento(TMyDM& dm, const TDocReabertura& doc, TAccaoReabertura accao,
                                            bool confirmar) {
    const bool anular = accao == TAccaoReabertura::Anular;
    // The editor's lock would keep the action waiting and then blame another user.
    if (EstaNoEditor(doc)) {
        ReportWarning(QStringLiteral("O documento está aberto no editor. Feche-o primeiro."));
        return TResultadoReabertura::Recusado;
    }
    // The -1 remains when the type is not found, and the action then stops as for a category
    // nobody registered.
    int categoria = -1, destino = 0;
    const bool lido = dm.Guard([&] {
        // A short read transaction of its own, finished before the question is asked and before
        // the write transaction starts.
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, DocumentsSql("ReabrirDocs.TipoDoc"));
        q.setParam(QStringLiteral("CODIGO"), doc.tipo);
        q.execute();
        if (q.next()) {
            categoria = q.value(0).toInt();
            destino = q.value(1).toInt();
        }
        tr.commit();
    });
    if (!lido) return TResultadoReabertura::Recusado;
    // A certified document is never reopened: its number and signature stand.
    if (!anular && (categoria == 0 || categoria == 3 || categoria == 5) && destino == 0) {
        ReportWarning(QStringLiteral("Não é possível REABRIR este documento. Só é possível ANULAR!"));
        return TResultadoReabertura::Recusado;
    }
    const auto it = Categorias().constFind(categoria);
    if (it == Categorias().constEnd()) {
        ReportInfo(
            Falha(kFalhaPasso, QStringLiteral("Este tipo de documento não pode ser reaberto nem anulado.")));
        return TResultadoReabertura::Recusado;
    }
    const TCategoriaReabertura& cat = it.value();
    if (!cat.recusa.isEmpty()) {
        ReportWarning(cat.recusa);
        ReportInfo(Falha(kFalhaPasso, {}));
        return TResultadoReabertura::Recusado;
    }
    // Leaves before the question, so the user is not asked to confirm something that would do
    // nothing.
    if (!cat.procedimento) return TResultadoReabertura::Ignorado;
    const QString procedimento = cat.procedimento(destino);
    // Asked outside the write transaction, so no locks are held while the user decides. Reopening
    // never asks.
    if (anular && confirmar) {
        const QString nome = doc.tipo.trimmed() + QLatin1Char(' ') +
                             (doc.serie.isEmpty() ? QStringLiteral("-") : doc.serie) + QLatin1Char('/') +
                             QString::number(doc.numero);
        if (!AskConfirmDefaultNo(QStringLiteral("Quer mesmo anular o documento %1?").arg(nome)))
            return TResultadoReabertura::Ignorado;
    }

    std::optional<Parar> fim;
    QString avisoAssinatura;
    try {
        db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
            // The lambda may run again after a lock conflict, so a warning left by the earlier
            // attempt must not survive.
            avisoAssinatura.clear();
            try {
                if (cat.passo && !cat.passo(dm, tr, doc, accao))
                    throw Parar{TResultadoReabertura::Recusado, Falha(kFalhaPasso, {})};
            } catch (const TRecusaReabertura& r) {
                // A step's refusal becomes a Parar here, so that it leaves the transaction by the
                // same path as the other refusals.
                throw Parar{TResultadoReabertura::Recusado, Falha(kFalhaPasso, r.porque)};
            }
            // A certified document voided while still open is signed first: its number
            // keeps its place in the chain.
            if (anular && (categoria == 0 || categoria == 3 || categoria == 5) && destino == 0) {
                const TFechoDoc f =
                    AssinarAntesDeAnular(tr, TDocItem(doc.numero, doc.ano, doc.tipo, doc.serie),
                                         *ChaveAssinaturaDasDefinicoes(dm));
                if (!f.IsFechado()) {
                    avisoAssinatura = f.Mensagem;
                    throw Parar{TResultadoReabertura::Recusado, Falha(kFalhaProcedimento, {})};
                }
            }
            db::StoredProc sp(tr, procedimento);
            sp.setParam(QStringLiteral("TIPO"), doc.tipo);
            sp.setParam(QStringLiteral("NUMERO"), doc.numero);
            sp.setParam(QStringLiteral("ANO"), doc.ano);
            sp.setParam(QStringLiteral("SERIE"), doc.serie.isEmpty() ? QStringLiteral("-") : doc.serie);
            sp.setParam(QStringLiteral("ANULAR"), anular ? 1 : 0);
            // Only categories registered with comVersao have their procedure given this parameter.
            if (cat.comVersao) sp.setParam(QStringLiteral("VERSAO"), doc.versao);
            sp.execute();
            // A null RESULTADO reads as 0 and so counts as a refusal by the document's state; only
            // 1 lets the transaction commit.
            const int r = sp.output(QStringLiteral("RESULTADO")).toInt();
            if (r == -1) throw Parar{TResultadoReabertura::NaoExiste, kNaoExiste};
            if (r != 1)
                throw Parar{TResultadoReabertura::Recusado, Falha(kFalhaProcedimento, kEstadoNaoPermite)};
        });
    } catch (const Parar& p) {
        fim = p;
    } catch (const db::DbError& e) {
        // The user reads the one sentence; the server's whole text is for the log.
        qWarning().noquote() << e.message();
        fim = Parar{TResultadoReabertura::Recusado, Falha(kFalhaProcedimento, db::userMessage(e))};
    }
    // The signing reason comes first as a warning, which is why the failure text after it carries
    // none.
    if (!avisoAssinatura.isEmpty()) ReportWarning(avisoAssinatura);
    if (fim) {
        ReportInfo(fim->mensagem);
        return fim->resultado;
    }
    ReportInfo(kFeito);
    return TResultadoReabertura::Feito;
}
