/*
 * Builds the contact record window in code and ties its boxes, look-ups and grids to the data sets
 * of one kv::TFichaContactos. Handlers on the main data set refresh the alert and the linked names
 * through ShowContactoInfo when the row moves, opens, posts or cancels. ShowContacto,
 * InsertContacto and EditContacto serve other windows: they check a right, call OpenData, which
 * registers the look-up lists first, then locate or append, and close the data if something
 * throws. LocateRecord turns the text key PK into the number ID and resets the letter strip, whose
 * tab decides what the list of contacts reads.
 */
#include "masterdata/entities/windows/FichaContactosForm.h"

#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/ContactosLista.h"
#include "masterdata/entities/engine/FichaContactos.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Contactos.h"
#include "masterdata/pickers/windows/TableSearch_Vendedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/vcard/engine/EntidadeVCard.h"
#include "masterdata/vcard/windows/VCardDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Opener = void (*)(kv::DataSet*);
// The name under which LerListas registers the users. The "Ligado ao Utilizador:" box and the
// USER_ID columns of both grids ask for the list by this same name.
const char* const kListaUtilizadoresContactos = "CONT_UTILIZADORES";

// Decodes the literal as UTF-8. An accented letter such as "ó" takes two bytes there, and read as
// Latin-1 it would show as two signs.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// Builds the window once: first the bound boxes, then the grids, then the commands, and last the
// handlers on ibtPrincipal. The handlers write to labels and read widgets made further up, so
// those must exist before an event of the data set can reach them.
TFichaContactosForm::TFichaContactosForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaContactosForm"));
    setWindowTitle(QStringLiteral("Contactos (Ficha de Contactos)"));
    setToolTip(QStringLiteral("Ficha de Contactos"));
    // This number is also the key of the rights: ShowContacto, InsertContacto, EditContacto and
    // ImportarExcel ask UserAcessos() with it.
    HelpContext = kv::TFichaContactos::kMenu;
    m_dados = new kv::TFichaContactos(dm, this);
    UseRecord(*m_dados);
    // Other windows name a contact by its text key.
    fPrimaryKeyField = QStringLiteral("PK");
    kv::ui::TDataBinder& b = *Binder();

    // Adds a look-up box and keeps it in m_campos, where Campo() finds it by field name. With a
    // null opener, as for TITULO_ID, openTable stays unset. The opener is copied into the inner
    // lambda because it is called on a click, long after these parameters are gone.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, const char* lista,
                     Opener abrir, bool limpar) {
        TLookupField::Options o;
        o.listName = T(lista);
        o.clear = limpar;
        if (abrir) o.openTable = [abrir] { abrir(nullptr); };
        auto* f = l.lookupField(T(field), T(caption), o);
        m_campos << f;
        return f;
    };
    // A link to another record: its key (read-only), "…", "X" and the name beside it.
    auto ligacao = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, QLabel*& nome,
                       auto escolher, auto limpar) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* chave = new QLineEdit;
        chave->setReadOnly(true);
        chave->setMaximumWidth(90);
        // The object names are a prefix plus the field: CONTACTO_PK gives "edCONTACTO_PK",
        // "btnCONTACTO_PK" and "btnLimparCONTACTO_PK".
        chave->setObjectName(QStringLiteral("ed") + T(field));
        b.bind(chave, T(field));
        auto* procurar = new QToolButton;
        procurar->setText(T("…"));
        procurar->setObjectName(QStringLiteral("btn") + T(field));
        connect(procurar, &QToolButton::clicked, this, escolher);
        auto* x = new QToolButton;
        x->setText(QStringLiteral("X"));
        x->setObjectName(QStringLiteral("btnLimpar") + T(field));
        connect(x, &QToolButton::clicked, this, limpar);
        // The label is not bound to a field. It goes back to the caller through the reference
        // parameter, and ShowContactoInfo writes the name into it.
        nome = new QLabel;
        h->addWidget(chave);
        h->addWidget(procurar);
        h->addWidget(x);
        h->addWidget(nome, 1);
        l.add(w, T(caption), 2);
    };

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    edtCodigo = id.text(QStringLiteral("ID"), T("Código"));
    edtCodigo->setReadOnly(true);
    id.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    campo(id, "TITULO_ID", "Título", "ENT_TITULOS", nullptr, true);
    id.finish();
    raiz->addWidget(topo);

    // The alert: a rounded frame in the tooltip colour with a warning sign.
    pnlAlerta = new QFrame;
    pnlAlerta->setObjectName(QStringLiteral("pnlAlerta"));
    // The #pnlAlerta selector relies on the object name set just before. It also keeps the border
    // and colour to the frame itself; without a selector the style would pass to the labels inside
    // it.
    pnlAlerta->setStyleSheet(
        QStringLiteral("#pnlAlerta { background: palette(tooltip-base); border: 1px solid "
                       "palette(mid); border-radius: 6px; }"));
    auto* al = new QHBoxLayout(pnlAlerta);
    auto* sinal = new QLabel;
    sinal->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    al->addWidget(sinal);
    lblAlerta = new QLabel;
    lblAlerta->setObjectName(QStringLiteral("lblAlerta"));
    lblAlerta->setWordWrap(true);
    al->addWidget(lblAlerta, 1);
    // Stays hidden until ShowContactoInfo finds text in ALERTA, so that an empty alert takes no
    // room above the pages.
    pnlAlerta->hide();
    raiz->addWidget(pnlAlerta);

    pcID = new QTabWidget;
    pcID->setObjectName(QStringLiteral("pcID"));
    raiz->addWidget(pcID, 1);

    // ---- "Geral"
    auto* geral = new QWidget;
    pcID->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QVBoxLayout(geral);
    auto* cima = new QHBoxLayout;
    gl->addLayout(cima);
    auto* endereco = new QGroupBox(T(" Endereço "));
    kv::ui::TRecordLayout e(endereco, b, 2);
    e.memo(QStringLiteral("MORADA"), QStringLiteral("Morada:"))->setMaximumHeight(54);
    e.text(QStringLiteral("CODPOSTAL"), T("Código Postal:"));
    e.text(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade:"));
    e.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    // The last argument, false, leaves the clear option off for the country; the look-ups of
    // "Comercial" pass true.
    campo(e, "PAIS", "País:", "ENT_PAISES", &AbrirTabelaPaises, false);
    e.text(QStringLiteral("EMAIL"), QStringLiteral("E-Mail:"));
    e.text(QStringLiteral("WEB"), QStringLiteral("Web:"));
    e.finish();
    cima->addWidget(endereco, 3);

    auto* bloco = new QTabWidget;
    bloco->setObjectName(QStringLiteral("pcComercial"));
    auto* comercial = new QWidget;
    bloco->addTab(comercial, QStringLiteral("Comercial"));
    kv::ui::TRecordLayout c(comercial, b, 1);
    campo(c, "ACTIVIDADE_ID", "Tipo de Actividade:", "ENT_ACTIVIDADES", &AbrirTabelaActividadesEntidades,
          true);
    campo(c, "CARGO_ID", "Cargo:", "ENT_CARGOS", &AbrirTabelaCargos, true);
    campo(c, "DEPARTAMENTO_ID", "Departamento:", "ENT_DEPARTAMENTOS", &AbrirTabelaDepartamentos, true);
    campo(c, "REGIAO_ID", "Região:", "ENT_REGIOES", &AbrirTabelaRegioes, true);
    campo(c, "FONTE_ID", "Fonte do Contacto:", "ENT_FONTES", &AbrirTabelaCrmFontes, true);
    campo(c, "CAMPANHA_ID", "Campanha:", "ENT_CAMPANHAS", &AbrirTabelaCrmCampanhas, true);
    campo(c, "IDIOMA_ID", "Idioma:", "ENT_IDIOMAS", &AbrirTabelaIdiomas, true);
    c.finish();
    auto* telefones = new QWidget;
    bloco->addTab(telefones, QStringLiteral("Contactos"));
    kv::ui::TRecordLayout t(telefones, b, 1);
    t.text(QStringLiteral("CONTACTO"), QStringLiteral("Contacto / Empresa"));
    // Binds five pairs of number and type: i = 1 gives TELEFONE1 with TELEFONE1_TIPO, and i = 5
    // gives TELEFONE5 with TELEFONE5_TIPO. Both boxes sit in one row widget, so that they share a
    // caption. The type boxes are not put in m_campos, so Campo("TELEFONE1_TIPO") returns null.
    for (int i = 1; i <= 5; ++i) {
        auto* linha = new QWidget;
        auto* lh = new QHBoxLayout(linha);
        lh->setContentsMargins(0, 0, 0, 0);
        auto* numero = new QLineEdit;
        numero->setObjectName(QStringLiteral("edTELEFONE%1").arg(i));
        b.bind(numero, QStringLiteral("TELEFONE%1").arg(i));
        lh->addWidget(numero, 3);
        auto* tipo = new kv::ui::TLookupComboBox(QStringLiteral("ENT_TIPOS_TELEFONE"));
        tipo->setObjectName(QStringLiteral("lcbTELEFONE%1_TIPO").arg(i));
        b.bind(tipo, QStringLiteral("TELEFONE%1_TIPO").arg(i));
        lh->addWidget(tipo, 2);
        t.add(linha, QStringLiteral("Telefone %1:").arg(i));
    }
    t.finish();
    cima->addWidget(bloco, 2);

    auto* sub = new QTabWidget;
    sub->setObjectName(QStringLiteral("pcGeral"));
    gl->addWidget(sub, 1);
    auto* detalhe = new QWidget;
    sub->addTab(detalhe, QStringLiteral("Detalhe"));
    kv::ui::TRecordLayout d(detalhe, b, 2);
    campo(d, "CATEGORIA_ID", "Categoria:", "ENT_CRM_CATEGORIAS", &AbrirTabelaCrmCategorias, true);
    campo(d, "SITUACAO_ID", "Situação:", "ENT_CRM_SITUACOES", &AbrirTabelaCrmSituacoes, true);
    d.date(QStringLiteral("ANIVERSARIO"), T("Aniversário:"));
    d.text(QStringLiteral("NIF"), QStringLiteral("Contribuinte:"));
    d.newRow();
    ligacao(
        d, "CONTACTO_PK", "Ligado ao Contacto:", lblContacto, [this] { PesquisarContacto(); },
        [this] { LimparContacto(); });
    // The naming has to follow the call to ligacao, which creates the label and assigns the
    // member.
    lblContacto->setObjectName(QStringLiteral("lblContacto"));
    d.newRow();
    ligacao(
        d, "VENDEDOR_ID", "Ligado ao Vendedor:", lblVendedor, [this] { PesquisarVendedor(); },
        [this] { LimparVendedor(); });
    lblVendedor->setObjectName(QStringLiteral("lblVendedor"));
    d.newRow();
    // The constructor hands over the list's name; its rows come from LerListas when the data is
    // opened.
    d.lookup(QStringLiteral("USER_ID"), QStringLiteral("Ligado ao Utilizador:"),
             T(kListaUtilizadoresContactos));
    d.newRow();
    d.check(QStringLiteral("EMAIL_NAO"), QStringLiteral("Não quer receber Emails?"));
    d.check(QStringLiteral("TELEFONEMA_NAO"), QStringLiteral("Não quer receber Telefonemas?"));
    d.check(QStringLiteral("INACTIVO"), QStringLiteral("Contacto Inactivo?"));
    d.finish();
    auto* observacoes = new QWidget;
    sub->addTab(observacoes, T("Observações"));
    kv::ui::TRecordLayout o(observacoes, b, 1);
    o.memo(QStringLiteral("OBS"), T("Observação 1"));
    // ShowContactoInfo repeats this field, trimmed, in the alert panel at the top. A text of
    // blanks alone leaves the panel hidden.
    o.memo(QStringLiteral("ALERTA"), T("Observação 2 (Alertas)"));
    o.finish();

    // ---- the other record pages
    using C = kv::ui::TGridViewColumn;
    // The contacts linked to the one shown. Rows are told apart by PK, although the first column
    // shows the number ID; columns with a lookup hold a key and take their text from the
    // registered list of that name.
    kv::ui::TGridView vLigados;
    vLigados.keyField = QStringLiteral("PK");
    vLigados.columns = {
        C{.field = T("ID"), .caption = T("ID"), .width = 60},
        C{.field = T("NOME"), .caption = T("NOME"), .width = 180},
        C{.field = T("TITULO_ID"), .caption = T("TITULO"), .lookup = T("ENT_TITULOS")},
        C{.field = T("CONTACTO"), .caption = T("CONTACTO"), .width = 140},
        C{.field = T("EMAIL"), .caption = T("EMAIL"), .width = 150},
        C{.field = T("TELEFONE1_TIPO"), .caption = T("TELEFONE1 TIPO"), .lookup = T("ENT_TIPOS_TELEFONE")},
        C{.field = T("TELEFONE1"), .caption = T("TELEFONE1")},
        C{.field = T("ANIVERSARIO"), .caption = T("ANIVERSÁRIO")},
        C{.field = T("CARGO_ID"), .caption = T("CARGO"), .lookup = T("ENT_CARGOS")},
        C{.field = T("DEPARTAMENTO_ID"), .caption = T("DEPARTAMENTO"), .lookup = T("ENT_DEPARTAMENTOS")},
        C{.field = T("SITUACAO_ID"), .caption = T("SITUAÇÃO"), .lookup = T("ENT_CRM_SITUACOES")},
        C{.field = T("OBS"), .caption = T("OBS"), .width = 150},
        C{.field = T("TELEFONE2_TIPO"), .caption = T("TELEFONE2 TIPO"), .lookup = T("ENT_TIPOS_TELEFONE")},
        C{.field = T("TELEFONE2"), .caption = T("TELEFONE2")},
        C{.field = T("WEB"), .caption = T("WEB")},
        C{.field = T("USER_ID"), .caption = T("UTILIZADOR"), .lookup = T(kListaUtilizadoresContactos)},
        C{.field = T("ALERTA"), .caption = T("ALERTA"), .width = 150},
    };
    // Passing pcID puts this page and the next two inside the record's own tabs, beside "Geral".
    // The list of contacts further down is added without it.
    LigadosGrid = AddAnalysisPage(QStringLiteral("Ligados"), QStringLiteral("Relacionados"), vLigados, pcID);
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), T("Anotações"), GridViewRepositoryNotasBTV(), pcID);
    AnexosGrid = AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"),
                                  GridViewRepositoryAnexosBTV(), pcID);

    // ---- "Todos os Contactos": the letter strip under the list
    kv::ui::TGridView vTodos;
    vTodos.keyField = QStringLiteral("PK");
    vTodos.columns = {
        C{.field = T("PK"), .caption = T("PK"), .width = 60},
        C{.field = T("TITULO_ID"), .caption = T("TITULO"), .lookup = T("ENT_TITULOS")},
        C{.field = T("NOME"), .caption = T("NOME"), .width = 200},
        C{.field = T("CONTACTO_PK"), .caption = T("LIGADO A CONTACTO"), .width = 140},
        C{.field = T("ANIVERSARIO"), .caption = T("ANIVERSARIO")},
        C{.field = T("INACTIVO"), .caption = T("INACTIVO?"), .checkBox = true},
        C{.field = T("MORADA"), .caption = T("MORADA"), .width = 180},
        C{.field = T("CODPOSTAL"), .caption = T("CODPOSTAL")},
        C{.field = T("LOCALIDADE"), .caption = T("LOCALIDADE")},
        C{.field = T("DISTRITO"), .caption = T("DISTRITO")},
        C{.field = T("PAIS"), .caption = T("PAIS")},
        C{.field = T("NIF"), .caption = T("NIF")},
        C{.field = T("TELEFONE1_TIPO"), .caption = T("TELEFONE1_TIPO"), .lookup = T("ENT_TIPOS_TELEFONE")},
        C{.field = T("TELEFONE1"), .caption = T("TELEFONE1")},
        C{.field = T("TELEFONE2_TIPO"), .caption = T("TELEFONE2_TIPO"), .lookup = T("ENT_TIPOS_TELEFONE")},
        C{.field = T("TELEFONE2"), .caption = T("TELEFONE2")},
        C{.field = T("EMAIL"), .caption = T("EMAIL"), .width = 150},
        C{.field = T("WEB"), .caption = T("WEB")},
        C{.field = T("USER_ID"), .caption = T("USER_ID"), .lookup = T(kListaUtilizadoresContactos)},
        C{.field = T("ALERTA"), .caption = T("ALERTA"), .width = 150},
    };
    TodosGrid = AddListPage(QStringLiteral("Todos"), QStringLiteral("Todos os Contactos"), vTodos);
    TabSet = new QTabBar;
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedSouth);
    TabSet->setExpanding(false);
    TabSet->setUsesScrollButtons(true);
    // The caption of a tab is itself the argument given to LerTodos, so the texts from
    // ContactosListTabs() must be ones that LerTodos understands.
    for (const QString& tab : ContactosListTabs()) TabSet->addTab(tab);
    // The strip joins the layout of the grid's own parent, which AddListPage must have set up by
    // now.
    TodosGrid->parentWidget()->layout()->addWidget(TabSet);
    // Connected after the tabs are in: adding the first tab to an empty QTabBar moves its index
    // from -1 to 0 and would already call this handler.
    connect(TabSet, &QTabBar::currentChanged, this, [this](int i) {
        // Showing the page reads the tab selected; a change of tab reads it again.
        if (i < 0 || !ibtPrincipal->active()) return;
        // The exception is turned into a message here because Qt does not support exceptions
        // passing out of a slot into the signal that called it.
        try {
            m_dados->LerTodos(TabSet->tabText(i));
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    });

    // ---- bars: "Pesquisar", the imports, the external folder
    edtPesquisaCodigo->hide();
    // The field name has to agree with what the lambda returns: EscolherContacto gives a PK, not
    // an ID.
    AddSearchCommand(QStringLiteral("CONTACTOS"), QStringLiteral("PK"),
                     [this] { return QVariant(EscolherContacto()); });
    QAction* vcard = mnuContexto->addAction(QStringLiteral("Importar de Ficheiro vCard"));
    connect(vcard, &QAction::triggered, this, [this] {
        const QString file = kv::OpenVCardFileDlg(this);
        if (!file.isEmpty()) ImportarVCard(file);
    });
    QAction* guardar = mnuContexto->addAction(QStringLiteral("Guardar em Ficheiro vCard"));
    connect(guardar, &QAction::triggered, this, [this] {
        const QString file = kv::SaveVCardFileDlg(this);
        if (!file.isEmpty()) ExportarVCard(file);
    });
    mnuContexto->addSeparator();
    AddImportarDadosExternos();
    QAction* excel = mnuContexto->addAction(QStringLiteral("Importar de ficheiro Excel"));
    connect(excel, &QAction::triggered, this, [this] { ImportarExcel(); });
    mnuContexto->addSeparator();
    mnuContexto->addMenu(mnuPastaExterna);

    // The alert and the linked names follow the contact shown and what is typed.
    for (kv::DataSet::Handler* h : {&ibtPrincipal->afterScroll, &ibtPrincipal->afterOpen,
                                    &ibtPrincipal->afterPost, &ibtPrincipal->afterCancel})
        h->add([this](kv::DataSet& ds) {
            // With the controls disabled the display is not meant to follow, so the names are not
            // read for rows that are merely passed over.
            if (!ds.controlsDisabled()) ShowContactoInfo();
        });
    // A posted change may alter what the list shows, so the list is read again if it is open. A
    // closed one is left closed.
    ibtPrincipal->afterPost.add([this](kv::DataSet&) {
        if (m_dados->Todos().active()) m_dados->Todos().refresh();
    });
    // Hooked to the data set and not to a button, so that an insert started from another command
    // also brings the first page forward.
    ibtPrincipal->beforeInsert.add([this](kv::DataSet&) { MostrarPrimeiraPagina(); });
    resize(1060, 680);
}

// Looks through the boxes made by campo, ignoring case: "pais" finds PAIS. A field without such a
// box, NOME for instance, gives null, so callers must test the result.
TLookupField* TFichaContactosForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

// Registers the entity lists, which the customer and supplier window sets up through the same
// call, and then the users' list that belongs to this window.
void TFichaContactosForm::LerListas() {
    kv::DefinirListasEntidades(DataModule());
    kv::LookupRegistry::instance().set(T(kListaUtilizadoresContactos),
                                       kv::UtilizadoresComGrupo(DataModule()));
}

// The lists come before the base class opens the record, so that the look-up boxes have their
// texts when the first row is displayed.
bool TFichaContactosForm::OpenData() {
    LerListas();
    return TContentBaseForm::OpenData();
}

// Finds a contact by PK or by another field. A PK is translated to its ID, and the base class does
// the locating. An unknown PK gives a null ID and the answer false, without asking the base class.
bool TFichaContactosForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    // The letter strip starts again with the signs and digits.
    if (TabSet && TabSet->currentIndex() != 0) {
        // Moving the strip would run its currentChanged handler. With the signal blocked, the list
        // is read once, by the explicit call below, and not at all when it is closed.
        const QSignalBlocker quiet(TabSet);
        TabSet->setCurrentIndex(0);
        if (m_dados->Todos().active()) m_dados->LerTodos(TabSet->tabText(0));
    }
    // A null field name falls back to fPrimaryKeyField, set to PK in the constructor. If
    // IdDoPK("A1") gives 12, then a null field with the value "A1" ends as a search for ID 12.
    const QString field = kv::isNullValue(keyField) ? fPrimaryKeyField : keyField.toString();
    if (field.compare(QLatin1String("PK"), Qt::CaseInsensitive) != 0)
        return TContentBaseForm::LocateRecord(field, value);
    // A null value has no PK to translate, so it is passed on as a null ID.
    if (kv::isNullValue(value)) return TContentBaseForm::LocateRecord(QStringLiteral("ID"), QVariant());
    const QVariant id = m_dados->IdDoPK(value.toString());
    return !id.isNull() && TContentBaseForm::LocateRecord(QStringLiteral("ID"), id);
}

// The focus is set only on a visible window, which is why the three entries for other windows call
// this after show().
void TFichaContactosForm::MostrarPrimeiraPagina() {
    pcMain->setCurrentIndex(0);
    if (isVisible()) edtCodigo->setFocus();
}

// Without the access right nothing is opened. A PK that is not found gives the warning, yet the
// window still comes up and the answer is false. An exception closes the data and also gives
// false.
bool TFichaContactosForm::ShowContacto(const QString& pk) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    try {
        OpenData();
        const bool achado = LocateRecord(QStringLiteral("PK"), pk);
        if (!achado) kv::WarningBox(QStringLiteral("Registo não existente!"));
        show();
        raise();
        activateWindow();
        MostrarPrimeiraPagina();
        return achado;
    } catch (const std::exception&) {
        CloseData();
    }
    return false;
}

bool TFichaContactosForm::InsertContacto() {
    if (!UserAcessos().Cria(HelpContext)) return false;
    try {
        OpenData();
        ibtPrincipal->append();
        show();
        raise();
        activateWindow();
        // append() has already run this through beforeInsert, possibly on a window still hidden,
        // when no focus is set. This call, after show(), puts the focus in place.
        MostrarPrimeiraPagina();
        return true;
    } catch (const std::exception&) {
        CloseData();
    }
    return false;
}

bool TFichaContactosForm::EditContacto(const QString& pk) {
    if (!UserAcessos().Altera(HelpContext)) return false;
    try {
        OpenData();
        const bool achado = LocateRecord(QStringLiteral("PK"), pk);
        if (!achado) kv::WarningBox(QStringLiteral("Registo não existente!"));
        // An empty data set has no row to edit; the window then opens without starting an edit.
        if (!ibtPrincipal->isEmpty()) ibtPrincipal->edit();
        show();
        raise();
        activateWindow();
        MostrarPrimeiraPagina();
        return achado;
    } catch (const std::exception&) {
        CloseData();
    }
    return false;
}

// The contact is kept in edit while shown: being in edit is what a close would lose.
bool TFichaContactosForm::HasUnsavedChanges() {
    return (ibtPrincipal->active() && ibtPrincipal->isEditing()) || TContentBaseForm::HasUnsavedChanges();
}

QString TFichaContactosForm::DiscardQuestion() const {
    return T("Está a inserir ou alterar um contacto.\nQuer mesmo fechar e perder as alterações?");
}

// Works out the panel and both labels anew from the current row. With closed data or no row the
// three texts are empty and the panel hides, so nothing of the previous contact stays on screen.
void TFichaContactosForm::ShowContactoInfo() {
    const bool comRegisto = ibtPrincipal->active() && !ibtPrincipal->isEmpty();
    const QString alerta =
        comRegisto ? ibtPrincipal->value(QStringLiteral("ALERTA")).toString().trimmed() : QString();
    lblAlerta->setText(alerta);
    pnlAlerta->setVisible(!alerta.isEmpty());
    QString contacto, vendedor;
    if (comRegisto) {
        // The texts start empty and are filled one after the other. If the second call throws, the
        // contact's name already read still reaches its label and the seller's label is emptied.
        try {
            contacto = m_dados->NomeDoContacto(ibtPrincipal->value(QStringLiteral("CONTACTO_PK")));
            vendedor = m_dados->NomeDoVendedor(ibtPrincipal->value(QStringLiteral("VENDEDOR_ID")));
        } catch (const std::exception&) {
            // The labels say what they can.
        }
    }
    lblContacto->setText(contacto);
    lblVendedor->setText(vendedor);
}

// Counts as a choice only when the picker accepts and gives a row number of 0 or more. Because
// linha starts at -1, a picker that leaves it untouched means no choice, and the result is an
// empty string.
QString TFichaContactosForm::EscolherContacto() {
    QVariant pk;
    qint64 linha = -1;
    if (!EnsureContactosSearchForm(DataModule()).Execute(pk, linha, true) || linha < 0) return {};
    return pk.toString();
}

void TFichaContactosForm::PesquisarContacto() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    const QString pk = EscolherContacto();
    if (pk.isEmpty()) return;
    // A contact may not be linked to itself: the warning is shown and the link keeps its former
    // value.
    if (pk == ibtPrincipal->value(QStringLiteral("PK")).toString()) {
        kv::WarningBox(kv::TFichaContactos::kLigadoAEleProprio);
        return;
    }
    ibtPrincipal->setValue(QStringLiteral("CONTACTO_PK"), pk);
    // Setting a field is not one of the events this window refreshes on, so the name is brought up
    // to date by hand.
    ShowContactoInfo();
}

void TFichaContactosForm::LimparContacto() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    // A null key, not an empty text, means that there is no linked contact.
    ibtPrincipal->setValue(QStringLiteral("CONTACTO_PK"), QVariant());
}

void TFichaContactosForm::PesquisarVendedor() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    // Besides a chosen row, the seller's number must not be negative; -1, for instance, leaves the
    // link as it was.
    if (!EnsureVendedoresSearchForm(DataModule()).Execute(id, linha, true) || linha < 0 ||
        id.toLongLong() < 0)
        return;
    ibtPrincipal->setValue(QStringLiteral("VENDEDOR_ID"), id);
    ShowContactoInfo();
}

void TFichaContactosForm::LimparVendedor() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    ibtPrincipal->setValue(QStringLiteral("VENDEDOR_ID"), QVariant());
    lblVendedor->clear();
}

// The import works on the main data set and gets a callback that moves the window to a row by its
// ID. The callback goes through LocateRecord, so the letter strip also returns to its first tab.
void TFichaContactosForm::ImportarVCard(const QString& file) {
    kv::LoadEntidadeFromVCard(file, *ibtPrincipal,
                              [this](const QVariant& id) { return LocateRecord(QStringLiteral("ID"), id); });
    ShowContactoInfo();
}

// Writes the current contact; without a current row no file is touched. A failure becomes a
// message and does not travel back into the menu action.
void TFichaContactosForm::ExportarVCard(const QString& file) {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    try {
        kv::SaveEntidadeToVCard(*ibtPrincipal, file);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Needs the create right, since the import adds contacts. The target data set is closed after the
// try block, whether the import ended well or threw, and an open list is then read again to show
// the new rows.
void TFichaContactosForm::ImportarExcel() {
    if (!UserAcessos().Cria(HelpContext)) return;
    kv::FibDataSet& alvo = m_dados->Excel();
    try {
        // The dialog lives inside the try block, so it is gone before alvo.close() closes the data
        // set it worked on.
        TImportFromExcelForm importar(DataModule(), this);
        importar.Execute(&m_dados->AbrirExcel());
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    alvo.close();
    if (m_dados->Todos().active()) m_dados->Todos().refresh();
}

// The opener's name and the record kind are strings matched at run time. A change here has to be
// made at the callers too, as the compiler does not notice a mismatch.
void RegisterFichaContactos() {
    RegisterWindow<TFichaContactosForm>(QStringLiteral("EnsureFichaContactosForm"),
                                        TWindowLifetime::PerCompany, true);
    RegisterRecordWindow<TFichaContactosForm>(QStringLiteral("CONTACTOS"));
}
