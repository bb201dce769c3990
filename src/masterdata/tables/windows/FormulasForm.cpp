/*
 * Lays out the record page and the list of quantity formulas and locks the code outside an insert.
 * updateStates follows the data set's stateChanged signal and is also called from Opened. The
 * formula text is not checked here: TTabelaFormulas does that before each post, so a faulty
 * formula is refused when the row is saved.
 */
#include "masterdata/tables/windows/FormulasForm.h"

#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/GridView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using kv::ui::TRecordLayout;

TFormulasForm::TFormulasForm(TMyDM& dm, QWidget* parent)
    : TTabelaEspecialForm(dm, new TTabelaFormulas(dm), QStringLiteral("Tabela de Formúlas"),
                          QStringLiteral("Geral"), QStringLiteral("Todas as Formúlas"), parent) {
    setObjectName(QStringLiteral("TFormulasForm"));
    auto* page = new QVBoxLayout(RecordPage());
    auto* top = new QWidget;
    TRecordLayout id(top, *Binder(), 2);
    // Kept as a member because updateStates switches its read-only state later.
    m_codigo = id.text(QStringLiteral("CODIGO"), QStringLiteral("Código"), true);
    id.text(QStringLiteral("DESIGNACAO"), QStringLiteral("Nome"));
    page->addWidget(top);

    auto* sub = new QTabWidget;
    auto* definicoes = new QWidget;
    auto* defLayout = new QVBoxLayout(definicoes);
    auto* fields = new QWidget;
    TRecordLayout def(fields, *Binder(), 1);
    def.number(QStringLiteral("VARIAVEIS"), QStringLiteral("Nº de Variáveis:"));
    m_formula = def.text(QStringLiteral("FORMULA"), QStringLiteral("Formúla:"));
    m_formula->setToolTip(QStringLiteral("Exemplos: \nM2: A * B\nM3: A * B * C\noutros: A + B / C^2"));
    defLayout->addWidget(fields);
    defLayout->addWidget(
        new QLabel(QStringLiteral("(Variáveis: A, B e C  --  A -> Qtd1; B -> Qtd2; C -> Qtd3)")));
    defLayout->addStretch(1);
    sub->addTab(definicoes, QStringLiteral("Definições"));
    page->addWidget(sub, 1);

    // The code is typed when the formula is made; later it only names it.
    connect(&Tabela().Dados(), &kv::DataSet::stateChanged, this, [this] { updateStates(); });
    resize(560, 360);
}

void TFormulasForm::Opened() {
    kv::ui::TGridView view;
    view.columns = {
        {.field = "CODIGO", .caption = "Código"},
        {.field = "DESIGNACAO", .caption = "Nome"},
        {.field = "VARIAVEIS", .caption = "Nº de Variáveis"},
        {.field = "FORMULA", .caption = "Formúla"},
    };
    kv::ui::AssignView(*ListGrid(), view);
    // The signal reports changes; this call sets the code box right for the state the set already
    // has when the form opens.
    updateStates();
}

// Browsing and editing both leave the code read-only. This matches TTabelaFormulas, which puts the
// old code back when an edited row is posted.
void TFormulasForm::updateStates() {
    m_codigo->setReadOnly(Tabela().Dados().state() != kv::DataSetState::Insert);
}
