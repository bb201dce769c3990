// The shipped templates in a reports folder: copied when missing, an edited copy kept,
// a deleted one back; and the ready set's types and the registered templates name them.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/common/engine/Reports.h"
#include "output/reports/engine/ModelosPadrao.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The first test works on a temporary folder alone: it installs the templates, compares each with
// its built-in text, then changes one and deletes another before installing again. The second
// needs a database. It runs the procedure that prepares the document types, and reads back which
// template each type names and which ones are registered for each report kind. File names tie the
// two together, since a type or a register entry is of use only if the installer writes a file of
// that name.
TEST(ModelosPadrao, CopiedWhenMissingAndNeverReplaced) {
    kvtest::TempDir home;
    const QString pasta = home.file(QStringLiteral("relatorios"));
    // The result is the number of files written, not of templates known. The eleven are the names
    // that the register lists further down: two each for kinds 11 and 12, and one for each of the
    // seven other kinds.
    EXPECT_EQ(InstalarModelosPadrao(pasta), 11); // the folder made as well
    for (const TModeloPadrao& m : ModelosPadrao()) {
        const QByteArray texto = kvtest::readFile(QDir(pasta).filePath(m.ficheiro));
        EXPECT_EQ(texto, ModeloPadrao(m.ficheiro)) << m.ficheiro.toStdString();
    }
    // Edited by the user: kept. Deleted: back.
    kvtest::writeFile(QDir(pasta).filePath(QStringLiteral("Factura.xml")), "<report title=\"A minha\"/>");
    QFile::remove(QDir(pasta).filePath(QStringLiteral("GuiaRemessa.xml")));
    // One file only: the deleted GuiaRemessa.xml. Had the edited Factura.xml been written as well,
    // the count would be 2. The test is whether the file exists, not whether its contents match.
    EXPECT_EQ(InstalarModelosPadrao(pasta), 1);
    EXPECT_EQ(kvtest::readFile(QDir(pasta).filePath(QStringLiteral("Factura.xml"))),
              QByteArray("<report title=\"A minha\"/>"));
    EXPECT_EQ(kvtest::readFile(QDir(pasta).filePath(QStringLiteral("GuiaRemessa.xml"))),
              ModeloPadrao(QStringLiteral("GuiaRemessa.xml")));
    // A name that is not among the templates gives empty data and not an error, so a caller has to
    // check for it.
    EXPECT_TRUE(ModeloPadrao(QStringLiteral("Outro.xml")).isEmpty());
}

// A type of its own, so that only the test below pays for opening a company database; the folder
// test does without one.
struct ModelosDosTipos : kvtest::CompanyFixture {};

TEST_F(ModelosDosTipos, TheReadySetAndTheRegisterNameThem) {
    ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;")));
    QStringList tipos;
    // Types without a template are left out, and the order by CODIGO makes the list comparable as
    // a whole. A type added to the procedure with a template therefore has to be added to the
    // expected list too.
    auto* ds = select(QStringLiteral("SELECT CODIGO, FORMULARIO1, FORMULARIO1_COPIAS, FORMULARIO1_PDF, "
                                     "FORMULARIO1_PDF_COPIAS FROM TAB_TIPODOC WHERE FORMULARIO1 IS NOT NULL "
                                     "ORDER BY CODIGO"));
    ds->open();
    // Each row becomes one line of text, so a mismatch prints as a readable list. The two strings
    // go into a single arg() call, which fills %1 and %2 in one pass and does not search the
    // inserted text for markers. The numbers then take %3, %4 and %5 in turn.
    for (ds->first(); !ds->eof(); ds->next())
        tipos << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(ds->value(QStringLiteral("CODIGO")).toString(),
                          ds->value(QStringLiteral("FORMULARIO1")).toString())
                     .arg(ds->value(QStringLiteral("FORMULARIO1_COPIAS")).toInt())
                     .arg(ds->value(QStringLiteral("FORMULARIO1_PDF")).toInt())
                     .arg(ds->value(QStringLiteral("FORMULARIO1_PDF_COPIAS")).toInt());
    // "FT Factura.xml 1 1 1" reads as type, template, copies, PDF flag and PDF copies. Several
    // types share a template: Factura.xml serves seven of the nineteen.
    EXPECT_EQ(tipos, QStringList({"AUF AutoMedicao.xml 1 1 1", "AUT AutoMedicao.xml 1 1 1",
                                  "DMO MovimentoStock.xml 1 1 1", "ENC Encomenda.xml 1 1 1", "ENF Encomenda.xml 1 1 1",
                                  "FR Factura.xml 1 1 1", "FS Factura.xml 1 1 1", "FT Factura.xml 1 1 1",
                                  "GR GuiaRemessa.xml 1 1 1", "GT GuiaRemessa.xml 1 1 1",
                                  "MSO MovimentoStock.xml 1 1 1", "NC Factura.xml 1 1 1", "ND Factura.xml 1 1 1",
                                  "OP Producao.xml 1 1 1", "OR Orcamento.xml 1 1 1", "PG Pagamento.xml 1 1 1", "RE Recibo.xml 1 1 1",
                                  "TRA MovimentoStock.xml 1 1 1", "VFA Factura.xml 1 1 1"}));
    // The same list is used for every kind and emptied before each call, so that a comparison sees
    // one kind's names only. The order counts as well: kind 12 gives Recibo.xml before
    // Pagamento.xml, which is not alphabetical.
    QStringList registados;
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 11);
    EXPECT_EQ(registados, QStringList({QStringLiteral("Factura.xml"), QStringLiteral("GuiaRemessa.xml")}));
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 12);
    EXPECT_EQ(registados, QStringList({QStringLiteral("Recibo.xml"), QStringLiteral("Pagamento.xml")}));
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 13);
    EXPECT_EQ(registados, QStringList{QStringLiteral("Orcamento.xml")});
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 14);
    EXPECT_EQ(registados, QStringList{QStringLiteral("Encomenda.xml")});
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 15);
    EXPECT_EQ(registados, QStringList{QStringLiteral("MovimentoStock.xml")});
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 16);
    EXPECT_EQ(registados, QStringList{QStringLiteral("AutoMedicao.xml")});
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 17);
    EXPECT_EQ(registados, QStringList{QStringLiteral("Producao.xml")});
    registados.clear();
    // Inventario.xml, like Cheque.xml below, is named by no document type in the list above, so
    // the register is the only place where this test finds it.
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 20);
    EXPECT_EQ(registados, QStringList{QStringLiteral("Inventario.xml")});
    registados.clear();
    LoadReportList(dm->MainDatabase(), dm->UserID, registados, 60670);
    EXPECT_EQ(registados, QStringList{QStringLiteral("Cheque.xml")});
}

} // namespace
