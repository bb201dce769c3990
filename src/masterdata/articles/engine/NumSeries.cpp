/*
 * Manages the serial numbers given for one document line: it loads the line's numbers into a
 * memory table, lets them be typed, picked, generated or removed there, and writes them back. One
 * of the Preparar methods must come first, since it binds the line and series tables and sets the
 * mode and quantity that the later checks use. Edits touch only the memory table until Gravar
 * replaces the line's stored rows with it. A second, read-only list holds the numbers that may be
 * moved, chosen by whether the document is an entry or an exit.
 */
#include "masterdata/articles/engine/NumSeries.h"

#include "masterdata/MasterdataSql.h"

#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <cmath>

using kv::DataSet;
using kv::Field;
using kv::FieldType;
using namespace kv::db;

namespace {

const QString kNegativa =
    QStringLiteral("Não são aceites quantidades negativas na janela de Numeros de Série!");
const QString kNaoEncontrado =
    QStringLiteral("Numero de Série não encontrado, não corresponde ao Produto, ou não está no Armazém.");
const QString kNaoValido = QStringLiteral("Numero de Série não válido para movimentação.");
const QString kIncompleto = QStringLiteral("Ainda não indicou todos os Nº.s de Série necessários.");
const QString kExcesso = QStringLiteral("Foram indicados Nº.s de Série em excesso, elimine alguns.");

// The first of the fields the data set has; nullptr when none.
Field* firstField(const DataSet& ds, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Field* f = ds.findField(QLatin1String(n))) return f;
    return nullptr;
}

// Typed numbers are compared and stored in this one form, so " ab12 " and "AB12" count as the same
// number.
QString normalizar(const QString& numero) {
    return numero.trimmed().toUpper();
}

} // namespace

// Both data sets get this object as their parent, so the destructor has nothing to delete itself.
// The memory table is opened at once and stays open; the free list waits for abrirLivres.
TNumSeriesSelecao::TNumSeriesSelecao(Database& db, QObject* parent) : QObject(parent), m_db(db) {
    m_series = new kv::MemTable(this);
    m_series->addField(QStringLiteral("Codigo"), FieldType::String, 30);
    m_series->addField(QStringLiteral("NumSerie"), FieldType::String, 40);
    m_series->addField(QStringLiteral("Linha"), FieldType::Integer);
    m_series->addField(QStringLiteral("Valor"), FieldType::Float);
    m_series->addField(QStringLiteral("NumSerie_Origem"), FieldType::String, 40);
    m_series->open();

    m_livres = new kv::FibDataSet(db, this);
    m_livres->setSelectSql(MasterdataSql("NumSeries.SelectArtigosNumseries"));
    m_livres->setReadOnly(true);
}

TNumSeriesSelecao::~TNumSeriesSelecao() = default;

// An unbound line or a missing column gives an invalid QVariant, which a caller converting to a
// number reads as 0.
QVariant TNumSeriesSelecao::linhaValue(const QString& field) const {
    if (!m_linhas) return {};
    const Field* f = m_linhas->findField(field);
    return f ? f->value() : QVariant();
}

// Narrows the series table to the rows of the current article and line. Both carregar and Gravar
// depend on it: without it the first would load, and the second delete, the numbers of other
// lines.
void TNumSeriesSelecao::filtrarLinha() {
    m_tblSeries->setFilter(
        kv::fieldsEqual(QStringLiteral("CODIGO;LINHA"), QVariantList{m_codigoLinha, m_linha}));
    m_tblSeries->setFiltered(true);
}

// Keeps pointers to both tables, so they must outlive the selection up to Gravar. They are stored
// before the checks, which lets Terminar lift the filter even when the line is refused. False
// means a needed column is missing or there is no current line.
bool TNumSeriesSelecao::carregar(DataSet& linhas, DataSet& series) {
    m_linhas = &linhas;
    m_tblSeries = &series;
    if (!series.active()) series.open();
    for (const char* f : {"CODIGO", "LINHA", "NUMSERIE"})
        if (!series.findField(QLatin1String(f))) return false;
    if (!linhas.active() || linhas.isEmpty() || !linhas.findField(QStringLiteral("CODIGO"))) return false;
    m_codigoLinha = linhas.value(QStringLiteral("CODIGO")).toString();
    // Without a LINHA column in the line table, -1 stands in; the filter and the rows written by
    // Gravar use the same value, so they still match.
    m_linha = linhas.findField(QStringLiteral("LINHA")) ? linhas.value(QStringLiteral("LINHA")).toInt() : -1;
    filtrarLinha();
    m_series->emptyTable();
    m_series->loadFromDataSet(series);

    Produto = m_codigoLinha;
    if (linhas.findField(QStringLiteral("DESCRICAO"))) {
        Descricao = linhas.value(QStringLiteral("DESCRICAO")).toString();
    } else {
        // Only a line without its own description costs this query; an article that is not found
        // leaves the description empty.
        Transaction tr(m_db, TransactionOptions::reading());
        Query q(tr, MasterdataSql("NumSeries.SelectArtigos"));
        q.setParam(QStringLiteral("C"), Produto);
        q.execute();
        Descricao = q.next() ? q.value(2).toString() : QString();
        q.close();
        tr.commit();
    }
    return true;
}

// Every refusal, and the case with nothing to ask, goes through Terminar so the series table is
// not left filtered. Only Mostrar leaves the free list open for the choice.
TNumSeriesSelecao::TInicio TNumSeriesSelecao::Preparar(DataSet& linhas, DataSet& series, bool docIn,
                                                       bool showDlg, const QVariant& armazemToShow) {
    SoLeitura = false;
    Contagem = false;
    CustoMedio = 0;
    Entrada = docIn;
    // The stock a listed number must have to be moved: 0 to come in, 1 to go out. Validar compares
    // against it.
    ExactQtd = docIn ? 0 : 1;
    if (!carregar(linhas, series)) {
        Terminar();
        return TInicio::Recusada;
    }
    const Field* qtd = firstField(linhas, {"QTDTOTAL", "QTD_TOTAL"});
    if (!qtd) {
        Terminar();
        return TInicio::Recusada;
    }
    // Serial numbers count whole units, so a quantity of 2.9 asks for 2 numbers.
    MaxQtd = static_cast<int>(std::trunc(qtd->asFloat()));
    if (MaxQtd < 0) {
        kv::ReportWarning(kNegativa);
        Terminar();
        return TInicio::Recusada;
    }
    // With the dialog not forced and, say, 3 numbers stored for a quantity of 3, there is nothing
    // to ask, and the free list is never queried.
    if (!showDlg && Count() == MaxQtd) {
        Terminar();
        return TInicio::Completa;
    }
    const Field* armazem = firstField(linhas, {"ARMAZEM", "ARMAZEM_ID"});
    // The caller's warehouse wins over the line's, and 0 is used when neither is given. It limits
    // the free list of exits only.
    if (!kv::isNullValue(armazemToShow))
        ArmazemToShow = armazemToShow.toInt();
    else if (armazem && !armazem->isNull())
        ArmazemToShow = armazem->asInteger();
    else
        ArmazemToShow = 0;
    // The line's rows stay loaded; the table is filtered again when written back.
    series.setFiltered(false);
    series.clearFilter();
    // Comes last because the list's conditions use Produto, Entrada and ArmazemToShow, all set
    // above.
    abrirLivres();
    return TInicio::Mostrar;
}

// A count is prepared as an exit. Contagem is set afterwards because Preparar clears it, and only
// when the dialog is to be shown; from then on Validar accepts any non-empty number.
TNumSeriesSelecao::TInicio TNumSeriesSelecao::PrepararContagem(DataSet& linhas, DataSet& series, bool showDlg,
                                                               const QVariant& armazemToShow) {
    const TInicio r = Preparar(linhas, series, false, showDlg, armazemToShow);
    Contagem = r == TInicio::Mostrar;
    return r;
}

// For viewing only: the free list is not opened, and the needed quantity is taken from the numbers
// found, so none is reported as missing. The series table stays filtered until Terminar.
bool TNumSeriesSelecao::PrepararMostrar(DataSet& linhas, DataSet& series) {
    SoLeitura = true;
    CustoMedio = 0;
    if (!carregar(linhas, series)) {
        Terminar();
        return false;
    }
    MaxQtd = Count();
    return true;
}

// Lifts the filter and closes the free list but keeps the table pointers and the loaded numbers,
// so Gravar can still run after it.
void TNumSeriesSelecao::Terminar() {
    if (m_tblSeries) {
        m_tblSeries->setFiltered(false);
        m_tblSeries->clearFilter();
    }
    m_livres->close();
}

void TNumSeriesSelecao::abrirLivres() {
    m_livres->close();
    m_livres->setCondition(QStringLiteral("CODIGO"), QStringLiteral("A.CODIGO=:CODIGO"), true,
                           {{QStringLiteral("CODIGO"), Produto}});
    // Exactly one of this condition and the next is active: entries list numbers without stock,
    // exits list numbers in stock in the chosen warehouse.
    m_livres->setCondition(QStringLiteral("STOCK_ZERO"), QStringLiteral("(S.STOCK<=0)"), Entrada);
    m_livres->setCondition(QStringLiteral("STOCK_ARMZ"), QStringLiteral("(S.STOCK>0) AND (S.ARMAZEM_ID=:A)"),
                           !Entrada, {{QStringLiteral("A"), ArmazemToShow}});
    m_livres->applyConditions();
    try {
        m_livres->open();
    } catch (const std::exception& e) {
        // After a failure the list stays closed, and procurarLivre then finds nothing.
        m_livres->close();
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

int TNumSeriesSelecao::Count() const {
    return m_series->recordCount();
}

// Reads by row index and returns the numbers sorted as text, so "10" comes before "9".
QStringList TNumSeriesSelecao::Numeros() const {
    QStringList out;
    const int f = m_series->fieldIndex(QStringLiteral("NumSerie"));
    for (int row = 0; row < m_series->recordCount(); ++row) out << m_series->rowValue(row, f).toString();
    out.sort();
    return out;
}

QString TNumSeriesSelecao::TextoFaltam() const {
    return QStringLiteral("Faltam indicar %1 Números de Série").arg(MaxQtd - Count());
}

QString TNumSeriesSelecao::TextoIndicados() const {
    return QStringLiteral(" Nºs de Série indicados (%1)").arg(Count());
}

// On false the two outputs are left as they were, so callers set them to 0 first. A hit also moves
// the free list's current row.
bool TNumSeriesSelecao::procurarLivre(const QString& numero, double* stock, double* valor) {
    if (!m_livres->active() || !m_livres->locate(QStringLiteral("NUMSERIE"), numero)) return false;
    *stock = m_livres->value(QStringLiteral("STOCK")).toDouble();
    *valor = m_livres->value(QStringLiteral("UE_VALOR")).toDouble();
    return true;
}

// Looks at the number's stock without a warehouse, unlike the free list. The outcome is whether
// the first column is above 0; the stock comes from the second.
bool TNumSeriesSelecao::stockTotal(const QString& numero, double* stock) {
    Transaction tr(m_db, TransactionOptions::reading());
    Query q(tr, MasterdataSql("NumSeries.SelectStockArmazens"));
    q.setParam(QStringLiteral("ARTIGO"), Produto);
    q.setParam(QStringLiteral("NUMSERIE"), numero);
    q.execute();
    q.next();
    const bool has = q.value(0).toInt() > 0;
    *stock = q.value(1).toDouble();
    q.close();
    tr.commit();
    return has;
}

// Checks a number and warns when it is refused, but adds nothing. An exit needs the number in the
// free list with a stock of exactly 1. An entry also accepts an unlisted number, as a new one,
// provided it has no stock elsewhere.
bool TNumSeriesSelecao::Validar(const QString& typed) {
    const QString numero = normalizar(typed);
    // What is counted is what is there.
    if (Contagem) return !numero.isEmpty();
    double stock = 0, valor = 0;
    const bool livre = procurarLivre(numero, &stock, &valor);
    if (!livre && !Entrada) {
        kv::ReportWarning(kNaoEncontrado);
        return false;
    }
    if (livre && stock != ExactQtd) {
        kv::ReportWarning(kNaoValido);
        return false;
    }
    // The free list of an entry holds only the warehouses where the number has no
    // stock: one that is in stock in another warehouse cannot come in again.
    double total = 0;
    if (Entrada && stockTotal(numero, &total) && total > 0) {
        kv::ReportWarning(kNaoValido);
        return false;
    }
    return true;
}

// Adds the number without a warning when it refuses. It checks neither the quantity limit nor the
// stock level, which are left to Digitar, AdicionarSeleccionados and Gerar or to Validar.
bool TNumSeriesSelecao::Adicionar(const QString& typed) {
    const QString numero = normalizar(typed);
    if (numero.isEmpty() || SoLeitura) return false;
    // Each number may stand only once in the selection.
    if (m_series->locate(QStringLiteral("NumSerie"), numero)) return false;
    double stock = 0, valor = 0;
    const bool livre = procurarLivre(numero, &stock, &valor);
    // Only entries and counts may take a number that the free list does not hold.
    if (!livre && !Entrada && !Contagem) return false;
    // A number new to the stock is valued as the line values its units.
    if (!livre) valor = linhaValue(QStringLiteral("CUSTO_UN")).toDouble();
    m_series->append();
    m_series->setValue(QStringLiteral("Codigo"), Produto);
    m_series->setValue(QStringLiteral("NumSerie"), numero);
    m_series->setValue(QStringLiteral("Linha"), m_linha);
    m_series->setValue(QStringLiteral("Valor"), valor);
    m_series->post();
    return true;
}

// The limit is tested before Validar, so typing into a full selection is refused without a stock
// warning.
bool TNumSeriesSelecao::Digitar(const QString& numero) {
    if (normalizar(numero).isEmpty() || SoLeitura || Count() >= MaxQtd) return false;
    return Validar(numero) && Adicionar(numero);
}

// Takes numbers in the given order until the quantity is reached: with 3 of 5 already there, 4
// valid new ones add only 2. Numbers already present are skipped before Validar, so they raise no
// warning.
int TNumSeriesSelecao::AdicionarSeleccionados(const QStringList& numeros) {
    int added = 0;
    for (const QString& n : numeros) {
        if (Count() >= MaxQtd) break;
        if (m_series->locate(QStringLiteral("NumSerie"), normalizar(n))) continue;
        if (Validar(n) && Adicionar(n)) ++added;
    }
    return added;
}

// Fills what is missing on an entry: a quantity of 10 with 4 given asks for 6 codes. They go
// straight to Adicionar without Validar, and the result counts only those it accepted.
int TNumSeriesSelecao::Gerar(const QString& filial) {
    if (!Entrada || SoLeitura) return 0;
    const int missing = MaxQtd - Count();
    if (missing <= 0) return 0;
    QString reason;
    const QStringList codes = GerarCodigosBarrasNumSeries(m_db, filial, missing, &reason);
    int added = 0;
    for (const QString& c : codes)
        if (Adicionar(c)) ++added;
    // Shown after the loop, so codes that did arrive are kept even when a reason came with them.
    if (!reason.isEmpty()) kv::ReportWarning(reason);
    return added;
}

// The numbers are looked up as given, not normalised, so they should be passed as Numeros returns
// them. Unknown ones are skipped and not counted.
int TNumSeriesSelecao::Remover(const QStringList& numeros) {
    if (SoLeitura) return 0;
    int removed = 0;
    for (const QString& n : numeros) {
        if (!m_series->locate(QStringLiteral("NumSerie"), n)) continue;
        m_series->deleteRecord();
        ++removed;
    }
    return removed;
}

// Too few numbers only bring a warning and the window may close; too many keep it open, with the
// warning shown only when accepting.
bool TNumSeriesSelecao::PodeFechar(bool aceitar) {
    if (SoLeitura) return true;
    const int c = Count();
    if (c == MaxQtd) return true;
    if (c < MaxQtd) {
        kv::ReportWarning(kIncompleto);
        return true;
    }
    if (aceitar) kv::ReportWarning(kExcesso);
    return false;
}

// Replaces the line's stored numbers with the selection instead of comparing the two, so removed
// numbers need no tracking. It does not check the quantity; PodeFechar is the place for that.
bool TNumSeriesSelecao::Gravar() {
    if (!m_tblSeries || !m_linhas || SoLeitura) return false;
    DataSet& s = *m_tblSeries;
    try {
        s.checkBrowseMode();
        filtrarLinha();
        // Each deletion shrinks the filtered set, so the loop takes the first row again until none
        // is left. It ends at this line's rows only because of the filter set just before.
        while (!s.isEmpty()) {
            s.first();
            s.deleteRecord();
        }
        const Field* armazem = firstField(*m_linhas, {"ARMAZEM", "ARMAZEM_ID"});
        // These columns differ between series tables, so each is written only where it exists; the
        // stock type and warehouse must also exist in the line table.
        const bool tipoStk =
            s.findField(QStringLiteral("TIPO_STK")) && m_linhas->findField(QStringLiteral("TIPO_STK"));
        const bool origem = s.findField(QStringLiteral("NUMSERIE_ORIGEM")) != nullptr;
        const bool temArmazem = armazem && s.findField(QStringLiteral("ARMAZEM_ID"));
        const bool temValor = s.findField(QStringLiteral("VALOR")) != nullptr;
        double soma = 0;
        int n = 0;
        for (m_series->first(); !m_series->eof(); m_series->next()) {
            const double valor = m_series->value(QStringLiteral("Valor")).toDouble();
            s.append();
            s.setValue(QStringLiteral("CODIGO"), m_codigoLinha);
            s.setValue(QStringLiteral("LINHA"), m_linha);
            s.setValue(QStringLiteral("NUMSERIE"), m_series->value(QStringLiteral("NumSerie")));
            if (temArmazem) s.setValue(QStringLiteral("ARMAZEM_ID"), armazem->value());
            if (temValor) s.setValue(QStringLiteral("VALOR"), valor);
            if (tipoStk) s.setValue(QStringLiteral("TIPO_STK"), m_linhas->value(QStringLiteral("TIPO_STK")));
            // The supplier's number of a row that was already there stays with it.
            if (origem)
                s.setValue(QStringLiteral("NUMSERIE_ORIGEM"),
                           m_series->value(QStringLiteral("NumSerie_Origem")));
            s.post();
            soma += valor;
            ++n;
        }
        // The plain average of the values written: 10 and 20 give 15. An empty selection gives 0
        // instead of dividing by zero.
        CustoMedio = n > 0 ? soma / n : 0;
        s.setFiltered(false);
        s.clearFilter();
        return true;
    } catch (const std::exception& e) {
        // A row still being edited is dropped before the filter is lifted, so the table is handed
        // back out of edit mode.
        if (s.isEditing()) s.cancel();
        s.setFiltered(false);
        s.clearFilter();
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

// ------------------------------------------------------------------------- card statements

namespace NumSeriesSql {

QString Registo() {
    return MasterdataSql("NumSeries.SelectArtigosNumseries2");
}

QString Stocks() {
    return MasterdataSql("NumSeries.SelectStockArmazens2");
}

QString Movimentos() {
    return MasterdataSql("NumSeries.SelectClientes");
}

} // namespace NumSeriesSql
