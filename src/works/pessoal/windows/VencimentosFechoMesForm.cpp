/*
 * Asks how one month's salaries are to be posted to the bank account and to the works' costs, and
 * runs the closing with the answers. Execute is the way in: it stores the month and the employees,
 * loads the lists, fills the controls from the ini file and shows the dialog. Avancar turns the
 * controls into a TFechoMesOpcoes and hands it to TFechoMesVencimentos, which does the closing
 * itself. MostrarOpcoes and Opcoes are a pair: a new choice has to be added to both, or it is lost
 * between runs.
 */
#include "works/pessoal/windows/VencimentosFechoMesForm.h"

#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/MessageBoxes.h"
#include "works/WorksSql.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace kv;

namespace vencimentos_fecho_int {

QDateEdit* Data(const QString& nome) {
    auto* d = new QDateEdit;
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // An empty date is the minimum, shown blank.
    d->setMinimumDate(QDate(1900, 1, 1));
    // A single space rather than an empty text: Qt switches the special text off when given an
    // empty string and would then show 01-01-1900.
    d->setSpecialValueText(QStringLiteral(" "));
    return d;
}

// Turns the blank state back into a null date: 01-01-1900 gives QDate(), while 31-03-2024 comes
// back unchanged. The minimum therefore cannot be entered as a real date.
QDate ValorData(const QDateEdit* d) {
    return d->date() == d->minimumDate() ? QDate() : d->date();
}

// The limit also cuts text set by code: a saved description of 300 characters put in a field of
// 250 keeps the first 250, and Execute then saves it that short.
QLineEdit* Texto(const QString& nome, int max) {
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    e->setMaxLength(max);
    return e;
}

} // namespace vencimentos_fecho_int

using namespace vencimentos_fecho_int;

// Builds the controls and the four lookup data sets without opening any of them; abrirDados fills
// the lists at each Execute. The widgets are created without a parent and get one from the layout
// they are added to, which then settles who deletes them.
TVencimentosFechoMesForm::TVencimentosFechoMesForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("VencimentosFechoMesForm"));
    setWindowTitle(QString::fromUtf8("FECHO DE MÊS"));
    HelpContext = 40300;
    // The tree boxes edit fields of a data set, so the two chosen rubrics need a row to live in.
    // The table has to exist before the boxes are built on it, and Opcoes reads the chosen keys
    // from this row.
    m_rubricas = new MemTable(this);
    m_rubricas->addField(QStringLiteral("BANCO"), FieldType::String, 30);
    m_rubricas->addField(QStringLiteral("OBRA"), FieldType::String, 40);
    m_rubricas->open();
    m_rubricas->append();
    // Goes over the addresses because a unique_ptr cannot be copied into the braced list.
    for (auto* ds : {&m_tiposDoc, &m_contas, &m_rubricasBanco, &m_rubricasObra})
        *ds = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_tiposDoc->setSelectSql(WorksSql("FechoMes.TiposDoc"));
    m_contas->setSelectSql(WorksSql("FechoMes.Contas"));
    m_rubricasBanco->setSelectSql(WorksSql("FechoMes.RubricasBanco"));
    m_rubricasObra->setSelectSql(WorksSql("FechoMes.RubricasObra"));

    // The bank part.
    CBCheckBox = new QCheckBox(QString::fromUtf8("Lançar em Conta Bancária:"));
    CBCheckBox->setObjectName(QStringLiteral("CBCheckBox"));
    GrupoBanco = new QGroupBox;
    GrupoBanco->setObjectName(QStringLiteral("GrupoBanco"));
    auto* fb = new QFormLayout(GrupoBanco);
    ContaBancariaLookupCombo = new ui::TLookupComboBox;
    ContaBancariaLookupCombo->setObjectName(QStringLiteral("ContaBancariaLookupCombo"));
    fb->addRow(QString::fromUtf8("Conta Bancária"), ContaBancariaLookupCombo);
    BankRubricaPopupEdit = new TTreePopupField(*m_rubricas, QStringLiteral("BANCO"));
    BankRubricaPopupEdit->setObjectName(QStringLiteral("BankRubricaPopupEdit"));
    fb->addRow(QString::fromUtf8("Rúbrica para lançamento em conta"), BankRubricaPopupEdit);
    DataBancoEdit = Data(QStringLiteral("DataBancoEdit"));
    fb->addRow(QStringLiteral("Data do Movimento"), DataBancoEdit);
    DescricaoTextEdit = Texto(QStringLiteral("DescricaoTextEdit"), 250);
    fb->addRow(QString::fromUtf8("Descrição do Movimento"), DescricaoTextEdit);
    auto* opcoes = new QGroupBox(QString::fromUtf8(" Opções de Lançamento "));
    auto* vo = new QVBoxLayout(opcoes);
    // Qt makes radio buttons with the same parent exclude each other, so this group box is what
    // turns the two modes into a single choice.
    olLancar1RB = new QRadioButton(QString::fromUtf8("Lançar num só movimento."));
    olLancar1RB->setObjectName(QStringLiteral("olLancar1RB"));
    olLancarNRB = new QRadioButton(QString::fromUtf8("Lançar em movimentos individuais."));
    olLancarNRB->setObjectName(QStringLiteral("olLancarNRB"));
    vo->addWidget(olLancar1RB);
    vo->addWidget(olLancarNRB);
    auto* numero = new QGroupBox(QString::fromUtf8(" Número do Documento "));
    auto* hn = new QHBoxLayout(numero);
    // The text is the number for a single movement, the spin box the starting number for
    // individual ones. Opcoes carries both, and activarGrupos enables the one that fits the mode.
    NumDocTextEdit = Texto(QStringLiteral("NumDocTextEdit"), 15);
    NumDocSpinEdit = new QSpinBox;
    NumDocSpinEdit->setObjectName(QStringLiteral("NumDocSpinEdit"));
    NumDocSpinEdit->setRange(0, 999999999);
    hn->addWidget(NumDocTextEdit, 1);
    hn->addWidget(NumDocSpinEdit, 1);
    auto* nome = new QGroupBox(QString::fromUtf8(" Colocação do Nome do Funcionário "));
    nome->setObjectName(QStringLiteral("NomePessoalRG"));
    auto* hm = new QHBoxLayout(nome);
    // These two sit in a box of their own so that choosing one does not uncheck a posting mode.
    // activarGrupos reaches the box through parentWidget(), so moving the buttons elsewhere
    // changes what it disables.
    NomeNaDescricaoRB = new QRadioButton(QString::fromUtf8("Na descrição"));
    NomeNaNotaRB = new QRadioButton(QStringLiteral("Na nota"));
    hm->addWidget(NomeNaDescricaoRB);
    hm->addWidget(NomeNaNotaRB);
    auto* linhaOpcoes = new QHBoxLayout;
    linhaOpcoes->addWidget(opcoes);
    linhaOpcoes->addWidget(numero);
    linhaOpcoes->addWidget(nome);
    fb->addRow(linhaOpcoes);

    // The works part.
    COCheckBox = new QCheckBox(QString::fromUtf8("Lançar em custos nas Obras respectivas:"));
    COCheckBox->setObjectName(QStringLiteral("COCheckBox"));
    GrupoObras = new QGroupBox;
    GrupoObras->setObjectName(QStringLiteral("GrupoObras"));
    auto* fo = new QFormLayout(GrupoObras);
    // Works on the same row as the bank's box but on the OBRA field, so neither choice overwrites
    // the other.
    ObrasRubricaPopupEdit = new TTreePopupField(*m_rubricas, QStringLiteral("OBRA"));
    ObrasRubricaPopupEdit->setObjectName(QStringLiteral("ObrasRubricaPopupEdit"));
    fo->addRow(QString::fromUtf8("Rúbrica para lançamento em conta"), ObrasRubricaPopupEdit);
    Descricao2TextEdit = Texto(QStringLiteral("Descricao2TextEdit"), 100);
    fo->addRow(QString::fromUtf8("Descrição do Movimento"), Descricao2TextEdit);
    DataObraEdit = Data(QStringLiteral("DataObraEdit"));
    fo->addRow(QStringLiteral("Data do Movimento"), DataObraEdit);
    NumDoc2TextEdit = Texto(QStringLiteral("NumDoc2TextEdit"), 20);
    fo->addRow(QString::fromUtf8("Número do Documento"), NumDoc2TextEdit);
    TipoDocLookupCombo = new ui::TLookupComboBox;
    TipoDocLookupCombo->setObjectName(QStringLiteral("TipoDocLookupCombo"));
    fo->addRow(QStringLiteral("Tipo de Documento"), TipoDocLookupCombo);
    NotaMemo = new QPlainTextEdit;
    NotaMemo->setObjectName(QStringLiteral("NotaMemo"));
    NotaMemo->setMaximumHeight(70);
    fo->addRow(QString::fromUtf8("Observação"), NotaMemo);

    AvancarButton = new QPushButton(QString::fromUtf8("Avançar"));
    AvancarButton->setObjectName(QStringLiteral("AvancarButton"));
    AvancarButton->setDefault(true);
    CancelarButton = new QPushButton(QStringLiteral("Cancelar"));
    CancelarButton->setObjectName(QStringLiteral("CancelarButton"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(AvancarButton);
    botoes->addWidget(CancelarButton);

    QVBoxLayout* v = BodyLayout();
    v->addWidget(CBCheckBox);
    v->addWidget(GrupoBanco);
    v->addWidget(COCheckBox);
    v->addWidget(GrupoObras);
    v->addStretch(1);
    v->addLayout(botoes);
    // The grid's alternate-row colour behind the choices.
    Body()->setAutoFillBackground(true);
    QPalette p = Body()->palette();
    p.setColor(QPalette::Window, p.color(QPalette::AlternateBase));
    Body()->setPalette(p);

    // toggled fires for changes made by code as well as for clicks. Switching the mode fires it
    // twice, once per radio button, which does not matter because activarGrupos works everything
    // out anew.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{CBCheckBox, COCheckBox, olLancar1RB,
                                                                      olLancarNRB})
        connect(b, &QAbstractButton::toggled, this, [this] { activarGrupos(); });
    connect(AvancarButton, &QPushButton::clicked, this, &TVencimentosFechoMesForm::Avancar);
    connect(CancelarButton, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 640);
}

TVencimentosFechoMesForm::~TVencimentosFechoMesForm() {
    fecharDados();
}

QString TVencimentosFechoMesForm::FicheiroDefinicoes() const {
    return QDir(DataModule().DefsDir).filePath(QString::fromLatin1(TFechoMesOpcoes::kFicheiro));
}

// Changes only what can be edited and clears nothing. Qt keeps a child disabled while its group
// box is disabled: with the bank off and individual movements chosen, NumDocSpinEdit is set
// enabled here but stays grey until CBCheckBox is ticked.
void TVencimentosFechoMesForm::activarGrupos() {
    GrupoBanco->setEnabled(CBCheckBox->isChecked());
    GrupoObras->setEnabled(COCheckBox->isChecked());
    const bool individuais = olLancarNRB->isChecked();
    NumDocTextEdit->setEnabled(!individuais);
    NumDocSpinEdit->setEnabled(individuais);
    NomeNaDescricaoRB->parentWidget()->setEnabled(individuais);
}

// Each data set is closed first so that a later Execute reads current rows, not those of the last
// run. On a database error the error is recorded, whatever had opened is closed again, and the
// false result makes Execute stop before showing the dialog.
bool TVencimentosFechoMesForm::abrirDados() {
    try {
        for (FibDataSet* ds : {m_tiposDoc.get(), m_contas.get(), m_rubricasBanco.get(), m_rubricasObra.get()}) {
            ds->close();
            ds->open();
        }
        ContaBancariaLookupCombo->setList(LookupListOf(*m_contas, QStringLiteral("PK"), QStringLiteral("DESIGNACAO")));
        // The code is both key and shown text here, so the value Opcoes gets is the code itself.
        TipoDocLookupCombo->setList(LookupListOf(*m_tiposDoc, QStringLiteral("CODIGO"), QStringLiteral("CODIGO")));
        BankRubricaPopupEdit->Load(*m_rubricasBanco);
        ObrasRubricaPopupEdit->Load(*m_rubricasObra);
        return true;
    } catch (const db::DbError& e) {
        DataModule().RecordFIBError(e);
    }
    fecharDados();
    return false;
}

void TVencimentosFechoMesForm::fecharDados() {
    for (auto* ds : {&m_tiposDoc, &m_contas, &m_rubricasBanco, &m_rubricasObra})
        if (*ds) (*ds)->close();
}

// Reads every control, enabled or not, so a part switched off keeps its details for the next run;
// banco and obras tell which parts are wanted.
TFechoMesOpcoes TVencimentosFechoMesForm::Opcoes() const {
    TFechoMesOpcoes o;
    o.banco = CBCheckBox->isChecked();
    o.contaPk = ContaBancariaLookupCombo->value().toString();
    o.rubricaBancoTexto = BankRubricaPopupEdit->Box()->text();
    const QVariant rb = m_rubricas->value(QStringLiteral("BANCO"));
    // A blank field and a null one both become an invalid QVariant, which leaves a single form for
    // "no rubric chosen".
    o.rubricaBanco = rb.toString().isEmpty() ? QVariant() : rb;
    o.dataBanco = ValorData(DataBancoEdit);
    o.descricaoBanco = DescricaoTextEdit->text();
    o.umSoMovimento = olLancar1RB->isChecked();
    o.numDoc = NumDocTextEdit->text();
    o.numDocInicial = NumDocSpinEdit->value();
    o.nomePessoal = NomeNaNotaRB->isChecked() ? 1 : 0;
    o.obras = COCheckBox->isChecked();
    o.rubricaObraTexto = ObrasRubricaPopupEdit->Box()->text();
    const QVariant ro = m_rubricas->value(QStringLiteral("OBRA"));
    o.rubricaObra = ro.toString().isEmpty() ? QVariant() : ro;
    o.descricaoObra = Descricao2TextEdit->text();
    o.dataObra = ValorData(DataObraEdit);
    o.numDocObra = NumDoc2TextEdit->text();
    // Codes leave here in upper case, "ft" as "FT", and are saved that way.
    o.tipoDoc = TipoDocLookupCombo->value().toString().toUpper();
    o.observacao = NotaMemo->toPlainText();
    return o;
}

// Missing values go back to each control's blank state: an invalid date becomes the minimum, an
// empty account or document type an invalid QVariant. For the rubrics only the keys are set, in
// the shared row.
void TVencimentosFechoMesForm::MostrarOpcoes(const TFechoMesOpcoes& o) {
    CBCheckBox->setChecked(o.banco);
    ContaBancariaLookupCombo->setValue(o.contaPk.isEmpty() ? QVariant() : QVariant(o.contaPk));
    m_rubricas->setValue(QStringLiteral("BANCO"), o.rubricaBanco);
    m_rubricas->setValue(QStringLiteral("OBRA"), o.rubricaObra);
    DataBancoEdit->setDate(o.dataBanco.isValid() ? o.dataBanco : DataBancoEdit->minimumDate());
    DescricaoTextEdit->setText(o.descricaoBanco);
    // Both calls are needed. With umSoMovimento false, Qt refuses to uncheck the checked button of
    // an exclusive pair, so the first call may change nothing; checking olLancarNRB is what then
    // unchecks this one.
    olLancar1RB->setChecked(o.umSoMovimento);
    olLancarNRB->setChecked(!o.umSoMovimento);
    NumDocTextEdit->setText(o.numDoc);
    NumDocSpinEdit->setValue(o.numDocInicial);
    (o.nomePessoal == 1 ? NomeNaNotaRB : NomeNaDescricaoRB)->setChecked(true);
    COCheckBox->setChecked(o.obras);
    Descricao2TextEdit->setText(o.descricaoObra);
    DataObraEdit->setDate(o.dataObra.isValid() ? o.dataObra : DataObraEdit->minimumDate());
    NumDoc2TextEdit->setText(o.numDocObra);
    TipoDocLookupCombo->setValue(o.tipoDoc.isEmpty() ? QVariant() : QVariant(o.tipoDoc));
    NotaMemo->setPlainText(o.observacao);
    // Called outright because setChecked emits nothing when the state stays the same: a box
    // already unchecked and loaded as false would leave its group enabled.
    activarGrupos();
}

// False means either that the lists could not be read, with no dialog shown, or that the user left
// without a closing. For month 3 of 2024 the title ends in "3/2024".
bool TVencimentosFechoMesForm::Execute(int ano, int mes, const QVector<TFuncionarioFecho>& lista) {
    m_ano = ano;
    m_mes = mes;
    m_lista = lista;
    setWindowTitle(QStringLiteral("VENCIMENTOS DE PESSOAL: FECHO DO MÊS %1/%2").arg(mes).arg(ano));
    if (!abrirDados()) return false;
    TMyIniFile ini(FicheiroDefinicoes());
    TFechoMesOpcoes o;
    o.Ler(ini);
    MostrarOpcoes(o);
    const bool ok = ShowModal() == QDialog::Accepted;
    // Saved after "Cancelar" too, so the choices come back next time even when nothing was closed.
    Opcoes().Escrever(ini);
    ini.UpdateFile();
    fecharDados();
    return ok;
}

// A refusal, an error or nothing to close shows its message and leaves the dialog open with the
// choices intact, so the user can change them and try again.
void TVencimentosFechoMesForm::Avancar() {
    const TFechoMesOpcoes o = Opcoes();
    TFechoMesVencimentos fecho(DataModule());
    fecho.antesDaFase = antesDaFase;
    QString mensagem;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFechoMesVencimentos::Resultado r = fecho.Fechar(m_ano, m_mes, m_lista, o, &mensagem);
    // The wait cursor is removed before any message box appears, since an override cursor would
    // cover that box too.
    QApplication::restoreOverrideCursor();
    switch (r) {
    case TFechoMesVencimentos::Resultado::Recusado:
        WarningBox(mensagem);
        return;
    case TFechoMesVencimentos::Resultado::Erro:
        ErrorBox(mensagem);
        return;
    case TFechoMesVencimentos::Resultado::NadaAFechar:
        InfoBox(mensagem);
        return;
    case TFechoMesVencimentos::Resultado::Fechado:
        break;
    }
    // The month is already closed at this point, so this text only informs and the dialog is
    // accepted either way.
    if (const QString nao = fecho.TextoNaoValoradas(); !nao.isEmpty()) WarningBox(nao);
    accept();
}

TVencimentosFechoMesForm& EnsureVencimentosFechoMesForm(TMyDM& dm) {
    return KeptWindow<TVencimentosFechoMesForm>(dm);
}
