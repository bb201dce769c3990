/*
 * Fills, calculates and stores the stock documents of the two categories tdStocksArmz and
 * tdStocksObra, on top of what TDocumento does for documents in general. A stored row becomes a
 * memory line, its article adds cost, prices and units, the line arithmetic values it, and the sum
 * of the lines goes to the header. On saving, the line's warehouse becomes the destination and the
 * header's the origin, and one stored procedure then turns the stored document into stock
 * movements. The header's warehouse, fDoc_StkDelta and fModoArmazens together decide from which
 * side stock is read and what a new line starts with.
 */
#include "stock/engine/MovimentoStock.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

using namespace kv;
using namespace kv::docfields;

namespace {

// The entity type plays no part: tdStocksArmz takes the first code and any other category the
// second.
int AcessoDocStocks(TTipoDocumento categoria, TTipoEntidade) {
    return categoria == tdStocksArmz ? 30550 : 30560;
}

// A null, closed or merely browsed dataset gives false, so callers can pass the member pointers
// unchecked and skip their writes.
bool Editando(DataSet* ds) {
    return ds && ds->active() && ds->isEditing();
}

// Field names only: texts with accents go through QString::fromUtf8, since their UTF-8 bytes would
// be misread as Latin-1 here.
QString L(const char* s) {
    return QString::fromLatin1(s);
}

// Copies each stored column into its memory field, where both exist.
void CopiarParaMemoria(DataSet* mem, DataSet* stored,
                       std::initializer_list<std::pair<const char*, const char*>> pares) {
    // A pair with one side missing is skipped without an error, so a misspelt name in these lists
    // goes unnoticed and simply leaves its memory field as it was.
    for (const auto& [de, para] : pares) {
        Field* src = FieldOf(stored, L(de));
        Field* dst = FieldOf(mem, L(para));
        if (src && dst) dst->setValue(src->value());
    }
}

} // namespace

// The description is built on the first call and then shared by reference for the life of the
// program, so it can't depend on a document, a user or a setting.
const TDocKind& DocStocksKind() {
    static const TDocKind k = [] {
        TDocKind d;
        d.Categorias = {tdStocksArmz, tdStocksObra};
        d.Master = QStringLiteral("DOC_STOCKS");
        d.Gerador = QStringLiteral("GEN_DOC_STOCKS_ID");
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = QStringLiteral("DOC_STOCKS_LINHAS");
        d.Grelhas = QStringLiteral("DOC_STOCKS_GRELHAS");
        d.NumSeries = QStringLiteral("DOC_STOCKS_NUMSERIES");
        d.Lotes = QStringLiteral("DOC_STOCKS_LOTES");
        d.Notas = QStringLiteral("DOC_STOCKS_NOTAS");
        d.Anexos = QStringLiteral("DOC_STOCKS_ANEXOS");
        d.NotasPorId = false;
        d.ProcLocalizar = QStringLiteral("LOCATE_DOC_STOCKS");
        d.ProcLancarObra = QStringLiteral("SAVE_DOC_STOCK_EM_OBRA");
        // Movimentos calls this same procedure by its own literal, so a change of name has to be
        // made in both places.
        d.ProcStocks = QStringLiteral("SAVE_DOC_STOCK_EM_STKMOVS");
        d.ProcAnular = QStringLiteral("ANULAR_DOC_STOCKS");
        d.TipoRelatorio = 15;
        // Customer and supplier lists share one view, as these documents do not come in two sides.
        d.ListaRapidaCli = QStringLiteral("V_FASTLISTDOC_STOCKS");
        d.ListaRapidaFor = QStringLiteral("V_FASTLISTDOC_STOCKS");
        d.SincronizarTambem = {QStringLiteral("DOC_STOCKS_ESTADOS")};
        d.DefinirLinhas = DefineMemDocLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        d.AcessoEditor = AcessoDocStocks;
        // A copy keeps the key, the date, the state, the direction and the side of the
        // document being written; the rest of its header (works, entity, currency, texts,
        // user fields) comes from the source, but for what ties a document to its own year,
        // branch, closing, bar code and stamps.
        d.NaoCopiadas = {
            QStringLiteral("ID"),           QStringLiteral("NUMERO"),     QStringLiteral("DATA"),
            QStringLiteral("SERIE"),        QStringLiteral("ESTADO"),     QStringLiteral("TIPO_DOC"),
            QStringLiteral("TIPO_STK"),     QStringLiteral("DESTINO"),    QStringLiteral("ANO"),
            QStringLiteral("MES"),          QStringLiteral("SEMANA"),     QStringLiteral("HORA"),
            QStringLiteral("DATA_FECHO"),   QStringLiteral("LINHAS"),     QStringLiteral("HASH_TEXT"),
            QStringLiteral("HASH_VERSION"), QStringLiteral("FILIAL"),     QStringLiteral("BARCODE"),
            QStringLiteral("OPERADOR"),     QStringLiteral("LASTCHANGE"), QStringLiteral("DATA_REGISTO")};
        d.NaoCopiadasCliente = {};
        return d;
    }();
    return k;
}

TMovimentoStock::~TMovimentoStock() = default;

// ---------------------------------------------------------------- lines in and out

void TMovimentoStock::SetLoadLinhasFields() {
    // Runs with the stored table on the row to load and the memory line open for writing. The
    // stored figures are copied first; only a document being edited then has them completed from
    // the article and calculated again.
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!st || !l) return;
    try {
        // The line's own warehouse: where its goods go (a transfer) or leave and enter.
        SetIf(l, L("Armazem"),
              ValueOf(st, Has(st, L("ARMAZEM_DESTINO_ID")) ? L("ARMAZEM_DESTINO_ID") : L("ARMAZEM_ID")));
        CopiarParaMemoria(l, st,
                          {{"CODIGO", "Codigo"},
                           {"TIPO_CODIGO", "TIPO_CODIGO"},
                           {"DESCRICAO", "Descricao"},
                           {"QTD", "Qtd"},
                           {"UNIDADE", "Un"},
                           {"PRECO", "Preco"},
                           {"PRECO_BASE", "Preco_Base"},
                           {"TOTAL", "Total"},
                           {"TOTAL_BASE", "Total_Base"},
                           {"LINHA", "Linha"},
                           {"LOTE", "LOTE"}});
        // Keeps the highest line number met so far, whatever order the rows come in: loading 3, 7
        // and 5 from a start of 0 leaves 7.
        MaxNumOrdem = std::max(MaxNumOrdem, ValueOf(l, L("Linha")).toInt());
        CopiarParaMemoria(l, st,
                          {{"PARENT_LINHA", "PARENT_LINHA"},
                           {"TEM_LINHAS", "Tem_Linhas"},
                           {"READ_ONLY", "ReadOnly"},
                           {"QTD_ABC", "Qtd_ABC"},
                           {"QTD_A", "Qtd_A"},
                           {"QTD_B", "Qtd_B"},
                           {"QTD_C", "Qtd_C"},
                           {"QTD_TOTAL", "QtdTotal"},
                           {"QTD_FACTOR", "QtdFactor"},
                           {"OBS", "OBS"},
                           {"REF_ARTIGO", "REF_ARTIGO"}});
        // One field answers for the whole group: a memory table with TEM_GRELHAS is taken to have
        // the reference, serial-number, lot and grid fields too.
        if (Has(l, L("TEM_GRELHAS")))
            CopiarParaMemoria(l, st,
                              {{"IS_REFERENCIA", "IS_REFERENCIA"},
                               {"TEM_GRELHAS", "TEM_GRELHAS"},
                               {"TEM_SERIES", "TEM_SERIES"},
                               {"TEM_LOTES", "TEM_LOTES"},
                               {"HOR", "HOR"},
                               {"VER", "VER"}});
        CopiarParaMemoria(l, st, {{"TIPO_STK", "TIPO_STK"}});
        // The stored table is tested here, not the memory one. The origin's year, number, type and
        // series lose the DOC part of their names on the way, so the pairs can't be shortened to
        // one name.
        if (Has(st, L("REF_DOCUMENTO")))
            CopiarParaMemoria(l, st,
                              {{"REF_DOCUMENTO", "REF_DOCUMENTO"},
                               {"REF_DOC_ANO", "REF_ANO"},
                               {"REF_DOC_NUMERO", "REF_NUMERO"},
                               {"REF_DOC_TIPO_DOC", "REF_TIPO_DOC"},
                               {"REF_DOC_SERIE", "REF_SERIE"},
                               {"REF_DOC_LINHA", "REF_DOC_LINHA"}});
        if (Has(st, L("USER1C")))
            CopiarParaMemoria(l, st,
                              {{"USER1C", "USER1C"},
                               {"USER2C", "USER2C"},
                               {"USER3C", "USER3C"},
                               {"USER4C", "USER4C"},
                               {"USER5C", "USER5C"},
                               {"USER6C", "USER6C"},
                               {"USER1N", "USER1N"},
                               {"USER2N", "USER2N"},
                               {"USER3N", "USER3N"},
                               {"USER1D", "USER1D"},
                               {"USER2D", "USER2D"},
                               {"USER3D", "USER3D"}});
        // A document opened only for reading stops here and shows the figures it was stored with,
        // not today's article prices or stock.
        if (!Editando(m)) return;
        const QString codigo = ValueOf(l, L("Codigo")).toString();
        // LocateArtigo has to come first, because SetExtraInfo reads the article from the row it
        // leaves current. A line without a code, or whose article is not found, keeps its copied
        // data and is still calculated.
        if (!codigo.isEmpty() && LocateArtigo(codigo, false)) SetExtraInfo();
        CalcularDocLinhaChanges(l);
    } catch (const std::exception& e) {
        // The line keeps what was copied so far.
        SQLError = true;
        // Nothing is thrown to the caller: a failed line shows only in SQLError and this text,
        // which have to be looked at after the load.
        SQLErrorText = QString::fromUtf8(e.what());
    }
}

bool TMovimentoStock::SetSaveLinhasFields() {
    // The base fills the row first; if it refuses, neither warehouse is written.
    if (!TDocumento::SetSaveLinhasFields()) return false;
    DataSet* st = fTblDocLinhas;
    // The goods leave the header's warehouse (a transfer) and go to, or leave and enter,
    // the line's.
    SetIf(st, L("ARMAZEM_ORIGEM_ID"), ValueOf(fTblDocMaster, L("ARMAZEM_ID")));
    // With warehouse 1 in the header and 2 on the line, the row stores origin 1 and destination 2.
    // SetLoadLinhasFields reads the destination back as the line's warehouse, so the two methods
    // must keep to the same column.
    SetIf(st, L("ARMAZEM_DESTINO_ID"), ValueOf(LinhaEmGravacao(), L("Armazem")));
    return true;
}

// ---------------------------------------------------------------- entity and warehouse

void TMovimentoStock::SetEntidade(const QVariant& Value) {
    // The entity only gives the document its currency: no discounts, no conditions.
    fEntidade = Value;
    // Clearing the entity leaves the header's currency as it is.
    if (Value.isNull()) return;
    // Besides checking that the entity exists, this puts fTblEntidades on its row, which the code
    // below reads. An unknown one is forgotten again, so fEntidade does not keep a value that
    // could not be found.
    if (!LocateEntidade(Value)) {
        fEntidade = QVariant();
        return;
    }
    DataSet* m = fTblDocMaster;
    DataSet* e = fTblEntidades;
    if (!Editando(m)) return;
    const QString empresa = CfgGeralValue(L("MOEDA_ID")).toString();
    const QString atual = ValueOf(m, L("MOEDA_ID")).toString();
    // An inactive entity is taken off the header and the document goes back to the company's
    // currency. Both fields are compared first, so that a header already in that state is not
    // written to.
    if (ValueOf(e, L("INACTIVO")).toBool()) {
        if (!ValueOf(m, L("ENTIDADE_ID")).isNull()) SetIf(m, L("ENTIDADE_ID"), QVariant());
        if (atual != empresa) SetIf(m, L("MOEDA_ID"), empresa);
        return;
    }
    const QString moeda = ValueOf(e, L("MOEDA_ID")).toString();
    // An entity without a currency of its own counts as using the company's: with EUR in the
    // settings and nothing on the entity, the document gets EUR.
    const QString nova = moeda.isEmpty() ? empresa : moeda;
    if (atual != nova) SetIf(m, L("MOEDA_ID"), nova);
}

int TMovimentoStock::CheckBloqueioCC() {
    return 0;
}

int TMovimentoStock::GetArmazemStock() {
    // A line without a warehouse comes out as 0, since a null QVariant converts to 0.
    return ArmazemDeStock({}).toInt();
}

// The argument is ignored: the answer comes from the current line and the header, so the line
// cursor must be on the line asked about.
QVariant TMovimentoStock::ArmazemDeStock(const QVariant&) {
    DataSet* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!IsOpen(l) || !IsOpen(m)) return 0;
    // What leaves goes from the header's warehouse when it has one; the rest is the line's.
    const QVariant cabecalho = ValueOf(m, L("ARMAZEM_ID"));
    if (fDoc_StkDelta == -1 && !cabecalho.isNull() && cabecalho.toInt() > 0) return cabecalho;
    return ValueOf(l, L("Armazem"));
}

double TMovimentoStock::StockSerieEsperado() {
    // The result is the stock a serial number should have before the line moves it: 1 when it must
    // already be there, 0 when it must not. Every direction but an entry expects it in stock.
    if (fDoc_StkDelta != 1) return 1;
    // An entry from outside (a works document has no header warehouse) has no stock yet;
    // a transfer line of another warehouse than the header's takes its serial numbers
    // from there.
    const QVariant linha = ValueOf(fTblMemDocLinhas, L("Armazem"));
    const QVariant cabecalho = ValueOf(fTblDocMaster, L("ARMAZEM_ID"));
    if (linha.isNull() || linha.toInt() <= 0 || cabecalho.isNull() || cabecalho.toInt() <= 0 ||
        linha.toInt() == cabecalho.toInt())
        return 0;
    return 1;
}

bool TMovimentoStock::VerificaPrecoDaLinha() {
    // A line going to another warehouse than the header's moves goods, it sells nothing.
    const QVariant linha = ValueOf(fTblMemDocLinhas, L("Armazem"));
    const QVariant cabecalho = ValueOf(fTblDocMaster, L("ARMAZEM_ID"));
    // True means the line's price is to be checked. Only two known and different warehouses exempt
    // it; a missing one on either side leaves the check on.
    return linha.isNull() || cabecalho.isNull() || linha.toInt() == cabecalho.toInt();
}

// The %1 stays in the text for the caller to fill, here with the number of lines; in the next text
// it stands for one line's number.
QString TMovimentoStock::TextoStockNegativo() {
    return QStringLiteral("- Existem %1 linhas a movimentar Stock a negativo!");
}

QString TMovimentoStock::TextoPrecoInferiorCusto() {
    return QString::fromUtf8("- A linha %1 está com o Preço inferior ao Custo!");
}

// ---------------------------------------------------------------- stock rows

bool TMovimentoStock::SaveLinhasToStkMovs() {
    if (!fTblMemDocLinhas) return true;
    // A tracked transfer leaves first; its arrival is posted when it is confirmed.
    const bool faseada = fModoArmazens && CfgGeralValue(L("STOCK_TA_USA_ESTADOS")).toBool();
    // The typed null reaches the procedure as a null FASE, meaning no phases; a tracked transfer
    // sends 1 instead. Both settings are needed for that: transfer mode and the use of states.
    return Movimentos(faseada ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
}

// For a caller that names the phase itself, such as 2 for the arrival of a transfer that left
// earlier. The settings are not consulted here.
bool TMovimentoStock::SaveLinhasToStkMovs(int AFase) {
    if (!fTblMemDocLinhas) return true;
    return Movimentos(AFase);
}

// Posts the stored document, found by its key, so its lines must already be written in the
// transaction used or committed before. The result is true or false; the procedure's own answer
// stays in fResultadoMovimentos.
bool TMovimentoStock::Movimentos(const QVariant& AFase) {
    const TDocItem key = ChaveDocMaster();
    // Cleared first, so that a call failing before the procedure answers does not leave an earlier
    // posting's result behind.
    fResultadoMovimentos = 0;
    const auto escrever = [&](db::Transaction& tr) {
        tr.ensureStarted();
        db::StoredProc sp(tr, QStringLiteral("SAVE_DOC_STOCK_EM_STKMOVS"));
        sp.setParam(QStringLiteral("ANO"), key.Ano);
        sp.setParam(QStringLiteral("NUMERO"), key.Numero);
        sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
        sp.setParam(QStringLiteral("SERIE"), key.Serie);
        sp.setParam(QStringLiteral("FASE"), AFase);
        sp.execute();
        // An answer of 2 means that nothing was written. It is an error only if some line should
        // have moved stock and the phase is not the arrival; a null phase converts to 0, so an
        // unphased posting is checked as well. The throw lands in the catch below, which turns it
        // into a failed save.
        fResultadoMovimentos = sp.output(QStringLiteral("RESULTADO")).toInt();
        // A closing that should move stock and wrote nothing is no closing (an arrival
        // has nothing to bring for a transfer posted in one go: that is no failure).
        if (fResultadoMovimentos == 2 && AFase.toInt() != 2 && LinhasMovemStock())
            throw db::DbError(db::ErrorKind::Other,
                              QString::fromUtf8("As linhas do documento não movimentaram stock: verifique os "
                                                "armazéns de cada linha."));
    };
    try {
        // During a save the movements go into the save's own transaction, so that the document and
        // its stock are kept or dropped together.
        if (IsGravando()) {
            escrever(GravarTransaction());
        } else {
            db::Transaction& tr = MasterUpdateTransaction();
            // A caller holding the header's transaction finishes it; alone, a unit of its own.
            if (tr.isActive())
                escrever(tr);
            else
                db::runWithRetry(tr, escrever);
        }
        return true;
    } catch (const std::exception& e) {
        // Inside a save the rollback is left to the save, which owns that transaction. Outside
        // one, the header's transaction is undone here even if the caller had started it, so after
        // a false the caller's earlier work in it is gone too.
        if (!IsGravando()) {
            db::Transaction& tr = MasterUpdateTransaction();
            if (tr.isActive()) tr.rollback();
        }
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._MOVIMENTOS\"!"),
                    &e);
        return false;
    }
}

// Tells whether a posting that wrote nothing is a failure. Rows are read by index, so the line
// cursor and any edit on it stay where they are.
bool TMovimentoStock::LinhasMovemStock() {
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l) || fDoc_StkDelta == 0) return false;
    const int artigo = l->fieldIndex(L("REF_ARTIGO")), qtd = l->fieldIndex(L("QtdTotal")),
              tipo = l->fieldIndex(L("TIPO_STK"));
    // Without these two fields nothing can be shown to move, and the posting is not refused.
    if (artigo < 0 || qtd < 0) return false;
    // One line is enough: an article, a quantity other than 0 (negative counts too) and a TIPO_STK
    // that is not 0. Quantity 5 with a null TIPO_STK counts as moving; the same line with TIPO_STK
    // 0 does not.
    for (int r = 0, n = l->recordCount(); r < n; ++r)
        if (!l->rowValue(r, artigo).toString().trimmed().isEmpty() && l->rowValue(r, qtd).toDouble() != 0 &&
            (tipo < 0 || l->rowValue(r, tipo).isNull() || l->rowValue(r, tipo).toInt() != 0))
            return true;
    return false;
}

bool TMovimentoStock::SaveOtherTables() {
    fResultadoMovimentos = 0;
    return TDocumento::SaveOtherTables();
}

// The procedure writes the grid, serial-number and lot rows with the lines.
bool TMovimentoStock::SaveGrelhasToStkMovs() {
    return true;
}

bool TMovimentoStock::SaveNumSeriesToStkMovs() {
    return true;
}

bool TMovimentoStock::SaveLotesToStkMovs() {
    return true;
}

// ---------------------------------------------------------------- stored details

bool TMovimentoStock::Eliminar(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem) {
    // Turns an exception from the delete into a reported failure and a false, which is what the
    // bool methods below hand on. An empty ALinha names no particular line.
    try {
        EliminarDetalhe(ATabela, ALinha);
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(AMensagem, &e);
        return false;
    }
}

bool TMovimentoStock::EliminarDocLinhas() {
    return Eliminar(QStringLiteral("DOC_STOCKS_LINHAS"), {},
                    QStringLiteral("Ocorreu um erro ao eliminar linhas anteriores!"));
}

bool TMovimentoStock::EliminarDocIvas() {
    // The kind above names no stored table for VAT rows, so there is nothing to delete and this
    // counts as done.
    return true;
}

bool TMovimentoStock::EliminarDocGrelhas(const QVariant& ALinha) {
    // Unlike the other deletes, this one passes a line on, so one line's grid can be replaced
    // without touching the rest.
    return Eliminar(QStringLiteral("DOC_STOCKS_GRELHAS"), ALinha,
                    QStringLiteral("Ocorreu um erro ao eliminar grelhas anteriores!"));
}

bool TMovimentoStock::EliminarDocNumSeries() {
    return Eliminar(QStringLiteral("DOC_STOCKS_NUMSERIES"), {},
                    QString::fromUtf8("Ocorreu um erro ao eliminar números de série anteriores!"));
}

bool TMovimentoStock::EliminarDocLotes() {
    return Eliminar(QStringLiteral("DOC_STOCKS_LOTES"), {},
                    QStringLiteral("Ocorreu um erro ao eliminar lotes anteriores!"));
}

// ---------------------------------------------------------------- article data

void TMovimentoStock::SetQtdStk() {
    MemTable* l = fTblMemDocLinhas;
    if (!Editando(l) || !Has(l, L("QtdStk")) || !Has(l, L("Armazem"))) return;
    // The warehouse follows ArmazemDeStock: an exit shows the stock of the header's warehouse,
    // anything else that of the line's. The article, code, reference flag and warehouse must
    // therefore be set before this is called, and it has to be called again when one of them
    // changes.
    l->setValue(L("QtdStk"),
                GetStockArtigo(ValueOf(l, L("REF_ARTIGO")).toString(), ValueOf(l, L("Codigo")).toString(),
                               GetArmazemStock(), false, false, ValueOf(l, L("IS_REFERENCIA")).toBool())
                    .toDouble());
}

// Expects fTblArtigos to be on the line's article, as LocateArtigo leaves it. The stock does not
// come from that row and is read even when the article table is closed.
void TMovimentoStock::SetExtraInfo() {
    SetQtdStk();
    MemTable* l = fTblMemDocLinhas;
    DataSet* a = fTblArtigos;
    if (!Editando(l) || !IsOpen(a)) return;
    // Once the document's state is locked, the line keeps the cost it has instead of taking the
    // article's present one.
    if (!IsDocEstadoLocked()) SetIf(l, L("Custo_Un"), ValueOf(a, L("PRECO_CUSTO")));
    if (Has(a, L("MOVIMENTA_STOCK"))) SetIf(l, L("MovStk"), ValueOf(a, L("MOVIMENTA_STOCK")).toBool());
    // Whole units or fractions: the quantity cell takes a decimal separator only for these.
    if (Has(a, L("TIPO_QTD"))) {
        const QVariant tipoQtd = ValueOf(a, L("TIPO_QTD"));
        SetIf(l, L("tipo_qtd"), tipoQtd.isNull() ? 1 : tipoQtd.toInt());
    }
    // The three price and unit sets go across by number: PRECO_VENDA2, UNIDADE2 and
    // UNIDADE2_FACTOR become PVP2, Uni2 and Uni2Factor.
    for (int i = 1; i <= 3; ++i) {
        SetIf(l, QStringLiteral("PVP%1").arg(i), ValueOf(a, QStringLiteral("PRECO_VENDA%1").arg(i)));
        SetIf(l, QStringLiteral("Uni%1").arg(i), ValueOf(a, QStringLiteral("UNIDADE%1").arg(i)));
        SetIf(l, QStringLiteral("Uni%1Factor").arg(i), ValueOf(a, QStringLiteral("UNIDADE%1_FACTOR").arg(i)));
    }
}

// ---------------------------------------------------------------- defaults

void TMovimentoStock::InitTblMemDocLinhas() {
    MemTable* l = fTblMemDocLinhas;
    if (!Editando(l)) return;
    // From here to EndWorking the document counts as busy, so code that tests IsWorking, as
    // CalcularDocLinhas does, stays out while the line is half filled.
    BeginWorking();
    SetIf(l, L("TIPO_STK"), ValueOf(fTblDocMaster, L("TIPO_STK")));
    // A transfer's line starts where its goods go, never where they leave from (it would
    // move nothing): with no warehouse until the user names one.
    const QVariant origem = ValueOf(fTblDocMaster, L("ARMAZEM_ID"));
    // In a transfer from warehouse 1, a last used warehouse of 1 leaves the new line's empty,
    // while 2 is taken over. Outside transfer mode the last one is taken as it is.
    const bool naOrigem = fModoArmazens && !fUltimoArmazem.isNull() && !origem.isNull() &&
                          fUltimoArmazem.toInt() == origem.toInt();
    SetIf(l, L("Armazem"), naOrigem ? QVariant() : fUltimoArmazem);
    for (const char* f : {"Qtd", "QtdInicial", "QtdStk", "Preco", "Preco_Base", "Total", "Total_Base",
                          "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal"})
        SetIf(l, L(f), 0.0);
    SetIf(l, L("MovStk"), false);
    // The factor multiplies the quantity in CalcularDocLinhaChanges, so its neutral value is 1; a
    // 0 would bring the stock quantity to 0.
    SetIf(l, L("QtdFactor"), 1.0);
    SetIf(l, L("tipo_qtd"), 1);
    if (Has(l, L("Tem_Linhas"))) {
        l->setValue(L("Tem_Linhas"), false);
        // No parent is marked by -1, not by 0 or null.
        SetIf(l, L("PARENT_LINHA"), -1);
        SetIf(l, L("ReadOnly"), false);
    }
    if (Has(l, L("IS_REFERENCIA"))) {
        for (const char* f : {"Tem_Series", "Tem_Lotes", "IS_REFERENCIA", "Tem_Grelhas"})
            SetIf(l, L(f), false);
        for (const char* f : {"REF_ARTIGO", "HOR", "VER"}) SetIf(l, L(f), QString());
    }
    EndWorking();
}

void TMovimentoStock::InitTblDocMaster() {
    // The base goes first because the lines below replace some of the defaults it sets; the other
    // way round its values would win.
    TDocumento::InitTblDocMaster();
    FibDataSet* m = fTblDocMaster;
    if (!Editando(m)) return;
    // A stock document belongs to no entity or works until the user names one.
    SetIf(m, L("ENTIDADE_ID"), QVariant());
    SetIf(m, L("OBRA_ID"), QVariant());
    // A transfer's lines go elsewhere than its header's warehouse: none until chosen.
    fUltimoArmazem = fModoArmazens ? QVariant() : ValueOf(m, L("ARMAZEM_ID"));
    SetIf(m, L("TOTAL"), 0.0);
    SetIf(m, L("TOTAL_BASE"), 0.0);
    SetIf(m, L("LINHAS"), 0);
}

// ---------------------------------------------------------------- arithmetic and totals

void TMovimentoStock::CalcularDocLinhaChanges(MemTable* ADataSet) {
    // Without a dataset the document's own lines are used. Either way the row must already be in
    // edit, and it is left unposted for the caller.
    MemTable* ds = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    if (!Editando(ds)) return;
    BeginWorking();
    // Must come before QtdTotal, which multiplies by the factor set here.
    UpdateQtdFactor(ds);
    // The stock quantity before the typed one is rounded; the value is quantity x price.
    SetIf(ds, L("QtdTotal"), GetQtdGeral(ds) * ValueOf(ds, L("QtdFactor")).toDouble());
    // For a line whose general quantity is its Qtd, 2.346 with factor 12 and two decimals gives a
    // QtdTotal of 28.152 and only then a Qtd of 2.35. Rounding first would give 28.2.
    SetIf(ds, L("Qtd"), RoundToDecimals(Doc_QDecimais(), ValueOf(ds, L("Qtd")).toDouble()));
    const double preco = RoundToDecimals(Doc_PDecimais(), ValueOf(ds, L("Preco")).toDouble());
    SetIf(ds, L("Preco"), preco);
    // The quantity is asked for again because Qtd has been rounded since: 2.35 at a price of 10
    // gives 23.5, not 23.46. The product itself is not rounded here; that is done once, on the
    // document's total.
    const double total = GetQtdGeral(ds) * preco;
    SetIf(ds, L("Total"), total);
    // The rate says how much of the document's currency makes one unit of the base one: a total of
    // 110 at 1.1 is 100 in base. It divides, so it can't be 0.
    const double cambio = Cambio();
    SetIf(ds, L("Preco_Base"), preco / cambio);
    SetIf(ds, L("Total_Base"), total / cambio);
    EndWorking();
}

// No profit and no loyalty points on a stock document.
void TMovimentoStock::CalcularDocLinhaLucro() {}

void TMovimentoStock::CalcularDocLinhaPontos() {}

void TMovimentoStock::CalcularDocLinhas(bool ACompleto) {
    MemTable* l = fTblMemDocLinhas;
    if (IsWorking() || !IsOpen(l) || l->isEmpty()) return;
    // A line still being edited is settled before the loop moves the cursor, so that its figures
    // are in the sum.
    l->checkBrowseMode();
    BeginWorking();
    {
        // Held for this block only: the display stays still while the cursor runs through the
        // lines and comes back to life after it is on its old line again.
        ControlsDisabled off(*l);
        const Bookmark at = l->bookmark();
        ClearTotaisDoc();
        for (l->first(); !l->eof(); l->next()) {
            // Without ACompleto the lines are not touched and only their present totals are added
            // up, which is enough when no price, rate or number of decimals has changed.
            if (ACompleto) {
                l->edit();
                CalcularDocLinhaChanges(l);
                l->post();
            }
            fTotaisDoc.TTotal += ValueOf(l, L("Total")).toDouble();
        }
        if (at && l->bookmarkValid(at)) l->gotoBookmark(at);
    }
    EndWorking();
    CalcularTotais();
}

bool TMovimentoStock::CalcularTotais() {
    DataSet* m = fTblDocMaster;
    MemTable* l = fTblMemDocLinhas;
    // Rounding the sum and not each line keeps the small parts: two lines of 10.004 make 20.008
    // and, with two decimals, 20.01, where rounded lines would give 20.00.
    fTotaisDoc.TTotal = RoundToDecimals(Doc_TDecimais(), fTotaisDoc.TTotal);
    const bool editando = Editando(m);
    if (editando) {
        m->setValue(L("TOTAL"), fTotaisDoc.TTotal);
        SetIf(m, L("LINHAS"), IsOpen(l) ? l->recordCount() : 0);
    }
    // Taken from the rounded total, so that the base value matches the total shown. The header
    // stores it with 6 decimals, while fTotaisDoc keeps the full quotient.
    fTotaisDoc.TEurosTotal = fTotaisDoc.TTotal / Cambio();
    if (editando) {
        SetIf(m, L("TOTAL_BASE"), RoundToDecimals(6, fTotaisDoc.TEurosTotal));
        // Only a header in edit is written and marked as changed; for one being read, just the
        // totals in memory are renewed.
        SetIsModified(true);
    }
    return true;
}

void TMovimentoStock::InitTotaisDoc() {
    DataSet* m = fTblDocMaster;
    if (!IsOpen(m)) return;
    ClearTotaisDoc();
    // The stored total is trusted as it stands and no line is read, so this also works before the
    // lines are loaded.
    fTotaisDoc.TTotal = ValueOf(m, L("TOTAL")).toDouble();
}

void TMovimentoStock::UpdateVencimento() {}

bool TMovimentoStock::LancarEmContaCorrente() {
    // A stock document owes nothing to anyone: no account entry is written, and true lets the
    // caller carry on.
    return true;
}
