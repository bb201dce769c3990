/*
 * Runs a three-step wizard: the user picks a source and one of its tables, links destination
 * fields to source fields, then runs the import and reads the result. Proximo moves forward only
 * when the current step has what the next one needs, and rebuilds the field lists only if
 * m_reloadRelations says the source choices changed. Links are held by position in m_links,
 * parallel to m_dest, and the trees just show them. IniciarImportacao passes them to RunImport on
 * the caller's transaction, which stays open until done() ends it. A single form is reused between
 * calls, so Execute resets the run state.
 */
#include "output/importdata/windows/ImportDataForm.h"

#include "core/shell/engine/DataImport.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::importdata;

namespace import_form_int {

constexpr int kLinkRole = Qt::UserRole;         // the linked source field's name
constexpr int kLinkPosRole = Qt::UserRole + 1;  // its position among the source fields

// Qt's filter form of "Texto (*.a *.b)|..."-style lists.
QString QtFilter(const QStringList& parts) {
    return parts.join(QStringLiteral(";;"));
}

// The one set of dialog callbacks, shared by all instances of the form. It is returned by
// reference, so what SetDialogs assigns is used by the next dialog opened. Each default gives an
// empty string when the user cancels, which the callers that pick a file or a connection read as
// "change nothing".
TImportDataForm::Dialogs& dialogs() {
    static TImportDataForm::Dialogs d{
        [](QWidget* parent, const QString& title, const QString& filter, bool save) {
            return save ? QFileDialog::getSaveFileName(parent, title, {}, filter)
                        : QFileDialog::getOpenFileName(parent, title, {}, filter);
        },
        [](QWidget* parent, const QString& current) {
            return QInputDialog::getText(parent, QStringLiteral("Ligação ODBC"),
                                         QStringLiteral("Nome da fonte de dados (DSN) ou cadeia de ligação:"),
                                         QLineEdit::Normal, current);
        },
        [](QWidget* parent, const QString& database) {
            return QInputDialog::getText(parent, QStringLiteral("Password"),
                                         QStringLiteral("Password da base de dados %1:").arg(database),
                                         QLineEdit::Password);
        }};
    return d;
}

// Adds a field as a top-level node with its type and size as child lines. The tree owns the nodes.
// They are appended in list order, so a node's top-level index is also the field's position in
// m_dest or m_source; sorting a tree would break that match.
QTreeWidgetItem* FieldNode(QTreeWidget* tree, const TImportField& f) {
    auto* node = new QTreeWidgetItem(tree, {f.name});
    new QTreeWidgetItem(node, {QStringLiteral("Tipo: ") + f.typeName});
    new QTreeWidgetItem(node, {QStringLiteral("Tamanho: ") + QString::number(f.size)});
    return node;
}

// The top-level node of the selection (a type or size line stands for its field).
int SelectedField(QTreeWidget* tree) {
    // With nothing selected the result is -1, which Ligar and Desligar reject.
    QTreeWidgetItem* item = tree->currentItem();
    if (!item) return -1;
    while (item->parent()) item = item->parent();
    return tree->indexOfTopLevelItem(item);
}

} // namespace import_form_int

using namespace import_form_int;

// Replaces only the callbacks that are set: passing just a file callback keeps the current odbc
// and password ones. The full previous set is returned, so passing it back later restores what was
// there.
TImportDataForm::Dialogs TImportDataForm::SetDialogs(Dialogs d) {
    Dialogs previous = dialogs();
    if (d.file) dialogs().file = std::move(d.file);
    if (d.odbc) dialogs().odbc = std::move(d.odbc);
    if (d.password) dialogs().password = std::move(d.password);
    return previous;
}

// Builds the pages first, then the button row, and only then calls sourceKindChanged and showPage,
// because those two use widgets from both.
TImportDataForm::TImportDataForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ImportDataForm"));
    setWindowTitle(QStringLiteral("Importação de Dados"));
    resize(760, 560);
    auto* root = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    pages->addWidget(buildSourcePage());
    pages->addWidget(buildRelationsPage());
    pages->addWidget(buildImportPage());
    root->addWidget(pages, 1);

    auto* buttons = new QHBoxLayout;
    btnGuardarPerfil = new QPushButton(QStringLiteral("Guardar Perfil"), this);
    btnCarregarPerfil = new QPushButton(QStringLiteral("Carregar Perfil"), this);
    btnAnterior = new QPushButton(QStringLiteral("Anterior"), this);
    btnProximo = new QPushButton(QStringLiteral("Próximo"), this);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    buttons->addWidget(btnGuardarPerfil);
    buttons->addWidget(btnCarregarPerfil);
    buttons->addStretch();
    buttons->addWidget(btnAnterior);
    buttons->addWidget(btnProximo);
    buttons->addWidget(btnCancelar);
    root->addLayout(buttons);
    btnProximo->setDefault(true);

    connect(btnGuardarPerfil, &QPushButton::clicked, this, &TImportDataForm::GuardarPerfil);
    connect(btnCarregarPerfil, &QPushButton::clicked, this, &TImportDataForm::CarregarPerfil);
    connect(btnAnterior, &QPushButton::clicked, this, &TImportDataForm::Anterior);
    connect(btnProximo, &QPushButton::clicked, this, &TImportDataForm::Proximo);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The combo was filled before its signal was connected, so the first source kind has to be
    // applied by hand.
    sourceKindChanged();
    showPage(0);
}

TImportDataForm::~TImportDataForm() = default;

// Builds the source step. Its signal handlers mostly just raise m_reloadRelations; the source's
// fields are read later, when the user moves on, so changing several options costs a single read.
QWidget* TImportDataForm::buildSourcePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOrigem"));
    page->setWindowTitle(QStringLiteral("Configuração da Origem"));
    auto* v = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("<b>Configuração dos Dados de Origem</b>"), page);
    v->addWidget(title);

    auto* form = new QFormLayout;
    cbTipoOrigem = new QComboBox(page);
    // The order of these entries must match TSrcDBType, since the current index is cast straight
    // to it. cbFormato below depends on TQueryFormat in the same way.
    cbTipoOrigem->addItems({QStringLiteral("ODBC (fonte de dados ou cadeia de ligação)"),
                            QStringLiteral("FireBird/Interbase"), QStringLiteral("Ficheiro de Texto")});
    form->addRow(QStringLiteral("Tipo de dados de origem"), cbTipoOrigem);
    auto* ligacao = new QHBoxLayout;
    edtLigacao = new QLineEdit(page);
    btnLigacao = new QPushButton(QStringLiteral("..."), page);
    btnLigacao->setFixedWidth(32);
    ligacao->addWidget(edtLigacao, 1);
    ligacao->addWidget(btnLigacao);
    form->addRow(QStringLiteral("Definições de ligação da Base de Dados de origem"), ligacao);
    v->addLayout(form);

    auto* middle = new QHBoxLayout;
    auto* tabelas = new QVBoxLayout;
    lstTabelas = new QListWidget(page);
    btnRecarregar = new QPushButton(QStringLiteral("Recarregar Tabelas"), page);
    cbFormato = new QComboBox(page);
    cbFormato->addItems({QStringLiteral("select * from tabela"), QStringLiteral("select * from \"tabela\""),
                         QStringLiteral("select * from [tabela]")});
    tabelas->addWidget(new QLabel(QStringLiteral("Tabelas"), page));
    tabelas->addWidget(lstTabelas, 1);
    tabelas->addWidget(btnRecarregar);
    tabelas->addWidget(new QLabel(QStringLiteral("Formato da consulta"), page));
    tabelas->addWidget(cbFormato);
    middle->addLayout(tabelas, 1);

    auto* grupos = new QVBoxLayout;
    gbFirebird = new QGroupBox(QStringLiteral(" Definições de Acesso a origem de dados FireBird/Interbase "), page);
    auto* fb = new QFormLayout(gbFirebird);
    edtServidor = new QLineEdit(gbFirebird);
    edtUtilizador = new QLineEdit(QStringLiteral("SYSDBA"), gbFirebird);
    edtPassword = new QLineEdit(gbFirebird);
    edtPassword->setEchoMode(QLineEdit::Password);
    cbCharSet = new QComboBox(gbFirebird);
    cbCharSet->addItems(FirebirdCharsets());
    cbCharSet->setCurrentText(QStringLiteral("ISO8859_1"));
    edtRole = new QLineEdit(gbFirebird);
    fb->addRow(QStringLiteral("Servidor:"), edtServidor);
    fb->addRow(QStringLiteral("Utilizador:"), edtUtilizador);
    fb->addRow(QStringLiteral("Password:"), edtPassword);
    fb->addRow(QStringLiteral("Character Set:"), cbCharSet);
    fb->addRow(QStringLiteral("Role:"), edtRole);
    grupos->addWidget(gbFirebird);

    gbTexto = new QGroupBox(QStringLiteral(" Definições de formato de Ficheiro de Texto "), page);
    auto* tx = new QVBoxLayout(gbTexto);
    chkCabecalho = new QCheckBox(QStringLiteral("A primeira linha contém os nomes dos campos."), gbTexto);
    chkAspas = new QCheckBox(QStringLiteral("Os campos estão delimitados com aspas duplas (\")"), gbTexto);
    tx->addWidget(chkCabecalho);
    tx->addWidget(chkAspas);
    auto* delim = new QGroupBox(QStringLiteral(" Delimitador "), gbTexto);
    auto* dl = new QHBoxLayout(delim);
    rbVirgula = new QRadioButton(QStringLiteral("Vírgula (,)"), delim);
    rbPontoVirgula = new QRadioButton(QStringLiteral("Ponto e Vírgula (;)"), delim);
    rbTab = new QRadioButton(QStringLiteral("Tab (#9)"), delim);
    rbOutro = new QRadioButton(QStringLiteral("Outro:"), delim);
    edtOutro = new QLineEdit(delim);
    // One character at most, since SourceSettings takes only the first.
    edtOutro->setMaxLength(1);
    edtOutro->setFixedWidth(28);
    // The four radio buttons share delim as parent, which makes Qt keep them mutually exclusive.
    // One is checked from the start, so there is a chosen delimiter at any time.
    rbVirgula->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{rbVirgula, rbPontoVirgula, rbTab, rbOutro, edtOutro})
        dl->addWidget(w);
    dl->addStretch();
    tx->addWidget(delim);
    grupos->addWidget(gbTexto);
    grupos->addStretch();
    middle->addLayout(grupos, 1);
    v->addLayout(middle, 1);

    connect(cbTipoOrigem, &QComboBox::currentIndexChanged, this, [this] { sourceKindChanged(); });
    connect(btnLigacao, &QPushButton::clicked, this, &TImportDataForm::EscolherLigacao);
    connect(btnRecarregar, &QPushButton::clicked, this, &TImportDataForm::RecarregarTabelas);
    // editingFinished also fires when the field merely loses focus, so the tables are reloaded
    // only after the user typed something. setText clears the modified flag, so a connection set
    // by EscolherLigacao or a profile does not cause a second reload here.
    connect(edtLigacao, &QLineEdit::editingFinished, this, [this] {
        if (edtLigacao->isModified()) RecarregarTabelas();
        edtLigacao->setModified(false);
    });
    // The source fields belong to the chosen table, so another row makes the lists and links of
    // the next page stale.
    connect(lstTabelas, &QListWidget::currentRowChanged, this, [this] { m_reloadRelations = true; });
    // Options that change the fields of the source rebuild the lists.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{chkCabecalho, chkAspas, rbVirgula,
                                                                      rbPontoVirgula, rbTab, rbOutro})
        connect(b, &QAbstractButton::toggled, this, [this] { m_reloadRelations = true; });
    connect(edtOutro, &QLineEdit::textChanged, this, [this] { m_reloadRelations = true; });
    connect(cbFormato, &QComboBox::currentIndexChanged, this, [this] { m_reloadRelations = true; });
    return page;
}

// Builds the linking step with two empty trees; reloadRelations fills them.
QWidget* TImportDataForm::buildRelationsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsDestino"));
    page->setWindowTitle(QStringLiteral("Configuração do Destino"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("<b>Configuração da Relação entre Campos</b>"), page));
    auto* h = new QHBoxLayout;
    tvDestino = new QTreeWidget(page);
    tvDestino->setHeaderLabel(QStringLiteral("Campos de Destino"));
    tvOrigem = new QTreeWidget(page);
    tvOrigem->setHeaderLabel(QStringLiteral("Campos de Origem"));
    auto* meio = new QVBoxLayout;
    btnLigar = new QPushButton(QStringLiteral("<< Ligar"), page);
    btnDesligar = new QPushButton(QStringLiteral("Desligar"), page);
    btnLimpar = new QPushButton(QStringLiteral("Limpar Ligações"), page);
    btnLigar->setToolTip(QStringLiteral("Ligar o campo de destino ao campo de origem seleccionado"));
    btnDesligar->setToolTip(QStringLiteral("Remover a ligação do campo de destino"));
    btnLimpar->setToolTip(QStringLiteral("Limpar as ligações e recarregar os campos"));
    meio->addStretch();
    meio->addWidget(btnLigar);
    meio->addWidget(btnDesligar);
    meio->addWidget(btnLimpar);
    meio->addStretch();
    h->addWidget(tvDestino, 1);
    h->addLayout(meio);
    h->addWidget(tvOrigem, 1);
    v->addLayout(h, 1);
    connect(btnLigar, &QPushButton::clicked, this, &TImportDataForm::Ligar);
    connect(btnDesligar, &QPushButton::clicked, this, &TImportDataForm::Desligar);
    connect(btnLimpar, &QPushButton::clicked, this, &TImportDataForm::LimparLigacoes);
    return page;
}

QWidget* TImportDataForm::buildImportPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsImportacao"));
    page->setWindowTitle(QStringLiteral("Importação de Dados"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("<b>Importação de Dados</b>"), page));
    btnIniciar = new QPushButton(QStringLiteral("Iniciar Importação"), page);
    memResultados = new QPlainTextEdit(page);
    memResultados->setReadOnly(true);
    auto* h = new QHBoxLayout;
    h->addWidget(btnIniciar);
    h->addStretch();
    v->addLayout(h);
    v->addWidget(memResultados, 1);
    connect(btnIniciar, &QPushButton::clicked, this, &TImportDataForm::IniciarImportacao);
    return page;
}

// Checks the table before touching any state, then runs the dialog modally. The source settings of
// an earlier call stay filled in, while links, results and the permission to import start again.
bool TImportDataForm::Execute(const QString& ATableName, kv::db::Transaction* ATransaction) {
    if (ATableName.isEmpty() || !ATransaction) return false;
    try {
        if (!IsImportTable(*ATransaction, ATableName)) return false;
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    m_canDoImport = false;
    m_doImportActive = false;
    m_linkedCount = 0;
    m_table = ATableName;
    m_tr = ATransaction;
    memResultados->clear();
    // The destination table may differ from the last call, so the lists must be rebuilt even if
    // the source stayed the same.
    m_reloadRelations = true;
    showPage(0);
    const bool ok = exec() == QDialog::Accepted;
    // The transaction belongs to the caller and is only borrowed while the dialog runs. Clearing
    // the pointer keeps the reused form from touching it afterwards.
    m_tr = nullptr;
    return ok;
}

// Every way out comes through here: accept, reject and closing the window all call done(). The
// transaction is ended before the dialog closes, so a failed commit can still keep it open, while
// a failed rollback is reported and the dialog closes anyway.
void TImportDataForm::done(int result) {
    if (m_doImportActive) return; // the run stops through its progress window
    // If the transaction is no longer active there is nothing to end and the dialog just closes.
    if (m_tr && m_tr->isActive()) {
        try {
            if (result == QDialog::Accepted)
                m_tr->commit();
            else
                m_tr->rollback();
        } catch (const std::exception& e) {
            kv::ReportError(QString::fromUtf8(e.what()));
            if (result == QDialog::Accepted) return; // the import stays to be confirmed or cancelled
        }
    }
    QDialog::done(result);
}

// Adapts the first page to the chosen kind. The table list is emptied because its names came from
// the previous kind, which also holds Proximo back until tables are listed again.
void TImportDataForm::sourceKindChanged() {
    const auto kind = TSrcDBType(cbTipoOrigem->currentIndex());
    lstTabelas->clear();
    m_reloadRelations = true;
    gbFirebird->setVisible(kind == TSrcDBType::sdtFIB);
    gbTexto->setVisible(kind == TSrcDBType::sdtTXT);
    const bool text = kind == TSrcDBType::sdtTXT;
    cbFormato->setEnabled(!text);
    // For text files the list is filled from the connection text and cannot be changed by hand;
    // code can still select rows in it while it is disabled.
    lstTabelas->setEnabled(!text);
    btnRecarregar->setEnabled(!text);
    // An ODBC connection is entered only through its dialog, so the field is read-only and takes
    // the window's colour to show it.
    edtLigacao->setReadOnly(kind == TSrcDBType::sdtADO);
    QPalette p = edtLigacao->palette();
    p.setColor(QPalette::Base, kind == TSrcDBType::sdtADO ? palette().color(QPalette::Window)
                                                         : palette().color(QPalette::Base));
    edtLigacao->setPalette(p);
}

// Gathers the first page into one value, used for listing tables, reading fields, importing and
// saving a profile, so all four see the same source.
kv::importdata::TSourceSettings TImportDataForm::SourceSettings() const {
    TSourceSettings s;
    s.kind = TSrcDBType(cbTipoOrigem->currentIndex());
    s.connection = edtLigacao->text().trimmed();
    s.format = TQueryFormat(cbFormato->currentIndex());
    s.fibServer = edtServidor->text().trimmed();
    s.fibUser = edtUtilizador->text().trimmed();
    // Not trimmed, unlike the other text fields, because spaces can be part of a password.
    s.fibPassword = edtPassword->text();
    s.fibCharset = cbCharSet->currentText();
    s.fibRole = edtRole->text().trimmed();
    s.txtHeader = chkCabecalho->isChecked();
    s.txtQuoted = chkAspas->isChecked();
    // Comma is the fallback as well as a choice: "Outro" with an empty box also gives a comma.
    if (rbPontoVirgula->isChecked())
        s.txtDelimiter = QLatin1Char(';');
    else if (rbTab->isChecked())
        s.txtDelimiter = QLatin1Char('\t');
    else if (rbOutro->isChecked() && !edtOutro->text().isEmpty())
        s.txtDelimiter = edtOutro->text().at(0);
    else
        s.txtDelimiter = QLatin1Char(',');
    return s;
}

// The reverse of SourceSettings, used when a profile is loaded. The connection is set after
// sourceKindChanged, and the tables are not listed here; CarregarPerfil does that once everything
// is in place.
void TImportDataForm::applySettings(const TSourceSettings& s) {
    cbTipoOrigem->setCurrentIndex(int(s.kind));
    sourceKindChanged(); // also when the index did not change
    edtLigacao->setText(s.connection);
    cbFormato->setCurrentIndex(int(s.format));
    edtServidor->setText(s.fibServer);
    edtUtilizador->setText(s.fibUser);
    edtPassword->clear();
    // The combo is not editable, so a charset missing from its list leaves the current choice as
    // it was.
    cbCharSet->setCurrentText(s.fibCharset);
    edtRole->setText(s.fibRole);
    chkCabecalho->setChecked(s.txtHeader);
    chkAspas->setChecked(s.txtQuoted);
    const QChar d = s.txtDelimiter;
    // Qt refuses to uncheck the checked button of an exclusive group, so the change happens when
    // the right one is checked. Going from comma to semicolon, the first call does nothing and the
    // second checks semicolon, which unchecks comma.
    rbVirgula->setChecked(d == QLatin1Char(','));
    rbPontoVirgula->setChecked(d == QLatin1Char(';'));
    rbTab->setChecked(d == QLatin1Char('\t'));
    // Any other delimiter goes to "Outro": '|' checks rbOutro and fills its box, while a comma
    // once typed there comes back as rbVirgula.
    const bool other = d != QLatin1Char(',') && d != QLatin1Char(';') && d != QLatin1Char('\t');
    rbOutro->setChecked(other);
    edtOutro->setText(other ? QString(d) : QString());
}

// Opens the dialog that fits the source kind and, if something was chosen, lists its tables at
// once.
void TImportDataForm::EscolherLigacao() {
    const auto kind = TSrcDBType(cbTipoOrigem->currentIndex());
    QString chosen;
    if (kind == TSrcDBType::sdtADO) {
        chosen = dialogs().odbc(this, edtLigacao->text());
    } else if (kind == TSrcDBType::sdtFIB) {
        chosen = dialogs().file(this, QStringLiteral("Abrir Base de Dados"),
                                QtFilter({QStringLiteral("Firebird (*.fdb)"), QStringLiteral("Interbase (*.gdb)"),
                                          QStringLiteral("Interbase 7.x (*.ib)"), QStringLiteral("Todos (*)")}),
                                false);
    } else {
        chosen = dialogs().file(this, QString(),
                                QtFilter({QStringLiteral("Ficheiros de Texto (*.txt *.csv *.TXT *.CSV)"),
                                          QStringLiteral("Todos os ficheiros (*)")}),
                                false);
    }
    // Cancelling keeps the current connection and its tables.
    if (chosen.isEmpty()) return;
    edtLigacao->setText(chosen);
    RecarregarTabelas();
}

// Opens the source just long enough to read its table names. The first one is selected, so the
// user can go on without picking; after a failure the list stays empty and Proximo does not leave
// the page.
void TImportDataForm::RecarregarTabelas() {
    lstTabelas->clear();
    m_reloadRelations = true;
    if (edtLigacao->text().trimmed().isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList tables;
    try {
        std::unique_ptr<TImportSource> source = MakeSource(SourceSettings());
        tables = source->Tables();
        source->Close();
    } catch (const std::exception&) {
        tables.clear(); // a source that cannot be opened lists nothing
    }
    // Reached on failure too, since the handler above swallows the exception; each
    // setOverrideCursor needs its own restore or the wait cursor stays.
    QApplication::restoreOverrideCursor();
    lstTabelas->addItems(tables);
    if (lstTabelas->count() > 0) lstTabelas->setCurrentRow(0);
    m_reloadRelations = true;
}

// Empty when no row is current, which Proximo takes as "no table yet".
QString TImportDataForm::chosenTable() const {
    QListWidgetItem* item = lstTabelas->currentItem();
    return item ? item->text() : QString();
}

// Pages count from 0, so on page 2, the last, the forward button becomes "Terminar".
void TImportDataForm::showPage(int page) {
    pages->setCurrentIndex(page);
    btnAnterior->setEnabled(page > 0);
    btnProximo->setText(page == 2 ? QStringLiteral("Terminar") : QStringLiteral("Próximo"));
}

// Each step has its own condition: a chosen table for the first, at least one link for the second.
// On the last page accept() leads to done(), which commits.
void TImportDataForm::Proximo() {
    switch (pages->currentIndex()) {
    case 0:
        if (chosenTable().isEmpty()) return;
        // Skipped when nothing changed, so going back to look at the source and forward again
        // keeps the links already made.
        if (m_reloadRelations) reloadRelations();
        showPage(1);
        return;
    case 1:
        if (m_linkedCount <= 0) return;
        // Permission to import is given on entering the last page and used up by one run; going
        // back and forward grants it again.
        m_canDoImport = true;
        showPage(2);
        return;
    default:
        accept();
    }
}

void TImportDataForm::Anterior() {
    if (pages->currentIndex() > 0) showPage(pages->currentIndex() - 1);
}

// Reads the fields of both sides again and drops all links. Destination and source share one try
// block, so if the destination cannot be read the source is not read either.
void TImportDataForm::reloadRelations() {
    m_canDoImport = false;
    tvDestino->clear();
    tvOrigem->clear();
    m_dest.clear();
    m_source.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        if (m_tr) m_dest = kv::importdata::DestinationFields(*m_tr, m_table);
        std::unique_ptr<TImportSource> source = MakeSource(SourceSettings());
        m_source = source->Fields(chosenTable());
        source->Close();
    } catch (const TImportError& e) {
        failure = e.message(); // a file over the limits says so
    } catch (const std::exception&) {
        // a source that cannot be opened leaves its tree empty
    }
    QApplication::restoreOverrideCursor();
    for (const TImportField& f : std::as_const(m_dest)) FieldNode(tvDestino, f);
    for (const TImportField& f : std::as_const(m_source)) {
        TImportField shown = f;
        // Quotes are removed only from the name shown, so "NOME" in quotes appears as NOME while
        // m_source keeps the original. Links take the shown name together with the position.
        if (shown.name.startsWith(QLatin1Char('"'))) shown.name.remove(0, 1);
        if (shown.name.endsWith(QLatin1Char('"'))) shown.name.chop(1);
        FieldNode(tvOrigem, shown);
    }
    // One unlinked entry per destination field. The size must equal m_dest, because both are
    // indexed by the same position.
    m_links = QVector<Link>(m_dest.size());
    m_linkedCount = 0;
    m_reloadRelations = false;
    // Reported last, when the cursor is normal again and trees, links and flags already agree.
    if (!failure.isEmpty()) kv::ReportError(failure);
}

// The one place that changes a single link, for linking and unlinking alike. An empty source name
// removes the link and forces its position to -1.
void TImportDataForm::setLink(int destPos, const QString& sourceName, int sourcePos) {
    if (destPos < 0 || destPos >= m_links.size()) return;
    m_links[destPos] = {sourceName, sourceName.isEmpty() ? -1 : sourcePos};
    // Counted afresh, because replacing an existing link must not raise the total: with two fields
    // linked, relinking one still gives 2.
    m_linkedCount = 0;
    for (const Link& l : std::as_const(m_links))
        if (!l.sourceName.isEmpty()) ++m_linkedCount;
    drawDestination(destPos);
}

// Redraws one destination node from m_links, so the link must be stored before this is called.
void TImportDataForm::drawDestination(int destPos) {
    QTreeWidgetItem* node = tvDestino->topLevelItem(destPos);
    if (!node) return;
    const Link& l = m_links.at(destPos);
    node->setData(0, kLinkRole, l.sourceName);
    node->setData(0, kLinkPosRole, l.sourcePos);
    if (l.sourceName.isEmpty()) {
        // Taking the label away is not enough: the node's own text was blanked when it was linked
        // and has to be put back.
        tvDestino->removeItemWidget(node, 0);
        node->setText(0, m_dest.at(destPos).name);
        return;
    }
    // The name in bold, the source's in red: drawn by a label over the node.
    node->setText(0, QString());
    // Both names go in with a single arg call, so a field name containing "%2" is not itself
    // replaced, and they are escaped so a '<' in a name is not read as markup.
    auto* label = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span style=\"color:red\">[%2]</span>")
                                 .arg(m_dest.at(destPos).name.toHtmlEscaped(), l.sourceName.toHtmlEscaped()));
    label->setObjectName(QStringLiteral("lblLigacao"));
    // The node's text is empty while linked, so the label carries the plain names for assistive
    // tools.
    label->setAccessibleName(m_dest.at(destPos).name + QStringLiteral("  [") + l.sourceName + QLatin1Char(']'));
    // The tree takes ownership of the label and deletes the one it replaces, so relinking a field
    // leaves no old label behind.
    tvDestino->setItemWidget(node, 0, label);
}

// Needs a selection in both trees. A field that is already linked is changed only after the user
// confirms.
void TImportDataForm::Ligar() {
    const int d = SelectedField(tvDestino);
    const int s = SelectedField(tvOrigem);
    if (d < 0 || s < 0 || d >= m_dest.size() || s >= m_source.size()) return;
    const QString current = m_links.at(d).sourceName;
    if (!current.isEmpty() &&
        !kv::AskConfirm(QStringLiteral("O campo de destino [") + m_dest.at(d).name +
                        QStringLiteral("] já está ligado ao campo [") + current + QStringLiteral("]. Quer substituir?")))
        return;
    // The source node's text can be used as the name because only destination nodes are blanked
    // for a label.
    setLink(d, tvOrigem->topLevelItem(s)->text(0), s);
}

// Does nothing, and asks nothing, when the selected field has no link.
void TImportDataForm::Desligar() {
    const int d = SelectedField(tvDestino);
    if (d < 0 || d >= m_links.size() || m_links.at(d).sourceName.isEmpty()) return;
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo remover a ligação do campo de destino [") + m_dest.at(d).name +
                        QStringLiteral("] ?")))
        return;
    setLink(d, QString(), -1);
}

void TImportDataForm::LimparLigacoes() {
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo limpar as ligações e recarregar os campos?"))) return;
    // Reading the fields again replaces m_links with empty entries, and that is what clears the
    // links.
    reloadRelations();
}

// Links without asking, even over an existing link. The destination name ignores case, but the
// source name must match the shown text exactly, without its outer quotes. With repeated names the
// last one wins: for sources A, B, A, asking for "A" gives position 2.
bool TImportDataForm::LinkByName(const QString& dest, const QString& source) {
    int d = -1, s = -1;
    for (int i = 0; i < m_dest.size(); ++i)
        if (m_dest.at(i).name.compare(dest, Qt::CaseInsensitive) == 0) d = i;
    for (int i = 0; i < tvOrigem->topLevelItemCount(); ++i)
        if (tvOrigem->topLevelItem(i)->text(0) == source) s = i;
    if (d < 0 || s < 0) return false;
    setLink(d, source, s);
    return true;
}

// Lists only the linked fields, in destination order. Each entry's first value is an index into
// m_dest, so it is valid only with the m_dest it was built from.
QList<TImportLink> TImportDataForm::Links() const {
    QList<TImportLink> links;
    for (int i = 0; i < m_links.size(); ++i)
        if (!m_links.at(i).sourceName.isEmpty()) links.append({i, m_links.at(i).sourceName, m_links.at(i).sourcePos});
    return links;
}

// Runs the import with a progress window, then shows the result lines or the error. It neither
// commits nor rolls back: the user reads the outcome first and decides with "Terminar" or
// "Cancelar".
void TImportDataForm::IniciarImportacao() {
    if (!m_canDoImport || !m_tr) return;
    memResultados->clear();
    // A range of 0 to 0 makes Qt show a busy bar, as no total is known here.
    QProgressDialog progress(QStringLiteral("A importar dados..."), QStringLiteral("Parar"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Importação de Dados"));
    progress.setMinimumDuration(500);
    progress.setWindowModality(Qt::WindowModal);
    // Set before any events are processed, so that done() ignores attempts to close the wizard
    // while rows are being copied.
    m_doImportActive = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines;
    try {
        std::unique_ptr<TImportSource> source = MakeSource(SourceSettings());
        const TImportResult r =
            RunImport(*m_tr, m_table, m_dest, Links(), *source, chosenTable(), [&progress](int rows) {
                // Events are handled only on multiples of 100, which keeps their cost low. The
                // "Parar" click is seen only then: pressed at row 130, it takes effect at row 200,
                // where the same call returns false.
                if (rows % 100 == 0) {
                    progress.setLabelText(QStringLiteral("Registos lidos: %1").arg(rows));
                    QCoreApplication::processEvents();
                }
                return !progress.wasCanceled();
            });
        lines = r.lines;
        // The notice goes in before the last six lines of the result: with ten lines it is
        // inserted at index 4.
        if (r.stopped) lines.insert(lines.size() - 6, QStringLiteral("Importação interrompida pelo utilizador."));
    } catch (const std::exception& e) {
        lines << QStringLiteral("A importação não foi feita: ") + QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    m_doImportActive = false;
    memResultados->setPlainText(lines.join(QLatin1Char('\n')));
    m_canDoImport = false; // once per visit of this page
}

// Saves the links by field name, not position, so they can still be matched if the fields change
// order. The table is saved as its row in the list, -1 when none is selected.
void TImportDataForm::GuardarPerfil() {
    const QString file = dialogs().file(this, QStringLiteral("Guardar Perfil"),
                                        QStringLiteral("Ficheiros de Definições (*.def *.DEF)"), true);
    if (file.isEmpty()) return;
    TImportProfile p;
    p.source = SourceSettings();
    p.table = lstTabelas->currentRow();
    for (const TImportLink& l : Links()) p.relations.append({m_dest.at(l.destPos).name, l.sourceName});
    QString error;
    // The extension is added only when there is none: "clientes" becomes "clientes.def", but
    // "clientes.v2" is kept as typed.
    if (!SaveImportProfile(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".def") : file, p, &error))
        kv::ReportError(QStringLiteral("Não foi possível guardar o perfil: ") + error);
}

// Restores a saved setup in dependency order: settings, password, tables, fields, links. A profile
// that cannot be read is reported before anything on the form has changed.
void TImportDataForm::CarregarPerfil() {
    const QString file = dialogs().file(this, QStringLiteral("Carregar Perfil"),
                                        QStringLiteral("Ficheiros de Definições (*.def *.DEF)"), false);
    if (file.isEmpty()) return;
    TImportProfile p;
    try {
        p = LoadImportProfile(file);
    } catch (const TImportError& e) {
        kv::ReportError(e.message());
        return;
    }
    lstTabelas->clear();
    applySettings(p.source);
    // A profile keeps no password: a server asks for it.
    if (p.source.kind == TSrcDBType::sdtFIB && !p.source.fibServer.isEmpty())
        edtPassword->setText(dialogs().password(this, p.source.fibServer + QLatin1Char(':') + p.source.connection));
    // Text files are listed by matching the connection text, without opening a source. For the
    // other kinds the source is opened to list its tables, so the password has to be in place by
    // now.
    if (p.source.kind == TSrcDBType::sdtTXT) {
        lstTabelas->addItems(TextFilesMatching(p.source.connection));
        if (lstTabelas->count() > 0) lstTabelas->setCurrentRow(0);
    } else {
        RecarregarTabelas();
    }
    // A saved row beyond the list is ignored: row 3 with two tables leaves the first one selected.
    if (p.table >= 0 && p.table < lstTabelas->count()) lstTabelas->setCurrentRow(p.table);
    // Must come before the links, which it would otherwise erase. It also clears
    // m_reloadRelations, so the next Proximo does not rebuild the lists and lose the restored
    // links.
    reloadRelations();
    // Links whose field no longer exists on either side are silently skipped.
    for (const auto& [dest, source] : std::as_const(p.relations)) LinkByName(dest, source);
}

// The form has no parent, so it is deleted when the application is about to quit rather than
// outliving it. QPointer turns null once the form is gone, so a later call would build a new one
// instead of using a dangling pointer.
TImportDataForm* CreateImportDataForm() {
    static QPointer<TImportDataForm> form;
    if (!form) {
        form = new TImportDataForm;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}

// The form is created on the first import, not at registration. The transaction is passed by
// address and used only until Execute returns.
void RegisterImportData() {
    SetDataImporter([](const QString& table, kv::db::Transaction& tr) {
        TImportDataForm* form = CreateImportDataForm();
        return form && form->Execute(table, &tr);
    });
}
