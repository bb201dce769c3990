// "Gestão de Fracções" as a window: the current works' units in the base's grid, the
// unit's payment lines painted by their dates, the overdue list of every works, the
// unit's notes and attachments tabs, and screenshots.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/forms/windows/MemoEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"
#include "works/fraccoes/windows/GestaoFraccoesForm.h"
#include "works/fraccoes/windows/PainelFraccao.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace kv;

namespace {

// Works 1 with units 10 (sold to customer 11 at 200,000) and 20; works 2 with unit 30;
// unit 10's plan: received, due "today" (2024-03-15), due tomorrow, highlighted, no date.
const char* const kFraccoes =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Comprador');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Moradias');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO, VALOR_VENDA_FINAL, CLIENTE_ID) "
    "VALUES (10, 1, 'A', 'A', 1, '1.º Esq.', 200000, 11);\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO, VALOR_VENDA_FINAL) "
    "VALUES (20, 1, 'A', 'B', 2, '2.º Dto.', 150000);\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO) VALUES (30, 2, 'U', 'U', 0, "
    "'Moradia 1');\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) VALUES "
    "(10, 1, '2024-01-10', 'Sinal', 50000, 1);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) VALUES "
    "(10, 1, '2024-03-15', 'Reforço', 20000, 0);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) VALUES "
    "(10, 1, '2024-03-16', 'Escritura', 130000, 0);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO, VALOR, RECEBIDO, REALCADO) "
    "VALUES (10, 1, '2024-04-01', 'Realçado', 1, 0, 1);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DESIGNACAO, VALOR, RECEBIDO) VALUES "
    "(10, 1, 'Sem data', 2, 0);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) VALUES "
    "(30, 2, '2024-02-01', 'Sinal', 250, 0);\n";

// The window is run on real data sets, but tests reach them through Dados() and by emitting the
// widgets' signals. The window starts on works 1 with unit 10 current.
struct GestaoFraccoesFormTest : CompanyUserFixture {
    void SetUp() override {
        // A static is set once per process, so RegisterWorks runs a single time however many tests
        // use the fixture. The comma expression is there to give the variable a value.
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kFraccoes), TGestaoFraccoes::kMenu, kAllRights));
        host.resize(1366, 768);
        w = std::make_unique<TGestaoFraccoesForm>(*dm, MembroGestaoFraccoes(), &host);
        // Has to come before Execute, which reads the overdue list. Against the real day, the
        // instalment of 16 March would be overdue as well and the counts below would change.
        w->Dados().hoje = QDate(2024, 3, 15);
        ASSERT_TRUE(w->Execute()) << shown();
        // The engine opens on the last unit, and the payment plan under test belongs to unit 10.
        ASSERT_TRUE(w->Dados().Unidades().locate(QStringLiteral("ID"), 10));
    }
    // A footer's figure without the locale's group separator (a kind of space).
    static QString soAlgarismos(QString t) {
        // Removes spaces of every kind, the no-break ones included: "350 000,00" becomes
        // "350000,00". The decimal comma stays.
        t.removeIf([](QChar c) { return c.category() == QChar::Separator_Space; });
        return t;
    }
    // Declared before w so that it is destroyed after it. In the other order the host would delete
    // its child window and the unique_ptr would delete it again.
    QWidget host;
    std::unique_ptr<TGestaoFraccoesForm> w;
};

} // namespace

TEST_F(GestaoFraccoesFormTest, UnitsTheirLinesByDateAndTheOverdueOfEveryWorks) {
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("GESTÃO DE FRACÇÕES"));
    EXPECT_EQ(w->ObraBox->lblNome->text(), QString::fromUtf8("Edifício Sol"));
    // Compares addresses: the base's grid and the engine share one data set, so moving in one
    // moves the other.
    EXPECT_EQ(w->MyDataSet, &w->Dados().Unidades());
    EXPECT_EQ(w->MyDataSet->recordCount(), 2);
    // 200000 + 150000. Unit 30 is of works 2 and does not count.
    EXPECT_EQ(soAlgarismos(w->MyGrid->footerText(QStringLiteral("VALOR_VENDA_FINAL"))), QStringLiteral("350000,00"));
    EXPECT_EQ(soAlgarismos(w->MyGrid->footerText(QStringLiteral("VALOR_RECEBIDO"))), QStringLiteral("50000,00"));

    FibDataSet& p = w->Dados().Pagamentos();
    ASSERT_EQ(p.recordCount(), 5);
    QStringList estilos;
    // The same row number is used for the value and for the style, so each line is paired with its
    // own colour.
    for (int r = 0; r < p.displayRowCount(); ++r)
        estilos << p.rowValue(r, p.fieldByName(QStringLiteral("DESIGNACAO")).index()).toString() +
                       QLatin1Char('=') +
                       w->GrelhaPagamentos->styleModel()->cellStyle(r, QStringLiteral("VALOR"));
    // Sorted so that the check does not depend on the order in which the grid shows the lines.
    estilos.sort();
    // "Reforço" falls due on the fixed day and is red, while "Escritura", one day later, has no
    // style. "Sinal" is received and "Sem data" can never be overdue.
    EXPECT_EQ(estilos, QStringList({"Escritura=", "Realçado=cxStyleRealce", "Reforço=cxStyleVermelho",
                                    "Sem data=", "Sinal="}));

    // Every works' overdue instalments, one row per works and unit.
    ASSERT_EQ(w->Pendentes->recordCount(), 2);
    w->Pendentes->first();
    EXPECT_EQ(w->Pendentes->value(QStringLiteral("NOME_OBRA")).toString(), QString::fromUtf8("Edifício Sol"));
    // Of the five lines of unit 10, just "Reforço" is overdue.
    EXPECT_EQ(w->Pendentes->value(QStringLiteral("NUMERO")).toInt(), 1);
    // 20000 from works 1 and 250 from works 2, although the window is on works 1.
    EXPECT_EQ(soAlgarismos(w->GrelhaPendentes->footerText(QStringLiteral("VALOR"))), QStringLiteral("20250,00"));

    // The next works: its one unit.
    w->ObraBox->Botao(2);
    EXPECT_EQ(w->ObraBox->lblNome->text(), QStringLiteral("Moradias"));
    EXPECT_EQ(w->MyDataSet->recordCount(), 1);
    // p was taken before the change of works and is still good: the lines are read again into the
    // same data set.
    EXPECT_EQ(p.recordCount(), 1);
}

TEST_F(GestaoFraccoesFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // GTEST_SKIP leaves the test here, so pictures are taken only when a folder is named.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    w->resize(1366, 768);
    host.show();
    // Lets the layout and the painting happen before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes.png")));
    // grab() takes what is on show, so the tab has to be in front first.
    w->Separadores->setCurrentWidget(w->GrelhaPendentes);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes-pendentes.png")));
}

TEST_F(GestaoFraccoesFormTest, TheUnitsNotesAndAttachmentsTabsFollowTheUnit) {
    // Found by its object name; renaming the widget would give null here, which the next line
    // catches before it is used.
    auto* detalhe = w->findChild<QTabWidget*>(QStringLiteral("DetalheFraccao"));
    ASSERT_NE(detalhe, nullptr);
    QStringList separadores;
    for (int i = 0; i < detalhe->count(); ++i) separadores << detalhe->tabText(i);
    EXPECT_EQ(separadores, QStringList({QString::fromUtf8("Anotações"), "Anexos", "Pedidos", "Pagamentos"}));
    // Each grid must show the engine's own data set, not a copy; otherwise it would not follow the
    // unit.
    EXPECT_EQ(w->GrelhaPedidos->dataSet(), &w->Dados().Pedidos());
    EXPECT_EQ(w->GrelhaNotas->dataSet(), &w->Dados().Notas());
    EXPECT_EQ(w->GrelhaAnexos->dataSet(), &w->Dados().Anexos());

    FibDataSet& n = w->Dados().Notas();
    n.append();
    n.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Escritura marcada"));
    n.post();
    EXPECT_EQ(n.recordCount(), 1);
    detalhe->setCurrentWidget(w->GrelhaNotas);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // An if and not a skip, because the checks after the picture have to run in any case.
    if (!out.isEmpty()) {
        w->resize(1366, 768);
        host.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes-notas.png")));
    }
    // Another works' unit has none.
    w->ObraBox->Botao(2);
    EXPECT_EQ(n.recordCount(), 0);
}

// A state yellow on blue paints its units' rows and their requests and its pie slice;
// the works-wide tabs list every unit's rows; a double click on a works-wide payment's
// "REALCADO?" switches it, and the unit's lines show it; without the right nothing changes.
TEST_F(GestaoFraccoesFormTest, StateColoursTheChartAndTheWorksWideTabs) {
    // Written behind the open window, which has to read again to know the state and the new unit.
    // Unit 40 gets no state and serves as the contrast.
    exec(QString::fromUtf8(
        "INSERT INTO TAB_ESTADOS_FRACCOES (ID, DESIGNACAO, COR_FUNDO, COR_TEXTO) VALUES (1, 'Reservada', 65535, "
        "16711680);\n"
        "UPDATE OBRAS_FRACCOES SET ESTADO_ID = 1 WHERE ID IN (10, 20);\n"
        "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO) VALUES (40, 1, 'B', 'A', 0, "
        "'Loja');\n"
        "INSERT INTO OBRAS_FRACCOES_PEDIDOS (OBRA_ID, FRACCAO_ID, DESIGNACAO, ESTADO_ID) "
        "VALUES (1, 10, 'Soalho', 1);\n"));
    w->Actualizar->trigger();
    ASSERT_EQ(w->MyDataSet->recordCount(), 3);
    QStringList separadores;
    for (int i = 0; i < w->Separadores->count(); ++i) separadores << w->Separadores->tabText(i);
    EXPECT_EQ(separadores, QStringList({QString::fromUtf8("Fracções"), QString::fromUtf8("Anotações"), "Anexos",
                                        "Pedidos", "Pagamentos", QString::fromUtf8("Gráfico Geral"),
                                        QString::fromUtf8("Informação de Pendentes")}));

    // The rows as the grid paints them.
    const auto cor = [](ui::TDBGrid* g, int row, int role) {
        // Takes the brush of the row's first cell. A cell without a brush yields a default one,
        // whose colour is black, so it matches neither yellow nor blue.
        return g->styleModel()->index(row, 0).data(role).value<QBrush>().color();
    };
    FibDataSet& u = w->Dados().Unidades();
    const int idCol = u.fieldByName(QStringLiteral("ID")).index();
    for (int r = 0; r < u.displayRowCount(); ++r) {
        const bool comEstado = u.rowValue(r, idCol).toInt() != 40;
        SCOPED_TRACE(u.rowValue(r, idCol).toInt());
        // Both sides are booleans, so units 10 and 20 must be yellow and unit 40 must not be. The
        // stored colours keep red in the lowest byte: 65535 is 0x00FFFF, red and green, hence
        // yellow; 16711680 is 0xFF0000, blue alone.
        EXPECT_EQ(cor(w->MyGrid, r, Qt::BackgroundRole) == QColor(Qt::yellow), comEstado);
        EXPECT_EQ(cor(w->MyGrid, r, Qt::ForegroundRole) == QColor(Qt::blue), comEstado);
    }
    // The state and the typology by name.
    for (const char* f : {"ESTADO_ID", "TIPOLOGIA_ID", "VENDEDOR_ID"})
        EXPECT_FALSE(w->MyGrid->columnLookup(QLatin1String(f)).isEmpty()) << f;
    // A check box, or (mortgage, deed, reception) a check box beside the button of its panel.
    for (const char* f : {"DISTRATE", "FTH", "MUTUO", "ESCRITURA", "RECEPCAO_PROVISORIA"}) {
        // The delegate is either the check box itself or one that holds it as a child object. The
        // test for null comes before findChild.
        QAbstractItemDelegate* d = w->MyGrid->view()->itemDelegateForColumn(w->MyGrid->columnOf(QLatin1String(f)));
        EXPECT_TRUE(qobject_cast<ui::TCheckDelegate*>(d) || (d && d->findChild<ui::TCheckDelegate*>())) << f;
    }
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    ASSERT_EQ(w->Dados().Pedidos().recordCount(), 1);
    // The request is painted by its own ESTADO_ID, in the unit's grid and in the works-wide one
    // alike.
    EXPECT_EQ(cor(w->GrelhaPedidos, 0, Qt::BackgroundRole), QColor(Qt::yellow));
    ASSERT_EQ(w->GrelhaObraPedidos->dataSet()->recordCount(), 1);
    EXPECT_EQ(cor(w->GrelhaObraPedidos, 0, Qt::BackgroundRole), QColor(Qt::yellow));

    // The chart: the two reserved units in the state's yellow, one without a state.
    w->Separadores->setCurrentIndex(5);
    // The units without a state come first, so slice 1 is "Reservada".
    EXPECT_EQ(w->GraficoEstados->categories(), QStringList({"Sem Estado", "Reservada"}));
    EXPECT_EQ(w->GraficoEstados->sliceColor(1), QColor(Qt::yellow));
    // None of the three units has a typology, which leaves a single category.
    EXPECT_EQ(w->GraficoTipologias->categories(), QStringList{"Sem Tipologia"});
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w->resize(1366, 768);
        host.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes-grafico.png")));
        w->Separadores->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes-estados.png")));
    }

    // Works-wide payments: every unit's five lines; a double click on "REALCADO?".
    DataSet& todos = *w->GrelhaObraPagamentos->dataSet();
    // The five lines are all of unit 10. The sixth payment in the table is of works 2 and stays
    // out.
    EXPECT_EQ(todos.recordCount(), 5);
    ASSERT_TRUE(todos.locate(QStringLiteral("DESIGNACAO"), QString::fromUtf8("Reforço")));
    int coluna = -1;
    // The column is looked up by its field, so the test does not depend on the order of the
    // columns. If the field is missing, -1 remains and the ASSERT stops before the click.
    for (int c = 0; c < w->GrelhaObraPagamentos->styleModel()->columnCount(); ++c)
        if (w->GrelhaObraPagamentos->styleModel()->fieldAt(c) == QLatin1String("REALCADO")) coluna = c;
    ASSERT_GE(coluna, 0);
    // Emits the view's signal without a mouse. The row comes from recNo(), so the click lands on
    // the record located above.
    const auto duploClique = [&] {
        emit w->GrelhaObraPagamentos->view()->doubleClicked(
            w->GrelhaObraPagamentos->styleModel()->index(todos.recNo(), coluna));
    };
    // Finds the line again on each call. A missing line gives -1, which cannot be taken for a
    // highlight of 0 or 1.
    const auto realceDaUnidade = [&] {
        FibDataSet& p = w->Dados().Pagamentos();
        return p.locate(QStringLiteral("DESIGNACAO"), QString::fromUtf8("Reforço"))
                   ? p.value(QStringLiteral("REALCADO")).toInt()
                   : -1;
    };
    duploClique();
    EXPECT_EQ(todos.value(QStringLiteral("REALCADO")).toInt(), 1);
    // Nothing here reads the unit's lines again, so the window must do it after the switch. With
    // the engine alone, that took a call to LerLinhasDaUnidade.
    EXPECT_EQ(realceDaUnidade(), 1);
    grant(QStringLiteral("ACEDE = 1"));
    texts.clear();
    duploClique();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    // Had the refused click gone through, it would have switched the value back to 0.
    EXPECT_EQ(todos.value(QStringLiteral("REALCADO")).toInt(), 1);
    EXPECT_EQ(realceDaUnidade(), 1);
}

// "X" on a unit's state, seller or buyer empties it (the unit put in edit), only with the
// right to change; the seller is shown by name.
TEST_F(GestaoFraccoesFormTest, XEmptiesAUnitsStateSellerOrBuyer) {
    // Two units get the same values: 10 is emptied with the right to change, and 20 must keep its
    // values without it.
    exec(QString::fromUtf8("INSERT INTO TAB_ESTADOS_FRACCOES (ID, DESIGNACAO) VALUES (1, 'Reservada');\n"
                           "INSERT INTO VENDEDORES (ID, NOME) VALUES (3, 'Vítor');\n"
                           "UPDATE OBRAS_FRACCOES SET ESTADO_ID = 1, VENDEDOR_ID = 3, CLIENTE_ID = 11 WHERE ID IN (10, 20);\n"));
    w->Actualizar->trigger();
    // The seller was added after the window opened, so the name is known here because "Actualizar"
    // reads the look-up lists again.
    EXPECT_EQ(LookupRegistry::instance().get(QStringLiteral("FraccoesVendedores")).textOf(3), QString::fromUtf8("Vítor"));
    FibDataSet& u = w->Dados().Unidades();
    // Each column and the place of its "X".
    const struct {
        const char* campo;
        int x;
    } campos[] = {{"ESTADO_ID", 0}, {"VENDEDOR_ID", 0}, {"CLIENTE_ID", 2}};
    for (const auto& [campo, x] : campos) {
        SCOPED_TRACE(campo);
        const QString f = QLatin1String(campo);
        ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
        // The signal carries the field and the button's place in the cell: 0 for the state and the
        // seller, 2 for the buyer, whose "X" comes third.
        emit w->MyGrid->columnButtonClicked(f, x);
        EXPECT_TRUE(u.isEditing());
        EXPECT_TRUE(u.value(f).isNull());
        // The click empties the field in the record being edited; the database changes with this
        // post. It also ends the edit before the next field.
        u.post();
        EXPECT_TRUE(workValue(QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = 10").arg(f)).isNull());
    }
    grant(QStringLiteral("ACEDE = 1"));
    for (const auto& [campo, x] : campos) {
        SCOPED_TRACE(campo);
        const QString f = QLatin1String(campo);
        ASSERT_TRUE(u.locate(QStringLiteral("ID"), 20));
        texts.clear();
        emit w->MyGrid->columnButtonClicked(f, x);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
        EXPECT_FALSE(u.isEditing());
        // Read from the database: the refused click left unit 20's value stored.
        EXPECT_FALSE(workValue(QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = 20").arg(f)).isNull());
    }
}

// "..." on "OBSERVAÇÃO" edits the unit's remarks in the long-text box; they are saved with
// the unit.
TEST_F(GestaoFraccoesFormTest, TheRemarksAreEditedInTheLongTextBox) {
    EXPECT_TRUE(w->MyGrid->isColumnVisible(QStringLiteral("OBS")));
    // The grid's own setting and the view's actual state are checked apart, as one could say
    // visible while the other hides the column.
    EXPECT_FALSE(w->MyGrid->view()->isColumnHidden(w->MyGrid->columnOf(QStringLiteral("OBS"))));
    FibDataSet& u = w->Dados().Unidades();
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    // Queued before the click, because the box holds the emit below until it is closed. The timer
    // fires while the box is open, types the text and presses OK; set after the emit, it would
    // come too late.
    QTimer::singleShot(0, [] {
        TMemoEditForm* memo = EnsureMemoEditForm();
        memo->cxMemo->setPlainText(QStringLiteral("Vista mar\nGaragem dupla"));
        memo->btnOk->click();
    });
    emit w->MyGrid->columnButtonClicked(QStringLiteral("OBS"), 0);
    // OK puts the text into the unit and leaves it in edit. Saving is a separate step.
    ASSERT_TRUE(u.isEditing());
    u.post();
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBS FROM OBRAS_FRACCOES WHERE ID = 10")).toString(),
              QStringLiteral("Vista mar\nGaragem dupla"));
}

// The bar "Linhas" works on the units: a unit appended to the works shown and saved,
// "&Refresh" reads the works' units again on the same unit.
TEST_F(GestaoFraccoesFormTest, TheBarLinhasInsertsSavesAndReadsTheUnitsAgain) {
    ASSERT_NE(w->AccoesLinhas, nullptr);
    using ui::TDataSetActions;
    QStringList legendas;
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Edit, TDataSetActions::Cancel,
                   TDataSetActions::Delete})
        legendas << w->AccoesLinhas->action(k)->text();
    // "&Refresh" is an action of the window, placed between the deleting and the moving actions of
    // the set, so it is added by hand at that point.
    legendas << w->actRefreshLinhas->text();
    for (auto k : {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        legendas << w->AccoesLinhas->action(k)->text();
    EXPECT_EQ(legendas, QStringList({"&Inserir", "&Guardar", "&Alterar", "&Cancelar", "&Eliminar", "&Refresh",
                                     "Primeiro", "Anterior", QString::fromUtf8("Próximo"), QString::fromUtf8("Último")}));

    FibDataSet& u = w->Dados().Unidades();
    ASSERT_TRUE(w->AccoesLinhas->run(TDataSetActions::Insert));
    // Reading the units again is barred while one is being typed, and allowed again once it is
    // saved.
    EXPECT_FALSE(w->actRefreshLinhas->isEnabled());
    u.setValue(QStringLiteral("BLOCO"), QStringLiteral("B"));
    u.setValue(QStringLiteral("FRACCAO"), QStringLiteral("C"));
    ASSERT_TRUE(w->AccoesLinhas->run(TDataSetActions::Post));
    const QVariant nova = u.value(QStringLiteral("ID"));
    // The test typed neither ID nor OBRA_ID. The new unit has to be found under works 1, the one
    // shown.
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBRA_ID FROM OBRAS_FRACCOES WHERE ID = :ID"), {{"ID", nova}}).toInt(), 1);
    EXPECT_EQ(u.recordCount(), 3);

    // A unit written elsewhere shows after "&Refresh"; the current unit stays current.
    exec(QStringLiteral("INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR) VALUES (40, 1, 'A', 'Z', 9);\n"));
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    ASSERT_TRUE(w->actRefreshLinhas->isEnabled());
    w->actRefreshLinhas->trigger();
    // Two units at first, one added through the bar and one written by SQL.
    EXPECT_EQ(u.recordCount(), 4);
    EXPECT_EQ(u.value(QStringLiteral("ID")).toInt(), 10);
    // The payment lines must still be those of unit 10 after the units were read again.
    EXPECT_EQ(w->Dados().Pagamentos().recordCount(), 5);

    // Without the right to create, "&Inserir" does nothing.
    grant(QStringLiteral("ACEDE = 1"));
    texts.clear();
    // Through the bar a refusal comes back as false, with the message shown; append() called on
    // the data set itself throws Abort.
    EXPECT_FALSE(w->AccoesLinhas->run(TDataSetActions::Insert));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_FALSE(u.isEditing());
}

// "..." on "MÚTUO", "ESCRITURA" and "RECEPÇÃO PROVISÓRIA" drops down their details, typed
// into the unit and saved with it; the bank is chosen by name.
TEST_F(GestaoFraccoesFormTest, TheMortgageDeedAndReceptionPanelsWriteTheUnit) {
    exec(QStringLiteral("INSERT INTO TAB_BANCOS (ID, NOME) VALUES ('B1', 'Banco Um');\n"
                        "INSERT INTO TAB_BANCOS (ID, NOME) VALUES ('B2', 'Banco Dois');\n"));
    // The banks were added after the window opened, so the list for the combo box has to be read
    // again.
    w->Actualizar->trigger();
    FibDataSet& u = w->Dados().Unidades();
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    const struct {
        const char* coluna;
        // Compared in order with the group boxes as findChildren returns them, so the order in
        // which the panel creates them counts.
        QStringList grupos;
        const char* caixa;    // the flag's caption
        const char* texto;    // a text field typed
    } paineis[] = {
        {"MUTUO", {"Banco", QString::fromUtf8("Observações")}, "EXISTE MÚTUO?", "MUTUO_BANCO_BALCAO"},
        {"ESCRITURA", {"Agendamento", QString::fromUtf8("Observações")}, "REALIZADA?", "ESCRITURA_LOCAL"},
        {"RECEPCAO_PROVISORIA", {"Agendamento", QString::fromUtf8("Observações")}, "REALIZADA?", "RECEPCAO_PROVISORIA_HORA"},
    };
    for (const auto& p : paineis) {
        SCOPED_TRACE(p.coluna);
        const QString coluna = QLatin1String(p.coluna);
        emit w->MyGrid->columnButtonClicked(coluna, 0);
        // Names are built from fields: "Painel" and the column for the panel, "ed" and the field
        // for a control. Renaming one of them breaks the look-ups here.
        auto* painel = w->findChild<TPainelFraccao*>(QStringLiteral("Painel") + coluna);
        ASSERT_NE(painel, nullptr);
        EXPECT_TRUE(painel->isVisible());
        QStringList grupos;
        for (QGroupBox* g : painel->findChildren<QGroupBox*>()) grupos << g->title();
        EXPECT_EQ(grupos, p.grupos);
        auto* caixa = painel->findChild<QCheckBox*>(QStringLiteral("ed") + coluna);
        ASSERT_NE(caixa, nullptr);
        EXPECT_EQ(caixa->text(), QString::fromUtf8(p.caixa));
        EXPECT_FALSE(caixa->isChecked());
        // click() also emits clicked, as a user's click does; setChecked() would not.
        caixa->click();
        auto* texto = painel->findChild<QLineEdit*>(QStringLiteral("ed") + QLatin1String(p.texto));
        ASSERT_NE(texto, nullptr);
        // The reception's field is an hour and needs text that reads as a time. The other two take
        // plain text.
        const QString valor = QString::fromLatin1(p.texto).endsWith(QLatin1String("HORA")) ? QStringLiteral("10:30:00")
                                                                                          : QStringLiteral("Centro");
        texto->setText(valor);
        // setText() does not emit textEdited, which Qt keeps for typing, so the signal is emitted
        // by hand.
        emit texto->textEdited(valor);
        painel->hide();
        // The panel writes into the unit's record and leaves it in edit; closing the panel does
        // not save.
        ASSERT_TRUE(u.isEditing());
        u.post();
        EXPECT_EQ(workValue(QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = 10").arg(coluna)).toInt(), 1);
        // Compares the first five characters, "10:30" or "Centr", so the way the seconds of a
        // stored hour come back as text does not matter.
        EXPECT_TRUE(workValue(QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = 10").arg(QLatin1String(p.texto)))
                        .toString()
                        .startsWith(valor.left(5)));
    }
    // The bank by name, from the banks of the company.
    emit w->MyGrid->columnButtonClicked(QStringLiteral("MUTUO"), 0);
    auto* painel = w->findChild<TPainelFraccao*>(QStringLiteral("PainelMUTUO"));
    auto* banco = painel->findChild<ui::TLookupComboBox*>(QStringLiteral("edMUTUO_BANCO_ID"));
    ASSERT_NE(banco, nullptr);
    EXPECT_EQ(banco->findText(QStringLiteral("Banco Dois")) >= 0, true);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user.
    // Without the next line the unit would not hear of the new bank.
    banco->setCurrentIndex(banco->findText(QStringLiteral("Banco Dois")));
    emit banco->activated(banco->currentIndex());
    painel->hide();
    ASSERT_TRUE(u.isEditing());
    u.post();
    // The box shows names, but the unit stores the bank's ID, which is text here.
    EXPECT_EQ(workValue(QStringLiteral("SELECT MUTUO_BANCO_ID FROM OBRAS_FRACCOES WHERE ID = 10")).toString(),
              QStringLiteral("B2"));

    // Without the right to change, the unit is not touched.
    grant(QStringLiteral("ACEDE = 1"));
    // Unit 20 has had no panel used on it, so its ESCRITURA must still read 0 after the refused
    // click.
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 20));
    emit w->MyGrid->columnButtonClicked(QStringLiteral("ESCRITURA"), 0);
    painel = w->findChild<TPainelFraccao*>(QStringLiteral("PainelESCRITURA"));
    // The tick is tried in the panel itself: without the right it must not put the unit in edit.
    painel->findChild<QCheckBox*>(QStringLiteral("edESCRITURA"))->click();
    painel->hide();
    EXPECT_FALSE(u.isEditing());
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESCRITURA FROM OBRAS_FRACCOES WHERE ID = 20")).toInt(), 0);
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        w->resize(1366, 768);
        host.show();
        // The units' tab is brought to the front before the picture, and the panel is then opened
        // again to be pictured apart.
        w->Separadores->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/gestao-fraccoes-linhas.png")));
        emit w->MyGrid->columnButtonClicked(QStringLiteral("MUTUO"), 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->findChild<TPainelFraccao*>(QStringLiteral("PainelMUTUO"))
                        ->grab()
                        .save(out + QStringLiteral("/gestao-fraccoes-mutuo.png")));
    }
}
