/*
 * Reads, checks and stores the four delivery states of a stock document, and posts a transfer's
 * arrival when its confirmation is stored. States travel between database and caller as a
 * TEstadosDocStocks, filled by Ler inside the transaction of whoever calls it. The bar-code check
 * only reads, so its answer may be out of date when the user saves; GravarEstadosDocStocks
 * therefore locks the document and tests again that it is closed. The arrival runs in that same
 * unit of work, so states and stock are stored together or not at all.
 */
#include "stock/engine/EstadosDocStocks.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"
#include "stock/StockSql.h"

using namespace kv;

QString ColunaEstadoDocStocks(TTipoDocStocksEstado estado) {
    switch (estado) {
    case tdseEXPEDIDO:
        return QStringLiteral("EXPEDIDO");
    case tdseRECEBIDO:
        return QStringLiteral("RECEBIDO");
    case tdseVERIFICADO:
        return QStringLiteral("VERIFICADO");
    case tdseCONFIRMADO:
        return QStringLiteral("CONFIRMADO");
    }
    // Reached only by a value that is not a single state, such as 3 for two bits together.
    return {};
}

namespace estados_int {

// Turns the state bits 1, 2, 4 and 8 into positions 0 to 3 of TEstadosDocStocks::Estado. The bit
// itself cannot be the index: tdseVERIFICADO is 4, already past the end of a four-element array.
int Indice(TTipoDocStocksEstado e) {
    switch (e) {
    case tdseEXPEDIDO:
        return 0;
    case tdseRECEBIDO:
        return 1;
    case tdseVERIFICADO:
        return 2;
    case tdseCONFIRMADO:
        return 3;
    }
    return 0;
}

void Chave(db::Query& q, const TChaveDocStocks& k) {
    q.setParam(QStringLiteral("TIPO_DOC"), k.Tipo);
    q.setParam(QStringLiteral("SERIE"), k.Serie);
    q.setParam(QStringLiteral("ANO"), k.Ano);
    q.setParam(QStringLiteral("NUMERO"), k.Numero);
}

// Runs in the caller's transaction, so a save reads the row after taking its lock. Without a row
// the result keeps its defaults: TemLinha false and nothing marked.
TEstadosDocStocks Ler(db::Transaction& tr, const TChaveDocStocks& k) {
    TEstadosDocStocks r;
    db::Query q(tr, StockSql("EstadosDocStocks.Ler"));
    Chave(q, k);
    q.execute();
    if (!q.next()) return r;
    r.TemLinha = true;
    for (TTipoDocStocksEstado e : kEstadosDocStocks) {
        // The four columns of a state are built from its name: tdseRECEBIDO reads RECEBIDO,
        // RECEBIDO_EM, RECEBIDO_POR and RECEBIDO_OBS.
        const QString c = ColunaEstadoDocStocks(e);
        TEstadoGuardado& s = r.De(e);
        s.Marcado = q.value(c).toBool();
        s.Em = q.value(c + QStringLiteral("_EM")).toDateTime();
        s.Por = q.value(c + QStringLiteral("_POR")).toString().trimmed();
        s.Obs = q.value(c + QStringLiteral("_OBS")).toString();
    }
    return r;
}

// The document and what its states depend on, by bar code or by key.
struct TDocumentoEstados {
    bool Existe = false;
    TDocPorCodigo Doc;
    int Categoria = 0, Direccao = 0;
    bool Psa = false, Psma = false;
};

// An empty codigo binds BARCODE as null and leaves the search to the key; the bar-code check does
// the reverse, passing a code with a default key. Existe stays false when no row comes back.
TDocumentoEstados LerDocumento(db::Transaction& tr, const QString& codigo, const TChaveDocStocks& k) {
    TDocumentoEstados r;
    db::Query q(tr, StockSql("EstadosDocStocks.Documento"));
    q.setParam(QStringLiteral("BARCODE"), codigo.isEmpty() ? QVariant() : QVariant(codigo));
    Chave(q, k);
    q.execute();
    if (!q.next()) return r;
    r.Existe = true;
    // The values follow the member order of TChaveDocStocks, number before year. Both are int, so
    // swapping them would compile and give a wrong key.
    r.Doc.Chave = {q.value(QStringLiteral("TIPO_DOC")).toString().trimmed(),
                   q.value(QStringLiteral("SERIE")).toString().trimmed(),
                   q.value(QStringLiteral("NUMERO")).toInt(), q.value(QStringLiteral("ANO")).toInt()};
    r.Doc.Filial = q.value(QStringLiteral("FILIAL")).toString().trimmed();
    r.Doc.Armazem = q.value(QStringLiteral("ARMAZEM_ID"));
    r.Doc.NomeArmazem = q.value(QStringLiteral("NOME_ARMAZEM")).toString().trimmed();
    r.Doc.Data = q.value(QStringLiteral("DATA")).toDate();
    r.Doc.Estado = q.value(QStringLiteral("ESTADO")).toInt();
    r.Doc.Total = q.value(QStringLiteral("TOTAL")).toDouble();
    r.Categoria = q.value(QStringLiteral("CATEGORIA")).toInt();
    r.Direccao = q.value(QStringLiteral("DIRECCAO")).toInt();
    r.Psa = q.value(QStringLiteral("DOC_PSA")).toBool();
    r.Psma = q.value(QStringLiteral("DOC_PSMA")).toBool();
    return r;
}

} // namespace estados_int

using namespace estados_int;

TEstadoGuardado& TEstadosDocStocks::De(TTipoDocStocksEstado e) {
    return Estado[Indice(e)];
}
const TEstadoGuardado& TEstadosDocStocks::De(TTipoDocStocksEstado e) const {
    return Estado[Indice(e)];
}
// Adds up the bits of the marked states: expedited and received give 1 | 2 = 3.
TTipoDocStocksEstados TEstadosDocStocks::Marcados() const {
    TTipoDocStocksEstados r = 0;
    for (TTipoDocStocksEstado e : kEstadosDocStocks)
        if (De(e).Marcado) r |= e;
    return r;
}

// Neither commits nor rolls back: the rows the procedure writes and the movements applied to them
// end with the caller's transaction.
bool LancarChegadaDocStocks(db::Database& db, db::Transaction& tr, const QString& user,
                            const TChaveDocStocks& chave) {
    db::StoredProc sp(tr, QStringLiteral("SAVE_DOC_STOCK_EM_STKMOVS"));
    sp.setParam(QStringLiteral("ANO"), chave.Ano);
    sp.setParam(QStringLiteral("NUMERO"), chave.Numero);
    sp.setParam(QStringLiteral("TIPO_DOC"), chave.Tipo);
    sp.setParam(QStringLiteral("SERIE"), chave.Serie);
    sp.setParam(QStringLiteral("FASE"), 2);
    sp.execute();
    // 2: arrived already, or posted in one go.
    if (sp.output(QStringLiteral("RESULTADO")).toInt() != 1) return false;
    TStockMovs movs(db, tr);
    // A false answer becomes an exception, so that the caller's unit fails instead of committing
    // arrival rows that were never applied.
    if (!movs.Processar(user, chave.Numero, chave.Ano, chave.Tipo, chave.Serie, 1)) {
        if (movs.LastError()) throw *movs.LastError();
        throw std::runtime_error("Ocorreu um erro ao lançar o documento em stocks.");
    }
    return true;
}

TEstadosDocStocks LerEstadosDocStocks(TMyDM& dm, const TChaveDocStocks& chave) {
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    TEstadosDocStocks r = Ler(tr, chave);
    tr.commit();
    return r;
}

QString TextoArmazemIncorrecto(int linhas) {
    return QStringLiteral("Existem %1 linhas a movimentar o armazem incorrecto!").arg(linhas);
}

// Without a current warehouse the answer is 0 and the database is not asked.
int LinhasArmazemIncorrecto(TMyDM& dm, const TChaveDocStocks& chave) {
    if (dm.Armazem.isNull() || !dm.Armazem.isValid()) return 0;
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    const TDocumentoEstados d = LerDocumento(tr, QString(), chave);
    // Who may choose a warehouse per line of the document works in any.
    if (d.Psa && d.Psma && dm.GetUserField(dm.UserID, QStringLiteral("DOC_PAA")).toBool()) {
        tr.commit();
        return 0;
    }
    db::Query q(tr, StockSql("EstadosDocStocks.LinhasNoutroArmazem"));
    Chave(q, chave);
    q.setParam(QStringLiteral("ARMAZEM"), dm.Armazem);
    q.execute();
    const int n = q.next() ? q.value(0).toInt() : 0;
    tr.commit();
    return n;
}

const char* const kDocumentoJaNaoFechado = "O documento já não está fechado.";

// Exceptions derived from std::exception do not leave this method: they come back as text in Erro,
// with Gravado false.
TResultadoEstados GravarEstadosDocStocks(TMyDM& dm, const TChaveDocStocks& chave, TTipoDocStocksEstados novos,
                                         const std::function<QString(TTipoDocStocksEstado)>& obs,
                                         bool soData) {
    TResultadoEstados r;
    bool fechado = true;
    try {
        db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
            // The body may run again after a failed try, so what an earlier run left in the
            // captured variables is set anew here and at fechado below.
            r.Chegada = false;
            // Held first: a second session waits here and then reads what this one stored.
            db::Query bloqueio(tr, StockSql("EstadosDocStocks.BloquearDocumento"));
            Chave(bloqueio, chave);
            bloqueio.execute();
            bloqueio.next();
            const TDocumentoEstados doc = LerDocumento(tr, QString(), chave);
            // Only a closed document travels: one voided or reopened since it was read
            // keeps its states as they are.
            fechado = doc.Existe && doc.Doc.Estado == 1;
            // Leaves only the lambda, with nothing written; the refusal is built after the unit
            // has ended.
            if (!fechado) return;
            TEstadosDocStocks estados = Ler(tr, chave);
            // Taken before the loop marks anything. Afterwards a confirmation made now could not
            // be told from one stored earlier, and the arrival would be asked for on later saves
            // too.
            const bool confirmadoAntes = estados.De(tdseCONFIRMADO).Marcado;
            // Read once, so all the states ticked in this call carry the same moment.
            const QDateTime agora =
                soData ? QDateTime(QDate::currentDate(), QTime(0, 0)) : QDateTime::currentDateTime();
            for (TTipoDocStocksEstado e : kEstadosDocStocks) {
                TEstadoGuardado& s = estados.De(e);
                // With novos 12 (verified and confirmed) and verified stored already, only
                // confirmed is stamped; the earlier user, time and observation stay.
                if (!(novos & e) || s.Marcado) continue;
                s.Marcado = true;
                s.Em = agora;
                s.Por = dm.UserName;
                s.Obs = obs ? obs(e) : QString();
            }
            db::Query q(tr, StockSql("EstadosDocStocks.Gravar"));
            Chave(q, chave);
            // All four states are sent, also those not touched now. Their values were read under
            // the lock, so they do not overwrite a newer change by another session. Observations
            // are cut to 500 characters.
            for (TTipoDocStocksEstado e : kEstadosDocStocks) {
                const QString c = ColunaEstadoDocStocks(e);
                const TEstadoGuardado& s = estados.De(e);
                q.setParam(c, s.Marcado ? 1 : 0);
                q.setParam(c + QStringLiteral("_EM"), s.Em.isValid() ? QVariant(s.Em) : QVariant());
                q.setParam(c + QStringLiteral("_POR"), s.Por.isEmpty() ? QVariant() : QVariant(s.Por));
                q.setParam(c + QStringLiteral("_OBS"),
                           s.Obs.isEmpty() ? QVariant() : QVariant(s.Obs.left(500)));
            }
            q.execute();
            r.Estados = estados.Marcados();
            // The arrival belongs to a transfer confirmed now whose departure was posted alone,
            // whatever the company's setting is today: goods in transit always arrive (the
            // procedure answers 2 for one posted in one go, or not departed).
            if (!doc.Existe || confirmadoAntes || !estados.De(tdseCONFIRMADO).Marcado || doc.Categoria != 6 ||
                doc.Direccao == 0)
                return;
            // An exception here also undoes the states written just above.
            r.Chegada = LancarChegadaDocStocks(dm.WorkDatabase(), tr, dm.UserName, chave);
        });
        if (!fechado) {
            r = {};
            r.Erro = QString::fromUtf8(kDocumentoJaNaoFechado);
            return r;
        }
        r.Gravado = true;
    } catch (const std::exception& e) {
        // Clears Estados and Chegada, which a run that failed late may have filled already.
        r = {};
        r.Erro = QString::fromUtf8(e.what());
    }
    return r;
}

// The checks run in a fixed order and the first that fails gives the message, so a document of the
// wrong series is reported as such even when it is marked already.
QString VerificarCodigoDocStocks(TMyDM& dm, const QString& codigo, TTipoDocStocksEstado estado,
                                 const std::function<bool(const TChaveDocStocks&)>& listado,
                                 TDocPorCodigo& doc) {
    const QString naoEncontrado = QStringLiteral("O documento não foi encontrado!");
    if (codigo.trimmed().isEmpty()) return naoEncontrado;
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    const TDocumentoEstados d = LerDocumento(tr, codigo.trimmed().left(30), TChaveDocStocks{});
    if (!d.Existe || d.Doc.Estado != 1) {
        tr.commit();
        return naoEncontrado;
    }
    const TEstadosDocStocks estados = Ler(tr, d.Doc.Chave);
    tr.commit();
    // Goods leave from this series' place and arrive at another's.
    const bool daSerie = d.Doc.Chave.Serie == dm.Serie().trimmed();
    // Equality of the two tests is what passes: expedition with the own series, or a later state
    // with another one. Receiving a document of the own series compares false with true and is
    // refused.
    if ((estado == tdseEXPEDIDO) != daSerie) return QStringLiteral("Este documento não é desta série!");
    // Expedition is exempt because it is the first state: GravarEstadosDocStocks makes the row
    // when it stores it.
    if (estado != tdseEXPEDIDO && !estados.TemLinha)
        return QStringLiteral("Este documento não tem estados definidos!");
    if (estados.De(estado).Marcado)
        return QStringLiteral("Este documento já está marcado como %1!")
            .arg(ColunaEstadoDocStocks(estado).toLower());
    if (estado != tdseEXPEDIDO && !estados.De(tdseEXPEDIDO).Marcado)
        return QStringLiteral("Este documento ainda não está marcado como expedido!");
    if (listado && listado(d.Doc.Chave)) return QStringLiteral("Este documento já está adicionado!");
    // Filled only once all checks have passed; a refusal leaves the caller's value as it was.
    doc = d.Doc;
    return {};
}
