#pragma once

// The delivery states of a closed stock document, in order: expedited, received, verified,
// confirmed. Each is stamped with who set it and when, and carries an observation. The
// confirmation of a transfer whose departure was posted alone (closed while the company
// tracked transfers by states, STOCK_TA_USA_ESTADOS) brings its goods into the destination
// warehouses: its arrival rows (phase 2) are written and applied in the same unit of work
// as the confirmed state, once.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TMyDM;
namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

// The states as bits.
enum TTipoDocStocksEstado : int {
    tdseEXPEDIDO = 1,
    tdseRECEBIDO = 2,
    tdseVERIFICADO = 4,
    tdseCONFIRMADO = 8,
};
using TTipoDocStocksEstados = int;

// The column name of a state ("EXPEDIDO" …); its stamps add "_EM", "_POR", "_OBS".
QString ColunaEstadoDocStocks(TTipoDocStocksEstado estado);
inline constexpr TTipoDocStocksEstado kEstadosDocStocks[] = {tdseEXPEDIDO, tdseRECEBIDO, tdseVERIFICADO,
                                                             tdseCONFIRMADO};

struct TChaveDocStocks {
    QString Tipo, Serie;
    int Numero = 0, Ano = 0;
    bool operator==(const TChaveDocStocks&) const = default;
};

// One state as stored.
struct TEstadoGuardado {
    bool Marcado = false;
    QDateTime Em;
    QString Por, Obs;
};
struct TEstadosDocStocks {
    bool TemLinha = false; // the document has a states row
    TEstadoGuardado Estado[4];
    TTipoDocStocksEstados Marcados() const;
    TEstadoGuardado& De(TTipoDocStocksEstado e);
    const TEstadoGuardado& De(TTipoDocStocksEstado e) const;
};

// The stored states of a document (nothing marked without a row).
TEstadosDocStocks LerEstadosDocStocks(TMyDM& dm, const TChaveDocStocks& chave);

// How many lines of the document move a warehouse other than the program's current one,
// under the one rule of the dialog and the bar-code window: 0 when the program has no
// current warehouse or the document lets the user work in other warehouses (the type's
// DOC_PSA and DOC_PSMA with the user's DOC_PAA).
int LinhasArmazemIncorrecto(TMyDM& dm, const TChaveDocStocks& chave);
// "Existem %s linhas a movimentar o armazem incorrecto!"
QString TextoArmazemIncorrecto(int linhas);

// What a save did.
struct TResultadoEstados {
    bool Gravado = false; // the states row (and any arrival) is stored
    bool Chegada = false; // the transfer's arrival was written and applied now
    TTipoDocStocksEstados Estados = 0;
    QString Erro; // the database's message when nothing was stored
};

// Ticks states on a document in one unit of work: each state of `novos` not stored yet is
// set, stamped with the user and now, with its observation of `obs` (by state); states
// stored earlier stay as they were. A row is made when there is none (also with nothing
// to tick). When the confirmation is set now on a transfer (category 6) of a type that
// moves stock, the arrival is written (SAVE_DOC_STOCK_EM_STKMOVS, phase 2) and applied in
// the same unit, whether or not the company still tracks transfers; the procedure answers
// 2 for anything already arrived, posted in one go or never departed, so an arrival
// never happens twice nor without its departure. A failure stores nothing: a document no
// longer closed when the unit starts (voided or reopened meanwhile) is refused with
// kDocumentoJaNaoFechado. `soData` stamps today's date without the time.
TResultadoEstados GravarEstadosDocStocks(TMyDM& dm, const TChaveDocStocks& chave, TTipoDocStocksEstados novos,
                                         const std::function<QString(TTipoDocStocksEstado)>& obs = {},
                                         bool soData = false);
extern const char* const kDocumentoJaNaoFechado;

// A transfer's arrival in the caller's unit: its phase-2 rows written and applied. False
// when there was nothing to bring in (arrived already, or posted in one go); throws the
// data layer's error when it fails.
bool LancarChegadaDocStocks(kv::db::Database& db, kv::db::Transaction& tr, const QString& user,
                            const TChaveDocStocks& chave);

// A document read by its bar code for the bar-code window.
struct TDocPorCodigo {
    TChaveDocStocks Chave;
    QString Filial, NomeArmazem;
    QVariant Armazem;
    QDate Data;
    int Estado = 0;
    double Total = 0;
};

// The refusal of a scanned code for the tab of `estado` (empty: accepted, `doc` filled):
// "O documento não foi encontrado!" (unknown or not closed), "Este documento não é desta
// série!" (expedition only in the program's series, the later states only in another),
// "Este documento não tem estados definidos!", "Este documento já está marcado como …!",
// "Este documento ainda não está marcado como expedido!", and "Este documento já está
// adicionado!" when `listado` says the tab's list holds it.
QString VerificarCodigoDocStocks(TMyDM& dm, const QString& codigo, TTipoDocStocksEstado estado,
                                 const std::function<bool(const TChaveDocStocks&)>& listado,
                                 TDocPorCodigo& doc);
