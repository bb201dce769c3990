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

const QString kSemTipo = QString::fromUtf8("Não está definido o tipo de código de barras dos artigos.");

bool Vazio(Transaction& tr, int coluna, const QString& artigo) {
    Query q(tr, AnalysesSql(coluna == 1 ? "Listagens.CodigoBarras1Vazio" : "Listagens.CodigoBarras2Vazio"));
    q.setParam(QStringLiteral("CODIGO"), artigo);
    q.execute();
    return q.next();
}

// Why a run stops inside a unit: thrown so that the unit rolls back.
struct Paragem {
    QString razao;
};

} // namespace

QStringList ArtigosSemCodigoBarras(FibDataSet& lista, int coluna) {
    const QString campo = QStringLiteral("CODIGO_BARRAS%1").arg(coluna);
    const bool temCampo = lista.findField(campo) != nullptr;
    QStringList out;
    const auto linhas = lista.serverRows(temCampo ? QStringList{QStringLiteral("CODIGO"), campo}
                                                  : QStringList{QStringLiteral("CODIGO")});
    for (const QVector<QVariant>& l : linhas) {
        if (temCampo && !l[1].toString().trimmed().isEmpty()) continue;
        const QString codigo = l[0].toString();
        if (!codigo.isEmpty()) out << codigo;
    }
    out.removeDuplicates();
    return out;
}

TResultadoCodigosBarras GerarCodigosBarras(Database& db, const QString& filial, int coluna,
                                           const QStringList& lista,
                                           const std::function<bool(int feitos)>& continuar) {
    TResultadoCodigosBarras r;
    if (coluna != 1 && coluna != 2) return r;
    const char* gravar = coluna == 1 ? "Listagens.GravarCodigoBarras1" : "Listagens.GravarCodigoBarras2";
    // In one order for everyone: two users generating at once then wait for each other
    // (and find the other's codes) instead of locking each other out.
    QStringList artigos = lista;
    artigos.sort();
    qsizetype inicio = 0;
    while (inicio < artigos.size() && !r.cancelado) {
        const qsizetype fim = std::min<qsizetype>(inicio + kUnidade, artigos.size());
        int gerados = 0, semCodigo = 0;
        bool cancelado = false;
        qsizetype feitos = inicio;
        try {
            runWithRetry(db, [&](Transaction& tr) {
                // Run again after a conflict: what the attempt counted is gone with it.
                gerados = semCodigo = 0;
                cancelado = false;
                for (feitos = inicio; feitos < fim && !cancelado; ++feitos) {
                    const QString& artigo = artigos[feitos];
                    // Already given one (by another user, or since the list was read): no
                    // counter value is spent on it.
                    bool livre = Vazio(tr, coluna, artigo);
                    int tentativa = 0;
                    for (; livre && tentativa < kTentativas; ++tentativa) {
                        QString razao;
                        const QString cb = GerarCodigoBarrasArtigo(db, filial, &razao);
                        if (cb.isEmpty()) throw Paragem{razao.isEmpty() ? kSemTipo : razao};
                        Query u(tr, AnalysesSql(gravar));
                        u.setParam(QStringLiteral("CB"), cb);
                        u.setParam(QStringLiteral("CODIGO"), artigo);
                        u.execute();
                        if (u.rowsAffected() == 1) {
                            ++gerados;
                            break;
                        }
                        livre = Vazio(tr, coluna, artigo); // else the code was taken: the next
                    }
                    if (livre && tentativa == kTentativas) ++semCodigo;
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
                               const std::function<bool(int feitos, int total)>& progresso) {
    if ((coluna != 1 && coluna != 2) || !lista.active()) return -1;
    if (!UserAcessos().Altera(kMenuArtigos)) return -1;
    {
        Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
        Query q(tr, AnalysesSql("Listagens.TipoCodigoBarras"));
        q.setParam(QStringLiteral("FILIAL"), dm.Filial());
        q.execute();
        if (!q.next() || q.isNull(0)) {
            ReportWarning(kSemTipo);
            return -1;
        }
    }
    const QStringList artigos = ArtigosSemCodigoBarras(lista, coluna);
    if (artigos.isEmpty()) {
        ReportInfo(QString::fromUtf8("Não existem artigos sem código de barras."));
        return -1;
    }
    if (!AskConfirm(
            QString::fromUtf8("Gerar códigos de barras para %1 artigos sem código?").arg(artigos.size())))
        return -1;
    const int total = int(artigos.size());
    const TResultadoCodigosBarras r =
        GerarCodigosBarras(dm.WorkDatabase(), dm.Filial(), coluna, artigos,
                           [&](int feitos) { return !progresso || progresso(feitos, total); });
    if (!r.erro.isEmpty())
        ReportError(
            QString::fromUtf8("A geração de códigos de barras parou: %1\n%2 códigos de barras gerados.")
                .arg(r.erro)
                .arg(r.gerados));
    else if (r.semCodigoLivre > 0)
        ReportInfo(
            QString::fromUtf8("%1 códigos de barras gerados.\n%2 artigos ficaram sem código: os códigos "
                              "seguintes já estavam em uso.")
                .arg(r.gerados)
                .arg(r.semCodigoLivre));
    else
        ReportInfo(QString::fromUtf8("%1 códigos de barras gerados.").arg(r.gerados));
    return r.gerados;
}
