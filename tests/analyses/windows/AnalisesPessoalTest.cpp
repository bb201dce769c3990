// The staff, equipment, production and voucher analyses over two employees' hours in
// January and February, a crane's use and costs, a production and a voucher: every member
// opens from its command under its right; shared categories share saved filters and views;
// the hours chart switches its select, view and axis titles; equipment groups read by name
// (a number out of range as the number); footers add up like SQL; the productions list
// opens the customer and previews as a production; the salaries pivot reads its own copy
// of the salary view's rows.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "analyses/staff/engine/AnalisesPessoal.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"
#include "works/pessoal/windows/VencimentosPessoalForm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// Runs the staff, equipment, production and voucher analyses against a company loaded from the
// script read here. Hosted members go through abrir or abrirComo and are read while open in the
// main window; modal ones block RunCommand, so their checks are handed to onModal beforehand and
// the results copied out. Handlers and record windows that a test replaces are put back before it
// returns, since they refer to its locals. If the script can't be read the string is empty and
// SetUp stops.
QString pessoalSql() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/pessoal.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct AnalisesPessoalTest : CompanyUserFixture {
    // Reset in TearDown ahead of the base fixture, because the window works on the data module
    // that the base takes down.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // Two registrations chained by commas into one static, run once per process. The salary
        // views have their own, needed by the last test.
        static const bool registered = (RegisterAnalyses(), RegisterVencimentosPessoal(), true);
        Q_UNUSED(registered);
        const QString script = pessoalSql();
        ASSERT_FALSE(script.isEmpty());
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70501, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Null for an unknown key. Kept apart from abrir because the modal members need the command
    // itself to run it.
    const TCommand* comando(const char* chave) {
        return CommandRegistry::instance().commandByKey(QString::fromLatin1(chave));
    }
    QWidget* abrir(const char* chave) {
        const TCommand* c = comando(chave);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(QString::fromLatin1(c->opener));
        return w && w->isVisible() ? w : nullptr;
    }
    // Grants the right, opens the window and casts it. Null means either that it didn't open or
    // that it is of another type than asked. The grant stays in place after the call.
    template <typename W> W* abrirComo(const char* chave, int direito) {
        CompanyFixture::grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        return qobject_cast<W*>(abrir(chave));
    }
    // Captions of the categories as the chart's aggregation builds them from its current rows, in
    // that order; called again after each change of chart or group.
    static QStringList legendas(TAnaliseGraficaBaseForm& w) {
        QStringList out;
        for (const TCategoriaGrafico& c : w.Agregacao().Categorias(*w.MyDataSet())) out << c.legenda;
        return out;
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set, so ordinary runs write no files.
    void screenshot(const char* nome) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QLatin1Char('/') + QLatin1String(nome)));
    }
};

TEST_F(AnalisesPessoalTest, EveryMemberOpensFromItsCommandUnderItsRight) {
    struct Caso {
        const char* comando;
        int direito, categoria;
        const char* titulo;
        // True for the members that run as a dialog. It must be the opposite of the member's
        // hospedada, and it chooses how the row is checked.
        bool modal;
    };
    // Category and right part in two rows: the financial chart opens under 70521 but belongs to
    // 70520, and the vouchers list opens under 91001 but belongs to 70501, the category of the
    // staff list.
    const Caso casos[] = {
        {"ListagemPessoal", 70501, 70501, "LISTAGEM DE PESSOAL", false},
        {"ListaPessoal", 70501, 70501, "LISTAGEM DE PESSOAL", false},
        {"AnaliseHorasPessoal", 70510, 70510, "LISTAGEM DE HORAS DE PESSOAL", false},
        {"AnaliseFinanPessoal", 70511, 70511, "LISTAGEM FINANCEIRA DE PESSOAL", false},
        {"AnaliseGraficaHorasPessoal", 70520, 70520, "Análise Gráfica de Horas de Pessoal", false},
        {"AnaliseGraficaFinanPessoal", 70521, 70520, "Análise Gráfica Financeira de Pessoal", false},
        {"AnalisePivotHorasPessoal", 70530, 70530, "Análise Dinâmica de Horas de Pessoal", false},
        {"ListagemEquipamentos", 70551, 70551, "LISTAGEM DE EQUIPAMENTOS", false},
        {"ListaEquipamentos", 70551, 70551, "LISTAGEM DE EQUIPAMENTOS", false},
        {"AnaliseHorasEquipamentos", 70560, 70560, "LISTAGEM DE UTILIZAÇÃO DE EQUIPAMENTOS", false},
        {"AnaliseCustosEquipamentos", 70561, 70561, "LISTAGEM DE CUSTOS DE EQUIPAMENTOS", false},
        {"AnaliseGraficaHorasEquipamentos", 70570, 70570, "Análise Gráfica de Utilização de Equipamentos",
         false},
        {"AnaliseGraficaCustosEquipamentos", 70571, 70571, "Análise Gráfica de Custos de Equipamentos",
         false},
        {"AnalisePivotHorasEquipamentos", 70580, 70580, "Análise Dinâmica de Utilização de Equipamentos",
         false},
        {"AnalisePivotCustosEquipamentos", 70581, 70581, "Análise Dinâmica de Custos de Equipamentos", false},
        {"AnaliseGraficaProducoes", 70460, 70460, "Análise Gráfica de Produções", false},
        {"AnaliseProducoes", 70450, 70450, "LISTAGEM DE PRODUÇÕES", true},
        {"AnaliseValesCheques", 91001, 70501, "LISTAGEM DE VALES E CHEQUES DO POS", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const TCommand* cmd = comando(c.comando);
        ASSERT_TRUE(cmd);
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(cmd->opener));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        EXPECT_EQ(m->hospedada, !c.modal);
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        // For a modal member too this call has to return at once: a refused command shows no
        // dialog that would hold the test.
        EXPECT_FALSE(abrir(c.comando));
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        if (c.modal) {
            QString titulo;
            // -1 can't be a row count, so a dialog that never appeared fails the check below
            // instead of passing by chance.
            int linhas = -1;
            // Set up before the command runs, because RunCommand doesn't return until the dialog
            // closes. The callback copies what it needs and then rejects; without that the test
            // would hang.
            kvtest::onModal<TAnaliseBaseForm>([&](TAnaliseBaseForm* w) {
                titulo = w->windowTitle();
                linhas = w->MyDataSet->recordCount();
                w->reject();
            });
            main->RunCommand(*cmd);
            EXPECT_EQ(titulo, QString::fromUtf8(c.titulo));
            // The script holds one production and one voucher, so each dialog lists a single row.
            EXPECT_EQ(linhas, 1);
            continue;
        }
        QWidget* w = abrir(c.comando);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        if (auto* g = qobject_cast<TAnaliseBaseForm*>(w)) {
            EXPECT_TRUE(g->MyDataSet->active());
            EXPECT_GT(g->MyDataSet->recordCount(), 0);
        }
        w->close();
    }
}

TEST_F(AnalisesPessoalTest, SharedCategoriesShareSavedFiltersAndViews) {
    FilterCriteria f;
    f.root.addItem(QStringLiteral("ID"), FilterOperator::Greater, 0);
    // Saved from the vouchers list: offered in the staff list.
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, 70501, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("DOS VALES"), {}, false, f.toData(), {}, 1));
    auto* lista = abrirComo<TAnaliseBaseForm>("ListagemPessoal", 70501);
    ASSERT_TRUE(lista) << shown();
    lista->CarregarFiltrosGuardados();
    QStringList nomes;
    for (QAction* a : lista->FiltrosGuardados->actions()) nomes << a->text();
    EXPECT_TRUE(nomes.contains(QStringLiteral("DOS VALES"))) << nomes.join('|').toStdString();

    // A view kept in the financial chart is offered in the hours chart.
    auto* finan = abrirComo<TAnaliseGraficaBaseForm>("AnaliseGraficaFinanPessoal", 70521);
    ASSERT_TRUE(finan) << shown();
    // The same kind of store, told apart from filters by Vistas. The category is 70520 although
    // the financial chart's right is 70521.
    TSavedStore vistas(dm->MainDatabase(), TSavedStore::Vistas, 70520, dm->UserID);
    // The view is taken from the open financial chart, so that chart has to exist before anything
    // can be saved.
    ASSERT_TRUE(vistas.save(QStringLiteral("FINANCEIRA"), {}, false, finan->VistaActual(), {}, 1));
    auto* horas = abrirComo<TAnaliseGraficaBaseForm>("AnaliseGraficaHorasPessoal", 70520);
    ASSERT_TRUE(horas) << shown();
    horas->CarregarVistasGuardadas();
    // The list still holds the filter names from the first half, and these would blur the failure
    // message.
    nomes.clear();
    for (QAction* a : horas->VistasGuardadas->actions()) nomes << a->text();
    EXPECT_TRUE(nomes.contains(QStringLiteral("FINANCEIRA"))) << nomes.join('|').toStdString();
}

TEST_F(AnalisesPessoalTest, TheHoursChartSwitchesSelectViewAndAxes) {
    // A QUERIES row for the works chart tells which select it read.
    exec(dm->SystemDatabase(),
         QStringLiteral("INSERT INTO QUERIES (ID, NOME, \"SQL\") VALUES (9101, 'GRAFICO_HORAS_OBRAS', "
                        "'SELECT H.OBRA_ID, SUM(H.HORAS) AS HORAS FROM PESSOAL_HORAS H "
                        "WHERE H.OBRA_ID = 8 GROUP BY H.OBRA_ID');"));
    auto* w = abrirComo<TAnaliseGraficaBaseForm>("AnaliseGraficaHorasPessoal", 70520);
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE HORAS POR MESES"));
    // In order of time: by name Fevereiro would come before Janeiro.
    EXPECT_EQ(legendas(*w), QStringList({"2026, Janeiro", "2026, Fevereiro"}));
    EXPECT_EQ(w->Chart->categoryAxisTitle(), QStringLiteral("Meses"));
    EXPECT_EQ(w->Chart->valueAxisTitle(), QString::fromUtf8("Nº de Horas"));
    EXPECT_FALSE(w->Chart->valueLabelsOutside());
    screenshot("grafico-horas-pessoal.png");

    // One window serves all three charts: choosing by number changes title, axes, label position
    // and rows together, so each of them is checked again after the switch.
    w->SeleccionarGrafico(2);
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE HORAS POR OBRA"));
    EXPECT_EQ(w->Chart->categoryAxisTitle(), QStringLiteral("Obras"));
    EXPECT_TRUE(w->Chart->valueLabelsOutside());
    EXPECT_EQ(legendas(*w), QStringList({"8"})); // the stored select, not the named one
    // From works to employees directly, which shows that the stored select doesn't linger: the
    // captions are now 1 and 2.
    w->SeleccionarGrafico(1);
    EXPECT_EQ(w->Chart->categoryAxisTitle(), QString::fromUtf8("Nº do Funcionário"));
    EXPECT_EQ(legendas(*w), QStringList({"1", "2"}));

    auto* finan = abrirComo<TAnaliseGraficaBaseForm>("AnaliseGraficaFinanPessoal", 70521);
    ASSERT_TRUE(finan) << shown();
    QStringList series;
    for (const TSerieGrafico& s : finan->Agregacao().Series()) series << s.legenda;
    // value(0) gives an empty string for an empty list, so a chart without series fails here and
    // doesn't crash.
    EXPECT_EQ(series.value(0), QString::fromUtf8("VALOR HORA MÉDIO"));
    // The caption with its spaces and accent is also the field's name in the data set, so it has
    // to be looked up in exactly this spelling.
    ASSERT_TRUE(finan->MyDataSet()->findField(QString::fromUtf8("VALOR HORA MÉDIO")));
    EXPECT_EQ(finan->Chart->valueAxisTitle(), QStringLiteral("Valor"));
}

TEST_F(AnalisesPessoalTest, EquipmentGroupsReadByNameAndANumberOutOfRangeAsItIs) {
    using N = TGrupoGrafico::Nomes;
    struct Caso {
        N nomes;
        QVariant valor;
        const char* esperado;
    };
    // Both ends of the ranges. Months count from 1, so 1 is Janeiro and 13 stays "13"; weekdays
    // count from 0, so 0 is Domingo, 6 is Sábado, and 7 and -1 stay numbers. A null value gives an
    // empty caption, not "0".
    const Caso casos[] = {
        {N::Mes, 1, "Janeiro"},       {N::Mes, 13, "13"},     {N::DiaSemana, 0, "Domingo"},
        {N::DiaSemana, 6, "Sábado"},  {N::DiaSemana, 7, "7"}, {N::DiaSemana, -1, "-1"},
        {N::TipoCusto, 2, "Seguros"}, {N::TipoCusto, 9, "9"}, {N::TipoCusto, QVariant(), ""},
    };
    for (const Caso& c : casos) {
        // Field and caption are fillers; the kind of names and the value are what decide the
        // result.
        TGrupoGrafico g{QStringLiteral("X"), QStringLiteral("X"), c.nomes};
        EXPECT_EQ(LegendaDoGrupo(g, c.valor), QString::fromUtf8(c.esperado)) << c.esperado;
    }
    // In the costs chart: the kinds of the month, the one out of range as its number.
    auto* w = abrirComo<TAnaliseGraficaBaseForm>("AnaliseGraficaCustosEquipamentos", 70571);
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE CUSTOS DE EQUIPAMENTOS"));
    // Grouped by kind of cost, the chart mixes names and the bare 9, so one unknown kind keeps its
    // own category and isn't dropped or merged.
    w->EscolherGruposESeries({QStringLiteral("TIPO_CUSTO_ID")}, {QStringLiteral("TOTAL_BASE")});
    EXPECT_EQ(legendas(*w), QStringList({"Consumos", "Seguros", "9"}));
    w->EscolherGruposESeries({QStringLiteral("DIA_SEMANA")}, {QStringLiteral("TOTAL_BASE")});
    EXPECT_TRUE(legendas(*w).contains(QStringLiteral("Domingo")));
    // The costs pivot keeps the kind as its number.
    auto* p = abrirComo<TAnalisePivotBaseForm>("AnalisePivotCustosEquipamentos", 70581);
    ASSERT_TRUE(p) << shown();
    // The texts of the field's values in the pivot. The "9" alone would prove little, since the
    // chart shows it too; the absence of "Seguros" is what sets the pivot apart.
    const QStringList linhas = p->Motor().Textos(p->Motor().Campo(QStringLiteral("TIPO_CUSTO_ID")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("9"))) << linhas.join('|').toStdString();
    EXPECT_FALSE(linhas.contains(QStringLiteral("Seguros")));
}

TEST_F(AnalisesPessoalTest, FootersAddUpLikeSql) {
    struct Caso {
        const char* comando;
        int direito;
        const char* campo;
        const char* soma;
    };
    // The hours list appears twice, for two footers of different formats: hours and money.
    const Caso casos[] = {
        {"AnaliseHorasPessoal", 70510, "HORAS", "SELECT SUM(HORAS) FROM PESSOAL_HORAS"},
        {"AnaliseHorasPessoal", 70510, "VALOR_TOTAL", "SELECT SUM(VALOR_TOTAL) FROM PESSOAL_HORAS"},
        {"AnaliseCustosEquipamentos", 70561, "TOTAL_BASE", "SELECT SUM(TOTAL_BASE) FROM EQUIPAMENTOS_CUSTOS"},
        {"AnaliseHorasEquipamentos", 70560, "VALOR_TOTAL", "SELECT SUM(VALOR_TOTAL) FROM EQUIPAMENTOS_HORAS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        auto* w = abrirComo<TAnaliseBaseForm>(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        const double soma = workValue(QString::fromLatin1(c.soma)).toDouble();
        // SQL supplies the number and the field its format, so the comparison covers the sum and
        // its display at once.
        EXPECT_EQ(w->MyGrid->footerText(QString::fromLatin1(c.campo)),
                  w->MyDataSet->fieldByName(QString::fromLatin1(c.campo)).displayText(soma));
    }
    // Ties the footer check to known data: 15.75 hours in January and 10.33 in February, the two
    // totals the salaries pivot shows, make 26.08.
    EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT SUM(HORAS) FROM PESSOAL_HORAS")).toDouble(), 26.08);
}

TEST_F(AnalisesPessoalTest, TheProductionsListOpensTheCustomerAndPreviewsAsAProduction) {
    QStringList abertos;
    RegisterRecordWindow(
        QStringLiteral("CLIENTES"), [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
        [&abertos](QWidget*, const QVariant& key, bool) {
            abertos << key.toString();
            return true;
        });
    int tipoPedido = -1;
    DocPrintService::Handlers espiao;
    // Stands in for the real preview and keeps the kind it was asked for. Returning true reports
    // the preview as done.
    espiao.preview = [&tipoPedido](const TDocKey&, const QString&, int tipo, int, bool) {
        tipoPedido = tipo;
        return true;
    };
    // Install hands back the handlers that were in place; they are kept because the service is
    // shared by the whole process and has to be restored at the end.
    const DocPrintService::Handlers antes = DocPrintService::Install(espiao);
    CompanyFixture::grant(kUserId, 70450, QStringLiteral("ACEDE = 1"));
    bool entidade = false, preVisualizar = false;
    QString legenda;
    // Visibility, caption and both actions are handled inside the callback, while the dialog is
    // still open; afterwards there is no window left to ask.
    kvtest::onModal<TAnaliseBaseForm>([&](TAnaliseBaseForm* w) {
        entidade = w->AbrirEntidadeAct->isVisible();
        preVisualizar = w->PreVisualizarDocumentoAct->isVisible();
        legenda = w->AbrirEntidadeAct->text();
        w->AbrirEntidadeAct->trigger();
        w->PreVisualizarDocumentoAct->trigger();
        w->reject();
    });
    main->RunCommand(*comando("AnaliseProducoes"));
    EXPECT_TRUE(entidade);
    EXPECT_TRUE(preVisualizar);
    EXPECT_EQ(legenda, QStringLiteral("Abrir ficha do Cliente"));
    // The production holds the customer as "C501", and the record window gets that text unchanged.
    EXPECT_EQ(abertos, QStringList({"C501"}));
    EXPECT_EQ(tipoPedido, 17);

    // The vouchers list offers no row action, so no preview.
    CompanyFixture::grant(kUserId, 91001, QStringLiteral("ACEDE = 1"));
    // Starts as true so that the check for false also fails when the dialog never opened.
    bool algumaAccao = true;
    kvtest::onModal<TAnaliseBaseForm>([&](TAnaliseBaseForm* w) {
        algumaAccao = w->PreVisualizarDocumentoAct->isVisible() || w->AbrirEntidadeAct->isVisible();
        w->reject();
    });
    main->RunCommand(*comando("AnaliseValesCheques"));
    EXPECT_FALSE(algumaAccao);
    // The spy refers to a local variable, so the former handlers return before the test ends.
    DocPrintService::Install(antes);
    UnregisterRecordWindow(QStringLiteral("CLIENTES"));
}

TEST_F(AnalisesPessoalTest, TheSalariesPivotReadsItsOwnCopyOfTheSalaryViewsRows) {
    CompanyFixture::grant(kUserId, 40300, QStringLiteral("ACEDE = 1"));
    // The view hosted in the main window (its command runs it modal).
    auto dono = std::make_unique<TVencimentosPessoalForm>(*dm, MembroVencimentosResumo(), main.get());
    TVencimentosPessoalForm* vista = dono.get();
    ASSERT_TRUE(vista->Execute()) << shown();
    vista->AnoEdit->setValue(2026);
    // Index 0 is January and index 1 February. Setting year and month isn't relied on to load the
    // rows; Recarregar does that.
    vista->MesesComboBox->setCurrentIndex(0);
    vista->Recarregar();
    vista->Separadores->setCurrentIndex(1);
    // Taken after the change of tab, because the rows to be analysed are those of the tab now
    // shown.
    FibDataSet* detalhe = vista->MyDataSet;
    ASSERT_TRUE(detalhe && detalhe->active());
    ASSERT_EQ(detalhe->recordCount(), 2);

    ASSERT_TRUE(vista->AnaliseDinamicaAct->isEnabled());
    vista->AnaliseDinamicaAct->trigger();
    // The action returns nothing, so the pivot is found through the name under which its window is
    // registered.
    auto* pivot = qobject_cast<TAnalisePivotBaseForm*>(RegisteredWindow(pessoal_analises::kPivotVencimentos));
    ASSERT_TRUE(pivot);
    EXPECT_EQ(pivot->windowTitle(), QString::fromUtf8("ANÁLISE DINÂMICA DE VENCIMENTOS"));
    // Read from the rows given: its own data set never ran a select.
    EXPECT_FALSE(pivot->MyDataSet()->active());
    // Asks the engine anew on each call, so the same lambda serves before and after the reload. It
    // gives -1 when HORAS isn't among the data fields or has no total, which none of the expected
    // sums could match.
    const auto total = [pivot] {
        TPivotEngine& m = pivot->Motor();
        const int horas = int(m.CamposEm(TArea::Dados).indexOf(m.Campo(QStringLiteral("HORAS"))));
        const auto v = horas >= 0 ? m.Valor({}, {}, horas) : std::nullopt;
        return v ? *v : -1.0;
    };
    EXPECT_NEAR(total(), 15.75, 1e-9);
    screenshot("pivot-vencimentos.png");

    // Its tab closed, the view's rows stay open and readable.
    pivot->close();
    EXPECT_TRUE(detalhe->active());
    // Rows and values are read again after the close: a pivot that had taken over the view's data
    // set, and not copied from it, would have closed it here.
    EXPECT_EQ(detalhe->recordCount(), 2);
    EXPECT_EQ(detalhe->value(QStringLiteral("PESSOAL_NOME_ID")).toString(), QStringLiteral("Ana Costa (1)"));

    // The view moved to February: the pivot follows.
    vista->MesesComboBox->setCurrentIndex(1);
    vista->Recarregar();
    // Read through the same pointer after close(), so closing the tab must hide the pivot and not
    // delete it. The total goes from 15.75 to 10.33 with no second trigger of the action.
    EXPECT_NEAR(total(), 10.33, 1e-9);
    EXPECT_FALSE(pivot->MyDataSet()->active());
}

} // namespace
