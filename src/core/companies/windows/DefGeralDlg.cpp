/*
 * Shows and edits the company's general settings in a modal window: tabbed pages of editors over
 * one settings row, a table of counters, and a small folder chooser. The constructor builds the
 * widgets with their database lists still empty; Execute then checks the access right, OpenData
 * fills the lists and hands the open row to the binder, and CloseData takes it away again. Combo
 * boxes, texts and check boxes reach the row through the binder, while spin boxes, counters and
 * the rubric text are kept in step by hand. That is why updateStates runs after each change of
 * state: it reads the row and the editing flag again and sets the buttons, pages and hand-kept
 * editors from them.
 */
#include "core/companies/windows/DefGeralDlg.h"

#include "core/CoreSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/forms/windows/GridUtils.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace kv;
using namespace kv::db;

namespace {

const QString kTitle = QStringLiteral("Definições Gerais da Empresa");

// Keys keep the type they are written with: 0 becomes an integer QVariant, QStringLiteral("P") a
// string one, so a list must use the type its field holds. Captions are decoded as UTF-8 because
// some have accents.
LookupList fixedList(std::initializer_list<std::pair<QVariant, const char*>> items) {
    LookupList list;
    for (const auto& [value, caption] : items) list.add(value, QString::fromUtf8(caption));
    return list;
}

// Fills the rubric tree (codes in column 1), fully expanded.
void FillRubricas(TDefGeralSettings& settings, QTreeWidget* tree) {
    // Owned by this function, so the data set is destroyed on return, after the tree has been
    // filled from it.
    const std::unique_ptr<FibDataSet> ds = settings.Rubricas();
    FillTreeListFromDataSet(tree, *ds);
    tree->expandAll();
    // Top-level rubrics stand out.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // font() returns a copy, so the bold version has to be set back on the item to take
        // effect.
        QFont f = tree->topLevelItem(i)->font(0);
        f.setBold(true);
        tree->topLevelItem(i)->setFont(0, f);
    }
}

} // namespace

// --- the folder chooser -----------------------------------------------------------------------------

TSelectDirForm::TSelectDirForm(const QString& startDir, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Selecção de Directório"));
    m_model = new QFileSystemModel(this);
    // Folders and drives are listed without files, and without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Makes the model load the file system from its root. The view is given no root index of its
    // own, so the user can also climb above the start folder.
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView;
    m_tree->setModel(m_model);
    // Column 0 is the name; size, type and date say nothing useful when choosing a folder, so the
    // columns from 1 on are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c) m_tree->hideColumn(c);
    m_tree->header()->hide();

    auto* box = new QGroupBox(QStringLiteral(" Localização "));
    auto* boxLayout = new QVBoxLayout(box);
    // An empty start folder falls back to the user's home. The text is taken as given, even if no
    // such folder exists; accept checks it later.
    m_location = new QLineEdit(startDir.isEmpty() ? QDir::homePath() : startDir);
    boxLayout->addWidget(m_location);

    m_ok = new QPushButton(QStringLiteral(" Ok "));
    m_ok->setDefault(true);
    m_exit = new QPushButton(QStringLiteral(" Sair "));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(box);
    layout->addLayout(buttons);
    resize(420, 480);

    // Selecting the start folder happens before the connection below, so it does not rewrite the
    // text in m_location. A path the model cannot find gives an invalid index: nothing is selected
    // and the text stays.
    const QModelIndex start = m_model->index(m_location->text());
    if (start.isValid()) {
        m_tree->setCurrentIndex(start);
        m_tree->scrollTo(start);
    }
    // The view gets its selection model from setModel, so this connection must come after that
    // call. From here the path follows the tree, but a path typed by hand does not move the tree.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) m_location->setText(m_model->filePath(current));
            });
    // Goes to the accept of this class, so the folder is checked before the dialog can close with
    // success.
    connect(m_ok, &QPushButton::clicked, this, &TSelectDirForm::accept);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps the dialog open until the text names an existing folder: blank text, a missing path or the
// path of a file shows an error and returns without closing. QFileInfo resolves a relative path
// against the process's working directory.
void TSelectDirForm::accept() {
    const QString folder = m_location->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ErrorBox(QStringLiteral("O caminho indicado não é válido ou não existe!"));
        return;
    }
    QDialog::accept();
}

// An empty result means the dialog was cancelled. Otherwise accept has already checked the same
// trimmed text, so the result is not empty and named a folder at that moment.
QString TSelectDirForm::Execute() {
    if (exec() != QDialog::Accepted) return {};
    return m_location->text().trimmed();
}

// --- the window --------------------------------------------------------------------------------------

TDefGeralForm::TDefGeralForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent), m_dm(dm) {
    setWindowTitle(kTitle);
    setObjectName(QStringLiteral("TDefGeralForm"));
    // The same number is the help context and the menu right that Execute tests before it opens
    // anything.
    HelpContext = TDefGeralSettings::kMenuId;
    // A child of the window, so it is deleted by the QObject base and is still alive while the
    // destructor's own body runs.
    m_settings = new TDefGeralSettings(dm, this);
    m_binder = new ui::TDataBinder(this);
    // Errors met while writing an editor's value end here. The handler receives a plain
    // std::exception, so the cast finds out whether it is a database error, which the data module
    // records; others are just shown. It is set before build because the spin boxes call it too.
    m_binder->onError = [this](const std::exception& e) {
        if (const auto* dbe = dynamic_cast<const DbError*>(&e))
            m_dm.RecordFIBError(*dbe);
        else
            ErrorBox(ui::ErrorText(e));
    };
    // Kept as a function object so that another chooser can be put in its place; ChooseFolderFor
    // does nothing when it is empty. An empty result means no folder was chosen.
    chooseFolder = [this](QWidget* p, const QString& start) {
        TSelectDirForm form(start.isEmpty() ? m_dm.MainDir : start, p);
        return form.Execute();
    };
    // The binder must exist before this call, because the pages bind their editors as they are
    // made. The counter table, buttons and page list that updateStates uses exist only after it.
    build();
    connect(m_settings, &TDefGeralSettings::countersChanged, this, [this] { fillCounters(); });
    updateStates();
}

// The settings object is a child and outlives this body, so it can still be closed here; by the
// time QObject deletes its children, the members of this class are gone.
TDefGeralForm::~TDefGeralForm() {
    // The settings' data sets go before the editors that show them.
    CloseData();
}

// Names are matched in upper case, as spin stores them, so the caller's case does not matter. An
// unknown field gives a null pointer.
QSpinBox* TDefGeralForm::spinBox(const QString& field) const {
    return m_spins.value(field.toUpper());
}

// Null when the field has no editor or when its editor is of another kind, such as a combo box.
QLineEdit* TDefGeralForm::lineEdit(const QString& field) const {
    return qobject_cast<QLineEdit*>(m_binder->editorOf(field));
}

// Makes a spin box that is not bound through the binder: this lambda carries changes to the row,
// and updateStates carries the row's value back. The object name must stay the field name, because
// updateStates reads the field through it.
QSpinBox* TDefGeralForm::spin(const QString& field, int min, int max) {
    auto* box = new QSpinBox;
    box->setObjectName(field);
    box->setRange(min, max);
    m_spins.insert(field.toUpper(), box);
    connect(box, &QSpinBox::valueChanged, this, [this, field](int v) {
        DataSet* ds = m_binder->dataSet();
        // Nothing is written outside an edit or when the row already holds the number. A null
        // field converts to 0, so choosing 0 over a null leaves the null in place.
        if (!ds || !ds->isEditing() || ds->value(field).toInt() == v) return;
        try {
            ds->setValue(field, v);
        } catch (const std::exception& e) {
            // An exception must not leave a slot, since Qt does not carry it through signal
            // delivery, so it is handed to the common handler here.
            m_binder->onError(e);
        }
    });
    return box;
}

// The list may be empty at this point. The box is stored under its upper-case field name so that
// OpenData can find it and give it the list from the database.
ui::TLookupComboBox* TDefGeralForm::combo(const QString& field, const LookupList& list) {
    auto* box = new ui::TLookupComboBox;
    box->setObjectName(field);
    box->setList(list);
    m_combos.insert(field.toUpper(), box);
    m_binder->bind(box, field);
    return box;
}

// The path can be typed into the bound edit or picked with the "..." button; both end in the same
// field.
QWidget* TDefGeralForm::folderBox(const QString& field) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit;
    edit->setObjectName(field);
    m_binder->bind(edit, field);
    auto* button = new QToolButton;
    button->setObjectName(field + QStringLiteral("_Button"));
    button->setText(QStringLiteral("..."));
    connect(button, &QToolButton::clicked, this, [this, field] { ChooseFolderFor(field); });
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

void TDefGeralForm::build() {
    auto* pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("pcDefGeral"));
    pages->addTab(pageDiversos(), QStringLiteral("Diversos"));
    // These three pages are switched on and off as a whole through m_editPages. The first tab is
    // left out because pageDiversos registers its inner pages itself and leaves the counters out.
    // The doubled "&&" shows as one "&", since a single one would mark a shortcut key.
    for (const auto& [page, caption] : {std::pair{pageUserFields(), "Campos do Utilizador"},
                                        std::pair{pageBarcodes(), "Códigos de Barras && Nºs de Série"},
                                        std::pair{pageCopias(), "Nomes das Cópias dos Documentos"}}) {
        pages->addTab(page, QString::fromUtf8(caption));
        m_editPages << page;
    }
    BodyLayout()->addWidget(pages, 1);

    m_alterar = new QPushButton(QStringLiteral("&Alterar"));
    m_guardar = new QPushButton(QStringLiteral("&Guardar"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"));
    m_sair = new QPushButton(QStringLiteral("Sair"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_alterar, m_guardar, m_cancelar, m_sair}) buttons->addWidget(b);
    BodyLayout()->addLayout(buttons);
    connect(m_alterar, &QPushButton::clicked, this, [this] { AlterarClick(); });
    connect(m_guardar, &QPushButton::clicked, this, [this] { GuardarClick(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { CancelarClick(); });
    connect(m_sair, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds the inner tabs and adds each editing page to m_editPages, so a new page must be added
// there too or its editors stay enabled outside an edit. Combos given {} get their entries in
// OpenData, whose field names must match the ones used here.
QWidget* TDefGeralForm::pageDiversos() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pcDiversos"));

    // Geral
    auto* geral = new QWidget;
    ui::TRecordLayout g(geral, *m_binder, 2);
    g.add(combo(QStringLiteral("MOEDA_ID"), {}), QStringLiteral("Moeda"), 2);
    g.add(combo(QStringLiteral("IVA_VENDA_ID"), {}), QStringLiteral("Venda:"));
    g.add(combo(QStringLiteral("IVA_COMPRA_ID"), {}), QStringLiteral("Compra:"));
    g.add(combo(QStringLiteral("IVA_PORTES_ID"), {}), QStringLiteral("Portes:"));
    g.add(combo(QStringLiteral("IVA_ISENTO_ID"), {}), QStringLiteral("Isento:"));
    g.add(combo(QStringLiteral("LUCRO_TIPO"), fixedList({{0, "Sobre o custo (margem fraca)"},
                                                         {1, "Sobre a venda (margem forte)"},
                                                         {2, "Coeficiente"}})),
          QStringLiteral("Margens de Lucro"));
    g.check(QStringLiteral("LUCRO_IGNORA_IVA"), QStringLiteral("Ignorar IVA ao aplicar margem."));
    g.newRow();
    g.add(folderBox(QStringLiteral("PASTA_ARQUIVO_PDF")),
          QStringLiteral("Pasta para geração de arquivo digital (PDF) de documentos emitidos"), 2);
    g.add(combo(QStringLiteral("SERIE_ID"), {}), QStringLiteral("Série"), 2);
    g.add(combo(QStringLiteral("FORMA_PAG_ID"), {}), QStringLiteral("Forma de Pagamento"), 2);
    g.add(combo(QStringLiteral("COND_PAG_ID"), {}), QStringLiteral("Condições de Pagamento"), 2);
    g.finish();
    tabs->addTab(geral, QStringLiteral("Geral"));
    m_editPages << geral;

    // Opções
    auto* opcoes = new QWidget;
    ui::TRecordLayout o(opcoes, *m_binder, 1);
    o.check(QStringLiteral("CC_USA_APROVADOS"),
            QStringLiteral("Os pagamentos obrigam à aprovação prévia de documentos."));
    o.check(QStringLiteral("PRE_FILTROS"), QStringLiteral("Activar Pré-Filtros na análise de informação."));
    o.check(QStringLiteral("DOC_CONFIRMA"), QStringLiteral("Pedir confirmação antes de emitir documentos."));
    o.check(QStringLiteral("LANCA_IVA_OBRAS"),
            QStringLiteral("Não considerar o valor do IVA, ao lançar documentos em Obra."));
    o.check(QStringLiteral("ANEXOS_USA_LINK"),
            QStringLiteral("Guardar únicamente o atalho para o ficheiro e não o ficheiro completo."));
    o.add(folderBox(QStringLiteral("ANEXOS_PASTA")),
          QStringLiteral("Pasta pré-definida para procura de ficheiros:"));
    o.check(QStringLiteral("FILTROS_IMEDIATO"),
            QStringLiteral("Aplicar filtro de imediato ao escrever na barra de filtro rápido."));
    o.check(QStringLiteral("FILTROS_IGNORA_CASE"),
            QStringLiteral("Ignorar maiúsculas e minúsculas nos filtros a campos de texto."));
    o.check(QStringLiteral("FILTROS_GUARDAR"),
            QStringLiteral("Manter o filtro criado ao fechar as janelas."));
    o.check(QStringLiteral("STOCK_TA_USA_ESTADOS"),
            QStringLiteral("O stock das transferências de armazém dependem dos estados das mesmas."));
    o.check(QStringLiteral("TA_EDITA_ESTADOS"),
            QStringLiteral("Nas transferências de armazém permitem edição directa dos estados."));
    o.check(QStringLiteral("LIGA_DOC_NOME"),
            QStringLiteral("Na ligação a outros documentos, incluir o identificação do documento ligado."));
    o.check(QStringLiteral("LIQUIDACOES_VARIAS_SERIES"),
            QStringLiteral("As liquidações podem liquidar documentos de outras séries."));
    o.finish();
    tabs->addTab(opcoes, QStringLiteral("Opções"));
    m_editPages << opcoes;

    // Dados da Empresa
    auto* empresa = new QWidget;
    ui::TRecordLayout e(empresa, *m_binder, 2);
    e.text(QStringLiteral("EMPRESA_NOME"), QStringLiteral("Nome:"));
    e.memo(QStringLiteral("EMPRESA_MORADA"), QStringLiteral("Morada:"));
    e.text(QStringLiteral("EMPRESA_CODIGO_POSTAL"), QStringLiteral("Código Postal:"));
    e.text(QStringLiteral("EMPRESA_LOCALIDADE"), QStringLiteral("Localidade:"));
    e.text(QStringLiteral("EMPRESA_DISTRITO"), QStringLiteral("Distrito:"));
    e.text(QStringLiteral("EMPRESA_PAIS"), QStringLiteral("País:"));
    e.text(QStringLiteral("EMPRESA_EMAIL"), QStringLiteral("E-Mail:"));
    e.text(QStringLiteral("EMPRESA_WEB"), QStringLiteral("Web:"));
    e.text(QStringLiteral("EMPRESA_NIF"), QStringLiteral("Contribuinte:"));
    e.text(QStringLiteral("EMPRESA_TELEFONE"), QStringLiteral("Telefone:"));
    e.text(QStringLiteral("EMPRESA_FAX"), QStringLiteral("Fax:"));
    e.text(QStringLiteral("EMPRESA_CONSERVATORIA"), QStringLiteral("Conservatória:"));
    e.text(QStringLiteral("EMPRESA_REGISTO"), QStringLiteral("Registo Comercial:"));
    e.number(QStringLiteral("EMPRESA_CAPITALSOCIAL"), QStringLiteral("Capital Social:"));
    e.finish();
    tabs->addTab(empresa, QStringLiteral("Dados da Empresa"));
    m_editPages << empresa;

    // Pessoal
    auto* pessoal = new QWidget;
    ui::TRecordLayout p(pessoal, *m_binder, 1);
    // The box holds 1 to 30, so a stored 31 would be shown as 30 and an empty field as 1. Showing
    // such a value does not write it to the row.
    p.add(spin(QStringLiteral("VENCIMENTOS_INICIO_MES"), 1, 30), QStringLiteral("Dia de inicio do mês:"));
    // An editor with an "X" that empties its field.
    const auto clearable = [this](QWidget* editor, const QString& field) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor, 1);
        auto* clear = new QToolButton;
        clear->setObjectName(field + QStringLiteral("_Clear"));
        clear->setText(QStringLiteral("X"));
        layout->addWidget(clear);
        connect(clear, &QToolButton::clicked, this, [this, field] { ClearField(field); });
        return row;
    };
    p.add(
        clearable(combo(QStringLiteral("VENCIMENTOS_TIPO_DOC"), {}), QStringLiteral("VENCIMENTOS_TIPO_DOC")),
        QStringLiteral("Tipo de Documento"));
    // Not bound to a field: the row stores the rubric's code, and showRubricaText looks up the
    // matching text in the tree. It is read-only because a typed text would have no code to store.
    m_rubricaText = new QLineEdit;
    m_rubricaText->setObjectName(QStringLiteral("VENCIMENTOS_RUBRICA_TEXTO"));
    m_rubricaText->setReadOnly(true);
    p.add(clearable(m_rubricaText, QStringLiteral("VENCIMENTOS_RUBRICA_ID")), QStringLiteral("Rúbrica"));
    m_rubricas = new QTreeWidget;
    m_rubricas->setObjectName(QStringLiteral("tlRubricas"));
    // Column 1 holds the code that PickRubrica stores, and the hidden column 2 the text that
    // showRubricaText displays. Changing the order of the columns means changing both methods.
    m_rubricas->setColumnCount(3);
    m_rubricas->setHeaderLabels({QStringLiteral("Rúbrica"), QStringLiteral("Código"), QString()});
    m_rubricas->hideColumn(2);
    // Enter raises itemActivated, and on some platforms a double click raises both signals.
    // PickRubrica may then run twice, the second time setting the same code again.
    connect(m_rubricas, &QTreeWidget::itemDoubleClicked, this, [this] { PickRubrica(); });
    connect(m_rubricas, &QTreeWidget::itemActivated, this, [this] { PickRubrica(); });
    p.add(m_rubricas, QString());
    p.text(QStringLiteral("VENCIMENTOS_DESCRICAO"), QStringLiteral("Descrição do Movimento"));
    p.check(QStringLiteral("VENCIMENTOS_LANCA_HORAS"),
            QStringLiteral("Lançar horas de pessoal em movimentos de obra, a cada registo."));
    p.finish();
    tabs->addTab(pessoal, QStringLiteral("Pessoal"));
    m_editPages << pessoal;

    // FrontOffice POS
    auto* pos = new QWidget;
    ui::TRecordLayout s(pos, *m_binder, 1);
    s.number(QStringLiteral("POS_UM_EURO_PONTOS"), QStringLiteral("1 Unidade Monetária = ... Pontos."));
    s.number(QStringLiteral("POS_UM_PONTO_EUROS"), QStringLiteral("1 Ponto = ... Unidades Monetárias."));
    s.number(QStringLiteral("POS_PONTOS_MINIMOS"), QStringLiteral("Pontos minimos no cartão para deduzir:"));
    s.number(QStringLiteral("POS_PONTOS_MAXIMOS"), QStringLiteral("Pontos maximos a deduzir:"));
    s.add(combo(QStringLiteral("POS_DINHEIRO_ID"), {}), QStringLiteral("Forma de Pagamento do Dinheiro"));
    s.finish();
    tabs->addTab(pos, QStringLiteral("FrontOffice POS"));
    m_editPages << pos;

    // Artigos
    auto* artigos = new QWidget;
    ui::TRecordLayout a(artigos, *m_binder, 1);
    a.add(combo(QStringLiteral("STK_TIPO_QTD"), fixedList({{0, "Inteiro"}, {1, "Fracção"}})),
          QStringLiteral("Tipo de Quantidade:"));
    a.add(combo(QStringLiteral("STK_UNIDADE_ID"), {}), QStringLiteral("Unidade de Medida:"));
    // The keys are strings here, not numbers as in the other fixed lists, because the field stores
    // a letter.
    a.add(combo(QStringLiteral("STK_CLASSE_SAFT"),
                fixedList({{QStringLiteral("P"), "Produtos"},
                           {QStringLiteral("S"), "Serviços"},
                           {QStringLiteral("O"), "Outros"},
                           {QStringLiteral("I"), "Impostos, Taxas e Encargos parafiscais"}})),
          QStringLiteral("Classe de Artigo:"));
    a.add(spin(QStringLiteral("A_DECIMAIS_PRECO"), 0, 6), QStringLiteral("Casas decimais - Preços:"));
    a.add(spin(QStringLiteral("A_DECIMAIS_QTD"), 0, 6), QStringLiteral("Casas decimais - Quantidades:"));
    a.check(QStringLiteral("STK_LISTA_STOCK"),
            QStringLiteral("Mostrar o Stock nas listagens e pesquisas de artigos."));
    a.finish();
    tabs->addTab(artigos, QStringLiteral("Artigos"));
    m_editPages << artigos;

    // Obras
    auto* obras = new QWidget;
    ui::TRecordLayout w(obras, *m_binder, 1);
    w.add(spin(QStringLiteral("M_DECIMAIS_PRECO"), 0, 6), QStringLiteral("Casas decimais - Preços:"));
    w.add(spin(QStringLiteral("M_DECIMAIS_QTD"), 0, 6), QStringLiteral("Casas decimais - Quantidades:"));
    w.finish();
    tabs->addTab(obras, QStringLiteral("Obras"));
    m_editPages << obras;

    // Contadores
    m_counters = new QTableWidget(0, 2);
    m_counters->setObjectName(QStringLiteral("cxGridContadores"));
    m_counters->setHorizontalHeaderLabels({QStringLiteral("Contador"), QStringLiteral("Valor")});
    m_counters->verticalHeader()->hide();
    m_counters->horizontalHeader()->setStretchLastSection(true);
    // cellChanged is also raised when the program sets an item, so counterEdited relies on
    // m_fillingCounters to tell a fill from the user's typing.
    connect(m_counters, &QTableWidget::cellChanged, this, [this](int r, int c) { counterEdited(r, c); });
    tabs->addTab(m_counters, QStringLiteral("Contadores"));
    return tabs;
}

QWidget* TDefGeralForm::pageUserFields() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pcCamposUtilizador"));
    // The second value is the prefix of the field names in the row, not a caption, so it must
    // match the columns exactly.
    const std::pair<const char*, const char*> subjects[] = {
        {"Clientes", "C_"},     {"Fornecedores", "F_"}, {"Artigos", "A_"},        {"Facturação", "D_"},
        {"Orçamentação", "O_"}, {"Encomendas", "E_"},   {"Transferências", "T_"},
    };
    for (const auto& [caption, prefix] : subjects) {
        auto* page = new QWidget;
        ui::TRecordLayout l(page, *m_binder, 3);
        // Field names are the prefix plus a numbered name: for "C_" the first is C_USER1C,
        // labelled "USER1C:". Each subject has 6 C, 3 N and 3 D fields, 12 in all, and each of
        // them is edited as text, including the N and D ones.
        const QString pre = QString::fromLatin1(prefix);
        QStringList fields;
        for (int i = 1; i <= 6; ++i) fields << QStringLiteral("USER%1C").arg(i);
        for (int i = 1; i <= 3; ++i) fields << QStringLiteral("USER%1N").arg(i);
        for (int i = 1; i <= 3; ++i) fields << QStringLiteral("USER%1D").arg(i);
        // The articles alone have three T fields as well, which gives A_USER1T to A_USER3T and 15
        // fields on that page.
        if (pre == QLatin1String("A_"))
            for (int i = 1; i <= 3; ++i) fields << QStringLiteral("USER%1T").arg(i);
        for (const QString& f : std::as_const(fields)) l.text(pre + f, f + QLatin1Char(':'));
        l.finish();
        tabs->addTab(page, QString::fromUtf8(caption));
    }
    return tabs;
}

QWidget* TDefGeralForm::pageBarcodes() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Puts the new box into the page's layout at once, so the groups appear in the order of these
    // calls.
    const auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title);
        layout->addWidget(box);
        return box;
    };
    // Shared by BARCODE_TIPO and CARTOES_CB_TIPO. NUMSERIES_CB_TIPO counts differently: EAN13 is 0
    // here but 1 there, where 0 stands for no formatting, so the lists cannot be swapped or
    // merged.
    const LookupList eanTypes = fixedList({{0, "EAN13"}, {1, "EAN8"}});
    {
        ui::TRecordLayout l(group(QStringLiteral(" Códigos de Barras das Grelhas de Cores e Tamanhos ")),
                            *m_binder, 3);
        l.text(QStringLiteral("BARCODE_PREFIXO"), QStringLiteral("Prefixo:"));
        l.number(QStringLiteral("BARCODE_CONTADOR"), QStringLiteral("Contador:"));
        l.add(combo(QStringLiteral("BARCODE_TIPO"), eanTypes), QStringLiteral("Tipo de Código:"));
    }
    {
        ui::TRecordLayout l(group(QStringLiteral(" Geração Automática de Códigos de Barras ")), *m_binder, 2);
        l.add(combo(QStringLiteral("BARCODE_ARTIGOS"), fixedList({{0, "Não criar códigos"},
                                                                  {1, "Código de Barras 1"},
                                                                  {2, "Código de Barras 2"},
                                                                  {3, "Código do Artigo"}})),
              QStringLiteral("Tabela de Produtos:"));
        l.add(combo(QStringLiteral("BARCODE_GRELHAS"),
                    fixedList(
                        {{0, "Não criar códigos"}, {1, "Código de Barras 1"}, {2, "Código de Barras 2"}})),
              QStringLiteral("Tabela de Grelhas:"));
    }
    {
        ui::TRecordLayout l(group(QStringLiteral(" Números de Série Automáticos ")), *m_binder, 3);
        l.text(QStringLiteral("NUMSERIES_CB_PREFIXO"), QStringLiteral("Prefixo:"));
        l.text(QStringLiteral("NUMSERIES_CB_SUFIXO"), QStringLiteral("Sufixo:"));
        l.number(QStringLiteral("NUMSERIES_CB_CONTADOR"), QStringLiteral("Contador:"));
        l.number(QStringLiteral("NUMSERIES_CB_TAMANHO"), QStringLiteral("Comprimento:"));
        l.add(combo(QStringLiteral("NUMSERIES_CB_TIPO"),
                    fixedList({{0, "Sem Formatação"}, {1, "EAN13"}, {2, "EAN8"}})),
              QStringLiteral("Tipo de Código:"));
    }
    {
        ui::TRecordLayout l(group(QStringLiteral(" Códigos de Barras dos Cartões de Clientes ")), *m_binder,
                            3);
        l.text(QStringLiteral("CARTOES_CB_PREFIXO"), QStringLiteral("Prefixo:"));
        l.number(QStringLiteral("CARTOES_CB_CONTADOR"), QStringLiteral("Contador:"));
        l.add(combo(QStringLiteral("CARTOES_CB_TIPO"), eanTypes), QStringLiteral("Tipo de Código:"));
    }
    layout->addStretch(1);
    return page;
}

QWidget* TDefGeralForm::pageCopias() {
    auto* page = new QWidget;
    ui::TRecordLayout l(page, *m_binder, 1);
    // Gives the fields DOC_COPIA1 to DOC_COPIA5; the second-copy name below has a field name
    // outside this pattern.
    for (int i = 1; i <= 5; ++i)
        l.text(QStringLiteral("DOC_COPIA%1").arg(i), QStringLiteral("Cópia %1").arg(i));
    l.text(QStringLiteral("DOC_2A_VIA"), QStringLiteral("2ª Via"));
    l.finish();
    return page;
}

// Loads the tree and the lists before the row is opened and attached, so that the editors have
// their entries when the row is first shown. If any step fails, the error is reported, what was
// opened is closed again and the result is false.
bool TDefGeralForm::OpenData() {
    try {
        FillRubricas(*m_settings, m_rubricas);
        const QString tipos = QStringLiteral("VENCIMENTOS_TIPO_DOC");
        // value() gives a null pointer for an unknown name, so each field named in this method
        // must have been made by combo in build, and be written here in upper case.
        m_combos.value(tipos)->setList(m_settings->TiposDocVencimentos());
        m_combos.value(QStringLiteral("STK_UNIDADE_ID"))->setList(m_settings->Unidades());
        m_combos.value(QStringLiteral("MOEDA_ID"))->setList(m_settings->Moedas());
        // Read once and given to all four VAT boxes, which saves three queries.
        const LookupList ivas = m_settings->Ivas();
        for (const char* f : {"IVA_VENDA_ID", "IVA_COMPRA_ID", "IVA_PORTES_ID", "IVA_ISENTO_ID"})
            m_combos.value(QLatin1String(f))->setList(ivas);
        m_combos.value(QStringLiteral("SERIE_ID"))->setList(m_settings->Series());
        // The default payment method is limited to the non-negative ones, while the cash method of
        // the POS below is chosen from the full list.
        m_combos.value(QStringLiteral("FORMA_PAG_ID"))->setList(m_settings->FormasPagamento(true));
        m_combos.value(QStringLiteral("POS_DINHEIRO_ID"))->setList(m_settings->FormasPagamento(false));
        m_combos.value(QStringLiteral("COND_PAG_ID"))->setList(m_settings->CondicoesPagamento());
        m_settings->Open();
    } catch (const DbError& e) {
        // Database errors are caught ahead of the general handler, which would otherwise take them
        // and leave the data module without a record.
        m_dm.RecordFIBError(e);
        CloseData();
        return false;
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
        CloseData();
        return false;
    }
    DataSet* ds = &m_settings->TabGeral();
    m_binder->setDataSet(ds);
    // An edit can also begin or end inside the settings object, not just through this window's
    // buttons, so the window follows the data set's own signals.
    connect(ds, &DataSet::stateChanged, this, [this] { updateStates(); });
    connect(ds, &DataSet::rowChanged, this, [this] { updateStates(); });
    updateStates();
    return true;
}

void TDefGeralForm::CloseData() {
    // The binder lets go first. Closing may raise stateChanged, and updateStates then finds no
    // data set instead of reading one that is being closed.
    m_binder->setDataSet(nullptr);
    try {
        // Errors from closing are reported here and not passed on, because this method is also
        // called from the destructor and from the catch blocks of OpenData.
        m_settings->Close();
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
    updateStates();
}

// True means that the window was shown, not that anything was saved. False means that the right is
// missing or the data could not be opened.
bool TDefGeralForm::Execute() {
    if (!UserAcessos().Acede(HelpContext)) return false;
    if (!OpenData()) return false;
    ShowModal();
    CloseData();
    return true;
}

void TDefGeralForm::fillCounters() {
    // Makes counterEdited ignore the changes made by this fill. The rollback restores the previous
    // value rather than false, so a fill that runs inside another guarded step does not lift that
    // step's guard.
    const QScopedValueRollback<bool> filling(m_fillingCounters, true);
    const QVector<TContador>& counters = m_settings->Counters();
    m_counters->setRowCount(int(counters.size()));
    const bool editing = m_settings->IsEditing();
    for (int r = 0; r < counters.size(); ++r) {
        auto* caption = new QTableWidgetItem(counters[r].caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // setItem deletes the item that was in the cell, so a pointer to an item taken before a
        // fill must not be used after it.
        m_counters->setItem(r, 0, caption);
        auto* value = new QTableWidgetItem(QString::number(counters[r].value));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFlags(editing ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_counters->setItem(r, 1, value);
    }
}

void TDefGeralForm::counterEdited(int row, int column) {
    if (m_fillingCounters || column != 1) return;
    QTableWidgetItem* item = m_counters->item(row, column);
    bool ok = false;
    // Accepts whole numbers with blanks around them: " 12 " gives 12, while "12a", "1,5" and an
    // empty cell leave ok false. "-5" is read correctly and is refused afterwards by SetCounter.
    const qint64 v = item ? item->text().trimmed().toLongLong(&ok) : 0;
    // With ok false the second test is skipped, so SetCounter never receives the 0 that stands for
    // unreadable text.
    if (!ok || !m_settings->SetCounter(row, v)) {
        // What cannot be a counter goes back to the value it had, and the user is told.
        const QScopedValueRollback<bool> filling(m_fillingCounters, true);
        if (item && row < m_settings->Counters().size()) {
            const TContador& c = m_settings->Counters()[row];
            // A cell that was simply emptied gets its old value back without a message. "abc" and
            // "-5" bring the warning first.
            if (ok || !item->text().trimmed().isEmpty())
                WarningBox(
                    QStringLiteral("O contador \"%1\" só aceita números inteiros a partir de 0: \"%2\" não "
                                   "foi aceite.")
                        .arg(c.caption, item->text().trimmed()));
            // The settings still hold the last accepted value, so that is what is restored. The
            // guard above keeps this setText from coming back into counterEdited.
            item->setText(QString::number(c.value));
        }
    }
}

// Brings the whole window in line with the settings and can be called at any time, also without a
// data set: the buttons, spin boxes, pages, counters and rubric text are worked out afresh and
// nothing is remembered between calls.
void TDefGeralForm::updateStates() {
    const bool open = m_binder->dataSet() != nullptr;
    const bool editing = m_settings->IsEditing();
    m_alterar->setEnabled(open && !editing);
    m_guardar->setEnabled(editing);
    m_cancelar->setEnabled(editing);
    // Values change only while editing.
    for (QSpinBox* s : std::as_const(m_spins)) {
        // Without the block, setValue would raise valueChanged and the spin box's lambda could
        // write the shown value into the row during an edit.
        const QSignalBlocker block(s);
        DataSet* ds = m_binder->dataSet();
        const QVariant v = ds && ds->active() && !ds->isEmpty() ? ds->value(s->objectName()) : QVariant();
        // An empty field shows the lowest number allowed, so a null VENCIMENTOS_INICIO_MES appears
        // as 1 while the row keeps its null.
        s->setValue(v.isNull() ? s->minimum() : v.toInt());
        s->setEnabled(editing);
    }
    for (QWidget* page : std::as_const(m_editPages)) page->setEnabled(editing);
    fillCounters();
    showRubricaText();
}

// Finds the text for the stored code in the tree, so the tree must be filled first. A code without
// a node leaves the line empty. Making the node current does not store anything, since PickRubrica
// is connected to double click and activation, not to selection.
void TDefGeralForm::showRubricaText() {
    DataSet* ds = m_binder->dataSet();
    const QString code = ds && ds->active() && !ds->isEmpty()
                             ? ds->value(QStringLiteral("VENCIMENTOS_RUBRICA_ID")).toString()
                             : QString();
    QString text;
    if (QTreeWidgetItem* node = FindTreeListNode(m_rubricas, code)) {
        text = node->text(2);
        m_rubricas->setCurrentItem(node);
    }
    m_rubricaText->setText(text);
}

void TDefGeralForm::ChooseFolderFor(const QString& field) {
    DataSet* ds = m_binder->dataSet();
    if (!ds || !ds->isEditing() || !chooseFolder) return;
    // Text typed but not yet written goes to the row before the dialog opens, so that the refresh
    // at the end does not replace it with the old value.
    m_binder->flush();
    // The chooser starts in the main folder, whatever folder the field holds now.
    const QString chosen = chooseFolder(this, m_dm.MainDir);
    if (chosen.isEmpty()) return;
    ds->setValue(field, chosen);
    m_binder->refresh();
}

void TDefGeralForm::ClearField(const QString& field) {
    DataSet* ds = m_binder->dataSet();
    if (!ds || !ds->isEditing()) return;
    // An invalid QVariant stores null, not an empty text or 0.
    ds->setValue(field, QVariant());
    m_binder->refresh();
    // The rubric line is not bound, so the binder's refresh does not reach it and it has to be
    // brought up to date here.
    showRubricaText();
}

void TDefGeralForm::PickRubrica() {
    DataSet* ds = m_binder->dataSet();
    QTreeWidgetItem* node = m_rubricas->currentItem();
    if (!ds || !ds->isEditing() || !node) return;
    // The code is stored, not the text; showRubricaText then reads it back from the row to display
    // the text.
    ds->setValue(QStringLiteral("VENCIMENTOS_RUBRICA_ID"), node->text(1));
    showRubricaText();
}

void TDefGeralForm::AlterarClick() {
    // The result of Edit is not needed: updateStates asks the settings whether an edit is running,
    // so after a refusal the buttons stay as they were.
    m_dm.Guard([this] { m_settings->Edit(); });
    updateStates();
}

// The flush must come first, or text still in an editor would be missing from what Save checks and
// posts. Save reports its own failures, so its result is not used; when the edit goes on after a
// refusal, updateStates leaves Guardar and Cancelar enabled.
void TDefGeralForm::GuardarClick() {
    m_binder->flush();
    m_settings->Save();
    updateStates();
}

// The counters are not part of the row, so their changed marks are tested here before the base
// class is asked. Outside an edit there is nothing to lose.
bool TDefGeralForm::HasUnsavedChanges() {
    if (!m_settings->IsEditing()) return false;
    for (const TContador& c : m_settings->Counters())
        if (c.changed) return true;
    return TContentForm::HasUnsavedChanges();
}

void TDefGeralForm::DiscardChanges() {
    TContentForm::DiscardChanges();
    // Asked again after the base call, so Cancel is skipped if that call has already ended the
    // edit. Cancel also brings back the counters, which live outside the row.
    if (m_settings->IsEditing()) m_dm.Guard([this] { m_settings->Cancel(); });
    updateStates();
}

void TDefGeralForm::CancelarClick() {
    m_dm.Guard([this] { m_settings->Cancel(); });
    // Puts the row's restored values back into the bound editors; the spin boxes and counters
    // follow through updateStates.
    m_binder->refresh();
    updateStates();
}

// The window is registered under a plain string, so the compiler cannot notice when that string
// and the one a caller uses no longer match.
void RegisterDefGeralForm() {
    // Its data set sits on the company's connection.
    RegisterWindow<TDefGeralForm>(QStringLiteral("EnsureDefGeralForm"), TWindowLifetime::PerCompany, false);
}
