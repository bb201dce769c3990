/*
 * Puts a window around the query builder: the user picks tables, links and fields, or types SQL,
 * and sees the rows in a grid. The widgets write straight into the builder's design, and the
 * refresh methods redraw them from it, with m_syncing set so that the redrawing is not taken for
 * user input. Before a statement is used, commonStep() carries the text from the editor to the
 * builder and back. The builder owns the result, so the grid is detached before the result is
 * closed or the builder dropped. The builder exists only from prepare() until the company closes,
 * which is why the slots test for it.
 */
#include "core/sqltools/windows/QueryBuilderDlg.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "core/sqltools/windows/SqlEditor.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kv {

namespace {

// Column positions in the three tables. Their order has to match the header labels set in the
// constructor; the last name of each list is the number of columns.
enum FieldColumn { FcTabela, FcCampo, FcTitulo, FcVisivel, FcOrdenacao, FcOrdem, FcFuncao, FcCount };
enum JoinColumn { JcTabela1, JcCampo1, JcTipo, JcTabela2, JcCampo2, JcCount };
enum FilterColumn { FiCampo, FiOperador, FiValor, FiCount };

struct OperatorCaption {
    FilterOperator op;
    const char* caption;
};
// A position in this list is also the position in the operator box, but the operator itself
// travels as the item's data, so the entries can be reordered freely. The first entry is the one
// preselected for an operator that is not listed.
const OperatorCaption kOperators[] = {
    {FilterOperator::Equal, "igual a"},         {FilterOperator::NotEqual, "diferente de"},
    {FilterOperator::Less, "menor que"},        {FilterOperator::LessEqual, "menor ou igual a"},
    {FilterOperator::Greater, "maior que"},     {FilterOperator::GreaterEqual, "maior ou igual a"},
    {FilterOperator::Like, "como (LIKE)"},      {FilterOperator::NotLike, "não como (NOT LIKE)"},
    {FilterOperator::BeginsWith, "começa por"},
};

// A current of -1 leaves nothing chosen. Callers connect their handlers after this returns, so
// setting the first choice does not reach them. The box has no parent yet; the table or layout
// that receives it takes it over.
QComboBox* comboOf(const QStringList& items, int current) {
    auto* c = new QComboBox;
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

// One designer shared by all instances of the window, made on first use and empty until
// SetReportDesigner() fills it.
TQueryBuilderForm::ReportDesigner& reportDesigner() {
    static TQueryBuilderForm::ReportDesigner designer;
    return designer;
}

} // namespace

// ---------------------------------------------------------------- save dialog

TGuardarConsultaForm::TGuardarConsultaForm(const QStringList& names, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Guardar Vista"));
    m_nome = new QComboBox;
    m_nome->setEditable(true);
    m_nome->addItems(names);
    // Adding items to a combo box selects the first one, so the choice and the text are cleared
    // for the dialog to open with a blank name.
    m_nome->setCurrentIndex(-1);
    m_nome->setEditText(QString());
    // Names are kept in capitals.
    connect(m_nome, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // Setting the text would emit editTextChanged again from inside its own handler. It
            // also sends the cursor to the end, so the position is put back and typing in the
            // middle of a name can go on.
            const QSignalBlocker block(m_nome);
            const int pos = m_nome->lineEdit()->cursorPosition();
            m_nome->setEditText(upper);
            m_nome->lineEdit()->setCursorPosition(pos);
        }
    });
    m_descricao = new QPlainTextEdit;
    m_privado = new QCheckBox(QStringLiteral("Esta vista é privada."));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), m_nome);
    form->addRow(QStringLiteral("Descrição"), m_descricao);
    form->addRow(QString(), m_privado);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Guardar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TGuardarConsultaForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TGuardarConsultaForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TGuardarConsultaForm::nome() const {
    // Blanks around the name are cut: " vendas " is returned as "VENDAS".
    return m_nome->currentText().trimmed().toUpper();
}
QString TGuardarConsultaForm::descricao() const {
    return m_descricao->toPlainText();
}
bool TGuardarConsultaForm::privado() const {
    return m_privado->isChecked();
}

// Keeps the dialog open while the name is empty. As nome() trims, a name made of blanks alone is
// refused too.
void TGuardarConsultaForm::accept() {
    if (nome().isEmpty()) {
        WarningBox(QStringLiteral("O campo NOME não pode estar vazio!"));
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- manage dialog

TGerirConsultasForm::TGerirConsultasForm(TSavedQueries store, QWidget* parent)
    : QDialog(parent), m_store(store), m_grid(new QTableWidget) {
    setWindowTitle(QStringLiteral("Gestão de Vistas da categoria %1").arg(TQueryBuilder::kCategoria));
    resize(640, 400);
    m_grid->setColumnCount(5);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("NOME"),
                                       QStringLiteral("DESCRIÇÃO"), QStringLiteral("OPERADOR"),
                                       QStringLiteral("PRIVADO")});
    SetupPickList(m_grid);
    auto* eliminar = new QPushButton(QStringLiteral("Eliminar"));
    connect(eliminar, &QPushButton::clicked, this, &TGerirConsultasForm::eliminar);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Sair"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(eliminar);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    reload();
}

// Row r of the grid shows m_rows[r], and eliminar() depends on that to find the ID behind the
// selected row. Sorting or filtering the grid on its own would make it delete a different query. A
// negative user number is shown as an empty cell.
void TGerirConsultasForm::reload() {
    m_rows = m_store.list();
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TSavedQuery& q = m_rows[r];
        const QStringList cells{QString::number(q.id), q.nome, q.descricao,
                                q.userId < 0 ? QString() : QString::number(q.userId),
                                q.privado ? QStringLiteral("Sim") : QStringLiteral("Não")};
        for (int c = 0; c < cells.size(); ++c) m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// The list is read again even when the removal failed, so the grid shows what the table really
// holds, including changes made elsewhere in the meantime.
void TGerirConsultasForm::eliminar() {
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_rows.size()) return;
    if (!ConfirmBox(QStringLiteral("Quer eliminar a consulta \"%1\"?").arg(m_rows[row].nome))) return;
    try {
        m_store.remove(m_rows[row].id);
    } catch (const db::DbError& e) {
        ErrorBox(e.message());
    }
    reload();
}

// ---------------------------------------------------------------- the builder window

TQueryBuilderForm::ReportDesigner TQueryBuilderForm::SetReportDesigner(ReportDesigner designer) {
    // Moving from the static leaves it in an unspecified state, which the assignment on the next
    // line ends.
    ReportDesigner previous = std::move(reportDesigner());
    reportDesigner() = std::move(designer);
    return previous;
}

// Only builds widgets and connections. No database is touched and m_builder stays null until
// prepare(), so the handlers made here must cope with a missing builder.
TQueryBuilderForm::TQueryBuilderForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Consulta de Dados Avançada"));
    setObjectName(QStringLiteral("QueryBuilderForm"));
    resize(1000, 700);

    // --- actions
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a text button that calls the given slot. The action is returned for the one button, the
    // report's, that is enabled and disabled later.
    const auto action = [&](const QString& caption, void (TQueryBuilderForm::*slot)()) {
        QAction* a = bar->addAction(caption);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("Nova Consulta"), &TQueryBuilderForm::NovaConsulta);
    action(QStringLiteral("Gerar SQL"), &TQueryBuilderForm::GerarSQL);
    action(QStringLiteral("Ver Dados"), &TQueryBuilderForm::VerDados);
    m_relatorio = action(QStringLiteral("Criar Relatório"), &TQueryBuilderForm::CriarRelatorio);
    bar->addSeparator();
    m_savedMenu = new QMenu(QStringLiteral("Consultas Guardadas"), this);
    bar->addWidget(MenuButton(QStringLiteral("Consultas Guardadas"), m_savedMenu));
    action(QStringLiteral("Guardar Consulta"), &TQueryBuilderForm::GuardarConsulta);
    action(QStringLiteral("Gerir Consultas"), &TQueryBuilderForm::GerirConsultas);
    bar->addSeparator();
    action(QStringLiteral("Aplicar Filtro"), &TQueryBuilderForm::AplicarFiltro);
    action(QStringLiteral("Limpar Filtro"), &TQueryBuilderForm::LimparFiltro);
    bar->addSeparator();
    action(QStringLiteral("Pré-visualizar"), &TQueryBuilderForm::PreVisualizar);
    m_exportMenu = ui::GridExportMenu(this, [this](int kind) { Exportar(kind); });
    bar->addWidget(MenuButton(QStringLiteral("Exportar"), m_exportMenu));
    bar->addSeparator();
    connect(bar->addAction(QStringLiteral("Sair")), &QAction::triggered, this, &QDialog::reject);

    // --- "Construtor de Consulta" > "Propriedades": tables, the query's tables, links, fields
    m_tableList = new QListWidget;
    // The list holds bare table names, which is what addTable() looks up in the schema.
    connect(m_tableList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { addTable(item->text()); });
    auto* addButton = new QPushButton(QStringLiteral("Adicionar Tabela"));
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = m_tableList->currentItem()) addTable(item->text());
    });
    auto* tablesBox = new QGroupBox(QStringLiteral("Tabelas"));
    auto* tablesLayout = new QVBoxLayout(tablesBox);
    tablesLayout->addWidget(m_tableList, 1);
    tablesLayout->addWidget(addButton);

    m_designTree = new QTreeWidget;
    m_designTree->setHeaderLabels({QStringLiteral("Tabelas da consulta")});
    // Fires for changes made by code as well, hence the m_syncing test. Items without a parent are
    // tables, not columns. The alias is read from the parent's user data because its visible text
    // also contains the table name.
    connect(m_designTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_syncing || !item->parent()) return;
        setColumnChecked(item->parent()->data(0, Qt::UserRole).toString(), item->text(0),
                         item->checkState(0) == Qt::Checked);
    });
    auto* removeTableButton = new QPushButton(QStringLiteral("Remover Tabela"));
    connect(removeTableButton, &QPushButton::clicked, this, [this] {
        // Climbs from a selected column to its table, so the button works with either of them
        // selected.
        QTreeWidgetItem* item = m_designTree->currentItem();
        while (item && item->parent()) item = item->parent();
        if (item) removeTable(item->data(0, Qt::UserRole).toString());
    });
    auto* treeBox = new QWidget;
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(m_designTree, 1);
    treeLayout->addWidget(removeTableButton);

    m_joins = new QTableWidget(0, JcCount);
    m_joins->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Campo"),
                                        QStringLiteral("Ligação"), QStringLiteral("Tabela"),
                                        QStringLiteral("Campo")});
    m_joins->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_joins->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* newJoin = new QPushButton(QStringLiteral("Nova Ligação"));
    // Proposes a link between the two tables added last, on the first column of each. With tables
    // A, B and C in the design it links B to C; the user then corrects the columns in the row's
    // boxes.
    connect(newJoin, &QPushButton::clicked, this, [this] {
        if (!m_builder || m_builder->design().tables.size() < 2) return;
        const TQueryDesign& d = m_builder->design();
        const TQueryTable& a = d.tables[d.tables.size() - 2];
        const TQueryTable& b = d.tables.back();
        addJoin({a.alias, m_builder->schema().columns(a.table).value(0), b.alias,
                 m_builder->schema().columns(b.table).value(0), TJoinKind::Inner});
    });
    auto* removeJoin = new QPushButton(QStringLiteral("Remover Ligação"));
    connect(removeJoin, &QPushButton::clicked, this, [this] {
        const int row = m_joins->currentRow();
        // A row's number is its index in the design's joins. The redraw afterwards is needed
        // because the handlers in the following rows were made for their old numbers.
        if (!m_builder || row < 0 || row >= m_builder->design().joins.size()) return;
        m_builder->design().joins.removeAt(row);
        refreshDesignViews();
    });
    auto* joinsBox = new QGroupBox(QStringLiteral("Ligações"));
    auto* joinsLayout = new QVBoxLayout(joinsBox);
    joinsLayout->addWidget(m_joins, 1);
    auto* joinButtons = new QHBoxLayout;
    joinButtons->addWidget(newJoin);
    joinButtons->addWidget(removeJoin);
    joinButtons->addStretch();
    joinsLayout->addLayout(joinButtons);

    m_fields = new QTableWidget(0, FcCount);
    m_fields->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Campo"),
                                         QStringLiteral("Título"), QStringLiteral("Visível"),
                                         QStringLiteral("Ordenação"), QStringLiteral("Ordem"),
                                         QStringLiteral("Função")});
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the title and the check mark are ordinary cells. Sort, order and aggregate are widgets
    // with handlers of their own, made in refreshFields().
    connect(m_fields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_syncing || !m_builder) return;
        const int row = item->row();
        if (row < 0 || row >= m_builder->design().fields.size()) return;
        TQueryField& f = m_builder->design().fields[row];
        if (item->column() == FcTitulo)
            f.caption = item->text().trimmed();
        else if (item->column() == FcVisivel)
            f.visible = item->checkState() == Qt::Checked;
    });
    auto* removeField = new QPushButton(QStringLiteral("Remover Campo"));
    connect(removeField, &QPushButton::clicked, this, [this] {
        const int row = m_fields->currentRow();
        if (!m_builder || row < 0 || row >= m_builder->design().fields.size()) return;
        // The whole view is redrawn, not just this table, because the column's check mark in the
        // tree has to go as well.
        m_builder->design().fields.removeAt(row);
        refreshDesignViews();
    });
    m_distinct = new QCheckBox(QStringLiteral("Registos distintos"));
    // refreshFields() also sets this box from the design; m_syncing keeps that from being written
    // back.
    connect(m_distinct, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing && m_builder) m_builder->design().distinct = on;
    });
    auto* fieldsBox = new QGroupBox(QStringLiteral("Campos"));
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->addWidget(m_fields, 1);
    auto* fieldButtons = new QHBoxLayout;
    fieldButtons->addWidget(removeField);
    fieldButtons->addWidget(m_distinct);
    fieldButtons->addStretch();
    fieldsLayout->addLayout(fieldButtons);

    auto* designSplit = new QSplitter(Qt::Vertical);
    auto* upper = new QSplitter(Qt::Horizontal);
    upper->addWidget(treeBox);
    upper->addWidget(joinsBox);
    designSplit->addWidget(upper);
    designSplit->addWidget(fieldsBox);
    auto* propriedades = new QSplitter(Qt::Horizontal);
    propriedades->addWidget(tablesBox);
    propriedades->addWidget(designSplit);
    propriedades->setStretchFactor(1, 3);

    // --- "SQL Gerado"
    m_editor = new TSqlEditor;
    m_editActions = new TSqlEditorActions(m_editor, this);
    auto* sqlPage = new QWidget;
    auto* sqlLayout = new QVBoxLayout(sqlPage);
    auto* sqlBar = new QToolBar;
    sqlBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sqlBar->addAction(m_editActions->cut());
    sqlBar->addAction(m_editActions->copy());
    sqlBar->addAction(m_editActions->paste());
    sqlBar->addAction(m_editActions->clear());
    sqlBar->addWidget(MenuButton(QStringLiteral("Inserir SQL"), m_editActions->insertMenu()));
    sqlLayout->addWidget(sqlBar);
    sqlLayout->addWidget(m_editor, 1);

    m_subPages = new QTabWidget;
    m_subPages->addTab(propriedades, QStringLiteral("Propriedades"));
    m_subPages->addTab(sqlPage, QStringLiteral("SQL Gerado"));
    // Connected after the tabs were added, because adding the first tab to an empty tab widget
    // already emits currentChanged.
    connect(m_subPages, &QTabWidget::currentChanged, this, &TQueryBuilderForm::subPageChanged);

    // --- "Filtro Avançado"
    auto* filterPage = new QWidget;
    auto* filterLayout = new QVBoxLayout(filterPage);
    // filterCriteria() reads the position: 1 joins the conditions with OR, anything else with AND.
    m_filterBool =
        comboOf({QStringLiteral("Todas as condições (E)"), QStringLiteral("Qualquer condição (OU)")}, 0);
    m_filter = new QTableWidget(0, FiCount);
    m_filter->setHorizontalHeaderLabels(
        {QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor")});
    m_filter->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* addCondition = new QPushButton(QStringLiteral("Adicionar Condição"));
    // A new condition starts on the first field of the statement. The fields are known once
    // showFiltro() or another step has prepared the statement; with none there is nothing to
    // choose from and the click does nothing.
    connect(addCondition, &QPushButton::clicked, this, [this] {
        if (!m_builder || m_builder->result().fieldCount() == 0) return;
        addFilterCondition(m_builder->result().field(0).name(), FilterOperator::Equal, QString());
    });
    auto* removeCondition = new QPushButton(QStringLiteral("Remover Condição"));
    connect(removeCondition, &QPushButton::clicked, this, [this] {
        if (m_filter->currentRow() >= 0) m_filter->removeRow(m_filter->currentRow());
    });
    auto* filterTop = new QHBoxLayout;
    filterTop->addWidget(new QLabel(QStringLiteral("Mostrar os registos que cumprem")));
    filterTop->addWidget(m_filterBool);
    filterTop->addStretch();
    auto* filterButtons = new QHBoxLayout;
    filterButtons->addWidget(addCondition);
    filterButtons->addWidget(removeCondition);
    filterButtons->addStretch();
    filterLayout->addLayout(filterTop);
    filterLayout->addWidget(m_filter, 1);
    filterLayout->addLayout(filterButtons);

    // --- "Resultado"
    m_grid = new ui::TDBGrid;
    m_grid->setObjectName(QStringLiteral("ResultGrid"));
    m_grid->setReadOnly(true);
    m_grid->setFilterRowVisible(true);

    // pageChanged() compares tab positions with the Page constants, so the order of these tabs
    // must agree with them.
    m_pages = new QTabWidget;
    m_pages->addTab(m_subPages, QStringLiteral("Construtor de Consulta"));
    m_pages->addTab(filterPage, QStringLiteral("Filtro Avançado"));
    m_pages->addTab(m_grid, QStringLiteral("Resultado"));
    connect(m_pages, &QTabWidget::currentChanged, this, &TQueryBuilderForm::pageChanged);
    // The window may outlive the company it was opened for, so it has to let go of the databases
    // when that company closes.
    connect(&m_dm, &TMyDM::companyClosing, this, &TQueryBuilderForm::companyClosing);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);

    // The program's own preview of what the grid shows, as every grid has.
    previewGrid = [this](DataSet&) {
        ui::PreviewGrid(*m_grid, windowTitle(), QString(), m_dm.NomeEmpresa, this);
    };
    // Asks through a replaceable function, so GuardarConsulta() does not depend on the dialog. On
    // cancel it answers false and leaves the three outputs as they were.
    askSaveQuery = [this](const QStringList& names, QString* nome, QString* descricao, bool* privado) {
        TGuardarConsultaForm form(names, this);
        if (form.exec() != QDialog::Accepted) return false;
        *nome = form.nome();
        *descricao = form.descricao();
        *privado = form.privado();
        return true;
    };
}

QTableView* TQueryBuilderForm::resultView() const {
    return m_grid->view();
}

void TQueryBuilderForm::companyClosing() {
    // The grid shows the dataset inside m_builder, so it has to let go before the reset below
    // destroys it.
    m_grid->setDataSet(nullptr);
    m_grid->clearFilter();
    // From here on the slots find no builder and return at once. prepare() makes a new one on the
    // databases of the next company.
    m_builder.reset();
    m_editor->setText(QString());
    m_filter->setRowCount(0);
    m_filterBool->setCurrentIndex(0);
    // The clearing below is not a user's choice, so the lists stay silent while they are emptied.
    const QSignalBlocker blockList(m_tableList);
    const QSignalBlocker blockTree(m_designTree);
    m_tableList->clear();
    m_designTree->clear();
    m_joins->setRowCount(0);
    m_fields->setRowCount(0);
}

TQueryBuilderForm::~TQueryBuilderForm() {
    // Members are destroyed before the child widgets, so without this the grid would outlive the
    // dataset it points to.
    m_grid->setDataSet(nullptr);
    FreeListObjects(m_vistas);
}

// Runs the window modally. False means that the user lacks the right to it, and then nothing was
// prepared or shown.
bool TQueryBuilderForm::Execute() {
    if (!UserAcessos().Acede(kMenuId)) return false;
    prepare();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TMainForm*>(w)) {
            main->SetBoundsTo(this);
            break;
        }
    exec();
    // However the dialog was left, the rows are released here. The builder itself stays, so its
    // design and text are still there if the window is run again.
    m_grid->setDataSet(nullptr);
    if (m_builder) m_builder->closeResult();
    FreeListObjects(m_vistas);
    return true;
}

// Brings the window up to date before it is shown. It can run many times on the same instance, so
// it keeps an existing builder with its design and refreshes the rest: the schema, the rights, the
// report button and the saved queries.
void TQueryBuilderForm::prepare() {
    m_grid->setDataSet(nullptr);
    // After a change of company the builder was dropped with the old database.
    if (!m_builder) {
        // The first database is the one the statements run on, the second holds the saved queries.
        m_builder = std::make_unique<TQueryBuilder>(m_dm.WorkDatabase(), m_dm.MainDatabase(), m_dm.UserID);
        m_editor->setText(QString());
    }
    // A schema that cannot be read is reported but does not keep the window from opening; the
    // lists then show whatever the schema object holds.
    try {
        m_builder->readSchema();
    } catch (const std::exception& e) {
        dbFailure(e);
    }
    {
        const QSignalBlocker block(m_tableList);
        m_tableList->clear();
        m_tableList->addItems(m_builder->schema().tables());
    }
    m_editActions->setEditable(UserAcessos().Altera(kMenuId, true));
    // Looked up each time the window is prepared, so a designer registered after the constructor
    // ran is noticed at the next opening.
    m_relatorio->setEnabled(bool(reportDesigner()));
    // The design may have survived from the last run, while the schema it is drawn with has just
    // been read anew.
    refreshDesignViews();
    rebuildSavedMenu();
}

// Where this window's catch blocks end up. The dynamic type decides: database errors go through
// the data module, others are shown in a plain error box.
void TQueryBuilderForm::dbFailure(const std::exception& e) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&e)) {
        // Every failure of the user's own statement is shown, not only a new kind.
        m_dm.ClearFIBError();
        m_dm.RecordFIBError(*db);
    } else {
        ErrorBox(ui::ErrorText(e));
    }
}

void TQueryBuilderForm::rebuildSavedMenu() {
    // The objects behind the old entries are freed first, since m_vistas is filled again below.
    FreeListObjects(m_vistas);
    m_savedMenu->clear();
    try {
        BuildViewsMenu(m_vistas, m_savedMenu, kMenuId, [this](QAction* button) {
            // Later: the menu may be rebuilt by what the click does.
            const int id = button->data().toInt();
            // The call is queued with the ID alone, because the button may be gone by the time it
            // runs. Having the window as context drops the call if the window is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, id] { AbrirConsulta(id); }, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        dbFailure(e);
    }
}

// ---------------------------------------------------------------- editor and common step

void TQueryBuilderForm::syncEditorToBuilder() {
    // The editor's text wins over the builder's, even when it is empty.
    if (m_builder) m_builder->sql = m_editor->text();
}

void TQueryBuilderForm::syncBuilderToEditor() {
    // Equal text is not set again, so the editor is left undisturbed when nothing was generated.
    if (m_builder && m_editor->text() != m_builder->sql) m_editor->setText(m_builder->sql);
}

// Makes sure there is a statement to work with; false when there is none. The typed text goes in
// first, or statement() would work on an old one. As statement() generates the SQL when the text
// is empty and the result closed, the text is copied back for the editor to show it. The caller
// must have checked m_builder.
bool TQueryBuilderForm::commonStep() {
    syncEditorToBuilder();
    const QString statement = m_builder->statement();
    syncBuilderToEditor();
    return !statement.isEmpty();
}

// Null unless the grid has a dataset that is open, which is the condition for previewing and
// exporting.
DataSet* TQueryBuilderForm::shownResult() const {
    DataSet* rows = m_grid->dataSet();
    return rows && rows->active() ? rows : nullptr;
}

void TQueryBuilderForm::GerarSQL() {
    if (!m_builder) return;
    QStringList errors;
    // Replaces what was typed. For a design that refers to missing tables or columns the generated
    // text is empty, so the editor is emptied and the box below lists the reasons.
    m_builder->generateSql(&errors);
    syncBuilderToEditor();
    if (!errors.isEmpty()) ValidationBox(QStringLiteral("Consulta inválida"), errors);
}

void TQueryBuilderForm::NovaConsulta() {
    if (!m_builder) return;
    // newQuery() closes the result, so the grid is detached beforehand. The filter rows belong to
    // the old statement's fields and go with it.
    m_grid->setDataSet(nullptr);
    m_builder->newQuery();
    m_filter->setRowCount(0);
    m_filterBool->setCurrentIndex(0);
    m_editor->setText(QString());
    refreshDesignViews();
}

// Choosing the page that is already current emits no signal, so the rows are then loaded directly.
// Otherwise the page change does it through pageChanged(); doing both would run the statement
// twice.
void TQueryBuilderForm::VerDados() {
    if (m_pages->currentIndex() == PageResultado)
        showResultado();
    else
        m_pages->setCurrentIndex(PageResultado);
}

void TQueryBuilderForm::pageChanged(int index) {
    if (!m_builder) return;
    // Rows stay open only while their page is visible. Coming back to the page runs the statement
    // again, so edits made elsewhere in the window take effect without a separate refresh.
    if (m_lastPage == PageResultado && index != PageResultado) {
        m_grid->setDataSet(nullptr);
        m_builder->closeResult();
    }
    // Updated before the page is filled, so a nested page change would already compare with the
    // new page.
    m_lastPage = index;
    if (index == PageResultado)
        showResultado();
    else if (index == PageFiltro)
        showFiltro();
}

void TQueryBuilderForm::subPageChanged(int index) {
    if (!m_builder || index != SubPageSql) return;
    // SQL is generated only into an editor that counts as empty, meaning fewer than 3 characters
    // after trimming: " ab " is replaced, "abc" is kept. Unlike GerarSQL(), problems in the design
    // are not reported here.
    if (TQueryBuilder::isEmptySql(m_editor->text())) {
        m_builder->generateSql();
        syncBuilderToEditor();
    }
}

// Runs the statement from scratch and attaches the grid only after the result has opened. Without
// a statement the grid just stays empty; a refused one gets a message.
void TQueryBuilderForm::showResultado() {
    if (!m_builder) return;
    m_grid->setDataSet(nullptr);
    m_builder->closeResult();
    // New columns: the grid filter of the ones before would narrow the rows unseen.
    m_grid->clearFilter();
    // Done while the result is closed, since changing a filter on an open result would reopen it
    // with the old statement.
    m_builder->setGridFilter({});
    // Override cursors are stacked, so each way out of this method has to restore exactly once.
    // Where a message follows, the restore comes first, so that the box does not appear under a
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (commonStep()) {
            const TQueryBuilder::OpenResult r = m_builder->openResult();
            if (r == TQueryBuilder::OpenResult::Opened) {
                m_grid->setDataSet(&m_builder->result());
                m_grid->view()->resizeColumnsToContents();
            } else if (r == TQueryBuilder::OpenResult::Refused) {
                QApplication::restoreOverrideCursor();
                ErrorBox(TQueryBuilder::refusalMessage());
                return;
            }
        }
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        // The failure may have come at any step, even after the grid was attached, so both are
        // taken back to the empty state before the error is shown.
        m_grid->setDataSet(nullptr);
        m_builder->closeResult();
        dbFailure(e);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// Prepares the statement only to learn its fields; no rows are read. After a refusal or an error
// the field boxes are still refilled, from whatever fields the result has.
void TQueryBuilderForm::showFiltro() {
    if (!m_builder) return;
    m_grid->setDataSet(nullptr);
    try {
        if (commonStep() && m_builder->prepareResultFields() == TQueryBuilder::OpenResult::Refused)
            ErrorBox(TQueryBuilder::refusalMessage());
    } catch (const std::exception& e) {
        dbFailure(e);
    }
    // The field lists of the conditions follow the statement's fields.
    const QStringList names = m_builder->result().fieldNames();
    for (int r = 0; r < m_filter->rowCount(); ++r)
        if (auto* c = qobject_cast<QComboBox*>(m_filter->cellWidget(r, FiCampo))) {
            // Clearing the box loses the choice, so it is remembered and put back by name, as
            // positions may differ in the new statement.
            const QString current = c->currentText();
            c->clear();
            c->addItems(names);
            c->setCurrentText(current);
        }
}

// ---------------------------------------------------------------- advanced filter

void TQueryBuilderForm::addFilterCondition(const QString& field, FilterOperator op, const QString& value) {
    const int row = m_filter->rowCount();
    m_filter->insertRow(row);
    auto* fieldBox = new QComboBox;
    fieldBox->addItems(m_builder ? m_builder->result().fieldNames() : QStringList());
    fieldBox->setEditable(false);
    fieldBox->setCurrentText(field);
    auto* opBox = new QComboBox;
    int current = 0;
    for (int i = 0; i < int(std::size(kOperators)); ++i) {
        // The operator is stored as the item's data, so reading it back does not depend on the
        // caption or the position.
        opBox->addItem(QString::fromUtf8(kOperators[i].caption), int(kOperators[i].op));
        if (kOperators[i].op == op) current = i;
    }
    opBox->setCurrentIndex(current);
    m_filter->setCellWidget(row, FiCampo, fieldBox);
    m_filter->setCellWidget(row, FiOperador, opBox);
    m_filter->setItem(row, FiValor, new QTableWidgetItem(value));
}

// Turns the rows into one flat group of conditions, all joined by the same operator. Rows without
// a field are skipped. Throws FilterCriteriaError for a value that does not fit its field, so
// callers need a catch.
FilterCriteria TQueryBuilderForm::filterCriteria() const {
    FilterCriteria criteria;
    criteria.root.boolOperator =
        m_filterBool->currentIndex() == 1 ? FilterBoolOperator::Or : FilterBoolOperator::And;
    const FibDataSet* rows = m_builder ? &m_builder->result() : nullptr;
    for (int r = 0; r < m_filter->rowCount(); ++r) {
        auto* fieldBox = qobject_cast<QComboBox*>(m_filter->cellWidget(r, FiCampo));
        auto* opBox = qobject_cast<QComboBox*>(m_filter->cellWidget(r, FiOperador));
        if (!fieldBox || !opBox || fieldBox->currentText().isEmpty()) continue;
        const QString text = m_filter->item(r, FiValor) ? m_filter->item(r, FiValor)->text() : QString();
        const auto op = FilterOperator(opBox->currentData().toInt());
        // An empty cell becomes a null value rather than an empty string, and is not converted
        // below.
        QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
        // Typed text becomes the field's own kind; text operators keep it as typed.
        const Field* f = rows ? rows->findField(fieldBox->currentText()) : nullptr;
        // For a numeric field "12" becomes a number, while "abc" is reported together with the
        // field's name. A pattern such as "12%" could not be converted, which is why the text
        // operators are left out. A field the result does not know keeps its text.
        if (f && !value.isNull() && op != FilterOperator::Like && op != FilterOperator::NotLike &&
            op != FilterOperator::BeginsWith) {
            bool ok = false;
            const QVariant typed = toFieldValue(value, f->type(), &ok);
            if (!ok)
                throw FilterCriteriaError(
                    QStringLiteral("O valor \"%1\" não serve para o campo %2.").arg(text, f->name()));
            value = typed;
        }
        criteria.root.addItem(fieldBox->currentText(), op, value);
    }
    return criteria;
}

// Hands the conditions to the builder and then shows the rows. The statement is prepared first
// because the conversion of the values needs the types of its fields.
void TQueryBuilderForm::AplicarFiltro() {
    if (!m_builder) return;
    m_grid->setDataSet(nullptr);
    // With the result closed, setAdvancedFilter() only stores the condition; the rows are then
    // read once, by VerDados() at the end.
    m_builder->closeResult();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A refused statement is not reported at this point: VerDados() below tries it again and
        // shows the message.
        if (commonStep() && m_builder->prepareResultFields() == TQueryBuilder::OpenResult::Opened) {
            // The values travel as parameters, not as part of the text. The prefix gives their
            // names a range of their own.
            const FilterSql sql =
                filterCriteriaToSql(filterCriteria(), m_builder->result(), QStringLiteral("SETFILTER_"));
            m_builder->setAdvancedFilter(sql.text, sql.params);
        }
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        dbFailure(e);
        // A bad value stops here, so the filter set earlier stays in the builder and the rows are
        // not reloaded.
        return;
    }
    QApplication::restoreOverrideCursor();
    VerDados();
}

// Empties the controls only. The condition already given to the builder stays in force until
// AplicarFiltro() or a new query replaces it.
void TQueryBuilderForm::LimparFiltro() {
    m_filter->setRowCount(0);
    m_filterBool->setCurrentIndex(0);
}

// ---------------------------------------------------------------- output

void TQueryBuilderForm::CriarRelatorio() {
    // The button is disabled without a designer, but the slot checks again because the designer
    // can be taken away after prepare().
    if (!m_builder || !reportDesigner()) return;
    if (!UserAcessos().Imprime(kMenuId)) return;
    try {
        // The designer receives a result that is prepared but not opened by this method: it has
        // the fields to lay out and no rows read yet.
        if (!commonStep() || m_builder->prepareResultFields() != TQueryBuilder::OpenResult::Opened) return;
        reportDesigner()(m_builder->result(), this);
    } catch (const std::exception& e) {
        dbFailure(e);
    }
}

// Works on the rows already shown and does not run the statement, so without an open result
// nothing happens.
void TQueryBuilderForm::PreVisualizar() {
    if (!UserAcessos().Imprime(kMenuId)) return;
    if (DataSet* rows = shownResult(); rows && previewGrid) previewGrid(*rows);
}

// The kind comes from the chosen entry of the export menu and is passed on unchanged. The export
// takes the grid itself, so an open result is required first.
void TQueryBuilderForm::Exportar(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    if (!shownResult()) return;
    try {
        ui::GridExportService::Export({.grid = m_grid,
                                       .kind = kind,
                                       .title = windowTitle(),
                                       .parent = this,
                                       .chooseFile = chooseExportFile});
    } catch (const std::exception& e) {
        dbFailure(e);
    }
}

// ---------------------------------------------------------------- saved queries

void TQueryBuilderForm::GuardarConsulta() {
    if (!m_builder) return;
    // The editor may hold newer text than the builder, and it is the builder's state that gets
    // saved.
    syncEditorToBuilder();
    // saveQuery() would generate missing SQL too, but doing it here also shows the text in the
    // editor and avoids asking for a name when there is nothing to save.
    if (TQueryBuilder::isEmptySql(m_builder->sql)) {
        m_builder->generateSql();
        syncBuilderToEditor();
    }
    if (TQueryBuilder::isEmptySql(m_builder->sql)) return;
    try {
        QStringList names;
        // The existing names are offered because saving under one of them replaces that query.
        for (const TSavedQuery& q : m_builder->savedQueries().list()) names << q.nome;
        QString nome, descricao;
        bool privado = false;
        if (!askSaveQuery || !askSaveQuery(names, &nome, &descricao, &privado)) return;
        QString refusal;
        // The store refuses, for example, to overwrite another user's private query. A false
        // answer without a reason is passed over silently.
        if (!m_builder->saveQuery(nome, descricao, privado, &refusal) && !refusal.isEmpty())
            WarningBox(refusal);
    } catch (const std::exception& e) {
        dbFailure(e);
    }
    rebuildSavedMenu();
}

void TQueryBuilderForm::GerirConsultas() {
    if (!m_builder) return;
    TGerirConsultasForm form(m_builder->savedQueries(), this);
    form.exec();
    // Queries may have been deleted in the dialog, so the menu is built again however it was
    // closed.
    rebuildSavedMenu();
}

void TQueryBuilderForm::AbrirConsulta(int id) {
    if (!m_builder) return;
    // Loading starts with a new query, which closes the result the grid may be showing.
    m_grid->setDataSet(nullptr);
    bool loaded = false;
    try {
        loaded = m_builder->loadQuery(id);
    } catch (const std::exception& e) {
        dbFailure(e);
    }
    // Runs after a failed load as well, so the window shows the state the builder was left in and
    // not the query that was open before.
    m_filter->setRowCount(0);
    m_filterBool->setCurrentIndex(0);
    m_editor->setText(m_builder->sql);
    refreshDesignViews();
    if (!loaded) ErrorBox(QStringLiteral("Definições inválidas!"));
}

// ---------------------------------------------------------------- visual builder

QString TQueryBuilderForm::addTable(const QString& table) {
    // An unknown table adds nothing and gives an empty alias. The same table can be added more
    // than once; each time the design gives it a new alias.
    if (!m_builder || !m_builder->schema().hasTable(table)) return {};
    const QString alias = m_builder->design().addTable(table);
    refreshDesignViews();
    return alias;
}

void TQueryBuilderForm::removeTable(const QString& alias) {
    if (!m_builder) return;
    // The design also drops the links and fields of that alias, so all the views are redrawn.
    m_builder->design().removeTable(alias);
    refreshDesignViews();
}

// Adds or removes one column of one table in the field list, and brings the tree and the field
// table in line. Called by the tree's own check marks, but it can equally be called from code.
void TQueryBuilderForm::setColumnChecked(const QString& alias, const QString& column, bool checked) {
    if (!m_builder || !m_builder->design().tableOf(alias)) return;
    QVector<TQueryField>& fields = m_builder->design().fields;
    // Compared with the alias, not the table name, so a table that was added twice has its columns
    // chosen separately.
    const auto same = [&](const TQueryField& f) { return f.alias == alias && f.column == column; };
    const bool present = std::any_of(fields.cbegin(), fields.cend(), same);
    // Checking a column that is already listed changes nothing in the design, so its caption, sort
    // and aggregate survive. Unchecking removes all entries of the column.
    if (checked && !present) {
        TQueryField f;
        f.alias = alias;
        f.column = column;
        fields.append(f);
    } else if (!checked) {
        fields.removeIf(same);
    }
    // The tree may be the caller: only its check mark is touched.
    m_syncing = true;
    for (int t = 0; t < m_designTree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = m_designTree->topLevelItem(t);
        if (top->data(0, Qt::UserRole).toString() != alias) continue;
        for (int c = 0; c < top->childCount(); ++c)
            if (top->child(c)->text(0) == column)
                top->child(c)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    m_syncing = false;
    const int keep = m_fields->currentRow();
    // Only the field table is rebuilt. refreshDesignViews() would clear the tree and so delete the
    // item whose signal may still be running.
    refreshFields();
    // Keeps the selection near where it was: if row 4 was current and 4 rows remain, row 3 is
    // chosen. With no rows left this gives -1, which selects nothing.
    m_fields->setCurrentCell(std::min(keep, m_fields->rowCount() - 1), 0);
}

void TQueryBuilderForm::addJoin(const TQueryJoin& join) {
    if (!m_builder) return;
    m_builder->design().joins.append(join);
    refreshDesignViews();
}

// Rebuilds the tree, the links and the fields from the design. Items are deleted and made again,
// so it must not be called from a handler of one of them.
void TQueryBuilderForm::refreshDesignViews() {
    if (!m_builder) return;
    // Filling the tree emits itemChanged for the check marks, which would otherwise call
    // setColumnChecked() halfway through the redraw.
    m_syncing = true;
    const TQueryDesign& d = m_builder->design();
    const TQuerySchema& schema = m_builder->schema();
    m_designTree->clear();
    for (const TQueryTable& t : d.tables) {
        auto* top = new QTreeWidgetItem(m_designTree, {QStringLiteral("%1 (%2)").arg(t.alias, t.table)});
        // The alias is kept apart from the caption, so nobody has to cut it out of "alias
        // (table)".
        top->setData(0, Qt::UserRole, t.alias);
        for (const QString& column : schema.columns(t.table)) {
            auto* item = new QTreeWidgetItem(top, {column});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            const bool used = std::any_of(d.fields.cbegin(), d.fields.cend(), [&](const TQueryField& f) {
                return f.alias == t.alias && f.column == column;
            });
            item->setCheckState(0, used ? Qt::Checked : Qt::Unchecked);
        }
        top->setExpanded(true);
    }

    m_joins->setRowCount(int(d.joins.size()));
    for (int r = 0; r < d.joins.size(); ++r) refreshJoinRow(r);
    // Lifted before refreshFields(), which sets and clears the same flag itself. It is a plain
    // switch and not a counter, so a nested call would end the guard early.
    m_syncing = false;
    refreshFields();
}

// Rebuilds the field table row by row; the caller must have checked m_builder. Row r stands for
// design().fields[r], and the handlers below capture that number, so any change in the order or
// number of fields calls for a new rebuild.
void TQueryBuilderForm::refreshFields() {
    m_syncing = true;
    const TQueryDesign& d = m_builder->design();
    m_fields->setRowCount(int(d.fields.size()));
    for (int r = 0; r < d.fields.size(); ++r) {
        const TQueryField& f = d.fields[r];
        auto* tabela = new QTableWidgetItem(f.alias);
        tabela->setFlags(tabela->flags() & ~Qt::ItemIsEditable);
        auto* campo = new QTableWidgetItem(f.column);
        campo->setFlags(campo->flags() & ~Qt::ItemIsEditable);
        auto* visivel = new QTableWidgetItem;
        visivel->setFlags((visivel->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        visivel->setCheckState(f.visible ? Qt::Checked : Qt::Unchecked);
        m_fields->setItem(r, FcTabela, tabela);
        m_fields->setItem(r, FcCampo, campo);
        m_fields->setItem(r, FcTitulo, new QTableWidgetItem(f.caption));
        m_fields->setItem(r, FcVisivel, visivel);
        // The enumeration's value is used as the position in the box and cast back in the handler,
        // so the captions have to stand in the order of the enumeration. The same holds for the
        // aggregate box.
        QComboBox* sort = comboOf(SortKindCaptions(), int(f.sort));
        // The row number is checked again when the signal comes, since the list may have become
        // shorter than it was when this handler was made.
        connect(sort, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            if (!m_syncing && m_builder && r < m_builder->design().fields.size())
                m_builder->design().fields[r].sort = TSortKind(i);
        });
        auto* order = new QSpinBox;
        order->setRange(0, 99);
        order->setValue(f.sortOrder);
        // Connected after the value is set, so filling the box does not write to the design.
        connect(order, &QSpinBox::valueChanged, this, [this, r](int v) {
            if (!m_syncing && m_builder && r < m_builder->design().fields.size())
                m_builder->design().fields[r].sortOrder = v;
        });
        QComboBox* aggregate = comboOf(AggregateCaptions(), int(f.aggregate));
        connect(aggregate, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            if (!m_syncing && m_builder && r < m_builder->design().fields.size())
                m_builder->design().fields[r].aggregate = TAggregate(i);
        });
        // The table takes over the widgets and disposes of those placed in the same cells by an
        // earlier rebuild.
        m_fields->setCellWidget(r, FcOrdenacao, sort);
        m_fields->setCellWidget(r, FcOrdem, order);
        m_fields->setCellWidget(r, FcFuncao, aggregate);
    }
    m_distinct->setChecked(d.distinct);
    m_syncing = false;
}

void TQueryBuilderForm::refreshJoinRow(int row) {
    const TQueryDesign& d = m_builder->design();
    const TQueryJoin& j = d.joins[row];
    QStringList aliases;
    for (const TQueryTable& t : d.tables) aliases << t.alias;
    // The columns offered depend on the alias chosen on that side. An alias the design does not
    // know gives an empty list.
    const auto columnsOf = [&](const QString& alias) {
        const TQueryTable* t = d.tableOf(alias);
        return t ? m_builder->schema().columns(t->table) : QStringList();
    };
    const auto made = [&](int column, const QStringList& items, const QString& current) {
        // A name that is not among the items gives position -1, so the box shows no choice instead
        // of a wrong one.
        QComboBox* c = comboOf(items, int(items.indexOf(current)));
        // Whichever box of the row changes, the same method reads them all, so no handler needs to
        // know its own column.
        connect(c, &QComboBox::currentIndexChanged, this, [this, row] { writeJoinRow(row); });
        m_joins->setCellWidget(row, column, c);
    };
    made(JcTabela1, aliases, j.leftAlias);
    made(JcCampo1, columnsOf(j.leftAlias), j.leftColumn);
    made(JcTabela2, aliases, j.rightAlias);
    made(JcCampo2, columnsOf(j.rightAlias), j.rightColumn);
    QComboBox* kind = comboOf(JoinKindCaptions(), int(j.kind));
    connect(kind, &QComboBox::currentIndexChanged, this, [this, row] { writeJoinRow(row); });
    m_joins->setCellWidget(row, JcTipo, kind);
}

// Takes the boxes of one row into the design. It runs inside the signal of one of these boxes, so
// it refills them in place instead of having refreshJoinRow() replace them.
void TQueryBuilderForm::writeJoinRow(int row) {
    if (m_syncing || !m_builder || row >= m_builder->design().joins.size()) return;
    const auto box = [&](int column) { return qobject_cast<QComboBox*>(m_joins->cellWidget(row, column)); };
    TQueryJoin& j = m_builder->design().joins[row];
    // Handles one side of the link. If the alias goes from A to B, the field box is refilled with
    // the columns of B and the first is taken, since the old column belonged to A. With the alias
    // unchanged, only the column is read.
    const auto side = [&](int aliasColumn, int fieldColumn, QString& alias, QString& field) {
        const QString newAlias = box(aliasColumn)->currentText();
        if (newAlias != alias) {
            // Another table: its columns in the field list, the first one chosen.
            alias = newAlias;
            const TQueryTable* t = m_builder->design().tableOf(alias);
            const QStringList columns = t ? m_builder->schema().columns(t->table) : QStringList();
            // Clearing and refilling the box emits currentIndexChanged, which would enter this
            // method again while the link is only half written.
            m_syncing = true;
            box(fieldColumn)->clear();
            box(fieldColumn)->addItems(columns);
            m_syncing = false;
            // Refilling an empty box selects its first item, so the design and the box agree.
            // Without columns the field becomes empty.
            field = columns.value(0);
        } else {
            field = box(fieldColumn)->currentText();
        }
    };
    side(JcTabela1, JcCampo1, j.leftAlias, j.leftColumn);
    side(JcTabela2, JcCampo2, j.rightAlias, j.rightColumn);
    // A box without a choice reports -1, which is raised to 0, the inner join.
    j.kind = TJoinKind(std::max(0, box(JcTipo)->currentIndex()));
}

void TQueryBuilderForm::closeEvent(QCloseEvent* event) {
    // Releases the rows when the window is closed by its frame, in the usual order: the grid lets
    // go, then the result closes.
    m_grid->setDataSet(nullptr);
    if (m_builder) m_builder->closeResult();
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- the run's instance

void RegisterQueryBuilderOpener() {
    // Makes the window known to the registry under this name; the registration itself does not
    // create a window.
    RegisterWindow<TQueryBuilderForm>(QStringLiteral("EnsureQueryBuilderForm"), TWindowLifetime::PerRun,
                                      false);
}

} // namespace kv
