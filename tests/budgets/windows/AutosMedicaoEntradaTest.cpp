// Typing into a report's lines offscreen, through the keys: a value typed stays the line's
// value (a quantity that had to be rounded is said), Return and a move to another line keep
// the grid on the cell typed into, the "%" cell is a spin editor that stops at 100; the
// header's user fields take the company's names.
#include "AutosMedicaoFixture.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace kv;

namespace {

struct AutosMedicaoEntradaTest : autos_medicao_teste::AutosMedicaoFixture {
    TAutosMedicaoCliForm* f = nullptr;

    void abrir() {
        f = clientes();
        ASSERT_TRUE(f);
        f->EscolherOrcamentoAdjudicado = [this](bool, TDocItem& d) {
            d = TDocItem(5, ano, QStringLiteral("OR"), QStringLiteral("A"));
            d.Versao = QStringLiteral("B");
            return true;
        };
        f->SeleccionarOrcamento();
        main->resize(1366, 768);
        main->show();
        f->pcMain->setCurrentWidget(f->tsConteudo);
        QCoreApplication::processEvents();
    }
    QTableView* vista() { return f->LinhasGridView->findChild<QTableView*>(); }
    static void esperar() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The cell of a budget line's field, its editor open; the widget that takes the keys.
    QWidget* abrirCelula(int linhaOrc, const char* campo) {
        MemTable* l = f->Tabelas->MemLinhas;
        EXPECT_TRUE(l->locate(QStringLiteral("REF_ORC_LINHA"), linhaOrc));
        f->LinhasGridView->focusField(QString::fromLatin1(campo));
        vista()->edit(vista()->currentIndex());
        esperar();
        QWidget* e = f->LinhasGridView->currentEditor();
        if (!e) return nullptr;
        QWidget* alvo = e->focusProxy() ? e->focusProxy() : e;
        if (auto* le = e->findChild<QLineEdit*>()) alvo = le;
        QTest::keyClick(alvo, Qt::Key_A, Qt::ControlModifier);
        return alvo;
    }
    MemTable* l() { return f->Tabelas->MemLinhas; }
    double figura(const char* campo) { return l()->value(QString::fromLatin1(campo)).toDouble(); }
};

// A type without quantity decimals; line 2 of the budget: 10 units, 1,000.00. 250.00 typed
// is 2.5 units, which the type rounds to 3: the value stays, and the user is told.
TEST_F(AutosMedicaoEntradaTest, AValueTypedStaysAndTheGridKeepsItsCell) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DECIMAIS_QTD = 0 WHERE CODIGO = 'AUT';"));
    ASSERT_NO_FATAL_FAILURE(abrir());
    QWidget* alvo = abrirCelula(2, "Medicao_Valor");
    ASSERT_TRUE(alvo);
    QTest::keyClicks(alvo, QStringLiteral("250"));
    texts.clear();
    QTest::keyClick(alvo, Qt::Key_Return);
    esperar();
    // Return moves to the next cell of the same line, not to the first one of the grid.
    EXPECT_EQ(l()->value(QStringLiteral("REF_ORC_LINHA")).toInt(), 2);
    EXPECT_EQ(vista()->currentIndex().row(), 1);
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Medicao_Percent"));
    EXPECT_DOUBLE_EQ(figura("Medicao_Valor"), 250);
    EXPECT_DOUBLE_EQ(figura("Medicao_Qtd"), 3);
    EXPECT_EQ(texts, QStringList{QStringLiteral(
                         "A quantidade medida foi arredondada para 3; o valor medido fica 250,00, como foi escrito.")});
    // Down leaves the line (posted, the total summed) for the same cell of the next one.
    QTest::keyClick(vista(), Qt::Key_Down);
    esperar();
    EXPECT_EQ(l()->value(QStringLiteral("REF_ORC_LINHA")).toInt(), 3);
    EXPECT_EQ(vista()->currentIndex().row(), 2);
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Medicao_Percent"));
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble(), 250);
}

TEST_F(AutosMedicaoEntradaTest, ThePercentageIsSpunUpToAHundred) {
    ASSERT_NO_FATAL_FAILURE(abrir());
    QWidget* alvo = abrirCelula(2, "Medicao_Percent");
    ASSERT_TRUE(alvo);
    auto* spin = qobject_cast<QDoubleSpinBox*>(f->LinhasGridView->currentEditor());
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 100);
    EXPECT_EQ(spin->decimals(), 2);
    EXPECT_NE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QTest::keyClicks(alvo, QStringLiteral("98"));
    for (int i = 0; i < 5; ++i) QTest::keyClick(alvo, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 100);
    QTest::keyClick(alvo, Qt::Key_Return);
    esperar();
    EXPECT_DOUBLE_EQ(figura("Medicao_Percent"), 100);
    EXPECT_DOUBLE_EQ(figura("Medicao_Qtd"), 10);
    EXPECT_EQ(l()->fieldByName(QStringLiteral("Medicao_Percent")).displayFormat(), QStringLiteral("#0.00"));
}

TEST_F(AutosMedicaoEntradaTest, TheUserFieldsTakeTheCompanysNames) {
    exec(QStringLiteral("UPDATE TAB_GERAL SET D_USER1N = 'Área', D_USER2D = 'Vistoria', D_USER6C = 'Fiscal' "
                        "WHERE FILIAL = '';"));
    f = clientes();
    ASSERT_TRUE(f);
    const std::pair<const char*, const char*> casos[] = {
        {"USER1N", "Área:"}, {"USER2D", "Vistoria:"}, {"USER6C", "Fiscal:"}, {"USER1C", "User1C:"}};
    for (const auto& [campo, legenda] : casos) {
        SCOPED_TRACE(campo);
        QLabel* l = f->CamposUtilizador.value(QString::fromLatin1(campo));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->text(), QString::fromUtf8(legenda));
    }
}

} // namespace
