/*
 * Builds the two in-memory tables that report tests print from, with contents worked out from two
 * counts so that a test can predict each text and value, and turns a file name into a path in the
 * test data folder.
 */
#include "ReportTestSupport.h"

namespace kvtest {

DocumentFixture::DocumentFixture(int docCount, int lineCount)
    : docs(std::make_unique<kv::MemTable>()), linhas(std::make_unique<kv::MemTable>()) {
    using kv::FieldType;
    docs->addField(QStringLiteral("ID"), FieldType::Integer);
    docs->addField(QStringLiteral("NUMERO"), FieldType::Integer);
    docs->addField(QStringLiteral("CLIENTE"), FieldType::String, 60);
    docs->open();
    linhas->addField(QStringLiteral("DOC_ID"), FieldType::Integer);
    linhas->addField(QStringLiteral("DESCRICAO"), FieldType::String, 200);
    linhas->addField(QStringLiteral("VALOR"), FieldType::Float);
    linhas->open();
    // With 3 documents of 2 lines, linhas gets 6 rows grouped by document, the last worth 302. A
    // count of 0 leaves its table open and empty.
    for (int d = 1; d <= docCount; ++d) {
        docs->append();
        docs->setValue(QStringLiteral("ID"), d);
        docs->setValue(QStringLiteral("NUMERO"), 1000 + d);
        docs->setValue(QStringLiteral("CLIENTE"),
                       d <= 2 ? QStringLiteral("Cliente A") : QStringLiteral("Cliente B"));
        docs->post();
        for (int i = 1; i <= lineCount; ++i) {
            linhas->append();
            linhas->setValue(QStringLiteral("DOC_ID"), d);
            linhas->setValue(QStringLiteral("DESCRICAO"), description(d, i));
            linhas->setValue(QStringLiteral("VALOR"), d * 100.0 + i);
            linhas->post();
        }
    }
}

QString DocumentFixture::description(int doc, int line) {
    // The line number is padded to two digits: description(3, 7) gives "Artigo 3-07".
    return QStringLiteral("Artigo %1-%2").arg(doc).arg(line, 2, 10, QLatin1Char('0'));
}

QString reportData(const QString& name) {
    return QStringLiteral(KV_REPORT_TEST_DATA "/") + name;
}

} // namespace kvtest
