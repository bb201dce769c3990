/*
 * Keeps one article in a main data set that is read either by code or by number, never under both
 * conditions at once. The constructor builds the helper tables and satellites and hangs the row's
 * rules on data set events, so typing, posting and scrolling drive the derived values. Open first
 * settles which prices the user may see, because that can rebuild the main record, then opens the
 * article, then the settings that give defaults and decimals. Stepping starts from the article
 * remembered by the last scroll, post or cancel. Two flags keep the program's own writes from
 * being handled as typing or as manual edits.
 */
#include "masterdata/articles/engine/FichaArtigos.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/Numbers.h"
#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "documents/engine/Grelhas.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStringDecoder>

namespace kv {

namespace {

const QString kCodigo = QStringLiteral("CODIGO");
const QString kID = QStringLiteral("ID");

// Null, empty and blanks alone all count as empty, so "  " is empty while "0" is a value.
bool Vazio(const QVariant& v) {
    return isNullValue(v) || v.toString().trimmed().isEmpty();
}

} // namespace

// Data sets are created and wired here but opened later, by Open, AbrirExcel or their page. The
// main data set has to come first: the article helper takes its transactions and the handlers
// below read it.
TFichaArtigos::TFichaArtigos(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    SetupArtigoRecord(*m_ds);
    // The helper works in the main data set's own read and update transactions, so it can only be
    // built once m_ds exists.
    m_artigo = std::make_unique<TArtigo>(m_db, m_ds->readTransaction(), m_ds->updateTransaction());

    // Makes a look-up table of the record: read only, with its statement taken by name from the
    // SQL catalogue. Opening it, and setting parameters such as FILIAL, is left to the caller.
    auto leitura = [this](const char* nome, const char* sql) {
        FibDataSet* ds = NewFIBDataSet(this, m_db);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setSelectSql(MasterdataSql(sql));
        ds->setReadOnly(true);
        return ds;
    };
    m_tabGeral = leitura("ibtTab_Geral", "FichaArtigosExpressForm.SelectTabGeral");
    m_familias = leitura("ibtTabFamilias", "FichaArtigosExpressForm.SelectTabFamilias");
    m_subFamilias = leitura("ibtTabSubFamilias", "FichaArtigosExpressForm.SelectTabSubFamilias");

    m_ivas = leitura("ibtTabIvas", "FichaArtigos.Ivas");
    regrasDaLinha(*m_ds);
    // Only changes made with the controls enabled bring derived values. Code that disables the
    // controls to fill a row has to set units, formulas and fees itself.
    m_ds->onFieldChange.add([this](Field& f) {
        if (!m_ds->controlsDisabled()) campoAlterado(f.name());
    });
    // Post and cancel matter as much as open and scroll: a post can store a changed code and a
    // cancel brings the old row back, and in both cases the remembered article has to follow.
    for (DataSet::Handler* h : {&m_ds->afterOpen, &m_ds->afterScroll, &m_ds->afterPost, &m_ds->afterCancel})
        h->add([this](DataSet& ds) {
            if (!ds.controlsDisabled()) seguirArtigo();
        });

    // What the rest of the program booked on the article, read when its page is shown.
    const QVector<TMasterDetailLink::Key> artigo{{kCodigo, QStringLiteral("MAS_CODIGO")}};
    for (auto [nome, objecto, sql] :
         {std::tuple{"Stocks", "ibtStock_Armazens", "FichaArtigos.Stocks"},
          std::tuple{"Movimentos", "ibtStock_Movimentos", "FichaArtigos.Movimentos"},
          std::tuple{"Controlo", "ibtArtigosControlo", "FichaArtigos.Controlo"},
          std::tuple{"Encomendas", "ibqAnaliseEncStk", "FichaArtigos.Encomendas"},
          std::tuple{"Facturacao", "ibqAnaliseFactStk", "FichaArtigos.Facturacao"},
          std::tuple{"NumSeries", "ibqAnaliseNumSeries", "FichaArtigos.NumSeries"},
          std::tuple{"Lotes", "ibqAnaliseLotes", "FichaArtigos.Lotes"}}) {
        FibDataSet* ds = addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto), artigo, true);
        ds->setSelectSql(MasterdataSql(sql));
    }
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodosArtigos"), MasterdataSql("FichaArtigos.Todos"));

    // The article's own lists, each by the article's code.
    const QVector<TMasterDetailLink::Key> porArtigo{{kCodigo, QStringLiteral("ARTIGO_ID")}};
    // Sets up an editable list in one way: rows are written to tabela, keyed by ID, with the
    // number drawn from a generator named after the table, so ARTIGOS_FOTOS uses
    // GEN_ARTIGOS_FOTOS_ID. The columns in nunca are read but left out of what is written, such as
    // a joined name or LASTCHANGE. A new table needs a generator with that name.
    auto lista = [this](const char* nome, const char* objecto, const char* tabela, const char* sql,
                        QVector<TMasterDetailLink::Key> chaves, bool notas, const char* nunca) {
        FibDataSet* ds = notas ? addNotas(QLatin1String(nome), QLatin1String(objecto), std::move(chaves))
                               : addSatellite(QLatin1String(nome), QLatin1String(objecto), std::move(chaves));
        ds->setSelectSql(MasterdataSql(sql));
        ds->setUpdateTableName(QLatin1String(tabela));
        ds->setKeyFields(kID);
        ds->setKeyGenerator(kID, QStringLiteral("GEN_") + QLatin1String(tabela) + QStringLiteral("_ID"));
        ds->setNeverWrittenFields(QLatin1String(nunca));
        return ds;
    };
    FibDataSet* codigos = lista("Codigos", "ibtArtigosCodigos", "ARTIGOS_CODIGOS", "FichaArtigos.Codigos",
                                porArtigo, false, "LASTCHANGE");
    FibDataSet* sugeridos = lista("Sugeridos", "ibtArtigosSugeridos", "ARTIGOS_SUGERIDOS",
                                  "FichaArtigos.Sugeridos", porArtigo, false, "LASTCHANGE,NOME");
    // Neither an empty code nor the article itself.
    for (FibDataSet* ds : {codigos, sugeridos})
        ds->beforePost.add([this](DataSet& row) {
            // The code is trimmed for these checks only; the value in the row is not changed here.
            // Abort stops the post after the user has been told why, and the row stays as typed.
            const QString codigo = row.value(kCodigo).toString().trimmed();
            if (codigo.isEmpty()) {
                ReportWarning(kSemCodigo);
                throw Abort();
            }
            // Case does not count: "ab1" is refused on article "AB1".
            if (codigo.compare(m_ds->value(kCodigo).toString(), Qt::CaseInsensitive) == 0) {
                ReportWarning(kProprio);
                throw Abort();
            }
            // The link is set at the moment of posting, so the row is stored under the code the
            // article has then, whatever it was when the row was started.
            row.setValue(QStringLiteral("ARTIGO_ID"), m_ds->value(kCodigo));
        });
    // A typed code brings the brand and supplier of its article; a typed supplier its
    // payment terms (setting the supplier again must not start over).
    codigos->onFieldChange.add([this, codigos](Field& f) {
        // The two routines called below set FORNECEDOR_ID themselves, which raises this same
        // event. While the flag is up those inner changes are ignored; without it the supplier
        // would be looked up again and again.
        if (m_aCopiarEquivalente || codigos->controlsDisabled()) return;
        // Restores the flag on every way out, an exception included; left raised, it would silence
        // the handler for good.
        const QScopedValueRollback<bool> guarda(m_aCopiarEquivalente, true);
        if (f.name().compare(kCodigo, Qt::CaseInsensitive) == 0)
            CodigoEquivalente(f.value());
        else if (f.name().compare(QLatin1String("FORNECEDOR_ID"), Qt::CaseInsensitive) == 0)
            FornecedorEquivalente(f.value());
    });
    // The suggested article's name and the family's text come back with the stored row.
    sugeridos->setRefreshAfterPost(true);
    FibDataSet* familias1 =
        lista("Familias1", "ibtArtigosFamilias1", "ARTIGOS_FAMILIAS1", "FichaArtigos.Familias1", porArtigo,
              false, "LASTCHANGE,TEXTO,TEXTO_COMPLETO");
    FibDataSet* familias2 =
        lista("Familias2", "ibtArtigosFamilias2", "ARTIGOS_FAMILIAS2", "FichaArtigos.Familias2", porArtigo,
              false, "LASTCHANGE,TEXTO,TEXTO_COMPLETO");
    for (FibDataSet* f : {familias1, familias2}) f->setRefreshAfterPost(true);
    lista("Fotos", "ibtArtigosFotos", "ARTIGOS_FOTOS", "FichaArtigos.Fotos", {{kCodigo, kCodigo}}, false,
          "LASTCHANGE");
    lista("Notas", "ibtArtigosNotas", "ARTIGOS_NOTAS", "FichaArtigos.Notas", porArtigo, true, "LASTCHANGE");
    lista("Anexos", "ibtAnexos", "ARTIGOS_ANEXOS", "FichaArtigos.Anexos",
          {{kCodigo, QStringLiteral("PARENT_PK")}}, true, "LASTCHANGE");
    // Read when their page is first shown (the window turns them on).
    for (const char* nome : {"Codigos", "Sugeridos", "Familias1", "Familias2", "Fotos", "Notas", "Anexos"})
        Ligacao(QLatin1String(nome)).SetActive(false);

    // The references: only what can be changed in place is written, by article, colour
    // and size; rows are made and withdrawn by the grid's own commands.
    FibDataSet* grelhas = addSatellite(QStringLiteral("Grelhas"), QStringLiteral("ibqArtigosGrelhas"),
                                       {{kCodigo, kCodigo}}, true);
    grelhas->setSelectSql(MasterdataSql("FichaArtigos.Grelhas"));
    // The statement has a warehouse parameter, which needs a value before the page is first shown.
    // Zero stands for no warehouse until SetArmazemGrelhas chooses one.
    grelhas->setParam(QStringLiteral("ARMAZEM"), 0);
    grelhas->setReadOnly(false);
    grelhas->setUpdateTableName(QStringLiteral("ARTIGOS_GRELHAS"));
    // A row is found again by article, colour and size instead of by ID, and those key columns are
    // also kept out of the written fields, so an edit cannot move a reference to another key.
    grelhas->setKeyFields(QStringLiteral("CODIGO;HOR;VER"));
    grelhas->setNeverWrittenFields(QStringLiteral("ID;CODIGO;HOR;VER;LASTCHANGE"));
    // Abort refuses the insert without a message. New references go through m_artigosGrelhas
    // instead, which has no such handler.
    grelhas->beforeInsert.add([](DataSet&) { throw Abort(); });
    grelhas->beforeDelete.add([](DataSet&) { throw Abort(); });
    grelhas->beforeEdit.add([this](DataSet&) {
        // CriarCodBarrasGrelhas raises the flag while it hands out codes, so its edits do not ask
        // for the right to change this menu; any other edit does.
        if (!m_aCodificarGrelhas && !m_rights.Altera(MenuId())) throw Abort();
    });
    // A second data set on the same table as Grelhas, this one keyed by ID with a generator so
    // that rows can be added. CriarGrelhaAutomatica passes it on as the place where references are
    // made.
    m_artigosGrelhas = NewFIBDataSet(this, m_db);
    m_artigosGrelhas->setObjectName(QStringLiteral("ibtArtigosGrelhas"));
    m_artigosGrelhas->setSelectSql(MasterdataSql("FichaArtigos.ArtigosGrelhas"));
    m_artigosGrelhas->setUpdateTableName(QStringLiteral("ARTIGOS_GRELHAS"));
    m_artigosGrelhas->setKeyFields(kID);
    m_artigosGrelhas->setKeyGenerator(kID, QStringLiteral("GEN_ARTIGOS_GRELHAS_ID"));
    m_artigosGrelhas->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    m_tabGrelhasLinhas = leitura("ibtTab_GrelhasLinhas", "FichaArtigos.TabGrelhasLinhas");

    // The import's data set has the same record and row rules as the main one, but not its
    // field-change and scroll handlers. Imported rows therefore get defaults and the checks before
    // posting, yet do not bring unit formulas or fee amounts, nor move the remembered article.
    m_excel = newDataSet(QStringLiteral("ibtExcel"));
    SetupArtigoRecord(*m_excel);
    regrasDaLinha(*m_excel);
}

// Whatever writes the row (the window, an import) keeps these: a new article's defaults,
// then the bar code and the code's rules before it is stored.
void TFichaArtigos::regrasDaLinha(FibDataSet& linha) {
    linha.onNewRecord.add([this](DataSet& ds) {
        // The settings are read again before each use, so a change made elsewhere while the
        // article is open already counts for this row.
        if (m_tabGeral->active()) m_tabGeral->refresh();
        InitNovoArtigo(ds, Defaults(), m_dm.UserName);
    });
    linha.beforePost.add([this](DataSet& ds) {
        if (m_tabGeral->active()) m_tabGeral->refresh();
        // The bar code is passed as a function and not as a value, so a number is drawn only if
        // the preparation calls for one.
        PrepararGravacaoArtigo(ds, Defaults().barcodeArtigos, [this] { return NovoCodigoBarras(); });
    });
}

// Works out what else changes when a field of the article does. The order of the tests matters:
// UNIDADE_ID also begins with UNIDADE, so it has to be caught before the general prefix, or its
// formula would never be looked up.
void TFichaArtigos::campoAlterado(const QString& field) {
    const QString nome = field.toUpper();
    if (nome == QLatin1String("CLASSE_SAFT") || nome == QLatin1String("TIPO_ARTIGO")) {
        NovoArtigoMovimentaStock(*m_ds);
    } else if (nome == QLatin1String("UNIDADE_ID")) {
        // Only the main unit has a formula to fetch. An empty unit passes a null formula on
        // without a query.
        const QVariant unidade = m_ds->value(nome);
        const QVariant formula = Vazio(unidade) ? QVariant()
                                                : PrimeiroValor(MasterdataSql("FichaArtigos.FormulaUnidade"),
                                                                QStringLiteral("UN"), unidade);
        ArtigoUnidadeAlterada(*m_ds, nome, formula);
    } else if (nome.startsWith(QLatin1String("UNIDADE"))) {
        // The remaining unit fields, such as UNIDADE1_FACTOR, take the same path with no formula.
        ArtigoUnidadeAlterada(*m_ds, nome, {});
    } else if (m_ds->isEditing()) {
        // A fee chosen brings its amount, which stays editable.
        static const struct {
            const char* id;
            const char* valor;
            const char* sql;
        } taxas[] = {{"ECO_VALOR_ID", "ECO_VALOR", "FichaArtigos.ValorEcoValor"},
                     {"ECO_REEE_ID", "ECO_REEE", "FichaArtigos.ValorEcoREEE"},
                     {"DIREITOS_AUTOR_ID", "DIREITOS_AUTOR", "FichaArtigos.ValorDireitosAutor"}};
        // Clearing a fee leaves its amount as it stands, since a null id is skipped. Setting the
        // amount raises a change for a field such as ECO_VALOR, which is not among the ids, so the
        // chain ends there.
        for (const auto& t : taxas)
            if (nome == QLatin1String(t.id) && !isNullValue(m_ds->value(nome)))
                m_ds->setValue(QLatin1String(t.valor),
                               PrimeiroValor(MasterdataSql(t.sql), kID, m_ds->value(nome)));
    }
}

TFichaArtigos::~TFichaArtigos() = default;

// The order is needed. lerVistaPrecos may close and redefine the main record and sets the macros
// of the history pages, so it runs before anything is opened. The decimals come last because they
// are read from the settings row, which has to be open by then.
void TFichaArtigos::Open() {
    lerVistaPrecos();
    TRegistoDados::Open();
    generateStatements(*m_artigosGrelhas);
    // The settings statement is read for one branch, so the parameter goes in before the loop
    // below opens it.
    m_tabGeral->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    for (FibDataSet* ds : {m_tabGeral, m_familias, m_subFamilias, m_ivas})
        if (!ds->active()) ds->open();
    const int preco = Defaults().decimaisPreco;
    const int qtd = DecimaisQtd();
    for (const QString& f : ArtigoPriceFields()) SetFieldDecimals(m_ds->findField(f), preco);
    // Unit factors and the A, B and C quantities get one decimal more than plain quantities: with
    // 2 decimals for stock, a factor shows 3.
    for (const char* f : {"UNIDADE1_FACTOR", "UNIDADE2_FACTOR", "UNIDADE3_FACTOR", "QTD_A", "QTD_B", "QTD_C"})
        SetFieldDecimals(m_ds->findField(QLatin1String(f)), qtd + 1);
    for (const char* f : {"STOCK_MINIMO", "STOCK_MAXIMO", "FACTURAR_QTD_MINIMA"})
        SetFieldDecimals(m_ds->findField(QLatin1String(f)), qtd);
}

// Also closes the tables Open does not open, the import, the grid target and the grid lines, since
// other calls may have opened them.
void TFichaArtigos::Close() {
    for (FibDataSet* ds :
         {m_tabGeral, m_familias, m_subFamilias, m_ivas, m_excel, m_artigosGrelhas, m_tabGrelhasLinhas})
        CloseFIBDataSet(*ds);
    TRegistoDados::Close();
}

// --- which article -----------------------------------------------------------------------

bool TFichaArtigos::PorCodigo() const {
    const auto* porCodigo = m_ds->condition(kCodigo);
    const auto* porID = m_ds->condition(kID);
    // False as well when the conditions have been cancelled but not applied, because the data set
    // is then not restricted to a code whatever is enabled.
    return m_ds->conditionsApplied() && porCodigo && porCodigo->enabled && !(porID && porID->enabled);
}

// Does nothing, not even close, when the code condition already holds. Otherwise the data set ends
// up closed, and the caller has to set CODIGO and open it. The conditions are cancelled before
// they are switched and applied again after, so that the new choice is the one in force.
void TFichaArtigos::UsarCondicaoCodigo() {
    if (PorCodigo()) return;
    m_ds->close();
    m_ds->cancelConditions();
    m_ds->setConditionEnabled(kID, false);
    m_ds->setConditionEnabled(kCodigo, true);
    m_ds->applyConditions();
}

void TFichaArtigos::UsarCondicaoID() {
    const auto* porID = m_ds->condition(kID);
    // Looking at ID alone is enough: PorCodigo answers false while ID is enabled, so the two early
    // returns cannot both be taken in the same state.
    if (m_ds->conditionsApplied() && porID && porID->enabled) return;
    m_ds->close();
    m_ds->cancelConditions();
    m_ds->setConditionEnabled(kCodigo, false);
    m_ds->setConditionEnabled(kID, true);
    m_ds->applyConditions();
}

// An edit in progress is cancelled without asking, so a caller that wants to keep it must post
// first.
bool TFichaArtigos::LocalizarArtigo(const QString& codigo) {
    if (m_ds->isEditing()) m_ds->cancel();
    UsarCondicaoCodigo();
    // UsarCondicaoCodigo leaves the data set open when the condition was already the right one, so
    // it is closed here before the parameter changes; the open below then reads afresh.
    m_ds->close();
    m_ds->setParam(kCodigo, codigo);
    m_ds->open();
    return !m_ds->isEmpty();
}

bool TFichaArtigos::LocalizarID(const QVariant& id) {
    if (m_ds->isEditing()) m_ds->cancel();
    UsarCondicaoID();
    m_ds->close();
    m_ds->setParam(kID, id);
    m_ds->open();
    return !m_ds->isEmpty();
}

// Only prepares the condition and the parameter; the opening itself is left to the caller.
void TFichaArtigos::PrepararAbertura(const QString& codigo) {
    if (!codigo.isEmpty()) {
        UsarCondicaoCodigo();
        m_ds->close();
        m_ds->setParam(kCodigo, codigo);
        return;
    }
    // The code is taken before the condition is switched, since switching closes the data set and
    // the row would be gone.
    const QVariant mostrado = m_ds->active() && !m_ds->isEmpty() ? m_ds->value(kCodigo) : QVariant();
    if (!Vazio(mostrado)) {
        // The article shown stays, whichever condition showed it.
        if (!PorCodigo()) {
            UsarCondicaoCodigo();
            m_ds->setParam(kCodigo, mostrado);
        }
        // If the article was already read by code nothing is touched, and the data set stays open
        // as it was.
        return;
    }
    UsarCondicaoCodigo();
    m_ds->close();
    m_ds->setParam(kCodigo, m_artigo->GetFirstArtigoCode());
}

void TFichaArtigos::PrepararAberturaID(const QVariant& id) {
    // A null number is treated like a negative one: both fall back to an empty code, which keeps
    // the article shown or goes to the first.
    if (isNullValue(id) || id.toLongLong() < 0) {
        PrepararAbertura(QString());
        return;
    }
    UsarCondicaoID();
    m_ds->close();
    m_ds->setParam(kID, id);
}

// Finds the neighbour through the article helper, starting from the last article remembered, then
// reads it by code. In name order the helper still answers with a code, so the rest is the same
// for both orders.
bool TFichaArtigos::Ir(TMovimento movimento) {
    // Cancelling comes first because its event sets LastCODIGO and LastNOME again from the row
    // that comes back; the step then starts from that row.
    if (m_ds->isEditing()) m_ds->cancel();
    const bool nome = m_ordem == TOrdem::Nome;
    QString alvo;
    switch (movimento) {
    case TMovimento::Primeiro:
        alvo = nome ? m_artigo->GetFirstArtigoNome() : m_artigo->GetFirstArtigoCode();
        break;
    case TMovimento::Anterior:
        alvo = nome ? m_artigo->GetPrevArtigoNome(LastNOME, LastCODIGO)
                    : m_artigo->GetPrevArtigoCode(LastCODIGO);
        break;
    case TMovimento::Proximo:
        alvo = nome ? m_artigo->GetNextArtigoNome(LastNOME, LastCODIGO)
                    : m_artigo->GetNextArtigoCode(LastCODIGO);
        break;
    case TMovimento::Ultimo:
        alvo = nome ? m_artigo->GetLastArtigoNome() : m_artigo->GetLastArtigoCode();
        break;
    }
    // At an end the helper may give nothing or the article already shown. Asking for the last
    // article while on it yields the same code, so nothing is read again and the answer is false.
    if (!alvo.isEmpty() && alvo != LastCODIGO.toString()) {
        LocalizarArtigo(alvo);
        return true;
    }
    // Nowhere to go: the article shown stays, now by its code.
    if (!PorCodigo() && !Vazio(LastCODIGO)) LocalizarArtigo(LastCODIGO.toString());
    return false;
}

void TFichaArtigos::seguirArtigo() {
    // Closed, empty or inserting all count as having no article, and the three values become null
    // together, so a half-typed code is never used as a starting point.
    const bool ha = m_ds->active() && !m_ds->isEmpty() && m_ds->state() != DataSetState::Insert;
    LastID = ha ? m_ds->value(kID) : QVariant();
    LastCODIGO = ha ? m_ds->value(kCodigo) : QVariant();
    LastNOME = ha ? m_ds->value(QStringLiteral("NOME")) : QVariant();
}

// --- prices ----------------------------------------------------------------------------------

QStringList TFichaArtigos::PrecosOcultos(const TVistaPrecos& vista) {
    QStringList ocultos;
    // The margins go with the costs: a margin and a sale price together would give the cost away.
    if (!vista.custo)
        ocultos << QStringList{QStringLiteral("PRECO_CUSTO"),      QStringLiteral("PRECO_COMPRA"),
                               QStringLiteral("DESCONTO1"),        QStringLiteral("DESCONTO2"),
                               QStringLiteral("DESCONTO3"),        QStringLiteral("PRECO_COMPRA_LIQUIDO"),
                               QStringLiteral("MARGEM_LUCRO1"),    QStringLiteral("MARGEM_LUCRO2"),
                               QStringLiteral("MARGEM_LUCRO3"),    QStringLiteral("MARGEM_LUCRO4"),
                               QStringLiteral("MARGEM_LUCRO5"),    QStringLiteral("PC_ULTIMO"),
                               QStringLiteral("PC_MAIS_ALTO"),     QStringLiteral("PC_MAIS_BAIXO"),
                               QStringLiteral("PRECO_CUSTO_MEDIO")};
    if (!vista.venda)
        ocultos << QStringList{QStringLiteral("PRECO_VENDA1"), QStringLiteral("PRECO_VENDA2"),
                               QStringLiteral("PRECO_VENDA3"), QStringLiteral("PRECO_VENDA4"),
                               QStringLiteral("PRECO_VENDA5"), QStringLiteral("DESCONTO_MAXIMO")};
    // The profit right adds no column here; lerVistaPrecos passes it on to the history pages as
    // the LUCRO macro.
    return ocultos;
}

void TFichaArtigos::lerVistaPrecos() {
    auto pode = [this](const char* campo) {
        const QVariant v = m_dm.GetUserField(m_dm.UserID, QLatin1String(campo));
        return isNullValue(v) || v.toInt() != 0;
    };
    TVistaPrecos vista;
    // A user with full access keeps the structure's defaults, which are all true, and his fields
    // are not consulted.
    if (!m_dm.UserAcessoTotal) vista = {pode("STK_PRECO_CUSTO"), pode("STK_PRECO_VENDA"), pode("DOC_LUCRO")};
    // The history pages read what he may see only.
    auto macro = [](bool pode) { return pode ? QStringLiteral("1") : QStringLiteral("0"); };
    // The macros are set at every opening, before the early return below, so the pages carry the
    // rights even when the main record needs no change.
    for (FibDataSet* ds : {&Stocks(), &Movimentos(), &Encomendas(), &Facturacao()}) {
        ds->setMacro(QStringLiteral("CUSTO"), macro(vista.custo));
        ds->setMacro(QStringLiteral("VENDA"), macro(vista.venda));
        // Needs both rights: a user who sees sale prices but not costs gets VALORES 0.
        ds->setMacro(QStringLiteral("VALORES"), macro(vista.custo && vista.venda));
        ds->setMacro(QStringLiteral("LUCRO"), macro(vista.lucro));
    }
    // m_vista starts with everything allowed, which matches the constructor's record with no
    // hidden columns, so a first user with all rights costs no rebuild.
    if (vista == m_vista) return;
    // Another user: the same article, read with what he may see.
    const bool porCodigo = PorCodigo();
    // Condition and parameters are kept aside before the record is set up again with its new
    // columns, and put back afterwards, so the opening that follows reads the same article.
    const QVariant codigo = m_ds->param(kCodigo), id = m_ds->param(kID);
    m_ds->close();
    m_vista = vista;
    SetupArtigoRecord(*m_ds, PrecosOcultos(m_vista));
    m_ds->setParam(kCodigo, codigo);
    if (!porCodigo) UsarCondicaoID();
    m_ds->setParam(kID, id);
}

// The first two discounts are percentages taken one after the other and the third is an amount.
// With a price of 100 and discounts of 10, 5 and 2: 100 x 0.90 x 0.95 = 85.50, less 2 gives 83.50.
// An empty discount reads as 0 and changes nothing.
void TFichaArtigos::CalcularPCLiquido() {
    if (!m_ds->isEditing()) return;
    auto v = [this](const char* c) { return m_ds->value(QLatin1String(c)).toDouble(); };
    m_ds->setValue(
        QStringLiteral("PRECO_COMPRA_LIQUIDO"),
        RoundToDecimals(2, v("PRECO_COMPRA") * (1 - v("DESCONTO1") / 100) * (1 - v("DESCONTO2") / 100) -
                               v("DESCONTO3")));
}

// The opposite way to CalcularPrecos: the prices stay and the margins are worked out from them,
// each of the five levels by itself against the one cost.
void TFichaArtigos::CalcularMargens() {
    if (!m_ds->isEditing()) return;
    const MargensConfig cfg = MargensConfigFrom(*m_tabGeral);
    const double custoBruto = m_ds->value(QStringLiteral("PRECO_CUSTO")).toDouble();
    for (int n = 1; n <= 5; ++n) {
        const QString campoPreco = QStringLiteral("PRECO_VENDA%1").arg(n);
        const double precoBruto = m_ds->value(campoPreco).toDouble();
        // A level without cost or price keeps its margin.
        if (custoBruto == 0 || precoBruto == 0) continue;
        // When the company's profit ignores VAT, cost and price are compared as they are stored.
        // Otherwise both pass through PrecoSemIva, the cost with the purchase rate and the price
        // with the sale rate, because the two rates may differ.
        double custo = custoBruto, preco = precoBruto;
        if (!cfg.lucroIgnoraIva) {
            custo = PrecoSemIva(m_ds->value(QStringLiteral("IVA_COMPRA_ID")).toInt(), m_ivas, custoBruto);
            preco = PrecoSemIva(m_ds->value(QStringLiteral("IVA_VENDA_ID")).toInt(), m_ivas, precoBruto);
        }
        m_ds->setValue(QStringLiteral("MARGEM_LUCRO%1").arg(n), CalcMargemLucro(cfg.lucroTipo, custo, preco));
    }
}

void TFichaArtigos::CalcularPrecos() {
    if (!m_ds->isEditing()) return;
    // The profit settings are read again first, so the prices follow the margins by the rules in
    // force now.
    if (m_tabGeral->active()) m_tabGeral->refresh();
    // The article is passed twice, once as the source of the margins and once as the row that
    // receives the prices.
    RecalcMargensArtigo(m_ds, m_ds, m_ivas, MargensConfigFrom(*m_tabGeral));
}

QStringList TFichaArtigos::PrecosNaMoeda(const QVariant& moeda) const {
    // Ten texts from the start, so a caller can index them even when nothing could be worked out.
    // Level n with VAT is at n - 1 and without it at n + 4: level 3 is at 2 and 7.
    QStringList textos(10);
    if (!m_ds->active() || m_ds->isEmpty() || !m_ivas->active()) return textos;
    // An unknown currency (or none) is at rate 1.
    double cotacao = 1;
    if (!Vazio(moeda)) m_dm.GetCotacao(moeda.toString(), cotacao);
    const int decimais = Defaults().decimaisPreco;
    const int iva = m_ds->value(QStringLiteral("IVA_VENDA_ID")).toInt();
    for (int n = 1; n <= 5; ++n) {
        const double preco = m_ds->value(QStringLiteral("PRECO_VENDA%1").arg(n)).toDouble();
        // The rate is applied before rounding, so only the converted amount is rounded and no
        // earlier rounding gets multiplied. The text follows the default locale's separators.
        textos[n - 1] = QLocale().toString(
            RoundToDecimals(decimais, PrecoComIva(iva, m_ivas, preco) * cotacao), 'f', decimais);
        textos[n + 4] = QLocale().toString(
            RoundToDecimals(decimais, PrecoSemIva(iva, m_ivas, preco) * cotacao), 'f', decimais);
    }
    return textos;
}

// --- the article's own lists ------------------------------------------------------------------

bool TFichaArtigos::CodigoEquivalente(const QVariant& codigo) {
    FibDataSet& c = Codigos();
    if (!c.isEditing() || Vazio(codigo)) return false;
    // Goes in as the names of the fields wanted and comes back holding their values, in the same
    // order.
    QVariantList campos{QStringLiteral("MARCA_PK"), QStringLiteral("FORNECEDOR_ID")};
    // The code is looked up trimmed and in capitals, so " ab1 " finds "AB1". When none is found,
    // the brand and supplier already in the row stay.
    if (!m_artigo->LocateArtigo(codigo.toString().trimmed().toUpper(), campos)) return false;
    c.setValue(QStringLiteral("MARCA_PK"), campos[0]);
    // Called directly because, when this comes from the typed-code event, the guard keeps the
    // supplier's own change from being handled.
    FornecedorEquivalente(campos[1]);
    return true;
}

void TFichaArtigos::FornecedorEquivalente(const QVariant& id) {
    FibDataSet& c = Codigos();
    if (!c.isEditing()) return;
    const QString sql = MasterdataSql("FichaArtigos.Fornecedor");
    // The first column of the supplier's query shows whether he exists; columns 1 and 2 of the
    // same query give the payment condition and the payment form below.
    const bool existe = !isNullValue(id) && !isNullValue(PrimeiroValor(sql, kID, id));
    c.setValue(QStringLiteral("FORNECEDOR_ID"), existe ? id : QVariant());
    // Only the supplier is cleared when unknown; the payment fields keep what they had.
    if (!existe) return;
    c.setValue(QStringLiteral("COND_PAG_ID"), PrimeiroValor(sql, kID, id, 1));
    c.setValue(QStringLiteral("FORMA_PAG_ID"), PrimeiroValor(sql, kID, id, 2));
}

bool TFichaArtigos::AdicionarFamilia(int arvore, const QString& familia) {
    if (familia.isEmpty()) return false;
    // Tree 2 goes to the second list, and any other number to the first.
    FibDataSet& f = Familias(arvore);
    try {
        f.append();
        f.setValue(QStringLiteral("FAMILIA_ID"), familia);
        f.setValue(QStringLiteral("ARTIGO_ID"), m_ds->value(kCodigo));
        f.post();
    } catch (...) {
        // Whatever stopped the row, a refusal by the database or an Abort, the pending row is
        // cancelled so the list does not stay in insert mode. The exception ends here and the
        // caller sees only false.
        if (f.isEditing()) f.cancel();
        return false;
    }
    f.refresh();
    return true;
}

// --- HTML text ---------------------------------------------------------------------------------

bool TFichaArtigos::LerHtml(const QString& ficheiro, QString& texto, QString& problema) {
    const QString nome = QFileInfo(ficheiro).fileName();
    QFile f(ficheiro);
    // Checked before opening, so an oversized file is never loaded; exactly 8 MB still passes. A
    // file that does not exist has size 0 and is told by the open below.
    if (f.size() > kMaxHtmlBytes) {
        problema = QStringLiteral("O ficheiro \"%1\" é demasiado grande (mais de %2 MB).")
                       .arg(nome)
                       .arg(kMaxHtmlBytes / (1024 * 1024));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        problema = QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(nome);
        return false;
    }
    const QByteArray bytes = f.read(kMaxHtmlBytes + 1);
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // The decoder is not valid when the file names a charset Qt cannot decode; it is then tried as
    // UTF-8.
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString lido = decoder.decode(bytes);
    // Asked after the conversion, since decoding is what records an invalid sequence.
    if (decoder.hasError()) {
        problema = QStringLiteral("O ficheiro \"%1\" não é um texto que se possa ler.").arg(nome);
        return false;
    }
    // The company's text columns are Latin-1.
    for (const QChar c : lido)
        if (c.unicode() > 0xFF) {
            // One such character refuses the whole file: "é" (U+00E9) fits, the euro sign (U+20AC)
            // does not. The message quotes the first one found.
            problema = QStringLiteral("O ficheiro \"%1\" tem caracteres que não se podem guardar (\"%2\").")
                           .arg(nome, QString(c));
            return false;
        }
    // Assigned only once all checks have passed, so on failure the caller's text is untouched.
    texto = lido;
    return true;
}

// --- record commands -----------------------------------------------------------------------

void TFichaArtigos::Duplicar() {
    if (!m_ds->active() || m_ds->isEmpty()) return;
    // Leaving the bar codes out keeps two articles from sharing them. The copy passes through the
    // same rules before posting as any other row.
    AppendCopyOfCurrent(*m_ds, {kID, QStringLiteral("CODIGO_BARRAS1"), QStringLiteral("CODIGO_BARRAS2")});
}

void TFichaArtigos::Sincronizar() {
    if (!m_ds->active() || m_ds->isEmpty()) return;
    const QVariant codigo = m_ds->value(kCodigo);
    // The five updates share one transaction of their own, and the commit is reached only if all
    // of them ran, so the article is not left with some rows stamped and others not.
    db::Transaction tr(m_db, db::TransactionOptions::writing());
    for (const char* sql : {"FichaArtigos.SincronizarArtigo", "FichaArtigos.SincronizarPrecos",
                            "FichaArtigos.SincronizarGrelhas", "FichaArtigos.SincronizarLotes",
                            "FichaArtigos.SincronizarNumSeries"}) {
        db::Query q(tr, MasterdataSql(sql));
        q.setParam(kCodigo, codigo);
        q.execute();
    }
    tr.commit();
}

FibDataSet& TFichaArtigos::AbrirExcel() {
    m_excel->close();
    // A comparison with null matches no row, so the set opens empty and ready for the imported
    // rows.
    m_excel->setParam(kCodigo, QVariant());
    // The rules of the imported rows take their defaults from the settings, which may not be open
    // yet when the import runs without the article window.
    if (!m_tabGeral->active()) {
        m_tabGeral->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
        m_tabGeral->open();
    }
    m_excel->open();
    return *m_excel;
}

// --- what the editors read -----------------------------------------------------------------

ArtigoDefaults TFichaArtigos::Defaults() const {
    return ArtigoDefaultsFrom(*m_tabGeral);
}

// Falls back to 2 decimals when the settings are closed or empty, or when the column is missing or
// null, so it can be called before Open has finished.
int TFichaArtigos::DecimaisQtd() const {
    const Field* f = m_tabGeral->active() && !m_tabGeral->isEmpty()
                         ? m_tabGeral->findField(QStringLiteral("A_DECIMAIS_QTD"))
                         : nullptr;
    return f && !isNullValue(f->value()) ? f->value().toInt() : 2;
}

bool TFichaArtigos::ListaComStock() const {
    const Field* f = m_tabGeral->active() && !m_tabGeral->isEmpty()
                         ? m_tabGeral->findField(QStringLiteral("STK_LISTA_STOCK"))
                         : nullptr;
    return f && f->value().toInt() != 0;
}

QString TFichaArtigos::NomeFornecedor(const QVariant& id) const {
    if (isNullValue(id)) return {};
    return PrimeiroValor(MasterdataSql("FichaArtigos.NomeFornecedor"), kID, id).toString();
}

// --- size/colour grid --------------------------------------------------------------------

void TFichaArtigos::SetArmazemGrelhas(int armazem) {
    FibDataSet& g = Grelhas();
    g.setParam(QStringLiteral("ARMAZEM"), armazem);
    // The parameter is kept either way. If the page has not been shown yet, the warehouse simply
    // counts at its first reading.
    if (Ligacao(QStringLiteral("Grelhas")).IsActive()) Ligacao(QStringLiteral("Grelhas")).Refresh();
}

int TFichaArtigos::ArmazemGrelhas() const {
    return Grelhas().param(QStringLiteral("ARMAZEM")).toInt();
}

void TFichaArtigos::CriarGrelhaAutomatica() {
    if (!m_ds->active() || m_ds->isEmpty()) return;
    // The references are made through m_artigosGrelhas, since Grelhas refuses inserts, and in the
    // update transaction of the main data set. Nothing here reads Grelhas again.
    GerarGrelhasArtigo(m_dm, m_ds->value(kCodigo).toString(), m_ds, m_artigosGrelhas,
                       &m_ds->updateTransaction(), 0, QVariant(), QVariant());
}

// Walks the article's references and gives a new bar code to those without one. A second run only
// fills what is still missing.
int TFichaArtigos::CriarCodBarrasGrelhas() {
    if (!m_ds->active() || m_ds->isEmpty() || m_ds->value(QStringLiteral("TEM_GRELHAS")).toInt() != 1)
        return 0;
    // Chooses the column: 2 means CODIGO_BARRAS2. Outside 1 to 3 no code is given and the answer
    // is 0, though the references are still read again.
    const int qual = m_dm.GetTabGeralField(QStringLiteral("BARCODE_GRELHAS")).toInt();
    FibDataSet& g = Grelhas();
    TMasterDetailLink& ligacao = Ligacao(QStringLiteral("Grelhas"));
    int criados = 0;
    // From here to enableControls no exception may leave the method, or the grid would stay
    // frozen; this is why both steps below catch their own errors.
    g.disableControls();
    try {
        ligacao.Refresh();
        if (qual >= 1 && qual <= 3) {
            const QString coluna = QStringLiteral("CODIGO_BARRAS%1").arg(qual);
            const QScopedValueRollback<bool> guarda(m_aCodificarGrelhas, true);
            for (g.first(); !g.eof(); g.next()) {
                if (!Vazio(g.value(coluna))) continue;
                const QString codigo = NovoCodigoBarras();
                // An empty code means none can be made, so going on to the other rows would be
                // pointless.
                if (codigo.isEmpty()) break;
                g.edit();
                g.setValue(coluna, codigo);
                g.post();
                // Counted after the post: if the third row fails, the answer is 2 and those two
                // keep their codes.
                ++criados;
            }
        }
    } catch (const Abort&) {
        // An Abort is a silent stop, so the row is cancelled without a message; other errors are
        // reported.
        if (g.isEditing()) g.cancel();
    } catch (const std::exception& e) {
        if (g.isEditing()) g.cancel();
        ReportError(QString::fromUtf8(e.what()));
    }
    try {
        ligacao.Refresh();
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
    }
    g.enableControls();
    return criados;
}

QString TFichaArtigos::NovoCodigoBarras() {
    return NovoCodigoBarrasArtigo(m_db, m_dm.Filial());
}

// --- look-up lists -------------------------------------------------------------------------

void DefinirListasArtigos(TMyDM& dm) {
    struct TLista {
        const char* lista;
        const char* tabela;
        const char* sql;
        const char* chave;
    };
    // Each line gives the list's name, its table, its query and its key column. The key differs
    // from table to table, but the text shown is TEXTO throughout, so a query added here has to
    // return its key and a TEXTO column.
    static const TLista kListas[] = {
        {"ART_MARCAS", "TAB_MARCAS", "FichaEntidade.ListaMarcas", "PK"},
        {"ART_GENEROS", "TAB_GENEROS", "FichaArtigos.ListaGeneros", "PK"},
        {"ART_CATEGORIAS", "TAB_CATEGORIAS_ARTIGOS", "FichaArtigos.ListaCategorias", "ID"},
        {"ART_COMPOSICOES", "TAB_COMPOSICOES", "FichaArtigos.ListaComposicoes", "ID"},
        {"ART_UNIDADES", "TAB_UNIDADES", "FichaEquipamentos.ListaUnidades", "UN_ID"},
        {"ART_IVAS", "TAB_IVAS", "FichaArtigos.ListaIvas", "ID"},
        {"ART_GRELHAS", "TAB_GRELHAS", "FichaArtigos.ListaGrelhas", "CODIGO"},
        {"ART_ECOVALOR", "TAB_ECOVALOR", "FichaArtigos.ListaEcoValor", "ID"},
        {"ART_ECOREEE", "TAB_ECOREEE", "FichaArtigos.ListaEcoREEE", "ID"},
        {"ART_DIREITOS_AUTOR", "TAB_DIREITOS_AUTOR", "FichaArtigos.ListaDireitosAutor", "ID"},
        {"ART_FORMULAS", "TAB_FORMULAS", "FichaArtigos.ListaFormulas", "CODIGO"},
        {"ART_USER1", "TAB_USER1", "FichaArtigos.ListaUser1", "PK"},
        {"ART_COND_PAG", "TAB_CONDICOES_PAGAMENTO", "FichaArtigos.ListaCondicoesPagamento", "ID"},
        {"ART_FORMAS_PAG", "TAB_FORMAS_PAGAMENTO", "FichaArtigos.ListaFormasPagamento", "ID"},
        {"ART_USER2", "TAB_USER2", "FichaArtigos.ListaUser2", "PK"},
        {"ART_USER3", "TAB_USER3", "FichaArtigos.ListaUser3", "PK"},
        {"ART_ARMAZENS", "TAB_ARMAZENS", "FichaPos.ListaArmazens", "ID"},
    };
    TTableLookups& listas = TTableLookups::Of(dm);
    // Lists already defined for this company are skipped, so calling this again is harmless. A
    // name used twice in the table above would keep only its first definition.
    for (const TLista& x : kListas)
        if (!listas.IsDefined(QString::fromLatin1(x.lista)))
            listas.Define(QString::fromLatin1(x.lista), QString::fromLatin1(x.tabela), MasterdataSql(x.sql),
                          QString::fromLatin1(x.chave), QStringLiteral("TEXTO"));
}

} // namespace kv
