/*
 * Turns a product's colour and size rows into a cross table in memory, one row per colour and one
 * column per size, and writes it back as rows. Load narrows the source tables to the product,
 * Build fills m_cells from them and SaveData stores the cells; GiveTablesBack undoes what Load
 * opened, filtered or narrowed. The free functions work on a document's lines and grid rows: they
 * turn reference lines into grid lines, drop groups that add up to 0 and generate an article's
 * references. There, LINHA -1 marks rows still waiting for their line.
 */
#include "documents/engine/Grelhas.h"
#include "documents/DocumentsSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QSet>
#include <cmath>
#include <map>

using namespace kv;

const QString TGrelhas::kCor = QStringLiteral("Cor");
const QString TGrelhas::kNome = QStringLiteral("Nome");
const QString TGrelhas::kTotal = QStringLiteral("Total");

namespace {

const QString kMovimentos =
    QStringLiteral("Não pode alterar esta grelha. Já existem movimentos de stock para este produto.");

using docfields::FieldOf;
using docfields::Has;
using docfields::SetIf;

// A missing field reads as an empty string, so callers can treat an absent column and an empty
// value alike.
QString Text(DataSet* ds, const QString& name) {
    Field* f = FieldOf(ds, name);
    return f ? f->asString() : QString();
}

// Null counts as 0, and halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int WholeNumber(const QVariant& v) {
    return v.isNull() ? 0 : static_cast<int>(std::lround(v.toDouble()));
}

// The named condition of a Firebird data set with its values as parameters, applied.
void Narrow(FibDataSet& ds, const QString& name, const QString& text, const QVariantMap& params) {
    // The name is the handle SwitchOff needs later: a condition added here under a new name must
    // also be switched off where the table is handed back, or it goes on narrowing it.
    ds.setCondition(name, text, true, params);
    ds.applyConditions();
}

// Touches only a Firebird data set that knows the condition; a memory table or a null pointer
// passes through unchanged. The data set is closed before the condition goes off, so callers must
// not count on it still being open.
void SwitchOff(DataSet* ds, const QString& name) {
    auto* fib = qobject_cast<FibDataSet*>(ds);
    if (fib && fib->hasCondition(name)) {
        fib->close();
        fib->setConditionEnabled(name, false);
    }
}

} // namespace

// ---------------------------------------------------------------- TGrelhas

TGrelhas::TGrelhas(TMyDM& dm, db::Transaction* readTransaction, db::Transaction* updateTransaction,
                   QObject* parent)
    : QObject(parent), m_dm(dm), m_readTr(readTransaction), m_updateTr(updateTransaction),
      m_cells(new MemTable(this)) {}

TGrelhas::~TGrelhas() {
    // Runs while the tables still exist, because it closes them and clears their filters. The
    // slots are guarded pointers, so a table already destroyed elsewhere reads as null and its
    // delete does nothing.
    GiveTablesBack();
    // What this object made goes with it, not with the data module at the end of the run.
    if (m_freeGrelhas) delete m_grelhas.data();
    if (m_freeStocks) delete m_stocks.data();
    if (m_freeProdutos) delete m_produtos.data();
    if (m_freeTipoGrelhas) delete m_tipoGrelhas.data();
}

void TGrelhas::Bind(QPointer<DataSet>& slot, bool& made, DataSet* t) {
    // Binding the same table again must change nothing: going on would delete a table made here
    // and then store the dangling pointer.
    if (slot == t) return;
    if (made) delete slot.data();
    // From here on the slot holds a table of the caller's, which this object must not delete.
    made = false;
    slot = t;
}

void TGrelhas::SetTables(DataSet* grelhas, DataSet* produtos, DataSet* tipoGrelhas, DataSet* stocks) {
    SetGrelhasTable(grelhas);
    SetProdutosTable(produtos);
    SetTipoGrelhasTable(tipoGrelhas);
    SetStocksTable(stocks);
}

// Failure is silent here: the caller gets false and a null pointer. With autocommit off, the
// posted rows wait for a commit of the update transaction.
bool TGrelhas::CreateDataSet(FibDataSet*& dataSet) {
    try {
        dataSet = NewFIBDataSet(&m_dm, m_dm.WorkDatabase(), m_readTr, m_updateTr);
        dataSet->setAutoCommit(false);
        return true;
    } catch (const std::exception&) {
        dataSet = nullptr;
        return false;
    }
}

FibDataSet* TGrelhas::NewTable(const QString& select, const QString& table) {
    FibDataSet* ds = nullptr;
    if (!CreateDataSet(ds)) return nullptr;
    try {
        ds->setSelectSql(select);
        ds->setUpdateTableName(table);
        ds->setKeyFields(QStringLiteral("ID"));
        ds->setKeyGenerator(QStringLiteral("ID"));
        ds->prepareFields();
        ds->generateModifySql();
        return ds;
    } catch (const std::exception& e) {
        // The half-prepared data set is deleted before returning null, so a caller never holds a
        // table without its SQL or key. Unlike a failure in CreateDataSet, this one is reported.
        delete ds;
        ReportError(QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// A table already bound is kept, whoever made it. Otherwise the new one is stored and
// m_freeGrelhas turns true only if it was really made, which is what lets Bind and the destructor
// delete it. The other three create methods follow the same pattern.
bool TGrelhas::CreateGrelhasTable() {
    if (m_grelhas) return true;
    m_grelhas = NewTable(DocumentsSql("Grelhas.SelectArtigosGrelhas"), QStringLiteral("ARTIGOS_GRELHAS"));
    m_freeGrelhas = m_grelhas;
    return m_grelhas;
}

bool TGrelhas::CreateProdutosTable() {
    if (m_produtos) return true;
    m_produtos = NewTable(DocumentsSql("Grelhas.SelectArtigos"), QStringLiteral("ARTIGOS"));
    m_freeProdutos = m_produtos;
    return m_produtos;
}

bool TGrelhas::CreateStocksTable() {
    if (m_stocks) return true;
    m_stocks = NewTable(DocumentsSql("Grelhas.SelectStockArmazens"), QStringLiteral("STOCK_ARMAZENS"));
    m_freeStocks = m_stocks;
    return m_stocks;
}

bool TGrelhas::CreateTipoGrelhasTable() {
    if (m_tipoGrelhas) return true;
    m_tipoGrelhas =
        NewTable(DocumentsSql("Grelhas.SelectTabGrelhasLinhas"), QStringLiteral("TAB_GRELHAS_LINHAS"));
    m_freeTipoGrelhas = m_tipoGrelhas;
    return m_tipoGrelhas;
}

// ---- withdrawing

bool TGrelhas::PodeAlterar(const QString& AArtigo, const QVariant& hor, const QVariant& ver) {
    int contador = 0;
    // The count is read in a transaction of its own, apart from m_updateTr. DelGrelha leaves both
    // measures null and DelMedida fills in the one being withdrawn; a count other than 0 blocks
    // the change with a warning.
    try {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::StoredProc sp(tr, QStringLiteral("ARTIGO_GRELHA_TEM_MOVIMENTOS"));
        sp.setParam(QStringLiteral("ARTIGO"), AArtigo);
        sp.setParam(QStringLiteral("MEDIDA_HOR"), hor);
        sp.setParam(QStringLiteral("MEDIDA_VER"), ver);
        sp.execute();
        contador = sp.output(QStringLiteral("CONTADOR")).toInt();
        tr.commit();
    } catch (const std::exception& e) {
        // Without the count the grid may have movements: nothing is withdrawn.
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    if (contador != 0) {
        ReportWarning(kMovimentos);
        return false;
    }
    return true;
}

// Runs the procedure in m_updateTr when there is one, else in a local transaction. The commit
// therefore also ends the shared transaction, along with any other work pending in it. Success
// means RESULTADO came back as exactly 1; the commit happens either way.
bool TGrelhas::Anular(const QString& procedure, const QVariantMap& params) {
    try {
        db::Transaction own(m_dm.WorkDatabase());
        db::Transaction& tr = m_updateTr ? *m_updateTr : own;
        db::StoredProc sp(tr, procedure);
        for (auto it = params.cbegin(); it != params.cend(); ++it) sp.setParam(it.key(), it.value());
        sp.execute();
        const bool done = sp.output(QStringLiteral("RESULTADO")).toInt() == 1;
        tr.commit();
        return done;
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TGrelhas::DelGrelha(const QString& AArtigo) {
    if (!PodeAlterar(AArtigo, QVariant(), QVariant())) return false;
    return Anular(QStringLiteral("ANULAR_GRELHA"), {{QStringLiteral("ARTIGO"), AArtigo}});
}

bool TGrelhas::DelMedida(TGrelhasTipoMedida ATipoMedida, const QString& AArtigo, const QString& AMedida) {
    // Just the measure being withdrawn is filled in: a colour goes in the horizontal one, a size
    // in the vertical one, and the other stays null.
    const QVariant hor = ATipoMedida == tmCor ? QVariant(AMedida) : QVariant();
    const QVariant ver = ATipoMedida == tmTamanho ? QVariant(AMedida) : QVariant();
    if (!PodeAlterar(AArtigo, hor, ver)) return false;
    // tmAmbas names no single measure, so there is nothing to pass as TIPO_MEDIDA and the
    // procedure is not called.
    if (ATipoMedida == tmAmbas) return false;
    return Anular(
        QStringLiteral("ANULAR_GRELHA_MEDIDA"),
        {{QStringLiteral("ARTIGO"), AArtigo},
         {QStringLiteral("MEDIDA"), AMedida},
         {QStringLiteral("TIPO_MEDIDA"), ATipoMedida == tmCor ? QStringLiteral("H") : QStringLiteral("V")}});
}

// ---- the cells

QString TGrelhas::SizeField(int i) const {
    // The name carries the position in m_tamanhos, not the size text. Build and SaveData rely on
    // that index to pair a column with its size, so m_tamanhos must not be reordered while the
    // cells are loaded.
    return QStringLiteral("T_%1").arg(i);
}

// Counts the colour, name and total columns too: a grid with two sizes has 5 columns.
int TGrelhas::ColCount() const {
    return m_cells->active() ? m_cells->fieldCount() : 0;
}

int TGrelhas::RowCount() const {
    return m_cells->active() ? m_cells->recordCount() : 0;
}

int TGrelhas::TotalGeral() const {
    if (!m_cells->active()) return 0;
    const int total = m_cells->fieldIndex(kTotal);
    int sum = 0;
    for (int r = 0; r < m_cells->recordCount(); ++r) sum += WholeNumber(m_cells->rowValue(r, total));
    return sum;
}

// The first signal goes out while the old columns still exist and the second once they are gone,
// so listeners can let go of the fields in between. Build sends the pair in the same order.
void TGrelhas::Clear() {
    emit clearing();
    m_cells->close();
    m_cells->clearFields();
    m_tamanhos.clear();
    emit loaded();
}

void TGrelhas::SelectTables(const QString& AProduto, int ALinha, int AArmazem) {
    // A negative warehouse means no stock is wanted, so the stock table is left alone; 0 still
    // counts as a warehouse.
    if (AArmazem >= 0) {
        if (auto* fib = qobject_cast<FibDataSet*>(m_stocks.data())) {
            fib->close();
            Narrow(*fib, QStringLiteral("PA"),
                   QStringLiteral("ARTIGO_ID=:PA_ARTIGO AND ARMAZEM_ID=:PA_ARMAZEM AND IS_REFERENCIA=1"),
                   {{QStringLiteral("PA_ARTIGO"), AProduto}, {QStringLiteral("PA_ARMAZEM"), AArmazem}});
        } else {
            // A memory table has no SQL condition to set, so it is filtered by its own columns
            // instead, and the flag tells GiveTablesBack to clear that filter.
            m_stocks->setFilter(
                fieldsEqual(QStringLiteral("Ref2Prod;Armazem"), QVariantList{AProduto, AArmazem}));
            m_stocks->setFiltered(true);
            m_filterStocks = true;
        }
        m_stocks->open();
        m_closeStocks = true;
    }
    if (auto* fib = qobject_cast<FibDataSet*>(m_grelhas.data())) {
        fib->close();
        // Line -1 stands for the product's own grid, where withdrawn rows are left out; any other
        // number picks the rows of that one line. The two conditions have different names, so
        // GiveTablesBack switches off both without knowing which was used.
        if (ALinha == -1)
            Narrow(*fib, QStringLiteral("P"), QStringLiteral("CODIGO=:P_CODIGO AND (ANULADO=0)"),
                   {{QStringLiteral("P_CODIGO"), AProduto}});
        else
            Narrow(*fib, QStringLiteral("PL"), QStringLiteral("CODIGO=:PL_CODIGO AND LINHA=:PL_LINHA"),
                   {{QStringLiteral("PL_CODIGO"), AProduto}, {QStringLiteral("PL_LINHA"), ALinha}});
    } else {
        m_grelhas->setFilter(
            ALinha == -1 ? fieldsEqual(QStringLiteral("CODIGO"), AProduto)
                         : fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{AProduto, ALinha}));
        m_grelhas->setFiltered(true);
        m_filterGrelhas = true;
    }
}

// Closes only what the load opened, as the m_close flags record, but SwitchOff also closes a
// Firebird table that carries one of the load's conditions. Tables may be null here.
void TGrelhas::GiveTablesBack() {
    if (m_tipoGrelhas && m_closeTipoGrelhas) m_tipoGrelhas->close();
    if (m_grelhas) {
        if (m_closeGrelhas) m_grelhas->close();
        // A memory table the load filtered is given back whole, open or not.
        if (m_filterGrelhas) m_grelhas->clearFilter();
        SwitchOff(m_grelhas, QStringLiteral("PL"));
        SwitchOff(m_grelhas, QStringLiteral("P"));
    }
    if (m_produtos && m_closeProdutos) m_produtos->close();
    if (m_stocks) {
        if (m_closeStocks) m_stocks->close();
        if (m_filterStocks) m_stocks->clearFilter();
        SwitchOff(m_stocks, QStringLiteral("PA"));
    }
    // With the flags down, a second call no longer closes or unfilters a table the caller has
    // since opened or filtered. Load depends on this, as it calls the method at its start and
    // again when it finds no grid.
    m_closeGrelhas = m_closeTipoGrelhas = m_closeProdutos = m_closeStocks = false;
    m_filterGrelhas = m_filterStocks = false;
}

QString TGrelhas::NomeCor(const QString& cor) {
    if (!m_produtos || !m_tipoGrelhas) return {};
    // The colour list is read from the current product row, so m_produtos must still stand on the
    // product being loaded.
    const QString lista = Text(m_produtos, QStringLiteral("GRELHAS_MEDIDA_HOR"));
    if (lista.isEmpty()) return {};
    if (!m_tipoGrelhas->active()) {
        // Opened on first need and remembered, so that a table the caller already had open is not
        // closed afterwards.
        m_tipoGrelhas->open();
        m_closeTipoGrelhas = true;
    }
    return m_tipoGrelhas
        ->lookup(QStringLiteral("CODIGO;MEDIDA"), QVariantList{lista, cor}, QStringLiteral("DESIGNACAO"))
        .toString();
}

QVariant TGrelhas::StockOf(const QString& referencia) {
    // The null returned here leaves the cell empty, which differs from 0: without a warehouse the
    // stock is unknown, while a reference missing from an open stock table has a stock of 0.
    if (m_armazem < 0 || !m_stocks || !m_stocks->active()) return {};
    const QVariant stock = m_stocks->lookup(QStringLiteral("CODIGO"), referencia, QStringLiteral("STOCK"));
    return stock.isNull() ? QVariant(0) : QVariant(WholeNumber(stock));
}

void TGrelhas::Load(const QString& AProduto, int ALinha, int AArmazem, bool AReadOnly) {
    // The product and measure tables must have been bound or created beforehand; without either,
    // the call returns and the earlier cells stay as they were. The grid and stock tables are
    // created on demand.
    if (!m_produtos || !m_tipoGrelhas) return;
    if (!CreateGrelhasTable() || !CreateStocksTable()) return;
    GiveTablesBack();
    m_armazem = AArmazem;
    m_readOnly = AReadOnly;
    m_temGrelhas = false;
    // The product table is not searched: it must already stand on AProduto, compared without
    // regard to case, and have TEM_GRELHAS at 1. Anything else counts as a product without a grid.
    const bool temGrelhas =
        m_produtos->active() && !m_produtos->isEmpty() &&
        Text(m_produtos, QStringLiteral("CODIGO")).compare(AProduto, Qt::CaseInsensitive) == 0 &&
        FieldOf(m_produtos, QStringLiteral("TEM_GRELHAS")) &&
        m_produtos->value(QStringLiteral("TEM_GRELHAS")).toInt() == 1;
    if (temGrelhas) {
        try {
            SelectTables(AProduto, ALinha, AArmazem);
            // Noted between SelectTables and open: a Firebird table has just been closed there and
            // gets closed again later, while a memory table that was already open stays open.
            m_closeGrelhas = !m_grelhas->active();
            m_grelhas->open();
            m_grelhas->first();
            m_temGrelhas = !m_grelhas->isEmpty();
            if (m_temGrelhas) Build();
        } catch (const std::exception& e) {
            ReportError(QString::fromUtf8(e.what()));
            m_temGrelhas = false;
        }
    }
    // Covers a product without a grid, an empty one and a failed load alike: the cells are emptied
    // and the tables returned. After a successful load they stay narrowed until the next Load or
    // the destructor.
    if (!m_temGrelhas) {
        Clear();
        GiveTablesBack();
    }
}

void TGrelhas::Build() {
    // The sizes first, in the order the rows bring them; a colour missing a size keeps
    // that cell empty.
    struct Cell {
        QString cor;
        QString ver;
        QVariant value;
    };
    // The rows are gathered before any column is made, since the set of sizes is known only after
    // the last one. Rows (A,S,2), (A,M,3), (B,S,1) give T_0 for S and T_1 for M: colour A holds 2
    // and 3 with total 5, colour B holds 1 and an empty cell with total 1.
    QVector<Cell> cells;
    QStringList cores;
    m_tamanhos.clear();
    DataSet& g = *m_grelhas;
    const bool temQtd = Has(&g, QStringLiteral("QTD"));
    const Bookmark at = g.bookmark();
    for (g.first(); !g.eof(); g.next()) {
        Cell c{Text(&g, QStringLiteral("HOR")), Text(&g, QStringLiteral("VER")), {}};
        if (!cores.contains(c.cor)) cores << c.cor;
        if (!m_tamanhos.contains(c.ver)) m_tamanhos << c.ver;
        // The table decides what a cell means: a QTD column gives the quantity, with null as 0,
        // and without that column the cell shows the stock of the reference.
        c.value = temQtd ? QVariant(WholeNumber(g.value(QStringLiteral("QTD"))))
                         : StockOf(Text(&g, QStringLiteral("REFERENCIA")));
        cells << c;
    }
    if (at && g.bookmarkValid(at)) g.gotoBookmark(at);

    // While this is set the change handler keeps still, so filling a row does not recompute the
    // total for every cell; RecalcTotal runs once per colour instead.
    m_building = true;
    emit clearing();
    m_cells->close();
    m_cells->clearFields();
    // An earlier load may have left the cells read-only, which has to be lifted before they are
    // filled; m_readOnly is applied again once the rows are in.
    m_cells->setReadOnly(false);
    m_cells->addField(kCor, FieldType::String, 20);
    m_cells->addField(kNome, FieldType::String, 60);
    for (int i = 0; i < m_tamanhos.size(); ++i) {
        Field& f = m_cells->addField(SizeField(i), FieldType::Integer);
        f.setDisplayLabel(m_tamanhos[i]);
        f.setDisplayFormat(QStringLiteral("#0"));
    }
    Field& total = m_cells->addField(kTotal, FieldType::Integer);
    total.setDisplayFormat(QStringLiteral("#0"));
    // Keeps the total right when a cell is edited. Writing Total does not call this again, because
    // the name "Total" does not begin with "T_".
    m_cells->onFieldChange = [this](Field& f) {
        if (!m_building && f.name().startsWith(QLatin1String("T_"))) RecalcTotal(f.dataSet());
    };
    m_cells->open();
    for (const QString& cor : cores) {
        m_cells->append();
        m_cells->setValue(kCor, cor);
        m_cells->setValue(kNome, NomeCor(cor));
        // Two rows with the same colour and size share one cell, and the later one wins.
        for (const Cell& c : cells)
            if (c.cor == cor)
                m_cells->setValue(SizeField(static_cast<int>(m_tamanhos.indexOf(c.ver))), c.value);
        RecalcTotal(*m_cells);
        m_cells->post();
    }
    m_cells->first();
    m_cells->setReadOnly(m_readOnly);
    m_building = false;
    emit loaded();
}

// Adds the size columns of the current row, an empty cell counting as 0. The row must be open for
// editing, as the sum is written into it and posting is left to the caller.
void TGrelhas::RecalcTotal(DataSet& ds) {
    int sum = 0;
    for (int i = 0; i < m_tamanhos.size(); ++i) sum += WholeNumber(ds.value(SizeField(i)));
    ds.setValue(kTotal, sum);
}

bool TGrelhas::SaveData(const QString& AArtigo, bool ADelFirst, DataSet* ADataSet, int ARef2Linha,
                        int AArmazem, int AVendedor) {
    if (!ADataSet) return false;
    // Clears the filter on every way out, the early return and the exception included, so the
    // caller's data set does not stay limited to one article and line.
    struct Unfilter {
        DataSet* ds;
        ~Unfilter() { ds->clearFilter(); }
    } unfilter{ADataSet};
    // Settles an edit still open in the cells before the loop below reads the rows by number.
    if (m_cells->active()) m_cells->checkBrowseMode();
    try {
        // The filter limits both the deletion and the later locate to this article and line, so
        // other lines with the same references are not touched.
        ADataSet->setFilter(fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{AArtigo, ARef2Linha}));
        ADataSet->setFiltered(true);
        ADataSet->open();
        ADataSet->first();
        if (ADelFirst)
            while (!ADataSet->isEmpty()) {
                ADataSet->first();
                ADataSet->deleteRecord();
            }
        // With no cells loaded, the rows deleted above are the whole result, and that counts as
        // success.
        if (!m_cells->active()) return true;
        int contador = 0;
        for (int r = 0; r < m_cells->recordCount(); ++r) {
            const QString cor = m_cells->rowValue(r, m_cells->fieldIndex(kCor)).toString();
            for (int i = 0; i < m_tamanhos.size(); ++i) {
                const QVariant qtd = m_cells->rowValue(r, m_cells->fieldIndex(SizeField(i)));
                // An empty cell is a combination the product does not have, so it gets no row. A
                // cell holding 0 is stored.
                if (qtd.isNull()) continue;
                // Article, colour and size are joined without a separator: "100", "AZ" and "M"
                // give "100AZM". PrepararReferenciaGrelha builds the same text, and the locate
                // below finds existing rows only while the two agree.
                const QString referencia = AArtigo + cor + m_tamanhos[i];
                if (!ADelFirst && ADataSet->locate(QStringLiteral("REFERENCIA"), referencia)) {
                    ADataSet->edit();
                } else {
                    ADataSet->append();
                    ADataSet->setValue(QStringLiteral("CODIGO"), AArtigo);
                    ADataSet->setValue(QStringLiteral("REFERENCIA"), referencia);
                    ADataSet->setValue(QStringLiteral("HOR"), cor);
                    ADataSet->setValue(QStringLiteral("VER"), m_tamanhos[i]);
                    ++contador;
                }
                SetIf(ADataSet, QStringLiteral("LINHA"), ARef2Linha);
                SetIf(ADataSet, QStringLiteral("ORDEM"), contador);
                SetIf(ADataSet, QStringLiteral("ARMAZEM_ID"), AArmazem);
                SetIf(ADataSet, QStringLiteral("VENDEDOR_ID"), AVendedor);
                ADataSet->setValue(QStringLiteral("QTD"), qtd.toInt());
                ADataSet->post();
            }
        }
        return true;
    } catch (const std::exception& e) {
        // Drops the row that failed; rows posted before it stay in the data set.
        if (ADataSet->isEditing()) ADataSet->cancel();
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

// ---------------------------------------------------------------- document routines

bool LoadGrelhasArtigoLinha(TDocumento& ADocumento, const QString& AArtigo, int ALinha,
                            const QVariant& AArmazem, const QVariant& AVendedor) {
    // Adds one row for each reference of the article, with quantity 0, to the document's grid
    // table, which must already be open. ConverterRefsEmGrelhas passes line -1 to mark them as
    // pending.
    MemTable* g = ADocumento.TblMemDocGrelhas();
    if (!g || !g->active()) return false;
    FibDataSet* q = ADocumento.TmpQuery();
    int added = 0;
    // The document's shared work query is reused, so whatever it had open is lost; callers must
    // not be walking it.
    q->close();
    q->setSelectSql(DocumentsSql("Grelhas.SelectGrelhasDoArtigo"));
    q->setParam(QStringLiteral("CODIGO"), AArtigo);
    try {
        q->open();
        for (q->first(); !q->eof(); q->next()) {
            g->append();
            g->setValue(QStringLiteral("CODIGO"), AArtigo);
            for (const char* f : {"HOR", "VER", "REFERENCIA", "ORDEM"})
                g->setValue(QString::fromLatin1(f), q->value(QString::fromLatin1(f)));
            g->setValue(QStringLiteral("QTD"), 0.0);
            g->setValue(QStringLiteral("LINHA"), ALinha);
            SetIf(g, QStringLiteral("ARMAZEM_ID"), AArmazem);
            SetIf(g, QStringLiteral("VENDEDOR_ID"), AVendedor);
            g->post();
            ++added;
        }
    } catch (const std::exception& e) {
        if (g->isEditing()) g->cancel();
        q->close();
        ReportError(QString::fromUtf8(e.what()));
        // Rows posted before the failure are kept, so true means at least one row was added, not
        // that the grid is complete.
        return added > 0;
    }
    q->close();
    return added > 0;
}

void OptimizarGrelhasDoc(bool AVertical, MemTable* AGrelhas, MemTable* ACopia) {
    if (!AGrelhas || !ACopia || !AGrelhas->active()) return;
    // Each group is one line together with either one size or one colour, as AVertical decides.
    const QString medida = AVertical ? QStringLiteral("VER") : QStringLiteral("HOR");
    ControlsDisabled offGrelhas(*AGrelhas);
    ControlsDisabled offCopia(*ACopia);
    ACopia->open();
    AGrelhas->checkBrowseMode();

    // The groups of one line and one measure whose quantities add up to 0, found first
    // so that the rows are deleted away from the cursor being walked.
    std::map<std::pair<int, QString>, double> sums;
    std::vector<std::pair<int, QString>> order;
    const int linha = AGrelhas->fieldIndex(QStringLiteral("LINHA"));
    const int med = AGrelhas->fieldIndex(medida);
    const int qtd = AGrelhas->fieldIndex(QStringLiteral("QTD"));
    const bool wasFiltered = AGrelhas->filtered();
    // The sums must cover all the rows: under a filter, a group could seem to add up to 0 because
    // some of its quantities are hidden. The filter state is put back right after the loop.
    AGrelhas->setFiltered(false);
    for (int r = 0; r < AGrelhas->recordCount(); ++r) {
        const std::pair<int, QString> key{AGrelhas->rowValue(r, linha).toInt(),
                                          AGrelhas->rowValue(r, med).toString()};
        auto [it, inserted] = sums.try_emplace(key, 0.0);
        if (inserted) order.push_back(key);
        it->second += AGrelhas->rowValue(r, qtd).toDouble();
    }
    AGrelhas->setFiltered(wasFiltered);

    const Bookmark at = AGrelhas->bookmark();
    for (const auto& key : order) {
        // Quantities 5 and -5 cancel out, so both rows go, as do rows that all hold 0. A group
        // with 5 and 0 keeps both its rows.
        if (sums[key] != 0) continue;
        ACopia->setFilter(
            fieldsEqual(medida + QStringLiteral(";LINHA"), QVariantList{key.second, key.first}));
        ACopia->setFiltered(true);
        ACopia->first();
        // The filter shows just this group, so deleting the first row until the set is empty
        // removes exactly that group.
        while (!ACopia->isEmpty()) {
            ACopia->first();
            ACopia->deleteRecord();
        }
    }
    ACopia->clearFilter();
    if (at && AGrelhas->bookmarkValid(at)) AGrelhas->gotoBookmark(at);
}

namespace {

// The new grid line of one article: its data from the article, its rows and quantity.
void NovaLinhaGrelha(TDocumento& doc, MemTable& linhas, MemTable& copia, const QString& artigo,
                     bool pesoVolume) {
    // The line is filled between this append and the post at the end. If anything throws on the
    // way, ConverterRefsEmGrelhas cancels the open line.
    linhas.append();
    doc.InitTblMemDocLinhas();
    SetIf(&linhas, QStringLiteral("Tem_Grelhas"), true);
    SetIf(&linhas, QStringLiteral("REF_ARTIGO"), artigo);
    linhas.setValue(QStringLiteral("Codigo"), artigo);
    // An article that cannot be located still gets its line, with just its code, the defaults and
    // the quantity.
    if (doc.LocateArtigo(artigo, false)) {
        DataSet* a = doc.TblArtigos();
        SetIf(&linhas, QStringLiteral("Descricao"), a->value(QStringLiteral("NOME")));
        if (Has(a, QStringLiteral("PRECO_CUSTO")))
            SetIf(&linhas, QStringLiteral("Custo_Un"), a->value(QStringLiteral("PRECO_CUSTO")));
        if (pesoVolume) {
            if (Has(a, QStringLiteral("Peso")))
                SetIf(&linhas, QStringLiteral("PESO_UN"), a->value(QStringLiteral("Peso")));
            if (Has(a, QStringLiteral("Volume")))
                SetIf(&linhas, QStringLiteral("VOLUME_UN"), a->value(QStringLiteral("Volume")));
        }
        doc.SetExtraInfo();
        doc.UpdateQtdFactor(&linhas);
        doc.SetPrecoLinha(0);
        // Sales and purchases have separate VAT columns, and the entity type picks which one is
        // read, both from the article and from the settings.
        const bool venda = doc.TipoEntidade() == teCliente;
        const QString ivaCol = venda ? QStringLiteral("IVA_VENDA_ID") : QStringLiteral("IVA_COMPRA_ID");
        QVariant iva = Has(a, ivaCol) ? a->value(ivaCol) : QVariant();
        MemTable* ivas = doc.TblMemDocIvas();
        // The article's VAT is used only if the document's own VAT table knows it. Otherwise the
        // default comes from the general settings table, or through the data module if that table
        // or its column is absent.
        const bool conhecida = !iva.isNull() && ivas && ivas->active() &&
                               !ivas->lookup(QStringLiteral("ID"), iva, QStringLiteral("ID")).isNull();
        if (!conhecida)
            iva = doc.TblCfgGeral() && Has(doc.TblCfgGeral(), ivaCol)
                      ? doc.TblCfgGeral()->value(ivaCol)
                      : doc.DataModule().GetTabGeralField(ivaCol);
        SetIf(&linhas, QStringLiteral("Iva"), iva);
        if (Has(a, QStringLiteral("UNIDADE_ID")))
            SetIf(&linhas, QStringLiteral("Un"), a->value(QStringLiteral("UNIDADE_ID")));
        // Lines copied from another document keep pointing at the origin's line.
        if (!doc.REF_DOCUMENTO.isNull()) {
            const int origem =
                doc.IsArtigoInDoc(TTipoDocumento(doc.REF_DOCUMENTO.toInt()), doc.REF_NUMERO, doc.REF_ANO,
                                  doc.REF_TIPO_DOC, doc.REF_SERIE, artigo, artigo);
            // A negative result means the article is not in the origin document; 0 is taken as a
            // valid line.
            if (origem >= 0) {
                SetIf(&linhas, QStringLiteral("REF_DOCUMENTO"), doc.REF_DOCUMENTO);
                SetIf(&linhas, QStringLiteral("REF_ANO"), doc.REF_ANO);
                SetIf(&linhas, QStringLiteral("REF_NUMERO"), doc.REF_NUMERO);
                SetIf(&linhas, QStringLiteral("REF_TIPO_DOC"), doc.REF_TIPO_DOC);
                SetIf(&linhas, QStringLiteral("REF_SERIE"), doc.REF_SERIE);
                SetIf(&linhas, QStringLiteral("REF_DOC_LINHA"), origem);
            }
        }
    }
    const int linha = linhas.value(QStringLiteral("Linha")).toInt();
    double soma = 0;
    copia.setFilter(fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{artigo, -1}));
    copia.setFiltered(true);
    // Giving a row its real line number takes it out of the filter on -1, so the set shrinks until
    // the loop ends. This needs linha to be different from -1.
    while (!copia.isEmpty()) {
        copia.first();
        soma += copia.value(QStringLiteral("QTD")).toDouble();
        copia.edit();
        copia.setValue(QStringLiteral("LINHA"), linha);
        copia.post();
    }
    copia.clearFilter();
    // The pending rows' quantities make up the line's: references with 2 and 3 give one line of 5.
    // It is set before the calculation, which works on the line as it stands.
    linhas.setValue(QStringLiteral("Qtd"), soma);
    doc.CalcularDocLinhaChanges(&linhas);
    linhas.post();
}

} // namespace

bool ConverterRefsEmGrelhas(TDocumento& ADocumento) {
    MemTable* linhas = ADocumento.TblMemDocLinhas();
    MemTable* g = ADocumento.TblMemDocGrelhas();
    MemTable* copia = ADocumento.TblMemDocTempGrelhas();
    if (!linhas || !g || !copia) return false;
    ADocumento.BeginWorking();
    // Pairs BeginWorking with EndWorking on every exit. It is declared before the ControlsDisabled
    // guard, so it is destroyed after it: the controls come back first, then the work ends.
    struct End {
        TDocumento& d;
        ~End() { d.EndWorking(); }
    } end{ADocumento};
    ControlsDisabled off(*linhas);
    if (!linhas->active()) linhas->open();
    if (!g->active()) g->open();
    copia->open();
    linhas->checkBrowseMode();
    const bool pesoVolume =
        Has(linhas, QStringLiteral("PESO_UN")) && Has(linhas, QStringLiteral("VOLUME_UN"));

    // The reference lines go into the pending rows (LINHA -1) of their article.
    linhas->first();
    while (!linhas->eof()) {
        if (!Has(linhas, QStringLiteral("IS_REFERENCIA")) ||
            !linhas->value(QStringLiteral("IS_REFERENCIA")).toBool()) {
            linhas->next();
            continue;
        }
        const QString referencia = Text(linhas, QStringLiteral("Codigo"));
        const QString artigo = Text(linhas, QStringLiteral("REF_ARTIGO"));
        const Bookmark at = linhas->bookmark();
        // The first reference of an article brings in its whole grid as pending rows; later
        // references of the same article find those rows and just add to them.
        if (!copia->locate(QStringLiteral("CODIGO;LINHA"), QVariantList{artigo, -1}))
            LoadGrelhasArtigoLinha(ADocumento, artigo, -1, linhas->value(QStringLiteral("Armazem")),
                                   linhas->value(QStringLiteral("Vendedor")));
        linhas->gotoBookmark(at);
        // Rows loaded into the grid table are looked up through copia, so the two must show the
        // same data. A reference that is not in its article's grid stays behind as an ordinary
        // line.
        if (!copia->locate(QStringLiteral("REFERENCIA;LINHA"), QVariantList{referencia, -1})) {
            linhas->next();
            continue;
        }
        copia->edit();
        const double qtd =
            copia->value(QStringLiteral("QTD")).toDouble() + linhas->value(QStringLiteral("Qtd")).toDouble();
        copia->setValue(QStringLiteral("QTD"), qtd);
        // The counted difference must follow the new quantity: 5 counted against a stock of 7
        // gives -2.
        if (Has(copia, QStringLiteral("QTD_APURADA")) && Has(copia, QStringLiteral("QTD_STOCK")))
            copia->setValue(QStringLiteral("QTD_APURADA"),
                            qtd - copia->value(QStringLiteral("QTD_STOCK")).toDouble());
        copia->post();
        linhas->deleteRecord(); // the cursor moves on to the next line
    }

    // One grid line per article with pending rows; each article is met once.
    bool ok = true;
    QSet<QString> feitos;
    // Searches again from the top each round, because NovaLinhaGrelha changes the pending rows and
    // the filter. Remembering the articles already handled guarantees an end even if one keeps
    // pending rows.
    for (;;) {
        QString artigo;
        const int codigo = copia->fieldIndex(QStringLiteral("CODIGO"));
        const int linha = copia->fieldIndex(QStringLiteral("LINHA"));
        for (int r = 0; r < copia->recordCount() && artigo.isEmpty(); ++r)
            if (copia->rowValue(r, linha).toInt() == -1 &&
                !feitos.contains(copia->rowValue(r, codigo).toString()))
                artigo = copia->rowValue(r, codigo).toString();
        if (artigo.isEmpty()) break;
        feitos.insert(artigo);
        try {
            NovaLinhaGrelha(ADocumento, *linhas, *copia, artigo, pesoVolume);
        } catch (const std::exception& e) {
            if (linhas->isEditing()) linhas->cancel();
            copia->clearFilter();
            ReportError(QString::fromUtf8(e.what()));
            ok = false;
            break;
        }
    }
    // What could not become a line leaves no pending rows behind.
    copia->setFilter(fieldsEqual(QStringLiteral("LINHA"), -1));
    copia->setFiltered(true);
    while (!copia->isEmpty()) {
        copia->first();
        copia->deleteRecord();
    }
    copia->clearFilter();
    return ok;
}

void PrepararReferenciaGrelha(TMyDM& dm, DataSet& AGrelhas, const QString& ACodigo, const QString& AHor,
                              const QString& AVer, const QString& AOperador) {
    // Without an ANULADO column there is nothing to bring back, so a row is always appended, with
    // no check for an existing one. The row is left open for editing: the caller fills in the rest
    // and posts it.
    const bool anulaveis = Has(&AGrelhas, QStringLiteral("ANULADO"));
    if (anulaveis && AGrelhas.locate(QStringLiteral("CODIGO;HOR;VER"), QVariantList{ACodigo, AHor, AVer})) {
        AGrelhas.edit();
        // A combination withdrawn earlier is brought back in its old row, with the withdrawal date
        // emptied here and ANULADO set to 0 below, instead of a second row being added.
        SetIf(&AGrelhas, QStringLiteral("DATA_ANULADO"), QVariant());
    } else {
        AGrelhas.append();
        AGrelhas.setValue(QStringLiteral("CODIGO"), ACodigo);
        AGrelhas.setValue(QStringLiteral("HOR"), AHor);
        AGrelhas.setValue(QStringLiteral("VER"), AVer);
    }
    AGrelhas.setValue(QStringLiteral("REFERENCIA"), ACodigo + AHor + AVer);
    SetIf(&AGrelhas, QStringLiteral("ANULADO"), 0);
    if (!AOperador.isEmpty()) SetIf(&AGrelhas, QStringLiteral("OPERADOR"), AOperador);
    const int barcode = dm.GetTabGeralField(QStringLiteral("BARCODE_GRELHAS")).toInt();
    const QString coluna = barcode == 1   ? QStringLiteral("CODIGO_BARRAS1")
                           : barcode == 2 ? QStringLiteral("CODIGO_BARRAS2")
                                          : QString();
    // Just an empty barcode is filled, so a row brought back keeps the code it had. A setting
    // other than 1 or 2 names no column, and no code is generated.
    if (!coluna.isEmpty() && Has(&AGrelhas, coluna) && Text(&AGrelhas, coluna).isEmpty())
        AGrelhas.setValue(coluna, GerarCodigoBarrasArtigo(dm.WorkDatabase(), dm.Filial()));
}

void GerarGrelhasArtigo(TMyDM& dm, const QString& ACodigo, FibDataSet* AArtigos, FibDataSet* AGrelhas,
                        db::Transaction* ATransaction, int ALinha, const QVariant& AArmazem,
                        const QVariant& AVendedor) {
    if (!AArtigos || !AGrelhas || !ATransaction) return;
    const QString cond = QStringLiteral("C");
    const QVariantMap params{{QStringLiteral("C_CODIGO"), ACodigo}};
    // An article table already standing on this code is used as it is, and stays open afterwards
    // unless it carries condition C. Otherwise it is narrowed to the article, and an unknown code
    // ends the call before the grid table is touched.
    if (!AArtigos->active() || AArtigos->isEmpty() || Text(AArtigos, QStringLiteral("CODIGO")) != ACodigo) {
        AArtigos->close();
        Narrow(*AArtigos, cond, QStringLiteral("(CODIGO=:C_CODIGO)"), params);
        AArtigos->open();
        if (AArtigos->isEmpty()) {
            SwitchOff(AArtigos, cond);
            return;
        }
    }
    const QString listaHor = Text(AArtigos, QStringLiteral("GRELHAS_MEDIDA_HOR"));
    const QString listaVer = Text(AArtigos, QStringLiteral("GRELHAS_MEDIDA_VER"));
    auto medidas = [&](const QString& lista) {
        QStringList out;
        try {
            db::Query q(*ATransaction, DocumentsSql("Grelhas.SelectMedidasDaGrelha"));
            q.setParam(QStringLiteral("CODIGO"), lista);
            q.execute();
            while (q.next()) out << q.value(0).toString();
        } catch (const std::exception&) {
            // A list that cannot be read gives no measures.
        }
        return out;
    };
    // If either list comes back empty, the nested loops below have nothing to combine and no
    // reference is written.
    const QStringList cores = medidas(listaHor);
    const QStringList tamanhos = medidas(listaVer);

    AGrelhas->close();
    // With autocommit off, the references stand or fall together: if the fourth fails, the
    // rollback below also undoes the first three.
    AGrelhas->setAutoCommit(false);
    // Narrowed by code alone, so this condition does not hide withdrawn rows and
    // PrepararReferenciaGrelha can find them and bring them back.
    Narrow(*AGrelhas, cond, QStringLiteral("(CODIGO=:C_CODIGO)"), params);
    try {
        AGrelhas->open();
        int ordem = 0;
        // Two colours and three sizes give six references, with ORDEM from 0 to 5 and the sizes of
        // the first colour ahead of the second's.
        for (const QString& cor : cores)
            for (const QString& tamanho : tamanhos) {
                PrepararReferenciaGrelha(dm, *AGrelhas, ACodigo, cor, tamanho);
                if (Has(AGrelhas, QStringLiteral("STOCK")))
                    AGrelhas->setValue(QStringLiteral("STOCK"), 0);
                else
                    SetIf(AGrelhas, QStringLiteral("QTD"), 0);
                SetIf(AGrelhas, QStringLiteral("LINHA"), ALinha);
                SetIf(AGrelhas, QStringLiteral("ORDEM"), ordem++);
                SetIf(AGrelhas, QStringLiteral("ARMAZEM_ID"), AArmazem);
                SetIf(AGrelhas, QStringLiteral("VENDEDOR_ID"), AVendedor);
                AGrelhas->post();
            }
        if (AGrelhas->updateTransaction().isActive()) AGrelhas->updateTransaction().commit();
    } catch (const std::exception& e) {
        if (AGrelhas->isEditing()) AGrelhas->cancel();
        if (AGrelhas->updateTransaction().isActive()) AGrelhas->updateTransaction().rollback();
        ReportError(QString::fromUtf8(e.what()));
    }
    // Reached after success and failure alike. Switching off C closes the grid table, so a caller
    // that wants to show the new references has to open it again.
    SwitchOff(AArtigos, cond);
    SwitchOff(AGrelhas, cond);
    AGrelhas->setAutoCommit(true);
}
