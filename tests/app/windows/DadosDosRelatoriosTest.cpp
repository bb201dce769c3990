// The data sets the report templates may name, as the whole program offers them: every
// name of the report module, the shared reference data, the grids and attachments of each
// document kind and the analyses' lists; a template naming each prints over an order,
// and each analysis's list prints under the name its templates read it by.

#include "ProgramWalk.h"
#include "core/analysis/engine/AnaliseMembros.h"
#include "output/reports/windows/ReportDM.h"
#include "platform/data/FibDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// An order with a grid line, an attachment and a works.
const char* kEncomenda = R"(EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;
INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, 'C5', 'Construções Sá');
INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola da Ponte');
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XEC', 'ENC CLI', 4, 0, 0);
INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, TOTAL,
  TOTAL_BASE) VALUES ('XEC', 'A', 2026, 1, '2026-03-02', 1, 0, 5, 7, 10, 10);
INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, DESCRICAO, QTD, TEM_GRELHAS)
  VALUES ('XEC', 'A', 2026, 1, 1, 'CAM', 'Camisola', 3, 1);
INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, HOR, VER, QTD)
  VALUES ('XEC', 'A', 2026, 1, 1, 0, 'AZUL', 'M', 3);
INSERT INTO ENCOMENDAS_ANEXOS (DOC_TIPO_DOC, DOC_SERIE, DOC_ANO, DOC_NUMERO, DESCRICAO, FICHEIRO)
  VALUES ('XEC', 'A', 2026, 1, 'Desenho', 'desenho.pdf');
)";

// A template over the order naming `nome` in a data band of its own, with its rows counted.
QString Modelo(const QString& nome) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Dados">
  <band type="masterData" name="Encomenda" dataset="DBEncomendas" height="8">
    <text x="0" y="0" w="190" h="6">[DBEncomendas.TIPO_DOC] [DBEncomendas.NUMERO]</text>
  </band>
  <band type="masterData" name="Dados" dataset="%1" height="6">
    <text x="0" y="0" w="190" h="5">%1 [Line]</text>
  </band>
</report>
)")
        .arg(nome);
}

// The names the report module's templates may use besides those of the document kinds it
// had before: shared reference data, grids and attachments, the analyses' lists.
const char* const kNomes[] = {
    "DBTab_CondicoesPagamento", "DBArtigos", "DBArtigosGrelhas", "DBObras", "DBPessoal", "DBContasCorrentesFor",
    "DBDocVale", "DBEncomendasGrelhasHor", "DBEncomendasGrelhasVer", "DBEncomendasAnexos", "DBDocStocksGrelhas",
    "DBDocStocksGrelhasHor", "DBDocStocksGrelhasVer", "DBDocStocksAnexos", "DBProducoesGrelhas",
    "DBProducoesGrelhasHor", "DBProducoesGrelhasVer", "DBInventariosGrelhasHor", "DBInventariosGrelhasVer",
    "DBListObras", "DBListVencimentos", "DBListHorasAnoMes", "DBListMovimentosObras",
    "DBListMovimentosObrasDetalhe", "DBReportsQuery", "DBAnaliseBancosQuery", "DBListCC", "DBListLiquidacoes",
    "DBListFactDocumento", "DBListFactArtigos", "DBListFactIvas", "DBListFactGrelhas", "DBListFactNumSeries",
    "DBListFactLotes", "DBListStocks", "DBListStocksGrelhas", "DBListStocksLotes", "DBListStocksNumSeries",
    "DBListHorasPessoal", "DBListPessoal", "DBListMovStocks", "DBListArtigos", "DBListArtigosGrelhas",
    "DBListArtigosNumSeries", "DBListArtigosLotes", "DBListFichaContactos", "DBListFichaAnotacoes",
    "DBListFichaAnexos", "DBListEncDocumento", "DBListEncArtigos", "DBListEncIvas", "DBListEncGrelhas",
    "DBListOrcDocumento", "DBListOrcArtigos", "DBListOrcCustos", "DBListClientes", "DBListClientesCartoes",
    "DBListFornecedores", "DBListPedidos", "DBListSeguros", "DBListDocStocks", "DBListDocStocksArtigos",
    "DBListDocStocksGrelhas", "DBListDocStocksNumSeries", "DBListDocStocksLotes", "DBListProducoes",
    "DBListHorasEquipamentos", "DBListCustosEquipamentos", "DBListEquipamentos", "DBListVendedores",
    "DBListValesCheques"};

struct DadosDosRelatoriosTest : kvtest::CompanyFixture {
    static void SetUpTestSuite() { program_walk::ProgramFixture::SetUpTestSuite(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEncomenda)));
        logIn(50, QStringLiteral("RUI"), true);
    }
};

TEST_F(DadosDosRelatoriosTest, ATemplateNamingEachDataSetPrints) {
    TReportDM& modulo = TReportDM::Of(*dm);
    const QHash<QString, DataSet*> oferecidos = modulo.DataSets().Named();
    const TDocKey chave{QStringLiteral("XEC"), QStringLiteral("A"), 1, 2026, {}};
    for (const char* n : kNomes) {
        const QString nome = QString::fromLatin1(n);
        SCOPED_TRACE(n);
        ASSERT_TRUE(oferecidos.contains(nome));
        QFile f(QDir(dm->ReportsDir).filePath(QStringLiteral("Dados.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Modelo(nome).toUtf8());
        f.close();
        texts.clear();
        const QString pdf = modulo.PrintDocToPDF(chave, QStringLiteral("Dados.xml"), 1, 14, true);
        EXPECT_FALSE(pdf.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        if (!pdf.isEmpty()) QFile::remove(pdf);
        // Whatever the template opened closes with the order's data sets.
        EXPECT_FALSE(modulo.DataSets().Get(nome)->active());
    }
    // The order's own references read: its works, its attachment, a line's grid.
    ASSERT_TRUE(modulo.DataSets().Open(14, chave));
    EXPECT_EQ(modulo.DataSets().Get(QStringLiteral("DBObras"))->value(QStringLiteral("NOME")).toString(),
              QStringLiteral("Escola da Ponte"));
    EXPECT_EQ(modulo.DataSets().AbrirNomeados({QStringLiteral("DBEncomendasAnexos")}),
              QStringList{QStringLiteral("DBEncomendasAnexos")});
    EXPECT_EQ(modulo.DataSets().Get(QStringLiteral("DBEncomendasAnexos"))->value(QStringLiteral("DESCRICAO")).toString(),
              QStringLiteral("Desenho"));
    FibDataSet* linhas = modulo.DataSets().Get(QStringLiteral("DBEncomendasLinhas"));
    linhas->first();
    EXPECT_TRUE(modulo.DataSets().FiltrarGrelhasEnc(linhas));
    EXPECT_EQ(modulo.DataSets().Get(QStringLiteral("DBEncomendasGrelhasHor"))->value(QStringLiteral("HOR")).toString(),
              QStringLiteral("AZUL"));
    EXPECT_EQ(modulo.DataSets().GrelhaEncAberta(), QStringLiteral("1;2026;XEC;A;1"));
    modulo.DataSets().Close(14);
    // Another kind's document reads none of the order's attachments.
    EXPECT_EQ(modulo.DataSets().AbrirNomeados({QStringLiteral("DBEncomendasAnexos")}).size(), 1);
    EXPECT_TRUE(modulo.DataSets().Get(QStringLiteral("DBEncomendasAnexos"))->isEmpty());
    modulo.DataSets().Fechar({QStringLiteral("DBEncomendasAnexos")});
}

// Each analysis's list, as its templates read it, prints under every name it is read by.
TEST_F(DadosDosRelatoriosTest, EveryAnalysisListPrintsUnderItsNames) {
    QSet<QString> nomes;
    for (const TAnaliseMembro& m : TAnaliseMembros::instance().all()) {
        const QStringList seus = NomesDoRelatorio(m);
        if (seus.isEmpty()) continue;
        SCOPED_TRACE(m.chave.toStdString());
        std::unique_ptr<FibDataSet> lista;
        ASSERT_TRUE(dm->Guard([&] { lista = AbrirListaDoRelatorio(*dm, m); })) << texts.join(QLatin1Char('|')).toStdString();
        for (const QString& nome : seus) {
            nomes.insert(nome);
            report::Report r(report::ParseReportTemplate(
                QStringLiteral(R"(<report><band type="masterData" dataset="%1" height="5">
                  <text x="0" y="0" w="100" h="5">[Line]</text></band></report>)")
                    .arg(nome)
                    .toUtf8(),
                nome));
            r.setDataSet(nome, lista.get());
            EXPECT_NO_THROW(r.prepare());
            EXPECT_GE(r.pageCount(), 1);
        }
    }
    for (const char* n : kNomes)
        if (QByteArray(n).startsWith("DBList") || QByteArray(n).endsWith("Query"))
            EXPECT_TRUE(nomes.contains(QString::fromLatin1(n))) << n;
}

} // namespace
