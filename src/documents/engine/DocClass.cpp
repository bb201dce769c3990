/*
 * Runs the working state of one document: header, lines, VAT rows and the detail rows for grids,
 * serial numbers and lots. The caller binds its tables through the SetTbl... methods, which hook
 * post events and create the memory tables and lookups that depend on them. NovoDocumento then
 * clears that state and appends a fresh header, the Init methods supply default values, and the
 * Calcular methods hand the bound tables plus a configuration to shared calculation functions.
 * Statements run on lazily created work objects that follow the header's transactions, and
 * failures end up in SQLError and SQLErrorText. BeginWorking and EndWorking bracket bulk changes
 * and must be paired.
 */
#include "documents/engine/DocClass.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocFields.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>

using namespace kv;
using namespace kv::docfields;

namespace {

// The memory tables of the detail rows carry these indexes when their fields exist
// (other document kinds bind detail tables of their own).
void AddIndexes(MemTable& t, const QStringList& indexes) {
    // Each entry is a field list joined by semicolons, and it also serves as the index name. For
    // "LINHA;ORDEM" both LINHA and ORDEM must exist; if either is absent the index is skipped
    // without an error, which is why an index is selected afterwards through SetIndexIfKnown.
    for (const QString& ix : indexes) {
        bool all = true;
        for (const QString& f : ix.split(QLatin1Char(';')))
            if (!t.findField(f)) all = false;
        if (all) t.addIndex(ix, ix);
    }
}

// Selecting goes through the list of existing names because AddIndexes may have skipped this one.
// The table then keeps whatever order it had.
void SetIndexIfKnown(MemTable& t, const QString& name) {
    if (t.indexNames().contains(name, Qt::CaseInsensitive)) t.setIndexName(name);
}

// One column list for every warehouse stock lookup, so they all expose the same fields. The SA
// prefix has to match the table alias in StockSelect.
const QString kStockColumns = QStringLiteral(
    "SA.ID, SA.CODIGO, SA.ARMAZEM_ID, SA.IS_NUMSERIE, SA.IS_REFERENCIA, SA.IS_LOTE, SA.LOCALIZACAO, "
    "SA.PRECO_CUSTO, SA.STOCK, SA.UE_NUMERO, SA.UE_TIPO, SA.UE_SERIE, SA.UE_DATA, SA.UE_VALOR, SA.UE_QTD, "
    "SA.UE_VEND, SA.UE_ENT, SA.UE_ARMZ, SA.US_NUMERO, SA.US_TIPO, SA.US_SERIE, SA.US_DATA, SA.US_VALOR, "
    "SA.US_QTD, SA.US_ENT, SA.US_VEND, SA.US_ARMZ, SA.TE_QTD, SA.TE_VALOR, SA.TS_QTD, SA.TS_VALOR, "
    "SA.QTD_RESERVADA, SA.QTD_ENC_CLI, SA.QTD_ENC_FOR, SA.QTD_ENC_OBRA, SA.QTD_DISPONIVEL, SA.QTD_PREVISTA, "
    "SA.PE_NUMERO, SA.PE_TIPO, SA.PE_SERIE, SA.PE_DATA, SA.PE_QTD, SA.PE_VALOR, SA.PE_ENT, SA.PE_ARMZ, "
    "SA.PE_VEND, SA.PS_NUMERO, SA.PS_TIPO, SA.PS_SERIE, SA.PS_DATA, SA.PS_QTD, SA.PS_VALOR, SA.PS_ENT, "
    "SA.PS_ARMZ, SA.PS_VEND, SA.OPERADOR, SA.ARTIGO_ID, SA.LASTCHANGE, SA.ESTADO_ID");

// The condition is inserted as it stands, so it must be constant SQL text written against alias
// SA, with values supplied as parameters such as :CODIGO.
QString StockSelect(const QString& where) {
    return QStringLiteral("SELECT ") + kStockColumns + QStringLiteral(" FROM STOCK_ARMAZENS SA WHERE ") +
           where;
}

// Named conditions of a lookup, all switched off, in place of those it had.
void ReplaceConditions(FibDataSet& ds, const QList<std::pair<QString, QString>>& conditions) {
    // The loop walks a copy of the list, since removeCondition changes the list being iterated.
    for (const auto& c : QVector<FibDataSet::Condition>(ds.conditions())) ds.removeCondition(c.name);
    // The false leaves each condition off. A search such as SearchBy or LocateArtigoLotes switches
    // on what it needs, then applies the conditions.
    for (const auto& [name, text] : conditions) ds.setCondition(name, text, false);
}

} // namespace

// Three kinds of origin share one statement for their lines. An origin outside the listed ones
// gives a null string, so a caller has to test the result before running it.
QString SqlLinhasOrigem(TTipoDocumento origem) {
    switch (origem) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return DocumentsSql("DocClass.SelectDocumentosLinhas");
    case tdOrcamentos:
        return DocumentsSql("DocClass.SelectOrcamentosLinhas");
    case tdEncomendas:
        return DocumentsSql("DocClass.SelectEncomendasLinhas");
    case tdMedicoes:
        return DocumentsSql("DocClass.SelectMedicoesLinhas");
    default:
        return {};
    }
}

// Builds a mask with one forced zero per decimal: 2 gives "#,##0.00" and 3 gives "#,##0.000". Zero
// or a negative count gives a null string, not "#,##0".
QString DocDisplayFormat(int decimais) {
    if (decimais <= 0) return {};
    return QStringLiteral("#,##0.") + QString(decimais, QLatin1Char('0'));
}

// ---------------------------------------------------------------- life

TDocumento::TDocumento(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    fFilial = dm.Filial();
    // The work objects are built on the company's database and transactions, so they have to go
    // when the company closes, even if the document itself lives on.
    connect(&dm, &TMyDM::companyClosing, this, &TDocumento::DropCompanyObjects);
}

// The hooks hold lambdas that capture this document, so they are taken off every bound table
// first. A table may well live longer than the document.
TDocumento::~TDocumento() {
    for (Hook* h : {&m_masterHook, &m_linhasHook, &m_ivasHook, &m_grelhasHook, &m_numSeriesHook, &m_lotesHook,
                    &m_custosHook})
        HookPostEvents(*h, nullptr);
    // Tables that outlive the document must not call into it.
    RemoveLineHandlers();
    // Covers a document destroyed between BeginWorking and EndWorking: without this its tables
    // would keep their controls disabled. Entries whose table is already gone are skipped.
    for (auto& ds : m_workingDisabled)
        if (ds) ds->enableControls();
    fWorkSP.reset();
    fUpdateQuery.reset();
}

// Releases what was created on the company's connection. Bound tables and memory tables are left
// alone. The work queries and the payment conditions come back on their next use, while the stock
// and lot lookups are created again by the SetTblDoc... setters.
void TDocumento::DropCompanyObjects() {
    fWorkSP.reset();
    fUpdateQuery.reset();
    fCondicoesPagamento.reset();
    for (auto* slot : {&fSelectQuery, &fTmpQuery, &fStockQuery, &fTblTabGrelhasLinhas, &fTblStocksGrelhas,
                       &fTblStocksNumSeries, &fTblArtigosLotes, &fTblStocksLotes}) {
        // Deleting a null pointer does nothing, so slots that were never filled need no test.
        delete slot->data();
        *slot = nullptr;
    }
}

// Created at the first call and kept until DropCompanyObjects. A reference obtained here must not
// be held past the closing of the company.
TCondicoesPagamento& TDocumento::CondicoesPagamento() {
    if (!fCondicoesPagamento)
        fCondicoesPagamento = std::make_unique<TCondicoesPagamento>(m_dm.WorkDatabase());
    return *fCondicoesPagamento;
}

// Moves one hook from its old table to the new one; a null table just unhooks. Each hook stores
// the handler handles of a single table, so the old handlers have to be removed before the
// structure is reset or the handles would be lost.
void TDocumento::HookPostEvents(Hook& hook, DataSet* ds) {
    if (hook.ds) {
        hook.ds->beforePost.remove(hook.beforePost);
        hook.ds->onPostError.remove(hook.postError);
    }
    hook = Hook{};
    if (!ds) return;
    hook.ds = ds;
    // Clearing the error before each post means that after a post SQLError speaks of that post and
    // not of an earlier one.
    hook.beforePost = ds->beforePost.add([this](DataSet&) {
        SQLError = false;
        SQLErrorText.clear();
    });
    hook.postError = ds->onPostError.add([this](DataSet&, const std::exception& e) { NoteError(e); });
}

// Common end point for failed posts and failed statements. A database error keeps the server
// message and is also recorded in the session; another exception leaves just its text.
void TDocumento::NoteError(const std::exception& e) {
    SQLError = true;
    if (auto* db = dynamic_cast<const db::DbError*>(&e)) {
        SQLErrorText = db->message();
        m_dm.RecordFIBError(*db);
    } else {
        SQLErrorText = QString::fromUtf8(e.what());
    }
}

// Runs a piece of work with the error state cleared first. A database error is noted and thrown
// on, so callers of methods built on this must expect the exception. Other exception types pass
// through without touching SQLError. The result type is that of the callable.
template <typename F> auto TDocumento::RunStatement(F&& f) -> decltype(f()) {
    SQLError = false;
    SQLErrorText.clear();
    try {
        return f();
    } catch (const db::DbError& e) {
        NoteError(e);
        throw;
    }
}

// ---------------------------------------------------------------- work objects

FibDataSet* TDocumento::WorkQuery(QPointer<FibDataSet>& slot) {
    // Created on first use and then reused. With a header bound, the query reads in the header's
    // own read transaction and so sees the same data as the header; otherwise it uses the
    // session's work transaction. The slot becomes null by itself if the dataset is destroyed
    // elsewhere.
    if (!slot) {
        if (fTblDocMaster)
            slot = NewFIBDataSet(this, fTblDocMaster->database(), &fTblDocMaster->readTransaction());
        else
            slot = NewFIBDataSet(this, m_dm.WorkDatabase(), &m_dm.WorkReadTransaction());
    }
    return slot;
}

// Select, temporary and stock queries are separate objects so that one can stay open while another
// runs. Two uses of the same one cannot overlap, because each use replaces its SQL.
FibDataSet* TDocumento::SelectQuery() {
    return WorkQuery(fSelectQuery);
}

FibDataSet* TDocumento::TmpQuery() {
    return WorkQuery(fTmpQuery);
}

FibDataSet* TDocumento::StockQuery() {
    return WorkQuery(fStockQuery);
}

// Writes join the header's update transaction when there is one, so they are committed or rolled
// back together with the header.
db::Transaction& TDocumento::MasterUpdateTransaction() {
    return fTblDocMaster ? fTblDocMaster->updateTransaction() : m_dm.WorkUpdateTransaction();
}

// The transaction is compared on each call because a header may have been bound, or have changed
// its transaction, since the query was created. The object is kept and just pointed at the current
// one.
db::Query& TDocumento::UpdateQuery() {
    db::Transaction& tr = MasterUpdateTransaction();
    if (!fUpdateQuery)
        fUpdateQuery = std::make_unique<db::Query>(tr);
    else if (fUpdateQuery->transaction() != &tr)
        fUpdateQuery->setTransaction(tr);
    return *fUpdateQuery;
}

// Holds a single procedure at a time and rebuilds it when the name or the transaction differs.
// Asking for another name destroys the previous object, so a reference from an earlier call must
// not be used after that. Names are compared without regard to case, where a non-zero result means
// they differ.
db::StoredProc& TDocumento::WorkSP(const QString& name) {
    db::Transaction& tr = MasterUpdateTransaction();
    if (!fWorkSP || fWorkSP->query().transaction() != &tr ||
        fWorkSP->info().name.compare(name, Qt::CaseInsensitive))
        fWorkSP = std::make_unique<db::StoredProc>(tr, name);
    return *fWorkSP;
}

// Makes a read-only dataset owned by the document. It takes the transactions of the article table
// if that is bound at this moment, so the order of the setters matters: a lookup created before
// SetTblArtigos is made without them.
FibDataSet* TDocumento::NewLookup(const QString& selectSql) {
    db::Transaction* read = fTblArtigos ? &fTblArtigos->readTransaction() : nullptr;
    db::Transaction* update = fTblArtigos ? &fTblArtigos->updateTransaction() : nullptr;
    FibDataSet* ds = NewFIBDataSet(this, m_dm.WorkDatabase(), read, update);
    ds->setSelectSql(selectSql);
    ds->setReadOnly(true);
    return ds;
}

// ---------------------------------------------------------------- properties

void TDocumento::SetTipoDoc(const QString& value) {
    DataSet* t = fTblTipoDoc;
    if (!t) return;
    // The type table is opened on demand. If opening fails the method returns quietly and the
    // previous type, with all values derived from it, stays in force.
    if (!t->active()) {
        try {
            t->open();
        } catch (const std::exception&) {
            return;
        }
    }
    // An empty code clears just the code. The entity type and the stock and account deltas keep
    // the values of the last type.
    if (value.isEmpty()) {
        fTipoDoc.clear();
        return;
    }
    if (value == fTipoDoc) return;
    // An unknown code falls back to the first type in the table, and nothing changes if the table
    // is empty. Asking for "XX" where the first record is "FA" leaves the document on "FA", so a
    // caller should read the type back instead of assuming its own value was taken.
    if (!t->locate(QStringLiteral("CODIGO"), value)) {
        if (t->isEmpty()) return;
        t->first();
    }
    // The code is read from the record found, not from the argument, which keeps it in step with
    // the three values copied below from the same record.
    fTipoDoc = ValueOf(t, QStringLiteral("CODIGO")).toString();
    fTipoEntidade = static_cast<TTipoEntidade>(ValueOf(t, QStringLiteral("DESTINO")).toInt());
    fDoc_StkDelta = ValueOf(t, QStringLiteral("TIPO_STK")).toInt();
    fDoc_CCDelta = ValueOf(t, QStringLiteral("TIPO_CC"));
}

// The type and series tables are reopened even when the branch is unchanged, so setting the same
// value again serves as a reload. SetSerie works the same way.
void TDocumento::SetFilial(const QString& value) {
    if (value != fFilial) fFilial = value;
    OpenTipoDoc_Series();
}

void TDocumento::SetSerie(const QString& value) {
    if (value != fSerie) fSerie = value;
    OpenTipoDoc_Series();
}

double TDocumento::Cambio() const {
    return DocCambio(fTblDocMaster);
}

// Takes a snapshot of values that would otherwise be worked out again for every line of a load.
// The old snapshot is dropped first and the new one is stored at the very end, so no reader sees
// it half filled. Calling with false ends its validity, which is needed once the type, rate or
// entity may change.
void TDocumento::FixarConstantesDaCarga(bool AFixar) {
    fConstantesCarga.reset();
    if (!AFixar) return;
    TConstantesCarga c;
    c.QDecimais = Doc_QDecimais();
    c.PDecimais = Doc_PDecimais();
    c.Cambio = Cambio();
    c.EstadoLocked = IsDocEstadoLocked();
    c.EntidadeIsentaIva = IsEntidadeIsentaIva();
    c.IvaVendaGeral = CfgGeralValue(QStringLiteral("IVA_VENDA_ID"));
    c.IvaCompraGeral = CfgGeralValue(QStringLiteral("IVA_COMPRA_ID"));
    fConstantesCarga = c;
}

void TDocumento::SetCambio(double value) {
    DocSetCambio(fTblDocMaster, value);
}

// Gives a null variant when the type table is closed or empty. Callers depend on that: null turns
// into false, into 0, or into the default of two decimals.
QVariant TDocumento::TipoDocValue(const QString& column) const {
    DataSet* t = fTblTipoDoc;
    return IsOpen(t) && !t->isEmpty() ? ValueOf(t, column) : QVariant();
}

// A column in the open settings table wins, even if its value is null. The session's value is used
// when the table is closed or has no such column.
QVariant TDocumento::CfgGeralValue(const QString& column) const {
    DataSet* t = fTblCfgGeral;
    if (IsOpen(t))
        if (Field* f = FieldOf(t, column)) return f->value();
    return m_dm.GetTabGeralField(column, false);
}

// Just a null means the default of 2. A stored 0 is a valid setting and remains 0.
static int Decimais(const QVariant& v) {
    return v.isNull() ? 2 : v.toInt();
}

int TDocumento::Doc_TDecimais() const {
    return Decimais(TipoDocValue(QStringLiteral("DECIMAIS_TOTAIS")));
}

int TDocumento::Doc_PDecimais() const {
    return Decimais(TipoDocValue(QStringLiteral("DECIMAIS_PRECO")));
}

int TDocumento::Doc_QDecimais() const {
    return Decimais(TipoDocValue(QStringLiteral("DECIMAIS_QTD")));
}

// ---------------------------------------------------------------- binding

void TDocumento::SetTblDocMaster(FibDataSet* t) {
    fTblDocMaster = t;
    HookPostEvents(m_masterHook, t);
    if (!t) return;
    // The work objects follow the master's database and transactions.
    fWorkSP.reset();
    // These were built on the transactions of the previous header. UpdateQuery and WorkSP create
    // them again when next called.
    fUpdateQuery.reset();
    // WorkQuery fills the slots again on the new header's connection. Pointers obtained earlier
    // from SelectQuery, TmpQuery or StockQuery are dead after this.
    for (auto* slot : {&fSelectQuery, &fTmpQuery, &fStockQuery}) {
        delete slot->data();
        *slot = nullptr;
    }
}

void TDocumento::SetTblDocLinhas(DataSet* t) {
    fTblDocLinhas = t;
    HookPostEvents(m_linhasHook, t);
}

void TDocumento::SetTblDocIvas(DataSet* t) {
    fTblDocIvas = t;
    HookPostEvents(m_ivasHook, t);
}

void TDocumento::SetTblDocGrelhas(DataSet* t) {
    fTblDocGrelhas = t;
    HookPostEvents(m_grelhasHook, t);
    if (!t) return;
    // The memory table takes its structure from the stored table, so the stored one has to be
    // assigned before this call.
    CreateTblMemDocGrelhas();
    // Both lookups are created once and survive a change of the stored table, as they depend on
    // the article and not on the document's rows.
    if (!fTblTabGrelhasLinhas) {
        fTblTabGrelhasLinhas = NewLookup(DocumentsSql("DocClass.SelectTabGrelhasLinhas"));
        fTblTabGrelhasLinhas->setRefreshSql(DocumentsSql("DocClass.RefreshTabGrelhasLinhas"));
    }
    if (!fTblStocksGrelhas)
        fTblStocksGrelhas = NewLookup(StockSelect(QStringLiteral("(SA.ARTIGO_ID=:CODIGO)")));
}

void TDocumento::SetTblDocNumSeries(DataSet* t) {
    // Null and the table already bound are both ignored, so unlike the other setters this one
    // cannot be used to unbind. Anything past this point is a real change of table.
    if (!t || t == fTblDocNumSeries) return;
    fTblDocNumSeries = t;
    HookPostEvents(m_numSeriesHook, t);
    CreateTblMemDocNumSeries();
    delete fTblStocksNumSeries.data();
    // Limits the stock rows of the article to those flagged as serial numbers.
    fTblStocksNumSeries =
        NewLookup(StockSelect(QStringLiteral("(SA.ARTIGO_ID=:CODIGO) AND (SA.IS_NUMSERIE=1)")));
}

void TDocumento::SetTblDocLotes(DataSet* t) {
    fTblDocLotes = t;
    HookPostEvents(m_lotesHook, t);
    if (!t) return;
    CreateTblMemDocLotes();
    delete fTblArtigosLotes.data();
    fTblArtigosLotes = NewLookup(DocumentsSql("DocClass.SelectArtigosLotes"));
    // ARTIGO is meant to be combined with one of the other two: it takes the article in :ARTIGO,
    // while :CODIGO carries the lot typed. LocateArtigoLotes switches them on in pairs.
    ReplaceConditions(*fTblArtigosLotes,
                      {{QStringLiteral("ARTIGO"), QStringLiteral("AL.CODIGO=:ARTIGO")},
                       {QStringLiteral("LOTE"), QStringLiteral("(AL.LOTE=:CODIGO)")},
                       {QStringLiteral("LOTE_ORIGEM"), QStringLiteral("(AL.LOTE_ORIGEM=:CODIGO)")}});
    delete fTblStocksLotes.data();
    // Takes stock rows that belong to a lot alone; rows that also carry a grid reference or a
    // serial number are left out.
    fTblStocksLotes = NewLookup(
        StockSelect(QStringLiteral("(SA.ARTIGO_ID=:CODIGO AND SA.IS_LOTE=1 AND SA.IS_REFERENCIA=0 AND "
                                   "SA.IS_NUMSERIE=0)")));
}

void TDocumento::SetTblDocCustos(DataSet* t) {
    fTblDocCustos = t;
    HookPostEvents(m_custosHook, t);
}

void TDocumento::SetTblMemDocIvas(MemTable* t) {
    if (t == fTblMemDocIvas) return;
    // The second table is attached to the old one, so it is removed before the new one is bound.
    // Binding null therefore leaves neither.
    delete fTblMemDocTempIvas.data();
    fTblMemDocTempIvas = nullptr;
    fTblMemDocIvas = t;
    if (!t) return;
    // The table is closed before another is attached to it; FillTblMemDocIvas opens it again.
    t->close();
    // The attached table has its own current row and index, so VAT rows can be searched through it
    // without moving the row of the main table.
    auto* temp = new MemTable(this);
    temp->attachTo(t);
    AddIndexes(*temp, {QStringLiteral("ID"), QStringLiteral("INCLUIDO"), QStringLiteral("TAXA")});
    SetIndexIfKnown(*temp, QStringLiteral("ID"));
    fTblMemDocTempIvas = temp;
}

void TDocumento::SetTblArtigos(FibDataSet* t) {
    fTblArtigos = t;
    if (!t) return;
    // Apart from ID, every condition compares with the same parameter :CODIGO. That lets SearchBy
    // try one column after another by changing which condition is on.
    ReplaceConditions(
        *t, {{QStringLiteral("ID"), QStringLiteral("A.ID=:ID")},
             {QStringLiteral("CODIGO"), QStringLiteral("A.CODIGO=:CODIGO")},
             {QStringLiteral("CODIGO_ALTERNATIVO"), QStringLiteral("(A.CODIGO_ALTERNATIVO=:CODIGO)")},
             {QStringLiteral("CODIGO_BARRAS1"), QStringLiteral("(A.CODIGO_BARRAS1=:CODIGO)")},
             {QStringLiteral("CODIGO_BARRAS2"), QStringLiteral("(A.CODIGO_BARRAS2=:CODIGO)")}});
}

void TDocumento::SetTblArtigosGrelhas(FibDataSet* t) {
    fTblArtigosGrelhas = t;
    if (!t) return;
    ReplaceConditions(*t,
                      {{QStringLiteral("ID"), QStringLiteral("AG.ID=:ID")},
                       {QStringLiteral("CODIGO"), QStringLiteral("AG.CODIGO=:CODIGO")},
                       {QStringLiteral("REFERENCIA"), QStringLiteral("(AG.REFERENCIA=:CODIGO)")},
                       {QStringLiteral("CODIGO_BARRAS1"), QStringLiteral("(AG.CODIGO_BARRAS1=:CODIGO)")},
                       {QStringLiteral("CODIGO_BARRAS2"), QStringLiteral("(AG.CODIGO_BARRAS2=:CODIGO)")},
                       {QStringLiteral("CODIGO_BARRAS3"), QStringLiteral("(AG.CODIGO_BARRAS3=:CODIGO)")}});
}

void TDocumento::SetTblArtigosNumSeries(FibDataSet* t) {
    fTblArtigosNumSeries = t;
    if (!t) return;
    // Here the article goes in :ARTIGO, because :CODIGO is taken by the serial number being looked
    // for.
    ReplaceConditions(*t,
                      {{QStringLiteral("ID"), QStringLiteral("ANS.ID=:ID")},
                       {QStringLiteral("CODIGO"), QStringLiteral("ANS.CODIGO=:ARTIGO")},
                       {QStringLiteral("NUMSERIE"), QStringLiteral("(ANS.NUMSERIE=:CODIGO)")},
                       {QStringLiteral("NUMSERIE_ORIGEM"), QStringLiteral("(ANS.NUMSERIE_ORIGEM=:CODIGO)")}});
}

// ---------------------------------------------------------------- memory detail tables

namespace {

// A memory table with the structure of the stored one, and a copy attached to it.
MemTable* NewDetailTable(QObject* owner, DataSet* stored, QPointer<MemTable>& temp) {
    // A database dataset that was never opened has no fields yet. They are prepared here, since
    // createFieldsFrom would otherwise have nothing to copy.
    if (auto* fib = qobject_cast<FibDataSet*>(stored); fib && fib->fieldCount() == 0) fib->prepareFields();
    auto* t = new MemTable(owner);
    t->createFieldsFrom(*stored);
    // The caller gets the main table as the result and the attached one through temp. Both belong
    // to owner and are destroyed with it.
    auto* view = new MemTable(owner);
    view->attachTo(t);
    temp = view;
    return t;
}

} // namespace

void TDocumento::CreateTblMemDocGrelhas() {
    // Runs to the end once: an existing memory table is kept as it is, even when another stored
    // table is bound later, and without a stored table there is no structure to copy. The serial
    // number and lot versions follow the same rule.
    if (fTblMemDocGrelhas || !fTblDocGrelhas) return;
    MemTable* t = NewDetailTable(this, fTblDocGrelhas, fTblMemDocTempGrelhas);
    AddIndexes(*t, {"REFERENCIA", "CODIGO", "LINHA", "ORDEM", "REFERENCIA;LINHA", "CODIGO;LINHA",
                    "LINHA;ORDEM", "LINHA;HOR", "LINHA;VER"});
    // The main table is ordered by line and then by position within the line, while the attached
    // one is ordered by code and line for finding the rows of one document line.
    SetIndexIfKnown(*t, QStringLiteral("LINHA;ORDEM"));
    AddIndexes(*fTblMemDocTempGrelhas, {QStringLiteral("CODIGO;LINHA")});
    SetIndexIfKnown(*fTblMemDocTempGrelhas, QStringLiteral("CODIGO;LINHA"));
    fTblMemDocGrelhas = t;
}

void TDocumento::CreateTblMemDocNumSeries() {
    if (fTblMemDocNumSeries || !fTblDocNumSeries) return;
    MemTable* t = NewDetailTable(this, fTblDocNumSeries, fTblMemDocTempNumSeries);
    AddIndexes(*t, {"NUMSERIE", "CODIGO", "LINHA", "NUMSERIE;LINHA", "CODIGO;LINHA", "CODIGO;NUMSERIE",
                    "NUMSERIE_ORIGEM"});
    // Serial numbers are ordered by article code and number in both tables, unlike grids and lots,
    // whose main table starts with the line.
    SetIndexIfKnown(*t, QStringLiteral("CODIGO;NUMSERIE"));
    AddIndexes(*fTblMemDocTempNumSeries, {"NUMSERIE", "CODIGO", "LINHA", "CODIGO;LINHA", "CODIGO;NUMSERIE"});
    SetIndexIfKnown(*fTblMemDocTempNumSeries, QStringLiteral("CODIGO;NUMSERIE"));
    fTblMemDocNumSeries = t;
}

void TDocumento::CreateTblMemDocLotes() {
    if (fTblMemDocLotes || !fTblDocLotes) return;
    MemTable* t = NewDetailTable(this, fTblDocLotes, fTblMemDocTempLotes);
    AddIndexes(*t, {"LOTE", "CODIGO", "LINHA", "LOTE;LINHA", "CODIGO;LINHA", "LINHA;LOTE"});
    SetIndexIfKnown(*t, QStringLiteral("LINHA;LOTE"));
    AddIndexes(*fTblMemDocTempLotes, {QStringLiteral("CODIGO;LINHA")});
    SetIndexIfKnown(*fTblMemDocTempLotes, QStringLiteral("CODIGO;LINHA"));
    fTblMemDocLotes = t;
}

// ---------------------------------------------------------------- operations of other engines
// Each keeps the neutral answer until its engine fills it in.

void TDocumento::SetDocFieldFormats() {
    // Quantities, prices and totals each follow their own number of decimals, taken from the
    // document type. NovoDocumento calls this after placing the type table on its record; after a
    // change of type it has to run again.
    DataSet* l = fTblMemDocLinhas;
    SetFieldFormat(FieldOf(l, QStringLiteral("Qtd")), Doc_QDecimais());
    SetFieldFormat(FieldOf(l, QStringLiteral("Preco")), Doc_PDecimais());
    const int t = Doc_TDecimais();
    for (const char* f :
         {"Total", "VDesco", "VDescoFinal", "VIva", "VIncidencia", "Custo_Total", "Lucro_Valor"})
        SetFieldFormat(FieldOf(l, QString::fromLatin1(f)), t);
    // A unit cost is a price; a profit percentage has the two decimals of a rate.
    SetFieldFormat(FieldOf(l, QStringLiteral("Custo_Un")), Doc_PDecimais());
    SetFieldFormat(FieldOf(l, QStringLiteral("Lucro_Per")), 2);
    for (const char* f : {"TOTAL", "LINHAS", "T_CUSTO", "T_IVA", "T_LIQUIDO", "T_ILIQUIDO", "T_DESCONTO",
                          "T_DESCONTO_FINAL", "T_LUCRO", "T_IRS", "T_RETENCAO"})
        SetFieldFormat(FieldOf(fTblDocMaster, QString::fromLatin1(f)), t);
}

bool TDocumento::GetIsModified() {
    return fIsModified;
}

// Any delta other than 0 counts, whether it adds to stock or takes from it.
bool TDocumento::CheckTIPO_STK() {
    return fDoc_StkDelta != 0;
}

// Reads the stock direction of another type from the database without moving the document's own
// type table. An unknown type gives 0, the same as a type that does not move stock.
int TDocumento::GetDocTipoStk(const QString& ATipoDoc) {
    return RunStatement([&] {
        FibDataSet* q = TmpQuery();
        q->close();
        q->setSelectSql(DocumentsSql("DocClass.SelectTipoStock"));
        q->setParam(QStringLiteral("TIPO_DOC"), ATipoDoc);
        q->open();
        const int r = q->isEmpty() ? 0 : q->value(0).toInt();
        // The query is shared through TmpQuery, so it is closed before leaving, with the value
        // already copied.
        q->close();
        return r;
    });
}

bool TDocumento::IsConvertDocGrelhas() {
    return TipoDocValue(QStringLiteral("DOC_CRG")).toBool();
}

bool TDocumento::IsOptimizaDocGrelhasHor() {
    return TipoDocValue(QStringLiteral("DOC_OMH")).toBool();
}

bool TDocumento::IsOptimizaDocGrelhasVer() {
    return TipoDocValue(QStringLiteral("DOC_OMV")).toBool();
}

void TDocumento::SetFieldFormat(Field* AField, int ADecimais) {
    SetFieldDecimals(AField, ADecimais);
}

// ---------------------------------------------------------------- new document

bool TDocumento::NovoDocumento(bool ALimpar) {
    FibDataSet* master = fTblDocMaster;
    MemTable* linhas = fTblMemDocLinhas;
    if (!master || !linhas || !fTblTipoDoc) return false;
    try {
        // A header still being edited is abandoned first. Unsaved changes are lost, so the caller
        // must have asked about them before.
        master->cancel();
        fIsDocLoading = false;
        fLoadIncompleto = false;
        if (ALimpar) {
            LimparTblMemDocLinhas();
            LimparTblMemCustosLinhas();
        }
        // The origin reference is cleared here too because LimparTblMemDocLinhas does so just when
        // it is called and the line table is open. Without this, a document started with ALimpar
        // false would keep the reference of the previous one.
        REF_DOCUMENTO = QVariant();
        REF_ANO = 0;
        REF_NUMERO = 0;
        REF_TIPO_DOC.clear();
        REF_SERIE.clear();

        if (!fTblTipoDoc->active()) fTblTipoDoc->open();
        // Settings of the type may have been changed since it was read. The refresh comes before
        // the locate, and both come before anything that asks TipoDocValue for a value.
        fTblTipoDoc->refresh();
        if (!fTipoDoc.isEmpty()) fTblTipoDoc->locate(QStringLiteral("CODIGO"), fTipoDoc);
        if (IsOpen(fTblCfgGeral)) fTblCfgGeral->refresh();

        // The VAT rows have to be loaded before a line is appended, as InitTblMemDocLinhas looks
        // up the rate of the new line among them.
        FillTblMemDocIvas();
        SetDocFieldFormats();
        fTipoEntidade = static_cast<TTipoEntidade>(TipoDocValue(QStringLiteral("DESTINO")).toInt());

        // The previous customer or supplier and the work site are dropped before the append, since
        // InitTblDocMaster copies both into the new header.
        SetEntidade(QVariant());
        SetObra(QVariant());
        // A failure in this inner block is noted and shown to the user, but it does not leave the
        // method: the steps below still run and decide the result.
        try {
            BeginWorking();
            // The destructor calls EndWorking on every way out, including an exception from open
            // or append, so the counter cannot stay raised.
            struct End {
                TDocumento* d;
                ~End() { d->EndWorking(); }
            } end{this};
            if (!master->active()) master->open();
            master->append();
        } catch (const std::exception& e) {
            NoteError(e);
            kv::ReportError(QStringLiteral("Ocorreu um erro ao inicializar um novo documento!"));
        }

        fTotaisDoc.Clear();

        linhas->setReadOnly(false);
        if (!linhas->active()) linhas->open();
        // A first blank line is offered when the type demands neither a delivery note nor an order
        // as its source. In those two cases the lines are expected to come from the source
        // document, so none is added.
        if (linhas->isEmpty() && !TipoDocValue(QStringLiteral("OBRIGA_GUIA_REMESSA")).toBool() &&
            !TipoDocValue(QStringLiteral("OBRIGA_ENCOMENDA")).toBool()) {
            linhas->append();
            return true;
        }
        // Reached when lines were kept from before or when no blank line may be added; the totals
        // cleared above are then worked out from the rows present.
        CalcularDocLinhas(false);
        return true;
    } catch (const std::exception& e) {
        NoteError(e);
        return false;
    }
}

// ---------------------------------------------------------------- memory detail rows of one line

void TDocumento::EliminarMemRows(MemTable* table, int ALinha) {
    // Deletes all rows of one document line by filtering on LINHA. The table's own filter is kept
    // aside and put back on both exits, with its on or off state, so a caller in the middle of a
    // filtered view finds it unchanged. The current row is not restored.
    if (!IsOpen(table) || table->isEmpty()) return;
    const RowFilter before = table->filter();
    const bool wasFiltered = table->filtered();
    // A row being edited is settled before the filter changes what is visible.
    table->checkBrowseMode();
    table->setFilter(fieldsEqual(QStringLiteral("LINHA"), ALinha));
    table->setFiltered(true);
    try {
        // With the filter on, each deletion shrinks the visible set, so the loop ends when no row
        // with this line number remains. Rows of other lines are never visible here.
        table->first();
        while (!table->isEmpty()) table->deleteRecord();
    } catch (...) {
        table->setFilter(before);
        table->setFiltered(wasFiltered);
        throw;
    }
    table->setFilter(before);
    table->setFiltered(wasFiltered);
}

void TDocumento::EliminarMemDocGrelhas(int ALinha) {
    EliminarMemRows(fTblMemDocGrelhas, ALinha);
}
void TDocumento::EliminarMemDocNumSeries(int ALinha) {
    EliminarMemRows(fTblMemDocNumSeries, ALinha);
}
void TDocumento::EliminarMemDocLotes(int ALinha) {
    EliminarMemRows(fTblMemDocLotes, ALinha);
}

// ---------------------------------------------------------------- arithmetic, pricing and loads
// (filled in by their engines)

double TDocumento::GetCustoUn(MemTable* ADataSet) {
    // Base version: it returns the cost already on the current row, and 0 without an open table.
    // The calculation reaches it through the CustoUn callback set in CalcTabelas.
    return IsOpen(ADataSet) ? ValueOf(ADataSet, QStringLiteral("Custo_Un")).toDouble() : 0;
}

// ---------------------------------------------------------------- master and lines

void TDocumento::FilterDocMaster() {
    FibDataSet* master = fTblDocMaster;
    if (!master) return;
    // Reopens the header for the current type and series. Edits in progress are cancelled, and the
    // dataset is closed before its parameters change so that open reads with the new ones.
    RunStatement([&] {
        master->cancel();
        master->close();
        master->setParam(QStringLiteral("TIPO_DOC"), fTipoDoc);
        master->setParam(QStringLiteral("SERIE"), fSerie);
        if (master->hasParam(QStringLiteral("NUMERO"))) {
            // The last number issued: the counter holds the next one.
            const int numerador = ValueOf(IsOpen(fTblTipoDoc_Series) && !fTblTipoDoc_Series->isEmpty()
                                              ? fTblTipoDoc_Series.data()
                                              : nullptr,
                                          QStringLiteral("NUMERADOR"))
                                      .toInt();
            // With a counter of 8 the document opened is number 7. A counter of 1 or 0 would give
            // 0 or -1, so the result is held at 1 at least.
            master->setParam(QStringLiteral("NUMERO"), std::max(1, numerador - 1));
        }
        // Not every header statement has a year or number parameter, so each is set only if the
        // statement declares it.
        if (master->hasParam(QStringLiteral("ANO")))
            master->setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        master->open();
    });
}

void TDocumento::InitTblMemDocLinhas() {
    MemTable* l = fTblMemDocLinhas;
    // Defaults can be written just while a row is being inserted or edited; otherwise the call
    // does nothing.
    if (!l || !l->isEditing()) return;
    DataSet* m = fTblDocMaster;
    // The many assignments below count as working time, so code that checks IsWorking can hold
    // back until the row is complete.
    BeginWorking();
    struct End {
        TDocumento* d;
        ~End() { d->EndWorking(); }
    } end{this};

    SetIf(l, QStringLiteral("Tem_Linhas"), false);
    SetIf(l, QStringLiteral("Parent_Linha"), -1);
    SetIf(l, QStringLiteral("ReadOnly"), false);
    if (Has(m, QStringLiteral("TIPO_STK")))
        SetIf(l, QStringLiteral("tipo_stk"), m->value(QStringLiteral("TIPO_STK")));

    // Customers get the general sales rate; every other kind of entity gets the purchase rate. An
    // exempt entity replaces either with the exempt rate on the next line, so the order of these
    // two steps matters.
    QVariant iva = CfgGeralValue(fTipoEntidade == teCliente ? QStringLiteral("IVA_VENDA_ID")
                                                            : QStringLiteral("IVA_COMPRA_ID"));
    if (IsEntidadeIsentaIva()) iva = CfgGeralValue(QStringLiteral("IVA_ISENTO_ID"));
    SetIf(l, QStringLiteral("Iva"), iva);
    MemTable* ivas = fTblMemDocIvas;
    // Fetching the ID through the ID is a test that the rate is among the loaded rows. An inactive
    // rate is not loaded by FillTblMemDocIvas, and in that case the percentage and the note are
    // left untouched.
    if (IsOpen(ivas) && !iva.isNull() &&
        ivas->lookup(QStringLiteral("ID"), iva, QStringLiteral("ID")).isValid()) {
        const double taxa = ivas->lookup(QStringLiteral("ID"), iva, QStringLiteral("Taxa")).toDouble();
        SetIf(l, QStringLiteral("Taxa_Iva"), taxa);
        // A rate of 0 carries its exemption note.
        if (Has(l, QStringLiteral("iva_obs")) && Has(ivas, QStringLiteral("obs")) && taxa == 0)
            l->setValue(QStringLiteral("iva_obs"),
                        ivas->lookup(QStringLiteral("ID"), iva, QStringLiteral("obs")));
    }

    // Warehouse and salesperson start from the header, so the header must have its values before
    // lines are added. SetArmazemLinhas carries a later change of warehouse to the existing lines.
    if (Has(m, QStringLiteral("ARMAZEM_ID")))
        SetIf(l, QStringLiteral("Armazem"), m->value(QStringLiteral("ARMAZEM_ID")));
    if (Has(m, QStringLiteral("VENDEDOR_ID")))
        SetIf(l, QStringLiteral("Vendedor"), m->value(QStringLiteral("VENDEDOR_ID")));
    SetIf(l, QStringLiteral("DataEntrega"), QDate::currentDate());
    SetIf(l, QStringLiteral("tipo_qtd"), 1);

    // All amounts start at 0.0 instead of null, so that sums over a line not yet filled in have
    // numbers to work with.
    for (const char* f :
         {"Qtd",        "QtdInicial", "QtdStk",      "Preco",      "Preco_Base",    "Desconto_1",
          "Desconto_2", "Desconto_3", "Total",       "Total_Base", "Qtd_A",         "Qtd_B",
          "Qtd_C",      "Qtd_ABC",    "QtdTotal",    "Custo_Un",   "Custo_Total",   "Lucro_Valor",
          "Lucro_Per",  "VIva",       "VIncidencia", "VDesco",     "VDescoFinal",   "Iliquido",
          "EcoValor",   "T_EcoValor", "EcoREEE",     "T_EcoREEE",  "DireitosAutor", "T_DireitosAutor"})
        SetIf(l, QString::fromLatin1(f), 0.0);
    SetIf(l, QStringLiteral("QtdFactor"), 1.0);

    if (Has(m, QStringLiteral("IRS_DEDUZIR")))
        SetIf(l, QStringLiteral("IRS_DEDUZIR"), m->value(QStringLiteral("IRS_DEDUZIR")));

    // This field marks line tables that handle references, series, lots and grids; other document
    // kinds have line tables without them.
    if (Has(l, QStringLiteral("IS_REFERENCIA"))) {
        for (const char* f : {"Tem_Series", "Tem_Lotes", "IS_REFERENCIA", "Tem_Grelhas"})
            SetIf(l, QString::fromLatin1(f), false);
        for (const char* f : {"REF_ARTIGO", "HOR", "VER"}) SetIf(l, QString::fromLatin1(f), QString());
    }
}

void TDocumento::InitTblDocMaster() {
    FibDataSet* m = fTblDocMaster;
    // Fills a header that is being inserted or edited, for example after the append in
    // NovoDocumento. The type table must already be on the right record, since most defaults come
    // from there.
    if (!m || !m->isEditing()) return;
    const QDate today = QDate::currentDate();
    SetIf(m, QStringLiteral("DATA"), today);
    SetIf(m, QStringLiteral("ANO"), today.year());
    SetIf(m, QStringLiteral("MES"), today.month());
    SetIf(m, QStringLiteral("SEMANA"), today.weekNumber());
    // Midnight of today is kept beside the DATA field, as the date this header started with.
    fSavedDocData = QDateTime(today, QTime(0, 0));
    SetIf(m, QStringLiteral("ESTADO"), -1);

    SetNumerador();

    const QVariant preco = TipoDocValue(QStringLiteral("DOC_PRECO"));
    // A type without a default price leaves the field as it is, so a null never overwrites it.
    if (!preco.isNull()) SetIf(m, QStringLiteral("PRECO_VENDA"), preco);

    SetIf(m, QStringLiteral("SERIE"), fSerie);
    SetIf(m, QStringLiteral("FILIAL"), fFilial);
    SetIf(m, QStringLiteral("TIPO_DOC"), TipoDocValue(QStringLiteral("CODIGO")));
    SetIf(m, QStringLiteral("DESTINO"), TipoDocValue(QStringLiteral("DESTINO")));
    SetIf(m, QStringLiteral("TIPO_STK"), TipoDocValue(QStringLiteral("TIPO_STK")));

    SetIf(m, QStringLiteral("OBS1"), TipoDocValue(QStringLiteral("OBS")));
    for (const char* f : {"EXPEDICAO", "LOCAL_CARGA", "LOCAL_DESCARGA"})
        SetIf(m, QString::fromLatin1(f), TipoDocValue(QString::fromLatin1(f)));

    // The clock is read once, so the time and the dispatch timestamp below agree to the
    // millisecond.
    const QDateTime now = QDateTime::currentDateTime();
    SetIf(m, QStringLiteral("HORA"), now.time());
    SetIf(m, QStringLiteral("DATA_HORA_EXPEDICAO"), now);

    SetIf(m, QStringLiteral("MOEDA_ID"), Moeda());
    // A new master takes the currency's rate of today.
    SetIf(m, QStringLiteral("CAMBIO"), m_dm.GetCambio(Moeda()).value_or(1.0));
    SetIf(m, QStringLiteral("ENTIDADE_ID"), fEntidade);
    SetIf(m, QStringLiteral("OBRA_ID"), fObra);

    // The program's warehouse wins over the type's.
    const QVariant armazem =
        m_dm.Armazem.isNull() ? TipoDocValue(QStringLiteral("ARMAZEM_ID")) : m_dm.Armazem;
    SetIf(m, QStringLiteral("ARMAZEM_ID"), armazem);

    // Carriage charges have their own VAT rate, and an exempt entity gets the exempt one for them
    // as well, in line with the rule for the lines.
    if (Has(m, QStringLiteral("PORTES"))) {
        m->setValue(QStringLiteral("PORTES"), 0.0);
        SetIf(m, QStringLiteral("IVA_PORTES_ID"),
              CfgGeralValue(IsEntidadeIsentaIva() ? QStringLiteral("IVA_ISENTO_ID")
                                                  : QStringLiteral("IVA_PORTES_ID")));
    }
    for (const char* f : {"COND_PAG_ID", "FORMA_PAG_ID"})
        if (Has(m, QString::fromLatin1(f)))
            m->setValue(QString::fromLatin1(f), CfgGeralValue(QString::fromLatin1(f)));

    // Each total has a twin ending in _BASE, so T_IVA is cleared together with T_IVA_BASE. A total
    // added to this list needs both columns or neither.
    for (const char* f : {"TOTAL", "T_ILIQUIDO", "T_LIQUIDO", "T_IVA", "T_LUCRO", "T_CUSTO", "T_DESCONTO",
                          "T_DESCONTO_FINAL", "T_IRS", "T_RETENCAO"}) {
        SetIf(m, QString::fromLatin1(f), 0.0);
        SetIf(m, QString::fromLatin1(f) + QStringLiteral("_BASE"), 0.0);
    }
    for (const char* f : {"DESCONTO_FINAL", "DESCONTO_FINANCEIRO", "DESCONTO_COMERCIAL"})
        SetIf(m, QString::fromLatin1(f), 0.0);
    SetIf(m, QStringLiteral("LINHAS"), 0);
    if (Has(m, QStringLiteral("T_ECO_VALOR")))
        for (const char* f : {"T_ECO_VALOR", "T_ECO_VALOR_BASE", "T_Eco_REEE", "T_Eco_REEE_BASE",
                              "T_DIREITOS_AUTOR", "T_DIREITOS_AUTOR_BASE"})
            SetIf(m, QString::fromLatin1(f), 0.0);

    if (Has(m, QStringLiteral("MOVIMENTA_PONTOS"))) {
        // Stored as 1 or 0 and not as a boolean.
        m->setValue(QStringLiteral("MOVIMENTA_PONTOS"),
                    TipoDocValue(QStringLiteral("POS_MOVIMENTA_PONTOS")).toBool() ? 1 : 0);
        SetIf(m, QStringLiteral("PONTOS_DELTA"), TipoDocValue(QStringLiteral("POS_PONTOS_DELTA")));
        SetIf(m, QStringLiteral("UM_EURO_PONTOS"), CfgGeralValue(QStringLiteral("POS_UM_EURO_PONTOS")));
    }
}

// Empties a table and leaves it open and writable. The read-only state has to come off first or
// the rows could not be removed, and it is not put back. A closed or missing table is left as it
// is.
void TDocumento::LimparMemTable(MemTable* t) {
    if (!IsOpen(t)) return;
    t->setReadOnly(false);
    t->emptyTable();
    t->close();
    t->open();
}

void TDocumento::LimparTblMemDocLinhas() {
    // Everything below depends on the line table being open. If it is closed, the origin reference
    // and the detail rows are kept too.
    if (!IsOpen(fTblMemDocLinhas)) return;
    REF_DOCUMENTO = QVariant();
    REF_ANO = 0;
    REF_NUMERO = 0;
    REF_TIPO_DOC.clear();
    REF_SERIE.clear();
    // The detail rows point to their lines by LINHA, so they are removed along with the lines;
    // left behind, they would attach themselves to new lines that reuse the same numbers.
    LimparTblMemDocGrelhas();
    LimparTblMemDocNumSeries();
    LimparTblMemDocLotes();
    LimparMemTable(fTblMemDocLinhas);
}

// Keeps the list of rates and sets just the base and the tax amount back to zero.
// FillTblMemDocIvas is the one that reads the rates again.
void TDocumento::LimparTblMemDocIvas() {
    MemTable* t = fTblMemDocIvas;
    if (!IsOpen(t)) return;
    // The attached table is closed while its source is rewritten, and it is not opened again here.
    if (fTblMemDocTempIvas) fTblMemDocTempIvas->close();
    t->checkBrowseMode();
    ControlsDisabled off(*t);
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        SetIf(t, QStringLiteral("Incidencia"), 0.0);
        SetIf(t, QStringLiteral("Valor"), 0.0);
        t->post();
    }
}

void TDocumento::LimparTblMemDocGrelhas() {
    LimparMemTable(fTblMemDocGrelhas);
}

void TDocumento::LimparTblMemDocNumSeries() {
    LimparMemTable(fTblMemDocNumSeries);
}

void TDocumento::LimparTblMemDocLotes() {
    LimparMemTable(fTblMemDocLotes);
}

void TDocumento::LimparTblMemCustosLinhas() {
    LimparMemTable(fTblMemCustosLinhas);
}

// Rebuilds the VAT rows from the database, so any amounts collected in them are lost. It belongs
// at the start of a document or before a full recalculation.
void TDocumento::FillTblMemDocIvas() {
    MemTable* t = fTblMemDocIvas;
    DataSet* ivas = fTblIvas;
    if (!t || !ivas) return;
    if (!t->active()) t->open();
    if (fTblMemDocTempIvas) fTblMemDocTempIvas->close();
    t->emptyTable();
    // Closing and opening makes the dataset run its query again, which picks up rates changed
    // since the last time.
    ivas->close();
    ivas->open();
    // The notes column is looked for once, before the loop, because its presence cannot change
    // from row to row.
    const bool hasObs = Has(ivas, QStringLiteral("OBS"));
    ControlsDisabled off(*t);
    for (ivas->first(); !ivas->eof(); ivas->next()) {
        // Inactive rates are left out, so a lookup by ID on the memory table fails for them.
        if (ValueOf(ivas, QStringLiteral("INACTIVO")).toBool()) continue;
        t->append();
        t->setValue(QStringLiteral("ID"), ivas->value(QStringLiteral("ID")));
        t->setValue(QStringLiteral("Taxa"), ivas->value(QStringLiteral("TAXA")));
        t->setValue(QStringLiteral("Designacao"), ivas->value(QStringLiteral("DESIGNACAO")));
        t->setValue(QStringLiteral("Incluido"), ivas->value(QStringLiteral("INCLUIDO")).toBool());
        t->setValue(QStringLiteral("Incidencia"), 0.0);
        t->setValue(QStringLiteral("Valor"), 0.0);
        if (hasObs) SetIf(t, QStringLiteral("Obs"), ivas->value(QStringLiteral("OBS")));
        t->post();
    }
}

// ---------------------------------------------------------------- arithmetic

TDocCalcTabelas TDocumento::CalcTabelas() {
    // Collects the tables bound at this moment, so it is built again for each calculation and not
    // stored. The callbacks capture this document and must not be used after it is gone.
    TDocCalcTabelas tabs;
    tabs.Master = fTblDocMaster;
    tabs.Linhas = fTblMemDocLinhas;
    tabs.Ivas = fTblMemDocIvas;
    tabs.TempIvas = fTblMemDocTempIvas;
    // The profit needs the settings as well as the articles.
    if (fTblCfgGeral) {
        tabs.Artigos = fTblArtigos;
        // The false keeps the search to the article code and its barcodes, without the alternative
        // code.
        tabs.LocateArtigo = [this](const QString& codigo) { return LocateArtigo(codigo, false); };
    }
    // The steps go through this document's operations, which later engines override.
    tabs.CalcularLinha = [this] { CalcularDocLinhaChanges(nullptr); };
    tabs.CalcularLinhaPontos = [this] { CalcularDocLinhaPontos(); };
    tabs.CalcularLinhaLucro = [this] { CalcularDocLinhaLucro(); };
    tabs.CalcularTotais = [this] { CalcularTotais(); };
    tabs.CustoUn = [this](DataSet& linha) { return GetCustoUn(qobject_cast<MemTable*>(&linha)); };
    tabs.BeginWorking = [this] { BeginWorking(); };
    tabs.EndWorking = [this] { EndWorking(); };
    tabs.IsWorking = [this] { return IsWorking(); };
    return tabs;
}

TDocCalcConfig TDocumento::CalcConfig() {
    TDocCalcConfig cfg;
    cfg.TDecimais = Doc_TDecimais();
    cfg.PDecimais = Doc_PDecimais();
    cfg.QDecimais = Doc_QDecimais();
    // The open settings table supplies the whole group of options. Without it, the exempt rate and
    // the profit option come from the session, and a missing exempt rate leaves the default of the
    // structure.
    if (IsOpen(fTblCfgGeral)) {
        DocCalcConfigFrom(cfg, *fTblCfgGeral);
    } else {
        const QVariant isento = CfgGeralValue(QStringLiteral("IVA_ISENTO_ID"));
        if (!isento.isNull()) cfg.IvaIsentoId = isento.toInt();
        cfg.LucroIgnoraIva = m_dm.cfgLUCRO_IGNORA_IVA;
    }
    // The profit type is the session's, read when the company opened.
    cfg.LucroTipo = m_dm.cfgLUCRO_TIPO;
    // Asked on every call because exemption belongs to the entity, which may change while the
    // document is being edited.
    cfg.IsentaIva = IsEntidadeIsentaIva();
    cfg.IsentaTaxas = IsEntidadeIsentaTaxas();
    return cfg;
}

// The row set is passed on as given, including null, which is what the CalcularLinha callback
// sends.
void TDocumento::CalcularDocLinhaChanges(MemTable* ADataSet) {
    DocCalcularLinha(CalcTabelas(), CalcConfig(), ADataSet);
}

void TDocumento::CalcularDocLinhaPontos() {
    DocCalcularLinhaPontos(CalcTabelas());
}

void TDocumento::CalcularDocLinhaLucro() {
    DocCalcularLinhaLucro(CalcTabelas(), CalcConfig());
}

void TDocumento::CalcularDocLinhas(bool ACompleto) {
    // The totals are accumulated in fTotaisDoc, the same object CalcularTotais works on. ACompleto
    // is passed through unchanged.
    DocCalcularLinhas(CalcTabelas(), CalcConfig(), fTotaisDoc, ACompleto);
}

bool TDocumento::CalcularTotais() {
    DocCalcularTotais(CalcTabelas(), CalcConfig(), fTotaisDoc);
    // The answer is always true; a failure leaves as an exception.
    return true;
}

void TDocumento::UpdateQtdFactor(MemTable* ADataSet) {
    DataSet* ds = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    if (IsOpen(ds)) DocUpdateQtdFactor(*ds);
}

void TDocumento::ClearTotaisDoc() {
    DocClearTotais(fTotaisDoc);
}

void TDocumento::InitTotaisDoc() {
    DocInitTotais(fTblDocMaster, m_dm.cfgLUCRO_TIPO, fTotaisDoc);
}

double TDocumento::GetPerDescoLinha(DataSet* ADataSet) {
    DataSet* ds = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    // The answer without open lines is 1 and not 0. GetPerDescoTotal gives the same answer for a
    // header that is not open.
    if (!IsOpen(ds)) return 1;
    TDocLinha l;
    l.Desconto1 = ValueOf(ds, QStringLiteral("Desconto_1")).toDouble();
    l.Desconto2 = ValueOf(ds, QStringLiteral("Desconto_2")).toDouble();
    return PerDescoLinha(l);
}

double TDocumento::GetPerDescoTotal() {
    DataSet* m = fTblDocMaster;
    return IsOpen(m) ? PerDescoTotal(DocCabecalho(*m)) : 1;
}

// ---------------------------------------------------------------- other operations

void TDocumento::BeginWorking() {
    // Calls may be nested, and only the outermost pair touches the tables. In NovoDocumento the
    // append can lead to another pair: the counter goes 1, 2, 1, 0, and the controls come back at
    // 0.
    if (fIsWorking++ > 0) return;
    m_workingDisabled.clear();
    for (DataSet* ds :
         {static_cast<DataSet*>(fTblDocMaster.data()), static_cast<DataSet*>(fTblMemDocLinhas.data())})
        if (ds) {
            ds->disableControls();
            // The tables actually disabled are remembered, so the right ones are enabled again
            // even if another header or line table is bound in the meantime.
            m_workingDisabled.emplace_back(ds);
        }
}

void TDocumento::EndWorking() {
    // A surplus call is ignored, so the counter cannot fall below zero and make the next
    // BeginWorking miss its turn.
    if (fIsWorking <= 0) return;
    if (--fIsWorking > 0) return;
    for (auto& ds : m_workingDisabled)
        if (ds) ds->enableControls();
    m_workingDisabled.clear();
}

// Returns an empty string for an unknown type; a database failure is thrown and not turned into an
// empty name.
QString TDocumento::GetDocNome(const QString& ATipoDoc) {
    return RunStatement([&] {
        FibDataSet* q = TmpQuery();
        q->close();
        q->setSelectSql(DocumentsSql("DocClass.SelectDesignacaoTipoDoc"));
        q->setParam(QStringLiteral("TIPO_DOC"), ATipoDoc);
        q->open();
        const QString r = q->isEmpty() ? QString() : q->value(0).toString();
        q->close();
        return r;
    });
}

double TDocumento::GetQtdGeral(DataSet* ADataSet) {
    DataSet* ds = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    // Without an open table the quantity is 0. A null argument stands for the current line of the
    // document.
    if (!IsOpen(ds)) return 0;
    TDocLinha l;
    l.Qtd = ValueOf(ds, QStringLiteral("Qtd")).toDouble();
    l.QtdABC = ValueOf(ds, QStringLiteral("Qtd_ABC")).toDouble();
    return QtdGeralLinha(l);
}

void TDocumento::SetArmazemLinhas(int AArmazem) {
    // Acts on a change made by the user in a header being edited. While the document is being
    // loaded or initialised the lines keep their own warehouses, which is what the IsWorking test
    // protects.
    if (!fTblDocMaster || !fTblDocMaster->isEditing() || IsWorking()) return;
    auto apply = [AArmazem](MemTable* t, const QString& field) {
        if (!IsOpen(t) || !Has(t, field)) return;
        ControlsDisabled off(*t);
        // A line in the middle of an edit is settled before the loop leaves it.
        t->checkBrowseMode();
        // The loop visits every row, so the user's position is kept and restored at the end if the
        // bookmark is still valid.
        const Bookmark at = t->bookmark();
        for (t->first(); !t->eof(); t->next()) {
            t->edit();
            t->setValue(field, AArmazem);
            t->post();
        }
        if (at && t->bookmarkValid(at)) t->gotoBookmark(at);
    };
    // The line table names its field differently from the three detail tables. All four have to
    // change together, or a line and its lots or serial numbers would name different warehouses.
    apply(fTblMemDocLinhas, QStringLiteral("Armazem"));
    apply(fTblMemDocGrelhas, QStringLiteral("ARMAZEM_ID"));
    apply(fTblMemDocNumSeries, QStringLiteral("ARMAZEM_ID"));
    apply(fTblMemDocLotes, QStringLiteral("ARMAZEM_ID"));
}

// ---------------------------------------------------------------- lookups

bool TDocumento::SearchBy(FibDataSet& ds, const QStringList& conditions, const QString& codigo) {
    // Tries the columns in the order given and stops at the first that returns rows, leaving the
    // dataset open on them. If none matches, it stays open but empty from the last attempt. The
    // order therefore sets the priority when one code fits two columns.
    for (const QString& name : conditions) {
        ds.close();
        // Every other condition is switched off, including those left on by an earlier search, so
        // just one column is compared in each round.
        for (const auto& c : ds.conditions())
            ds.setConditionEnabled(c.name, c.name.compare(name, Qt::CaseInsensitive) == 0);
        ds.applyConditions();
        ds.setParam(QStringLiteral("CODIGO"), codigo);
        ds.open();
        if (!ds.isEmpty()) return true;
    }
    return false;
}

bool TDocumento::LocateArtigo(const QString& ACodigo, bool AAlternativos) {
    FibDataSet* a = fTblArtigos;
    if (ACodigo.isEmpty() || !a) return false;
    // During a load the articles may have been read in one go, with a map from code to record
    // number. The search then just moves the cursor and sends no query. The code must match
    // exactly, and a code outside the map counts as not found even if the database has it.
    if (fArtigosLidos) {
        const auto at = fArtigosLidos->constFind(ACodigo);
        if (at == fArtigosLidos->constEnd() || !a->active()) return false;
        a->setRecNo(*at);
        return true;
    }
    try {
        // The table is often already on the article wanted. A refresh is enough then, and it
        // brings in values changed by others, such as prices.
        if (a->active() && !a->isEmpty() && ValueOf(a, QStringLiteral("CODIGO")).toString() == ACodigo) {
            a->refresh();
            return true;
        }
        // The article's own code comes first and the barcodes last, so a code that is also another
        // article's barcode finds the article with that code.
        QStringList by{QStringLiteral("CODIGO")};
        if (AAlternativos) by << QStringLiteral("CODIGO_ALTERNATIVO");
        by << QStringLiteral("CODIGO_BARRAS1") << QStringLiteral("CODIGO_BARRAS2");
        return SearchBy(*a, by, ACodigo);
    } catch (const std::exception& e) {
        // A failed read and an unknown article both return false; SQLError is set for the failure
        // alone.
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

QVariant TDocumento::GetStockArtigo(const QString& AArtigo, const QString& ACodigo, const QVariant& AArmazem,
                                    bool ALote, bool ASerie, bool AReferencia) {
    // Without an article or a valid warehouse there is nothing to count, so the answer is 0 and no
    // query is sent.
    if (AArtigo.isEmpty() || AArmazem.isNull() || AArmazem.toInt() < 0) return 0.0;
    FibDataSet* q = StockQuery();
    return RunStatement([&]() -> QVariant {
        q->close();
        q->setSelectSql(DocumentsSql("DocClass.SelectStockDoArtigo"));
        q->setParam(QStringLiteral("T"), AArtigo);
        q->setParam(QStringLiteral("C"), ACodigo);
        q->setParam(QStringLiteral("A"), AArmazem);
        q->setParam(QStringLiteral("S"), ASerie ? 1 : 0);
        q->setParam(QStringLiteral("R"), AReferencia ? 1 : 0);
        q->setParam(QStringLiteral("L"), ALote ? 1 : 0);
        try {
            q->open();
        } catch (...) {
            // The shared query is closed before the exception goes on to RunStatement, which notes
            // it.
            q->close();
            throw;
        }
        // No row means no stock, so the answer is 0.0. A row whose value is null is returned as
        // null.
        const QVariant r = q->isEmpty() ? QVariant(0.0) : q->value(0);
        q->close();
        return r;
    });
}

// Makes the lot rows agree with the current line. A line without lots has its rows deleted and
// counts as correct. A line with lots needs at least one row, and if there is none, one is created
// from the lot written on the line. False means that lot could not be found or an error occurred.
bool TDocumento::CheckLinhaLoteInfo(DataSet* ATblLinhas) {
    MemTable* lotes = fTblMemDocLotes;
    if (!lotes) return false;
    DataSet* l = ATblLinhas ? ATblLinhas : fTblMemDocLinhas.data();
    if (!IsOpen(l)) return false;
    const bool hasLinha = Has(l, QStringLiteral("LINHA"));
    const int linha = hasLinha ? l->value(QStringLiteral("LINHA")).toInt() : -1;
    if (!ValueOf(l, QStringLiteral("TEM_LOTES")).toBool()) {
        EliminarMemDocLotes(linha);
        return true;
    }
    bool result = false;
    try {
        if (!lotes->active()) lotes->open();
        lotes->checkBrowseMode();
        const QString codigo = ValueOf(l, QStringLiteral("CODIGO")).toString();
        // Rows are matched by article and line together, so rows left from another article on the
        // same line do not count as a match.
        lotes->setFilter(fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{codigo, linha}));
        lotes->setFiltered(true);
        lotes->first();
        if (!lotes->isEmpty()) {
            result = true;
        } else if (LocateArtigoLotes(ValueOf(l, QStringLiteral("LOTE")).toString(),
                                     ValueOf(l, QStringLiteral("REF_ARTIGO")).toString(),
                                     ValueOf(l, QStringLiteral("ARMAZEM")))) {
            FibDataSet* found = fTblArtigosLotes;
            lotes->append();
            lotes->setValue(QStringLiteral("CODIGO"), codigo);
            lotes->setValue(QStringLiteral("LINHA"), linha);
            lotes->setValue(QStringLiteral("LOTE"), found->value(QStringLiteral("LOTE")));
            SetIf(lotes, QStringLiteral("ARMAZEM_ID"), ValueOf(l, QStringLiteral("ARMAZEM")));
            // The cost price of the lot found becomes the value of the new row.
            SetIf(lotes, QStringLiteral("VALOR"), found->value(QStringLiteral("PRECO_CUSTO")));
            SetIf(lotes, QStringLiteral("DATA_FABRICO"), found->value(QStringLiteral("DATA_FABRICO")));
            SetIf(lotes, QStringLiteral("DATA_VALIDADE"), found->value(QStringLiteral("DATA_VALIDADE")));
            lotes->post();
            result = true;
        }
    } catch (const std::exception& e) {
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
        result = false;
    }
    // Runs after success and failure alike. It drops a half-filled row left by an exception and
    // takes the filter off, so other code sees the lots of all lines. A filter set before the call
    // is not restored.
    lotes->cancel();
    lotes->clearFilter();
    return result;
}

// Gives the first lot returned by the statement, so which lot counts as first in is decided by the
// ordering in the SQL. An empty string means there is no lot with stock, or that the arguments are
// not usable.
QString TDocumento::GetLoteFIFO(const QString& AArtigo, int AArmazem) {
    if (AArtigo.isEmpty() || AArmazem < 0) return {};
    FibDataSet* q = TmpQuery();
    return RunStatement([&] {
        q->close();
        q->setSelectSql(DocumentsSql("DocClass.SelectLotesComStock"));
        q->setParam(QStringLiteral("T"), AArtigo.toUpper());
        q->setParam(QStringLiteral("A"), AArmazem);
        try {
            q->open();
        } catch (...) {
            q->close();
            throw;
        }
        const QString r = q->isEmpty() ? QString() : q->value(0).toString();
        q->close();
        return r;
    });
}

// The original lot is cleared on every call, but the two dates are written just when the lot is
// found. The caller must not read them after false.
bool TDocumento::ExisteLote(const QString& AArtigo, const QString& ALote, QString& ALoteOrigem,
                            QDateTime& ADataFabrico, QDateTime& ADataValidade) {
    ALoteOrigem.clear();
    if (AArtigo.isEmpty() || ALote.isEmpty()) return false;
    FibDataSet* q = TmpQuery();
    return RunStatement([&] {
        q->close();
        q->setSelectSql(DocumentsSql("DocClass.SelectArtigoLote"));
        q->setParam(QStringLiteral("C"), AArtigo.toUpper());
        q->setParam(QStringLiteral("L"), ALote.toUpper());
        try {
            q->open();
        } catch (...) {
            q->close();
            throw;
        }
        const bool found = !q->isEmpty();
        if (found) {
            ALoteOrigem = q->value(QStringLiteral("LOTE_ORIGEM")).toString();
            ADataFabrico = q->value(QStringLiteral("DATA_FABRICO")).toDateTime();
            ADataValidade = q->value(QStringLiteral("DATA_VALIDADE")).toDateTime();
        }
        q->close();
        return found;
    });
}

bool TDocumento::LocateArtigoGrelhas(const QString& ACodigo) {
    FibDataSet* g = fTblArtigosGrelhas;
    if (!g) return false;
    // Works as in LocateArtigo: with a map of references already read, the cursor moves by record
    // number and a reference outside the map is not found.
    if (fReferenciasLidas) {
        const auto at = fReferenciasLidas->constFind(ACodigo);
        if (at == fReferenciasLidas->constEnd() || !g->active()) return false;
        g->setRecNo(*at);
        return true;
    }
    try {
        if (g->active() && !g->isEmpty() && ValueOf(g, QStringLiteral("REFERENCIA")).toString() == ACodigo) {
            g->refresh();
            return true;
        }
        return SearchBy(*g,
                        {QStringLiteral("REFERENCIA"), QStringLiteral("CODIGO_BARRAS1"),
                         QStringLiteral("CODIGO_BARRAS2"), QStringLiteral("CODIGO_BARRAS3")},
                        ACodigo);
    } catch (const std::exception& e) {
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDocumento::LocateArtigoLotes(const QString& ALoteDigitado, const QString& AArtigo,
                                   const QVariant& AArmazem) {
    FibDataSet* lk = fTblArtigosLotes;
    if (!lk) return false;
    // Lots are kept upper-case, as serial numbers are: "l1" typed is lot L1.
    const QString ALote = ALoteDigitado.toUpper();
    try {
        // Unlike an article code, a lot is unique just within its article, so both have to match
        // before the current record can be reused.
        if (lk->active() && !lk->isEmpty() && ValueOf(lk, QStringLiteral("LOTE")).toString() == ALote &&
            ValueOf(lk, QStringLiteral("CODIGO")).toString() == AArtigo) {
            lk->refresh();
            return true;
        }
        // The statement has a warehouse parameter that must be given a value; without a warehouse,
        // 0 is sent.
        const QVariant a = AArmazem.isNull() ? QVariant(0) : AArmazem;
        // The typed code as our lot, else as the supplier's.
        for (const char* by : {"LOTE", "LOTE_ORIGEM"}) {
            // SearchBy cannot be used here, because two conditions must be on at the same time.
            // For "l1" the first round asks for the article with LOTE equal to "L1"; if that is
            // empty, the second asks for the article with LOTE_ORIGEM equal to "L1".
            lk->close();
            lk->setConditionEnabled(QStringLiteral("ARTIGO"), true);
            lk->setConditionEnabled(QStringLiteral("LOTE"), qstrcmp(by, "LOTE") == 0);
            lk->setConditionEnabled(QStringLiteral("LOTE_ORIGEM"), qstrcmp(by, "LOTE_ORIGEM") == 0);
            lk->applyConditions();
            lk->setParam(QStringLiteral("ARTIGO"), AArtigo);
            lk->setParam(QStringLiteral("CODIGO"), ALote);
            lk->setParam(QStringLiteral("A"), a);
            lk->open();
            if (!lk->isEmpty()) return true;
        }
        return false;
    } catch (const std::exception& e) {
        // As in the article search, an error is kept in the error members and the caller gets
        // false, the same answer as for a lot that does not exist.
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDocumento::LocateEntidade(qint64 AID) {
    return LocateByKey(fTblEntidades, QStringLiteral("ID"), AID, SQLError, SQLErrorText);
}

bool TDocumento::LocateObra(qint64 AID) {
    return LocateByKey(fTblObras, QStringLiteral("ID"), AID, SQLError, SQLErrorText);
}
