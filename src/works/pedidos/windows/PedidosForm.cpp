/*
 * Builds the window for one request and runs it over a TRegistoPedido, which holds the data and
 * the rules. Bound controls write to the record through the binder, while entity, works and
 * attachments go through methods of m_dados; the request's dataset events come back to
 * mostrarPedido, which shows the result. ExecuteNew and ExecuteEdit both pass through correr,
 * which opens, shows, saves or drops, commits or rolls back, and closes. A single window is kept
 * in g_form and used again, so CreatePedidosForm must be called before PedidosForm().
 */
#include "works/pedidos/windows/PedidosForm.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Contactos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/RibbonBar.h"
#include "works/WorksSql.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/pedidos/engine/RegistoPedido.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;

namespace pedidos_form_int {

struct TListaPedido {
    const char* lista;
    const char* tabela;
    const char* sql;
};
// The first column must match the list names given to lookup() in the constructor, and the last
// the names of the works statements. A new look-up field needs a row here and a lookup() call
// there.
const TListaPedido kListas[] = {
    {"PED_FORMAS", "TAB_FORMAS_CONTACTO", "Pedidos.ListaFormas"},
    {"PED_DEPARTAMENTOS", "TAB_DEPARTAMENTOS", "Pedidos.ListaDepartamentos"},
    {"PED_PRIORIDADES", "TAB_PRIORIDADES", "Pedidos.ListaPrioridades"},
    {"PED_TIPOS", "TAB_PEDIDOS_TIPOS", "Pedidos.ListaTipos"},
    {"PED_ESTADOS", "TAB_PEDIDOS_ESTADOS", "Pedidos.ListaEstados"},
};

// A QPointer turns null when the window is deleted, so the next CreatePedidosForm makes a new one
// and does not return a dead pointer.
QPointer<TPedidosForm> g_form;

// Enter and F4 in a box, consumed.
class TeclasFilter : public QObject {
public:
    TeclasFilter(QObject* parent, std::function<void()> enter, std::function<void()> f4)
        : QObject(parent), m_enter(std::move(enter)), m_f4(std::move(f4)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Qt has two codes here: Key_Return for the main key and Key_Enter for the one on the
            // keypad.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_enter();
                // Returning true ends the event here, so Enter only confirms the entity's key and
                // does not travel on from the box to the window.
                return true;
            }
            if (k == Qt::Key_F4) {
                m_f4();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_enter, m_f4;
};

// Indexed by the position in cbTipoEntidade, so the order must stay customers, suppliers,
// contacts.
const char* const kTabelasEntidade[] = {"CLIENTES", "FORNECEDORES", "CONTACTOS"};

} // namespace pedidos_form_int

using namespace pedidos_form_int;

TPedidosForm::TPedidosForm(TMyDM& dm, QWidget* parent)
    : TContentFormBaseEmptyForm(dm, parent), m_dados(std::make_unique<TRegistoPedido>(dm)) {
    setObjectName(QStringLiteral("TPedidosForm"));
    setWindowTitle(QStringLiteral("Registo de Pedido"));
    // The look-up lists are shared through dm. One defined earlier is left as it is, and they must
    // exist before the look-up fields are built further down.
    TTableLookups& listas = TTableLookups::Of(dm);
    for (const TListaPedido& l : kListas)
        if (!listas.IsDefined(QString::fromLatin1(l.lista)))
            listas.Define(QString::fromLatin1(l.lista), QString::fromLatin1(l.tabela), WorksSql(l.sql),
                          QStringLiteral("ID"), QStringLiteral("TEXTO"));

    FibDataSet& p = m_dados->Pedido();
    ui::TDataBinder& b = *Binder();
    b.setDataSet(&p);
    alPrincipal->setDataSet(&p);
    alEdicao->setDataSet(&m_dados->Anexos());
    // Text still sitting in a control is written to the record before a toolbar action runs;
    // otherwise a save from the bar could miss the last thing typed.
    alPrincipal->beforeAction = alEdicao->beforeAction = [this] { Binder()->flush(); };
    barEdicao->show();
    // The handlers can be added before the widgets they use are made, because the request is not
    // opened until correr runs. The post is among the events because a new request gets its key,
    // shown in lblPK, at the save.
    for (DataSet::Handler* h : {&p.afterScroll, &p.afterPost, &p.afterCancel, &p.afterInsert})
        h->add([this](DataSet&) { mostrarPedido(); });

    // The opener abrir is copied into openTable, since the button can be pressed long after this
    // function has returned.
    auto lookup = [&](const char* campo, const char* lista, void (*abrir)(DataSet*)) {
        TLookupField::Options o;
        o.listName = QString::fromLatin1(lista);
        o.openTable = [abrir] { abrir(nullptr); };
        return new TLookupField(b, QString::fromLatin1(campo), o);
    };

    // Origin.
    auto* origem = new QGroupBox(QStringLiteral(" Origem "));
    auto* fo = new QGridLayout(origem);
    lblPK = new QLabel;
    lblPK->setObjectName(QStringLiteral("lblPK"));
    QFont grande = lblPK->font();
    grande.setPointSize(grande.pointSize() + 8);
    grande.setBold(true);
    lblPK->setFont(grande);
    fo->addWidget(new QLabel(QStringLiteral("Data:")), 0, 0);
    fo->addWidget(b.bind(new QDateEdit, QStringLiteral("DATA")), 0, 1);
    fo->addWidget(new QLabel(QStringLiteral("Hora:")), 0, 2);
    fo->addWidget(b.bind(new QLineEdit, QStringLiteral("HORA")), 0, 3);
    fo->addWidget(new QLabel(QStringLiteral("Forma:")), 1, 0);
    lkForma = lookup("FORMA_ID", "PED_FORMAS", &AbrirTabelaFormasContacto);
    fo->addWidget(lkForma, 1, 1, 1, 3);
    fo->addWidget(new QLabel(QString::fromUtf8("Referência:")), 2, 0);
    fo->addWidget(b.bind(new QLineEdit, QStringLiteral("REFERENCIA")), 2, 1, 1, 3);
    fo->addWidget(b.bind(new QCheckBox(QStringLiteral("Privado?")), QStringLiteral("PRIVADO")), 3, 1);
    fo->addWidget(b.bind(new QCheckBox(QString::fromUtf8("Concluído?")), QStringLiteral("CONCLUIDO")), 3, 2);
    fo->addWidget(lblPK, 0, 4, 4, 1, Qt::AlignCenter);

    // Works: its box moves the works list; the request takes the works reached.
    ObraBox = new TObraKeyBox(dm);
    ObraBox->setTitle(QStringLiteral(" Obra "));
    ObraBox->setLista(&m_dados->Obras());
    // While the request is not being edited the box must not move to other works.
    ObraBox->podeMudar = [this] { return m_dados->Pedido().isEditing(); };
    lblNomeObra = new QLabel(QStringLiteral("Nome da Obra"));
    lblNomeObra->setObjectName(QStringLiteral("lblNomeObra"));
    // The works list already stands on the new works. Its ID goes through DefinirObraTexto as
    // text, so works picked here pass the same check as a typed number, and an empty answer leaves
    // the label alone.
    connect(ObraBox, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] {
            const QString nome =
                m_dados->DefinirObraTexto(m_dados->Obras().value(QStringLiteral("ID")).toString());
            if (!nome.isEmpty()) lblNomeObra->setText(nome);
        });
    });

    // Entity: kind, key (Enter), name.
    auto* entidade = new QGroupBox(QStringLiteral(" Entidade "));
    auto* fe = new QHBoxLayout(entidade);
    cbTipoEntidade = new QComboBox;
    cbTipoEntidade->setObjectName(QStringLiteral("cbTipoEntidade"));
    // The order is that of TTipoEntidade, because the current index is cast to it: "Fornecedores"
    // is 1, which is Fornecedor.
    cbTipoEntidade->addItems(
        {QStringLiteral("Clientes"), QStringLiteral("Fornecedores"), QStringLiteral("Contactos")});
    edEntidade = new QLineEdit;
    edEntidade->setObjectName(QStringLiteral("edEntidade"));
    // The filter is a child of the box it watches, so both go together.
    edEntidade->installEventFilter(new TeclasFilter(
        edEntidade, [this] { entidadeEscrita(); }, [this] { pesquisarEntidade(); }));
    // First, previous, next, last of the kind's list.
    QToolButton* moves[4];
    const char* const setas[] = {"|<", "<", ">", ">|"};
    // The position is also the code given to MoverEntidade: ">" is the third button, i = 2, which
    // means next. The handler captures i by value, as the loop has ended when a button is clicked.
    for (int i = 0; i < 4; ++i) {
        moves[i] = new QToolButton;
        moves[i]->setText(QString::fromLatin1(setas[i]));
        moves[i]->setObjectName(QStringLiteral("btEntidade%1").arg(i));
        connect(moves[i], &QToolButton::clicked, this, [this, i] {
            DataModule().Guard([&] {
                const auto tipo = static_cast<TTipoEntidade>(cbTipoEntidade->currentIndex());
                const QString nome = m_dados->MoverEntidade(tipo, i);
                // Outside editing the move was refused, so the box and the label keep what they
                // show.
                if (nome.isEmpty() && !m_dados->Pedido().isEditing()) return;
                edEntidade->setText(m_dados->ChaveEntidade(tipo));
                lblNomeEntidade->setText(nome);
            });
        });
    }
    auto* btPesquisa = new QToolButton;
    btPesquisa->setObjectName(QStringLiteral("btEntidadePesquisa"));
    btPesquisa->setText(QString::fromUtf8("…"));
    connect(btPesquisa, &QToolButton::clicked, this, &TPedidosForm::pesquisarEntidade);
    auto* btFicha = new QToolButton;
    btFicha->setObjectName(QStringLiteral("btEntidadeFicha"));
    btFicha->setText(QStringLiteral("Abrir Ficha"));
    connect(btFicha, &QToolButton::clicked, this, &TPedidosForm::abrirFichaEntidade);
    lblNomeEntidade = new QLabel(QStringLiteral("Nome da Entidade"));
    lblNomeEntidade->setObjectName(QStringLiteral("lblNomeEntidade"));
    fe->addWidget(cbTipoEntidade);
    fe->addWidget(edEntidade);
    for (QToolButton* b2 : moves) fe->addWidget(b2);
    fe->addWidget(btPesquisa);
    fe->addWidget(btFicha);
    fe->addWidget(lblNomeEntidade, 1);

    auto* conteudo = new QGroupBox(QString::fromUtf8(" Conteúdo "));
    auto* fc = new QFormLayout(conteudo);
    fc->addRow(QStringLiteral("Assunto:"), b.bind(new QLineEdit, QStringLiteral("ASSUNTO")));
    fc->addRow(QStringLiteral("Mensagem:"), b.bind(new QPlainTextEdit, QStringLiteral("MENSAGEM")));

    auto* paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("Paginas"));
    auto* classif = new QWidget;
    auto* fcl = new QFormLayout(classif);
    lkDepartamento = lookup("DEPARTAMENTO_ID", "PED_DEPARTAMENTOS", &AbrirTabelaDepartamentos);
    lkPrioridade = lookup("PRIORIDADE_ID", "PED_PRIORIDADES", &AbrirTabelaPrioridades);
    lkTipo = lookup("TIPO_ID", "PED_TIPOS", &AbrirTabelaPedidosTipos);
    lkEstado = lookup("ESTADO_ID", "PED_ESTADOS", &AbrirTabelaPedidosEstados);
    fcl->addRow(QStringLiteral("Departamento:"), lkDepartamento);
    fcl->addRow(QStringLiteral("Prioridade:"), lkPrioridade);
    fcl->addRow(QStringLiteral("Tipo de Pedido:"), lkTipo);
    fcl->addRow(QStringLiteral("Estado:"), lkEstado);
    paginas->addTab(classif, QString::fromUtf8("Classificação"));
    auto* utilizador = new QWidget;
    auto* fu = new QGridLayout(utilizador);
    // The order fixes the place in the grid and the last letter the control, so a new name has to
    // follow the same pattern.
    const QStringList campos = {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C",
                                "USER1D", "USER2D", "USER3D", "USER1N", "USER2N", "USER3N"};
    for (int i = 0; i < campos.size(); ++i) {
        const QString& c = campos[i];
        // mid(4) drops "USER": USER1C gives the title "User1C".
        auto* g = new QGroupBox(QStringLiteral(" User%1 ").arg(c.mid(4)));
        auto* gl = new QVBoxLayout(g);
        // Names ending in D hold dates and get a date box; texts (C) and numbers (N) share the
        // plain line.
        if (c.endsWith(QLatin1Char('D')))
            gl->addWidget(b.bind(new QDateEdit, c));
        else
            gl->addWidget(b.bind(new QLineEdit, c));
        // Six to a column, filled downwards: USER2D is i = 7, so row 7 % 6 = 1 and column 7 / 6 =
        // 1.
        fu->addWidget(g, i % 6, i / 6);
    }
    paginas->addTab(utilizador, QStringLiteral("Campos do Utilizador"));
    GrelhaAnexos = new ui::TDBGrid;
    GrelhaAnexos->setObjectName(QStringLiteral("GrelhaAnexos"));
    connect(GrelhaAnexos, &ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int botao) {
        // Only the buttons of the FICHEIRO column act on the file; botao is passed on unchanged,
        // so the view's button order must agree with the codes of AccaoFicheiro.
        if (field == QLatin1String("FICHEIRO")) DataModule().Guard([&] { m_dados->AccaoFicheiro(botao); });
    });
    paginas->addTab(GrelhaAnexos, QStringLiteral("Anexos"));

    auto* topo = new QHBoxLayout;
    topo->addWidget(origem, 1);
    auto* direita = new QVBoxLayout;
    auto* obra = new QWidget;
    auto* ol = new QHBoxLayout(obra);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(ObraBox, 1);
    // The box shows the works' name itself; the label keeps it for the window's readers.
    ol->addWidget(lblNomeObra);
    lblNomeObra->hide();
    direita->addWidget(obra);
    direita->addWidget(entidade);
    topo->addLayout(direita, 1);
    // Inserted at 0, 1 and 2, so these parts stand above whatever the base form has already put in
    // the body. The pages alone get a stretch and take the spare height.
    BodyLayout()->insertLayout(0, topo);
    BodyLayout()->insertWidget(1, conteudo);
    BodyLayout()->insertWidget(2, paginas, 1);
    resize(1100, 720);
}

TPedidosForm::~TPedidosForm() {
    // Closing cancels an edit left open, and afterCancel runs mostrarPedido. It is done here
    // because the labels and boxes that method uses still exist.
    CloseFiles();
}

void TPedidosForm::CloseFiles() {
    if (m_dados) m_dados->Fechar();
}

// Shows what the binder does not cover: key, works, entity and the attachments grid. It can be
// called by a dataset event at any time, so it accepts a closed or empty request and then shows an
// empty key.
void TPedidosForm::mostrarPedido() {
    FibDataSet& p = m_dados->Pedido();
    lblPK->setText(p.active() && !p.isEmpty() ? p.value(QStringLiteral("PK")).toString() : QString());
    const QString obra = m_dados->NomeObra();
    if (!obra.isEmpty()) lblNomeObra->setText(obra);
    ObraBox->Actualizar();
    // A request without an entity keeps what the box showed.
    const int tipo = m_dados->TipoEntidade();
    // The kind serves as index for both the combo box and colunas: a request with only
    // FORNECEDOR_PK filled gives 1, so "Fornecedores" is selected and that column's key is shown.
    // The value -1 must not get past this test.
    if (tipo >= 0) {
        cbTipoEntidade->setCurrentIndex(tipo);
        static const char* const colunas[] = {"CLIENTE_PK", "FORNECEDOR_PK", "CONTACTO_PK"};
        edEntidade->setText(p.value(QString::fromLatin1(colunas[tipo])).toString());
        lblNomeEntidade->setText(m_dados->NomeEntidade());
    }
    Binder()->refresh();
    // The view is assigned on the first showing only; the window is used again for later requests
    // with the same dataset.
    if (GrelhaAnexos->dataSet() != &m_dados->Anexos())
        ui::AssignView(*GrelhaAnexos, GridViewRepositoryAnexosBTV(), &m_dados->Anexos());
}

void TPedidosForm::entidadeEscrita() {
    definirEntidade(edEntidade->text());
}

// Both a typed key and a picked one end here, and the kind is the one selected in the combo box at
// that moment.
void TPedidosForm::definirEntidade(const QString& pk) {
    DataModule().Guard([&] {
        if (!m_dados->Pedido().isEditing()) return;
        const QString nome =
            m_dados->DefinirEntidade(static_cast<TTipoEntidade>(cbTipoEntidade->currentIndex()), pk);
        lblNomeEntidade->setText(nome);
        // A refused key is wiped from the box, so it is not taken for the request's entity.
        edEntidade->setText(nome.isEmpty() ? QString() : pk.trimmed());
    });
}

// The kind's picker, while the request is being inserted or edited.
void TPedidosForm::pesquisarEntidade() {
    if (!m_dados->Pedido().isEditing()) return;
    // Stays -1 until a picker reports a row; the last test wants both a row and a key before
    // anything is written.
    qint64 linha = -1;
    QString pk;
    switch (cbTipoEntidade->currentIndex()) {
    case 0:
        if (!EnsureCliSearchForm(DataModule()).Execute(pk, linha, true)) return;
        break;
    case 1: {
        QVariant id;
        if (!EnsureForSearchForm(DataModule()).Execute(id, linha, true)) return;
        // The supplier picker answers an id while the request stores a PK, so the id is translated
        // first. An id without a supplier gives empty text, which the last test drops.
        pk = m_dados->PkDoFornecedor(id);
        break;
    }
    default: {
        QVariant chave;
        if (!EnsureContactosSearchForm(DataModule()).Execute(chave, linha, true)) return;
        pk = chave.toString();
        break;
    }
    }
    if (linha >= 0 && !pk.isEmpty()) definirEntidade(pk);
}

void TPedidosForm::abrirFichaEntidade() {
    // Reads the box and not the record, so the entity shown can be opened even when the request is
    // not being edited.
    const QString pk = edEntidade->text().trimmed();
    if (pk.isEmpty()) return;
    OpenRecord(QString::fromLatin1(kTabelasEntidade[cbTipoEntidade->currentIndex()]), pk, true);
}

// Runs one request from opening to closing, with `abrir` as the only difference between new and
// existing. True means that the request was confirmed and the work committed. Every other way out
// rolls back, and the datasets are closed on each path.
bool TPedidosForm::correr(const std::function<bool()>& abrir) {
    bool ok = false;
    try {
        if (!abrir()) {
            RollbackWork();
            CloseFiles();
            return false;
        }
        mostrarPedido();
        ok = ShowModal() == QDialog::Accepted;
        // Takes in the text of a control that was still being typed in when the window closed;
        // Confirmar would otherwise post the record without it. After a cancel it does no harm, as
        // Desistir then drops the change.
        Binder()->flush();
        // OK saves what is still being typed.
        if (ok)
            ok = m_dados->Confirmar();
        else
            m_dados->Desistir();
        // Tested a second time because Confirmar may have turned it to false: OK pressed but the
        // save refused ends in a rollback, and the caller gets false.
        if (ok)
            CommitWork();
        else
            RollbackWork();
    } catch (...) {
        // The work is undone and the datasets closed before the exception goes on to the caller,
        // so the window, which stays in g_form, is ready for another request.
        RollbackWork();
        CloseFiles();
        throw;
    }
    CloseFiles();
    return ok;
}

bool TPedidosForm::ExecuteNew() {
    return correr([this] { return m_dados->Novo(); });
}

bool TPedidosForm::ExecuteEdit(const QString& pk) {
    return correr([this, pk] { return m_dados->Editar(pk); });
}

bool CreatePedidosForm(TMyDM& dm) {
    // An existing window is returned as it is, so dm is used only by the call that builds it.
    // Closing the window does not clear g_form; only its deletion does.
    if (!g_form) g_form = new TPedidosForm(dm);
    return g_form != nullptr;
}

// Null until CreatePedidosForm has made the window, and again after the window is deleted, so
// callers create it first and use it at once.
TPedidosForm* PedidosForm() {
    return g_form;
}
