#include "masterdata/articles/windows/FichaArtigosForm.h"

#include "core/forms/windows/LookupField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using kv::DataSet;

namespace {

using TAbrirTabela = void (*)(kv::DataSet*);
using TMov = kv::TRegistoDados::TMovimento;

const QString kArtigosEmEdicao = QStringLiteral("A tabela de ARTIGOS está em modo edição, quer cancelar?");

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TFichaArtigosForm::TFichaArtigosForm(TMyDM& dm, QWidget* parent)
    : TContentBaseForm(dm, parent), m_dados(new kv::TFichaArtigos(dm, this)) {
    setObjectName(QStringLiteral("TFichaArtigosForm"));
    setWindowTitle(QStringLiteral("Artigos (Ficha de Artigos)"));
    setToolTip(QStringLiteral("Ficha de Artigos"));
    HelpContext = kMenu;
    fPrimaryKeyField = QStringLiteral("CODIGO");
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    // The moves go through the article's own steps, by code or by name.
    using A = kv::ui::TDataSetActions;
    alPrincipal->move = [this](A::Kind kind) {
        const TMov m = kind == A::First   ? TMov::Primeiro
                       : kind == A::Prior ? TMov::Anterior
                       : kind == A::Next  ? TMov::Proximo
                                          : TMov::Ultimo;
        return m_dados->Ir(m);
    };

    // ---- "Identificação": code, name, inactive, and the inner pages
    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    QLineEdit* codigo = id.text(QStringLiteral("CODIGO"), Utf8("Código"), true);
    codigo->setObjectName(QStringLiteral("teCODIGO"));
    lblCodigo = id.captionOf(codigo);
    QLineEdit* nome = id.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    nome->setObjectName(QStringLiteral("teNOME"));
    lblNome = id.captionOf(nome);
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"))
        ->setObjectName(QStringLiteral("ckbINACTIVO"));
    id.finish();
    for (QLabel* l : {lblCodigo, lblNome}) {
        l->installEventFilter(this);
        l->setToolTip(QStringLiteral("Duplo clique: navegar por esta ordem"));
    }
    QFont negrito = lblCodigo->font();
    negrito.setBold(true);
    lblCodigo->setFont(negrito);
    raiz->addWidget(topo);

    pcMainID = new QTabWidget;
    pcMainID->setObjectName(QStringLiteral("pcMainID"));
    raiz->addWidget(pcMainID, 1);
    pcMainIDGeral = new QTabWidget;
    pcMainIDGeral->setObjectName(QStringLiteral("pcMainIDGeral"));
    pcMainID->addTab(pcMainIDGeral, QStringLiteral("Geral"));

    // A page whose content comes later.
    auto vazia = [](QTabWidget* tabs, const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        tabs->addTab(w, Utf8(caption));
        return w;
    };

    auto* geral = new QWidget;
    geral->setObjectName(QStringLiteral("tsGeral"));
    pcMainIDGeral->addTab(geral, QStringLiteral("Geral"));
    buildGeral(geral);
    vazia(pcMainIDGeral, "tsPrecos", "Preços");
    vazia(pcMainIDGeral, "tsLogistica", "Logística");
    for (auto [campo, caption] : {std::pair{"DESCRICAO", "Descrição"}, std::pair{"OBS", "Observações"}}) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + QLatin1String(campo));
        b.bind(memo, QLatin1String(campo));
        l->addWidget(memo);
        pcMainIDGeral->addTab(page, Utf8(caption));
    }
    for (auto [name, caption] :
         {std::pair{"tsCamposUtilizador", "Campos do Utilizador"}, std::pair{"tsGaleria", "Galeria de Fotos"},
          std::pair{"tsPOS", "FrontOffice POS"}, std::pair{"tsAnotacoes", "Anotações"},
          std::pair{"tsAnexos", "Anexos"}, std::pair{"tsHTML", "Características (HTML)"},
          std::pair{"tsFamilias", "Famílias"}, std::pair{"tsSugeridos", "Sugeridos"}})
        vazia(pcMainIDGeral, name, caption);

    vazia(pcMainID, "tsEquivalencias", "Equivalências");
    vazia(pcMainID, "tsFolhaCalculo", "Folha de Cálculo");
    vazia(pcMainID, "tsControlo", "Controlo");
    StocksGrid =
        AddAnalysisPage(QStringLiteral("Stocks"), QStringLiteral("Stocks"), VistaStocksArmazens(), pcMainID);
    MovimentosGrid = AddAnalysisPage(QStringLiteral("Movimentos"), QStringLiteral("Movimentos de Stock"),
                                     VistaMovimentosStock(), pcMainID);
    vazia(pcMainID, "tsEncomendas", "Encomendas");
    vazia(pcMainID, "tsFacturacao", "Facturação");
    vazia(pcMainID, "tsNumSeries", "N.s de Série");
    vazia(pcMainID, "tsLotes", "Lotes");
    vazia(pcMainID, "tsGrelhas", "Cores e Tamanhos");

    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Artigos"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .width = 70},
                     {.field = QStringLiteral("CODIGO"), .caption = Utf8("Código"), .width = 160},
                     {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // ---- bars: "Pesquisar", the context menu with the article tables
    edtPesquisaID->hide();
    auto* pesquisar = new QAction(QStringLiteral("Pesquisar"), this);
    pesquisar->setObjectName(QStringLiteral("actPesquisar"));
    connect(pesquisar, &QAction::triggered, this, [this] { Pesquisar(); });
    barPesquisa->addLargeButton(pesquisar);
    buildTabelasMenu();

    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(QLatin1String("FORNECEDOR_ID"), Qt::CaseInsensitive) == 0) mostrarFornecedor();
    });
    for (DataSet::Handler* h : {&ibtPrincipal->afterOpen, &ibtPrincipal->afterScroll,
                                &ibtPrincipal->afterPost, &ibtPrincipal->afterCancel})
        h->add([this](DataSet& ds) {
            if (!ds.controlsDisabled()) mostrarFornecedor();
        });
    resize(1100, 720);
}

void TFichaArtigosForm::buildGeral(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* l = new QVBoxLayout(page);
    auto* corpo = new QWidget;
    l->addWidget(corpo);
    l->addStretch(1);
    kv::ui::TRecordLayout g(corpo, b, 2);

    // A look-up with its buttons: "X" (clear) unless only "#", "#" opens the table.
    auto campo = [&](const char* field, const char* caption, const char* lista, TAbrirTabela abrir,
                     bool limpar) {
        TLookupField::Options o;
        o.listName = QLatin1String(lista);
        o.clear = limpar;
        if (abrir) o.openTable = [abrir] { abrir(nullptr); };
        auto* f = new TLookupField(b, QLatin1String(field), o);
        f->setObjectName(QStringLiteral("lf") + QLatin1String(field));
        g.add(f, Utf8(caption));
        m_campos << f;
        return f;
    };
    // A family tree drop-down with "X" and "#" (the table, then the tree again).
    auto familia = [&](const char* field, const char* caption, TAbrirTabela abrir, kv::FibDataSet* rows,
                       TTreePopupField*& tree) {
        tree = new TTreePopupField(*ibtPrincipal, QLatin1String(field));
        TLookupField::Options o;
        o.editor = tree;
        o.openTable = [this, abrir, rows] {
            abrir(rows);
            carregarFamilias(true);
        };
        auto* f = new TLookupField(b, QLatin1String(field), o);
        f->setObjectName(QStringLiteral("lf") + QLatin1String(field));
        g.add(f, Utf8(caption));
        m_campos << f;
    };

    auto* fornecedor = new QWidget;
    auto* h = new QHBoxLayout(fornecedor);
    h->setContentsMargins(0, 0, 0, 0);
    auto* fornecedorId = new QLineEdit;
    fornecedorId->setObjectName(QStringLiteral("FornecedorEdit"));
    fornecedorId->setMaximumWidth(90);
    b.bind(fornecedorId, QStringLiteral("FORNECEDOR_ID"));
    lblNomeFornecedor = new QLabel;
    lblNomeFornecedor->setObjectName(QStringLiteral("lblNomeFornecedor"));
    h->addWidget(fornecedorId);
    h->addWidget(lblNomeFornecedor, 1);
    g.add(fornecedor, QStringLiteral("Fornecedor:"));
    campo("MARCA_PK", "Marca:", "ART_MARCAS", &AbrirTabelaMarcas, true);
    familia("FAMILIA_ID", "1ª Família:", &AbrirTabelaFamilias, &m_dados->Familias(), m_familia1);
    familia("SUB_FAMILIA_ID", "2ª Família:", &AbrirTabelaSubFamilias, &m_dados->SubFamilias(), m_familia2);
    campo("GENERO_PK", "Género:", "ART_GENEROS", &AbrirTabelaGeneros, true);
    campo("CATEGORIA_ID", "Categoria:", "ART_CATEGORIAS", &AbrirTabelaCategoriasArtigos, true);
    campo("COMPOSICAO_ID", "Composição:", "ART_COMPOSICOES", &AbrirTabelaComposicoes, true);
    campo("UNIDADE_ID", "Unidade de Medida:", "ART_UNIDADES", &AbrirTabelaUnidades, false);
    g.lookup(QStringLiteral("CLASSE_SAFT"), QStringLiteral("Classe de Artigo:"),
             QStringLiteral("EditRepository_TipoArtigoSAFT"))
        ->setToolTip(QStringLiteral("Classe do Artigo para o SAF-T"));
    g.lookup(QStringLiteral("TIPO_QTD"), QStringLiteral("Tipo de Quantidade:"),
             QStringLiteral("EditRepository_Tipo_Qtd"));
    g.lookup(QStringLiteral("TIPO_COMPOSTO"), QStringLiteral("Tipo de Composto:"),
             QStringLiteral("EditRepository_TipoComposto"));
    g.newRow();
    campo("IVA_COMPRA_ID", "IVA da Compra:", "ART_IVAS", &AbrirTabelaIvas, false);
    campo("IVA_VENDA_ID", "IVA da Venda:", "ART_IVAS", &AbrirTabelaIvas, false);
    g.text(QStringLiteral("CODIGO_ALTERNATIVO"), Utf8("Código Alternativo:"));
    g.text(QStringLiteral("CODIGO_ADUANEIRO"), Utf8("Código Aduaneiro:"));
    g.text(QStringLiteral("CODIGO_BARRAS1"), Utf8("Cód. de Barras 1:"));
    g.text(QStringLiteral("CODIGO_BARRAS2"), Utf8("Cód. de Barras 2:"));
    g.text(QStringLiteral("ARTIGO_ASSOCIADO"), QStringLiteral("Artigo Associado:"), true);
    g.text(QStringLiteral("ARTIGO_SUBSTITUTO"), QStringLiteral("Artigo Substituto:"), true);
    g.lookup(QStringLiteral("GRELHAS_MEDIDA_HOR"), QStringLiteral("Cor (Hor.):"),
             QStringLiteral("ART_GRELHAS"));
    g.lookup(QStringLiteral("GRELHAS_MEDIDA_VER"), QStringLiteral("Tamanho (Ver.):"),
             QStringLiteral("ART_GRELHAS"));
    g.text(QStringLiteral("WEB_INTERNO"), QStringLiteral("Web Interno:"));
    g.text(QStringLiteral("WEB_FABRICANTE"), QStringLiteral("Web Fabricante:"));
    g.check(QStringLiteral("TEM_GRELHAS"), Utf8("Tem Grelhas/Dimensões?"));
    g.finish();
}

void TFichaArtigosForm::buildTabelasMenu() {
    mnuTabelas = new QMenu(QStringLiteral("Tabelas de Artigos"), this);
    mnuTabelas->setObjectName(QStringLiteral("mnuTabelas"));
    struct Entrada {
        const char* caption;
        std::function<void()> abrir;
    };
    const Entrada entradas[] = {
        {"Tabela de Armazéns", [] { AbrirTabelaArmazens(); }},
        {"Tabela de Marcas", [] { AbrirTabelaMarcas(); }},
        {"Tabela de 1ª Família",
         [this] {
             AbrirTabelaFamilias(&m_dados->Familias());
             carregarFamilias(true);
         }},
        {"Tabela de Géneros", [] { AbrirTabelaGeneros(); }},
        {"Tabela de 2ª Família",
         [this] {
             AbrirTabelaSubFamilias(&m_dados->SubFamilias());
             carregarFamilias(true);
         }},
        {"Tabela de Ivas", [] { AbrirTabelaIvas(); }},
        {"Tabela de Unidades", [] { AbrirTabelaUnidades(); }},
        {"Tabela de Fórmulas", [] { AbrirTabelaFormulas(); }},
        {"Tabela de Categorias", [] { AbrirTabelaCategoriasArtigos(); }},
        {"Tabela de Composições", [] { AbrirTabelaComposicoes(); }},
        {"Tabela de EcoREEE", [] { AbrirTabelaEcoREEE(); }},
        {"Tabela de EcoVALOR", [] { AbrirTabelaEcoValor(); }},
        {"Tabela de Direitos de Autor", [] { AbrirTabelaDireitosAutor(); }},
        {"Tabela de Cores e Tamanhos", [] { AbrirTabelaTiposGrelhas(); }},
    };
    for (const Entrada& e : entradas) {
        QAction* a = mnuTabelas->addAction(Utf8(e.caption));
        connect(a, &QAction::triggered, this, [this, abrir = e.abrir] {
            try {
                abrir();
            } catch (const kv::Abort&) {
            } catch (const std::exception& ex) {
                ReportActionError(ex);
            }
        });
    }
    mnuContexto->addMenu(mnuTabelas);
    mnuContexto->addSeparator();
    mnuContexto->addMenu(mnuPastaExterna);
}

TLookupField* TFichaArtigosForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// --- data ------------------------------------------------------------------------------------

bool TFichaArtigosForm::OpenData() {
    kv::DefinirListasArtigos(DataModule());
    if (!TContentBaseForm::OpenData()) return false;
    carregarFamilias(false);
    return true;
}

void TFichaArtigosForm::CloseData() {
    TContentBaseForm::CloseData();
}

void TFichaArtigosForm::carregarFamilias(bool reler) {
    for (auto [tree, rows] :
         {std::pair{m_familia1, &m_dados->Familias()}, std::pair{m_familia2, &m_dados->SubFamilias()}}) {
        if (!rows->active()) continue;
        if (reler) rows->refresh();
        tree->Load(*rows);
    }
}

void TFichaArtigosForm::mostrarFornecedor() {
    lblNomeFornecedor->clear();
    if (!ibtPrincipal->active() || (ibtPrincipal->isEmpty() && !ibtPrincipal->isEditing())) return;
    try {
        lblNomeFornecedor->setText(
            m_dados->NomeFornecedor(ibtPrincipal->value(QStringLiteral("FORNECEDOR_ID"))));
    } catch (const std::exception&) {
        // The label stays empty.
    }
}

// --- opening ---------------------------------------------------------------------------------

bool TFichaArtigosForm::abrir(const std::function<void()>& preparar, bool modal) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    bool shown = false;
    try {
        preparar();
        if (OpenData()) {
            ActivateShownPages();
            SetupView();
            OpenPageData();
            shown = true;
            if (modal) {
                ShowModal();
            } else {
                show();
                raise();
                activateWindow();
                return true;
            }
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        if (!shown) ReportActionError(e);
    }
    if (!modal && !shown)
        for (kv::db::Transaction* tr : {&ibtPrincipal->readTransaction(), &ibtPrincipal->updateTransaction()})
            if (tr->isActive()) tr->rollback();
    try {
        CloseData();
    } catch (const std::exception&) {
    }
    return shown;
}

bool TFichaArtigosForm::ExecuteCodigo(const QString& codigo) {
    return abrir([this, codigo] { m_dados->PrepararAbertura(codigo.trimmed().toUpper()); }, false);
}

bool TFichaArtigosForm::ExecuteID(const QVariant& id) {
    return abrir([this, id] { m_dados->PrepararAberturaID(id); }, false);
}

namespace {
bool ChaveNumerica(const QVariant& key) {
    switch (key.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}
} // namespace

bool TFichaArtigosForm::Execute(const QVariant& key) {
    return ChaveNumerica(key) ? ExecuteID(key) : ExecuteCodigo(key.toString());
}

bool TFichaArtigosForm::ExecuteModal(const QVariant& key) {
    return abrir(
        [this, key] {
            if (ChaveNumerica(key))
                m_dados->PrepararAberturaID(key);
            else
                m_dados->PrepararAbertura(key.toString().trimmed().toUpper());
        },
        true);
}

bool TFichaArtigosForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    const QString field = kv::isNullValue(keyField) ? fPrimaryKeyField : keyField.toString();
    if (kv::isNullValue(value)) return false;
    const QVariant antes = m_dados->LastCODIGO;
    const bool found = field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                           ? m_dados->LocalizarID(value)
                           : m_dados->LocalizarArtigo(value.toString().trimmed().toUpper());
    // Not there: the article shown stays.
    if (!found && !kv::isNullValue(antes)) m_dados->LocalizarArtigo(antes.toString());
    return found;
}

// --- moving ----------------------------------------------------------------------------------

void TFichaArtigosForm::IrPrimeiro() {
    alPrincipal->run(kv::ui::TDataSetActions::First);
}

void TFichaArtigosForm::IrAnterior() {
    alPrincipal->run(kv::ui::TDataSetActions::Prior);
}

void TFichaArtigosForm::IrProximo() {
    alPrincipal->run(kv::ui::TDataSetActions::Next);
}

void TFichaArtigosForm::IrUltimo() {
    alPrincipal->run(kv::ui::TDataSetActions::Last);
}

void TFichaArtigosForm::SetOrdem(int ordem) {
    using O = kv::TFichaArtigos::TOrdem;
    const O nova = ordem == 1 ? O::Nome : O::Codigo;
    if (nova == m_dados->Ordem()) return;
    const O antes = m_dados->Ordem();
    try {
        m_dados->SetOrdem(nova);
        m_dados->Ir(TMov::Primeiro);
        QFont on = lblCodigo->font(), off = lblCodigo->font();
        on.setBold(true);
        off.setBold(false);
        lblNome->setFont(nova == O::Nome ? on : off);
        lblCodigo->setFont(nova == O::Nome ? off : on);
    } catch (const std::exception& e) {
        m_dados->SetOrdem(antes);
        ReportActionError(e);
    }
}

void TFichaArtigosForm::Pesquisar() {
    try {
        if (ibtPrincipal->active() && ibtPrincipal->isEditing()) {
            Binder()->flush();
            if (!kv::ConfirmBox(kArtigosEmEdicao)) return;
            ibtPrincipal->cancel();
        }
        TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
        QVariant id;
        qint64 linha = -1;
        const QVariant armazem = m_dados->ListaComStock() ? QVariant(0) : QVariant();
        if (picker.Execute(QString(), id, linha, false, armazem) && linha >= 0)
            LocateRecord(QStringLiteral("CODIGO"), picker.SelectedCodigo);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

bool TFichaArtigosForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblNome) SetOrdem(1);
        if (watched == lblCodigo) SetOrdem(0);
    }
    return TContentBaseForm::eventFilter(watched, event);
}

// --- registration ----------------------------------------------------------------------------

void RegisterFichaArtigos() {
    RegisterWindow<TFichaArtigosForm>(QStringLiteral("CreateFichaArtigosForm"), TWindowLifetime::PerCompany,
                                      true);
    RegisterRecordWindow<TFichaArtigosForm>(QStringLiteral("ARTIGOS"));
}
