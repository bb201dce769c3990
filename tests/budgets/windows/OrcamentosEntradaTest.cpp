// The budget editor's typed data offscreen, through the keys: a code typed into a line or a
// cost detail resolved whatever leaves its cell (an unknown one keeping the row), a cost
// detail's quantity counted in its line at once and the cost shares there after a reload.
#include "CompanyUserFixture.h"

#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;

// Named: the unity build puts the other editor tests' file-local names beside these.
namespace orc_entrada_teste {

const int kAno = QDate::currentDate().year();

// Customer 12; cement at 4.00 €; two labour articles, MO01 costing 12.00 € and MO02 bought
// at 9.00 €; a wall (PAR) of cement and labour.
QString Empresa() {
    return QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('CIM', 'Cimento', 0, 'KG');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('MO01', 'Pedreiro', 1, 'H');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('MO02', 'Servente', 1, 'H');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('PAR', 'Parede de tijolo', 'M2');\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('CIM', 4);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('MO01', 12);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA) VALUES ('MO02', 9);\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
        "INDEXAR, ORDEM) VALUES ('PAR', 'CIM', 'Cimento', 2, 1, -3, 5, 1, 1);\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
        "INDEXAR, ORDEM) VALUES ('PAR', 'MO01', 'Pedreiro', 1, 1, -3, 12, 1, 2);\n");
}

struct OrcamentosEntradaTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    TOrcamentosCliForm* f = nullptr;

    void SetUp() override {
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("OR")));
        f = GetOrcamentosCliForm();
        ASSERT_TRUE(f && f->EmInsercao());
        f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
        // No picker on screen: an unknown code finds nothing.
        f->Entrada->EscolherArtigo = [](const QString&, const QVariant&) { return QString(); };
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    static void eventos() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Text typed into a cell of the grid's current row, its editor left open.
    static bool teclar(kv::ui::TDBGrid* g, const QString& campo, const QString& texto) {
        g->focusField(campo);
        QTableView* v = g->view();
        v->setFocus();
        v->edit(v->currentIndex());
        QCoreApplication::processEvents();
        QWidget* editor = g->currentEditor();
        if (!editor) return false;
        QTest::keyClicks(editor, texto);
        return true;
    }
    // A line of text only, posted, so that there is a row to go up to.
    void linhaDeTexto(const char* texto) {
        MemTable* l = f->Tabelas->MemLinhas;
        if (l->state() != DataSetState::Insert)
            ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
        l->setValue("Descricao", QString::fromUtf8(texto));
        l->post();
        eventos();
    }
};

enum class Saida { Enter, Tab, Cima, Baixo, Clique };

// The cell left by a key, or by a click on the first row's description.
void sair(kv::ui::TDBGrid* g, Saida s) {
    QWidget* editor = g->currentEditor();
    switch (s) {
    case Saida::Enter:
        QTest::keyClick(editor, Qt::Key_Return);
        break;
    case Saida::Tab:
        QTest::keyClick(editor, Qt::Key_Tab);
        break;
    case Saida::Cima:
        QTest::keyClick(editor, Qt::Key_Up);
        break;
    case Saida::Baixo:
        QTest::keyClick(editor, Qt::Key_Down);
        break;
    case Saida::Clique: {
        QTableView* v = g->view();
        const QModelIndex i = v->model()->index(0, g->columnOf(QStringLiteral("Descricao")));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        break;
    }
    }
}

TEST_F(OrcamentosEntradaTest, ATypedCodeIsResolvedWhateverLeavesItsCell) {
    struct Caso {
        const char* caso;
        Saida saida;
    };
    const Caso casos[] = {{"Enter", Saida::Enter},
                          {"Tab", Saida::Tab},
                          {"seta acima", Saida::Cima},
                          {"seta abaixo", Saida::Baixo},
                          {"clique noutra linha", Saida::Clique}};
    MemTable* l = f->Tabelas->MemLinhas;
    kv::ui::TDBGrid* g = f->LinhasGridView;
    linhaDeTexto("Fundações");
    // The lines with a code: how many are the cement resolved, and the codes of any other.
    const auto comCodigo = [l](int& cimento) {
        QStringList outros;
        cimento = 0;
        MemTable t;
        t.attachTo(l);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            if (t.value("Codigo").toString().isEmpty()) continue;
            if (t.value("Codigo").toString() == QLatin1String("CIM") &&
                t.value("REF_ARTIGO").toString() == QLatin1String("CIM") &&
                t.value("Descricao").toString() == QLatin1String("Cimento") &&
                t.value("Custo_Un").toDouble() == 4)
                ++cimento;
            else
                outros << t.value("Codigo").toString() + QLatin1Char('/') + t.value("Descricao").toString();
        }
        return outros;
    };
    int feitas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        if (l->isEditing()) l->cancel();
        ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
        ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("CIM")));
        sair(g, c.saida);
        eventos();
        int cimento = 0;
        EXPECT_EQ(comCodigo(cimento), QStringList());
        EXPECT_EQ(cimento, ++feitas);
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }

    // A composite left with a click brings its components under the posted line.
    if (l->isEditing()) l->cancel();
    ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    const QVariant parede = l->value("Linha");
    ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("PAR")));
    sair(g, Saida::Clique);
    eventos();
    EXPECT_FALSE(l->isEditing());
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), parede));
    eventos();
    EXPECT_TRUE(l->value("TEM_LINHAS").toBool());
    EXPECT_EQ(f->Tabelas->MemCustosLinhas->recordCount(), 2);

    // An unknown code: said in the description, and the row stays in edit with it, whatever
    // leaves the cell.
    for (Saida s : {Saida::Cima, Saida::Clique, Saida::Baixo}) {
        SCOPED_TRACE(int(s));
        if (l->isEditing()) l->cancel();
        texts.clear();
        ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
        const int linhas = l->recordCount();
        ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("XYZ")));
        sair(g, s);
        eventos();
        EXPECT_EQ(l->state(), DataSetState::Insert);
        EXPECT_EQ(l->value("Codigo").toString(), QStringLiteral("XYZ"));
        EXPECT_EQ(l->value("Descricao").toString(), QString::fromUtf8("PRODUTO NÃO EXISTENTE!"));
        EXPECT_EQ(l->recordCount(), linhas);
        // Leaving the row is refused with the message as well.
        if (s != Saida::Cima)
            EXPECT_TRUE(texts.contains(QString::fromUtf8("PRODUTO NÃO EXISTENTE!"))) << shown();
    }
    // Corrected, the row goes.
    ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("CIM")));
    sair(g, Saida::Cima);
    eventos();
    EXPECT_FALSE(l->isEditing());
}

// A labour line at 12.00 with a labour detail of 0,50 × 9,00: 16,50 as soon as the detail is
// typed, and the shares of its cost there again when the open budget is shown again.
TEST_F(OrcamentosEntradaTest, ACostDetailsQuantityCountsAtOnce) {
    MemTable* l = f->Tabelas->MemLinhas;
    MemTable* d = f->Tabelas->MemCustosLinhas;
    f->pcMain->setCurrentWidget(f->tsConteudo);
    if (l->state() != DataSetState::Insert)
        ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    ASSERT_TRUE(teclar(f->LinhasGridView, QStringLiteral("Codigo"), QStringLiteral("MO01")));
    sair(f->LinhasGridView, Saida::Enter);
    eventos();
    if (l->isEditing()) l->post();
    eventos();
    ASSERT_EQ(l->value("Codigo").toString(), QStringLiteral("MO01"));
    EXPECT_DOUBLE_EQ(l->value("Custo_Un").toDouble(), 12);

    kv::ui::TDBGrid* g = f->CustosLinhasGrid;
    d->append();
    eventos();
    ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("MO02")));
    sair(g, Saida::Enter);
    eventos();
    ASSERT_TRUE(teclar(g, QStringLiteral("Qtd"), QStringLiteral("0,5")));
    sair(g, Saida::Enter);
    eventos();
    // Left for the line above, with a click.
    {
        QTableView* v = f->LinhasGridView->view();
        const QModelIndex i = v->model()->index(0, f->LinhasGridView->columnOf(QStringLiteral("Descricao")));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
    }
    eventos();
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("MO01")));
    eventos();
    EXPECT_FALSE(d->isEditing());
    EXPECT_DOUBLE_EQ(d->value("Total").toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(l->value("Custo_Directo").toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(l->value("C_MAO_OBRA").toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(f->Documento->GetCustoUn(l), 16.5);
    EXPECT_DOUBLE_EQ(l->value("Custo_Total").toDouble(), 16.5);
    EXPECT_DOUBLE_EQ(l->value("CP_MAO_OBRA").toDouble(), 100);
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // Saved open and shown again: the shares are there without a recalculation.
    QTest::keyClick(f, Qt::Key_F7);
    ASSERT_TRUE(texts.isEmpty()) << shown();
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), numero, kAno));
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("MO01")));
    EXPECT_DOUBLE_EQ(l->value("Custo_Total").toDouble(), 16.5);
    EXPECT_DOUBLE_EQ(l->value("CP_MAO_OBRA").toDouble(), 100);
}

// Every amount and percentage column of the lines grid shows its type's decimals, never
// the noise of a float (3,30000…, 19,99…); the grid opens at its first column and the cost
// details have their caption.
TEST_F(OrcamentosEntradaTest, TheLinesGridShowsDecimalsOpensAtItsStartAndCaptionsTheDetails) {
    MemTable* l = f->Tabelas->MemLinhas;
    kv::ui::TDBGrid* g = f->LinhasGridView;
    const int decimais = std::max(
        {2, f->Documento->Doc_TDecimais(), f->Documento->Doc_PDecimais(), f->Documento->Doc_QDecimais()});
    for (int c = 0; c < l->fieldCount(); ++c) {
        const kv::Field& campo = l->field(c);
        if (!kv::isFloatType(campo.type()) || !g->isColumnVisible(campo.name())) continue;
        SCOPED_TRACE(campo.name().toStdString());
        for (const double v : {3.3000000000000003, 19.999999999999996, 0.7999999999999998}) {
            const QString texto = campo.displayText(v);
            const qsizetype virgula = texto.indexOf(QLocale().decimalPoint());
            EXPECT_TRUE(virgula >= 0 && texto.size() - virgula - 1 <= decimais) << texto.toStdString();
        }
    }
    // Lines in: the grid stands at its first visible column.
    linhaDeTexto("Fundações");
    ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    ASSERT_TRUE(teclar(g, QStringLiteral("Codigo"), QStringLiteral("CIM")));
    sair(g, Saida::Enter);
    eventos();
    QTest::keyClick(f, Qt::Key_F7);
    ASSERT_TRUE(texts.isEmpty()) << shown();
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), numero, kAno));
    f->pcMain->setCurrentWidget(f->tsConteudo);
    eventos();
    EXPECT_EQ(g->view()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(g->focusedField().toUpper(), QStringLiteral("CAPITULO"));
    auto* titulo = f->findChild<QLabel*>(QStringLiteral("lblCustosLinhas"));
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text(), QString::fromUtf8("Detalhes dos Custos Unitários da Linha"));
    EXPECT_TRUE(titulo->isVisible());
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty())
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-linhas-inicio.png")));
}

} // namespace orc_entrada_teste
