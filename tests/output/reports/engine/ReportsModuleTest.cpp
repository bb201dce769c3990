// What a print job holds, the PDF file a document goes to, and a template's printer.
#include "output/reports/engine/ReportsModule.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Holds the report module's small decisions to tables of inputs: the page order of a print job,
// the name and folder of a PDF, and the printer for a template. The tests share no state. In a job
// the copy number grows after the templates have had their turn, so A×2 with B×1 gives A1, B1, A2;
// an empty name or a count of zero or less adds nothing.
TEST(ReportsModule, TheJobGoesCopyByCopyThroughTheTemplates) {
    using P = TPaginaDoTrabalho;
    const struct {
        const char* nome;
        QVector<TFormularioCopias> formularios;
        QVector<P> plano;
    } casos[] = {
        {"A×2, B×1, C vazio", {{"A", 2}, {"B", 1}, {"", 3}}, {P{"A", 1}, P{"B", 1}, P{"A", 2}}},
        {"oito cópias",
         {{"A", 8}},
         {P{"A", 1}, P{"A", 2}, P{"A", 3}, P{"A", 4}, P{"A", 5}, P{"A", 6}, P{"A", 7}, P{"A", 8}}},
        {"nenhuma cópia", {{"A", 0}, {"B", 0}, {"C", -1}}, {}},
        {"escolhido no diálogo", {{"B", 3}}, {P{"B", 1}, P{"B", 2}, P{"B", 3}}},
    };
    for (const auto& c : casos) EXPECT_EQ(PlanoDoTrabalho(c.formularios), c.plano) << c.nome;
}

// Each part is a prefix letter and its value. A series of "-" drops its whole part, so ORC with
// version B ends in _VB and has no _S.
TEST(ReportsModule, APdfIsNamedByTheDocumentsKeyInItsFolder) {
    EXPECT_EQ(NomeDoPdf(QStringLiteral("FT"), 25, 2011, QStringLiteral("A")),
              QStringLiteral("FT_N25_A2011_SA.pdf"));
    EXPECT_EQ(NomeDoPdf(QStringLiteral("ORC"), 7, 2011, QStringLiteral("-"), QStringLiteral("B")),
              QStringLiteral("ORC_N7_A2011_VB.pdf"));
    // Nothing of a key reaches another folder.
    EXPECT_EQ(NomeDoPdf(QStringLiteral("../F/T"), 12, 2024, QStringLiteral("A/"), QStringLiteral(".")),
              QStringLiteral("FT_N12_A2024_SA.pdf"));
    EXPECT_EQ(NomeDoPdf(QStringLiteral("FT"), 12, 2024, QStringLiteral("-")),
              QStringLiteral("FT_N12_A2024.pdf"));
    // With no folder set the default comes back unchanged; a set one wins and gains its closing
    // slash.
    EXPECT_EQ(PastaDoPdf(QString(), QStringLiteral("/home/u/kv/pdf/")), QStringLiteral("/home/u/kv/pdf/"));
    EXPECT_EQ(PastaDoPdf(QStringLiteral("/srv/arquivo"), QStringLiteral("/home/u/kv/pdf/")),
              QStringLiteral("/srv/arquivo/"));
}

// An asked printer wins over the template's own, matched without regard to case: hp1 gives HP1.
// With nothing asked, "Default" leads to the system printer.
TEST(ReportsModule, ATemplatePrintsOnItsOwnPrinterUnlessAnotherIsAsked) {
    const QString texto = QStringLiteral("Impressora predefinida");
    const struct {
        const char* modelo;
        const char* pedida;
        const char* escolhida;
    } casos[] = {
        {"Default", "", "Sistema"}, {"HP1", "hp1", "HP1"},     {"HP1", "HP2", "HP2"},
        {"HP1", "", "HP1"},         {"Default", "HP2", "HP2"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ImpressoraDoModelo(QString::fromUtf8(c.modelo), QString::fromUtf8(c.pedida), texto,
                                     QStringLiteral("Sistema")),
                  QString::fromUtf8(c.escolhida))
            << c.modelo << "/" << c.pedida;
}

} // namespace
