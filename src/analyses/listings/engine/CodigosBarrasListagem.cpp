/*
 * Finds the rows of a list that have no bar code in column 1 or 2 and gives each a code from the
 * branch's generator. GerarCodigosBarrasListagem is the command: it checks, collects the keys with
 * ArtigosSemCodigoBarras, asks, hands them to GerarCodigosBarras and reports the outcome. The keys
 * may be stale by then, so the writing loop asks the database again, through Vazio, before it
 * takes a code. Work goes in units of kUnidade keys, so a stop on an error loses only the open
 * unit. Regra picks the statements and words for articles or references.
 */
#include "analyses/listings/engine/CodigosBarrasListagem.h"

#include "analyses/AnalysesSql.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

using namespace kv;
using namespace kv::db;

namespace {

constexpr int kUnidade = 200;   // articles per committed unit
constexpr int kTentativas = 11; // codes tried per article before it is left without one

// Serves twice: as the warning when the branch has no type, and as the reason of a stop when the
// generator gives none.
const QString kSemTipo = QString::fromUtf8("Não está definido o tipo de código de barras dos artigos.");

// The statements and words of each rule.
struct TRegra {
    // Both the column read from the list and the parameter name in the statements that test and
    // write the code.
    const char* chave;
    // Indexed by coluna - 1, as gravar is: entry 0 serves bar code 1 and entry 1 bar code 2, so
    // coluna must be checked first.
    const char* vazio[2];
    const char* gravar[2];
    const char* plural; // "%1 artigos sem código"
};

const TRegra& Regra(TRegraCodigosBarras r) {
    static const TRegra artigos{"CODIGO",
                                {"Listagens.CodigoBarras1Vazio", "Listagens.CodigoBarras2Vazio"},
                                {"Listagens.GravarCodigoBarras1", "Listagens.GravarCodigoBarras2"},
                                "artigos"};
    static const TRegra referencias{
        "REFERENCIA",
        {"Listagens.ReferenciaCodigoBarras1Vazio", "Listagens.ReferenciaCodigoBarras2Vazio"},
        {"Listagens.GravarReferenciaCodigoBarras1", "Listagens.GravarReferenciaCodigoBarras2"},
        "referências"};
    return r == TRegraCodigosBarras::Referencias ? referencias : artigos;
}

// Whether the item still has no code; for a reference, `artigo` is given its article.
bool Vazio(Transaction& tr, const TRegra& regra, int coluna, const QString& chave,
           QString* artigo = nullptr) {
    Query q(tr, AnalysesSql(regra.vazio[coluna - 1]));
    q.setParam(QString::fromLatin1(regra.chave), chave);
    q.execute();
    // No row is read as nothing to fill: a key the statement does not find is passed over like one
    // that has its code.
    if (!q.next()) return false;
    if (artigo) *artigo = q.value(0).toString();
    return true;
}

// Why a run stops inside a unit: thrown so that the unit rolls back.
struct Paragem {
    QString razao;
};

} // namespace

QStringList ArtigosSemCodigoBarras(FibDataSet& lista, int coluna, TRegraCodigosBarras regra) {
    const QString campo = QStringLiteral("CODIGO_BARRAS%1").arg(coluna);
    const QString chave = QString::fromLatin1(Regra(regra).chave);
    const bool temCampo = lista.findField(campo) != nullptr;
    QStringList out;
    const auto linhas = lista.serverRows(temCampo ? QStringList{chave, campo} : QStringList{chave});
    for (const QVector<QVariant>& l : linhas) {
        // temCampo is tested first because l[1] was asked for only when the list has the column.
        if (temCampo && !l[1].toString().trimmed().isEmpty()) continue;
        const QString codigo = l[0].toString();
        if (!codigo.isEmpty()) out << codigo;
    }
    // A key may stand in several rows; left twice, it would count twice in the question and in the
    // progress.
    out.removeDuplicates();
    return out;
}

// The result's counts grow only after a unit has returned from runWithRetry, and an exception
// returns at once with its text, so gerados leaves out the codes of a unit that was rolled back. A
// coluna other than 1 or 2 gives an empty result without an error.
TResultadoCodigosBarras GerarCodigosBarras(Database& db, const QString& filial, int coluna,
                                           const QStringList& lista,
                                           const std::function<bool(int feitos)>& continuar,
                                           TRegraCodigosBarras tipo) {
    TResultadoCodigosBarras r;
    if (coluna != 1 && coluna != 2) return r;
    const TRegra& regra = Regra(tipo);
    const bool referencias = tipo == TRegraCodigosBarras::Referencias;
    // In one order for everyone: two users generating at once then wait for each other
    // (and find the other's codes) instead of locking each other out.
    QStringList artigos = lista;
    artigos.sort();
    qsizetype inicio = 0;
    while (inicio < artigos.size() && !r.cancelado) {
        // With 450 keys the units are 0 to 199, 200 to 399 and 400 to 449.
        const qsizetype fim = std::min<qsizetype>(inicio + kUnidade, artigos.size());
        int gerados = 0, semCodigo = 0;
        bool cancelado = false;
        qsizetype feitos = inicio;
        try {
            runWithRetry(db, [&](Transaction& tr) {
                // Run again after a conflict: what the attempt counted is gone with it.
                gerados = semCodigo = 0;
                cancelado = false;
                // A rerun starts again at inicio, so continuar may be told numbers it has already
                // heard.
                for (feitos = inicio; feitos < fim && !cancelado; ++feitos) {
                    const QString& artigo = artigos[feitos];
                    // Already given one (by another user, or since the list was read): no
                    // counter value is spent on it.
                    QString doArtigo;
                    // Stays null for articles: doArtigo is then empty and the stamping below is
                    // skipped.
                    QString* const artigoDaReferencia = referencias ? &doArtigo : nullptr;
                    bool livre = Vazio(tr, regra, coluna, artigo, artigoDaReferencia);
                    int tentativa = 0;
                    for (; livre && tentativa < kTentativas; ++tentativa) {
                        QString razao;
                        const QString cb = GerarCodigoBarrasArtigo(db, filial, &razao);
                        // An empty code ends the whole run, not just this article: the exception
                        // leaves runWithRetry and becomes r.erro.
                        if (cb.isEmpty()) throw Paragem{razao.isEmpty() ? kSemTipo : razao};
                        Query u(tr, AnalysesSql(regra.gravar[coluna - 1]));
                        u.setParam(QStringLiteral("CB"), cb);
                        u.setParam(QString::fromLatin1(regra.chave), artigo);
                        u.execute();
                        if (u.rowsAffected() >= 1) {
                            // The article changed with its reference: its readers see it.
                            if (!doArtigo.isEmpty()) {
                                Query c(tr, AnalysesSql("Listagens.CarimbarArtigo"));
                                c.setParam(QStringLiteral("CODIGO"), doArtigo);
                                c.execute();
                            }
                            ++gerados;
                            break;
                        }
                        // Else the code was taken: the next.
                        livre = Vazio(tr, regra, coluna, artigo, artigoDaReferencia);
                    }
                    // A successful write breaks out before tentativa grows, so 11 is reached only
                    // when each try failed; livre then tells a key still empty from one filled
                    // meanwhile.
                    if (livre && tentativa == kTentativas) ++semCodigo;
                    // Asked after each article, also one skipped for having a code. A refusal ends
                    // the loop normally, so the unit's codes are kept and counted.
                    if (continuar && !continuar(int(feitos + 1))) cancelado = true;
                }
            });
        } catch (const Paragem& p) {
            r.erro = p.razao;
            return r;
        } catch (const DbError& e) {
            r.erro = e.message();
            return r;
        } catch (const std::exception& e) {
            r.erro = QString::fromLocal8Bit(e.what());
            return r;
        }
        r.gerados += gerados;
        r.semCodigoLivre += semCodigo;
        r.cancelado = cancelado;
        inicio = fim;
    }
    return r;
}

int GerarCodigosBarrasListagem(TMyDM& dm, FibDataSet& lista, int coluna,
                               const std::function<bool(int feitos, int total)>& progresso,
                               TRegraCodigosBarras tipo) {
    if ((coluna != 1 && coluna != 2) || !lista.active()) return -1;
    if (!UserAcessos().Altera(kMenuArtigos)) return -1;
    {
        // The braces end this reading transaction before the question, so it is not held while the
        // user decides.
        Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
        Query q(tr, AnalysesSql("Listagens.TipoCodigoBarras"));
        q.setParam(QStringLiteral("FILIAL"), dm.Filial());
        q.execute();
        if (!q.next() || q.isNull(0)) {
            ReportWarning(kSemTipo);
            return -1;
        }
    }
    const QString plural = QString::fromUtf8(Regra(tipo).plural);
    const QStringList artigos = ArtigosSemCodigoBarras(lista, coluna, tipo);
    if (artigos.isEmpty()) {
        ReportInfo(QString::fromUtf8("Não existem %1 sem código de barras.").arg(plural));
        return -1;
    }
    if (!AskConfirm(QString::fromUtf8("Gerar códigos de barras para %1 %2 sem código?")
                        .arg(artigos.size())
                        .arg(plural)))
        return -1;
    const int total = int(artigos.size());
    const TResultadoCodigosBarras r = GerarCodigosBarras(
        dm.WorkDatabase(), dm.Filial(), coluna, artigos,
        [&](int feitos) { return !progresso || progresso(feitos, total); }, tipo);
    // The count goes with the error because units finished before the stop stay written. A
    // cancelled run has no message of its own and shows its codes below.
    if (!r.erro.isEmpty())
        ReportError(
            QString::fromUtf8("A geração de códigos de barras parou: %1\n%2 códigos de barras gerados.")
                .arg(r.erro)
                .arg(r.gerados));
    else if (r.semCodigoLivre > 0)
        ReportInfo(QString::fromUtf8("%1 códigos de barras gerados.\n%2 %3 ficaram sem código: os códigos "
                                     "seguintes já estavam em uso.")
                       .arg(r.gerados)
                       .arg(r.semCodigoLivre)
                       .arg(plural));
    else
        ReportInfo(QString::fromUtf8("%1 códigos de barras gerados.").arg(r.gerados));
    // May be 0, for a run that started and wrote nothing; -1 is kept for one that did not start.
    return r.gerados;
}
