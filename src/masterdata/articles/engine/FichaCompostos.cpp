/*
 * Keeps three linked data sets for composite articles: the list of composites, the components of
 * the current one and the table of units. Opening or scrolling the composite list reopens the
 * components for its code, and closing it closes them. While a component row is edited, a field
 * change leads either to an article lookup, to a new unit factor and price, or to new totals.
 * m_preenchendo holds back that reaction while the code itself writes fields. Rights are checked
 * on opening, before component changes and before an article is made composite.
 */
#include "masterdata/articles/engine/FichaCompostos.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

using namespace kv;
using namespace kv::db;

const QString TFichaCompostos::ProdutoNaoExistente = QStringLiteral("PRODUTO NÃO EXISTENTE!");
const QString TFichaCompostos::ArtigoInactivo = QStringLiteral("Artigo Inactivo!!");
const QString TFichaCompostos::ListaTiposPreco = QStringLiteral("FichaCompostos_TipoPreco");
const QString TFichaCompostos::ListaUnidades = QStringLiteral("FichaCompostos_Unidades");
const QString TFichaCompostos::ListaSimNao = QStringLiteral("FichaCompostos_SimNao");

namespace {

const QString kCampoCodigo = QStringLiteral("CODIGO");
const QString kDescricao = QStringLiteral("DESCRICAO");
const QString kQtd = QStringLiteral("QTD");
const QString kUnidade = QStringLiteral("UNIDADE_ID");
const QString kFactor = QStringLiteral("QTD_FACTOR");
const QString kQtdTotal = QStringLiteral("QTD_TOTAL");
const QString kPreco = QStringLiteral("PRECO");
const QString kTotal = QStringLiteral("TOTAL");

const QString kArtigoSelect = QStringLiteral(
    "SELECT A.CODIGO, A.NOME, A.INACTIVO, A.UNIDADE_ID, A.UNIDADE1, A.UNIDADE1_FACTOR, A.UNIDADE2, "
    "A.UNIDADE2_FACTOR, A.UNIDADE3, A.UNIDADE3_FACTOR, AP.PRECO_CUSTO FROM ARTIGOS A "
    "LEFT JOIN ARTIGOS_PRECOS AP ON AP.CODIGO = A.CODIGO WHERE ");

const QString kComponentesSelect = MasterdataSql("FichaCompostos.SelectArtigosCompostos");

// Set while the program writes a row's fields, restored after.
struct Preenchendo {
    bool& flag;
    // The earlier value is kept because guards nest: preencher holds one while calcularTotais
    // makes its own. Restoring the old value rather than false leaves the outer guard in force
    // when the inner one ends.
    bool antes;
    explicit Preenchendo(bool& f) : flag(f), antes(f) { flag = true; }
    ~Preenchendo() { flag = antes; }
};

// A null column counts as 0, so a row without a price or an article without a cost still goes
// through the arithmetic.
double num(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// These two lists hold fixed values. The units list is registered apart, by carregarUnidades,
// because its entries come from the database.
void registarListas() {
    LookupList tipos;
    // The null key gives a row whose price type was never set its own text, distinct from 0, which
    // novoComponente writes.
    tipos.add(QVariant(), QStringLiteral("Preço não definido"));
    tipos.add(0, QStringLiteral("Sem preço"));
    tipos.add(-3, QStringLiteral("Preço indicado"));
    tipos.add(-2, QStringLiteral("Preço de Compra"));
    tipos.add(-1, QStringLiteral("Preço de Custo"));
    for (int i = 1; i <= 5; ++i) tipos.add(i, QStringLiteral("Preço Venda %1").arg(i));
    LookupRegistry::instance().set(TFichaCompostos::ListaTiposPreco, tipos);
    LookupRegistry::instance().set(TFichaCompostos::ListaSimNao,
                                   LookupList{{1, QStringLiteral("Sim")}, {0, QStringLiteral("Não")}});
}

} // namespace

double FactorUnidade(const QString& unidade, const TArtigoComponente& artigo) {
    // Trimming serves only this test for an empty unit; the comparison below is exact. With units
    // UN, CX, PAL and factors 1, 12, 0, "CX" gives 12, while "PAL" gives 1 because a factor of 0
    // is read as not filled in.
    if (unidade.trimmed().isEmpty()) return 1.0;
    for (int i = 0; i < 3; ++i)
        if (artigo.Unidades[i] == unidade) return artigo.Factores[i] == 0.0 ? 1.0 : artigo.Factores[i];
    return 1.0;
}

TTotaisComponente TotaisComponente(double qtd, double factor, double preco) {
    // The price already belongs to the chosen unit, so the factor enters the quantity only. For 2
    // boxes of 12 at 30 each, QtdTotal is 2 x 12 = 24 and Total is 2 x 30 = 60.
    return {qtd * (factor == 0.0 ? 1.0 : factor), qtd * preco};
}

TFichaCompostos::TFichaCompostos(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm), m_rights(dm) {
    registarListas();
    m_compostos = novo(QStringLiteral("ibtCompostos"), MasterdataSql("FichaCompostos.SelectArtigos"));
    m_compostos->setReadOnly(true);
    // The hooks read m_componentes when they fire, not when they are added, so it may be created
    // further down, provided that nothing is opened before the constructor ends. Scroll and open
    // may both fire for one move; abrirComponentes ignores the repeat.
    m_compostos->afterScroll.add([this](DataSet&) { abrirComponentes(); });
    m_compostos->afterOpen.add([this](DataSet&) { abrirComponentes(); });
    m_compostos->afterClose.add([this](DataSet&) { m_componentes->close(); });

    m_unidades = novo(QStringLiteral("ibtUnidades"), MasterdataSql("FichaCompostos.SelectTabUnidades"));
    m_unidades->setReadOnly(true);
    // The lookup list is rebuilt at each opening of the units, so it follows the table.
    m_unidades->afterOpen.add([this](DataSet&) { carregarUnidades(); });

    m_componentes = novo(QStringLiteral("ibtComponentes"), kComponentesSelect);
    m_componentes->setUpdateTableName(QStringLiteral("ARTIGOS_COMPOSTOS"));
    m_componentes->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_ARTIGOS_COMPOSTOS_ID"));
    m_componentes->setInsertSql(MasterdataSql("FichaCompostos.InsertArtigosCompostos"));
    m_componentes->setUpdateSql(MasterdataSql("FichaCompostos.UpdateArtigosCompostos"));
    m_componentes->setDeleteSql(MasterdataSql("FichaCompostos.DeleteArtigosCompostos"));
    m_componentes->beforeInsert.add([this](DataSet&) {
        // A component needs a composite to belong to, so an insert is refused while the list is
        // closed or empty, even for a user with the create right.
        if (!IsOpen() || m_compostos->isEmpty() || !m_rights.Cria(kMenuFichaCompostos)) throw Abort();
    });
    m_componentes->beforeEdit.add([this](DataSet&) {
        if (!m_rights.Altera(kMenuFichaCompostos)) throw Abort();
    });
    m_componentes->beforeDelete.add([this](DataSet&) {
        // The right is tested first, so a user who may not delete is not asked to confirm.
        if (!m_rights.Elimina(kMenuFichaCompostos)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    m_componentes->onNewRecord.add([this](DataSet& ds) { novoComponente(ds); });
    // The owner code and the totals are written again at the last moment, so the stored row agrees
    // with the current composite and with its own quantity, factor and price, whatever edits came
    // before.
    m_componentes->beforePost.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("ARTIGO_ID"), CodigoActual());
        calcularTotais();
    });
    m_componentes->onFieldChange.add([this](Field& f) { campoAlterado(f); });
    m_componentes->afterOpen.add([this](DataSet& ds) {
        // Applied at each opening, with the number of price decimals taken from the configuration.
        for (const QString& f : {kPreco, kTotal}) SetFieldDecimals(ds.findField(f), m_dm.cfgA_DECIMAIS_PRECO);
    });
}

TFichaCompostos::~TFichaCompostos() = default;

// The data set is created with this object as its first argument; the class keeps plain pointers
// and does not delete them itself.
FibDataSet* TFichaCompostos::novo(const QString& name, const QString& sql) {
    FibDataSet* ds = NewFIBDataSet(this, m_dm.WorkDatabase());
    ds->setObjectName(name);
    ds->setSelectSql(sql);
    return ds;
}

bool TFichaCompostos::Open() {
    if (!m_rights.Acede(kMenuFichaCompostos)) return false;
    const bool ok = m_dm.Guard([this] {
        // Units come first, so their lookup list is registered before the composites open and
        // bring in the component rows shown through it.
        m_unidades->open();
        m_compostos->open();
    });
    // A failure on the second open would leave the units open; closing here keeps the rule that a
    // false result means nothing is open.
    if (!ok) Close();
    return ok;
}

void TFichaCompostos::Close() {
    // The detail goes before its master, so a component row being edited is cancelled before the
    // composite list closes under it.
    for (FibDataSet* ds : {m_componentes, m_compostos, m_unidades}) {
        // A cancel that fails must not stop the loop, or the remaining data sets would stay open.
        try {
            if (ds->isEditing()) ds->cancel();
        } catch (const std::exception&) {
        }
        ds->close();
    }
}

bool TFichaCompostos::IsOpen() const {
    return m_compostos->active();
}

QString TFichaCompostos::CodigoActual() const {
    if (!m_compostos->active() || m_compostos->isEmpty()) return {};
    return m_compostos->value(kCampoCodigo).toString();
}

QString TFichaCompostos::NomeActual() const {
    if (!m_compostos->active() || m_compostos->isEmpty()) return {};
    return m_compostos->value(QStringLiteral("NOME")).toString();
}

// Brings the components into step with the current composite. It can be called at any time: when
// the open rows already belong to the current code it does nothing, which also spares a row being
// edited. Otherwise a pending edit is cancelled, not posted, and with no current composite the
// components stay closed.
void TFichaCompostos::abrirComponentes() {
    if (m_componentes->active() &&
        m_componentes->param(QStringLiteral("MAS_CODIGO")).toString() == CodigoActual())
        return;
    if (m_componentes->isEditing()) m_componentes->cancel();
    m_componentes->close();
    if (!m_compostos->active() || m_compostos->isEmpty()) return;
    m_componentes->setParam(QStringLiteral("MAS_CODIGO"), CodigoActual());
    m_componentes->open();
}

void TFichaCompostos::carregarUnidades() {
    LookupList lista;
    for (m_unidades->first(); !m_unidades->eof(); m_unidades->next()) {
        const QString un = m_unidades->value(QStringLiteral("UN_ID")).toString();
        lista.add(un, un);
    }
    // The loop leaves the data set at its end, so it is put back on the first row for whoever
    // shows it.
    m_unidades->first();
    LookupRegistry::instance().set(ListaUnidades, lista);
}

bool TFichaCompostos::LocateComposto(const QString& codigo) {
    if (!m_compostos->active() || codigo.isEmpty()) return false;
    return m_compostos->locate(kCampoCodigo, codigo);
}

// The change is made in its own transaction, then the list is closed and opened so that the new
// composite appears in it. The result is true only if the article is then found in the list.
bool TFichaCompostos::TornarComposto(const QString& codigo) {
    if (codigo.isEmpty() || !m_rights.Altera(kMenuFichaCompostos)) return false;
    const bool ok = m_dm.Guard([&] {
        runWithRetry(m_dm.WorkDatabase(), [&](Transaction& tr) {
            Query q(tr, MasterdataSql("FichaCompostos.UpdateArtigos"));
            q.setParam(kCampoCodigo, codigo);
            q.execute();
        });
        m_compostos->close();
        m_compostos->open();
    });
    return ok && LocateComposto(codigo);
}

bool TFichaCompostos::AplicarPrecoCusto() {
    // The code is copied first, because closing the list below loses the current position.
    const QString codigo = CodigoActual();
    if (codigo.isEmpty()) return false;
    return m_dm.Guard([&] {
        runWithRetry(m_dm.WorkDatabase(), [&](Transaction& tr) {
            StoredProc sp(tr, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"));
            sp.setParam(QStringLiteral("CODIGO_ARTIGO"), codigo);
            sp.execute();
        });
        // The components must be closed here: abrirComponentes keeps an open set whose code is
        // unchanged, and would go on showing the rows read before the procedure ran.
        m_componentes->close();
        m_compostos->close();
        m_compostos->open();
        // Reopening puts the list on its first row, so the composite is located again; the last
        // call then makes sure that its components are the ones open.
        LocateComposto(codigo);
        abrirComponentes();
    });
}

std::optional<TArtigoComponente> TFichaCompostos::ProcurarArtigo(const QString& texto) const {
    if (texto.isEmpty()) return std::nullopt;
    Transaction tr(m_dm.WorkDatabase(), TransactionOptions::reading());
    // The order sets the priority: a text that is one article's code and another's bar code finds
    // the first. Only the column name is joined into the SQL, from this fixed list; the text goes
    // in as a parameter.
    for (const char* coluna : {"A.CODIGO", "A.CODIGO_ALTERNATIVO", "A.CODIGO_BARRAS1"}) {
        Query q(tr, kArtigoSelect + QLatin1String(coluna) + QStringLiteral(" = :TEXTO"));
        q.setParam(QStringLiteral("TEXTO"), texto);
        q.execute();
        if (!q.next()) continue;
        TArtigoComponente a;
        a.Codigo = q.value(QStringLiteral("CODIGO")).toString();
        a.Nome = q.value(QStringLiteral("NOME")).toString();
        a.Inactivo = q.value(QStringLiteral("INACTIVO")).toInt() != 0;
        a.UnidadeId = q.value(QStringLiteral("UNIDADE_ID")).toString();
        for (int i = 0; i < 3; ++i) {
            a.Unidades[i] = q.value(QStringLiteral("UNIDADE%1").arg(i + 1)).toString();
            a.Factores[i] = num(q.value(QStringLiteral("UNIDADE%1_FACTOR").arg(i + 1)));
        }
        // The price table is joined with a LEFT JOIN, so an article without a price row is still
        // found, with a cost of 0.
        a.PrecoCusto = num(q.value(QStringLiteral("PRECO_CUSTO")));
        return a;
    }
    return std::nullopt;
}

void TFichaCompostos::novoComponente(DataSet& ds) {
    // Without the guard each default would count as a user's change and start the recalculation.
    Preenchendo guard(m_preenchendo);
    ds.setValue(kQtd, 1);
    ds.setValue(kFactor, 1);
    ds.setValue(kQtdTotal, 1);
    ds.setValue(QStringLiteral("INDEXAR"), 1);
    ds.setValue(QStringLiteral("TIPO_CODIGO"), 0);
    ds.setValue(QStringLiteral("TIPO_PRECO"), 0);
    // After the rows there are: the list is read in this order.
    int ordem = 0;
    // Takes the highest ORDEM, not the number of rows, so gaps left by deletions do no harm: rows
    // 1, 2 and 5 give 6, and no rows give 1.
    for (int r = 0; r < ds.recordCount(); ++r)
        ordem = std::max(ordem, ds.rowValue(r, ds.fieldByName(QStringLiteral("ORDEM")).index()).toInt());
    ds.setValue(QStringLiteral("ORDEM"), ordem + 1);
}

void TFichaCompostos::campoAlterado(Field& field) {
    // Reacts to changes made in an edited row only; what the program writes under the guard ends
    // here, which prevents endless recursion.
    if (m_preenchendo || !m_componentes->isEditing()) return;
    const QString name = field.name().toUpper();
    if (name == kCampoCodigo) {
        resolverCodigo(field.value().toString().trimmed());
    } else if (name == kUnidade) {
        aplicarUnidade();
    } else if (name == kQtd || name == kPreco || name == kFactor) {
        calcularTotais();
    }
}

// Tries the exact lookup first, then the picker with the text as prefix. If neither gives an
// article, only the description changes, to the not-found message; the typed code and the other
// fields stay.
void TFichaCompostos::resolverCodigo(const QString& texto) {
    if (texto.isEmpty()) return;
    if (const auto artigo = ProcurarArtigo(texto)) {
        preencher(*artigo);
        return;
    }
    if (EscolherComponente(texto)) return;
    Preenchendo guard(m_preenchendo);
    m_componentes->setValue(kDescricao, ProdutoNaoExistente);
}

bool TFichaCompostos::EscolherComponente(const QString& prefixo) {
    if (!m_picker || !m_componentes->isEditing() || !m_rights.Cria(kMenuFichaCompostos)) return false;
    const QString codigo = m_picker(prefixo);
    if (codigo.isEmpty()) return false;
    // The picker returns only a code, so the article is read again here to get its units, factors
    // and cost.
    const auto artigo = ProcurarArtigo(codigo);
    if (!artigo) return false;
    preencher(*artigo);
    return true;
}

// Fills the row from the article. The typed text may have been an alternative or bar code and is
// replaced by the article's own code. An inactive article clears the code and leaves its message
// as the description, with quantity, unit and price untouched.
void TFichaCompostos::preencher(const TArtigoComponente& artigo) {
    Preenchendo guard(m_preenchendo);
    DataSet& c = *m_componentes;
    if (artigo.Inactivo) {
        c.setValue(kCampoCodigo, QString());
        c.setValue(kDescricao, ArtigoInactivo);
        return;
    }
    c.setValue(kCampoCodigo, artigo.Codigo);
    c.setValue(kDescricao, artigo.Nome);
    // A quantity already typed is kept; only a null or zero one becomes 1.
    if (num(c.value(kQtd)) == 0.0) c.setValue(kQtd, 1);
    c.setValue(kUnidade, artigo.UnidadeId);
    c.setValue(kFactor, FactorUnidade(artigo.UnidadeId, artigo));
    // The cost is per base unit and the price per chosen unit, so the factor has to be set first.
    // A cost of 2.50 with factor 12 gives 30.
    c.setValue(kPreco, artigo.PrecoCusto * num(c.value(kFactor)));
    calcularTotais();
}

void TFichaCompostos::aplicarUnidade() {
    DataSet& c = *m_componentes;
    const auto artigo = ProcurarArtigo(c.value(kCampoCodigo).toString());
    // Only for a component found by its own code.
    if (!artigo || artigo->Codigo != c.value(kCampoCodigo).toString()) return;
    Preenchendo guard(m_preenchendo);
    const double factor = FactorUnidade(c.value(kUnidade).toString(), *artigo);
    c.setValue(kFactor, factor);
    // A new unit sets the price from the cost again, so a price typed before is replaced. From a
    // unit of factor 1 to one of factor 12, a cost of 2.50 moves the price from 2.50 to 30.
    c.setValue(kPreco, artigo->PrecoCusto * factor);
    calcularTotais();
}

void TFichaCompostos::calcularTotais() {
    DataSet& c = *m_componentes;
    Preenchendo guard(m_preenchendo);
    const TTotaisComponente t =
        TotaisComponente(num(c.value(kQtd)), num(c.value(kFactor)), num(c.value(kPreco)));
    c.setValue(kQtdTotal, t.QtdTotal);
    c.setValue(kTotal, t.Total);
}
