#include "masterdata/articles/engine/FichaArtigos.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

namespace kv {

namespace {

const QString kCodigo = QStringLiteral("CODIGO");
const QString kID = QStringLiteral("ID");

bool Vazio(const QVariant& v) {
    return isNullValue(v) || v.toString().trimmed().isEmpty();
}

} // namespace

TFichaArtigos::TFichaArtigos(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    SetupArtigoRecord(*m_ds);
    m_artigo = std::make_unique<TArtigo>(m_db, m_ds->readTransaction(), m_ds->updateTransaction());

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

    m_ds->onNewRecord.add([this](DataSet& ds) {
        if (m_tabGeral->active()) m_tabGeral->refresh();
        InitNovoArtigo(ds, Defaults(), m_dm.UserName);
    });
    m_ds->beforePost.add([this](DataSet& ds) {
        if (m_tabGeral->active()) m_tabGeral->refresh();
        PrepararGravacaoArtigo(ds, Defaults().barcodeArtigos, [this] { return geradoCodigoBarras(); });
    });
    for (DataSet::Handler* h : {&m_ds->afterOpen, &m_ds->afterScroll, &m_ds->afterPost, &m_ds->afterCancel})
        h->add([this](DataSet& ds) {
            if (!ds.controlsDisabled()) seguirArtigo();
        });

    // What the rest of the program booked on the article, read when its page is shown.
    const QVector<TMasterDetailLink::Key> artigo{{kCodigo, QStringLiteral("MAS_CODIGO")}};
    for (auto [nome, objecto, sql] :
         {std::tuple{"Stocks", "ibtStock_Armazens", "FichaArtigos.Stocks"},
          std::tuple{"Movimentos", "ibtStock_Movimentos", "FichaArtigos.Movimentos"}}) {
        FibDataSet* ds = addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto), artigo, true);
        ds->setSelectSql(MasterdataSql(sql));
    }
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodosArtigos"), MasterdataSql("FichaArtigos.Todos"));
}

TFichaArtigos::~TFichaArtigos() = default;

void TFichaArtigos::Open() {
    TRegistoDados::Open();
    m_tabGeral->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    for (FibDataSet* ds : {m_tabGeral, m_familias, m_subFamilias})
        if (!ds->active()) ds->open();
    const int preco = Defaults().decimaisPreco;
    const int qtd = DecimaisQtd();
    for (const QString& f : ArtigoPriceFields()) SetFieldDecimals(m_ds->findField(f), preco);
    for (const char* f : {"UNIDADE1_FACTOR", "UNIDADE2_FACTOR", "UNIDADE3_FACTOR", "QTD_A", "QTD_B", "QTD_C"})
        SetFieldDecimals(m_ds->findField(QLatin1String(f)), qtd + 1);
    for (const char* f : {"STOCK_MINIMO", "STOCK_MAXIMO", "FACTURAR_QTD_MINIMA"})
        SetFieldDecimals(m_ds->findField(QLatin1String(f)), qtd);
}

void TFichaArtigos::Close() {
    for (FibDataSet* ds : {m_tabGeral, m_familias, m_subFamilias}) CloseFIBDataSet(*ds);
    TRegistoDados::Close();
}

// --- which article -----------------------------------------------------------------------

bool TFichaArtigos::PorCodigo() const {
    const auto* porCodigo = m_ds->condition(kCodigo);
    const auto* porID = m_ds->condition(kID);
    return m_ds->conditionsApplied() && porCodigo && porCodigo->enabled && !(porID && porID->enabled);
}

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
    if (m_ds->conditionsApplied() && porID && porID->enabled) return;
    m_ds->close();
    m_ds->cancelConditions();
    m_ds->setConditionEnabled(kCodigo, false);
    m_ds->setConditionEnabled(kID, true);
    m_ds->applyConditions();
}

bool TFichaArtigos::LocalizarArtigo(const QString& codigo) {
    if (m_ds->isEditing()) m_ds->cancel();
    UsarCondicaoCodigo();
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

void TFichaArtigos::PrepararAbertura(const QString& codigo) {
    if (!codigo.isEmpty()) {
        UsarCondicaoCodigo();
        m_ds->close();
        m_ds->setParam(kCodigo, codigo);
        return;
    }
    const QVariant mostrado = m_ds->active() && !m_ds->isEmpty() ? m_ds->value(kCodigo) : QVariant();
    if (!Vazio(mostrado)) {
        // The article shown stays, whichever condition showed it.
        if (!PorCodigo()) {
            UsarCondicaoCodigo();
            m_ds->setParam(kCodigo, mostrado);
        }
        return;
    }
    UsarCondicaoCodigo();
    m_ds->close();
    m_ds->setParam(kCodigo, m_artigo->GetFirstArtigoCode());
}

void TFichaArtigos::PrepararAberturaID(const QVariant& id) {
    if (isNullValue(id) || id.toLongLong() < 0) {
        PrepararAbertura(QString());
        return;
    }
    UsarCondicaoID();
    m_ds->close();
    m_ds->setParam(kID, id);
}

bool TFichaArtigos::Ir(TMovimento movimento) {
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
    if (!alvo.isEmpty() && alvo != LastCODIGO.toString()) {
        LocalizarArtigo(alvo);
        return true;
    }
    // Nowhere to go: the article shown stays, now by its code.
    if (!PorCodigo() && !Vazio(LastCODIGO)) LocalizarArtigo(LastCODIGO.toString());
    return false;
}

void TFichaArtigos::seguirArtigo() {
    const bool ha = m_ds->active() && !m_ds->isEmpty() && m_ds->state() != DataSetState::Insert;
    LastID = ha ? m_ds->value(kID) : QVariant();
    LastCODIGO = ha ? m_ds->value(kCodigo) : QVariant();
    LastNOME = ha ? m_ds->value(QStringLiteral("NOME")) : QVariant();
}

// --- what the editors read -----------------------------------------------------------------

ArtigoDefaults TFichaArtigos::Defaults() const {
    return ArtigoDefaultsFrom(*m_tabGeral);
}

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

QString TFichaArtigos::geradoCodigoBarras() {
    QString razao;
    const QString codigo = GerarCodigoBarrasArtigo(m_db, m_dm.Filial(), &razao);
    if (codigo.isEmpty() && !razao.isEmpty()) ReportWarning(razao);
    return codigo;
}

// --- look-up lists -------------------------------------------------------------------------

void DefinirListasArtigos(TMyDM& dm) {
    struct TLista {
        const char* lista;
        const char* tabela;
        const char* sql;
        const char* chave;
    };
    static const TLista kListas[] = {
        {"ART_MARCAS", "TAB_MARCAS", "FichaArtigos.ListaMarcas", "PK"},
        {"ART_GENEROS", "TAB_GENEROS", "FichaArtigos.ListaGeneros", "PK"},
        {"ART_CATEGORIAS", "TAB_CATEGORIAS_ARTIGOS", "FichaArtigos.ListaCategorias", "ID"},
        {"ART_COMPOSICOES", "TAB_COMPOSICOES", "FichaArtigos.ListaComposicoes", "ID"},
        {"ART_UNIDADES", "TAB_UNIDADES", "FichaArtigos.ListaUnidades", "UN_ID"},
        {"ART_IVAS", "TAB_IVAS", "FichaArtigos.ListaIvas", "ID"},
        {"ART_GRELHAS", "TAB_GRELHAS", "FichaArtigos.ListaGrelhas", "CODIGO"},
    };
    TTableLookups& listas = TTableLookups::Of(dm);
    for (const TLista& x : kListas)
        if (!listas.IsDefined(QString::fromLatin1(x.lista)))
            listas.Define(QString::fromLatin1(x.lista), QString::fromLatin1(x.tabela), MasterdataSql(x.sql),
                          QString::fromLatin1(x.chave), QStringLiteral("TEXTO"));
}

} // namespace kv
