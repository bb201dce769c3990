/*
 * Keeps the costs of a production document, which uses up component lines and labour rows to make
 * one product, and turns it into stock rows. Line costs sum into CUSTO_ARTIGOS and labour into
 * CUSTO_MAO_OBRA, and CalcularTotais derives the header totals from those two, so the sums have to
 * come first. Serial numbers of the product and of the components share one stored table but sit
 * in two memory tables, which are swapped while inherited code runs. SaveOtherTables clears
 * leftover rows and then calls the stock writers, which post through Escrever with the sign
 * fDoc_StkDelta for the product and the opposite one for components.
 */
#include "stock/engine/Producao.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"

#include <QSet>
#include <cmath>

using namespace kv;
using namespace kv::docfields;

namespace {

// Meant for plain ASCII field, table and index names; the accented messages go through
// QStringLiteral or fromUtf8 instead, because Latin-1 decoding would garble their UTF-8 bytes.
QString S(const char* s) {
    return QString::fromLatin1(s);
}

// A null value reads as 0, so sums and products need no null check of their own; where null must
// differ from 0 the code uses ValueOf directly.
double NumDe(DataSet* ds, const char* campo) {
    return ValueOf(ds, S(campo)).toDouble();
}

// The day a time without a day stands on (day 0 of the day counts).
const QDate kDiaZero(1899, 12, 30);

// A time of day from a stored or typed value: a time, or the time of a date and time.
QTime HoraDe(const QVariant& v) {
    // A QTime is returned as it is because QVariant has no conversion from a time to a QDateTime;
    // null gives an invalid QTime, which callers test with isValid.
    if (v.isNull() || !v.isValid()) return {};
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    return v.toDateTime().time();
}

// Marks the document as working for the life of a scope, also when an exception leaves it.
// CalcularDocLinhas and CalcularDocTempos return at once while the mark is set, so field changes
// made inside cannot start a second recalculation. Guards nest: CalcularDocLinhas holds one while
// CalcularDocLinhaChanges takes another.
struct Trabalho {
    TDocumento* d;
    explicit Trabalho(TDocumento* doc) : d(doc) { d->BeginWorking(); }
    ~Trabalho() { d->EndWorking(); }
};

// The indexes a memory table gets when it has their fields.
void Indices(MemTable& t, std::initializer_list<const char*> nomes) {
    // Each name is also the field list, split at the semicolons: "CODIGO;LINHA" is added when both
    // fields exist. Since index name and field list are the same text, callers can ask
    // indexNames() for it before selecting it.
    for (const char* n : nomes) {
        bool todos = true;
        for (const QString& f : S(n).split(QLatin1Char(';')))
            if (!t.findField(f)) todos = false;
        if (todos) t.addIndex(S(n), S(n));
    }
}

// What the product is: a size/colour reference, with serial numbers, grids or lots.
const char* const kFlagsDoProduto[] = {"IS_REFERENCIA", "TEM_SERIES", "TEM_GRELHAS", "TEM_LOTES"};

// Used by the writer of product and component rows and also by SaveOtherTables when clearing
// leftover rows fails.
const QString kErroLinhasMov =
    QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._MOVIMENTOS\"!");
const QString kErroGrelhasMov =
    QStringLiteral("Ocorreu um erro ao gravar grelhas do documento em \"..._MOVIMENTOS\"!");
const QString kErroLotesMov =
    QStringLiteral("Ocorreu um erro ao gravar lotes do documento em \"..._MOVIMENTOS\"!");
// Shared by the two serial-number writers, so the message alone does not tell product from
// component.
const QString kErroSeriesMov =
    QStringLiteral("Ocorreu um erro ao gravar números de série do documento em \"..._MOVIMENTOS\"!");

} // namespace

// ---------------------------------------------------------------- the kind

void DefineMemProducaoLinhas(MemTable& t) {
    // The common line fields come first; the two base-currency costs are added here because
    // CalcularDocLinhaChanges fills them and the stock rows take their prices from them.
    DefineMemDocLinhas(t);
    for (const char* f : {"Custo_Un_Base", "Custo_Total_Base"}) t.addField(S(f), FieldType::Float);
}

// INICIO and FIM hold a full date and time although they show as HH:mm, so a task may end on the
// day after it began. DURACAO is a time of day and cannot show 24 hours or more; HORAS holds the
// real number and DURACAO_HORAS its text.
void DefineMemProducaoTempos(MemTable& t) {
    t.addField(QStringLiteral("LINHA"), FieldType::AutoInc);
    t.addField(QStringLiteral("TECNICO_PK"), FieldType::String, 15);
    t.addField(QStringLiteral("TAREFA_PK"), FieldType::String, 15);
    t.addField(QStringLiteral("DATA_TAREFA"), FieldType::Date);
    t.addField(QStringLiteral("INICIO"), FieldType::DateTime);
    t.addField(QStringLiteral("FIM"), FieldType::DateTime);
    t.addField(QStringLiteral("DURACAO"), FieldType::Time);
    for (const char* f : {"HORAS", "VALOR_HORA", "VALOR_TOTAL"}) t.addField(S(f), FieldType::Float);
    t.addField(QStringLiteral("ReadOnly"), FieldType::Boolean);
    t.addField(QStringLiteral("DURACAO_HORAS"), FieldType::String, 16);
    t.findField(QStringLiteral("INICIO"))->setDisplayFormat(QStringLiteral("HH:mm"));
    t.findField(QStringLiteral("FIM"))->setDisplayFormat(QStringLiteral("HH:mm"));
    t.findField(QStringLiteral("DATA_TAREFA"))->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    for (const char* f : {"VALOR_HORA", "VALOR_TOTAL"})
        t.findField(S(f))->setDisplayFormat(QStringLiteral("#,##0.00"));
    // LINHA numbers itself, so ordering by it keeps the rows in the order they were entered.
    t.addIndex(QStringLiteral("LINHA"), QStringLiteral("LINHA"));
    t.setIndexName(QStringLiteral("LINHA"));
}

// Built once, at the first call, and kept until the program ends, so callers may hold the
// reference.
const TDocKind& ProducoesKind() {
    static const TDocKind k = [] {
        TDocKind d;
        d.Categorias = {tdProducoes};
        d.Master = QStringLiteral("PRODUCOES");
        d.Gerador = QStringLiteral("GEN_PRODUCOES_ID");
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = QStringLiteral("PRODUCOES_LINHAS");
        d.Grelhas = QStringLiteral("PRODUCOES_GRELHAS");
        d.NumSeries = QStringLiteral("PRODUCOES_NUMSERIES");
        d.Lotes = QStringLiteral("PRODUCOES_LOTES");
        d.Notas = QStringLiteral("PRODUCOES_NOTAS");
        d.Anexos = QStringLiteral("PRODUCOES_ANEXOS");
        d.NotasPorId = false;
        // The components only: LINHA -1 is the product's.
        d.SelectLinhas = StockSql("Producao.Linhas");
        // Bind asks for this table by the same name; the two texts must stay equal or the labour
        // rows get no stored table.
        d.DetalhesExtra = {QStringLiteral("PRODUCOES_TEMPOS")};
        d.ProcLocalizar = QStringLiteral("LOCATE_DOC_PRODUCAO");
        d.ProcAnular = QStringLiteral("ANULAR_PRODUCAO");
        d.TipoRelatorio = 17;
        d.ListaRapidaCli = QStringLiteral("V_FASTLISTPRODUCOES");
        d.ListaRapidaFor = QStringLiteral("V_FASTLISTPRODUCOES");
        d.DefinirLinhas = DefineMemProducaoLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        // The editor's access key does not depend on the document type or the entity type.
        d.AcessoEditor = [](TTipoDocumento, TTipoEntidade) { return 30580; };
        return d;
    }();
    return k;
}

// Hours from start to end, where an end at or before the start belongs to the next day. 22:00 to
// 06:00 is 79200 s against 21600 s, so the end becomes 108000 s and the result is 8. Equal times
// on a valid day give 24, not 0.
double HorasDaTarefa(const QDate& ADia, const QTime& AInicio, const QTime& AFim) {
    // Day counts in seconds, as the day and its time of day add up.
    const qint64 dia = ADia.isValid() ? kDiaZero.daysTo(ADia) * 86400 : 0;
    const qint64 inicio = dia + (AInicio.isValid() ? QTime(0, 0).secsTo(AInicio) : 0);
    qint64 fim = dia + (AFim.isValid() ? QTime(0, 0).secsTo(AFim) : 0);
    if (inicio >= fim && fim != 0 && inicio != 0) fim += 86400;
    return static_cast<double>(fim - inicio) / 3600.0;
}

// Rounds to whole seconds before splitting, so 1.5 gives "01:30:00" and no part can reach 60.
// Hours go past two digits when needed (100 gives "100:00:00"), and the minus sign is left out
// when a tiny negative rounds to zero.
QString TextoDuracao(double horas) {
    const qint64 total = std::llround(std::abs(horas) * 3600);
    return QStringLiteral("%1%2:%3:%4")
        .arg(horas < 0 && total > 0 ? QStringLiteral("-") : QString())
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------- the document

TProducao::TProducao(TMyDM& dm, QObject* parent) : TDocumento(dm, parent) {
    // The parent owns the table, so the destructor has nothing to delete.
    fTblMemDocTempos = new MemTable(this);
    fTblMemDocTempos->setObjectName(QStringLiteral("MemDocTempos"));
    DefineMemProducaoTempos(*fTblMemDocTempos);
    fTblMemDocTempos->open();
}

TProducao::~TProducao() = default;

// The inherited binding runs first, so that the stored tables are in place before the labour table
// is taken from the extras. The component serial tables may not exist yet, hence the null check
// before opening them.
void TProducao::Bind(TDocTables& tables) {
    TDocumento::Bind(tables);
    SetTblDocTempos(tables.Extra(QStringLiteral("PRODUCOES_TEMPOS")));
    for (MemTable* t : {fTblMemLinhasNumSeries.data(), fTblMemLinhasTempNumSeries.data()})
        if (t && !t->active()) t->open();
}

void TProducao::SetTblDocTempos(FibDataSet* t) {
    fTblDocTempos = t;
}

// Adds to the inherited product table a second pair for the components' serial numbers: a table
// with the stored table's fields, and a view attached to it with indexes of its own. A repeated
// call keeps the existing pair, and without a stored table there are no fields to copy, so nothing
// is made.
void TProducao::CreateTblMemDocNumSeries() {
    TDocumento::CreateTblMemDocNumSeries();
    if (fTblMemLinhasNumSeries || !fTblDocNumSeries) return;
    // A stored table that was never opened may have no fields yet; without preparing them
    // createFieldsFrom would copy an empty list.
    if (auto* fib = qobject_cast<FibDataSet*>(fTblDocNumSeries.data()); fib && fib->fieldCount() == 0)
        fib->prepareFields();
    auto* t = new MemTable(this);
    t->setObjectName(QStringLiteral("MemLinhasNumSeries"));
    t->createFieldsFrom(*fTblDocNumSeries);
    Indices(*t, {"NUMSERIE", "CODIGO", "LINHA", "NUMSERIE;LINHA", "CODIGO;LINHA", "CODIGO;NUMSERIE",
                 "NUMSERIE_ORIGEM"});
    if (t->indexNames().contains(QStringLiteral("CODIGO;NUMSERIE")))
        t->setIndexName(QStringLiteral("CODIGO;NUMSERIE"));
    auto* v = new MemTable(this);
    v->attachTo(t);
    Indices(*v, {"NUMSERIE", "CODIGO", "LINHA", "CODIGO;LINHA", "CODIGO;NUMSERIE"});
    if (v->indexNames().contains(QStringLiteral("CODIGO;NUMSERIE")))
        v->setIndexName(QStringLiteral("CODIGO;NUMSERIE"));
    fTblMemLinhasNumSeries = t;
    fTblMemLinhasTempNumSeries = v;
}

// Runs f with the components' serial tables standing in for the product's, so inherited code and
// SetSaveNumSeriesFields, which know one pair of members, work on component rows. Code inside f
// must read the members and not pointers taken before the call, or it would still touch the
// product's rows.
void TProducao::ComTabelaDosComponentes(const std::function<void()>& f) {
    struct Repor {
        // The destructor puts the product's tables back even when f throws. QPointer turns null if
        // a table is destroyed meanwhile, so no dangling pointer is restored.
        TProducao* d;
        QPointer<MemTable> tabela, vista;
        ~Repor() {
            d->fTblMemDocNumSeries = tabela;
            d->fTblMemDocTempNumSeries = vista;
        }
    } repor{this, fTblMemDocNumSeries, fTblMemDocTempNumSeries};
    fTblMemDocNumSeries = fTblMemLinhasNumSeries;
    fTblMemDocTempNumSeries = fTblMemLinhasTempNumSeries;
    f();
}

// ---------------------------------------------------------------- defaults

void TProducao::InitTblDocMaster() {
    TDocumento::InitTblDocMaster();
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    // The inherited defaults are already in the row here, so the values below win wherever both
    // set the same field.
    SetIf(m, QStringLiteral("DATA_ABERTURA"), QDateTime::currentDateTime());
    for (const char* f : {"CUSTO_ARTIGOS", "CUSTO_ARTIGOS_BASE", "CUSTO_MAO_OBRA", "CUSTO_MAO_OBRA_BASE",
                          "TOTAL", "TOTAL_BASE"})
        SetIf(m, S(f), 0.0);
    // A new production makes one unit. QTD_TOTAL multiplies the quantity of each component line,
    // so a start of 0 would bring the component costs to 0.
    for (const char* f : {"QTD", "QTD_FACTOR", "QTD_TOTAL"}) SetIf(m, S(f), 1.0);
    for (const char* f : {"LINHAS", "TAREFAS"}) SetIf(m, S(f), 0);
    for (const char* f : kFlagsDoProduto) SetIf(m, S(f), 0);
    // The first field's presence stands for all six: the schema is expected to have the whole
    // group or none of it.
    if (Has(m, QStringLiteral("T_ECO_VALOR")))
        for (const char* f : {"T_ECO_VALOR", "T_ECO_VALOR_BASE", "T_ECO_REEE", "T_ECO_REEE_BASE",
                              "T_DIREITOS_AUTOR", "T_DIREITOS_AUTOR_BASE"})
            SetIf(m, S(f), 0.0);
}

bool TProducao::NovoDocumento(bool ALimpar) {
    if (!TDocumento::NovoDocumento(ALimpar)) return false;
    // Without ALimpar the labour rows and component serials stay in memory. The product's serial
    // table is not cleared here but left to the inherited method.
    if (ALimpar) {
        LimparTblMemDocTempos();
        LimparMemTable(fTblMemLinhasNumSeries);
    }
    return true;
}

void TProducao::InitTblMemDocLinhas() {
    TDocumento::InitTblMemDocLinhas();
    MemTable* l = fTblMemDocLinhas;
    if (!l || !l->isEditing()) return;
    // Many fields change below; under the guard a call to CalcularDocLinhas returns at once
    // instead of summing a half-filled line.
    Trabalho t(this);
    SetIf(l, QStringLiteral("Tem_Linhas"), false);
    SetIf(l, QStringLiteral("Parent_Linha"), -1);
    SetIf(l, QStringLiteral("ReadOnly"), false);
    SetIf(l, QStringLiteral("Armazem"), UltimoArmazem);
    for (const char* f : {"Qtd", "QtdInicial", "QtdStk", "Custo_Un", "Custo_Un_Base", "Custo_Total",
                          "Custo_Total_Base", "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal"})
        SetIf(l, S(f), 0.0);
    SetIf(l, QStringLiteral("MovStk"), false);
    // Must be 1 and not 0, because QtdTotal is multiplied by it and the line's cost depends on
    // QtdTotal.
    SetIf(l, QStringLiteral("QtdFactor"), 1.0);
    if (Has(l, QStringLiteral("IS_REFERENCIA"))) {
        for (const char* f : {"Tem_Series", "Tem_Lotes", "IS_REFERENCIA", "Tem_Grelhas"})
            SetIf(l, S(f), false);
        for (const char* f : {"REF_ARTIGO", "HOR", "VER"}) SetIf(l, S(f), QString());
    }
}

void TProducao::SetEntidade(const QVariant& Value) {
    // Null is kept and ends the call, which is how the entity is cleared. A value that
    // LocateEntidade does not find ends as null too, so fEntidade never keeps a key without its
    // record.
    if (Value != fEntidade) fEntidade = Value;
    if (Value.isNull()) return;
    FibDataSet* e = fTblEntidades;
    if (!e) return;
    if (!LocateEntidade(Value)) {
        fEntidade = QVariant();
        return;
    }
    // An inactive client is not kept on a header being edited.
    FibDataSet* m = fTblDocMaster;
    if (m && m->isEditing() && ValueOf(e, QStringLiteral("INACTIVO")).toBool() &&
        !ValueOf(m, QStringLiteral("CLIENTE_PK")).isNull())
        m->setValue(QStringLiteral("CLIENTE_PK"), QVariant());
}

// Fills Preco from one of the article's price columns. APreco 0 defers to the type's DOC_PRECO; -2
// picks the purchase price, 1 to 5 a sale price, and any other value, including a missing
// DOC_PRECO (-1), the cost price. The row must be in edit and fTblArtigos must stand on the line's
// article, since the price is read from its current record.
void TProducao::SetPrecoLinha(int APreco) {
    MemTable* l = fTblMemDocLinhas;
    FibDataSet* a = fTblArtigos;
    if (!l || !l->isEditing() || !IsOpen(a) || a->isEmpty()) return;
    if (ValueOf(l, QStringLiteral("REF_ARTIGO")).toString().isEmpty() ||
        ValueOf(l, QStringLiteral("Codigo")).toString().isEmpty())
        return;
    if (APreco == 0) {
        const QVariant p = TipoDocValue(QStringLiteral("DOC_PRECO"));
        APreco = p.isNull() ? -1 : p.toInt();
    }
    QString coluna = QStringLiteral("PRECO_CUSTO");
    if (APreco == -2)
        coluna = QStringLiteral("PRECO_COMPRA");
    else if (APreco >= 1 && APreco <= 5)
        coluna = QStringLiteral("PRECO_VENDA%1").arg(APreco);
    double preco = ValueOf(a, coluna).toDouble();
    const QString un = ValueOf(l, QStringLiteral("Un")).toString();
    const double factor = NumDe(l, "QtdFactor");
    // A price of 24 with a factor of 12 becomes 2. The loop stops at the first matching unit, so a
    // unit name entered twice does not divide twice, and a factor of 0 leaves the price as it is.
    if (!un.isEmpty() && factor != 0)
        for (const char* u : {"Uni1", "Uni2", "Uni3"})
            if (ValueOf(l, S(u)).toString() == un) {
                preco /= factor;
                break;
            }
    l->setValue(QStringLiteral("Preco"), preco);
}

// ---------------------------------------------------------------- arithmetic

void TProducao::CalcularDocLinhaChanges(MemTable* ADataSet) {
    MemTable* l = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    if (!l || !l->isEditing()) return;
    Trabalho t(this);
    // Comes first because QtdTotal below is multiplied by the factor this call refreshes.
    UpdateQtdFactor(l);
    // The line's quantity is per product unit; its total is for the whole production.
    const double qtdTotal = GetQtdGeral(l) * NumDe(l, "QtdFactor") *
                            ValueOf(fTblDocMaster, QStringLiteral("QTD_TOTAL")).toDouble();
    l->setValue(QStringLiteral("QtdTotal"), qtdTotal);
    l->setValue(QStringLiteral("Qtd"), RoundToDecimals(Doc_QDecimais(), NumDe(l, "Qtd")));
    // Rounded before it is multiplied, so Custo_Total is the stored unit cost times the quantity:
    // at two decimals 1.234 for 100 units gives 123, not 123.4.
    const double custoUn = RoundToDecimals(Doc_PDecimais(), NumDe(l, "Custo_Un"));
    l->setValue(QStringLiteral("Custo_Un"), custoUn);
    const double custoTotal = custoUn * qtdTotal;
    l->setValue(QStringLiteral("Custo_Total"), custoTotal);
    // Charges per unit of the component, for every product unit made, like its cost.
    const double geral = GetQtdGeral(l) * ValueOf(fTblDocMaster, QStringLiteral("QTD_TOTAL")).toDouble();
    SetIf(l, QStringLiteral("T_EcoValor"), NumDe(l, "EcoValor") * geral);
    SetIf(l, QStringLiteral("T_EcoREEE"), NumDe(l, "EcoREEE") * geral);
    SetIf(l, QStringLiteral("T_DireitosAutor"), NumDe(l, "DireitosAutor") * geral);
    // Base amounts are document amounts divided by the exchange rate: 30 at a rate of 1.25 is 24.
    // They are not rounded here; the stock writers round the net price to 6 decimals.
    const double cambio = Cambio();
    SetIf(l, QStringLiteral("Custo_Un_Base"), custoUn / cambio);
    SetIf(l, QStringLiteral("Custo_Total_Base"), custoTotal / cambio);
}

// Deliberately empty, so the inherited profit calculation does not run on component lines, which
// carry a cost here.
void TProducao::CalcularDocLinhaLucro() {}

// Sums the lines into CUSTO_ARTIGOS and refreshes the header. With ACompleto each line is
// recomputed first; without it the line amounts are taken as they stand, which is enough after one
// line was edited or deleted but not after a change to the header's quantity or the exchange rate.
void TProducao::CalcularDocLinhas(bool ACompleto) {
    MemTable* l = fTblMemDocLinhas;
    if (IsWorking() || !IsOpen(l)) return;
    double custo = 0;
    {
        Trabalho t(this);
        ClearTotaisDoc();
        // Any edit in progress has to be settled before the loop moves off the current row.
        l->checkBrowseMode();
        const int pos = l->recNo();
        l->disableControls();
        for (l->first(); !l->eof(); l->next()) {
            if (ACompleto) {
                l->edit();
                CalcularDocLinhaChanges(l);
                l->post();
            }
            // The charges count as part of the component cost: a Custo_Total of 30 with a
            // T_EcoValor of 2 adds 32.
            custo += NumDe(l, "Custo_Total") + NumDe(l, "T_EcoValor") + NumDe(l, "T_EcoREEE") +
                     NumDe(l, "T_DireitosAutor");
        }
        // The bounds check covers an empty table, where there is no row to go back to.
        if (pos >= 0 && pos < l->recordCount()) l->setRecNo(pos);
        l->enableControls();
        // Without lines the cost is 0, not the last one computed.
        FibDataSet* m = fTblDocMaster;
        if (m && m->isEditing()) m->setValue(QStringLiteral("CUSTO_ARTIGOS"), custo);
    }
    // Called after the block has closed, so the guard is released and the header changes are made
    // outside the working state.
    CalcularTotais();
}

// Recomputes the labour row in edit: 22:00 to 06:00 at 10 an hour gives HORAS 8 and VALOR_TOTAL
// 80. Just the time of day of INICIO and FIM is read and the day comes from DATA_TAREFA, so
// running it again on a row whose FIM already lies on the next day gives the same result.
void TProducao::CalcularDocTempoChanges() {
    MemTable* t = fTblMemDocTempos;
    if (!t || !t->isEditing()) return;
    Trabalho w(this);
    const QDate dia = ValueOf(t, QStringLiteral("DATA_TAREFA")).toDate();
    const QVariant vi = ValueOf(t, QStringLiteral("INICIO")), vf = ValueOf(t, QStringLiteral("FIM"));
    const QTime inicio = HoraDe(vi), fim = HoraDe(vf);
    const double horas = HorasDaTarefa(dia, inicio, fim);
    const QDate base = dia.isValid() ? dia : kDiaZero;
    if (inicio.isValid()) t->setValue(QStringLiteral("INICIO"), QDateTime(base, inicio));
    // FIM is rebuilt as start plus span, which puts the end of a night task on the following day.
    // Without a start there is nothing to count from, and FIM stays as typed.
    if (fim.isValid() && inicio.isValid())
        t->setValue(QStringLiteral("FIM"),
                    QDateTime(base, inicio).addSecs(static_cast<qint64>(std::llround(horas * 3600))));
    const qint64 segundos = std::llround(horas * 3600);
    // The span as a time of day is what "Duração" shows; a whole day is kept in HORAS.
    t->setValue(QStringLiteral("DURACAO"), QTime(0, 0).addSecs(static_cast<int>(segundos % 86400)));
    t->setValue(QStringLiteral("HORAS"), horas);
    t->setValue(QStringLiteral("DURACAO_HORAS"), TextoDuracao(horas));
    t->setValue(QStringLiteral("VALOR_TOTAL"), horas * NumDe(t, "VALOR_HORA"));
}

// The labour counterpart of CalcularDocLinhas: sums VALOR_TOTAL into CUSTO_MAO_OBRA and then
// refreshes the totals. No rows give 0, so deleting the last task also clears the cost.
void TProducao::CalcularDocTempos(bool ACompleto) {
    MemTable* t = fTblMemDocTempos;
    if (IsWorking() || !IsOpen(t)) return;
    double custo = 0;
    {
        Trabalho w(this);
        t->checkBrowseMode();
        const int pos = t->recNo();
        t->disableControls();
        for (t->first(); !t->eof(); t->next()) {
            if (ACompleto) {
                t->edit();
                CalcularDocTempoChanges();
                t->post();
            }
            custo += NumDe(t, "VALOR_TOTAL");
        }
        if (pos >= 0 && pos < t->recordCount()) t->setRecNo(pos);
        t->enableControls();
        FibDataSet* m = fTblDocMaster;
        if (m && m->isEditing()) m->setValue(QStringLiteral("CUSTO_MAO_OBRA"), custo);
    }
    CalcularTotais();
}

// Works from the two cost sums already in the header, so a caller that changed just one of them
// keeps the other. Costs of 32 and 80 give TOTAL 112; for QTD_TOTAL 10 TOTAL_UN is 11.2, and at a
// rate of 1.25 TOTAL_BASE is 89.6. Returns false, changing nothing, when the header is not in
// edit.
bool TProducao::CalcularTotais() {
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return false;
    const int t = Doc_TDecimais();
    const double artigos = RoundToDecimals(t, NumDe(m, "CUSTO_ARTIGOS"));
    const double maoObra = RoundToDecimals(t, NumDe(m, "CUSTO_MAO_OBRA"));
    // Adds the rounded parts, so the header's total is the sum of the two costs shown beside it.
    const double total = artigos + maoObra;
    SetIf(m, QStringLiteral("CUSTO_ARTIGOS"), artigos);
    SetIf(m, QStringLiteral("CUSTO_MAO_OBRA"), maoObra);
    SetIf(m, QStringLiteral("TOTAL"), total);
    SetIf(m, QStringLiteral("LINHAS"), IsOpen(fTblMemDocLinhas) ? fTblMemDocLinhas->recordCount() : 0);
    SetIf(m, QStringLiteral("TAREFAS"), IsOpen(fTblMemDocTempos) ? fTblMemDocTempos->recordCount() : 0);
    // A product of grid article starts at quantity 0: no unit values then, never a division.
    const double qtd = NumDe(m, "QTD_TOTAL");
    const auto unitario = [&](double v) { return qtd != 0 ? RoundToDecimals(t, v / qtd) : 0.0; };
    // Each unit value is rounded by itself, so they need not add up: costs of 1 and 1 over 3 units
    // give 0.33 and 0.33 but a total of 0.67 at two decimals.
    const double artigosUn = unitario(artigos), maoObraUn = unitario(maoObra), totalUn = unitario(total);
    SetIf(m, QStringLiteral("CUSTO_ARTIGOS_UN"), artigosUn);
    SetIf(m, QStringLiteral("CUSTO_MAO_OBRA_UN"), maoObraUn);
    SetIf(m, QStringLiteral("TOTAL_UN"), totalUn);
    const double cambio = Cambio();
    const auto base = [cambio](double v) { return RoundToDecimals(6, v / cambio); };
    SetIf(m, QStringLiteral("CUSTO_ARTIGOS_BASE"), base(artigos));
    SetIf(m, QStringLiteral("CUSTO_MAO_OBRA_BASE"), base(maoObra));
    SetIf(m, QStringLiteral("TOTAL_BASE"), base(total));
    SetIf(m, QStringLiteral("CUSTO_ARTIGOS_UN_BASE"), base(artigosUn));
    SetIf(m, QStringLiteral("CUSTO_MAO_OBRA_UN_BASE"), base(maoObraUn));
    SetIf(m, QStringLiteral("TOTAL_UN_BASE"), base(totalUn));
    return true;
}

// Fills the totals record from the stored header instead of recomputing it, so it needs neither
// the lines nor a header in edit.
void TProducao::InitTotaisDoc() {
    FibDataSet* m = fTblDocMaster;
    if (!IsOpen(m)) return;
    ClearTotaisDoc();
    TDocTotais t = TotaisDoc();
    t.TTotal = NumDe(m, "TOTAL");
    if (Has(m, QStringLiteral("T_ECO_VALOR_BASE"))) {
        t.TEcoValor = NumDe(m, "T_ECO_VALOR");
        t.TEcoREEE = NumDe(m, "T_ECO_REEE");
        t.TDireitosAutor = NumDe(m, "T_DIREITOS_AUTOR");
    }
    SetTotaisDoc(t);
}

// Finds the header's unit among the article's three units and takes that unit's factor. An unknown
// article, an empty or unmatched unit and a stored factor of 0 all end as 1, so QTD_TOTAL is never
// zeroed by missing article data.
void TProducao::UpdateDocQtdFactor() {
    FibDataSet* m = fTblDocMaster;
    FibDataSet* a = fTblArtigos;
    if (!m || !m->isEditing() || !a) return;
    if (!LocateArtigo(ValueOf(m, QStringLiteral("CODIGO")).toString(), false)) {
        m->setValue(QStringLiteral("QTD_FACTOR"), 1.0);
        return;
    }
    const QString un = ValueOf(m, QStringLiteral("UNIDADE")).toString();
    double factor = 1;
    for (int i = 1; i <= 3; ++i)
        if (!un.isEmpty() && ValueOf(a, QStringLiteral("UNIDADE%1").arg(i)).toString() == un) {
            factor = ValueOf(a, QStringLiteral("UNIDADE%1_FACTOR").arg(i)).toDouble();
            break;
        }
    if (un.isEmpty() || factor == 0) factor = 1;
    m->setValue(QStringLiteral("QTD_FACTOR"), factor);
}

// QTD 2 with factor 6 gives QTD_TOTAL 12, and a QTD_ABC of 3 makes it 36; a QTD_ABC of 0 means it
// is not used and does not multiply. The component lines and unit costs depend on QTD_TOTAL and
// are not refreshed here, so the caller has to recalculate them afterwards.
void TProducao::CalcularDocQtdChanges() {
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    Trabalho t(this);
    UpdateDocQtdFactor();
    double total = NumDe(m, "QTD") * NumDe(m, "QTD_FACTOR");
    if (NumDe(m, "QTD_ABC") != 0) total *= NumDe(m, "QTD_ABC");
    m->setValue(QStringLiteral("QTD"), RoundToDecimals(Doc_QDecimais(), NumDe(m, "QTD")));
    m->setValue(QStringLiteral("QTD_TOTAL"), RoundToDecimals(Doc_PDecimais(), total));
}

// Deliberately empty: no due date is worked out for a production.
void TProducao::UpdateVencimento() {}

// Posts nothing and reports success, so a closing does not fail for want of an account entry.
bool TProducao::LancarEmContaCorrente() {
    return true;
}

bool TProducao::LancarEmMovimentosDeObra() {
    return true;
}

// The entity's account is not looked at; the answer is 0 whoever the client is.
int TProducao::CheckBloqueioCC() {
    return 0;
}

// ---------------------------------------------------------------- header and lines into storage

bool TProducao::SetSaveDocMasterFields(bool) {
    FibDataSet* m = fTblDocMaster;
    if (!m) return false;
    // ANO, MES and SEMANA follow DATA; an invalid date leaves them as they are. weekNumber counts
    // ISO weeks, so the first days of January can carry week 52 or 53 beside the new year's ANO.
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    if (d.isValid()) {
        SetIf(m, QStringLiteral("ANO"), d.year());
        SetIf(m, QStringLiteral("MES"), d.month());
        SetIf(m, QStringLiteral("SEMANA"), d.weekNumber());
    }
    // SetSaveLinhasFields reads this field back and negates it, so the header has to be filled
    // before the lines are saved.
    SetIf(m, QStringLiteral("TIPO_STK"), fDoc_StkDelta);
    // The product's kind is a flag either way, also when the editor left it unset.
    for (const char* f : kFlagsDoProduto)
        if (Has(m, S(f)) && ValueOf(m, S(f)).isNull()) m->setValue(S(f), 0);
    const QVariant cc = TipoDocValue(QStringLiteral("TIPO_CC"));
    const int tipoCC = cc.isNull() ? 0 : cc.toInt();
    // Types -1, 0 and 2, and a missing type (read as 0), give 1; any other gives -1.
    SetIf(m, QStringLiteral("VALOR_DELTA"), (tipoCC == -1 || tipoCC == 0 || tipoCC == 2) ? 1 : -1);
    // DATA_FECHO is stamped by the closing itself, only when it closes.
    SetIf(m, QStringLiteral("OPERADOR"), DataModule().UserName);
    return true;
}

void TProducao::SetDocFieldFormats() {
    DataSet* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    SetFieldFormat(FieldOf(l, QStringLiteral("Qtd")), Doc_QDecimais());
    for (const char* f : {"Preco", "Custo_Un", "Custo_Total"})
        SetFieldFormat(FieldOf(l, S(f)), Doc_PDecimais());
    SetFieldFormat(FieldOf(l, QStringLiteral("Total")), Doc_TDecimais());
    for (const char* f : {"TOTAL", "CUSTO_ARTIGOS", "CUSTO_MAO_OBRA", "TOTAL_UN", "CUSTO_ARTIGOS_UN",
                          "CUSTO_MAO_OBRA_UN", "TOTAL_BASE", "CUSTO_ARTIGOS_BASE", "CUSTO_MAO_OBRA_BASE"})
        SetFieldFormat(FieldOf(m, S(f)), Doc_TDecimais());
    for (const char* f : {"QTD_TOTAL", "QTD", "QTD_FACTOR"})
        SetFieldFormat(FieldOf(m, S(f)), Doc_QDecimais());
}

void TProducao::SetLoadLinhasFields() {
    TDocumento::SetLoadLinhasFields();
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    if (!st || !l) return;
    // Taken as stored, with no recalculation, so opening a document shows the costs it was saved
    // with even if rates or article data have changed since.
    for (const auto& [de, para] :
         {std::pair{"CUSTO_UN", "Custo_Un"}, std::pair{"CUSTO_UN_BASE", "Custo_Un_Base"},
          std::pair{"CUSTO_TOTAL", "Custo_Total"}, std::pair{"CUSTO_TOTAL_BASE", "Custo_Total_Base"},
          std::pair{"QTD_TOTAL", "QtdTotal"}, std::pair{"QTD_FACTOR", "QtdFactor"}, std::pair{"QTD", "Qtd"}})
        if (Has(st, S(de))) SetIf(l, S(para), st->value(S(de)));
}

bool TProducao::SetSaveLinhasFields() {
    if (!TDocumento::SetSaveLinhasFields()) return false;
    DataSet* st = fTblDocLinhas;
    // The values come from the line being written, which the inherited save step provides, and not
    // from whatever row the editor's cursor is on.
    DataSet* s = LinhaEmGravacao();
    DataSet* m = fTblDocMaster;
    SetIf(st, QStringLiteral("CUSTO_UN"), ValueOf(s, QStringLiteral("Custo_Un")));
    SetIf(st, QStringLiteral("CUSTO_TOTAL"), ValueOf(s, QStringLiteral("Custo_Total")));
    SetIf(st, QStringLiteral("CUSTO_UN_BASE"), ValueOf(s, QStringLiteral("Custo_Un_Base")));
    SetIf(st, QStringLiteral("CUSTO_TOTAL_BASE"), ValueOf(s, QStringLiteral("Custo_Total_Base")));
    // Components move the other way from the product.
    SetIf(st, QStringLiteral("TIPO_STK"), -ValueOf(m, QStringLiteral("TIPO_STK")).toInt());
    return true;
}

// ---------------------------------------------------------------- deleting stored rows

void TProducao::EliminarTabela(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem,
                               bool& AOk) {
    // Turns an exception from the delete into a reported message and AOk false, so the callers
    // below can hand a plain result to the save steps.
    try {
        EliminarDetalhe(ATabela, ALinha);
        AOk = true;
    } catch (const std::exception& e) {
        FalhaGravar(AMensagem, &e);
        AOk = false;
    }
}

bool TProducao::EliminarDocLinhas() {
    bool ok = false;
    EliminarTabela(QStringLiteral("PRODUCOES_LINHAS"), {},
                   QStringLiteral("Ocorreu um erro ao eliminar linhas anteriores!"), ok);
    return ok;
}

// ProducoesKind names no stored VAT table, so there is nothing to delete and the step counts as
// done.
bool TProducao::EliminarDocIvas() {
    return true;
}

// The one delete here that passes a line on, so the grid cells of a single line can be removed
// without the others.
bool TProducao::EliminarDocGrelhas(const QVariant& ALinha) {
    bool ok = false;
    EliminarTabela(QStringLiteral("PRODUCOES_GRELHAS"), ALinha,
                   QStringLiteral("Ocorreu um erro ao eliminar grelhas anteriores!"), ok);
    return ok;
}

// Removes the product's and the components' serial rows together, since both are in this table;
// SaveNumSeries relies on that and must not call it between its two passes.
bool TProducao::EliminarDocNumSeries() {
    bool ok = false;
    EliminarTabela(QStringLiteral("PRODUCOES_NUMSERIES"), {},
                   QStringLiteral("Ocorreu um erro ao eliminar números de série anteriores!"), ok);
    return ok;
}

bool TProducao::EliminarDocLotes() {
    bool ok = false;
    EliminarTabela(QStringLiteral("PRODUCOES_LOTES"), {},
                   QStringLiteral("Ocorreu um erro ao eliminar lotes anteriores!"), ok);
    return ok;
}

bool TProducao::EliminarDocTempos() {
    bool ok = false;
    EliminarTabela(QStringLiteral("PRODUCOES_TEMPOS"), {},
                   QStringLiteral("Ocorreu um erro ao eliminar tempos anteriores!"), ok);
    return ok;
}

// ---------------------------------------------------------------- labour rows

void TProducao::SetLoadTemposFields(DataSet* ADataSet) {
    // Fills the memory row being appended, either from this document's stored rows or, for
    // LoadTemposFrom, from the data set passed in.
    DataSet* st = ADataSet ? ADataSet : fTblDocTempos.data();
    MemTable* t = fTblMemDocTempos;
    if (!st || !t) return;
    for (const char* f : {"TECNICO_PK", "TAREFA_PK", "DATA_TAREFA", "INICIO", "FIM", "LINHA"})
        SetIf(t, S(f), ValueOf(st, S(f)));
    // DURACAO is stored as the day's fraction.
    const double fraccao = ValueOf(st, QStringLiteral("DURACAO")).toDouble();
    t->setValue(QStringLiteral("DURACAO"),
                QTime(0, 0).addSecs(static_cast<int>(std::llround(fraccao * 86400)) % 86400));
    const QVariant horas = ValueOf(st, QStringLiteral("HORAS"));
    // A row stored without HORAS gets it from the fraction: 0.0625 times 24 is 1.5.
    t->setValue(QStringLiteral("HORAS"), horas.isNull() ? fraccao * 24 : horas.toDouble());
    t->setValue(QStringLiteral("DURACAO_HORAS"), TextoDuracao(NumDe(t, "HORAS")));
    t->setValue(QStringLiteral("VALOR_HORA"), ValueOf(st, QStringLiteral("VALOR_HORA")).toDouble());
    t->setValue(QStringLiteral("VALOR_TOTAL"), ValueOf(st, QStringLiteral("VALOR_TOTAL")).toDouble());
}

bool TProducao::SetSaveTemposFields(DataSet* ADataSet) {
    DataSet* st = ADataSet ? ADataSet : fTblDocTempos.data();
    MemTable* t = fTblMemDocTempos;
    DataSet* m = fTblDocMaster;
    if (!st || !t || !m) return false;
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    const QVariant ano = ValueOf(m, QStringLiteral("ANO"));
    // The year is part of the document key; if the header has none yet it comes from DATA, so the
    // rows can still be found under the document.
    SetIf(st, QStringLiteral("ANO"), ano.isNull() && d.isValid() ? QVariant(d.year()) : ano);
    if (d.isValid()) {
        SetIf(st, QStringLiteral("MES"), d.month());
        SetIf(st, QStringLiteral("SEMANA"), d.weekNumber());
    }
    for (const char* f : {"NUMERO", "TIPO_DOC", "SERIE", "DATA"}) SetIf(st, S(f), ValueOf(m, S(f)));
    for (const char* f : {"TECNICO_PK", "TAREFA_PK", "DATA_TAREFA", "INICIO", "FIM", "HORAS", "VALOR_HORA",
                          "VALOR_TOTAL", "LINHA"})
        SetIf(st, S(f), ValueOf(t, S(f)));
    // The reverse of loading: 06:00 is 21600 s, stored as 0.25. An invalid duration is stored as
    // 0.
    const QTime duracao = ValueOf(t, QStringLiteral("DURACAO")).toTime();
    SetIf(st, QStringLiteral("DURACAO"), duracao.isValid() ? QTime(0, 0).secsTo(duracao) / 86400.0 : 0.0);
    return true;
}

// Replaces the stored labour rows with the memory ones: EliminarDocTempos is handed over as the
// delete step and SetSaveTemposFields as the one that fills each row. A document without labour
// tables counts as saved.
bool TProducao::SaveTempos() {
    MemTable* t = fTblMemDocTempos;
    FibDataSet* st = fTblDocTempos;
    if (!t || !st) return true;
    if (!t->active()) t->open();
    return RescreverDetalhe(
        st, t, [this] { return EliminarDocTempos(); }, [this] { return SetSaveTemposFields(); }, {},
        QStringLiteral("Ocorreu um erro ao gravar tempos do documento!"));
}

void TProducao::LimparTblMemDocTempos() {
    LimparMemTable(fTblMemDocTempos);
}

void TProducao::LoadTempos() {
    MemTable* t = fTblMemDocTempos;
    FibDataSet* st = fTblDocTempos;
    if (!t) return;
    Trabalho w(this);
    t->disableControls();
    t->suspendIndexes();
    // Resumes the indexes, enables the controls and closes the stored rows on every way out,
    // including the early return below and an exception while a row is read.
    struct Fim {
        MemTable* t;
        FibDataSet* st;
        ~Fim() {
            t->resumeIndexes();
            t->enableControls();
            if (st) st->close();
        }
    } fim{t, st};
    LimparTblMemDocTempos();
    if (!st) return;
    if (!st->active()) st->open();
    for (st->first(); !st->eof(); st->next()) {
        t->append();
        SetLoadTemposFields();
        t->post();
    }
}

// Appends another document's labour rows to this one's without clearing what is there. A separate
// data set reads them, so fTblDocTempos keeps its own document's parameters.
void TProducao::LoadTemposFrom(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) {
    MemTable* t = fTblMemDocTempos;
    FibDataSet* st = fTblDocTempos;
    if (!t || !st) return;
    std::unique_ptr<FibDataSet> origem(CloneFIBDataSet(*st));
    // Takes the copy away from any QObject parent, leaving the unique_ptr as its sole owner.
    origem->setParent(nullptr);
    CopyDataSetSQL(st, origem.get());
    // The stored rows' select with its table and order in.
    origem->setSelectSql(st->effectiveSelectSql());
    if (!t->active()) t->open();
    origem->setParam(QStringLiteral("TIPO_DOC"), ATipo);
    origem->setParam(QStringLiteral("SERIE"), ASerie);
    origem->setParam(QStringLiteral("NUMERO"), ANumero);
    origem->setParam(QStringLiteral("ANO"), AAno);
    Trabalho w(this);
    origem->open();
    for (origem->first(); !origem->eof(); origem->next()) {
        t->append();
        SetLoadTemposFields(origem.get());
        // Appended rows take numbers after this document's own.
        t->setValue(QStringLiteral("LINHA"), QVariant());
        t->post();
    }
    origem->close();
}

bool TProducao::SaveTables() {
    // Labour rows are written last, and not at all when an inherited table failed to save.
    return TDocumento::SaveTables() && SaveTempos();
}

// ---------------------------------------------------------------- serial numbers

QString TProducao::GetSqlLoadNumSeriesFrom(TTipoDocumento) {
    // No origin's serial numbers are copied into a production.
    return {};
}

void TProducao::LoadNumSeriesFrom(TTipoDocumento AOrigem, int, const QString&, int, const QString&, int,
                                  int) {
    if (GetSqlLoadNumSeriesFrom(AOrigem).isEmpty()) return;
}

bool TProducao::SetSaveNumSeriesFields() {
    DataSet* st = fTblDocNumSeries;
    // This is the product's table, or the components' while ComTabelaDosComponentes has swapped it
    // in; the method itself does not know which.
    DataSet* s = fTblMemDocNumSeries;
    DataSet* m = fTblDocMaster;
    if (!st || !IsOpen(s) || !m) return false;
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    const QVariant ano = ValueOf(m, QStringLiteral("ANO"));
    SetIf(st, QStringLiteral("ANO"), ano.isNull() && d.isValid() ? QVariant(d.year()) : ano);
    if (d.isValid()) {
        SetIf(st, QStringLiteral("MES"), d.month());
        SetIf(st, QStringLiteral("SEMANA"), d.weekNumber());
    }
    for (const char* f : {"NUMERO", "TIPO_DOC", "DATA", "SERIE"}) SetIf(st, S(f), ValueOf(m, S(f)));
    for (const char* f : {"CODIGO", "VALOR", "LINHA", "ARMAZEM_ID"}) SetIf(st, S(f), ValueOf(s, S(f)));
    // Stored in upper case, matching the upper-case keys used when stock is checked. Null stays
    // null, because toString would turn it into an empty text.
    for (const char* f : {"NUMSERIE", "NUMSERIE_ORIGEM"}) {
        const QVariant v = ValueOf(s, S(f));
        SetIf(st, S(f), v.isNull() ? v : QVariant(v.toString().toUpper()));
    }
    SetIf(st, QStringLiteral("TIPO_STK"), ValueOf(m, QStringLiteral("TIPO_STK")));
    return true;
}

// Writes one stored table in two passes. The first clears the document's serial rows and writes
// the product's; the second adds the components' and must not delete, which is why it hands over a
// delete step that does nothing. With the passes reversed, the components' rows would be lost.
bool TProducao::SaveNumSeries() {
    // The product's rows (after every stored serial row of the document is deleted).
    if (IsOpen(fTblMemDocNumSeries) && fTblDocNumSeries) {
        if (!TDocumento::SaveNumSeries()) return false;
    } else if (fTblDocNumSeries && !EliminarDocNumSeries()) {
        return false;
    }
    MemTable* componentes = fTblMemLinhasNumSeries;
    if (!IsOpen(componentes) || !fTblDocNumSeries) return true;
    bool ok = true;
    ComTabelaDosComponentes([&] {
        // A filter left on by the editor would hide rows, and hidden rows would not be saved.
        componentes->clearFilter();
        ok = RescreverDetalhe(
            fTblDocNumSeries, componentes, [] { return true; }, [this] { return SetSaveNumSeriesFields(); },
            {}, QStringLiteral("Ocorreu um erro ao gravar números de série do documento!"));
    });
    return ok;
}

void TProducao::LimparTblMemDocNumSeries() {
    TDocumento::LimparTblMemDocNumSeries();
    LimparMemTable(fTblMemLinhasNumSeries);
}

// Line -1 stands for the product, whose table holds nothing but its own serials and can be emptied
// whole. For a component line the inherited method removes that line's rows, run on the
// components' table.
void TProducao::EliminarMemDocNumSeries(int ALinha) {
    if (ALinha == -1) {
        LimparMemTable(fTblMemDocNumSeries);
        return;
    }
    if (!IsOpen(fTblMemLinhasNumSeries) || fTblMemLinhasNumSeries->isEmpty()) return;
    ComTabelaDosComponentes([&] { TDocumento::EliminarMemDocNumSeries(ALinha); });
}

void TProducao::LoadNumSeries() {
    LoadNumSeries(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

// The key arguments are ignored: rows come from whatever fTblDocNumSeries points to, with its own
// parameters. LoadNumSeriesFrom(DataSet*) relies on this to load from another data set.
void TProducao::LoadNumSeries(int, const QString&, int, const QString&) {
    DataSet* st = fTblDocNumSeries;
    MemTable* produto = fTblMemDocNumSeries;
    MemTable* componentes = fTblMemLinhasNumSeries;
    if (!st || !produto) return;
    Trabalho w(this);
    LimparTblMemDocNumSeries();
    for (MemTable* t : {produto, componentes})
        if (t) {
            if (!t->active()) t->open();
            t->disableControls();
            t->suspendIndexes();
        }
    struct Fim {
        DataSet* st;
        MemTable *a, *b;
        ~Fim() {
            for (MemTable* t : {a, b})
                if (t) {
                    t->resumeIndexes();
                    t->enableControls();
                }
            // The close is wrapped because an exception leaving a destructor would end the
            // program.
            try {
                st->close();
            } catch (const std::exception&) {
                // Closing what was read cannot undo the load.
            }
        }
    } fim{st, produto, componentes};
    if (!st->active()) st->open();
    // LINHA -1 is the product's; any other line a component's.
    for (st->first(); !st->eof(); st->next()) {
        const bool doProduto = ValueOf(st, QStringLiteral("LINHA")).toInt() == -1;
        // Without a components' table the row is skipped, so it cannot land among the product's
        // serials.
        if (!doProduto && !componentes) continue;
        const auto carregar = [&] {
            // Read at each call and not captured earlier, so that inside ComTabelaDosComponentes
            // it is the components' table.
            MemTable* t = fTblMemDocNumSeries;
            try {
                t->append();
                SetLoadNumSeriesFields();
                t->post();
            } catch (const std::exception& e) {
                // One bad row does not stop the load: it is dropped, the error noted and
                // fLoadIncompleto set, so the document is known to hold less than what is stored.
                t->cancel();
                NoteError(e);
                fLoadIncompleto = true;
            }
        };
        if (doProduto)
            carregar();
        else
            ComTabelaDosComponentes(carregar);
    }
}

void TProducao::LoadNumSeriesFrom(DataSet* ANumSeriesTable) {
    // The stored table is put back on both ways out; otherwise the next save would write this
    // document's serials into the borrowed data set.
    QPointer<DataSet> guardado = fTblDocNumSeries;
    fTblDocNumSeries = ANumSeriesTable;
    try {
        LoadNumSeries();
    } catch (...) {
        fTblDocNumSeries = guardado;
        throw;
    }
    fTblDocNumSeries = guardado;
}

bool TProducao::IsDocNumSeriesOk(QStringList& AStr) {
    // A document that moves no stock is not checked. Otherwise each problem adds a line to AStr
    // and the checks go on, so the user sees the whole list at once.
    if (fDoc_StkDelta == 0) return true;
    struct Serie {
        QString codigo, numSerie;
        int linha = 0;
        QVariant armazem;
    };
    // The rows of a serial table in code and serial-number order, through a cursor of
    // their own (the editor's stays where it is).
    const auto series = [](MemTable* tabela) {
        QList<Serie> out;
        if (!IsOpen(tabela)) return out;
        MemTable v;
        v.attachTo(tabela);
        if (tabela->findField(QStringLiteral("CODIGO")) && tabela->findField(QStringLiteral("NUMSERIE")))
            v.setIndexFieldNames(QStringLiteral("CODIGO;NUMSERIE"));
        v.open();
        for (v.first(); !v.eof(); v.next())
            out << Serie{ValueOf(&v, QStringLiteral("CODIGO")).toString(),
                         ValueOf(&v, QStringLiteral("NUMSERIE")).toString(),
                         ValueOf(&v, QStringLiteral("LINHA")).toInt(),
                         ValueOf(&v, QStringLiteral("ARMAZEM_ID"))};
        return out;
    };
    const QList<Serie> componentes = series(fTblMemLinhasNumSeries);
    const QList<Serie> produto = series(fTblMemDocNumSeries);
    FibDataSet* m = fTblDocMaster;
    bool ok = true;
    const auto falha = [&](const QString& texto) {
        AStr << texto;
        ok = false;
    };

    // Each component line with serial numbers: as many as its whole units, all of its article.
    QHash<int, QVariant> armazemDaLinha;
    if (MemTable* l = fTblMemDocLinhas; IsOpen(l)) {
        MemTable v;
        v.attachTo(l);
        v.open();
        for (v.first(); !v.eof(); v.next()) {
            const int linha = ValueOf(&v, QStringLiteral("Linha")).toInt();
            armazemDaLinha.insert(linha, ValueOf(&v, QStringLiteral("Armazem")));
            if (!ValueOf(&v, QStringLiteral("Tem_Series")).toBool()) continue;
            const QString codigo = ValueOf(&v, QStringLiteral("Codigo")).toString();
            // Serial numbers count whole units: a QtdTotal of 2.5 asks for 2.
            const qsizetype esperadas = static_cast<qsizetype>(std::trunc(NumDe(&v, "QtdTotal")));
            qsizetype daLinha = 0, doCodigo = 0;
            // Counts the line's serials and, among them, those of the line's present article.
            // Fewer of the second kind means that serials of another article are left on the line,
            // for example after its article was changed.
            for (const Serie& s : componentes)
                if (s.linha == linha) {
                    ++daLinha;
                    if (s.codigo == codigo) ++doCodigo;
                }
            if (daLinha != esperadas)
                falha(QString::fromUtf8("- A linha (%1) não tem os números de série todos introduzidos!")
                          .arg(linha));
            else if (doCodigo != daLinha)
                falha(QString::fromUtf8("- A linha (%1) tem números de série inválidos!").arg(linha));
        }
    }
    // The same two checks for the product, against the header's QTD_TOTAL. The whole table is the
    // product's, so no line number is compared.
    if (ValueOf(m, QStringLiteral("TEM_SERIES")).toBool()) {
        const QString codigo = ValueOf(m, QStringLiteral("CODIGO")).toString();
        const qsizetype esperadas = static_cast<qsizetype>(std::trunc(NumDe(m, "QTD_TOTAL")));
        qsizetype doCodigo = 0;
        for (const Serie& s : produto)
            if (s.codigo == codigo) ++doCodigo;
        if (produto.size() != esperadas)
            falha(QString::fromUtf8("- O documento não tem os números de série todos introduzidos!"));
        else if (doCodigo != produto.size())
            falha(QString::fromUtf8("- O documento tem números de série inválidos!"));
    }

    // The stock of every serial number, one read per article.
    QSet<QString> artigos;
    // Codes are put in upper case before they enter the set, so an article typed in two ways is
    // read once.
    for (const QList<Serie>* lista : {&componentes, &produto})
        for (const Serie& s : *lista) artigos.insert(s.codigo.toUpper());
    QHash<QString, double> stocks; // article|serial|warehouse
    // Article "a1", serial "x9" and warehouse 3 give "A1|X9|3". Reads and look-ups both use this
    // key, so letter case cannot hide a match; a null warehouse counts as 0.
    const auto chave = [](const QString& artigo, const QString& serie, const QVariant& armazem) {
        return artigo.toUpper() + QLatin1Char('|') + serie.toUpper() + QLatin1Char('|') +
               QString::number(armazem.toInt());
    };
    if (!artigos.isEmpty() && m) {
        // A transaction of its own for reading, with one query run again for each article, so the
        // check does not touch the transaction the save uses.
        db::Transaction tr(m->database(), db::TransactionOptions::reading());
        db::Query q(tr, StockSql("Producao.StocksNumSerie"));
        for (const QString& artigo : artigos) {
            q.setParam(QStringLiteral("ARTIGO"), artigo);
            q.execute();
            while (q.next())
                stocks.insert(chave(artigo, q.value(0).toString(), q.value(1)), q.value(2).toDouble());
        }
        tr.commit();
    }
    const auto verificar = [&](const QList<Serie>& lista, int exigido, const QVariant& armazemDefeito,
                               bool porLinha) {
        for (qsizetype i = 0; i < lista.size(); ++i) {
            const Serie& s = lista[i];
            // Comparing with the previous row is enough to find repeats because series() returns
            // the rows ordered by code and serial number; without that order repeats could be
            // missed.
            if (i > 0 && s.codigo == lista[i - 1].codigo && s.numSerie == lista[i - 1].numSerie)
                falha(QString::fromUtf8("- O número de série %1 do produto %2 está repetido neste documento!")
                          .arg(s.numSerie, s.codigo));
            QVariant armazem = s.armazem;
            // The serial's own warehouse comes first, then that of its component line, or the
            // header's for the product. A serial with no stock entry for that warehouse reads as
            // 0.
            if (armazem.isNull()) armazem = porLinha ? armazemDaLinha.value(s.linha) : armazemDefeito;
            const int stock = static_cast<int>(stocks.value(chave(s.codigo, s.numSerie, armazem)));
            if (stock != exigido)
                falha(QString::fromUtf8("- O número de série %1 do produto %2 não está válido para "
                                        "movimentação neste documento!")
                          .arg(s.numSerie, s.codigo));
        }
    };
    // Components leave stock (they must be there) unless the production is undone; the
    // product the other way round.
    verificar(componentes, fDoc_StkDelta != -1 ? 1 : 0, {}, true);
    // With a delta of 1 the components must show a stock of 1 and the product 0, so the same
    // serial is not made twice. With -1 it is reversed: the product must be there to be undone and
    // the components must not.
    verificar(produto, fDoc_StkDelta == 1 ? 0 : 1, ValueOf(m, QStringLiteral("ARMAZEM_ID")), false);
    return ok;
}

bool TProducao::IsDocStockOk(QString& AResultStr) {
    AResultStr.clear();
    // Undoing a production brings the components back: nothing leaves to check.
    if (fDoc_StkDelta == -1) return true;
    return TDocumento::IsDocStockOk(AResultStr);
}

// ---------------------------------------------------------------- stock rows

namespace {

// One row of STOCK_MOVIMENTOS_INSERT beyond the header's key: every parameter given,
// so nothing of the previous row stays.
struct LinhaStk {
    // What a writer leaves unset goes out as null, or as the 0 or 1 given here, so each writer
    // fills just what its kind of row has. One desconto serves all three discount parameters.
    QVariant armazem, artigo, codigo, hor, ver, codigoExtra, qtd, un, preco, liquido;
    QVariant desconto = 0.0;
    int delta = 0;
    bool referencia = false, serie = false, lote = false;
    QVariant qtdAbc = 0.0, qtdA = 0.0, qtdB = 0.0, qtdC = 0.0, qtdTotal, qtdFactor = 1.0;
};

// A null that still carries the type double, for rows without a known price, so that a missing
// price is not sent as a price of 0.
const QVariant kNuloDouble{QMetaType(QMetaType::Double)};

} // namespace

// Sets the parameters that are the same for the whole document. Escrever calls it once before the
// rows; Executar then leaves them alone, apart from IS_LOTE, which it sets for each row.
void TProducao::Cabecalho(db::StoredProc& sp) const {
    DataSet* m = fTblDocMaster;
    const TDocItem key = ChaveDocMaster();
    const QDate data = ValueOf(m, QStringLiteral("DATA")).toDate();
    sp.setParam(QStringLiteral("ANO"), key.Ano);
    sp.setParam(QStringLiteral("MES"), data.month());
    sp.setParam(QStringLiteral("SEMANA"), data.weekNumber());
    sp.setParam(QStringLiteral("NUMERO"), key.Numero);
    sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
    sp.setParam(QStringLiteral("SERIE"), key.Serie);
    sp.setParam(QStringLiteral("DATA"), data);
    sp.setParam(QStringLiteral("STK_OK"), 0);
    sp.setParam(QStringLiteral("IS_LOTE"), 0);
    sp.setParam(QStringLiteral("ANULADO"), 0);
    sp.setParam(QStringLiteral("OPERADOR"), DataModule().UserName);
}

namespace {

void Executar(db::StoredProc& sp, const LinhaStk& r) {
    sp.setParam(QStringLiteral("ARMAZEM_ID"), r.armazem);
    sp.setParam(QStringLiteral("ARTIGO_ID"), r.artigo);
    sp.setParam(QStringLiteral("CODIGO"), r.codigo);
    sp.setParam(QStringLiteral("HOR"), r.hor);
    sp.setParam(QStringLiteral("VER"), r.ver);
    sp.setParam(QStringLiteral("CODIGO_EXTRA"), r.codigoExtra);
    sp.setParam(QStringLiteral("QTD"), r.qtd);
    sp.setParam(QStringLiteral("UN_ID"), r.un);
    sp.setParam(QStringLiteral("PRECO"), r.preco);
    sp.setParam(QStringLiteral("DESCONTO_1"), r.desconto);
    sp.setParam(QStringLiteral("DESCONTO_2"), r.desconto);
    sp.setParam(QStringLiteral("DESCONTO_3"), r.desconto);
    sp.setParam(QStringLiteral("PRECO_LIQUIDO"), r.liquido);
    sp.setParam(QStringLiteral("STK_DELTA"), r.delta);
    sp.setParam(QStringLiteral("IS_REFERENCIA"), r.referencia ? 1 : 0);
    sp.setParam(QStringLiteral("IS_NUMSERIE"), r.serie ? 1 : 0);
    sp.setParam(QStringLiteral("IS_LOTE"), r.lote ? 1 : 0);
    sp.setParam(QStringLiteral("QTD_ABC"), r.qtdAbc);
    sp.setParam(QStringLiteral("QTD_A"), r.qtdA);
    sp.setParam(QStringLiteral("QTD_B"), r.qtdB);
    sp.setParam(QStringLiteral("QTD_C"), r.qtdC);
    sp.setParam(QStringLiteral("QTD_TOTAL"), r.qtdTotal);
    sp.setParam(QStringLiteral("QTD_FACTOR"), r.qtdFactor);
    sp.execute();
}

} // namespace

// Finds a component line by number through lookup, which leaves the editor's cursor where it is. A
// null number, a closed table or a line that no longer exists gives encontrada false, which
// callers must test before using the rest.
TProducao::LinhaComponente TProducao::Componente(const QVariant& ALinha) const {
    LinhaComponente c;
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l) || ALinha.isNull()) return c;
    const QVariantList v =
        l->lookup(QStringLiteral("Linha"), ALinha,
                  QStringLiteral("Linha;Armazem;Un;Custo_Un_Base;Custo_Total_Base;QtdTotal;REF_ARTIGO;Qtd;"
                                 "QtdFactor"))
            .toList();
    // The values come back in the order of the field list above, so that list, the count of 9 and
    // the indexes below must change together.
    if (v.size() != 9 || v.first().isNull()) return c;
    c.encontrada = true;
    c.armazem = v[1];
    c.un = v[2];
    c.custoUnBase = v[3].toDouble();
    c.custoTotalBase = v[4].toDouble();
    c.qtdTotal = v[5].toDouble();
    c.artigo = v[6].toString().trimmed();
    c.qtd = v[7];
    c.qtdFactor = v[8];
    return c;
}

// Frame shared by the stock writers: starts the transaction if needed, sets the header parameters
// and lets AEscrita send its rows. It does not commit; that is left to whoever runs the unit. Any
// exception ends the writer and comes back as false after the message is reported.
bool TProducao::Escrever(const std::function<void(db::StoredProc&)>& AEscrita, const QString& AErro) {
    db::Transaction& tr = GravarTransaction();
    try {
        tr.ensureStarted();
        // Prepared once for all the writer's rows.
        db::StoredProc sp(tr, QStringLiteral("STOCK_MOVIMENTOS_INSERT"));
        Cabecalho(sp);
        AEscrita(sp);
        return true;
    } catch (const std::exception& e) {
        // Alone ("Lançar em Stocks") its transaction goes back; inside a save the whole unit does.
        if (!IsGravando() && tr.isActive()) tr.rollback();
        FalhaGravar(AErro, &e);
        return false;
    }
}

bool TProducao::SaveLinhasToStkMovs() {
    DataSet* m = fTblDocMaster;
    if (!m) return true;
    const int d = fDoc_StkDelta;
    // Without a quantity, an article or a warehouse in the header nothing is written, the
    // component rows included.
    if (NumDe(m, "QTD") == 0 || ValueOf(m, QStringLiteral("REF_ARTIGO")).toString().isEmpty() ||
        ValueOf(m, QStringLiteral("ARMAZEM_ID")).isNull())
        return true;
    return Escrever(
        [&](db::StoredProc& sp) {
            // The product's row takes the document's sign: making 10 units is one row with delta 1
            // and a QTD_TOTAL of 10.
            if ((d == 1 || d == -1) && !ValueOf(m, QStringLiteral("CODIGO")).toString().isEmpty()) {
                // The article made (a reference product counts at its article, which
                // is what the stock is kept by).
                LinhaStk r;
                r.armazem = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
                r.artigo = ValueOf(m, QStringLiteral("REF_ARTIGO"));
                r.codigo = r.artigo;
                r.hor = QString();
                r.ver = QString();
                r.qtd = ValueOf(m, QStringLiteral("QTD"));
                r.un = ValueOf(m, QStringLiteral("UNIDADE"));
                const double preco = NumDe(m, "TOTAL_UN_BASE");
                r.preco = preco;
                r.liquido = NumDe(m, "QTD_TOTAL") != 0 ? RoundToDecimals(6, preco) : 0.0;
                r.delta = d;
                r.qtdAbc = NumDe(m, "QTD_ABC");
                r.qtdA = NumDe(m, "QTD_A");
                r.qtdB = NumDe(m, "QTD_B");
                r.qtdC = NumDe(m, "QTD_C");
                r.qtdTotal = NumDe(m, "QTD_TOTAL");
                r.qtdFactor = ValueOf(m, QStringLiteral("QTD_FACTOR"));
                Executar(sp, r);
            }
            MemTable* l = fTblMemDocLinhas;
            if (!IsOpen(l) || d == 0) return;
            // A view with its own cursor, so walking the lines does not move the editor's row.
            MemTable v;
            v.attachTo(l);
            v.open();
            for (v.first(); !v.eof(); v.next()) {
                const QString artigo = ValueOf(&v, QStringLiteral("REF_ARTIGO")).toString();
                const QVariant armazem = ValueOf(&v, QStringLiteral("Armazem"));
                // The product's conditions applied to one line; a text line or one without
                // quantity is passed over and the rest still move.
                if (NumDe(&v, "Qtd") == 0 || artigo.isEmpty() || armazem.isNull()) continue;
                LinhaStk r;
                r.armazem = armazem;
                r.artigo = artigo;
                r.codigo = artigo;
                r.hor = QString();
                r.ver = QString();
                r.qtd = ValueOf(&v, QStringLiteral("Qtd"));
                r.un = ValueOf(&v, QStringLiteral("Un"));
                const double custo = NumDe(&v, "Custo_Un_Base");
                r.preco = custo;
                r.liquido = NumDe(&v, "QtdTotal") != 0 ? RoundToDecimals(6, custo) : 0.0;
                // Opposite to the product's: with d 1, a component needing 2 for each of 10 units
                // goes out with delta -1 and a total of 20.
                r.delta = -d;
                r.qtdAbc = NumDe(&v, "Qtd_ABC");
                r.qtdA = NumDe(&v, "Qtd_A");
                r.qtdB = NumDe(&v, "Qtd_B");
                r.qtdC = NumDe(&v, "Qtd_C");
                r.qtdTotal = NumDe(&v, "QtdTotal");
                r.qtdFactor = ValueOf(&v, QStringLiteral("QtdFactor"));
                Executar(sp, r);
                // A size/colour reference gives two rows: the one above under its article, and a
                // second one under its own code with HOR and VER. The same r is reused, so
                // quantity, price and sign are equal in both.
                if (!ValueOf(&v, QStringLiteral("IS_REFERENCIA")).toBool()) continue;
                // The reference itself, beside its article.
                r.codigo = ValueOf(&v, QStringLiteral("Codigo"));
                r.hor = ValueOf(&v, QStringLiteral("HOR"));
                r.ver = ValueOf(&v, QStringLiteral("VER"));
                r.referencia = true;
                Executar(sp, r);
            }
        },
        kErroLinhasMov);
}

bool TProducao::SaveGrelhasToStkMovs() {
    MemTable* g = fTblMemDocGrelhas;
    DataSet* m = fTblDocMaster;
    if (!IsOpen(g) || !m) return true;
    const int d = fDoc_StkDelta;
    return Escrever(
        [&](db::StoredProc& sp) {
            MemTable v;
            v.attachTo(g);
            v.open();
            const QVariant armazemDoc = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
            for (v.first(); !v.eof(); v.next()) {
                if (NumDe(&v, "QTD") == 0) continue;
                LinhaStk r;
                r.artigo = ValueOf(&v, QStringLiteral("CODIGO"));
                r.codigo = ValueOf(&v, QStringLiteral("REFERENCIA"));
                r.hor = ValueOf(&v, QStringLiteral("HOR"));
                r.ver = ValueOf(&v, QStringLiteral("VER"));
                r.qtd = ValueOf(&v, QStringLiteral("QTD"));
                r.qtdTotal = r.qtd;
                r.un = QVariant(QMetaType(QMetaType::QString));
                r.referencia = true;
                // Prices from the component line; a cell whose line is gone has none.
                const LinhaComponente c = Componente(ValueOf(&v, QStringLiteral("LINHA")));
                r.preco = kNuloDouble;
                r.liquido = kNuloDouble;
                if (c.encontrada) {
                    // Unit price from the line's total: a Custo_Total_Base of 24 over a QtdTotal
                    // of 20 is 1.2. With a quantity of 0 the price is 0, not a division.
                    const double liquido =
                        c.qtdTotal != 0 ? RoundToDecimals(6, c.custoTotalBase / c.qtdTotal) : 0.0;
                    r.liquido = liquido;
                    r.preco = liquido;
                }
                // One cell can give two rows: the document's sign in the header's warehouse, and
                // the opposite sign in the cell's own warehouse when it has one. A cell with
                // neither warehouse writes nothing.
                if (!armazemDoc.isNull()) {
                    r.armazem = armazemDoc;
                    r.delta = d;
                    Executar(sp, r);
                }
                const QVariant proprio = ValueOf(&v, QStringLiteral("ARMAZEM_ID"));
                if (!proprio.isNull()) {
                    r.armazem = proprio;
                    r.delta = -d;
                    Executar(sp, r);
                }
            }
        },
        kErroGrelhasMov);
}

// One row of quantity 1 for each component serial, with the opposite sign to the product's. The
// price comes from the component line the serial belongs to.
bool TProducao::SaveLinhasNumSeriesToStkMovs() {
    MemTable* n = fTblMemLinhasNumSeries;
    if (!IsOpen(n)) return true;
    const int d = fDoc_StkDelta;
    return Escrever(
        [&](db::StoredProc& sp) {
            MemTable v;
            v.attachTo(n);
            v.open();
            for (v.first(); !v.eof(); v.next()) {
                LinhaStk r;
                r.artigo = ValueOf(&v, QStringLiteral("CODIGO"));
                r.codigo = ValueOf(&v, QStringLiteral("NUMSERIE"));
                r.codigoExtra = ValueOf(&v, QStringLiteral("NUMSERIE_ORIGEM"));
                r.hor = QVariant(QMetaType(QMetaType::QString));
                r.ver = r.hor;
                r.un = r.hor;
                r.qtd = 1.0;
                r.qtdTotal = 1.0;
                r.serie = true;
                r.delta = -d;
                r.armazem = ValueOf(&v, QStringLiteral("ARMAZEM_ID"));
                r.preco = kNuloDouble;
                r.liquido = kNuloDouble;
                const LinhaComponente c = Componente(ValueOf(&v, QStringLiteral("LINHA")));
                if (c.encontrada) {
                    r.preco = c.custoUnBase;
                    r.liquido = c.qtdTotal != 0 ? RoundToDecimals(6, c.custoUnBase) : 0.0;
                    // The line decides where the serial moves, so both leave the same warehouse
                    // even if the line's was changed after the serial was entered; the serial's
                    // own warehouse serves when the line is not found.
                    r.armazem = c.armazem;
                }
                Executar(sp, r);
            }
        },
        kErroSeriesMov);
}

bool TProducao::SaveDocNumSeriesToStkMovs() {
    MemTable* n = fTblMemDocNumSeries;
    DataSet* m = fTblDocMaster;
    if (!IsOpen(n) || !m) return true;
    const int d = fDoc_StkDelta;
    return Escrever(
        [&](db::StoredProc& sp) {
            MemTable v;
            v.attachTo(n);
            v.open();
            const double qtdTotal = NumDe(m, "QTD_TOTAL");
            // Taken from the whole total and not from the rounded TOTAL_UN_BASE: 89.6 over 10
            // units is 8.96 for each serial.
            const double preco = qtdTotal != 0 ? NumDe(m, "TOTAL_BASE") / qtdTotal : 0.0;
            for (v.first(); !v.eof(); v.next()) {
                LinhaStk r;
                r.armazem = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
                r.artigo = ValueOf(&v, QStringLiteral("CODIGO"));
                r.codigo = ValueOf(&v, QStringLiteral("NUMSERIE"));
                r.codigoExtra = ValueOf(&v, QStringLiteral("NUMSERIE_ORIGEM"));
                r.hor = QVariant(QMetaType(QMetaType::QString));
                r.ver = r.hor;
                r.un = r.hor;
                r.qtd = 1.0;
                r.qtdTotal = 1.0;
                r.serie = true;
                // The product's serials follow the document's sign; apart from sign, price and
                // warehouse the row is built like a component's.
                r.delta = d;
                r.preco = preco;
                r.liquido = RoundToDecimals(6, preco);
                Executar(sp, r);
            }
        },
        kErroSeriesMov);
}

// One row for each batch that still fits its component line, with the sign opposite to the
// document's. The quantity, unit, price and warehouse are those of the line, so the batch moves
// the line's whole quantity.
bool TProducao::SaveLotesToStkMovs() {
    MemTable* t = fTblMemDocLotes;
    const int d = fDoc_StkDelta;
    if (!IsOpen(t) || d == 0) return true;
    return Escrever(
        [&](db::StoredProc& sp) {
            MemTable v;
            v.attachTo(t);
            v.open();
            for (v.first(); !v.eof(); v.next()) {
                // A component's batch, as its line moves it; the product's batch is not asked
                // for, and a row whose line is gone or changed article is not the line's.
                const LinhaComponente c = Componente(ValueOf(&v, QStringLiteral("LINHA")));
                // Trimmed and put in upper case, so the same batch typed in different ways is one
                // code in stock; a batch of blanks counts as empty and is skipped.
                const QString lote = ValueOf(&v, QStringLiteral("LOTE")).toString().trimmed().toUpper();
                if (!c.encontrada || lote.isEmpty() || c.artigo.isEmpty() || c.armazem.isNull() ||
                    c.qtd.toDouble() == 0 ||
                    ValueOf(&v, QStringLiteral("CODIGO")).toString().trimmed() != c.artigo)
                    continue;
                LinhaStk r;
                r.armazem = c.armazem;
                r.artigo = c.artigo;
                r.codigo = lote;
                r.codigoExtra = ValueOf(&v, QStringLiteral("LOTE_ORIGEM"));
                r.hor = QString();
                r.ver = QString();
                r.qtd = c.qtd;
                r.un = c.un;
                r.preco = c.custoUnBase;
                r.liquido = c.qtdTotal != 0 ? RoundToDecimals(6, c.custoUnBase) : 0.0;
                r.delta = -d;
                r.lote = true;
                r.qtdTotal = c.qtdTotal;
                r.qtdFactor = c.qtdFactor;
                Executar(sp, r);
            }
        },
        kErroLotesMov);
}

bool TProducao::SaveNumSeriesToStkMovs() {
    // If the components' serials fail the product's are not tried, since the first failure already
    // decides the result.
    return SaveLinhasNumSeriesToStkMovs() && SaveDocNumSeriesToStkMovs();
}

bool TProducao::SaveOtherTables() {
    // A document whose type does not move stock ends here as done, with no row deleted or written.
    if (!CheckTIPO_STK()) return true;
    // Rows left unapplied by an earlier run (a repeated closing, a posting interrupted)
    // go first, so one set stays; applied ones make the procedure refuse.
    db::Transaction& tr = GravarTransaction();
    try {
        tr.ensureStarted();
        const TDocItem key = ChaveDocMaster();
        db::Query q(tr, StockSql("Producao.EliminarMovimentosPorAplicar"));
        q.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
        q.setParam(QStringLiteral("SERIE"), key.Serie);
        q.setParam(QStringLiteral("ANO"), key.Ano);
        q.setParam(QStringLiteral("NUMERO"), key.Numero);
        q.execute();
    } catch (const std::exception& e) {
        if (!IsGravando() && tr.isActive()) tr.rollback();
        FalhaGravar(kErroLinhasMov, &e);
        return false;
    }
    // The first failure stops the chain. Each writer reports its own message, so nothing more is
    // reported here.
    return SaveLinhasToStkMovs() && SaveGrelhasToStkMovs() && SaveNumSeriesToStkMovs() &&
           SaveLotesToStkMovs();
}
