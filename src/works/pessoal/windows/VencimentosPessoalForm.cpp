/*
 * Shows one month's salaries in two tabs, a summary per employee and the hours rows in detail, and
 * starts the rebuild, the closing and the pivot of that month. The base class works on MyGrid,
 * MyDataSet and MySQLOriginal; MudarVistaActiva swaps these when the tab changes, so the base's
 * commands act on the list in view. InitQuery has to run first: until it sets m_resumo, reloading
 * and closing return at once. After that, a new year or month goes through mesEscolhido to
 * Recarregar, which sets ANO and MES in both data sets and reopens them.
 */
#include "works/pessoal/windows/VencimentosPessoalForm.h"
#include "works/pessoal/windows/VencimentosFechoMesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "works/WorksSql.h"
#include "works/pessoal/engine/FechoMesVencimentos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv;

namespace vencimentos_pessoal_int {

const QString kChave = QStringLiteral("CreateVencimentosPessoalForm");
// The salaries pivot over the hours rows; "Análise Dinâmica" stays off until it exists.
const QString kPivot = QStringLiteral("EnsureHostedAnalisePivotVencimentosForm");

// Gives the name with a capital, so 3 becomes "Março" from "março". Qt returns an empty string for
// a month outside 1 to 12, and the test keeps n[0] from reading past it.
QString NomeDoMes(int mes) {
    QString n = QLocale(QLocale::Portuguese, QLocale::Portugal).standaloneMonthName(mes, QLocale::LongFormat);
    if (!n.isEmpty()) n[0] = n[0].toUpper();
    return n;
}

// Captions are read as UTF-8 because they carry accents, while field names and formats are plain
// ASCII. The defaults describe a visible column with no footer, no format and a width of 0.
TAnaliseColuna Col(const char* campo, const char* legenda, TRodape rodape = TRodape::Nenhum,
                   bool visivel = true, const char* formato = "", int largura = 0) {
    TAnaliseColuna c;
    c.largura = largura;
    c.campo = QString::fromLatin1(campo);
    c.legenda = QString::fromUtf8(legenda);
    c.rodape = rodape;
    c.visivel = visivel;
    c.formato = QString::fromLatin1(formato);
    return c;
}

} // namespace vencimentos_pessoal_int

using namespace vencimentos_pessoal_int;

TAnaliseMembro MembroVencimentosResumo() {
    TAnaliseMembro m;
    m.chave = kChave;
    m.categoria = TVencimentosPessoalForm::kMenu;
    m.titulo = QStringLiteral("APURAMENTO DE VENCIMENTOS DE PESSOAL");
    m.query = QStringLiteral("VENCIMENTOS_RESUMO");
    m.sql = &WorksStatements();
    m.dadosRelatorio = QStringLiteral("DBListVencimentos");
    m.outrosDadosRelatorio = {QStringLiteral("DBListHorasAnoMes")}; // the tab shown is the one printed
    m.colunaChave = QStringLiteral("PESSOAL_ID");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade | AccaoObra;
    m.destino = 1;
    // PATRONO_ID is hidden in the column list below but has to stay in the select, because it is
    // named here as the entity's column.
    m.colunaEntidade = QStringLiteral("PATRONO_ID");
    m.outrasOcultas = true;
    m.hospedada = false;
    using enum TRodape;
    // The hourly rate has an average in its footer where hours and amounts have a sum: rates of 5
    // and 7 give 6, not 12. FecharMes reads PESSOAL_ID and NOME_PESSOAL by name, so these two must
    // remain in the query.
    m.colunas = {Col("PESSOAL_ID", "ID", Contagem),
                 Col("NOME_PESSOAL", "NOME", Nenhum, true, "", 200),
                 Col("VALOR_HORA", "VALOR HORA", Media),
                 Col("VALES", "VALES", Soma),
                 Col("DESCONTOS", "DESCONTOS", Soma),
                 Col("DEDUCOES", "DEDUÇÕES", Soma),
                 Col("PREMIOS", "PRÉMIOS", Soma),
                 Col("NUMERO_HORAS", "HORAS", Soma),
                 Col("TOTAL_HORAS", "TOTAL", Soma),
                 Col("OBS", "OBS"),
                 Col("A_RECEBER", "A RECEBER", Soma),
                 Col("OPERADOR", "OPERADOR", Nenhum, false),
                 Col("ANO", "ANO", Nenhum, false),
                 Col("MES", "MES", Nenhum, false),
                 Col("NOME_ENTIDADE_PATRONAL", "NOME ENTIDADE PATRONAL", Nenhum, false),
                 Col("PATRONO_ID", "ID ENTIDADE PATRONAL", Nenhum, false)};
    return m;
}

// Has no key because it is not registered: the form builds it for itself, and InitQuery takes the
// second tab's select and columns from it.
TAnaliseMembro MembroVencimentosDetalhe() {
    TAnaliseMembro m;
    m.categoria = TVencimentosPessoalForm::kMenu;
    m.titulo = QStringLiteral("APURAMENTO DE VENCIMENTOS DE PESSOAL");
    m.query = QStringLiteral("VENCIMENTOS_DETALHE");
    m.sql = &WorksStatements();
    m.colunaChave = QStringLiteral("ID");
    m.outrasOcultas = true;
    using enum TRodape;
    const char* const f = "#,##0.00";
    m.colunas = {Col("PESSOAL_ID", "PESSOA (ID)", Contagem),
                 Col("NOME_PESSOAL", "NOME DA PESSOA", Nenhum, true, "", 160),
                 Col("OBRA_ID", "OBRA (ID)"),
                 Col("NOME_OBRA", "NOME DA OBRA", Nenhum, true, "", 160),
                 Col("PATRONO_ID", "ID ENTIDADE"),
                 Col("NOME_ENTIDADE_PATRONAL", "NOME DA ENTIDADE PATRONAL", Nenhum, true, "", 200),
                 Col("DATA", "DATA"),
                 Col("OBS", "OBS"),
                 Col("UNIDADES", "UNIDADES", Soma, true, f),
                 Col("UNIDADE_ID", "TIPO UNIDADE"),
                 Col("NOME_UNIDADE", "NOME da UNIDADE", Nenhum, true, "", 130),
                 Col("FACTOR_QTD", "FACTOR QTD.", Soma, true, f),
                 Col("HORAS", "HORAS", Soma, true, f),
                 Col("VALOR_HORA", "VALOR/HORA", Soma, true, f),
                 Col("FACTOR_VALOR", "FACTOR VALOR", Soma, true, f),
                 Col("VALOR_TOTAL", "VALOR TOTAL", Soma, true, f),
                 Col("OBRA_MOV_OK", "LANÇADO?"),
                 Col("RUBRICA_ID", "RÚBRICA (ID)"),
                 Col("NOME_RUBRICA", "RÚBRICA (NOME)", Nenhum, true, "", 180)};
    return m;
}

TVencimentosPessoalForm::TVencimentosPessoalForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent), m_membroDetalhe(MembroVencimentosDetalhe()) {
    setObjectName(QStringLiteral("TVencimentosPessoalForm"));
    // The detail reads in its own transaction, which must outlive the data set using it. The
    // header declares it before m_detalhe, so it is destroyed after it.
    m_leituraDetalhe = std::make_unique<db::Transaction>(dm.WorkDatabase(), db::TransactionOptions::reading());
    m_detalhe = std::make_unique<FibDataSet>(dm.WorkDatabase());
    m_detalhe->setObjectName(QStringLiteral("qListHorasAnoMes"));
    m_detalhe->setReadTransaction(m_leituraDetalhe.get());

    // The month above the two lists.
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Ano:")));
    AnoEdit = new QSpinBox;
    AnoEdit->setObjectName(QStringLiteral("AnoEdit"));
    // With four-digit limits a half-typed 20 or 202 is not yet a valid value, so typing 2024
    // triggers one reading, not several.
    AnoEdit->setRange(1990, 2999);
    linha->addWidget(AnoEdit);
    linha->addSpacing(12);
    linha->addWidget(new QLabel(QString::fromUtf8("Mês:")));
    MesesComboBox = new QComboBox;
    MesesComboBox->setObjectName(QStringLiteral("MesesComboBox"));
    // The items must stay in calendar order, since Mes() works from the position and not from the
    // stored number.
    for (int m = 1; m <= 12; ++m) MesesComboBox->addItem(NomeDoMes(m), m);
    linha->addWidget(MesesComboBox);
    linha->addStretch(1);

    // The base's grid is the summary tab; the detail grid the second.
    m_grelhaResumo = MyGrid;
    // Only takes the grid out of the layout; addTab then gives it its new parent. m_grelhaResumo
    // keeps hold of it because MyGrid changes with the tab.
    BodyLayout()->removeWidget(MyGrid);
    m_grelhaDetalhe = new ui::TDBGrid;
    m_grelhaDetalhe->setObjectName(QStringLiteral("cGridDetalhe"));
    m_grelhaDetalhe->setReadOnly(true);
    m_grelhaDetalhe->setFilterRowVisible(true);
    Separadores = new QTabWidget;
    Separadores->setObjectName(QStringLiteral("Separadores"));
    Separadores->setTabPosition(QTabWidget::North);
    Separadores->addTab(m_grelhaResumo, QStringLiteral("Listagem de Vencimentos Resumida"));
    Separadores->addTab(m_grelhaDetalhe, QStringLiteral("Listagem de Horas Detalhada"));
    BodyLayout()->addLayout(linha);
    BodyLayout()->addWidget(Separadores, 1);

    ActualizarDadosAct = new QAction(QStringLiteral("Actualizar Dados"), this);
    ActualizarDadosAct->setObjectName(QStringLiteral("DBRefreshButton"));
    FecharMesAct = new QAction(QString::fromUtf8("Fechar Mês"), this);
    FecharMesAct->setObjectName(QStringLiteral("dxBarButton1"));
    AnaliseDinamicaAct = new QAction(QString::fromUtf8("Análise Dinâmica"), this);
    AnaliseDinamicaAct->setObjectName(QStringLiteral("btnAnaliseDinamica"));
    // Beside the month they act on.
    for (QAction* a : {ActualizarDadosAct, FecharMesAct, AnaliseDinamicaAct}) {
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The stretch is the last item, and each button goes just before it. The row holds 6 items
        // at first, so the buttons land at 5, 6 and 7, in order and next to the month.
        linha->insertWidget(linha->count() - 1, b);
    }

    // The month is rebuilt from the employees' current pay figures, then read again.
    connect(ActualizarDadosAct, &QAction::triggered, this, [this] {
        DataModule().Guard([&] { ActualizarMesVencimentos(DataModule().WorkDatabase(), Ano(), Mes()); });
        Recarregar();
    });
    connect(FecharMesAct, &QAction::triggered, this, &TVencimentosPessoalForm::FecharMes);
    connect(AnaliseDinamicaAct, &QAction::triggered, this, &TVencimentosPessoalForm::AnaliseDinamica);
    // valueChanged also fires when InitQuery sets the year, which is why m_dentroInit exists. The
    // combo's activated fires only for a choice by the user, even of the same month.
    connect(AnoEdit, &QSpinBox::valueChanged, this, [this] { mesEscolhido(); });
    connect(MesesComboBox, &QComboBox::activated, this, [this] { mesEscolhido(); });
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged.
    connect(Separadores, &QTabWidget::currentChanged, this, &TVencimentosPessoalForm::MudarVistaActiva);
    resize(1100, 680);
}

// Inside a destructor the call resolves to this class's CloseDataSets, so the detail is closed
// while its transaction still exists.
TVencimentosPessoalForm::~TVencimentosPessoalForm() {
    CloseDataSets();
}

int TVencimentosPessoalForm::Ano() const {
    return AnoEdit->value();
}

// January is index 0, so index 2 gives month 3.
int TVencimentosPessoalForm::Mes() const {
    return MesesComboBox->currentIndex() + 1;
}

// The base sets its buttons first, so the pivot button's state is decided here last. Its key must
// match the one AnaliseDinamica opens.
void TVencimentosPessoalForm::ConfigurarBotoes() {
    TAnaliseBaseForm::ConfigurarBotoes();
    // The salaries pivot is a later member: the button waits for it.
    AnaliseDinamicaAct->setEnabled(HasRegisteredWindow(kPivot));
}

void TVencimentosPessoalForm::InitQuery() {
    // Every opening starts on the summary, the base's grid.
    m_dentroInit = true;
    Separadores->setCurrentIndex(0);
    // Set outright because setCurrentIndex emits nothing when the first tab is already current,
    // and the base must find the summary's grid here.
    MyGrid = m_grelhaResumo;
    TAnaliseBaseForm::InitQuery();
    // Taken only after the base's InitQuery has run, as are the two selects that MudarVistaActiva
    // switches between.
    m_resumo = MyDataSet;
    MySQLOriginal1 = MySQLOriginal;
    MySQLOriginal2 = TextoDaAnalise(DataModule(), m_membroDetalhe);
    m_detalhe->close();
    if (!MySQLOriginal2.isEmpty()) m_detalhe->setSelectSql(MySQLOriginal2);
    const QDate hoje = QDate::currentDate();
    // The window starts on today's month. m_dentroInit is still set, so this change does not start
    // a reading of its own.
    AnoEdit->setValue(hoje.year());
    MesesComboBox->setCurrentIndex(hoje.month() - 1);
    m_resumo->setParam(QStringLiteral("ANO"), Ano());
    m_resumo->setParam(QStringLiteral("MES"), Mes());
    // The summary is opened by the base; the detail here.
    try {
        // The fields are prepared before the grid is bound and its columns applied, so the columns
        // have fields to match before any row is read.
        m_detalhe->prepareFields();
        m_grelhaDetalhe->setDataSet(m_detalhe.get());
        AplicarColunasAnalise(*m_grelhaDetalhe, *m_detalhe, m_membroDetalhe);
        m_detalhe->setParam(QStringLiteral("ANO"), Ano());
        m_detalhe->setParam(QStringLiteral("MES"), Mes());
        m_detalhe->open();
    } catch (const db::DbError&) {
        // A failure in the detail leaves that list closed and does not stop the summary.
        m_detalhe->close();
    }
    m_dentroInit = false;
}

void TVencimentosPessoalForm::CloseDataSets() {
    TAnaliseBaseForm::CloseDataSets();
    if (m_detalhe) m_detalhe->close();
}

// Tab 1 is the detail because it was added second. Before the first InitQuery there is no summary
// data set to switch to, so MyDataSet is left alone.
void TVencimentosPessoalForm::MudarVistaActiva(int tab) {
    const bool detalhe = tab == 1;
    MyGrid = detalhe ? m_grelhaDetalhe : m_grelhaResumo;
    if (m_resumo) MyDataSet = detalhe ? m_detalhe.get() : m_resumo;
    MySQLOriginal = detalhe ? MySQLOriginal2 : MySQLOriginal1;
}

// The values come from the controls: March 2024 gives Ano 2024, Mes 3 and NomeMes "Março".
void TVencimentosPessoalForm::VariaveisDoRelatorio(QVariantHash& variaveis) {
    variaveis.insert(QStringLiteral("Ano"), Ano());
    variaveis.insert(QStringLiteral("Mes"), Mes());
    variaveis.insert(QStringLiteral("NomeMes"), NomeDoMes(Mes()));
}

void TVencimentosPessoalForm::Recarregar() {
    if (!m_resumo) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        for (FibDataSet* ds : {m_resumo, m_detalhe.get()}) {
            ds->close();
            // Without a select there is nothing to open, so that list stays closed and the other
            // is still read.
            if (ds->selectSql().isEmpty()) continue;
            ds->setParam(QStringLiteral("ANO"), Ano());
            ds->setParam(QStringLiteral("MES"), Mes());
            ds->open();
        }
    } catch (const db::DbError&) {
        // Silent: both lists closed show that nothing could be read.
        m_resumo->close();
        m_detalhe->close();
    }
    QApplication::restoreOverrideCursor();
    ActualizarAnaliseDinamica();
}

// Picking the month already shown reads nothing. The detail must also be active for that: after a
// failed reading both lists are closed, and choosing the same month again retries it.
void TVencimentosPessoalForm::mesEscolhido() {
    if (m_dentroInit || !m_resumo) return;
    if (m_detalhe->param(QStringLiteral("ANO")).toInt() == Ano() &&
        m_detalhe->param(QStringLiteral("MES")).toInt() == Mes() && m_detalhe->active())
        return;
    Recarregar();
}

void TVencimentosPessoalForm::FecharMes() {
    // Writing money and costs takes more than seeing the salaries.
    if (!UserAcessos().Cria(kMenu)) return;
    if (!m_resumo || !m_resumo->active()) return;
    // The month comes from the parameters the rows were read with, not from the controls, so the
    // month closed is the one the employees were listed for.
    const int ano = m_resumo->param(QStringLiteral("ANO")).toInt();
    const int mes = m_resumo->param(QStringLiteral("MES")).toInt();
    // The employees the view lists now, in its order.
    QVector<TFuncionarioFecho> lista;
    // Walks the data set itself, which moves its current row; first() afterwards puts it back on
    // the top row. With no rows the dialog still opens, with an empty list.
    for (m_resumo->first(); !m_resumo->eof(); m_resumo->next())
        lista.append({m_resumo->value(QStringLiteral("PESSOAL_ID")).toLongLong(),
                      m_resumo->value(QStringLiteral("NOME_PESSOAL")).toString()});
    m_resumo->first();
    TVencimentosFechoMesForm& f = EnsureVencimentosFechoMesForm(DataModule());
    // Read again only after a closing that was done; a cancelled dialog leaves the lists as they
    // are.
    if (f.Execute(ano, mes, lista)) Recarregar();
}

// The factory only builds the window; the selects and the month are set later, in InitQuery.
void RegisterVencimentosPessoal() {
    RegisterAnalysisMember(MembroVencimentosResumo(), [](TMyDM& dm, const TAnaliseMembro& m, QWidget* parent) {
        return new TVencimentosPessoalForm(dm, m, parent);
    });
}
