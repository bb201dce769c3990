/*
 * Edits settlements, either receipts from customers or payments to suppliers, the side being fixed
 * by a constructor flag. The constructor builds the pages without data, and InitiateDlg then opens
 * the data sets, fills the lookup lists and listens to the header's field changes. The header
 * record, the lines and methods held in memory and the calculation object m_calc together hold the
 * settlement on screen. Moving to another document rebuilds m_calc and reloads lines and methods,
 * and EnableDoc fits the controls to the document's state. Flags for working, saving and reacting
 * keep the handlers from answering changes made by the code itself.
 */
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/LiquidacoesForm_Int.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/Numbers.h"
#include "platform/ui/LookupField.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CalculoLiquidacao.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocSemTipos.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/SelectSql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cmath>

using kv::FibDataSet;
using kv::MemTable;

namespace {

// Names of lists in the shared LookupRegistry. Combos and grid columns refer to a list by name, so
// they can be built before abrirFicheiros fills it. The customers' and suppliers' windows use the
// same names, so the last one to open its files sets the entries for both.
const char* const kListaFormasPagamento = "LIQ_FORMAS_PAGAMENTO";
const char* const kListaBancos = "LIQ_BANCOS";
const char* const kListaContas = "LIQ_CONTAS";
const char* const kListaMoedas = "LIQ_MOEDAS";

// The methods of a settlement: the stored row's columns, MOEDA for MOEDA_ID.
void DefinirMetodos(MemTable& t) {
    using kv::FieldType;
    // A number made in memory, which tells rows apart even before they are stored; VistaMetodos
    // uses it as the grid's key.
    t.addField(QStringLiteral("ORDEM"), FieldType::AutoInc);
    t.addField(QStringLiteral("ID"), FieldType::LargeInt);
    t.addField(QStringLiteral("ENTIDADE_ID"), FieldType::Integer);
    t.addField(QStringLiteral("NUMERO"), FieldType::LargeInt);
    t.addField(QStringLiteral("DATA"), FieldType::Date);
    t.addField(QStringLiteral("TIPO_DOC"), FieldType::String, 5);
    t.addField(QStringLiteral("SERIE"), FieldType::String, 3);
    t.addField(QStringLiteral("DOC_TIPO_PAGAMENTO"), FieldType::Integer);
    t.addField(QStringLiteral("DOC_BANCO_ID"), FieldType::String, 5);
    t.addField(QStringLiteral("DOC_NUMERO"), FieldType::String, 20);
    t.addField(QStringLiteral("DOC_DATA"), FieldType::Date);
    t.addField(QStringLiteral("DOC_VENCIMENTO"), FieldType::Date);
    t.addField(QStringLiteral("DOC_VALOR"), FieldType::Float);
    t.addField(QStringLiteral("DOC_VALOR_BASE"), FieldType::Float);
    t.addField(QStringLiteral("DOC_OBSERVACAO"), FieldType::String, 100);
    t.addField(QStringLiteral("MOEDA"), FieldType::String, 5);
    t.addField(QStringLiteral("CAMBIO"), FieldType::Float);
    t.addField(QStringLiteral("CB_OK"), FieldType::Boolean);
    t.addField(QStringLiteral("ANO"), FieldType::Integer);
    t.addField(QStringLiteral("MES"), FieldType::Integer);
    t.addField(QStringLiteral("SEMANA"), FieldType::Integer);
    t.addField(QStringLiteral("OPERADOR"), FieldType::String, 20);
    t.addField(QStringLiteral("LASTCHANGE"), FieldType::DateTime);
    t.addField(QStringLiteral("VALOR_DELTA"), FieldType::Integer);
    t.addField(QStringLiteral("PROVISORIO"), FieldType::Boolean);
    // Carries no note itself: it gives the grid a column to put the two note buttons in, while the
    // text is kept in DOC_OBSERVACAO.
    t.addField(QStringLiteral("OBSERVACAO_BOTOES"), FieldType::String, 1);
    t.findField(QStringLiteral("DOC_VALOR"))->setDisplayFormat(QStringLiteral("#,##0.00"));
}

// Describes the methods grid column by column. The lookup columns hold codes and show the text
// found in the registry list they name, and the footer counts the methods, adds up their amounts
// and shows the latest of the dates.
kv::ui::TGridView VistaMetodos() {
    using kv::ui::GridSummary;
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ORDEM");
    v.others = kv::ui::TGridView::Others::Hidden;
    // The note is shown as the row's preview text and not in a column of its own; it is changed
    // through the buttons of OBSERVACAO_BOTOES.
    v.previewColumn = QStringLiteral("DOC_OBSERVACAO");
    auto col = [&](const char* f, const char* c, int w) -> kv::ui::TGridViewColumn& {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        v.add(x);
        // Hands back the column just added so that the caller can go on setting it up. The
        // reference points into the list, which may move when it grows, so finish with one column
        // before adding the next.
        return v.columns.last();
    };
    auto& forma = col("DOC_TIPO_PAGAMENTO", "FORMA PAGAMENTO", 140);
    forma.lookup = QString::fromLatin1(kListaFormasPagamento);
    forma.summary = GridSummary::Count;
    col("DOC_BANCO_ID", "BANCO", 120).lookup = QString::fromLatin1(kListaBancos);
    col("DOC_NUMERO", "NÚMERO", 100);
    col("DOC_DATA", "DATA", 85).summary = GridSummary::Max;
    col("DOC_VENCIMENTO", "VENCIMENTO", 90).summary = GridSummary::Max;
    col("DOC_VALOR", "VALOR", 95).summary = GridSummary::Sum;
    auto& base = col("DOC_VALOR_BASE", "VALOR BASE", 95);
    base.visible = false;
    base.readOnly = true;
    col("PROVISORIO", "PROVISÓRIO?", 85).checkBox = true;
    auto& obs = col("OBSERVACAO_BOTOES", "OBSERVAÇÃO", 90);
    obs.buttons = {QStringLiteral("…"), QStringLiteral("X")};
    obs.readOnly = true;
    return v;
}

} // namespace

// ---------------------------------------------------------------- set-up

TLiquidacoesForm::TLiquidacoesForm(TMyDM& dm, QWidget* parent, bool clientes) : TDocBaseForm(dm, parent) {
    ModoClientes = clientes;
    // Also names the section of the user's ini file that holds this window's settings, so the two
    // sides keep separate ones. Another number here would leave the settings already saved unread.
    HelpContext = clientes ? 60400 : 60500;
    FormTitle =
        clientes ? QStringLiteral("RECEBIMENTO DE CLIENTES") : QStringLiteral("PAGAMENTO A FORNECEDORES");
    TipoDocumento = tdLiquidacoes;
    setWindowTitle(FormTitle);
    // Stands for no user; GuardarDefinicoes writes nothing for a negative id.
    _LastUser = -1;
    SaveButton->setToolTip(QString::fromUtf8(
        "Guarda o documento sem fechar (não lança em contas correntes nem em conta bancária)"));
    CloseButton->setToolTip(
        QString::fromUtf8("Guarda e fecha o documento (lança em contas correntes e conta bancária)"));
    // Disabled as well as hidden, so that a tool button showing one of these actions cannot
    // trigger it either.
    for (QAction* a : {CopyButton, btnSaveToStocks, ImportLinhasButton}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    btnSaveToObras->setVisible(true);
    btnSaveToObras->setEnabled(true);
    ConverterDefinitivoBtn = new QAction(QStringLiteral("Converter em Definitivo"), this);
    ConverterDefinitivoBtn->setEnabled(false);
    // Ignored while a save is under way; the commands of the lines page carry the same guard.
    connect(ConverterDefinitivoBtn, &QAction::triggered, this, [this] {
        if (!_SaveDocActive) ConverterEmDefinitivo();
    });
    AccoesMenu->insertAction(btnUpdateToSync, ConverterDefinitivoBtn);
    gbPVPArtigo->hide();
    // The header strip in this editor's words.
    for (auto [nome, titulo] : {std::pair{"lblTituloTipo", " Tipo de Documento "},
                                {"lblTituloNumero", " Nº do Documento "},
                                {"lblTituloSerie", " Série "},
                                {"lblTituloData", " Data de Emissão "},
                                {"lblTituloEstado", " Estado "},
                                {"lblTituloTotal", " Total  "}})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(titulo));
    // Needs no open data: the data sets and the classification box are made later, when
    // InitiateDlg calls abrirFicheiros.
    criarCorpo();
    // Whatever names this list shows a stored 0 as D and a stored 1 as C.
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaDebitoCredito),
                                       {{0, QStringLiteral("D")}, {1, QStringLiteral("C")}});
}

// Takes away the handler InitiateDlg put on the header data set. It captures this, so if it stayed
// on a data set that outlives the window, the next field change would call into a destroyed
// object.
TLiquidacoesForm::~TLiquidacoesForm() {
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

TDocumento* TLiquidacoesForm::CriarDocumento() {
    return new TLiquidacoes(DataModule());
}

// Builds the tabs, once, from the constructor. Tabelas and the methods table may still be null
// here, so the handlers connected below test them when they run and not when they are connected.
void TLiquidacoesForm::criarCorpo() {
    // The works of the commercial documents and their totals strip are not a
    // settlement's: the amounts are on "Informação Financeira".
    ObraField->hide();
    lblObraNome->hide();
    // The caption is recognised by its text, so a change of wording where it is made would leave
    // it visible here.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Obra:")) l->hide();
    if (auto* totais = findChild<QGroupBox*>(QStringLiteral("TotaisPanel"))) totais->hide();
    QFont forte = lblEntidadeNome->font();
    forte.setBold(true);
    lblEntidadeNome->setFont(forte);

    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The lines grid leaves the body layout and goes into the first tab's layout further down. The
    // tabs take place 1 in the body with all the stretch, so they get the spare height.
    BodyLayout()->removeWidget(LinhasGridView);
    BodyLayout()->insertWidget(1, pcMain, 1);

    // ---- the items
    tsMain_Linhas = new QWidget;
    {
        auto* l = new QVBoxLayout(tsMain_Linhas);
        auto* barra = new QHBoxLayout;
        // Makes one action and shows it twice, as a button on the bar and as an entry in the
        // grid's context menu, so that EnableDoc disables both by disabling the action. The last
        // argument is a pointer to a member function, called on this window, and the text doubles
        // as the tooltip when no other is given.
        auto botao = [&](const QString& texto, const QString& dica, auto f) {
            auto* a = new QAction(texto, this);
            a->setToolTip(dica.isEmpty() ? texto : dica);
            connect(a, &QAction::triggered, this, [this, f] {
                if (!_SaveDocActive) (this->*f)();
            });
            auto* t = new QToolButton;
            t->setDefaultAction(a);
            t->setToolButtonStyle(Qt::ToolButtonTextOnly);
            barra->addWidget(t);
            LinhasGridView->addAction(a);
            return a;
        };
        SeleccionarLinhaBtn =
            botao(QStringLiteral("Seleccionar Linha"), {}, &TLiquidacoesForm::UpdateLiquidado);
        SeleccionarTodasBtn =
            botao(QStringLiteral("Seleccionar Todas"), {}, &TLiquidacoesForm::SeleccionarTodas);
        LiquidacaoParcialBtn =
            botao(QString::fromUtf8("Liquidação Parcial"),
                  QStringLiteral("Indica valor parcial para liquidação do documentos seleccionado"),
                  &TLiquidacoesForm::LiquidacaoParcial);
        LiquidacaoAdiantamentoBtn = botao(QString::fromUtf8("Liquidação Adiantamento"), {},
                                          &TLiquidacoesForm::LiquidacaoAdiantamento);
        LiquidacaoAutomaticaBtn =
            botao(QString::fromUtf8("Liquidação Automática"),
                  QStringLiteral("Distribui automaticamente um valor por vários documentos"),
                  &TLiquidacoesForm::LiquidacaoAutomatica);
        barra->addStretch(1);
        // The column chooser and the lines' font.
        auto* personalizar = new QToolButton;
        personalizar->setText(QStringLiteral("Personalizar"));
        personalizar->setObjectName(QStringLiteral("btnPersonalizar"));
        connect(personalizar, &QToolButton::clicked, this, [this] { PersonalizarColunas(); });
        barra->addWidget(personalizar);
        auto* letra = new QToolButton;
        letra->setDefaultAction(btnTipoLetra);
        letra->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barra->addWidget(letra);
        // With this policy Qt builds the context menu from the actions added to the grid, which
        // are those made by botao.
        LinhasGridView->setContextMenuPolicy(Qt::ActionsContextMenu);
        // Cells are not typed in; the lines change through the commands on the bar.
        LinhasGridView->setReadOnly(true);
        // In a Qt item view the mouse events arrive at the viewport and the key presses at the
        // view itself, so the filter has to sit on both.
        LinhasGridView->view()->viewport()->installEventFilter(this);
        LinhasGridView->view()->installEventFilter(this);
        l->addLayout(barra);
        l->addWidget(LinhasGridView, 1);
        pcMain->addTab(tsMain_Linhas, QString::fromUtf8("Discriminação dos Documentos"));
    }

    // ---- money: currency, bank account and classification, the posting boxes, the
    // amounts and the methods
    tsFinanceira = new QWidget;
    {
        auto* l = new QVBoxLayout(tsFinanceira);
        auto* topo = new QGridLayout;
        MoedaDBLkCombo = MasterBinder->bind(new kv::ui::TLookupComboBox(QString::fromLatin1(kListaMoedas)),
                                            QStringLiteral("MOEDA_ID"));
        MoedaDBLkCombo->setObjectName(QStringLiteral("MoedaDBLkCombo"));
        ContaBancariaDBLkCombo = MasterBinder->bind(
            new kv::ui::TLookupComboBox(QString::fromLatin1(kListaContas)), QStringLiteral("CB_PK"));
        ContaBancariaDBLkCombo->setObjectName(QStringLiteral("ContaBancariaDBLkCombo"));
        // The classification's tree drops from its box once the header is there.
        CategoriaHolder = new QWidget;
        auto* ch = new QHBoxLayout(CategoriaHolder);
        ch->setContentsMargins(0, 0, 0, 0);
        // Makes a small button that sets one header field to null. The field name is captured as a
        // bare pointer, so pass a string literal, which lives as long as the program; a temporary
        // buffer would be gone by the time of the click.
        auto limpar = [this](const char* campo) {
            auto* x = new QToolButton;
            x->setText(QStringLiteral("X"));
            connect(x, &QToolButton::clicked, this, [this, campo] {
                FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
                // Outside an edit the click does nothing, so a stored settlement keeps its account
                // and classification.
                if (!m || !m->isEditing()) return;
                try {
                    m->setValue(QString::fromLatin1(campo), QVariant());
                    MasterBinder->refresh();
                    if (CategoriaPopupEdit) CategoriaPopupEdit->Show();
                } catch (const std::exception&) {
                }
            });
            return x;
        };
        topo->addWidget(new QLabel(QStringLiteral("Moeda:")), 0, 0);
        topo->addWidget(MoedaDBLkCombo, 0, 1);
        topo->addWidget(new QLabel(QString::fromUtf8("Conta Bancária:")), 1, 0);
        topo->addWidget(ContaBancariaDBLkCombo, 1, 1);
        topo->addWidget(limpar("CB_PK"), 1, 2);
        topo->addWidget(new QLabel(QString::fromUtf8("Classificação Bancária:")), 2, 0);
        topo->addWidget(CategoriaHolder, 2, 1);
        topo->addWidget(limpar("CB_RUBRICA"), 2, 2);
        topo->setColumnStretch(1, 1);

        auto* info = new QGroupBox(QString::fromUtf8(" Informações "));
        auto* il = new QVBoxLayout(info);
        ckbCC_OK = MasterBinder->bind(new QCheckBox(QString::fromUtf8("Lançado em Contas Correntes?")),
                                      QStringLiteral("CC_OK"));
        ckbCB_OK = MasterBinder->bind(new QCheckBox(QString::fromUtf8("Lançado em Conta Bancária?")),
                                      QStringLiteral("CB_OK"));
        for (QCheckBox* c : {ckbCC_OK, ckbCB_OK}) {
            // These boxes only report the header's posting flags. Shutting out mouse and focus
            // keeps the user from changing them while they keep their normal look, which disabling
            // would turn grey.
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            c->setFocusPolicy(Qt::NoFocus);
            il->addWidget(c);
        }
        ckbCC_OK->setObjectName(QStringLiteral("ckbCC_OK"));
        ckbCB_OK->setObjectName(QStringLiteral("ckbCB_OK"));

        auto* valores = new QGroupBox(QString::fromUtf8(" Valores "));
        auto* vl = new QGridLayout(valores);
        auto valor = [](const char* nome) {
            auto* x = new QLabel;
            x->setObjectName(QString::fromLatin1(nome));
            x->setFrameShape(QFrame::StyledPanel);
            x->setMinimumWidth(100);
            x->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return x;
        };
        seDESCONTO = new QDoubleSpinBox;
        seDESCONTO->setObjectName(QStringLiteral("seDESCONTO"));
        seDESCONTO->setRange(0, 100);
        seDESCONTO->setDecimals(2);
        ceTOTAL_DESCONTO = new QDoubleSpinBox;
        ceTOTAL_DESCONTO->setObjectName(QStringLiteral("ceTOTAL_DESCONTO"));
        ceTOTAL_DESCONTO->setRange(-1e12, 1e12);
        ceTOTAL_DESCONTO->setDecimals(2);
        ceTOTAL_DESCONTO->setAlignment(Qt::AlignRight);
        lblImposto = valor("lblImposto");
        lblImpostoBase = valor("lblImpostoBase");
        lblIliquido = valor("lblIliquidoLiq");
        lblIliquidoBase = valor("lblIliquidoBase");
        lblDescontoBase = valor("lblDescontoBase");
        vl->addWidget(new QLabel(QStringLiteral("Desconto %:")), 0, 0);
        vl->addWidget(seDESCONTO, 0, 1);
        vl->addWidget(new QLabel(QStringLiteral("Moeda Documento")), 1, 1);
        vl->addWidget(new QLabel(QStringLiteral("Moeda Base")), 1, 2);
        vl->addWidget(new QLabel(QStringLiteral("Imposto:")), 2, 0);
        vl->addWidget(lblImposto, 2, 1);
        vl->addWidget(lblImpostoBase, 2, 2);
        vl->addWidget(new QLabel(QStringLiteral("Iliquido:")), 3, 0);
        vl->addWidget(lblIliquido, 3, 1);
        vl->addWidget(lblIliquidoBase, 3, 2);
        vl->addWidget(new QLabel(QStringLiteral("Desconto:")), 4, 0);
        vl->addWidget(ceTOTAL_DESCONTO, 4, 1);
        vl->addWidget(lblDescontoBase, 4, 2);
        ckbPROVISORIO = new QCheckBox(QString::fromUtf8("Liquidação Provisória?"));
        ckbPROVISORIO->setObjectName(QStringLiteral("ckbPROVISORIO"));
        vl->addWidget(ckbPROVISORIO, 5, 0, 1, 3);
        connect(seDESCONTO, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            // Setting the box from code sends valueChanged just as typing does. m_reagindo marks
            // such changes, so that an amount merely being shown is not fed back into the
            // calculation, and PodeLiquidar makes sure that m_calc exists before it is used.
            if (m_reagindo || !PodeLiquidar()) return;
            m_calc->SetDescontoPercent(v);
            CalcularTotaisLiquidacao();
        });
        connect(ceTOTAL_DESCONTO, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            if (m_reagindo || !PodeLiquidar() || Documento->IsWorking()) return;
            // Percent and amount are two ways of giving the same discount. Both boxes hand their
            // value to the calculation object and then have the totals worked out again, so
            // neither handler computes a total itself.
            m_calc->SetDescontoValor(v);
            CalcularTotaisLiquidacao();
        });
        connect(ckbPROVISORIO, &QCheckBox::toggled, this, [this](bool on) {
            if (m_reagindo || !Tabelas || !Tabelas->Master->isEditing()) return;
            m_calc->Cabecalho.provisorio = on;
            // Kept in the record as well as in the calculation, because novoCalculo takes the flag
            // from the record whenever the calculation is rebuilt.
            Tabelas->Master->setValue(QStringLiteral("PROVISORIO"), on ? 1 : 0);
            UpdateColunaProvisorio();
        });

        auto* cima = new QHBoxLayout;
        auto* esquerda = new QVBoxLayout;
        esquerda->addLayout(topo);
        esquerda->addWidget(info);
        esquerda->addStretch(1);
        cima->addLayout(esquerda, 1);
        cima->addWidget(valores);
        l->addLayout(cima);

        auto* metodosBox = new QGroupBox(QString::fromUtf8(" Métodos de liquidação do documento "));
        auto* ml = new QVBoxLayout(metodosBox);
        auto* barra = new QHBoxLayout;
        // Has no data set yet; abrirFicheiros attaches the methods table once it has made it.
        MetodosActions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
        using K = kv::ui::TDataSetActions;
        for (K::Kind k : {K::Insert, K::Post, K::Edit, K::Cancel, K::Delete}) {
            auto* t = new QToolButton;
            t->setDefaultAction(MetodosActions->action(k));
            barra->addWidget(t);
        }
        barra->addStretch(1);
        ml->addLayout(barra);
        MetodosGrid = new kv::ui::TDBGrid;
        MetodosGrid->setObjectName(QStringLiteral("MetodosGrid"));
        // Typed row by row, Enter moving on to the next cell.
        MetodosGrid->setRowEditing(true);
        ml->addWidget(MetodosGrid, 1);
        l->addWidget(metodosBox, 1);
        // The number is the button's place in the list given by VistaMetodos: 0 opens the note in
        // the memo editor and 1 clears it.
        connect(MetodosGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString&, int botao) {
            FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
            // The column is read-only, yet its buttons change another field, so the handler checks
            // for itself that the header is in edit, that there is a row to change and that the
            // settlement is not locked.
            if (!m || !m->isEditing() || !kbmMemMetodos || kbmMemMetodos->isEmpty() ||
                Liquidacao()->IsDocEstadoLocked())
                return;
            // A row already being inserted or edited is left in that state, so what was typed in
            // its other cells is kept.
            if (!kbmMemMetodos->isEditing()) kbmMemMetodos->edit();
            if (botao == 1) {
                kbmMemMetodos->setValue(QStringLiteral("DOC_OBSERVACAO"), QVariant());
            } else if (TMemoEditForm* f = EnsureMemoEditForm()) {
                f->Execute(kbmMemMetodos->findField(QStringLiteral("DOC_OBSERVACAO")),
                           QString::fromUtf8("Observação"));
            }
        });
    }

    tsObs = new QWidget;
    {
        auto* l = new QVBoxLayout(tsObs);
        meObs = MasterBinder->bind(new QPlainTextEdit, QStringLiteral("OBS"));
        meObs->setObjectName(QStringLiteral("meObs"));
        l->addWidget(meObs);
    }
    tsAnotacoes = new QWidget;
    tsAnexos = new QWidget;
    // The two pages are handed over empty to be filled here. NotasGrid must exist before a tab
    // change is handled below.
    CriarPaginasNotasAnexos(tsAnotacoes, tsAnexos);
    pcMain->addTab(tsFinanceira, QString::fromUtf8("Informação Financeira"));
    pcMain->addTab(tsObs, QString::fromUtf8("Observações"));
    pcMain->addTab(tsAnotacoes, QString::fromUtf8("Anotações"));
    pcMain->addTab(tsAnexos, QStringLiteral("Anexos"));
    // Notes and attachments are read on demand: the link to the header is switched on the first
    // time the page is shown, so browsing settlements does not fetch them when nobody looks.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        // The grid's enabled state, set by SetAnexosNotasActive, tells whether the current
        // document can have notes. Tabelas is null until the files are opened.
        if (!Tabelas || !NotasGrid->isEnabled()) return;
        QWidget* w = pcMain->currentWidget();
        if (w == tsAnotacoes && !Tabelas->LigacaoNotas->IsActive()) Tabelas->LigacaoNotas->SetActive(true);
        if (w == tsAnexos && !Tabelas->LigacaoAnexos->IsActive()) Tabelas->LigacaoAnexos->SetActive(true);
    });
    pcMain->setCurrentWidget(tsMain_Linhas);

    // The entity's moves beside its key.
    if (auto* h = qobject_cast<QHBoxLayout*>(EntidadeField->layout())) {
        const char* const setas[] = {"«", "‹", "›", "»"};
        const char* const dicas[] = {"Primeiro", "Anterior", "Seguinte", "Último"};
        for (int d = 0; d < 4; ++d) {
            auto* t = new QToolButton;
            t->setText(QString::fromUtf8(setas[d]));
            t->setToolTip(QString::fromUtf8(dicas[d]));
            t->setObjectName(QStringLiteral("EntidadeNavegar%1").arg(d));
            // NavegarEntidade gets the arrow's place: 0 first, 1 previous, 2 next, 3 last. The
            // arrows go into places 1 to 4 of the layout, right after its first item.
            connect(t, &QToolButton::clicked, this, [this, d] { NavegarEntidade(d); });
            h->insertWidget(1 + d, t);
        }
    }
}

// Opens what the window needs besides the header and its lines. The first run creates the data
// sets and their handlers; each run sets the query for the open items, reads the reference tables
// again and refreshes the lists. It uses the tables in Tabelas, so OpenFiles has to succeed first.
void TLiquidacoesForm::abrirFicheiros() {
    TMyDM& dm = DataModule();
    kv::db::Database& work = dm.WorkDatabase();
    auto novo = [&](kv::db::Database& db, const QString& sql) {
        FibDataSet* ds = kv::NewFIBDataSet(this, db);
        ds->setSelectSql(sql);
        return ds;
    };
    // One pointer stands for the whole group, which is created together. A further run, after an
    // opening that failed, must not enter here again: it would add the handlers of the methods
    // table a second time.
    if (!ibtCCorrentes) {
        // Its query depends on the side and is set further down.
        ibtCCorrentes = novo(work, {});
        ibtReciMetodos = kv::NewFIBDataSet(this, work);
        ibtReciMetodos->setCheckRequired(false);
        ibtBKContas = novo(work, InvoicingSql("Liquidacoes.Contas"));
        ibtBKBancos = novo(work, InvoicingSql("Liquidacoes.Bancos"));
        ibtTab_FormaPag = novo(work, InvoicingSql("Liquidacoes.FormasPagamento"));
        ibtRubricas = novo(work, InvoicingSql("Liquidacoes.Rubricas"));
        kbmMemMetodos = new MemTable(this);
        kbmMemMetodos->setObjectName(QStringLiteral("kbmMemMetodos"));
        DefinirMetodos(*kbmMemMetodos);
        Liquidacao()->TblDocMetodos = ibtReciMetodos;
        // A new method proposes what is still missing, dated today.
        kbmMemMetodos->onNewRecord.add([this](kv::DataSet& t) {
            // IsWorking marks changes made by the code, such as setting up a new document; rows
            // added then must not get these defaults.
            if (Documento->IsWorking()) return;
            t.setValue(QStringLiteral("PROVISORIO"),
                       Tabelas->Master->value(QStringLiteral("PROVISORIO")).toBool());
            t.setValue(QStringLiteral("DOC_DATA"), QDate::currentDate());
            t.setValue(QStringLiteral("DOC_VENCIMENTO"), QDate::currentDate());
            // The calculation is given the amounts of the methods already entered and answers with
            // the one to propose; without a calculation the proposal is 0.
            t.setValue(QStringLiteral("DOC_VALOR"), m_calc ? m_calc->ValorProposto(valoresMetodos()) : 0.0);
        });
        // A row typed by the user: never above the total, and with its number.
        kbmMemMetodos->beforePost.add([this](kv::DataSet& t) {
            // Rows written by the code pass unchecked, either because the document is working or
            // because the table's controls are disabled.
            if (Documento->IsWorking() || t.controlsDisabled()) return;
            t.setValue(QStringLiteral("DOC_NUMERO"),
                       t.value(QStringLiteral("DOC_NUMERO")).toString().toUpper());
            const double total = Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble();
            // The small margin absorbs the rounding of doubles: with a total of 100, an amount
            // held as 100.0000001 passes and 100.01 is refused. Each row is compared with the
            // total on its own, not together with the other rows.
            if (t.value(QStringLiteral("DOC_VALOR")).toDouble() > total + 0.0000005)
                throw kv::DataSetError(
                    QString::fromUtf8("O valor do método não pode ser superior ao total do documento."));
            // Blanks alone count as no number.
            if (t.value(QStringLiteral("DOC_NUMERO")).toString().trimmed().isEmpty())
                throw kv::DataSetError(QString::fromUtf8("Indique o NÚMERO do método de pagamento."));
        });
        // EnableDoc makes the table read-only for a stored settlement, and this one handler then
        // refuses inserting, editing and deleting, however they were started. Code that has to
        // change the table lifts the flag first, as LimparLinhasMetodos does.
        for (kv::DataSet::Handler* h :
             {&kbmMemMetodos->beforeInsert, &kbmMemMetodos->beforeEdit, &kbmMemMetodos->beforeDelete})
            h->add([this](kv::DataSet& t) {
                if (t.readOnly()) throw kv::Abort();
            });
        MetodosActions->setDataSet(kbmMemMetodos);
        // Errors raised by the bar's commands, such as the two messages of the check before
        // posting, are shown to the user as warnings.
        MetodosActions->onError = [](const std::exception& e) { kv::ReportWarning(kv::ui::ErrorText(e)); };
    }
    ibtCCorrentes->close();
    const char* nome = ModoClientes ? "LIQUIDACOES_CC_CLI" : "LIQUIDACOES_CC_FOR";
    // A query text supplied by the data module under this name comes first, and the built-in one
    // serves when it is blank. Either text must call its table CC, because the conditions added
    // below use that alias.
    QString texto = dm.GetQuery(QString::fromLatin1(nome));
    if (texto.trimmed().isEmpty()) texto = InvoicingSql(nome);
    ibtCCorrentes->setSelectSql(texto);
    ibtCCorrentes->setCondition(QStringLiteral("SERIE"), QStringLiteral("CC.SERIE=:SERIE"), false);
    ibtCCorrentes->setCondition(QStringLiteral("ID"), QStringLiteral("CC.ID=:ID"), false);
    ibtCCorrentes->setCondition(QStringLiteral("APROVADO_PAGAR"), QStringLiteral("(CC.APROVADO_PAGAR=1)"),
                                false);
    // Closed and opened again so that every run sees the current rows, and fetched to the end
    // because the lookup lists and the classification tree below are built from the whole tables.
    for (FibDataSet* ds : {ibtBKContas, ibtBKBancos, ibtTab_FormaPag, ibtRubricas}) {
        ds->close();
        ds->open();
        ds->fetchAll();
    }
    kv::LookupRegistry& r = kv::LookupRegistry::instance();
    r.set(QString::fromLatin1(kListaContas),
          kv::LookupListOf(*ibtBKContas, QStringLiteral("PK"), QStringLiteral("DESIGNACAO")));
    r.set(QString::fromLatin1(kListaBancos),
          kv::LookupListOf(*ibtBKBancos, QStringLiteral("ID"), QStringLiteral("NOME")));
    r.set(QString::fromLatin1(kListaFormasPagamento),
          kv::LookupListOf(*ibtTab_FormaPag, QStringLiteral("ID"), QStringLiteral("DESIGNACAO")));
    // The currency's code serves both as the key and as the text shown.
    r.set(QString::fromLatin1(kListaMoedas),
          kv::LookupListOf(*Tabelas->Moedas, QStringLiteral("MOEDA_ID"), QStringLiteral("MOEDA_ID")));
    // Made once and only reloaded afterwards; a second box would appear beside the first in the
    // holder. It could not be made with the other controls because it needs the header data set.
    if (!CategoriaPopupEdit) {
        CategoriaPopupEdit = new TTreePopupField(*Tabelas->Master, QStringLiteral("CB_RUBRICA"));
        CategoriaPopupEdit->setObjectName(QStringLiteral("CategoriaPopupEdit"));
        CategoriaHolder->layout()->addWidget(CategoriaPopupEdit);
    }
    CategoriaPopupEdit->Load(*ibtRubricas);
    if (!kbmMemMetodos->active()) kbmMemMetodos->open();
    kv::ui::AssignView(*MetodosGrid, VistaMetodos(), kbmMemMetodos);
    LigarNotasAnexos();
}

// Undoes abrirFicheiros as far as the data goes: lines and methods are emptied, the data sets
// closed and the links to notes and attachments switched off. The pointers are not reset, and they
// are tested for null because the files may never have been opened.
void TLiquidacoesForm::fecharFicheiros() {
    LimparLinhasMetodos();
    for (FibDataSet* ds :
         {ibtCCorrentes, ibtReciMetodos, ibtBKContas, ibtBKBancos, ibtTab_FormaPag, ibtRubricas})
        if (ds) kv::CloseFIBDataSet(*ds);
    if (Tabelas) {
        Tabelas->LigacaoNotas->SetActive(false);
        Tabelas->LigacaoAnexos->SetActive(false);
    }
}

// Makes the window ready and returns true, or closes it and returns false when the files do not
// open or there is no document type to issue. The order counts: the files come first, then the
// check on the types read from them, then the user's settings, and last the choice of the initial
// type and series.
bool TLiquidacoesForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    if (!FilesOpened) {
        bool ok = OpenFiles();
        if (ok) {
            try {
                for (const char* c : {"TOTAL_MOEDA", "TOTAL", "SALDO_MOEDA", "SALDO", "LIQUIDADO_MOEDA",
                                      "LIQUIDADO", "IMPOSTO_MOEDA", "IMPOSTO"})
                    Tabelas->MemLinhas->findField(QString::fromLatin1(c))
                        ->setDisplayFormat(QStringLiteral("#,##0.00"));
                // The view is assigned only after OpenFiles, since MemLinhas and its fields are
                // reached through Tabelas.
                kv::ui::AssignView(*LinhasGridView, GridViewDocLinhas(tdLiquidacoes), Tabelas->MemLinhas);
                LinhasGridView->setFooterVisible(true);
                abrirFicheiros();
                FibDataSet* m = Tabelas->Master;
                // The id returned is kept in m_desligar together with the data set, so that the
                // destructor can remove exactly this handler.
                const auto id = m->onFieldChange.add([this](kv::Field& f) {
                    // The classification's box shows the text of the code chosen.
                    if (CategoriaPopupEdit &&
                        f.name().compare(QLatin1String("CB_RUBRICA"), Qt::CaseInsensitive) == 0)
                        CategoriaPopupEdit->Show();
                    // Only changes made by the user go further; those that come from loading,
                    // moving to another document, saving or the form's own reactions stop here.
                    // The classification box is refreshed before this test, so it follows the
                    // latter too.
                    if (m_reagindo || !Documento || Documento->IsWorking() || _SkipDocActive ||
                        _SaveDocActive)
                        return;
                    const QString c = f.name().toUpper();
                    // The reactions are queued, not called, so that they run after the field
                    // change has finished and not nested inside it. Having this window as their
                    // context, they are dropped if it is destroyed before they run.
                    if (c == QLatin1String("ENTIDADE_ID"))
                        QMetaObject::invokeMethod(
                            this, [this] { EntidadeChanged(); }, Qt::QueuedConnection);
                    else if (c == QLatin1String("MOEDA_ID"))
                        QMetaObject::invokeMethod(
                            this, [this] { MoedaChanged(); }, Qt::QueuedConnection);
                    else if (c == QLatin1String("DATA"))
                        QMetaObject::invokeMethod(
                            this, [this] { DataAlterada(); }, Qt::QueuedConnection);
                });
                m_desligar << [m, id] { m->onFieldChange.remove(id); };
            } catch (const std::exception& e) {
                ReportActionError(e);
                ok = false;
                // Opened again from the start next time.
                FilesOpened = false;
            }
        }
        if (!ok) {
            close();
            return false;
        }
    } else if (!isVisible()) {
        // Types made usable since the window was last shown.
        Tabelas->TiposDoc->close();
        Tabelas->TiposDoc->open();
    }
    // No settlement type the user may issue on this side: nothing to do here.
    if (Tabelas->TiposDoc->isEmpty()) {
        const QString liquidacoes =
            ModoClientes ? QStringLiteral("recebimentos") : QStringLiteral("pagamentos");
        AvisarSemTiposDoc(liquidacoes, liquidacoes);
        close();
        return false;
    }
    if (TrocarUtilizador()) {
        PreencherFormularios(liquidacoes_int::kTipoRelatorioLiquidacoes);
    }
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

// Stores the last document type and the font of the lines for the user given, in the section named
// by HelpContext. A negative id stands for no user and nothing is written.
void TLiquidacoesForm::GuardarDefinicoes(int userId) {
    if (userId < 0) return;
    const QString ficheiro = DataModule().GetUserIniFile(userId);
    const QString seccao = QString::number(HelpContext);
    {
        // The inner block ends this ini object before SaveFontToIni works on the same file; with
        // both open at once, the later write could undo the earlier one.
        kv::TMyIniFile ini(ficheiro);
        if (Documento) ini.WriteString(seccao, QStringLiteral("TipoDoc"), Documento->TipoDoc());
        ini.UpdateFile();
    }
    kv::SaveFontToIni(ficheiro, seccao, LinhasGridView->font(), LinhasGridView->textColor());
}

// Starts from the window's own font and an unset colour, so that a user with nothing saved gets
// the defaults and not the look left by the previous user.
void TLiquidacoesForm::CarregarDefinicoes(int userId) {
    QFont f = font();
    QColor cor; // none saved: the palette's
    kv::LoadFontFromIni(DataModule().GetUserIniFile(userId), QString::number(HelpContext), f, &cor);
    LinhasGridView->setFont(f);
    LinhasGridView->setTextColor(cor);
}

// ---------------------------------------------------------------- states

bool TLiquidacoesForm::PodeLiquidar() const {
    // All three are needed to change a settlement: the tables, a header record in edit, and the
    // calculation, which does not exist until novoCalculo has run.
    return Tabelas && Tabelas->Master->isEditing() && m_calc;
}

// Replaces the calculation with a new one that takes its rate, provisional flag and discount from
// the header record. The lines of the old one are gone afterwards, so call this before loading
// lines, as SkipDoc does.
void TLiquidacoesForm::novoCalculo() {
    FibDataSet* m = Tabelas->Master;
    QString moeda = m->value(QStringLiteral("MOEDA_ID")).toString().trimmed();
    // A record without a currency takes the one the document gives.
    if (moeda.isEmpty()) moeda = Documento->Moeda();
    TMyDM& dm = DataModule();
    // The first argument is true on the suppliers' side. The function passed in looks up a
    // currency's rate on a date and answers 1 when there is none; it holds a reference to the data
    // module, which therefore has to outlive the calculation.
    m_calc = std::make_unique<TCalculoLiquidacao>(
        !ModoClientes, Documento->Doc_TDecimais(), moeda,
        [&dm](const QString& moedaX, const QDate& d) { return dm.GetCambio(moedaX, d).value_or(1.0); });
    const double cambio = m->value(QStringLiteral("CAMBIO")).toDouble();
    // An empty or zero rate becomes 1, so that amounts convert one to one and are not wiped out or
    // divided by zero; a stored 1.25 is kept as it is.
    m_calc->Cabecalho.cambio = cambio == 0 ? 1 : cambio;
    m_calc->Cabecalho.provisorio = m->value(QStringLiteral("PROVISORIO")).toBool();
    m_calc->Cabecalho.desconto = m->value(QStringLiteral("DESCONTO")).toDouble();
}

// Puts an empty document on screen. An edit under way on the header is cancelled, so whatever has
// to be kept must be saved before the call.
void TLiquidacoesForm::InicializarNovoDocumento(bool ALimparLinhas) {
    if (!Documento || !Tabelas) return;
    try {
        // A stored settlement shown before leaves the methods table read-only, and the table's own
        // handlers would then refuse any change.
        kbmMemMetodos->setReadOnly(false);
        FibDataSet* m = Tabelas->Master;
        if (m->isEditing()) m->cancel();
        Documento->BeginWorking();
        // Ends the working state on every way out of the block, the early return and an exception
        // included. Left on, it would make the field and method handlers ignore what the user
        // types.
        struct Fim {
            TDocumento* d;
            ~Fim() { d->EndWorking(); }
        } fim{Documento};
        if (!Documento->NovoDocumento(ALimparLinhas)) {
            kv::ReportError(QStringLiteral("Ocorreu um erro ao inicializar um novo documento."));
            return;
        }
    } catch (const std::exception&) {
    }
    // The former document's entity is forgotten before EntidadeChanged runs, so that it is not
    // mistaken for the entity of the new one.
    m_ultimaEntidade = QVariant();
    Documento->SetEntidade(QVariant());
    EnableDoc(-1);
    EntidadeChanged();
    // Comes after the steps above because their changes to the document are not the user's.
    Documento->SetIsModified(false);
    ActualizarCabecalho();
}

// Shows the document the header record now stands on. A locked one is shown as it was stored, with
// its own lines; an open one is put into edit and gets the entity's pending items instead.
void TLiquidacoesForm::SkipDoc() {
    if (!Documento || !Tabelas) return;
    FibDataSet* m = Tabelas->Master;
    {
        // Holds the controls still while the record and the tables change; they are released at
        // the end of the block, before the buttons are updated.
        kv::ControlsDisabled parado(*m);
        MostrarNomes();
        if (m->isEmpty()) {
            EnableDoc(-1);
            return;
        }
        const int estado = m->value(QStringLiteral("ESTADO")).toInt();
        const int numero = m->value(QStringLiteral("NUMERO")).toInt(),
                  ano = m->value(QStringLiteral("ANO")).toInt();
        const QString tipo = m->value(QStringLiteral("TIPO_DOC")).toString(),
                      serie = m->value(QStringLiteral("SERIE")).toString();
        Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
        m_ultimaEntidade = m->value(QStringLiteral("ENTIDADE_ID"));
        if (Documento->IsDocEstadoLocked()) {
            // A new calculation has no lines, so it is made before the loads and not after them.
            novoCalculo();
            LoadLinhasLiquidacao(numero, tipo, ano, serie);
            LoadMetodos(numero, tipo, ano, serie);
            // Comes after the loads because it makes the methods table read-only in states 1 and
            // 2, and rows are still being added until then.
            EnableDoc(estado);
        } else {
            // Left open: the entity's items as they stand now.
            EnableDoc(0);
            SaveAno = ano;
            // The rest of this branch relies on the edit state: LimparTotais writes its zeros to
            // the header only when the record is in edit, and PodeLiquidar refuses every change
            // without it.
            m->edit();
            novoCalculo();
            LoadDocumentosPendentes(m->value(QStringLiteral("ENTIDADE_ID")));
            LoadMetodos(numero, tipo, ano, serie);
            LimparTotais();
        }
    }
    UpdateBotoesLancamento();
    // Opening and filling the record is not a change by the user, so the mark is cleared once
    // everything is loaded.
    Documento->SetIsModified(false);
    ActualizarCabecalho();
}

// Fits the controls to the state: -1 is a document not stored yet or no record at all, 0 is one
// left open, and 1 and 2 are stored and closed to changes. For any other number only DocEditavel
// and the state's name are applied. UpdateBotoesLancamento has to run afterwards to switch on the
// commands that this method only switches off.
void TLiquidacoesForm::EnableDoc(int AEstado) {
    DocEditavel(AEstado);
    lblEstado->setText(TDocumento::EstadoDocumentoNome(AEstado));
    if (AEstado < -1 || AEstado > 2) return;
    const bool guardado = AEstado == 1 || AEstado == 2;
    // Off for every state here; UpdateBotoesLancamento turns it on again where a conversion is
    // possible.
    ConverterDefinitivoBtn->setEnabled(false);
    SaveButton->setEnabled(!guardado);
    CloseButton->setEnabled(!guardado);
    PreviewButton->setEnabled(AEstado != -1);
    if (AEstado == -1)
        for (QAction* a : {btnSaveToCC, btnSaveToBancos, btnSaveToObras}) a->setEnabled(false);
    for (QAction* a : {SeleccionarLinhaBtn, SeleccionarTodasBtn, LiquidacaoParcialBtn,
                       LiquidacaoAdiantamentoBtn, LiquidacaoAutomaticaBtn})
        a->setEnabled(!guardado);
    // The two columns take turns: a stored settlement shows what was posted, an open one shows
    // when its items fall due.
    LinhasGridView->setColumnVisible(QStringLiteral("CC_OK"), guardado);
    LinhasGridView->setColumnVisible(QStringLiteral("DATA_VENCIMENTO"), !guardado);
    // The flag on the table stops the commands and any edit started by code, and the one on the
    // grid stops typing in the cells.
    kbmMemMetodos->setReadOnly(guardado);
    MetodosGrid->setReadOnly(guardado);
    // A stored settlement's methods are not changed: its bar offers no command on them.
    MetodosActions->updateStates();
    using K = kv::ui::TDataSetActions;
    QList<QAction*> comandos;
    for (K::Kind k : {K::Insert, K::Post, K::Edit, K::Cancel, K::Delete}) {
        MetodosActions->action(k)->setVisible(!guardado);
        comandos << MetodosActions->action(k);
    }
    // A tool button does not follow its action's visibility.
    for (QToolButton* b : MetodosGrid->parentWidget()->findChildren<QToolButton*>())
        if (comandos.contains(b->defaultAction())) b->setVisible(!guardado);
    deData->setEnabled(!guardado);
    EntidadeField->setEnabled(!guardado);
    // The casts give the list a single element type, since the controls are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(MoedaDBLkCombo), static_cast<QWidget*>(ContaBancariaDBLkCombo),
                       static_cast<QWidget*>(CategoriaHolder), static_cast<QWidget*>(seDESCONTO),
                       static_cast<QWidget*>(ceTOTAL_DESCONTO), static_cast<QWidget*>(meObs)})
        w->setEnabled(!guardado);
    if (AEstado == -1) ckbPROVISORIO->setEnabled(true);
    if (guardado) ckbPROVISORIO->setEnabled(false);
    SetAnexosNotasActive(AEstado != -1);
    UpdateColunaProvisorio();
}

// Shows or hides the pages for notes and attachments and switches their links to the header, so
// that nothing is read for a document that cannot have any.
void TLiquidacoesForm::SetAnexosNotasActive(bool AActive) {
    if (!Tabelas || !NotasGrid) return;
    if (!AActive) {
        // The user is moved to the lines before the page in view is hidden.
        if (pcMain->currentWidget() == tsAnotacoes || pcMain->currentWidget() == tsAnexos)
            pcMain->setCurrentWidget(tsMain_Linhas);
        Tabelas->LigacaoNotas->SetActive(false);
        Tabelas->LigacaoAnexos->SetActive(false);
    } else {
        // Only the page in view is linked now; the other waits until its tab is chosen.
        if (pcMain->currentWidget() == tsAnotacoes) Tabelas->LigacaoNotas->SetActive(true);
        if (pcMain->currentWidget() == tsAnexos) Tabelas->LigacaoAnexos->SetActive(true);
    }
    pcMain->setTabVisible(pcMain->indexOf(tsAnotacoes), AActive);
    pcMain->setTabVisible(pcMain->indexOf(tsAnexos), AActive);
    // The tab change handler reads this enabled state to decide whether it may switch a link on,
    // so it has to agree with the visibility of the pages.
    NotasGrid->setEnabled(AActive);
    AnexosGrid->setEnabled(AActive);
}

// Switches the posting and conversion commands by the flags of the header record. It reads the
// state of PreviewButton, which EnableDoc sets, so it must run after that method.
void TLiquidacoesForm::UpdateBotoesLancamento() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->active()) return;
    const bool ver = PreviewButton->isEnabled() && !m->isEmpty();
    // Each posting is offered only until its flag is set in the header. The works command has no
    // such flag and depends on the document alone.
    btnSaveToCC->setEnabled(ver && !m->value(QStringLiteral("CC_OK")).toBool());
    btnSaveToBancos->setEnabled(ver && !m->value(QStringLiteral("CB_OK")).toBool());
    btnSaveToObras->setEnabled(ver);
    // Offered only for a provisional settlement in state 1; one still open, in state 0, or in
    // state 2 does not get it.
    ConverterDefinitivoBtn->setEnabled(!m->isEmpty() && m->value(QStringLiteral("PROVISORIO")).toBool() &&
                                       m->value(QStringLiteral("ESTADO")).toInt() == 1);
}

// Empties the lines, the methods and the calculation, and sets the totals to zero if the header is
// in edit. It can be called before the methods table or the calculation exist, as each is tested
// first.
void TLiquidacoesForm::LimparLinhasMetodos() {
    if (!Documento) return;
    Documento->LimparTblMemDocLinhas();
    if (kbmMemMetodos && kbmMemMetodos->active()) {
        // The read-only flag is lifted for the clearing and then put back as found, so a stored
        // settlement does not become open to changes through this call.
        const bool leitura = kbmMemMetodos->readOnly();
        kbmMemMetodos->setReadOnly(false);
        kbmMemMetodos->close();
        kbmMemMetodos->open();
        kbmMemMetodos->setReadOnly(leitura);
    }
    if (m_calc) {
        m_calc->Linhas.clear();
        // The discount and the provisional flag go back to their defaults, but the rate is carried
        // over, so that amounts added next are still converted with it.
        const double cambio = m_calc->Cabecalho.cambio;
        m_calc->Cabecalho = TCabecalhoLiquidacao{};
        m_calc->Cabecalho.cambio = cambio;
    }
    LimparTotais();
}

// Sets the header's eight totals to zero, in the document's currency and in the base one, and
// shows them. Without a record in edit it does nothing, so the totals of a stored settlement
// cannot be lost here.
void TLiquidacoesForm::LimparTotais() {
    FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->isEditing()) return;
    // Keeps m_reagindo on until the method returns, so that neither the writes to the header nor
    // the boxes filled by mostrarValores are taken for the user's input.
    liquidacoes_int::Reagindo r(m_reagindo);
    for (const char* f : {"TOTAL", "TOTAL_BASE", "IMPOSTO", "IMPOSTO_BASE", "ILIQUIDO", "ILIQUIDO_BASE",
                          "TOTAL_DESCONTO", "TOTAL_DESCONTO_BASE"})
        m->setValue(QString::fromLatin1(f), 0.0);
    mostrarValores();
}

// ---------------------------------------------------------------- closing

// ---------------------------------------------------------------- the two windows

TLiquidacoesCliForm::TLiquidacoesCliForm(TMyDM& dm, QWidget* parent) : TLiquidacoesForm(dm, parent, true) {
    // The true passed to the base makes this the customers' side. The class has a name of its own
    // because the two windows are registered, and found again, separately.
    setObjectName(QStringLiteral("TLiquidacoesCliForm"));
}

// The same editor on the suppliers' side, chosen by passing false.
TLiquidacoesForForm::TLiquidacoesForForm(TMyDM& dm, QWidget* parent) : TLiquidacoesForm(dm, parent, false) {
    setObjectName(QStringLiteral("TLiquidacoesForForm"));
}

TLiquidacoesCliForm* EnsureLiquidacoesCliForm() {
    // The name must be the one used in RegisterLiquidacoes. The cast gives null if the window
    // found under it is of another class, so callers should test the result.
    return qobject_cast<TLiquidacoesCliForm*>(
        EnsureRegisteredWindow(QStringLiteral("CreateLiquidacoesCliForm")));
}

TLiquidacoesForForm* EnsureLiquidacoesForForm() {
    return qobject_cast<TLiquidacoesForForm*>(
        EnsureRegisteredWindow(QStringLiteral("CreateLiquidacoesForForm")));
}

// Both windows edit the same document kind, tdLiquidacoes, and the last argument tells the
// registry which side each one serves. It has to run before either of the Ensure functions above,
// which look the windows up by these names.
void RegisterLiquidacoes() {
    RegisterDocEditorWindow<TLiquidacoesCliForm>(QStringLiteral("CreateLiquidacoesCliForm"), tdLiquidacoes,
                                                 TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TLiquidacoesForForm>(QStringLiteral("CreateLiquidacoesForForm"), tdLiquidacoes,
                                                 TDocEditorRegistry::Suppliers);
}
