// "Obras (Ficha de Obras)" offscreen: which works an opening shows, the summary page, the
// customer's name, the pages read only while shown, the satellites' rules, the print
// rights, the chart and the places that open the window.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "masterdata/entities/windows/FichaObrasForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace kv;

namespace {

// Works 3 (costs 80, invoiced 200, received 50, a customer), 5 (a customer that does not
// exist) and 8 (nothing booked).
const QString kObras = QStringLiteral(
    "INSERT INTO CLIENTES (ID, NOME) VALUES (7, 'Construções Sete');\n"
    "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID, AREA_CONSTRUCAO) VALUES (3, 'Moradia', 7, 40);\n"
    "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (5, 'Armazém', 999);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (8, 'Loja');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Estrutura', 'Estrutura');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Acabamentos', 'Acabamentos');\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE) "
    "  VALUES (1, 3, 0, '2026-01-02', '01', 60);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE) "
    "  VALUES (2, 3, 0, '2026-01-03', '02', 20);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE) VALUES (3, 3, 2, '2026-01-05', "
    "200);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE) VALUES (4, 3, 3, '2026-01-06', "
    "-50);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE) "
    "  VALUES (5, 5, 0, '2026-01-02', '01', 10);\n");

struct FichaObrasTest : CompanyUserFixture {
    std::unique_ptr<TFichaObrasForm> form;

    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(kObras, TFichaObrasForm::kMenu, kAllRights));
        form = std::make_unique<TFichaObrasForm>(*dm);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    int obra() { return p().active() && !p().isEmpty() ? p().value("ID").toInt() : -1; }
    QString caixa(const char* nome) { return form->Caixa(QLatin1String(nome))->text(); }
    bool vermelha(const char* nome) {
        return form->Caixa(QLatin1String(nome))->palette().color(QPalette::Text) == QColor(Qt::red);
    }
    void mostrar(QTabWidget* tabs, const QString& caption) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption) tabs->setCurrentIndex(i);
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(FichaObrasTest, AnOpeningShowsTheWorksAskedForOrTheFirst) {
    const struct {
        QVariant chave;
        int obra;
    } casos[] = {{QVariant(), 3}, {5, 5}, {777, 3}};
    for (const auto& c : casos) {
        ASSERT_TRUE(form->Execute(c.chave));
        EXPECT_EQ(obra(), c.obra) << c.chave.toInt();
        form->close();
    }
}

TEST_F(FichaObrasTest, TheSummaryShowsThePercentagesColoursAndTheCustomer) {
    ASSERT_TRUE(form->Execute(3));
    screenshot(form.get(), QStringLiteral("obras-geral"));
    mostrar(form->pcGeral, QStringLiteral("Diversos"));
    EXPECT_EQ(caixa("SALDO"), QStringLiteral("80,00"));
    EXPECT_EQ(caixa("RESULTADO_P"), QStringLiteral("60,00 %"));
    EXPECT_EQ(caixa("RECEBIDO_P"), QStringLiteral("25,00 %"));
    EXPECT_EQ(caixa("SALDO_RECEBER_P"), QStringLiteral("75,00 %"));
    EXPECT_EQ(caixa("CUSTO_M2"), QStringLiteral("2,00"));
    // Costs above what was budgeted (nothing): a red deviation.
    EXPECT_TRUE(vermelha("DESVIO_CUSTO"));
    EXPECT_EQ(form->lblCliente->text(), QStringLiteral("Construções Sete"));
    screenshot(form.get(), QStringLiteral("obras-diversos"));

    form->alPrincipal->run(kv::ui::TDataSetActions::Next);
    EXPECT_EQ(obra(), 5);
    EXPECT_EQ(form->lblCliente->text(), QStringLiteral("Não encontrado!"));
    form->alPrincipal->run(kv::ui::TDataSetActions::Next);
    EXPECT_EQ(obra(), 8);
    for (const char* c : {"RESULTADO_P", "RECEBIDO_P", "SALDO_RECEBER_P"})
        EXPECT_EQ(caixa(c), QStringLiteral("0,00 %"));
    EXPECT_TRUE(form->lblCliente->text().isEmpty());

    // The customer's button does nothing while the works is only shown.
    form->findChild<QToolButton*>(QStringLiteral("btnCLIENTE_ID"))->click();
    EXPECT_FALSE(p().isEditing());
}

TEST_F(FichaObrasTest, OnlyThePageShownIsReadAfterAMove) {
    ASSERT_TRUE(form->Execute(3));
    int custos = 0, receitas = 0;
    form->Dados().Custos().afterOpen.add([&](DataSet&) { ++custos; });
    form->Dados().Receitas().afterOpen.add([&](DataSet&) { ++receitas; });
    form->pcID->setCurrentWidget(form->pcListagens);
    mostrar(form->pcListagens, QStringLiteral("Listagem de Custos"));
    EXPECT_EQ(custos, 1);
    EXPECT_EQ(form->Dados().Custos().recordCount(), 2);
    mostrar(form->pcListagens, QStringLiteral("Listagem de Receitas"));
    EXPECT_EQ(receitas, 1);

    // Costs are no longer shown: a move closes them and reads only the revenues.
    form->alPrincipal->run(kv::ui::TDataSetActions::Next);
    EXPECT_EQ(obra(), 5);
    EXPECT_FALSE(form->Dados().Custos().active());
    EXPECT_EQ(custos, 1);
    EXPECT_EQ(receitas, 2);
    mostrar(form->pcListagens, QStringLiteral("Listagem de Custos"));
    EXPECT_EQ(custos, 2);
    EXPECT_EQ(form->Dados().Custos().recordCount(), 1);
}

TEST_F(FichaObrasTest, SatellitesWaitForAStoredWorksAndTheLogAsksItsOwnQuestion) {
    ASSERT_TRUE(form->Execute(3));
    FibDataSet& processos = form->Dados().Processos();
    processos.append();
    processos.setValue(QStringLiteral("NUMERO"), QStringLiteral("P-1"));
    processos.post();
    EXPECT_FALSE(processos.value(QStringLiteral("ID")).isNull());
    EXPECT_EQ(processos.value(QStringLiteral("DATA")).toDate(), QDate::currentDate());

    FibDataSet& evolucao = form->Dados().Evolucao();
    evolucao.append();
    evolucao.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Fundações"));
    evolucao.post();
    EXPECT_EQ(evolucao.value(QStringLiteral("USER_ID")).toInt(), kUserId);

    // A picture into the entry shown, and out of it again.
    QTemporaryDir dir;
    const QString foto = dir.filePath(QStringLiteral("foto.jpg"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(foto, "JPG"));
    const auto antes = TContentBaseForm::SetPictureFileChooser([foto](QWidget*, bool) { return foto; });
    form->ImagemEvolucao(0);
    evolucao.post();
    EXPECT_FALSE(evolucao.value(QStringLiteral("IMAGEM")).isNull());
    form->ImagemEvolucao(1);
    evolucao.post();
    EXPECT_TRUE(evolucao.value(QStringLiteral("IMAGEM")).isNull());

    texts.clear();
    answer = kv::AnswerNo;
    EXPECT_THROW(evolucao.deleteRecord(), Abort);
    EXPECT_EQ(texts, QStringList{TFichaObras::kEliminarEstado});
    answer = kv::AnswerYes;

    // A works not yet stored: no process, no log entry, no picture.
    p().append();
    texts.clear();
    EXPECT_THROW(processos.append(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo principal primeiro!!")});
    EXPECT_THROW(evolucao.append(), Abort);
    form->ImagemEvolucao(0);
    EXPECT_FALSE(evolucao.isEditing());
    p().cancel();
    TContentBaseForm::SetPictureFileChooser(antes);
}

TEST_F(FichaObrasTest, PrintingNeedsThePrintRightAndTheChartHasItsThreeSeries) {
    ASSERT_TRUE(form->Execute(3));
    form->pcID->setCurrentWidget(form->Grafico);
    EXPECT_EQ(form->Grafico->seriesNames(),
              (QStringList{QStringLiteral("Total da Rúbrica"), QStringLiteral("Valor do M2"),
                           QStringLiteral("% do Total")}));
    screenshot(form.get(), QStringLiteral("obras-graficos"));

    grant(QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    form->actPreVisualizar->trigger();
    form->actImprimirGrafico->trigger();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Opção não autorizada!"),
                                  QStringLiteral("Opção não autorizada!")}));

    grant(kAllRights);
    bool previsto = false;
    kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* w) {
        previsto = true;
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) w->pageImage().save(out + QStringLiteral("/obras-grafico-impresso.png"));
        w->close();
    });
    form->actImprimirGrafico->trigger();
    EXPECT_TRUE(previsto);
}

TEST_F(FichaObrasTest, TheCommandAndThePickerOpenIt) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("FichaObras"));
    ASSERT_NE(command, nullptr);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(main.RunCommand(*command, QString()));
    auto* janela = qobject_cast<TFichaObrasForm*>(RegisteredWindow(QStringLiteral("CreateFichaObrasForm")));
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->ibtPrincipal->value("ID").toInt(), 3);

    bool modal = false;
    kvtest::onModal<TFichaObrasForm>([&](TFichaObrasForm* w) {
        modal = w->ibtPrincipal->value("ID").toInt() == 8;
        w->close();
    });
    EXPECT_TRUE(OpenRecord(QStringLiteral("OBRAS"), 8, true));
    EXPECT_TRUE(modal);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

} // namespace
