/*
 * Lays out the record page and the list of payment conditions and keeps the editors in step with
 * the row. Two paths lead to the same rules in TTabelaCondicoesPagamento: choosing a value in a
 * lookup calls condicaoChanged or periodicidadeChanged, and data set events apply the row's own
 * values after a scroll, a cancel or an insert. The constructor gives the table object to the base
 * form, and Tabela() gives it back where the data are needed. These handlers enable and disable
 * editors; they do not change field values.
 */
#include "masterdata/tables/windows/CondPagForm.h"

#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/GridView.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using kv::DataSet;
using kv::ui::TRecordLayout;

TCondPagForm::TCondPagForm(TMyDM& dm, QWidget* parent)
    : TTabelaEspecialForm(dm, new TTabelaCondicoesPagamento(dm),
                          QStringLiteral("Tabela de Condições de Pagamento"), QStringLiteral("Identificação"),
                          QStringLiteral("Todas as Condições"), parent) {
    setObjectName(QStringLiteral("TCondPagForm"));
    auto* page = new QVBoxLayout(RecordPage());
    auto* top = new QWidget;
    TRecordLayout id(top, *Binder(), 2);
    id.text(QStringLiteral("ID"), QStringLiteral("&Código"))->setReadOnly(true);
    id.text(QStringLiteral("DESIGNACAO"), QStringLiteral("&Designação"));
    page->addWidget(top);

    auto* sub = new QTabWidget;
    auto* definicoes = new QWidget;
    auto* defLayout = new QVBoxLayout(definicoes);
    auto* fields = new QWidget;
    TRecordLayout def(fields, *Binder(), 2);
    m_condicao = def.lookup(QStringLiteral("CONDICAO"), QStringLiteral("C&ondição:"),
                            QStringLiteral("EditRepository_CondicaoPagamento"));
    m_dias = def.number(QStringLiteral("DIAS"), QStringLiteral("D&ias"));
    def.newRow();
    def.add(new QLabel(QStringLiteral("Descontos (%):")), QString());
    def.newRow();
    def.number(QStringLiteral("DESCONTO_VENDA"), QStringLiteral("&Venda:"));
    def.number(QStringLiteral("DESCONTO_COMPRA"), QStringLiteral("Co&mpra:"));
    defLayout->addWidget(fields);

    m_prestacoes = new QGroupBox(QStringLiteral(" Pagamento em Prestações "));
    m_prestacoes->setObjectName(QStringLiteral("gbPrestacoes"));
    auto* groupLayout = new QVBoxLayout(m_prestacoes);
    auto* groupFields = new QWidget;
    TRecordLayout pr(groupFields, *Binder(), 2);
    pr.number(QStringLiteral("PRESTACOES_ENTRADA"), QStringLiteral("E&ntrada Inicial: (%)"));
    pr.number(QStringLiteral("PRESTACOES_NUMERO"), QStringLiteral("Nº de &Prestações:"));
    pr.number(QStringLiteral("PRESTACOES_VENCIMENTO"), QStringLiteral("&Vencimento da 1ª: (dias)"));
    pr.newRow();
    m_periodicidade = pr.lookup(QStringLiteral("PRESTACOES_PERIODICIDADE"), QStringLiteral("Periodicidade:"),
                                QStringLiteral("EditRepository_AvencasPeriodo"));
    m_prestacoesDias = pr.number(QStringLiteral("PRESTACOES_DIAS"), QStringLiteral("(dias)"));
    groupLayout->addWidget(groupFields);
    // Shut until a row event or a chosen condition opens it.
    m_prestacoes->setEnabled(false);
    defLayout->addWidget(m_prestacoes);
    defLayout->addStretch(1);
    sub->addTab(definicoes, QStringLiteral("Definições"));
    page->addWidget(sub, 1);

    connect(m_condicao, &kv::ui::TLookupComboBox::valueChosen, this, &TCondPagForm::condicaoChanged);
    connect(m_periodicidade, &kv::ui::TLookupComboBox::valueChosen, this,
            &TCondPagForm::periodicidadeChanged);
    // Each row opens the editors its own condition uses.
    kv::FibDataSet& ds = Tabela().Dados();
    // Passing false here means a row with condition 1 shows the instalments shut, whatever the
    // previous row had open: moving from a row with condition 4 to one with 1 gives {false,
    // false}.
    for (auto* event : {&ds.afterScroll, &ds.afterCancel, &ds.afterInsert})
        event->add([this](DataSet& d) {
            // Without an open set there is no row to read, so the editors stay as they are.
            if (!d.active()) return;
            const auto campos =
                TTabelaCondicoesPagamento::CamposActivos(d.value(QStringLiteral("CONDICAO")).toInt(), false);
            m_dias->setEnabled(campos.dias);
            m_prestacoes->setEnabled(campos.prestacoes);
            periodicidadeChanged(d.value(QStringLiteral("PRESTACOES_PERIODICIDADE")));
        });
    // Tall enough for the instalments block without scrolling.
    resize(640, 580);
}

// The cast holds because the constructor passes a TTabelaCondicoesPagamento to the base form.
TTabelaCondicoesPagamento& TCondPagForm::Condicoes() const {
    return static_cast<TTabelaCondicoesPagamento&>(Tabela());
}

void TCondPagForm::Opened() {
    kv::ui::TGridView view;
    view.columns = {
        {.field = "ID", .caption = "Código"},
        {.field = "DESIGNACAO", .caption = "Designação"},
        {.field = "DIAS", .caption = "Dias"},
        {.field = "CONDICAO", .caption = "Condição", .lookup = "EditRepository_CondicaoPagamento"},
    };
    kv::ui::AssignView(*ListGrid(), view);
}

// The group's present state is passed in, so the result depends on what was chosen before: going
// from 4 to 1 leaves the instalments open, going from 0 to 1 leaves them shut. The days are shut
// in both cases.
void TCondPagForm::condicaoChanged(const QVariant& condicao) {
    const auto campos = TTabelaCondicoesPagamento::CamposActivos(condicao.toInt(), m_prestacoes->isEnabled());
    m_dias->setEnabled(campos.dias);
    m_prestacoes->setEnabled(campos.prestacoes);
}

// A null periodicity shuts the days between instalments; a value opens them only when it is 7.
void TCondPagForm::periodicidadeChanged(const QVariant& periodicidade) {
    m_prestacoesDias->setEnabled(!periodicidade.isNull() &&
                                 TTabelaCondicoesPagamento::DiasPrestacoesActivo(periodicidade.toInt()));
}
