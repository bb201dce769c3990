/*
 * Runs the budget editor's bulk changes of margins and cost prices from modal windows, and asks
 * for a budget key together with its version. The two bulk windows work alike: Execute keeps the
 * table or budget it is given only while the window is up, and "Avançar" gathers the controls into
 * an options record for the engine's function, which does the change. Both take scope, operation
 * and condition from a TOrcAlcanceBox, whose radio ids are cast straight to the engine's enums.
 * The key dialog adds a version combo to the inherited form and writes the version back only once
 * that form was accepted.
 */
#include "budgets/windows/OrcDialogos.h"

#include "budgets/engine/OrcAlteracoes.h"
#include "budgets/engine/Orcamento.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <optional>

namespace orc_dialogos_int {

// A table shown filtered (the editor's cost grid on its line) is walked whole and
// shown as it was after.
struct SemFiltro {
    // Not owned, and may be null: then estava is false and neither constructor nor destructor
    // touches it.
    kv::MemTable* t;
    bool estava;
    explicit SemFiltro(kv::MemTable* tabela) : t(tabela), estava(tabela && tabela->filtered()) {
        if (estava) t->setFiltered(false);
    }
    // Being a destructor, this puts the filter back also when the walk ends in an exception.
    ~SemFiltro() {
        if (estava) t->setFiltered(true);
    }
    SemFiltro(const SemFiltro&) = delete;
    SemFiltro& operator=(const SemFiltro&) = delete;
};

// An amount field with two decimals, negatives included. It has no parent here: the layout it is
// added to gives it one.
QDoubleSpinBox* Valor(const char* nome) {
    auto* e = new QDoubleSpinBox;
    e->setObjectName(QString::fromLatin1(nome));
    e->setDecimals(2);
    e->setRange(-999999999.99, 999999999.99);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Builds a titled column of radio buttons whose id is their position in itens, so checkedId()
// answers 0 for the first caption and 1 for the second. The QButtonGroup is no widget and no
// layout adopts it, so dono owns it, and it comes back through botoes. itens needs at least one
// caption, since button 0 is checked unconditionally.
QGroupBox* Grupo(const QString& titulo, const char* nome, QButtonGroup*& botoes, const QStringList& itens,
                 QWidget* dono) {
    auto* g = new QGroupBox(titulo);
    g->setObjectName(QString::fromLatin1(nome));
    auto* l = new QVBoxLayout(g);
    botoes = new QButtonGroup(dono);
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i]);
        botoes->addButton(r, i);
        l->addWidget(r);
    }
    botoes->button(0)->setChecked(true);
    l->addStretch();
    return g;
}

// Hands the two buttons back unconnected: each window wires them itself. "Avançar" is the default
// button, so Enter in the dialog presses it.
QHBoxLayout* Botoes(QPushButton*& avancar, QPushButton*& cancelar) {
    auto* l = new QHBoxLayout;
    l->addStretch();
    avancar = new QPushButton(QStringLiteral("Avançar"));
    avancar->setObjectName(QStringLiteral("btnAvancar"));
    avancar->setDefault(true);
    cancelar = new QPushButton(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    l->addWidget(avancar);
    l->addWidget(cancelar);
    return l;
}

} // namespace orc_dialogos_int

using namespace orc_dialogos_int;

// ---------------------------------------------------------------- the key with its version

TLoadOrcForm::TLoadOrcForm(TMyDM& dm, QWidget* parent) : TLoadDocForm(dm, parent) {
    setObjectName(QStringLiteral("TLoadOrcForm"));
    cbVersao = new QComboBox;
    cbVersao->setObjectName(QStringLiteral("cbVersao"));
    cbVersao->addItems(Versoes());
    cbVersao->setCurrentIndex(0);
    Campos->addRow(QStringLiteral("Versão:"), cbVersao);
}

// Built once, on the first call, then shared. Positions are the combo's indexes: 0 to 9 for the
// digits, 10 to 27 for A to R, then T 28, S 29, U 30, V 31, X 32, Y 33, W 34 and Z 35.
const QStringList& TLoadOrcForm::Versoes() {
    // The order the users know: T before S, and X and Y before W.
    static const QStringList versoes = [] {
        QStringList v;
        for (char c = '0'; c <= '9'; ++c) v << QString(QLatin1Char(c));
        for (char c = 'A'; c <= 'R'; ++c) v << QString(QLatin1Char(c));
        for (const char* c : {"T", "S", "U", "V", "X", "Y", "W", "Z"}) v << QString::fromLatin1(c);
        return v;
    }();
    return versoes;
}

bool TLoadOrcForm::ExecLoad(int& ANumero, int& AAno, QString& ASerie, QString& AVersao, QString& ATipo,
                            const SqlCondition& ATipoDoc) {
    return executarComVersao(QStringLiteral("Consultar Orçamento"), ANumero, AAno, ASerie, AVersao, ATipo,
                             ATipoDoc);
}

bool TLoadOrcForm::ExecCopy(int& ANumero, int& AAno, QString& ASerie, QString& AVersao, QString& ATipo,
                            const SqlCondition& ATipoDoc) {
    return executarComVersao(QStringLiteral("Copiar do Orçamento"), ANumero, AAno, ASerie, AVersao, ATipo,
                             ATipoDoc);
}

bool TLoadOrcForm::executarComVersao(const QString& caption, int& ANumero, int& AAno, QString& ASerie,
                                     QString& AVersao, QString& ATipo, const SqlCondition& ATipoDoc) {
    // The version is matched trimmed and in capitals, so " b " selects "B" at index 11. One that
    // is not in the list gives -1, which leaves the combo with nothing selected instead of on some
    // other version.
    cbVersao->setCurrentIndex(static_cast<int>(Versoes().indexOf(AVersao.trimmed().toUpper())));
    // A cancel returns before AVersao is written, so the caller's version stays as it was passed.
    if (!executar(caption, ANumero, AAno, ASerie, ATipo, ATipoDoc)) return false;
    AVersao = cbVersao->currentIndex() >= 0 ? cbVersao->currentText() : QString();
    return true;
}

// ---------------------------------------------------------------- range, calculation, condition

TOrcAlcanceBox::TOrcAlcanceBox(QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The order of the captions is what AplicacaoDe, OperacaoDe and CondicaoDe rely on: moving or
    // inserting one changes which engine value a choice becomes. "Capítulo", for instance, has id
    // 1 and is cast to the TOrcAplicacao of value 1.
    rgAplicacao =
        Grupo(QStringLiteral(" Aplicação "), "rgAplicacao", Aplicacao,
              {QStringLiteral("Linha"), QStringLiteral("Capítulo"), QStringLiteral("Orçamento")}, this);
    rgCalculo =
        Grupo(QStringLiteral(" Cálculo "), "rgCalculo", Calculo,
              {QStringLiteral("Substituir"), QStringLiteral("Adicionar"), QStringLiteral("Subtrair")}, this);
    rgCondicao = Grupo(QStringLiteral(" Condição "), "rgCondicao", Condicao,
                       {QStringLiteral("Todos"), QStringLiteral("Só a Zeros")}, this);
    for (QGroupBox* g : {rgAplicacao, rgCalculo, rgCondicao}) l->addWidget(g);
}

int TOrcAlcanceBox::aplicacao() const {
    return Aplicacao->checkedId();
}
int TOrcAlcanceBox::calculo() const {
    return Calculo->checkedId();
}
int TOrcAlcanceBox::condicao() const {
    return Condicao->checkedId();
}

namespace orc_dialogos_int {
// checkedId() gives -1 with nothing checked; max() turns that into 0, the first choice, so a
// negative never reaches the cast.
TOrcAplicacao AplicacaoDe(const TOrcAlcanceBox* b) {
    return static_cast<TOrcAplicacao>(std::max(0, b->aplicacao()));
}
TOrcOperacao OperacaoDe(const TOrcAlcanceBox* b) {
    return static_cast<TOrcOperacao>(std::max(0, b->calculo()));
}
TOrcCondicao CondicaoDe(const TOrcAlcanceBox* b) {
    return static_cast<TOrcCondicao>(std::max(0, b->condicao()));
}
} // namespace orc_dialogos_int

// ---------------------------------------------------------------- margins

TOrcaPercentagensForm::TOrcaPercentagensForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TOrcaPercentagensForm"));
    setWindowTitle(QStringLiteral("Alteração de Margens K"));
    Alcance = new TOrcAlcanceBox;
    BodyLayout()->addWidget(Alcance);
    auto* margens = new QGroupBox(QStringLiteral(" Margens e Valores "));
    margens->setObjectName(QStringLiteral("gbMargens"));
    auto* g = new QGridLayout(margens);
    ckbK_Base = new QCheckBox(QStringLiteral("K_Base"));
    ckbK_Base->setObjectName(QStringLiteral("ckbK_Base"));
    ckbK_Extra = new QCheckBox(QStringLiteral("K_Extra"));
    ckbK_Extra->setObjectName(QStringLiteral("ckbK_Extra"));
    seK_Base = Valor("seK_Base");
    seK_Extra = Valor("seK_Extra");
    g->addWidget(ckbK_Base, 0, 0);
    g->addWidget(seK_Base, 0, 1);
    g->addWidget(ckbK_Extra, 1, 0);
    g->addWidget(seK_Extra, 1, 1);
    g->setColumnStretch(1, 1);
    BodyLayout()->addWidget(margens);
    BodyLayout()->addStretch();
    BodyLayout()->addLayout(Botoes(btnAvancar, btnCancelar));
    connect(btnAvancar, &QPushButton::clicked, this, [this] { Avancar(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 300);
}

// The table is held only during the modal loop, and through a QPointer, so Avancar reads null if
// it is destroyed meanwhile. It is cleared afterwards because the window itself lives on and is
// shown again for other budgets.
bool TOrcaPercentagensForm::Execute(kv::MemTable* ALinhasDataSet) {
    if (!ALinhasDataSet) return false;
    LinhasDataSet = ALinhasDataSet;
    const int r = ShowModal();
    LinhasDataSet = nullptr;
    return r == QDialog::Accepted;
}

// Each margin travels with its own tick, so a figure typed beside an unticked box goes along with
// its flag false. Without an open table nothing is changed and the window just closes.
void TOrcaPercentagensForm::Avancar() {
    if (LinhasDataSet && LinhasDataSet->active()) {
        TOrcMargensOpcoes o;
        o.Aplicacao = AplicacaoDe(Alcance);
        o.Operacao = OperacaoDe(Alcance);
        o.Condicao = CondicaoDe(Alcance);
        o.KBase = ckbK_Base->isChecked();
        o.KExtra = ckbK_Extra->isChecked();
        o.ValorKBase = seK_Base->value();
        o.ValorKExtra = seK_Extra->value();
        kv::ui::WaitCursor a;
        DataModule().Guard([&] { AlterarMargens(*LinhasDataSet, o); });
    }
    // Closing goes through reject() after a change too, which is why Execute answers false either
    // way.
    reject();
}

// ---------------------------------------------------------------- cost prices

TOrcaValoresForm::TOrcaValoresForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TOrcaValoresForm"));
    setWindowTitle(QStringLiteral("Alteração de Valores de Custos"));
    Alcance = new TOrcAlcanceBox;
    BodyLayout()->addWidget(Alcance);

    auto* novo = new QGroupBox(QStringLiteral(" Novo Valor "));
    novo->setObjectName(QStringLiteral("gbNovoValor"));
    auto* g = new QGridLayout(novo);
    ckbValor = new QRadioButton(QStringLiteral("$"));
    ckbValor->setObjectName(QStringLiteral("ckbValor"));
    ckbValor->setChecked(true);
    ckbPercentagem = new QRadioButton(QStringLiteral("%"));
    ckbPercentagem->setObjectName(QStringLiteral("ckbPercentagem"));
    seValor = Valor("seValor");
    sePercentagem = Valor("sePercentagem");
    g->addWidget(ckbValor, 0, 0);
    g->addWidget(seValor, 0, 1);
    g->addWidget(ckbPercentagem, 1, 0);
    g->addWidget(sePercentagem, 1, 1);
    g->setColumnStretch(1, 1);
    // Only the field beside the checked button can be typed in. Both buttons sit in the same group
    // box and exclude each other, so following ckbValor alone catches a switch in either
    // direction.
    const auto acompanhar = [this] {
        seValor->setEnabled(ckbValor->isChecked());
        sePercentagem->setEnabled(ckbPercentagem->isChecked());
    };
    connect(ckbValor, &QRadioButton::toggled, this, acompanhar);
    // The button was checked before the signal was connected, so the first state is set by hand.
    acompanhar();

    auto* artigo = new QGroupBox(QStringLiteral(" Artigo "));
    artigo->setObjectName(QStringLiteral("gbArtigo"));
    auto* la = new QHBoxLayout(artigo);
    ArtigoBtnEdit = new QLineEdit;
    ArtigoBtnEdit->setObjectName(QStringLiteral("ArtigoBtnEdit"));
    const auto accao = [this](QStyle::StandardPixmap icone, const QString& dica, const char* nome,
                              void (TOrcaValoresForm::*fazer)()) {
        QAction* a = ArtigoBtnEdit->addAction(style()->standardIcon(icone), QLineEdit::TrailingPosition);
        a->setObjectName(QString::fromLatin1(nome));
        a->setToolTip(dica);
        a->setText(dica);
        connect(a, &QAction::triggered, this, fazer);
        return a;
    };
    actPesquisarArtigo = accao(QStyle::SP_FileDialogContentsView, QStringLiteral("Pesquisar Artigos"),
                               "actPesquisarArtigo", &TOrcaValoresForm::PesquisarArtigo);
    actFichaArtigo = accao(QStyle::SP_FileDialogInfoView, QStringLiteral("Abrir Ficha do Artigo"),
                           "actFichaArtigo", &TOrcaValoresForm::AbrirFichaArtigo);
    actLimparArtigo = accao(QStyle::SP_DialogCloseButton, QStringLiteral("X"), "actLimparArtigo",
                            &TOrcaValoresForm::LimparArtigo);
    la->addWidget(ArtigoBtnEdit);

    auto* tipo = new QGroupBox(QStringLiteral(" Filtrar também por Tipo de Artigo "));
    tipo->setObjectName(QStringLiteral("gbTipoArtigo"));
    auto* lt = new QHBoxLayout(tipo);
    chkTipoArtigo = new QCheckBox;
    chkTipoArtigo->setObjectName(QStringLiteral("chkTipoArtigo"));
    icbTipoArtigo = new kv::ui::TLookupComboBox(QStringLiteral("EditRepository_TipoArtigoLinha"));
    icbTipoArtigo->setObjectName(QStringLiteral("icbTipoArtigo"));
    icbTipoArtigo->setEnabled(false);
    connect(chkTipoArtigo, &QCheckBox::toggled, icbTipoArtigo, &QWidget::setEnabled);
    lt->addWidget(chkTipoArtigo);
    lt->addWidget(icbTipoArtigo, 1);

    auto* meio = new QHBoxLayout;
    meio->addWidget(novo, 1);
    auto* direita = new QVBoxLayout;
    direita->addWidget(artigo);
    direita->addWidget(tipo);
    meio->addLayout(direita, 2);
    BodyLayout()->addLayout(meio);
    BodyLayout()->addStretch();
    BodyLayout()->addLayout(Botoes(btnAvancar, btnCancelar));
    connect(btnAvancar, &QPushButton::clicked, this, [this] { Avancar(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 320);
}

// Proposes the article of the cost row the editor stands on, or an empty field without an open,
// filled cost table. It is the only control set here; the others are not touched.
bool TOrcaValoresForm::Execute(TOrcamento* AOrcamento) {
    if (!AOrcamento) return false;
    Orcamento = AOrcamento;
    kv::MemTable* custos = AOrcamento->TblMemCustosLinhas();
    ArtigoBtnEdit->setText(custos && custos->active() && !custos->isEmpty()
                               ? custos->value(QStringLiteral("Codigo")).toString().trimmed()
                               : QString());
    const int r = ShowModal();
    Orcamento = nullptr;
    return r == QDialog::Accepted;
}

void TOrcaValoresForm::Avancar() {
    kv::MemTable* custos = Orcamento ? Orcamento->TblMemCustosLinhas() : nullptr;
    if (!custos || !custos->active()) {
        reject();
        return;
    }
    TOrcValoresOpcoes o;
    o.Aplicacao = AplicacaoDe(Alcance);
    o.Operacao = OperacaoDe(Alcance);
    o.Condicao = CondicaoDe(Alcance);
    // Value and percentage are both passed, and PorPercentagem tells which one is meant. With 5.00
    // beside "$", 10.00 beside "%" and "%" checked, the options carry Valor 5, Percentagem 10 and
    // PorPercentagem true.
    o.PorPercentagem = ckbPercentagem->isChecked();
    o.Valor = seValor->value();
    o.Percentagem = sePercentagem->value();
    o.Artigo = ArtigoBtnEdit->text().trimmed();
    // A ticked box with no type chosen leaves TipoArtigo at its default, the same as no tick.
    if (chkTipoArtigo->isChecked() && icbTipoArtigo->value().isValid() && !icbTipoArtigo->value().isNull())
        o.TipoArtigo = icbTipoArtigo->value().toInt();
    // Checked before a table is touched, so a refusal leaves the budget as it was and the options
    // can be corrected.
    const QString recusa = ValidarAlteracaoValores(o);
    if (!recusa.isEmpty()) {
        kv::ReportWarning(recusa);
        return;
    }
    {
        // The guards of this block are undone in reverse order, also on an exception: the cost
        // filter returns first, then the controls of the temporary costs and of the lines are
        // released, and the cursor comes last. So the filter is already back when those controls
        // wake.
        kv::ui::WaitCursor a;
        kv::MemTable* linhas = Orcamento->TblMemDocLinhas();
        kv::MemTable* vista = Orcamento->TblMemTempCustosLinhas();
        kv::ControlsDisabled linhasParadas(*linhas);
        // Optional because this table may be missing, while the guard needs one to hold.
        std::optional<kv::ControlsDisabled> vistaParada;
        if (vista) vistaParada.emplace(*vista);
        SemFiltro todos(custos);
        DataModule().Guard([&] { AlterarValoresCustos(*linhas, *custos, o); });
    }
    reject();
}

// linha starts at -1, so a picker that closes without a row is told from one that chose. The field
// changes only for a chosen row with a code that is not empty; otherwise it keeps what was typed.
void TOrcaValoresForm::PesquisarArtigo() {
    TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
    QVariant id;
    qint64 linha = -1;
    if (!picker.Execute(ArtigoBtnEdit->text().trimmed(), id, linha, true, QVariant()) || linha < 0) return;
    QString codigo = picker.SelectedCodigo.trimmed();
    // The budget's own article row when it has one: the code as the budget knows it.
    if (Orcamento && Orcamento->TblArtigos() && Orcamento->LocateArtigo(codigo, false))
        codigo = Orcamento->TblArtigos()->value(QStringLiteral("CODIGO")).toString().trimmed();
    if (!codigo.isEmpty()) ArtigoBtnEdit->setText(codigo);
}

// Opens only an article that the budget's own table can locate: with an empty field, no budget or
// an unknown code nothing happens. The key passed on is the located row's CODIGO, not the typed
// text.
void TOrcaValoresForm::AbrirFichaArtigo() {
    const QString codigo = ArtigoBtnEdit->text().trimmed();
    if (codigo.isEmpty() || !Orcamento || !Orcamento->LocateArtigo(codigo, false)) return;
    OpenRecord(QStringLiteral("ARTIGOS"), Orcamento->TblArtigos()->value(QStringLiteral("CODIGO")), true);
}

void TOrcaValoresForm::LimparArtigo() {
    ArtigoBtnEdit->clear();
}

// ---------------------------------------------------------------- one of each

TLoadOrcForm* EnsureLoadOrcForm() {
    return EnsureCompanyForm<TLoadOrcForm>();
}
TOrcaPercentagensForm* EnsureOrcaPercentagensForm() {
    return EnsureCompanyForm<TOrcaPercentagensForm>();
}
TOrcaValoresForm* EnsureOrcaValoresForm() {
    return EnsureCompanyForm<TOrcaValoresForm>();
}
TDBTextForm* EnsureDBTextForm() {
    return EnsureCompanyForm<TDBTextForm>();
}
