/*
 * Runs the window in which documents are issued and consulted: a ribbon, a header, a line grid and
 * totals over one TDocumento and one set of tables. The constructor only builds widgets; OpenFiles
 * then makes the tables, the document and the line-entry helper, in that order, and hooks the
 * reactions that refresh the header and totals and mark the document as modified. Commands go
 * through comando, which drops them during a save and turns exceptions into messages. Entrada does
 * the line entry and gets its dialogs from here as callbacks. Saving, posting and enabling belong
 * to the derived editors; the base versions throw.
 */
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/TiposDocumento.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DocBase.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "invoicing/windows/SearchCodigosForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

using kv::ui::TRibbonGroup;

namespace {

// The locale is fixed, so amounts look the same whatever the machine's settings: 12.5 gives
// "12,50".
QString Dinheiro(double v) {
    return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(v, 'f', 2);
}

// An operation a family has to supply before a command can reach it.
[[noreturn]] void SemImplementacao(const char* operacao) {
    // A std::logic_error is a std::exception, so when a command ends up here comando catches it
    // and the user gets a message.
    throw std::logic_error(std::string("document editor without ") + operacao);
}

} // namespace

// TextoDoEstado passes -1 for a document still being inserted and the stored ESTADO otherwise. A
// number outside -1 to 3 gives an empty text.
QString EstadoDocumento(int estado) {
    switch (estado) {
    case -1:
        return QStringLiteral("NOVO");
    case 0:
        return QStringLiteral("ABERTO");
    case 1:
        return QStringLiteral("FECHADO");
    case 2:
        return QStringLiteral("ANULADO");
    case 3:
        return QStringLiteral("BLOQUEADO");
    default:
        return {};
    }
}

// ---------------------------------------------------------------- set-up

TDocBaseForm::TDocBaseForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDocBaseForm"));
    setWindowTitle(QString::fromUtf8("Emissão de Documentos"));
    // Made before buildBody, which binds the date, entity and works editors to it. It gets its
    // data set only in OpenFiles.
    MasterBinder = new kv::ui::TDataBinder(this);
    buildRibbon();
    buildBody();
    // F7 and F8 answer wherever the focus is in the window (a header's editor, the grid,
    // nowhere after a cell closed), and even while "Guardar" and "Fechar" are off, so
    // that they can say why nothing is saved.
    for (const auto& [tecla, fechar] : {std::pair{Qt::Key_F7, false}, std::pair{Qt::Key_F8, true}}) {
        auto* a = new QAction(this);
        a->setObjectName(fechar ? QStringLiteral("TeclaF8") : QStringLiteral("TeclaF7"));
        a->setShortcut(QKeySequence(tecla));
        a->setShortcutContext(Qt::WindowShortcut);
        // The init-capture copies the structured binding into the lambda; before C++20 a
        // structured binding cannot be captured by its plain name.
        connect(a, &QAction::triggered, this, [this, fechar = fechar] { TeclaGravar(fechar); });
        addAction(a);
    }
}

TDocBaseForm::~TDocBaseForm() {
    // The sheet has no owner.
    QWidget* folha = EmbeddedFolhaCalculoForm.data();
    // The member is emptied before the sheet is deleted, so code that runs during the deletion
    // finds no sheet instead of a half-destroyed one.
    EmbeddedFolhaCalculoForm.clear();
    delete folha;
    Desbloquear();
    // Left to itself Qt would drop these connections only in the QObject destructor, after this
    // class's members are gone; a state change of the master in between would run
    // ActualizarCabecalho on them.
    for (const auto& c : std::as_const(m_masterLinks)) disconnect(c);
    for (const auto& desligar : std::as_const(m_desligarNotas)) desligar();
    m_notasBinding.reset();
    m_anexosBinding.reset();
    for (const auto& desligar : std::as_const(m_desligarLinhas)) desligar();
    // The rules unhook from the document's lines while these are still there.
    Regras.reset();
    // The document unhooks itself from the tables, so it goes first.
    delete Documento;
    Documento = nullptr;
}

// Actions come first, then the menus that hold them, then the bars that take both. The order of
// the add calls is the order on screen.
void TDocBaseForm::buildRibbon() {
    // Pictures are drawn: a glyph on a colour of the command's own.
    auto icone = [](const QString& glyph, const QString& text) {
        return kv::ui::ImageList::glyphIcon(glyph, kv::ui::ImageList::colourFor(text), 32);
    };
    // Each action made here runs its command inside comando, so the lambdas passed in may throw
    // freely. Without a hint the tooltip is the caption less its accelerator mark: "&Email" gives
    // "Email".
    auto action = [this, icone](const QString& text, const QString& hint, const char* glyph, auto run) {
        auto* a = new QAction(icone(QString::fromUtf8(glyph), text), text, this);
        a->setToolTip(hint.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hint);
        connect(a, &QAction::triggered, this, [this, run] { comando(run); });
        return a;
    };
    NewButton =
        action(QStringLiteral("&Novo"), QStringLiteral("Novo Documento"), "✚", [this] { NovoDocumento(); });
    SaveButton = action(QStringLiteral("&Guardar"),
                        QString::fromUtf8("Guarda o documento sem fechar (não lança em contas correntes nem "
                                          "actualiza stocks)"),
                        "↓", [this] { GuardarDocumento(); });
    CloseButton =
        action(QStringLiteral("&Fechar"),
               QStringLiteral("Guarda e fecha o documento (lança em contas correntes e actualiza stocks)"),
               "✓", [this] { FecharDocumento(); });
    PrintButton = action(QStringLiteral("&Imprimir"), QStringLiteral("Guarda, fecha e imprime o documento"),
                         "▦", [this] { ImprimirDocumento(); });
    PreviewButton = action(QStringLiteral("&Ver"), QString::fromUtf8("Pré-Visualiza o documento no ecrã."),
                           "◉", [this] { VisualizarDocumento(); });
    GerarPDFButton = action(QStringLiteral("&PDF"), {}, "P", [this] { ImprimirPDFDocumento(); });
    EmailButton = action(QStringLiteral("&Email"), {}, "✉", [this] { EmailDocumento(); });
    CopyButton = action(QStringLiteral("&Copiar"), QString::fromUtf8("Copia o conteúdo de outro documento"),
                        "❐", [this] { CopiarDocumento(); });
    LoadButton = action(QStringLiteral("C&onsultar"), QString::fromUtf8("Consultar um documento já feito"),
                        "☰", [this] { ConsultarDocumento(); });
    PesquisarDocsBtn =
        action(QStringLiteral("Pesquisar Documentos"), {}, "⌕", [this] { PesquisarDocumento(); });
    PrimeiroLargeButton = action(QStringLiteral("Primeiro"), {}, "«", [this] { IrParaPrimeiroDocumento(); });
    AnteriorLargeButton = action(QStringLiteral("Anterior"), {}, "‹", [this] { IrParaAnteriorDocumento(); });
    ProximoLargeButton = action(QString::fromUtf8("Próximo"), {}, "›", [this] { IrParaProximoDocumento(); });
    UltimoLargeButton = action(QString::fromUtf8("Último"), {}, "»", [this] { IrParaUltimoDocumento(); });
    SairLargeButton = action(QStringLiteral("&Sair"), {}, "✖", [this] { FecharJanela(); });
    btnSaveToCC = action(QStringLiteral("&Lançar em Conta Corrente"), {}, "€",
                         [this] { LancarDocumentoEmContaCorrente(); });
    btnSaveToStocks =
        action(QString::fromUtf8("Lançar em Stocks"), {}, "▤", [this] { LancarDocumentoEmStocks(); });
    btnSaveToObras =
        action(QString::fromUtf8("Lançar em Obras"), {}, "⚒", [this] { LancarDocumentoEmObras(); });
    btnSaveToBancos =
        action(QString::fromUtf8("Lançar em Conta Bancária"), {}, "€", [this] { LancarDocumentoEmBancos(); });
    Form1Button = action(QString::fromUtf8("Formulário 1"), {}, "≡", [this] { Form1ClickExecute(); });
    Form2Button = action(QString::fromUtf8("Formulário 2"), {}, "≡", [this] { Form2ClickExecute(); });
    Form3Button = action(QString::fromUtf8("Formulário 3"), {}, "≡", [this] { Form3ClickExecute(); });
    // Made without the helper because it has no command of its own: it only carries
    // FormulariosMenu, which PreencherFormularios fills and which decides whether the action is
    // enabled.
    ReportsListItems = new QAction(icone(QString::fromUtf8("≡"), QString::fromUtf8("Formulários")),
                                   QString::fromUtf8("Formulários"), this);
    FormulariosMenu = new QMenu(this);
    FormulariosMenu->setObjectName(QStringLiteral("FormulariosMenu"));
    ReportsListItems->setMenu(FormulariosMenu);
    btnUpdateToSync = action(QString::fromUtf8("Marcar para Sincronização"), {}, "↻", [this] {
        if (Documento) Documento->UpdateToSync();
    });
    btnSortLinhas = new QAction(icone(QString::fromUtf8("⇅"), QString::fromUtf8("Ordenação")),
                                QString::fromUtf8("Ordenação"), this);
    btnSortLinhas->setCheckable(true);
    // Connected to toggled and not through comando: this is a view setting with a checked state,
    // and OrdenarLinhas also sets that state when it is called from code.
    connect(btnSortLinhas, &QAction::toggled, this, [this](bool on) { OrdenarLinhas(on); });
    btnTipoLetra = action(QStringLiteral("Tipo de Letra"), {}, "A", [this] { EscolherTipoLetra(); });
    CalculatorButton = action(QStringLiteral("Calculadora"), {}, "±", [this] { ChamarCalculadora(); });
    ImportLinhasButton =
        action(QStringLiteral("Importar Linhas de Ficheiro"), {}, "⇩", [this] { ImportLinhasButtonClick(); });

    // One menu shared by the four output buttons below, so the entry chosen does not by itself
    // tell whether to print, preview, make a PDF or send.
    VerPopupMenu = new QMenu(this);
    VerPopupMenu->setObjectName(QStringLiteral("VerPopupMenu"));
    VerPopupMenu->addAction(Form1Button);
    VerPopupMenu->addAction(Form2Button);
    VerPopupMenu->addAction(Form3Button);
    VerPopupMenu->addSeparator();
    VerPopupMenu->addAction(ReportsListItems);

    PesquisarDocPopupMenu = new QMenu(this);
    PesquisarDocPopupMenu->addAction(PesquisarDocsBtn);
    auto* barras = new QWidget;
    auto* barrasLayout = new QHBoxLayout(barras);
    barrasLayout->setContentsMargins(6, 2, 6, 2);
    barrasLayout->addWidget(new QLabel(QString::fromUtf8("Pesquisa por Cód. Barras:")));
    beBarCodeSearch = new QLineEdit;
    beBarCodeSearch->setObjectName(QStringLiteral("beBarCodeSearch"));
    beBarCodeSearch->setMinimumWidth(100);
    barrasLayout->addWidget(beBarCodeSearch);
    // A QWidgetAction lets the menu show the caption and the edit as an entry; it takes ownership
    // of the widget.
    auto* barrasAction = new QWidgetAction(this);
    barrasAction->setDefaultWidget(barras);
    PesquisarDocPopupMenu->addAction(barrasAction);
    connect(beBarCodeSearch, &QLineEdit::returnPressed, this, [this] {
        const QString codigo = beBarCodeSearch->text().trimmed().toUpper();
        // An open popup holds mouse and keyboard input, so the menu goes away before the search,
        // which may show a message. The code was copied beforehand and travels into the command by
        // value.
        PesquisarDocPopupMenu->close();
        comando([this, codigo] { ConsultarCodigoBarras(codigo); });
    });

    AccoesMenu = new QMenu(this);
    AccoesMenu->addAction(btnSaveToCC);
    AccoesMenu->addAction(btnSaveToStocks);
    AccoesMenu->addAction(btnSaveToObras);
    AccoesMenu->addAction(btnSaveToBancos);
    AccoesMenu->addSeparator();
    AccoesMenu->addAction(ImportLinhasButton);
    AccoesMenu->addAction(btnUpdateToSync);

    EmissaoBar = AddBar(QString::fromUtf8("Emissão"));
    EmissaoBar->addLargeButton(NewButton);
    EmissaoBar->addLargeButton(SaveButton);
    EmissaoBar->addLargeButton(CloseButton);

    DiversosBar = AddBar(QStringLiteral("Diversos"));
    DiversosBar->addLargeButton(CopyButton);
    DiversosBar->addMenuButton(QString::fromUtf8("&Acções"),
                               icone(QString::fromUtf8("⚙"), QStringLiteral("Acções")), AccoesMenu, true);
    DiversosBar->addSmallButton(btnSortLinhas);
    DiversosBar->addSmallButton(btnTipoLetra);
    DiversosBar->addSmallButton(CalculatorButton);

    NavegacaoBar = AddBar(QString::fromUtf8("Navegação"));
    NavegacaoBar->addLargeButton(LoadButton, PesquisarDocPopupMenu);
    // Called between the two buttons so that the four moves land after "Consultar" and before
    // "Sair". OpenFiles calls it again, and by then the "bound" mark makes it do nothing.
    SetupNavigationDefs();
    NavegacaoBar->addLargeButton(SairLargeButton);

    FinalizacaoBar = AddBar(QString::fromUtf8("Finalização"));
    // The number tells the four buttons apart when the shared menu opens: 1 print, 2 preview, 3
    // PDF, 4 email. AbrirMenuFormularios keeps it in CallerBarItemTag.
    const QList<QPair<QAction*, int>> saidas{
        {PrintButton, 1}, {PreviewButton, 2}, {GerarPDFButton, 3}, {EmailButton, 4}};
    for (const auto& [a, tag] : saidas) {
        QToolButton* b = FinalizacaoBar->addLargeButton(a, VerPopupMenu);
        b->setProperty("tag", tag);
    }
    // Comes last because the output buttons and their tags have to exist.
    LigarMenusDeSaida();
}

namespace {
// The type box: its list read again each time it drops down.
class TCaixaTipos : public QComboBox {
public:
    explicit TCaixaTipos(std::function<void()> antes) : m_antes(std::move(antes)) {}
    void showPopup() override {
        // The refill comes before the base call, which lays out the popup from the items in the
        // box at that moment.
        m_antes();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_antes;
};
} // namespace

// Lays out the header, the line grid and the totals from top to bottom. Nothing is read here: the
// editors are bound by field name (DATA, ENTIDADE_ID, OBRA_ID), and OpenFiles supplies the master
// and the lines later.
void TDocBaseForm::buildBody() {
    auto* cabecalho = new QGroupBox;
    cabecalho->setObjectName(QStringLiteral("CabecalhoPanel"));
    auto* g = new QGridLayout(cabecalho);
    TipoDocComboBox = new TCaixaTipos([this] { ReleTipos(); });
    TipoDocComboBox->setObjectName(QStringLiteral("DocListComboBox"));
    TipoDocComboBox->setMinimumWidth(220);
    DisableMouseWheel(TipoDocComboBox);
    // activated fires only for a choice made by the user, not when preencherTipos sets the index,
    // so filling the box cannot start a change of type.
    connect(TipoDocComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        const QString tipo = TipoDocComboBox->itemData(i).toString();
        // SetTipoDoc gives "-" to a type without series. Coming from such a type there is no
        // series to keep, so the session's own is proposed; otherwise the present series goes
        // along to the new type.
        const QString serie =
            Documento && Documento->Serie() != QLatin1String("-") ? Documento->Serie() : DataModule().Serie();
        comando([this, tipo, serie] { SetTipoDoc(tipo, serie); });
    });
    auto valor = [](const char* name) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(70);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    lblNumero = valor("lblNumero");
    lblSerie = valor("lblSerie");
    lblEstado = valor("lblEstado");
    lblTotal = valor("lblTotal");
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont forte = lblTotal->font();
    forte.setBold(true);
    lblTotal->setFont(forte);
    deData = new QDateEdit;
    deData->setObjectName(QStringLiteral("deData"));
    deData->setCalendarPopup(true);
    deData->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    MasterBinder->bind(deData, QStringLiteral("DATA"));

    int c = 0;
    // Puts a caption and its widget side by side and moves c past both. The six calls below use a
    // span of 1, two columns each, and leave c at 12.
    auto par = [&](int row, const QString& caption, QWidget* w, int span = 1) {
        auto* l = new QLabel(caption);

        g->addWidget(l, row, c++);
        g->addWidget(w, row, c, 1, span);
        c += span;
        return l;
    };
    // The captions are named, so that a family can caption them its own way.
    par(0, QStringLiteral("Tipo:"), TipoDocComboBox)->setObjectName(QStringLiteral("lblTituloTipo"));
    par(0, QString::fromUtf8("Número:"), lblNumero)->setObjectName(QStringLiteral("lblTituloNumero"));
    par(0, QString::fromUtf8("Série:"), lblSerie)->setObjectName(QStringLiteral("lblTituloSerie"));
    par(0, QStringLiteral("Data:"), deData)->setObjectName(QStringLiteral("lblTituloData"));
    par(0, QStringLiteral("Estado:"), lblEstado)->setObjectName(QStringLiteral("lblTituloEstado"));
    par(0, QStringLiteral("Total:"), lblTotal)->setObjectName(QStringLiteral("lblTituloTotal"));

    TMyDM& dm = DataModule();
    auto* entidadeEdit = new QLineEdit;
    entidadeEdit->setObjectName(QStringLiteral("edEntidade"));
    entidadeEdit->setMaximumWidth(90);
    MasterBinder->bind(entidadeEdit, QStringLiteral("ENTIDADE_ID"));
    TLookupField::Options eo;
    eo.editor = entidadeEdit;
    // ModoClientes is read when the user picks, not when the window is built, so a derived editor
    // can set it after this constructor has run. A null result means that nothing was chosen.
    eo.pick = [this, &dm](const QVariant&) -> QVariant {
        QVariant id;
        qint64 row = -1;
        const bool ok = ModoClientes ? EnsureCliSearchForm(dm).Execute(id, row, false)
                                     : EnsureForSearchForm(dm).Execute(id, row, false);
        return ok ? id : QVariant();
    };
    eo.openRecord = [this](const QVariant& key) {
        OpenRecord(ModoClientes ? QStringLiteral("CLIENTES") : QStringLiteral("FORNECEDORES"), key);
    };
    EntidadeField = new TLookupField(*MasterBinder, QStringLiteral("ENTIDADE_ID"), eo);
    EntidadeField->setObjectName(QStringLiteral("EntidadeField"));
    lblEntidadeNome = new QLabel;
    lblEntidadeNome->setObjectName(QStringLiteral("lblEntidadeNome"));

    auto* obraEdit = new QLineEdit;
    obraEdit->setObjectName(QStringLiteral("edObra"));
    obraEdit->setMaximumWidth(90);
    MasterBinder->bind(obraEdit, QStringLiteral("OBRA_ID"));
    TLookupField::Options oo;
    oo.editor = obraEdit;
    // dm is itself a reference, so capturing it by reference binds to the data module and not to
    // this function's local name.
    oo.pick = [&dm](const QVariant&) -> QVariant {
        QVariant id;
        qint64 row = -1;
        return EnsureObrasSearchForm(dm).Execute(id, row, false) ? id : QVariant();
    };
    oo.openRecord = [](const QVariant& key) { OpenRecord(QStringLiteral("OBRAS"), key); };
    ObraField = new TLookupField(*MasterBinder, QStringLiteral("OBRA_ID"), oo);
    ObraField->setObjectName(QStringLiteral("ObraField"));
    lblObraNome = new QLabel;
    lblObraNome->setObjectName(QStringLiteral("lblObraNome"));

    auto* entidades = new QHBoxLayout;
    // A refused value (a name typed where the number goes) is said by these captions.
    auto* lblEntidade = new QLabel(QStringLiteral("Entidade:"));
    lblEntidade->setObjectName(QStringLiteral("lblTituloEntidade"));
    entidadeEdit->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject*>(lblEntidade)));
    auto* lblObra = new QLabel(QStringLiteral("Obra:"));
    lblObra->setObjectName(QStringLiteral("lblTituloObra"));
    obraEdit->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject*>(lblObra)));
    entidades->addWidget(lblEntidade);
    entidades->addWidget(EntidadeField);
    entidades->addWidget(lblEntidadeNome, 2);
    entidades->addSpacing(12);
    entidades->addWidget(lblObra);
    entidades->addWidget(ObraField);
    entidades->addWidget(lblObraNome, 2);
    // The second row spans the 12 columns used above. Column 12, which holds no widget, then takes
    // the spare width, so the header fields stay together on the left.
    g->addLayout(entidades, 1, 0, 1, c);
    g->setColumnStretch(c, 1);

    LinhasGridView = new kv::ui::TDBGrid;
    LinhasGridView->setObjectName(QStringLiteral("LinhasGridDBTV1"));
    // Lines keep the order they were typed in until "Ordenação" is turned on.
    LinhasGridView->setSortingAllowed(false);

    auto* totais = new QGroupBox(QStringLiteral("Totais"));
    totais->setObjectName(QStringLiteral("TotaisPanel"));
    auto* t = new QHBoxLayout(totais);
    auto total = [&](const QString& caption, const char* name) {
        t->addWidget(new QLabel(caption));
        QLabel* l = valor(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(100);
        t->addWidget(l);
        t->addSpacing(10);
        return l;
    };
    lblIliquido = total(QString::fromUtf8("Ilíquido:"), "lblIliquido");
    lblDescontos = total(QStringLiteral("Descontos:"), "lblDescontos");
    lblIva = total(QStringLiteral("IVA:"), "lblIva");
    lblTotalDoc = total(QStringLiteral("Total:"), "lblTotalDoc");
    lblTotalDoc->setFont(forte);
    t->addStretch(1);

    gbPVPArtigo = new QGroupBox(QStringLiteral("Preços do Artigo"));
    gbPVPArtigo->setObjectName(QStringLiteral("gbPVPArtigo"));
    auto* precos = new QGridLayout(gbPVPArtigo);
    precos->addWidget(new QLabel(QStringLiteral("Preços de Venda com Iva")), 0, 0);
    precos->addWidget(new QLabel(QStringLiteral("Preços de Venda sem Iva")), 1, 0);
    for (int n = 0; n < 5; ++n) {
        // The index runs from 0 and the object names from 1: lblPVP1ComIva to lblPVP5ComIva, and
        // the same for SemIva. The temporary byte array lives until the call ends, by which time
        // valor has copied the name.
        lblPVPComIva[n] = valor(QStringLiteral("lblPVP%1ComIva").arg(n + 1).toLatin1().constData());
        lblPVPSemIva[n] = valor(QStringLiteral("lblPVP%1SemIva").arg(n + 1).toLatin1().constData());
        for (QLabel* l : {lblPVPComIva[n], lblPVPSemIva[n]})
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        precos->addWidget(lblPVPComIva[n], 0, n + 1);
        precos->addWidget(lblPVPSemIva[n], 1, n + 1);
    }
    // Shown by the families where they want it ("Preços do Artigo").
    gbPVPArtigo->hide();

    BodyLayout()->addWidget(cabecalho);
    // Only the grid has a stretch factor, so it takes the height gained when the window grows.
    BodyLayout()->addWidget(LinhasGridView, 1);
    BodyLayout()->addWidget(totais);
}

// OpenFiles calls this while Documento is null. The window owns the result and deletes it in its
// destructor.
TDocumento* TDocBaseForm::CriarDocumento() {
    return new TDocumento(DataModule());
}

// Needs Documento, which is dereferenced at once. The callbacks read Tabelas and Documento through
// this when they run, so both must still be there whenever Entrada is used. A dialog that cannot
// be had, or that is cancelled, comes back as a refusal: an empty code or false.
std::unique_ptr<TEntradaLinhas> TDocBaseForm::CriarEntradaLinhas() {
    auto e = std::make_unique<TEntradaLinhas>(DataModule(), *Documento, Guardas);
    e->ModoClientes = ModoClientes;
    e->ResolverAlternativo = &PesquisarAlternativos;
    e->ResolverEquivalente = &PesquisarEquivalencias;
    e->EscolherArtigo = [this](const QString& codigo, const QVariant& armazem) -> QString {
        if (!EnsureArtigosSearchForm()) return {};
        QVariant id;
        qint64 linha = -1;
        fArtigosSearchForm->Execute(codigo, id, linha, true, armazem);
        // The row number tells whether something was picked: it stays at -1 when the search ends
        // without a choice. Line entry works with the article's code, so that is returned and not
        // the id.
        return linha < 0 ? QString() : fArtigosSearchForm->SelectedCodigo;
    };
    e->EditarFormula = [](const QString& formula, double& r, double& a, double& b, double& c) {
        TEditQtdsForm* f = EnsureEditQtdsForm();
        return f && f->Execute(formula, r, a, b, c);
    };
    e->LoteEntrada = [this](bool mostrar) {
        TLotesInForm* f = EnsureLotesInForm();
        return f && f->Execute(Documento, mostrar);
    };
    e->LoteSaida = [this](bool mostrar, double& custo) {
        TLotesOutForm* f = EnsureLotesOutForm();
        if (!f || !f->Execute(Documento, QVariant(), mostrar)) return false;
        // custo is written only once the dialog has been accepted; after a refusal the caller's
        // cost is as it was. NumerosSerie below keeps the same rule.
        custo = f->CustoLote;
        return true;
    };
    e->NumerosSerie = [this](bool entrada, bool mostrar, double& custo) {
        TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm();
        if (!f ||
            !f->Execute(Tabelas->MemLinhas, Documento->TblMemDocNumSeries(), entrada, mostrar, QVariant()))
            return false;
        custo = f->CustoMedio();
        return true;
    };
    e->MostrarNumerosSerie = [this] {
        if (TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm())
            f->Mostrar(Tabelas->MemLinhas, Documento->TblMemDocNumSeries());
    };
    e->EditarGrelha = [this](const QString& artigo, int linha, const QVariant& armazem,
                             const QVariant& vendedor, bool soLeitura) {
        TGrelhasEditForm* f = EnsureGrelhasEditForm();
        // -1.0 stands for no quantity when the form cannot be had, which keeps it apart from a
        // quantity of 0.
        return f ? f->Edit(artigo, Documento, linha, armazem.toInt(), vendedor.toInt(), soLeitura) : -1.0;
    };
    e->EditarTexto = [this](const QString& campo, const QString& caption) {
        TMemoEditForm* f = EnsureMemoEditForm();
        kv::Field* field = Tabelas->MemLinhas->findField(campo);
        return f && field && f->Execute(field, caption);
    };
    e->LinhaPreenchida = [this] { UpdateStocksCaption(); };
    e->ActualizacaoVista = [this](bool inicio) {
        // The flag is inverted on purpose: true marks the start of a batch and stops painting,
        // false ends it and paints again. Each start needs its end, or the grid stays frozen.
        if (LinhasGridView) LinhasGridView->setUpdatesEnabled(!inicio);
    };
    return e;
}

// Can be called again at any time: once it has succeeded it answers true at once. After a failure
// the tables are closed and the error reported, but Tabelas and Documento are kept if they were
// made, and the next call goes on with them.
bool TDocBaseForm::OpenFiles() {
    if (FilesOpened) return true;
    try {
        if (!Tabelas)
            Tabelas =
                MakeDocTables(DataModule(), TipoDocumento, ModoClientes ? teCliente : teFornecedor, this);
        Tabelas->Open();
        if (!Documento) Documento = CriarDocumento();
        // Bind takes the tables, so they are made and opened first, and Entrada, which works on
        // the document, is built last. Any exception on the way leads to the handler below, before
        // a single hook of this window is installed.
        Documento->Bind(*Tabelas);
        Documento->InstallLineHandlers();
        Entrada = CriarEntradaLinhas();
    } catch (const std::exception& e) {
        if (Tabelas) Tabelas->Close();
        ReportActionError(e);
        return false;
    }
    // Reached only when everything above succeeded, so the hooks from here on are added once per
    // window and not once per attempt.
    MasterBinder->setDataSet(Tabelas->Master);
    // The look-up lists of the line columns: warehouses, units and VAT rates.
    kv::TTableLookups& listas = kv::TTableLookups::Of(DataModule());
    listas.Define(QString::fromLatin1(kListaArmazensLinhas), QStringLiteral("TAB_ARMAZENS"),
                  InvoicingSql("DocFact.ListaArmazens"), QStringLiteral("ID"), QStringLiteral("NOME"));
    listas.Define(QString::fromLatin1(kListaUnidadesLinhas), QStringLiteral("TAB_UNIDADES"),
                  InvoicingSql("DocFact.ListaUnidades"), QStringLiteral("UN_ID"), QStringLiteral("TEXTO"));
    listas.Define(QString::fromLatin1(kListaIvasLinhas), QStringLiteral("TAB_IVAS"),
                  InvoicingSql("DocFact.ListaIvas"), QStringLiteral("ID"), QStringLiteral("DESIGNACAO"));
    kv::ui::AssignView(*LinhasGridView, GridViewDocLinhas(TipoDocumento), Tabelas->MemLinhas);
    kv::FibDataSet* m = Tabelas->Master;
    // A document that may only be looked at is not put in edit by what the user does (a
    // key typed in the header, a list's choice); the editor's own loading and saving go on.
    m->beforeEdit.add([this](kv::DataSet&) {
        if (m_docSoLeitura && !_SaveDocActive && !_SkipDocActive && Documento && !Documento->IsWorking() &&
            !Documento->IsDocLoading())
            throw kv::Abort();
    });
    // A new document starts with a sheet of its own, never the last one shown.
    m->afterInsert.add([this](kv::DataSet&) { CarregarFolhaCalculo(); });
    // The connections are kept so that the destructor can cut them while the members they use are
    // still alive.
    m_masterLinks << connect(m, &kv::DataSet::stateChanged, this, [this] { ActualizarCabecalho(); })
                  << connect(m, &kv::DataSet::dataSetReset, this, [this] { ActualizarCabecalho(); });
    // What the user changes, not what the engine writes while it loads or fills.
    auto alterado = [this] {
        if (Documento && !Documento->IsWorking() && !Documento->IsDocLoading() &&
            Tabelas->Master->isEditing())
            Documento->SetIsModified(true);
    };
    m->onFieldChange.add([alterado](kv::Field&) { alterado(); });
    // After the header's reactions (they run on the same change): the new document's line
    // to type in is there again.
    m->onFieldChange.add([this](kv::Field&) {
        // The flag lets a single call wait in the queue: a choice that changes several fields in a
        // row asks for the first line once, not once per field.
        if (m_primeiraLinhaPendente || !Documento || Documento->IsWorking() || !EmInsercao()) return;
        m_primeiraLinhaPendente = true;
        // Queued, so that the line is added after every handler of the present field change has
        // finished, and not in the middle of them.
        QMetaObject::invokeMethod(this, [this] { GarantirPrimeiraLinha(); }, Qt::QueuedConnection);
    });
    // alterado comes before the totals because ActualizarTotais looks at IsModified: until the
    // flag is set, a stored document would still show its stored amounts and not the ones that
    // include this line.
    Tabelas->MemLinhas->afterPost.add([this, alterado](kv::DataSet&) {
        alterado();
        ActualizarTotais();
    });
    Tabelas->MemLinhas->afterDelete.add([this, alterado](kv::DataSet&) {
        alterado();
        ActualizarTotais();
    });
    FilesOpened = true;
    SetupDocSQL();
    SetupNavigationDefs();
    // Comes after SetupDocSQL, which narrows the type list to what the user may issue; filled
    // earlier, the box would offer the whole category.
    preencherTipos();
    return true;
}

void TDocBaseForm::ReleTipos() {
    // Types added or changed since the editor opened are offered; the current one stays.
    kv::FibDataSet* t = Tabelas ? Tabelas->TiposDoc : nullptr;
    // Left alone during a save or a change of type: both read the current row of this same data
    // set, and closing it would take that row away.
    if (!t || !t->active() || _SaveDocActive || _SetTipoDocActive) return;
    DataModule().Guard([&] {
        t->close();
        t->open();
        // Reopening loses the position. SetTipoDoc and DoAfterSave read the type's settings from
        // the current row, so the cursor has to go back to the document's type.
        if (Documento) t->locate(QStringLiteral("CODIGO"), Documento->TipoDoc());
    });
    // Outside the guarded block, so the box follows whatever state the list ended in: if it could
    // not be reopened, the box is left empty.
    preencherTipos();
}

// Walks the data set to fill the box and puts the cursor back, because other methods read the
// current type from it. Signals are blocked, so clearing and filling do not look like a choice.
void TDocBaseForm::preencherTipos() {
    const QSignalBlocker block(TipoDocComboBox);
    TipoDocComboBox->clear();
    kv::FibDataSet* t = Tabelas ? Tabelas->TiposDoc : nullptr;
    if (!t || !t->active()) return;
    const kv::Bookmark atual = t->bookmark();
    for (t->first(); !t->eof(); t->next()) {
        const QString codigo = t->value(QStringLiteral("CODIGO")).toString().trimmed();
        // The text is for the user and the trimmed code is the item's data. SetTipoDoc receives
        // that data, and findData below looks it up.
        TipoDocComboBox->addItem(
            codigo + QStringLiteral(" - ") + t->value(QStringLiteral("DESIGNACAO")).toString(), codigo);
    }
    t->gotoBookmark(atual);
    // findData gives -1 for a type that is not in the list, for instance one the user may not
    // issue; the box then shows no selection.
    if (Documento) TipoDocComboBox->setCurrentIndex(TipoDocComboBox->findData(Documento->TipoDoc()));
}

// ---------------------------------------------------------------- type list and key query

void TDocBaseForm::SetupDocSQL() {
    TMyDM& dm = DataModule();
    // The first condition is for the type list and depends on the side, 0 for customers and 1 for
    // suppliers; the second is not tied to ModoClientes. Both are worked out even before there are
    // tables.
    _TabTipoDocSQL = CondicaoTiposEmissao(dm.UserID, ModoClientes ? 0 : 1, int(TipoDocumento));
    _TblDocWhereSQL = CondicaoTiposEmissao(dm.UserID, -1, int(TipoDocumento));
    if (!Tabelas) return;
    // The editor offers only what the user may issue; the kit's list is the category's.
    kv::FibDataSet* t = Tabelas->TiposDoc;
    const bool aberto = t->active();
    // The condition is changed with the data set closed, and the list is opened again only if it
    // was open before.
    if (aberto) t->close();
    t->setCondition(QStringLiteral("Emissao"), _TabTipoDocSQL.sql, true, _TabTipoDocSQL.params);
    t->applyConditions();
    if (aberto) t->open();
    // The master's select is the kit's key query: one row, the document of its key.
    if (Tabelas->Master->active()) Tabelas->Master->close();
}

void TDocBaseForm::SetupNavigationDefs() {
    // The four moves are bound once; the master's key query is the kit's.
    if (!NavegacaoBar || PrimeiroLargeButton->property("bound").toBool()) return;
    for (QAction* a : {PrimeiroLargeButton, AnteriorLargeButton, ProximoLargeButton, UltimoLargeButton}) {
        NavegacaoBar->addLargeButton(a);
        a->setEnabled(true);
        a->setProperty("bound", true);
    }
}

// ---------------------------------------------------------------- type and series

void TDocBaseForm::SetTipoDoc(const QString& ATipoDoc, const QString& ASerie) {
    // A call that arrives while another is running, set off by a signal or a field reaction, is
    // dropped and not nested.
    if (_SetTipoDocActive) return;
    _SetTipoDocActive = true;
    // Clears the flag on every way out, the early returns and exceptions included. Without it one
    // failed change would block all later ones.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{_SetTipoDocActive};
    if (!Documento || !FilesOpened) return;
    if (ATipoDoc == Documento->TipoDoc() && ASerie == Documento->Serie()) return;
    kv::FibDataSet* t = Tabelas->TiposDoc;
    if (!t->active()) return;
    // Read again so that the settings used below (series, forms, DOC_FNA) are the type's present
    // ones.
    t->close();
    t->open();
    QString tipo = ATipoDoc;
    if (t->value(QStringLiteral("CODIGO")).toString().trimmed() != tipo &&
        !t->locate(QStringLiteral("CODIGO"), tipo)) {
        // The type asked for is not in the list. If the document already has a type, nothing
        // changes; if it has none yet, the current row of the reopened list is taken so that the
        // editor can start. An empty list ends it here.
        if (!Documento->TipoDoc().isEmpty() || t->isEmpty()) return;
        tipo = t->value(QStringLiteral("CODIGO")).toString().trimmed();
    }
    Documento->SetTipoDoc(tipo);
    preencherTipos();
    // Noted before the series and the filter change, so that InicializarNovoDocumento is told
    // whether a document was being typed when the change was asked for.
    const bool escrevia = Tabelas->Master->isEditing();
    // A type without DOC_SERIES ignores the series asked for: "A" becomes "-", the mark that the
    // type box checks when the next type is chosen.
    Documento->SetSerie(t->value(QStringLiteral("DOC_SERIES")).toBool() ? ASerie : QStringLiteral("-"));
    Documento->FilterDocMaster();
    InicializarNovoDocumento(!escrevia);
    const QList<QPair<QAction*, QString>> formularios{{Form1Button, QStringLiteral("1")},
                                                      {Form2Button, QStringLiteral("2")},
                                                      {Form3Button, QStringLiteral("3")}};
    for (const auto& [a, n] : formularios) {
        // The type's fields FORMULARIO1 to FORMULARIO3 name its forms. A blank one leaves the
        // button's caption without a name and the button disabled.
        const QString relatorio = t->value(QStringLiteral("FORMULARIO") + n).toString().trimmed();
        a->setText(QString::fromUtf8("Formulário %1: ").arg(n) + relatorio);
        a->setEnabled(!relatorio.isEmpty());
    }
    GarantirPrimeiraLinha();
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- after a save, dates

void TDocBaseForm::DoAfterSave(bool AFechar) {
    // What happens next depends on how the save was asked for. After "Guardar" the same document
    // goes on. After "Fechar" either a new document begins or the saved one stays on screen, with
    // the controls set for its state.
    kv::FibDataSet* m = Tabelas->Master;
    if (!AFechar) {
        // Saved only: held here, it stays open for editing; taken meanwhile by another
        // session, it is shown as it stands.
        if (m_emUso) {
            EnableDoc(m->value(QStringLiteral("ESTADO")).toInt());
        } else {
            // The master goes back into edit before EnableDoc is told 0, the open state, so that
            // the controls are enabled over a record that can really be written.
            m->edit();
            EnableDoc(0);
        }
        ActualizarCabecalho();
        return;
    }
    // The normal way out: the document was closed and its type does not have DOC_FNA set, so the
    // window moves on to the next new one. With DOC_FNA set, the closed document remains on
    // screen.
    if (!m->isEditing() && !m->isEmpty() && Documento->IsDocFechado() &&
        !Tabelas->TiposDoc->value(QStringLiteral("DOC_FNA")).toBool()) {
        InicializarNovoDocumento(true);
        return;
    }
    // The closed document read-only, or one the save left open (a certified one whose
    // predecessors are still open) to go on with.
    if (!m->isEditing() && !m->isEmpty() && Documento->IsDocAberto() && !m_emUso) m->edit();
    if (!m->isEmpty()) DepoisDeFechar();
    // With no record in the master the state given is -1, the value EstadoDocumento shows as new.
    EnableDoc(m->isEmpty() ? -1 : m->value(QStringLiteral("ESTADO")).toInt());
    ActualizarCabecalho();
}

bool TDocBaseForm::ValidateDate(const QDateTime& ADate, QString& AErrorText) {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Only a document being edited has a year to compare the date with. One being inserted passes
    // false and 0, so its ANO is not read.
    const bool emEdicao = m && m->state() == kv::DataSetState::Edit;
    return ValidarAnoDocumento(emEdicao, emEdicao ? m->value(QStringLiteral("ANO")).toInt() : 0, ADate,
                               AErrorText);
}

bool TDocBaseForm::EmInsercao() const {
    return Tabelas && Tabelas->Master->state() == kv::DataSetState::Insert;
}

bool TDocBaseForm::EmEdicao() const {
    return Tabelas && Tabelas->Master->state() == kv::DataSetState::Edit;
}

// True only for a new document: lines in a stored document that is being edited do not count here.
// The active check comes before recordCount, so closed lines give false.
bool TDocBaseForm::TemLinhasPorGravar() const {
    return EmInsercao() && Tabelas->MemLinhas->active() && Tabelas->MemLinhas->recordCount() > 0;
}

// Calculates first and shows afterwards. Without a document both steps do nothing.
void TDocBaseForm::CalcularDocumento(bool ACompleto) {
    if (Documento) Documento->CalcularDocLinhas(ACompleto);
    ActualizarTotais();
}

// ---------------------------------------------------------------- line entry

bool TDocBaseForm::ProdutoChanged(const QString& ANovoCodigo, bool AForceSearch) {
    // Until OpenFiles has made Entrada, the calls of this group do nothing: the ones with a yes or
    // no answer give false, and SearchProdutos gives an empty code.
    return Entrada && Entrada->ProdutoChanged(ANovoCodigo, AForceSearch);
}
bool TDocBaseForm::ResolverCodigoLinha(const QString& ACodigo, bool AForceSearch) {
    return Entrada && Entrada->ResolverCodigoLinha(ACodigo, AForceSearch);
}
bool TDocBaseForm::PreencherLinhaArtigo(int ARecNo) {
    return Entrada && Entrada->PreencherLinhaArtigo(ARecNo);
}
void TDocBaseForm::SearchProdutos(const QString& ACodigo, const QVariant& AArmazem, QString& AResultado) {
    AResultado = Entrada ? Entrada->SearchProdutos(ACodigo, AArmazem) : QString();
}
void TDocBaseForm::CheckForLotes(bool AShowDlg) {
    if (Entrada) Entrada->CheckForLotes(AShowDlg);
}
void TDocBaseForm::CheckForNumSeries(bool ShowDlg) {
    if (Entrada) Entrada->CheckForNumSeries(ShowDlg);
}
void TDocBaseForm::CheckForGrelhas() {
    if (Entrada) Entrada->CheckForGrelhas();
}
void TDocBaseForm::VerNumSeries() {
    if (Entrada) Entrada->VerNumSeries();
}
bool TDocBaseForm::CheckCCBloqueada(bool AShowMsg) {
    // Here the answer without Entrada is true, the opposite of the calls above.
    // CheckEntidadeIndicada follows the same rule.
    return !Entrada || Entrada->CheckCCBloqueada(AShowMsg);
}
bool TDocBaseForm::CheckEntidadeIndicada(bool AShowMsg) {
    return !Entrada || Entrada->CheckEntidadeIndicada(AShowMsg);
}

void TDocBaseForm::EditarMotivoIsencaoIVA(int AButtonIndex) {
    // Only button 1 of the editor leads to the exemption reason; any other index is ignored.
    if (AButtonIndex == 1 && Entrada) Entrada->EditarMotivoIsencaoIVA();
}

// The ten labels are cleared before anything is looked up, so an unknown article shows blanks and
// not the prices of the one before it.
void TDocBaseForm::MostrarPrecosArtigo(const QString& ACodigo) {
    for (int n = 0; n < 5; ++n) {
        lblPVPComIva[n]->clear();
        lblPVPSemIva[n]->clear();
    }
    if (!Entrada) return;
    const TPrecosArtigo p = Entrada->PrecosArtigo(ACodigo);
    if (!p.encontrado) return;
    // A default QLocale follows the application's default locale, and the decimals come with the
    // article's prices, unlike the fixed locale and two places of Dinheiro.
    const QLocale pt;
    for (int n = 0; n < 5; ++n) {
        lblPVPComIva[n]->setText(pt.toString(p.comIva[n], 'f', p.decimais));
        lblPVPSemIva[n]->setText(pt.toString(p.semIva[n], 'f', p.decimais));
    }
}

void TDocBaseForm::ImportLinhasButtonClick() {
    // Tested before the file is asked for, so the user does not choose one in vain.
    // ImportarLinhasDe tests again, since it can be called without this dialog.
    if (!Tabelas || !Tabelas->Master->isEditing()) return;
    const QString ficheiro = QFileDialog::getOpenFileName(this, QStringLiteral("Importar Linhas de Ficheiro"),
                                                          QCoreApplication::applicationDirPath(),
                                                          QStringLiteral("Ficheiros de Texto (*.txt)"));
    if (!ficheiro.isEmpty()) ImportarLinhasDe(ficheiro);
}

// Reads the file, leaves the lines to Entrada and reports in one message what was refused. A
// general error hides the list of refused lines; a clean import says nothing.
void TDocBaseForm::ImportarLinhasDe(const QString& ficheiro) {
    if (!Entrada || !Tabelas->Master->isEditing()) return;
    QFile f(ficheiro);
    // QFile gives size 0 for a file that does not exist, so such a file gets past this test and is
    // reported by the failed open below.
    if (f.size() > TEntradaLinhas::kTamanhoMaximo) {
        kv::ReportWarning(
            QStringLiteral("O ficheiro é demasiado grande para ser importado (mais de 16 MB)."));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        kv::ReportError(QStringLiteral("Não foi possível ler o ficheiro %1.").arg(ficheiro));
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The read has its own limit, because the file may grow after its size was taken. The one
    // extra byte tells content that is too long from content of exactly the permitted size.
    const TImportacaoLinhas r = Entrada->ImportarLinhas(f.read(TEntradaLinhas::kTamanhoMaximo + 1));
    QGuiApplication::restoreOverrideCursor();
    // Done before the result is looked at, so the totals match the lines in the grid even when the
    // import ends with an error.
    ActualizarTotais();
    if (!r.erro.isEmpty()) {
        kv::ReportWarning(r.erro);
        return;
    }
    if (r.recusadas.isEmpty()) return;
    QStringList linhas;
    for (int n : r.recusadas) linhas << QString::number(n);
    // The reasons of the first refused lines; the numbers tell the rest.
    constexpr int kMotivos = 20;
    QStringList motivos = r.mensagens.mid(0, kMotivos);
    // With 25 refused lines and a reason for each, the message lists all 25 numbers, the first 20
    // reasons and then this mark.
    if (r.mensagens.size() > kMotivos) motivos << QStringLiteral("…");
    kv::ReportWarning(
        QStringLiteral("%1 linha(s) do ficheiro não foram importadas (linhas %2).")
            .arg(r.recusadas.size())
            .arg(linhas.join(QStringLiteral(", "))) +
        (motivos.isEmpty() ? QString() : QStringLiteral("\n\n") + motivos.join(QLatin1Char('\n'))));
}

// ---------------------------------------------------------------- what the families supply

void TDocBaseForm::CopiarDocumento() {
    // From here to EnableDoc stand the operations that differ between families. A command whose
    // operation was not supplied ends in an error message, not in silence.
    SemImplementacao("CopiarDocumento");
}
bool TDocBaseForm::Gravar(bool) {
    // SemImplementacao is declared noreturn, so this bool function needs no return statement.
    SemImplementacao("Gravar");
}
void TDocBaseForm::LancarDocumentoEmObras() {
    SemImplementacao("LancarDocumentoEmObras");
}
void TDocBaseForm::LancarDocumentoEmStocks() {
    SemImplementacao("LancarDocumentoEmStocks");
}
void TDocBaseForm::LancarDocumentoEmContaCorrente() {
    SemImplementacao("LancarDocumentoEmContaCorrente");
}
void TDocBaseForm::LancarDocumentoEmBancos() {
    SemImplementacao("LancarDocumentoEmBancos");
}
// DoAfterSave calls this on the ways that keep the document on screen, so a family has to supply
// it before its first save.
void TDocBaseForm::EnableDoc(int) {
    SemImplementacao("EnableDoc");
}

// ---------------------------------------------------------------- header and totals

void TDocBaseForm::MostrarNomes() {
    kv::FibDataSet* m = Tabelas->Master;
    // A document being inserted may not count as a row yet, so an empty master still has something
    // to show while it is being edited.
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    lblEntidadeNome->setText(linha ? m->value(QStringLiteral("NOME")).toString() : QString());
    // The entity's name is stored in the document itself and read from there; the works' name is
    // looked up by id. It stays blank when no works is set or the Obras table is closed.
    const QVariant obra = linha ? m->value(QStringLiteral("OBRA_ID")) : QVariant();
    lblObraNome->setText(
        obra.isNull() || !Tabelas->Obras->active()
            ? QString()
            : Tabelas->Obras->lookup(QStringLiteral("ID"), obra, QStringLiteral("NOME")).toString());
}

// Shows the header again from the master and the document, without changing either. It runs on
// every state change and reset of the master, so it must cope with moments when there is no row.
void TDocBaseForm::ActualizarCabecalho() {
    if (!Tabelas || !Documento) return;
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    lblNumero->setText(linha ? TextoDoNumero() : QString());
    lblSerie->setText(Documento->Serie());
    lblEstado->setText(TextoDoEstado());
    MostrarNomes();
    MasterBinder->refresh();
    ActualizarTotais();
}

// Reads the master without checks of its own; ActualizarCabecalho calls it only when there is a
// row.
QString TDocBaseForm::TextoDoNumero() const {
    return Tabelas->Master->value(QStringLiteral("NUMERO")).toString();
}

QString TDocBaseForm::TextoDoEstado() const {
    // A document held by another session says so whatever its state, so this is tested before
    // ESTADO.
    if (m_emUso) return QStringLiteral("!!EM USO!!");
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->active() || (m->isEmpty() && !m->isEditing())) return {};
    // ESTADO is not read during insertion: the record has not been stored, and -1 gives "NOVO".
    return EstadoDocumento(EmInsercao() ? -1 : m->value(QStringLiteral("ESTADO")).toInt());
}

// Takes the amounts from one of two sources. A stored and unmodified document shows its stored
// fields, so looking at it never shows recalculated figures; a new or modified one shows the
// engine's running totals. Both sources go to the same labels.
void TDocBaseForm::ActualizarTotais() {
    if (!Documento) return;
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // Windows that show a single amount stop here, so the gross, discount and VAT labels are not
    // written.
    if (m_soTotal) {
        // A stored document as it was stored, one being typed as the engine counts it.
        const double total = m && m->active() && !m->isEmpty() && !EmInsercao() && !Documento->IsModified()
                                 ? m->value(QStringLiteral("TOTAL")).toDouble()
                                 : Documento->TotaisDoc().TTotal;
        lblTotalDoc->setText(Dinheiro(total));
        lblTotal->setText(Dinheiro(total));
        return;
    }
    double iliquido, descontos, iva, total;
    if (m && m->active() && !m->isEmpty() && !EmInsercao() && !Documento->IsModified()) {
        // A stored document as it was stored.
        auto v = [m](const char* f) { return m->value(QString::fromLatin1(f)).toDouble(); };
        iliquido = v("T_ILIQUIDO");
        // One label for two stored discounts: 5.00 and 2.50 show as "7,50". The engine's totals
        // below are added in the same way.
        descontos = v("T_DESCONTO") + v("T_DESCONTO_FINAL");
        iva = v("T_IVA");
        total = v("TOTAL");
    } else {
        const TDocTotais& t = Documento->TotaisDoc();
        iliquido = t.TIliquido;
        descontos = t.TDesco + t.TDescoFinal;
        iva = t.TIva;
        total = t.TTotal;
    }
    lblIliquido->setText(Dinheiro(iliquido));
    lblDescontos->setText(Dinheiro(descontos));
    lblIva->setText(Dinheiro(iva));
    lblTotalDoc->setText(Dinheiro(total));
    lblTotal->setText(Dinheiro(total));
}

// ---------------------------------------------------------------- ribbon tools

bool TDocBaseForm::EnsureArtigosSearchForm() {
    // Made at the first search and then reused. The window is its parent and deletes it with
    // itself, and closeEvent closes it along with the window.
    if (!fArtigosSearchForm) fArtigosSearchForm = new TArtigosSearchForm(DataModule(), this);
    return fArtigosSearchForm != nullptr;
}

bool TDocBaseForm::EnsureLoadDocForm() {
    // Made on first use and kept as a child of this window, as the article search is.
    if (!LoadDocForm) LoadDocForm = new TLoadDocForm(DataModule(), this);
    return LoadDocForm != nullptr;
}

namespace {
// Event filter that swallows wheel turns and lets everything else through, so that scrolling with
// the mouse over a box does not change its value.
class SemRoda : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};
} // namespace

void TDocBaseForm::DisableMouseWheel(QComboBox* box) {
    // The box is the filter's parent, so the filter is deleted together with it.
    box->installEventFilter(new SemRoda(box));
}

void TDocBaseForm::AbrirMenuFormularios(int tag) {
    CallerBarItemTag = tag;
}

void TDocBaseForm::PreencherFormularios(int tipoRelatorio) {
    // QMenu deletes the actions it owns when it is cleared, and their connections go with them, so
    // refilling does not pile up handlers.
    FormulariosMenu->clear();
    QStringList ficheiros;
    TMyDM& dm = DataModule();
    dm.Guard([&] { LoadReportList(dm.MainDatabase(), dm.UserID, ficheiros, tipoRelatorio); });
    for (const QString& f : std::as_const(ficheiros)) {
        QAction* a = FormulariosMenu->addAction(f);
        // The name is captured by value because the list is local. It is put in
        // FormularioEscolhido before the command runs, since ReportsListClickExecute takes no
        // argument.
        connect(a, &QAction::triggered, this, [this, f] {
            FormularioEscolhido = f;
            comando([this] { ReportsListClickExecute(); });
        });
    }
    // Also covers a list that could not be read: it stays empty and the menu's action is disabled.
    ReportsListItems->setEnabled(!ficheiros.isEmpty());
}

void TDocBaseForm::OrdenarLinhas(bool on) {
    if (!LinhasGridView) return;
    LinhasGridView->setSortingAllowed(on);
    if (btnSortLinhas->isChecked() != on) {
        // Called from code, the button has to follow the setting; the blocker keeps that from
        // raising toggled, which would call this method again.
        const QSignalBlocker block(btnSortLinhas);
        btnSortLinhas->setChecked(on);
    }
}

void TDocBaseForm::EscolherTipoLetra() {
    if (!LinhasGridView) return;
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, LinhasGridView->font(), this, QStringLiteral("Tipo de Letra"));
    if (ok) LinhasGridView->setFont(f);
}

void TDocBaseForm::ChamarCalculadora() {
    kv::TMyIniFile* ini = DataModule().Settings();
    const QString programa = ProgramaCalculadora(
        ini ? ini->ReadString(QStringLiteral("Geral"), QStringLiteral("Calculadora")) : QString());
    // startDetached lets the calculator go on running after this program ends. An empty name and a
    // failed start give the same message.
    if (programa.isEmpty() || !QProcess::startDetached(programa, {}))
        kv::ReportError(QString::fromUtf8("Não foi possível chamar a calculadora!"));
}

// ---------------------------------------------------------------- keys and closing

template <typename F> void TDocBaseForm::comando(F&& f) {
    // A save that shows a message or otherwise handles events could let a second command in
    // halfway through. Such a command is dropped, not queued.
    if (_SaveDocActive) return;
    // kv::Abort ends a command silently, for a refusal that needs no message. Its handler stands
    // first so that it is tried before the general one, which reports.
    try {
        f();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TDocBaseForm::TeclaGravar(bool AFechar) {
    // The cell is committed inside the command, so a value that is refused with an exception also
    // stops the save.
    comando([this, AFechar] {
        // The cell being typed in is part of what is saved.
        if (LinhasGridView && LinhasGridView->currentEditor() && !m_docSoLeitura) LinhasGridView->commitEditor();
        if (AFechar)
            FecharDocumento();
        else
            GuardarDocumento();
    });
}

// The window's shortcuts normally take F7 and F8 before they get here; these cases serve key
// events that are delivered straight to the window. Keys handled here return without the base
// call, so they are not acted on twice.
void TDocBaseForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F7:
        TeclaGravar(false);
        return;
    case Qt::Key_F8:
        TeclaGravar(true);
        return;
    case Qt::Key_F9:
        comando([this] { ImprimirDocumento(); });
        return;
    case Qt::Key_F5:
        // F5 belongs to this window only together with Ctrl; on its own it goes to the base class.
        if (e->modifiers() & Qt::ControlModifier) {
            comando([this] { ReverterStock(); });
            return;
        }
        TContentForm::keyPressEvent(e);
        return;
    default:
        TContentForm::keyPressEvent(e);
    }
}

void TDocBaseForm::showEvent(QShowEvent* e) {
    TContentForm::showEvent(e);
    m_definicoesEscritas = false;
}

void TDocBaseForm::closeEvent(QCloseEvent* e) {
    // The kit's closing rule asks and drops the edit; a window kept open keeps its lock.
    TContentForm::closeEvent(e);
    // The base call may have refused to close, for instance when the user goes back to the edit.
    // Being hidden is the sign that the window really closed, and only then is the search closed
    // and JanelaFechada run.
    if (!isHidden()) return;
    if (fArtigosSearchForm) fArtigosSearchForm->close();
    JanelaFechada();
}

// ---------------------------------------------------------------- registration

void RegisterDocEditor(TTipoDocumento categoria, int side, std::function<TDocBaseForm*()> ensure) {
    // Registering creates no window: the registry keeps a copy of ensure and calls it when a
    // document of this category and side is to be shown. If ensure gives null, nothing is opened.
    TDocEditorRegistry::instance().Register(int(categoria), side, [ensure](const TDocKey& k) {
        if (TDocBaseForm* f = ensure()) f->ShowDoc(k);
    });
}
