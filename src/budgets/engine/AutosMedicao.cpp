/*
 * Keeps measurement reports, which record how much of a budget's lines has been carried out. Lines
 * are loaded from a budget or from a stored report into a memory table; a change to one passes
 * through LerLinha, a Medicao function holding the rule, and EscreverLinha, and CalcularDocLinhas
 * then adds up the report. BeginWorking and EndWorking surround these writes so that they do not
 * start another calculation. Saving stores the report and gives it a number within its works, and
 * the closing save also applies it to the budget. RegistarMedicoes must run first, as it tells the
 * document engine about this kind.
 */
#include "budgets/engine/AutosMedicao.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/MedicoesMovs.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/ReabrirDocs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QDebug>

using namespace kv;
using namespace kv::docfields;

namespace {

// Meant for field names, which are plain ASCII; text with accents goes through fromUtf8 instead.
QString L(const char* s) {
    return QString::fromLatin1(s);
}

// A null value counts as 0 here. Code that must tell null from 0 has to look at the value itself,
// as SetLoadLinhasFromFields does.
double Num(DataSet* ds, const char* campo) {
    return ValueOf(ds, L(campo)).toDouble();
}

// The document type is not used, but the signature is the one AcessoEditor expects. Any side other
// than the supplier gets the customer right.
int AcessoMedicoes(TTipoDocumento, TTipoEntidade lado) {
    return lado == teFornecedor ? kAcessoMedicoesFor : kAcessoMedicoesCli;
}

// The budget line's columns a report line carries: stored column, memory field.
const std::pair<const char*, const char*> kColunasDoOrcamento[] = {{"CAPITULO", "Capitulo"},
                                                                   {"PARENT_CAPITULO", "Parent_Capitulo"},
                                                                   {"CODIGO", "Codigo"},
                                                                   {"TIPO_CODIGO", "TIPO_CODIGO"},
                                                                   {"REF_ARTIGO", "REF_ARTIGO"},
                                                                   {"DESCRICAO", "Descricao"},
                                                                   {"QTD_TOTAL", "Qtd_Total"},
                                                                   {"UNIDADE", "Unidade"},
                                                                   {"PRECO", "Preco"},
                                                                   {"PRECO_BASE", "Preco_Base"},
                                                                   {"TOTAL", "Total"},
                                                                   {"TOTAL_BASE", "Total_Base"},
                                                                   {"PARENT_LINHA", "Parent_Linha"},
                                                                   {"SUMARIO", "Sumario"},
                                                                   {"OBS", "Obs"}};

// The figures a stored report line keeps (and its query derives), in memory and stored alike.
const char* const kFigurasGuardadas[] = {
    "SALDO_ANT_QTD",    "SALDO_ANT_VALOR",  "SALDO_ANT_PERCENT", "ACUM_ANT_QTD",      "ACUM_ANT_VALOR",
    "ACUM_ANT_PERCENT", "SALDO_DEP_QTD",    "SALDO_DEP_VALOR",   "SALDO_DEP_PERCENT", "ACUM_DEP_QTD",
    "ACUM_DEP_VALOR",   "ACUM_DEP_PERCENT", "Medicao_Qtd",       "Medicao_Valor",     "Medicao_Percent"};

// The report taken back out of its budget in the reopen action's transaction.
bool RetirarDoOrcamento(TMyDM&, db::Transaction& tr, const TDocReabertura& d, TAccaoReabertura) {
    // Works inside the transaction it is given, so the budget is put back and the report reopened
    // as one unit, or neither is.
    TMedicoesMovs movs(tr.database(), tr);
    // The last argument is the direction: -1 takes the report out of the budget, while 1, used by
    // the two functions that apply it, puts it in.
    if (movs.Processar(d.numero, d.ano, d.tipo, d.serie, -1)) return true;
    // Another user's lock: the whole unit runs again.
    if (movs.LastError() && db::isRetryable(*movs.LastError())) throw *movs.LastError();
    // By this point a lock has already been thrown for a new run. Any other database error is
    // logged, and a refusal with a reason is thrown for the user; false is left for a failure that
    // has no reason to show.
    if (movs.LastError()) qWarning().noquote() << movs.LastError()->message();
    // A later report of the budget is applied: the window says which.
    if (!movs.Motivo().isEmpty()) throw TRecusaReabertura{movs.Motivo()};
    return false;
}

// Applies a report whose posting to the budget was left pending. It receives just the database, so
// TMedicoesMovs works without a transaction from outside, unlike in SaveOtherTables.
void AplicarNoOrcamento(db::Database& database, const QString&, const TDocItem& d) {
    TMedicoesMovs movs(database);
    if (movs.Processar(d.Numero, d.Ano, d.Tipo, d.Serie, 1)) return;
    // A real database error keeps its kind, so the caller can still recognise a lock, for example.
    // Kind Other is treated as a refusal and is replaced below by a message written for the user.
    if (movs.LastError() && movs.LastError()->kind() != db::ErrorKind::Other) throw *movs.LastError();
    throw db::DbError(db::ErrorKind::Other, TMedicoesMovs::MensagemRecusa(movs.Motivo()));
}

void LancarNaObra(db::Database& database, const QString&, const TDocItem& d) {
    // The function may run more than once when another user is in the way, so it must do its work
    // through tr and leave nothing changed outside it.
    db::runWithRetry(database, [&](db::Transaction& tr) {
        db::StoredProc sp(tr, QStringLiteral("SAVE_MEDICAO_EM_OBRA"));
        sp.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
        sp.setParam(QStringLiteral("NUMERO"), d.Numero);
        sp.setParam(QStringLiteral("ANO"), d.Ano);
        sp.setParam(QStringLiteral("SERIE"), d.Serie);
        sp.execute();
        // The procedure can run without a database error and still refuse. A result of 0 or less,
        // or a null one, which reads as 0, is turned into an error so that the posting does not
        // pass for done.
        if (sp.output(QStringLiteral("RESULTADO")).toInt() <= 0)
            throw db::DbError(db::ErrorKind::Other, QStringLiteral("O lançamento não foi concluído."));
    });
}

} // namespace

// Lays out the memory table of the lines. The rest of the class reaches these fields by name, and
// loading skips a stored column it does not find, so a field renamed here has to be renamed in the
// lists above as well.
void DefineMemMedicaoLinhas(MemTable& t) {
    t.addField(QStringLiteral("Linha"), FieldType::AutoInc);
    t.addField(QStringLiteral("Capitulo"), FieldType::String, 30);
    t.addField(QStringLiteral("Parent_Capitulo"), FieldType::String, 30);
    t.addField(QStringLiteral("Codigo"), FieldType::String, 40);
    // As long as the budget line's and the stored one's.
    t.addField(QStringLiteral("Descricao"), FieldType::String, 1024);
    t.addField(QStringLiteral("TIPO_CODIGO"), FieldType::Integer);
    t.addField(QStringLiteral("REF_ARTIGO"), FieldType::String, 40);
    t.addField(QStringLiteral("Parent_Linha"), FieldType::Integer);
    t.addField(QStringLiteral("Tem_Linhas"), FieldType::Boolean);
    t.addField(QStringLiteral("Read_Only"), FieldType::Boolean);
    t.addField(QStringLiteral("Obs"), FieldType::Memo);
    t.addField(QStringLiteral("Sumario"), FieldType::String, 1024);
    t.addField(QStringLiteral("Unidade"), FieldType::String, 5);
    for (const char* f : {"Qtd_Total", "Preco", "Preco_Base", "Total", "Total_Base"})
        t.addField(L(f), FieldType::Float);
    // The same list defines, clears and loads the figures, so a new one is added there once.
    // SetSaveLinhasFields has its own shorter list and needs a separate change if the figure is to
    // be stored.
    for (const char* f : kFigurasGuardadas) t.addField(L(f), FieldType::Float);
    t.addField(QStringLiteral("REF_ORC_ANO"), FieldType::Integer);
    t.addField(QStringLiteral("REF_ORC_NUMERO"), FieldType::Integer);
    t.addField(QStringLiteral("REF_ORC_TIPO_DOC"), FieldType::String, 5);
    // A series has up to three characters: a shorter field would point the report at
    // another budget.
    t.addField(QStringLiteral("REF_ORC_SERIE"), FieldType::String, 3);
    // The budget line being measured, kept apart from Linha, which numbers the line within this
    // report; the two may differ.
    t.addField(QStringLiteral("REF_ORC_LINHA"), FieldType::Integer);
    t.addField(QStringLiteral("REF_ORC_DATA"), FieldType::Date);
    for (const auto& [campo, caption] : {std::pair{"Medicao_Qtd", "Qtd. Medida"},
                                         {"Medicao_Valor", "Valor Medido"},
                                         {"Medicao_Percent", "% Medida"}})
        t.fieldByName(L(campo)).setDisplayLabel(QString::fromUtf8(caption));
    t.addIndex(QStringLiteral("CAPITULO"), QStringLiteral("Capitulo"));
    t.addIndex(QStringLiteral("LINHA"), QStringLiteral("Linha"));
    // Chapter first, then line number, the same order in which OrdemLinhas reads the stored lines.
    t.addIndex(QStringLiteral("CAPITULO_LINHA"), QStringLiteral("Capitulo;Linha"));
}

// Describes the measurement report to the document engine: its tables, key, procedures and the
// functions that lay out its memory tables. It also registers how to reopen a report and how to
// repeat its two postings. The description is filled in completely before Registar receives it.
void RegistarMedicoes() {
    TDocKind d;
    d.Categorias = {tdMedicoes};
    d.Master = QStringLiteral("MEDICOES");
    d.Gerador = QStringLiteral("GEN_MEDICOES_ID");
    d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
               QStringLiteral("NUMERO")};
    d.Linhas = QStringLiteral("MEDICOES_LINHAS");
    d.OrdemLinhas = QStringLiteral("D.CAPITULO, D.LINHA");
    d.SelectLinhas = BudgetsSql("AutosMedicao.Linhas");
    d.Notas = QStringLiteral("MEDICOES_NOTAS");
    d.Anexos = QStringLiteral("MEDICOES_ANEXOS");
    d.NotasPorId = false;
    d.ProcLocalizar = QStringLiteral("LOCATE_DOC_MEDICAO");
    d.ProcLancarObra = QStringLiteral("SAVE_MEDICAO_EM_OBRA");
    d.ProcAnular = QStringLiteral("ANULAR_MEDICAO");
    // A report moves no stock.
    d.Movimentos.clear();
    // The numbers given within the works live in a table of their own, which has to travel with
    // the reports; UpdateToSync lists it too.
    d.SincronizarTambem = {QStringLiteral("MEDICOES_NUMERADORES")};
    d.TipoRelatorio = 16;
    d.ListaRapidaCli = QStringLiteral("V_FASTLISTMEDS_CLI");
    d.ListaRapidaFor = QStringLiteral("V_FASTLISTMEDS_FOR");
    d.DefinirLinhas = DefineMemMedicaoLinhas;
    d.DefinirIvas = DefineMemDocIvas;
    d.AcessoEditor = AcessoMedicoes;
    TDocKind::Registar(d);
    // Reopening has a step of its own because an applied report has changed its budget:
    // RetirarDoOrcamento undoes that. The procedure is the same whatever number it is asked for.
    TCategoriaReabertura reabrir;
    reabrir.passo = RetirarDoOrcamento;
    reabrir.procedimento = [](int) { return QStringLiteral("ANULAR_MEDICAO"); };
    RegistarReabertura(tdMedicoes, reabrir);
    // A posting that stayed pending is recorded under a key, and the function registered with that
    // key is what repeats it. The two keys here lead to separate targets, the budget and the
    // works, so one can succeed while the other still waits.
    RegistarLancamentoPendente(QStringLiteral("MEDICAO"), {QStringLiteral("orçamento"), AplicarNoOrcamento});
    RegistarLancamentoPendente(QStringLiteral("MED_OBRA"), {QStringLiteral("obras"), LancarNaObra});
}

TAutosMedicao::TAutosMedicao(TMyDM& dm, QObject* parent) : TOrcamento(dm, parent) {}

TAutosMedicao::~TAutosMedicao() = default;

// The order is quantity, price, total, and has to follow the order of the members in
// TMedicaoDecimais.
TMedicaoDecimais TAutosMedicao::Decimais() const {
    return {Doc_QDecimais(), Doc_PDecimais(), Doc_TDecimais()};
}

// ---------------------------------------------------------------- a line and its figures

TMedicaoLinha TAutosMedicao::LerLinha(DataSet* l) const {
    // Copies the row into plain numbers, so the Medicao functions can work without knowing about
    // datasets. Nulls arrive as 0, and the row itself is not touched.
    TMedicaoLinha v;
    v.QtdTotal = Num(l, "Qtd_Total");
    v.Total = Num(l, "Total");
    v.SaldoAntQtd = Num(l, "SALDO_ANT_QTD");
    v.SaldoAntValor = Num(l, "SALDO_ANT_VALOR");
    v.SaldoAntPercent = Num(l, "SALDO_ANT_PERCENT");
    v.MedicaoQtd = Num(l, "Medicao_Qtd");
    v.MedicaoValor = Num(l, "Medicao_Valor");
    v.MedicaoPercent = Num(l, "Medicao_Percent");
    v.SaldoDepQtd = Num(l, "SALDO_DEP_QTD");
    v.SaldoDepValor = Num(l, "SALDO_DEP_VALOR");
    v.SaldoDepPercent = Num(l, "SALDO_DEP_PERCENT");
    v.AcumAntQtd = Num(l, "ACUM_ANT_QTD");
    v.AcumAntValor = Num(l, "ACUM_ANT_VALOR");
    v.AcumAntPercent = Num(l, "ACUM_ANT_PERCENT");
    v.AcumDepQtd = Num(l, "ACUM_DEP_QTD");
    v.AcumDepValor = Num(l, "ACUM_DEP_VALOR");
    v.AcumDepPercent = Num(l, "ACUM_DEP_PERCENT");
    return v;
}

// Writes back fifteen of the seventeen figures that LerLinha reads. Qtd_Total and Total are left
// out because they belong to the budget line, and measuring does not change them.
void TAutosMedicao::EscreverLinha(DataSet* l, const TMedicaoLinha& v) const {
    const std::pair<const char*, double> campos[] = {
        {"SALDO_ANT_QTD", v.SaldoAntQtd},         {"SALDO_ANT_VALOR", v.SaldoAntValor},
        {"SALDO_ANT_PERCENT", v.SaldoAntPercent}, {"Medicao_Qtd", v.MedicaoQtd},
        {"Medicao_Valor", v.MedicaoValor},        {"Medicao_Percent", v.MedicaoPercent},
        {"SALDO_DEP_QTD", v.SaldoDepQtd},         {"SALDO_DEP_VALOR", v.SaldoDepValor},
        {"SALDO_DEP_PERCENT", v.SaldoDepPercent}, {"ACUM_ANT_QTD", v.AcumAntQtd},
        {"ACUM_ANT_VALOR", v.AcumAntValor},       {"ACUM_ANT_PERCENT", v.AcumAntPercent},
        {"ACUM_DEP_QTD", v.AcumDepQtd},           {"ACUM_DEP_VALOR", v.AcumDepValor},
        {"ACUM_DEP_PERCENT", v.AcumDepPercent}};
    for (const auto& [campo, valor] : campos) {
        // A field missing from the dataset is skipped. The null test is needed because null also
        // reads as 0: without it a calculated 0 would look unchanged and the field would stay
        // null.
        Field* f = FieldOf(l, L(campo));
        // Only what changed, so that a field's change handler hears of real changes.
        if (f && (f->isNull() || f->value().toDouble() != valor)) f->setValue(valor);
    }
}

// The shared path of the five methods below: read the current line, let f apply one rule, write
// the result. A line that is not being edited is left as it is.
template <typename F> void TAutosMedicao::NaLinha(F&& f) {
    MemTable* l = TblMemDocLinhas();
    if (!l || !l->isEditing()) return;
    // Writing a figure can set off the handlers of the other fields. While this mark is up,
    // CalcularDocLinhas returns at once, so a half-written line is not added up.
    BeginWorking();
    // Ends the working state when the method is left, also by an exception. Without it an error in
    // f would leave the report marked as working and its totals would stop being calculated.
    struct Fim {
        TAutosMedicao* d;
        ~Fim() { d->EndWorking(); }
    } fim{this};
    TMedicaoLinha v = LerLinha(l);
    f(v, Decimais());
    EscreverLinha(l, v);
}

// The four Calcular methods differ just in the rule they hand to NaLinha, so the arithmetic is to
// be changed in the Medicao functions and not here.
void TAutosMedicao::Calcular_Valor() {
    NaLinha([](TMedicaoLinha& v, const TMedicaoDecimais& d) { MedicaoCalcularValor(v, d); });
}

void TAutosMedicao::Calcular_Qtd_Valor() {
    NaLinha([](TMedicaoLinha& v, const TMedicaoDecimais& d) { MedicaoCalcularQtdValor(v, d); });
}

void TAutosMedicao::Calcular_Qtd_Percent() {
    NaLinha([](TMedicaoLinha& v, const TMedicaoDecimais& d) { MedicaoCalcularQtdPercent(v, d); });
}

void TAutosMedicao::Calcular_Percent() {
    NaLinha([](TMedicaoLinha& v, const TMedicaoDecimais& d) { MedicaoCalcularPercent(v, d); });
}

// ACampo goes through to MedicaoMedir, which chooses the rule for the figure that was measured.
void TAutosMedicao::Medir(TMedicaoCampo ACampo) {
    NaLinha([ACampo](TMedicaoLinha& v, const TMedicaoDecimais& d) { MedicaoMedir(v, ACampo, d); });
}

// Works out the balances of one line again. Without a dataset it takes the current memory line.
// Unlike NaLinha it neither checks for editing nor marks the report as working, so the caller has
// to have the row in edit, as CalcularDocLinhas does.
void TAutosMedicao::CalcularDocLinhaChanges(MemTable* ADataSet) {
    DataSet* l = ADataSet ? ADataSet : TblMemDocLinhas();
    if (!l) return;
    TMedicaoLinha v = LerLinha(l);
    MedicaoCalcularSaldos(v, Decimais());
    EscreverLinha(l, v);
}

// ---------------------------------------------------------------- lines and totals

void TAutosMedicao::CalcularDocLinhas(bool ACompleto) {
    MemTable* l = TblMemDocLinhas();
    // An empty report keeps the total it has.
    if (IsWorking() || !IsOpen(l) || l->readOnly() || l->recordCount() == 0) return;
    // Walking through the rows moves the cursor, and the grid would follow each step if its
    // controls were not held until the end.
    ControlsDisabled semControlos(*l);
    BeginWorking();
    struct Fim {
        TAutosMedicao* d;
        ~Fim() { d->EndWorking(); }
    } fim{this};
    // A line still being edited is settled before the position is noted and the cursor moves, so
    // its latest figures count in the total.
    l->checkBrowseMode();
    const Bookmark onde = l->bookmark();
    ClearTotaisDoc();
    std::vector<double> medidos;
    medidos.reserve(l->recordCount());
    for (l->first(); !l->eof(); l->next()) {
        // The full run calculates the balances of each line again before reading it; the short run
        // trusts the figures already there and just adds them up.
        if (ACompleto) {
            l->edit();
            CalcularDocLinhaChanges(l);
            l->post();
        }
        // Read after the post, so the total is made from the recalculated value.
        medidos.push_back(Num(l, "Medicao_Valor"));
    }
    // Returns the user to the line they were on. Recalculating may have made the bookmark invalid,
    // and then the cursor stays where the walk ended.
    if (onde && l->bookmarkValid(onde)) l->gotoBookmark(onde);
    fTotaisDoc.TTotal = MedicaoTotal(medidos, Doc_TDecimais());
    // Called while the working mark is still up: it stores the sum just made and must not lead to
    // another pass over the lines.
    CalcularTotais();
}

bool TAutosMedicao::CalcularTotais() {
    fTotaisDoc.TTotal = RoundToDecimals(Doc_TDecimais(), fTotaisDoc.TTotal);
    // The net amount is the total itself, as no tax is worked out on a report.
    fTotaisDoc.TLiquido = fTotaisDoc.TTotal;
    // The rate divides: a total of 110.00 at a rate of 1.10 gives 100.00 in the base currency.
    fTotaisDoc.TEurosTotal = fTotaisDoc.TTotal / Cambio();
    FibDataSet* m = TblDocMaster();
    // The header receives the figures only while it is being edited; for a report opened to read,
    // the totals change in memory alone.
    if (m && m->isEditing()) {
        SetIf(m, QStringLiteral("TOTAL"), fTotaisDoc.TTotal);
        if (MemTable* l = TblMemDocLinhas(); IsOpen(l)) SetIf(m, QStringLiteral("LINHAS"), l->recordCount());
        // Kept to six decimals rather than to the document's own, to lose less in the conversion:
        // 100.00 at a rate of 3 is stored as 33.333333.
        SetIf(m, QStringLiteral("TOTAL_BASE"), RoundToDecimals(6, fTotaisDoc.TEurosTotal));
    }
    return true;
}

// An opened report shows the total stored in its header, without going through the lines.
// CalcularDocLinhas replaces it once something is calculated.
void TAutosMedicao::InitTotaisDoc() {
    FibDataSet* m = TblDocMaster();
    if (!IsOpen(m)) return;
    ClearTotaisDoc();
    fTotaisDoc.TTotal = Num(m, "TOTAL");
    fTotaisDoc.TLiquido = fTotaisDoc.TTotal;
}

// ---------------------------------------------------------------- new rows

void TAutosMedicao::InitTblDocMaster() {
    // The budget's defaults go in first, and the lines below then replace those that do not suit a
    // report. In the other order the budget's values would win.
    TOrcamento::InitTblDocMaster();
    FibDataSet* m = TblDocMaster();
    if (!m || !m->isEditing()) return;
    for (const char* f : {"TOTAL", "TOTAL_BASE"}) SetIf(m, L(f), 0.0);
    SetIf(m, QStringLiteral("LINHAS"), 0);
    for (const char* f :
         {"REF_ORC_NUMERO", "REF_ORC_TIPO_DOC", "REF_ORC_ANO", "REF_ORC_VERSAO", "REF_ORC_DATA"})
        SetIf(m, L(f), QVariant());
    // The column's own "no series" (it cannot be null).
    SetIf(m, QStringLiteral("REF_ORC_SERIE"), QStringLiteral("-"));
    // A new report has not been applied to its budget yet.
    SetIf(m, QStringLiteral("ORC_OK"), 0);
    // A report names its responsible or none (not the budget's staff member 0).
    SetIf(m, QStringLiteral("RESPONSAVEL_ID"), QVariant());
    try {
        // The proposal looks at DESTINO and OBRA_ID in this same header, so it comes after the
        // defaults are in place.
        SetIf(m, QStringLiteral("NUMERO_AUTO"), ProporNumeroAuto());
    } catch (const std::exception& e) {
        // Only a proposal: the save numbers the report.
        NoteError(e);
        SetIf(m, QStringLiteral("NUMERO_AUTO"), 1);
    }
}

void TAutosMedicao::InitTblMemDocLinhas() {
    MemTable* l = TblMemDocLinhas();
    if (!l || !l->isEditing()) return;
    // Marked as working because the many fields set below would otherwise each count as a change
    // made by the user.
    BeginWorking();
    struct Fim {
        TAutosMedicao* d;
        ~Fim() { d->EndWorking(); }
    } fim{this};
    for (const char* f : {"Qtd_Total", "Preco", "Preco_Base", "Total", "Total_Base"}) SetIf(l, L(f), 0.0);
    // The figures start as 0 rather than null, so a line that has not been measured takes part in
    // the sums and comparisons like any other.
    for (const char* f : kFigurasGuardadas) SetIf(l, L(f), 0.0);
    SetIf(l, QStringLiteral("Tem_Linhas"), false);
    SetIf(l, QStringLiteral("Parent_Linha"), -1);
    SetIf(l, QStringLiteral("Read_Only"), false);
}

// Proposes the report's number within its works and side. If the highest one in use is 4 it
// proposes 5, and with none it proposes 1. Nothing is reserved, so two users may see the same
// proposal; NumerarAuto settles it at the save.
int TAutosMedicao::ProporNumeroAuto() {
    DataSet* m = TblDocMaster();
    if (TblDoc_Numeradores()) return GetNumeradorInterno();
    const QVector<QVariant> r =
        PrimeiraLinha(BudgetsSql("AutosMedicao.Numerador"),
                      {{QStringLiteral("DESTINO"), ValueOf(m, QStringLiteral("DESTINO"))},
                       {QStringLiteral("OBRA_ID"), ValueOf(m, QStringLiteral("OBRA_ID"))}});
    return std::max(1, (r.isEmpty() || r[0].isNull() ? 0 : r[0].toInt()) + 1);
}

// ---------------------------------------------------------------- loading

void TAutosMedicao::SetLoadLinhasFields() {
    // Fills one memory line from the open line dataset, which may hold budget lines or stored
    // report lines. The columns common to both are copied first, and those the dataset lacks are
    // skipped.
    DataSet* st = TblDocLinhas();
    MemTable* l = TblMemDocLinhas();
    if (!st || !l) return;
    // A failure here reaches the load, which leaves the line out and the report unsaved.
    for (const auto& [coluna, campo] : kColunasDoOrcamento)
        if (Has(st, L(coluna))) SetIf(l, L(campo), st->value(L(coluna)));
    // Stored as whole numbers but Boolean in memory; SetSaveLinhasFields turns them back into 1 or
    // 0.
    for (const char* c : {"TEM_LINHAS", "READ_ONLY"})
        if (Has(st, L(c))) SetIf(l, L(c), ValueOf(st, L(c)).toInt() != 0);
    // Only a stored report line has the balance columns, so finding this one tells the two sources
    // apart.
    const bool guardada = Has(st, QStringLiteral("SALDO_ANT_QTD"));
    // A budget line is measured by its own number; a stored report line keeps the
    // budget line it measures, whatever its own number is now.
    SetIf(l, QStringLiteral("REF_ORC_LINHA"),
          ValueOf(st, guardada ? QStringLiteral("REF_ORC_LINHA") : QStringLiteral("LINHA")));
    if (guardada) {
        for (const char* c : kFigurasGuardadas) SetIf(l, L(c), ValueOf(st, L(c)));
        for (const char* c :
             {"REF_ORC_ANO", "REF_ORC_NUMERO", "REF_ORC_TIPO_DOC", "REF_ORC_SERIE", "REF_ORC_DATA"})
            SetIf(l, L(c), ValueOf(st, L(c)));
    }
    // Keeps the highest line number seen so far, so that lines added later can be numbered after
    // it.
    MaxNumOrdem = std::max(MaxNumOrdem, ValueOf(l, QStringLiteral("Linha")).toInt());
    // Balances are worked out again only when the report is being edited. One opened to read keeps
    // the figures it was stored with.
    if (DataSet* m = TblDocMaster(); m && m->isEditing()) CalcularDocLinhaChanges(nullptr);
}

// Completes a line that comes from a budget: what is still pending there becomes its starting
// balance, and the REF_ORC fields record the budget line it came from.
void TAutosMedicao::SetLoadLinhasFromFields(TTipoDocumento) {
    DataSet* st = TblDocLinhas();
    MemTable* l = TblMemDocLinhas();
    if (!st || !l) return;
    // Keeps null apart from 0, which Num would not do. A pending quantity of 0 says that nothing
    // is left to measure, while null says that the budget holds no figure, and MedicaoInicial
    // receives that difference.
    const auto pendente = [st](const char* c) -> std::optional<double> {
        const QVariant v = ValueOf(st, L(c));
        if (v.isNull()) return std::nullopt;
        return v.toDouble();
    };
    TMedicaoLinha v = LerLinha(l);
    MedicaoInicial(v, {pendente("QTD_PENDENTE"), pendente("VALOR_PENDENTE"), pendente("PER_PENDENTE")});
    EscreverLinha(l, v);
    SetIf(l, QStringLiteral("REF_ORC_DATA"), ValueOf(st, QStringLiteral("DATA")));
    SetIf(l, QStringLiteral("REF_ORC_ANO"), ValueOf(st, QStringLiteral("ANO")));
    SetIf(l, QStringLiteral("REF_ORC_NUMERO"), ValueOf(st, QStringLiteral("NUMERO")));
    SetIf(l, QStringLiteral("REF_ORC_TIPO_DOC"), ValueOf(st, QStringLiteral("TIPO_DOC")));
    SetIf(l, QStringLiteral("REF_ORC_SERIE"), ValueOf(st, QStringLiteral("SERIE")));
    SetIf(l, QStringLiteral("REF_ORC_LINHA"), ValueOf(st, QStringLiteral("LINHA")));
}

// Tells a load into an empty report from one that adds to existing lines, to decide whether the
// report counts as complete.
void TAutosMedicao::LoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                                   const QString& ASerie, const QString& AVersao, bool ANomeDoc) {
    MemTable* l = TblMemDocLinhas();
    // Has to be read before the load, since afterwards the table has lines in either case.
    const bool inteira = !IsOpen(l) || l->recordCount() == 0;
    TOrcamento::LoadLinhasFrom(AOrigem, ANumero, AAno, ATipo, ASerie, AVersao, ANomeDoc);
    // Lines left out mark the report as incomplete. A clean load clears the mark only if the
    // report was empty before: when a first load missed a line, adding a second set without errors
    // does not bring that line back, so the mark stays.
    if (fLinhasNaoCopiadas > 0)
        fLoadIncompleto = true;
    else if (inteira)
        fLoadIncompleto = false;
}

// ---------------------------------------------------------------- saving

bool TAutosMedicao::SetSaveDocMasterFields(bool AFechar) {
    // Goes straight to TDocumento's version and not to the one in TOrcamento, so anything a budget
    // adds to this step is not done for a report.
    TDocumento::SetSaveDocMasterFields(AFechar);
    FibDataSet* m = TblDocMaster();
    if (!m) return true;
    SetIf(m, QStringLiteral("VALOR_DELTA"), 1);
    SetIf(m, QStringLiteral("HORA"), QTime::currentTime());
    if (ValueOf(m, QStringLiteral("REF_ORC_SERIE")).toString().isEmpty())
        SetIf(m, QStringLiteral("REF_ORC_SERIE"), QStringLiteral("-"));
    // The application to the budget belongs to its own procedure; the header never
    // writes it back.
    QStringList nunca = m->neverWrittenFields();
    // The names are added to those already on the list, without repeating one. ORC_OK, ORC_SEQ and
    // ORC_DATA change when the report is applied, and NUMERO_AUTO is written by NumerarAuto; an
    // old value held in the header would otherwise overwrite them.
    for (const char* c : {"ORC_OK", "ORC_SEQ", "ORC_DATA", "NUMERO_AUTO"})
        if (!nunca.contains(L(c), Qt::CaseInsensitive)) nunca << L(c);
    m->setNeverWrittenFields(nunca.join(QLatin1Char(';')));
    return true;
}

// Prepares one stored line from the header and the memory line being saved. False means that one
// of the two line datasets is not available.
bool TAutosMedicao::SetSaveLinhasFields() {
    DataSet* st = TblDocLinhas();
    DataSet* l = LinhaEmGravacao();
    DataSet* m = TblDocMaster();
    if (!st || !IsOpen(l)) return false;
    // Header values are repeated on each line. This includes the budget's reference, so the header
    // decides which budget the line points to, and the line itself supplies just REF_ORC_LINHA
    // further down.
    for (const char* c : {"NUMERO", "TIPO_DOC", "SERIE", "DATA", "DESTINO", "ENTIDADE_ID", "OBRA_ID",
                          "MOEDA_ID", "CAMBIO", "REF_ORC_NUMERO", "REF_ORC_TIPO_DOC", "REF_ORC_ANO",
                          "REF_ORC_DATA", "REF_ORC_SERIE", "REF_ORC_VERSAO"})
        SetIf(st, L(c), ValueOf(m, L(c)));
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    // The year follows the report's date, and the header's ANO is used only when there is no valid
    // date.
    SetIf(st, QStringLiteral("ANO"), d.isValid() ? QVariant(d.year()) : ValueOf(m, QStringLiteral("ANO")));
    if (d.isValid()) {
        SetIf(st, QStringLiteral("MES"), d.month());
        // This is the ISO week number, so the first days of January can carry week 52 or 53 beside
        // the new year in ANO.
        SetIf(st, QStringLiteral("SEMANA"), d.weekNumber());
    }
    for (const auto& [coluna, campo] : kColunasDoOrcamento) SetIf(st, L(coluna), ValueOf(l, L(campo)));
    // Nine of the fifteen figures are stored. The accumulated ones are left out because the query
    // that reads the lines derives them again.
    for (const char* c :
         {"SALDO_ANT_QTD", "SALDO_ANT_VALOR", "SALDO_ANT_PERCENT", "MEDICAO_QTD", "MEDICAO_VALOR",
          "MEDICAO_PERCENT", "SALDO_DEP_QTD", "SALDO_DEP_VALOR", "SALDO_DEP_PERCENT"})
        SetIf(st, L(c), ValueOf(l, L(c)));
    SetIf(st, QStringLiteral("LINHA"), ValueOf(l, QStringLiteral("Linha")));
    SetIf(st, QStringLiteral("REF_ORC_LINHA"), ValueOf(l, QStringLiteral("REF_ORC_LINHA")));
    for (const char* c : {"TEM_LINHAS", "READ_ONLY"}) SetIf(st, L(c), ValueOf(l, L(c)).toBool() ? 1 : 0);
    SetIf(st, QStringLiteral("OK"), 0);
    return true;
}

void TAutosMedicao::SetDocFieldFormats() {
    MemTable* l = TblMemDocLinhas();
    for (const char* f : {"Qtd_Total", "SALDO_ANT_QTD", "SALDO_DEP_QTD", "Medicao_Qtd", "ACUM_ANT_QTD", "ACUM_DEP_QTD"})
        SetFieldFormat(FieldOf(l, L(f)), Doc_QDecimais());
    // Values and totals of a line take the decimals of prices. The decimals of totals apply to the
    // two header fields at the end.
    for (const char* f : {"SALDO_ANT_VALOR", "SALDO_DEP_VALOR", "Medicao_Valor", "Preco", "Preco_Base", "Total",
                          "Total_Base", "ACUM_ANT_VALOR", "ACUM_DEP_VALOR"})
        SetFieldFormat(FieldOf(l, L(f)), Doc_PDecimais());
    for (const char* f : {"SALDO_ANT_PERCENT", "SALDO_DEP_PERCENT", "ACUM_ANT_PERCENT", "ACUM_DEP_PERCENT"})
        SetFieldFormat(FieldOf(l, L(f)), 2);
    // The measured percentage as its spin editor shows it.
    if (Field* f = FieldOf(l, QStringLiteral("Medicao_Percent"))) f->setDisplayFormat(QStringLiteral("#0.00"));
    for (const char* f : {"TOTAL", "TOTAL_BASE"})
        SetFieldFormat(FieldOf(TblDocMaster(), L(f)), Doc_TDecimais());
}

// Saves the report first and numbers it afterwards, because the number is recorded under the key
// of a report that must already be there. Both use the save's transaction, so a failure in the
// numbering does not leave a stored report without a number.
bool TAutosMedicao::SaveTables() {
    if (!TOrcamento::SaveTables()) return false;
    try {
        NumerarAuto(GravarTransaction());
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Não foi possível numerar o auto na obra!"), &e);
        return false;
    }
}

bool TAutosMedicao::SaveOtherTables() {
    FibDataSet* m = TblDocMaster();
    // Only the closing save applies a report; "Lançar no Orçamento" is TMedicoesMovs' own.
    if (!m || !IsGravando()) return true;
    const TDocItem key = ChaveDocMaster();
    // Uses the save's own transaction, so the report and its effect on the budget are committed
    // together or not at all.
    TMedicoesMovs movs(m->database(), GravarTransaction());
    if (movs.Processar(key.Numero, key.Ano, key.Tipo, key.Serie, 1)) return true;
    const std::optional<db::DbError>& erro = movs.LastError();
    // Another user's application held the budget: the save runs again and sees it.
    if (erro && db::isRetryable(*erro)) throw *erro;
    // A refusal by the rules of the budget is not a database error. It is passed on without one,
    // so the user sees the reason and no technical detail.
    const bool falhou = erro && erro->kind() != db::ErrorKind::Other;
    FalhaGravar(TMedicoesMovs::MensagemRecusa(movs.Motivo()), falhou ? &*erro : nullptr);
    return false;
}

// Posts a closed report to the works; for an open one there is nothing to do, and that counts as
// success. The procedure is the one LancarNaObra runs when such a posting was left pending.
bool TAutosMedicao::LancarEmMovimentosDeObra() {
    if (!IsDocFechado()) return true;
    return ExecLancamento(QStringLiteral("SAVE_MEDICAO_EM_OBRA"), ChaveDocMaster(), QStringLiteral("obras"));
}

// Gives the report its number within a works and side. It looks for the number already held, keeps
// it if works and side are the same, or else removes it and takes the next free one, and finally
// writes the number to the header row.
void TAutosMedicao::NumerarAuto(db::Transaction& tr) {
    FibDataSet* m = TblDocMaster();
    if (!m) return;
    const TDocItem key = ChaveDocMaster();
    const QVariantMap chave{{QStringLiteral("TIPO_DOC"), key.Tipo},
                            {QStringLiteral("SERIE"), key.Serie},
                            {QStringLiteral("ANO"), key.Ano},
                            {QStringLiteral("NUMERO"), key.Numero}};
    // The key is offered to each statement, which takes just the parts it has parameters for. The
    // extra values are set without that test, so a statement must have a parameter for each of
    // them.
    const auto preparar = [&](db::Query& q, const QVariantMap& extra) {
        for (auto it = chave.begin(); it != chave.end(); ++it)
            if (q.hasParam(it.key())) q.setParam(it.key(), it.value());
        for (auto it = extra.begin(); it != extra.end(); ++it) q.setParam(it.key(), it.value());
    };
    tr.ensureStarted();
    const qlonglong obra = ValueOf(m, QStringLiteral("OBRA_ID")).toLongLong();
    const int destino = ValueOf(m, QStringLiteral("DESTINO")).toInt();
    int numero = 0;
    {
        db::Query q(tr, BudgetsSql("AutosMedicao.NumeradorDoDocumento"));
        preparar(q, {});
        q.execute();
        // A report moved to another works or side leaves numero at 0, which leads to the removal
        // below and to a new number in its new place.
        if (q.next()) {
            // A report keeps its number while its works and side stay.
            if (q.value(0).toLongLong() == obra && q.value(1).toInt() == destino) numero = q.value(2).toInt();
            // The result is closed before the row it came from is deleted.
            q.close();
            if (numero <= 0) {
                db::Query del(tr, BudgetsSql("AutosMedicao.EliminarNumerador"));
                preparar(del, {});
                del.execute();
            }
        }
    }
    const QVariantMap lado{{QStringLiteral("OBRA_ID"), obra}, {QStringLiteral("DESTINO"), destino}};
    // Another user saving a report of the works takes the number first: the unique key
    // makes this insert wait for them, then refuse, and the next number is tried.
    for (int tentativa = 0; numero <= 0; ++tentativa) {
        db::Query max(tr, BudgetsSql("AutosMedicao.Numerador"));
        preparar(max, lado);
        max.execute();
        // With 7 as the highest number this tries 8; with no reports yet the result is null or
        // empty, and the first number is 1.
        const int proximo = (max.next() && !max.value(0).isNull() ? max.value(0).toInt() : 0) + 1;
        max.close();
        db::Query ins(tr, BudgetsSql("AutosMedicao.InserirNumerador"));
        QVariantMap p = lado;
        p.insert(QStringLiteral("NUMERO_AUTO"), proximo);
        preparar(ins, p);
        try {
            ins.execute();
            numero = proximo;
        } catch (const db::DbError& e) {
            // A number already taken is the one error that leads to another try. Other errors
            // leave at once, and so does the 51st refusal, which keeps the loop from running for
            // ever.
            if (e.kind() != db::ErrorKind::UniqueViolation || tentativa >= 50) throw;
        }
    }
    // Runs for a kept number too. The header's own save never writes NUMERO_AUTO, so this
    // statement is what puts it in the report.
    db::Query upd(tr, BudgetsSql("AutosMedicao.GravarNumeroAuto"));
    preparar(upd, {{QStringLiteral("NUMERO_AUTO"), numero}});
    upd.execute();
}

// Sends the reports, their lines and their numbers together, since a report without its row in the
// numbers table would be numbered again elsewhere.
bool TAutosMedicao::UpdateToSync() {
    return SincronizarTabelas({QStringLiteral("MEDICOES"), QStringLiteral("MEDICOES_LINHAS"),
                               QStringLiteral("MEDICOES_NUMERADORES")});
}
