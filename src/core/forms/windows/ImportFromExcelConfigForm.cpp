/*
 * Lets the user link target fields to spreadsheet columns and set the import options, and keeps
 * such settings as named models. Execute points fSettings at the caller's settings or at an own
 * copy; ShowSettings copies them to the widgets and StoreSettings copies them back. Models pass
 * through the same pair, so loading or saving one changes fSettings at once, not only on
 * accepting. The links live in the combo boxes of the rows, found by caption, where the first
 * choice means no link.
 */
#include "core/forms/windows/ImportFromExcelConfigForm.h"

#include "core/forms/windows/EditDlg.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Spreadsheet.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

TImportFromExcelConfigForm::TImportFromExcelConfigForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("ImportFromExcelConfigForm"));
    setWindowTitle(QStringLiteral("Configuração da Importação de Dados"));

    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Definições"));
    // Makes an action, connects it and puts it on the bar; the action is returned for the one that
    // must be enabled or disabled later.
    auto add = [this, bar](const QString& caption, auto slot) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, slot);
        bar->addLargeButton(a);
        return a;
    };
    // The settings must be stored before accept, because the caller reads them once Execute
    // returns.
    add(QStringLiteral("Aceitar"), [this] {
        StoreSettings();
        accept();
    });
    add(QStringLiteral("Cancelar"), [this] { reject(); });
    add(QStringLiteral("Guardar como modelo"), [this] {
        QString name;
        if (EditTextDialog(QStringLiteral("Indique um nome para estas definições"), name) !=
            QDialog::Accepted)
            return;
        SaveModel(name);
    });
    actAssociar = add(QStringLiteral("Associar Automaticamente"), [this] { AutoLink(); });
    add(QStringLiteral("Limpar Ligações"), [this] { ClearLinks(); });

    auto* body = new QHBoxLayout;
    m_pages = new QTabWidget;
    m_rows = new QTableWidget(0, 3);
    m_rows->setObjectName(QStringLiteral("cxVerticalGrid"));
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Coluna"), QString()});
    m_rows->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rows->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_rows->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    m_rows->setColumnWidth(1, 90);
    m_rows->setColumnWidth(2, 28);
    m_rows->verticalHeader()->hide();
    m_pages->addTab(m_rows, QStringLiteral("Colunas"));

    auto* opcoes = new QWidget;
    auto* opLayout = new QVBoxLayout(opcoes);
    auto* form = new QFormLayout;
    seIniciarLinha = new QSpinBox;
    seIniciarLinha->setObjectName(QStringLiteral("seIniciarLinha"));
    // The lower limits, 1 for the start and 0 for the stop, match the values ShowSettings clamps
    // to.
    seIniciarLinha->setRange(1, 1048576);
    sePararLinha = new QSpinBox;
    sePararLinha->setObjectName(QStringLiteral("sePararLinha"));
    sePararLinha->setRange(0, 1048576);
    form->addRow(QStringLiteral("Iniciar na Linha:"), seIniciarLinha);
    form->addRow(QStringLiteral("Parar na Linha:"), sePararLinha);
    opLayout->addLayout(form);
    ckbIgnoreEmptyLines = new QCheckBox(QStringLiteral("Ignorar linhas vazias."));
    ckbIgnoreEmptyLines->setChecked(true);
    opLayout->addWidget(ckbIgnoreEmptyLines);
    auto* modo = new QGroupBox;
    auto* modoLayout = new QVBoxLayout(modo);
    rbImportarTudo = new QRadioButton(QStringLiteral("Criar registo novos e actualizar existentes."));
    rbNaoActualizarExistentes = new QRadioButton(QStringLiteral("Não actualizar registos existentes."));
    rbNaoCriarNovos = new QRadioButton(QStringLiteral("Não criar registos novos."));
    rbImportarTudo->setChecked(true);
    // The three buttons share one parent, which makes them exclude each other. HideModes hides
    // them through that parent, so they must stay together in a box of their own.
    for (QRadioButton* b : {rbImportarTudo, rbNaoActualizarExistentes, rbNaoCriarNovos})
        modoLayout->addWidget(b);
    opLayout->addWidget(modo);
    m_extra = new QWidget;
    m_extra->setObjectName(QStringLiteral("ExtraOptions"));
    opLayout->addWidget(m_extra);
    opLayout->addStretch(1);
    m_pages->addTab(opcoes, QStringLiteral("Opções"));
    body->addWidget(m_pages, 3);

    auto* modelos = new QGroupBox(QStringLiteral(" Modelos Guardados "));
    auto* modLayout = new QVBoxLayout(modelos);
    lbModelos = new QListWidget;
    lbModelos->setObjectName(QStringLiteral("lbModelos"));
    modLayout->addWidget(lbModelos);
    body->addWidget(modelos, 2);
    BodyLayout()->addLayout(body, 1);
    connect(lbModelos, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { LoadModel(item->text()); });
    resize(640, 480);
}

// Sheet, data set and settings must be in the members before the rows and widgets are filled, as
// those steps read them. The sheet may be null, in which case only automatic linking is turned
// off.
bool TImportFromExcelConfigForm::Execute(const kv::Sheet* ASpreadBook, kv::DataSet* ADataSet,
                                         TImportFromExcelSettings* ASettings) {
    fSpreadBook = ASpreadBook;
    fDataSet = ADataSet;
    fSettings = ASettings ? ASettings : &m_ownSettings;
    actAssociar->setEnabled(fSpreadBook != nullptr);
    FillTargetRows();
    ShowSettings();
    fillModels();
    return ShowModal() == QDialog::Accepted;
}

// Sets the mode to import everything before the dialog shows it, and runs without a data set.
// Accepting still stores the mode from the radio buttons, so the preset is only the starting
// state.
bool TImportFromExcelConfigForm::ExecuteCreateOnly(const kv::Sheet* ASpreadBook,
                                                   TImportFromExcelSettings* ASettings) {
    TImportFromExcelSettings& s = ASettings ? *ASettings : m_ownSettings;
    s.importarTudo = true;
    s.naoActualizar = s.naoCriar = false;
    return Execute(ASpreadBook, nullptr, &s);
}

void TImportFromExcelConfigForm::HideModes() {
    // Hides the whole box; the buttons keep their state and StoreSettings still reads it.
    rbImportarTudo->parentWidget()->hide();
}

void TImportFromExcelConfigForm::FillTargetRows() {
    // Old rows go first, so without a data set the list ends empty.
    ClearTargetRows();
    if (!fDataSet) return;
    for (const QString& name : ImportTargetFields(*fDataSet)) AddTargetRow(name);
}

void TImportFromExcelConfigForm::ClearTargetRows() {
    m_rows->setRowCount(0);
}

// Adds a row with the field, its column choice and a button to clear it. The caption works as the
// key of the row: the lookups take the first match, so captions should be unique.
void TImportFromExcelConfigForm::AddTargetRow(const QString& caption) {
    const int row = m_rows->rowCount();
    m_rows->insertRow(row);
    auto* item = new QTableWidgetItem(caption);
    // Enabled only, so the field name can be neither edited nor selected.
    item->setFlags(Qt::ItemIsEnabled);
    m_rows->setItem(row, 0, item);
    auto* combo = new QComboBox;
    combo->addItems(ImportColumnChoices());
    combo->setMaxVisibleItems(20);
    m_rows->setCellWidget(row, 1, combo);
    auto* clear = new QToolButton;
    clear->setText(QStringLiteral("X"));
    clear->setToolTip(QStringLiteral("Limpar a ligação"));
    // The combo is the context object, so the connection goes when the row's combo is destroyed.
    connect(clear, &QToolButton::clicked, combo, [combo] { combo->setCurrentIndex(0); });
    m_rows->setCellWidget(row, 2, clear);
}

QStringList TImportFromExcelConfigForm::TargetCaptions() const {
    QStringList out;
    for (int r = 0; r < m_rows->rowCount(); ++r) out << m_rows->item(r, 0)->text();
    return out;
}

// Callers use the result without a null check, so a row must be added through AddTargetRow, which
// puts the combo in place.
QComboBox* TImportFromExcelConfigForm::rowCombo(int row) const {
    return qobject_cast<QComboBox*>(m_rows->cellWidget(row, 1));
}

QString TImportFromExcelConfigForm::RowColumn(const QString& caption) const {
    const int r = TargetCaptions().indexOf(caption);
    return r < 0 ? QString() : rowCombo(r)->currentText();
}

// Text is trimmed and capitalised before the search, so " c " finds "C". A column not in the list
// gives -1, raised to 0, which clears the link; an unknown caption changes nothing.
void TImportFromExcelConfigForm::SetRowColumn(const QString& caption, const QString& column) {
    const int r = TargetCaptions().indexOf(caption);
    if (r < 0) return;
    const int i = rowCombo(r)->findText(column.trimmed().toUpper());
    rowCombo(r)->setCurrentIndex(std::max(i, 0));
}

void TImportFromExcelConfigForm::ShowSettings() {
    TImportFromExcelSettings& s = *fSettings;
    // One mode must be set: the checked button of an exclusive group ignores setChecked(false), so
    // with three false flags the choice from an earlier run would stay.
    if (!s.importarTudo && !s.naoActualizar && !s.naoCriar) s.importarTudo = true;
    // Values out of range are raised to the lowest allowed: a first line of 0 becomes 1, a last
    // line of -3 becomes 0.
    seIniciarLinha->setValue(std::max(s.primeiraLinha, 1));
    sePararLinha->setValue(std::max(s.ultimaLinha, 0));
    ckbIgnoreEmptyLines->setChecked(s.ignoraLinhasVazias);
    rbImportarTudo->setChecked(s.importarTudo);
    rbNaoActualizarExistentes->setChecked(s.naoActualizar);
    rbNaoCriarNovos->setChecked(s.naoCriar);
    LoadExtraSettings(s);
    // Rows are rebuilt after the extra settings and before the links are set, because the links
    // need their rows. Without a data set the rows already there are kept.
    if (fDataSet) FillTargetRows();
    for (const QString& caption : TargetCaptions()) SetRowColumn(caption, s.Column(caption));
}

void TImportFromExcelConfigForm::StoreSettings() {
    TImportFromExcelSettings& s = *fSettings;
    // Cleared first because the links are appended to Items; otherwise old ones would remain
    // beside the new.
    s.Clear();
    s.primeiraLinha = seIniciarLinha->value();
    s.ultimaLinha = sePararLinha->value();
    s.ignoraLinhasVazias = ckbIgnoreEmptyLines->isChecked();
    s.importarTudo = rbImportarTudo->isChecked();
    s.naoActualizar = rbNaoActualizarExistentes->isChecked();
    s.naoCriar = rbNaoCriarNovos->isChecked();
    StoreExtraSettings(s);
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const QString column = rowCombo(r)->currentText();
        // Each link is kept as caption=column, for instance "NOME=C". Rows without a column leave
        // no entry.
        if (!column.isEmpty()) s.Items << m_rows->item(r, 0)->text() + QLatin1Char('=') + column;
    }
}

QString TImportFromExcelConfigForm::ModelsFile() const {
    // The object name is part of what selects the models, so renaming the form can separate users
    // from the models they saved.
    return ImportModelsFile(DataModule().DefsDir, DataModule().UserID, objectName());
}

void TImportFromExcelConfigForm::fillModels() {
    lbModelos->clear();
    lbModelos->addItems(ImportModelNames(ModelsFile()));
}

// Stores the widgets in fSettings and writes them under the trimmed, capitalised name. An empty
// name or a refused replacement returns false before anything is changed.
bool TImportFromExcelConfigForm::SaveModel(const QString& typed) {
    const QString name = typed.trimmed().toUpper();
    if (name.isEmpty()) return false;
    // Compares the whole text, so "ABC" does not match "ABCD".
    const QList<QListWidgetItem*> existing =
        lbModelos->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!existing.isEmpty()) {
        if (!kv::ConfirmBox(QStringLiteral("Nome já existente. Quer substituir?"))) return false;
        // Deleting a list item also takes it out of the list, so the name added next appears once.
        qDeleteAll(existing);
    }
    lbModelos->addItem(name);
    StoreSettings();
    if (!fSettings->SaveToIni(name, ModelsFile())) {
        kv::ErrorBox(QStringLiteral("O modelo não pode ser guardado em \"%1\".").arg(ModelsFile()));
        return false;
    }
    return true;
}

// Replaces the current settings with the model and refreshes the widgets, dropping links and
// options not yet stored.
void TImportFromExcelConfigForm::LoadModel(const QString& name) {
    fSettings->LoadFromIni(name, ModelsFile());
    ShowSettings();
}

// Clears only the combo boxes; the settings keep the old links until StoreSettings runs.
void TImportFromExcelConfigForm::ClearLinks() {
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo limpar todas as ligações?"))) return;
    for (int r = 0; r < m_rows->rowCount(); ++r) rowCombo(r)->setCurrentIndex(0);
}

void TImportFromExcelConfigForm::AutoLink() {
    if (!fSpreadBook) return;
    const QHash<QString, QString> links = AutoLinkColumns(*fSpreadBook, TargetCaptions());
    // Only the fields in the result are set; rows with no match keep the column they had.
    for (auto it = links.begin(); it != links.end(); ++it) SetRowColumn(it.key(), it.value());
}
