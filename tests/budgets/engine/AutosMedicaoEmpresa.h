/*
 * Builds one SQL script as a string that fills an empty company. Three local helpers append INSERT
 * statements to the same string, so the order of their calls is the order in which the statements
 * run: reference rows and budgets, budget lines, then each report before its lines. The budgets'
 * control figures are recalculated at the end, by stored procedure. Nothing here touches a
 * database; the caller gets the text and runs it.
 */
#pragma once

// A company with measurement reports of every state against an awarded budget, for the
// tests of the report's rules and of its editor.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace autos_medicao_teste {

// Taken from the clock once, when the program starts. Every document key and date in the script is
// built from it, so a test that looks up one of these documents must use it as well, not a literal
// year.
const int kAno = QDate::currentDate().year();

// The ready set (AUT client reports, AUF supplier reports) and a second client type AUX;
// client 12, supplier 21, works 7; budget OR/A/<year>/5 version B closed and awarded
// (lines of 25 units, 625.00; 10 units, 1,000.00; 4 units, 200.00), its version A open;
// supplier budget ORF/A/<year>/1 closed and awarded; staff member 3; a heading tree.
// Client reports: 1 closed (15 of line 1 measured, applied), 2 open (2 of line 2, its
// stored balance after 7 where 8 would follow), 3 void, 4 blocked; supplier report 1
// closed.
inline QString Empresa() {
    // The single arg call fills every %1, inside quotes too: '%1-02-01' becomes 1 February of the
    // current year. Heading 001 goes in before 001.01, which names it as parent. The series
    // counters are set to 10, above the report numbers 1 to 4 inserted by hand below.
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPOVALOR) "
        "VALUES ('AUX', 'Auto de obra pública', 8, 0, 1, 1, 7);\n"
        "UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = 10 WHERE CODIGO IN ('AUT', 'AUF');\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (21, 'Betões SA');\n"
        "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola Básica');\n"
        "INSERT INTO PESSOAL (ID, NOME) VALUES (3, 'Joaquim Sousa');\n"
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('001', 'Estrutura', 'Estrutura');\n"
        "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO, PARENT_ID) "
        "VALUES ('001.01', 'Betão', 'Estrutura - Betão', '001');\n"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "ESTADO, ADJUDICADO) VALUES ('OR', 'A', %1, 5, 'A', '%1-02-01', 0, 12, 7, 0, 0);\n"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "ESTADO, ADJUDICADO) VALUES ('OR', 'A', %1, 5, 'B', '%1-02-03', 0, 12, 7, 1, 1);\n"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "ESTADO, ADJUDICADO) VALUES ('ORF', 'A', %1, 1, 'A', '%1-02-04', 1, 21, 7, 1, 1);\n")
            .arg(kAno);
    // Appends one budget line. The price is total / qtd (625 / 25 gives 25), so a quantity of 0
    // cannot be passed.
    const auto linhaOrc = [&](const char* tipo, int numero, const char* versao, int linha, const char* desc,
                              double qtd, double total) {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, CODIGO, "
                 "DESCRICAO, QTD_TOTAL, UNIDADE, PRECO, TOTAL, TOTAL_BASE) VALUES ('%1', 'A', %2, %3, '%4', %5, "
                 "'00%5', 'C%5', '%6', %7, 'm2', %8, %9, %9);\n")
                 .arg(QString::fromLatin1(tipo))
                 .arg(kAno)
                 .arg(numero)
                 .arg(QString::fromLatin1(versao))
                 .arg(linha)
                 .arg(QString::fromUtf8(desc))
                 .arg(qtd)
                 .arg(total / qtd)
                 .arg(total);
    };
    // Both versions of the budget get the same three lines, so only their state and award tell
    // them apart.
    for (const char* v : {"A", "B"}) {
        linhaOrc("OR", 5, v, 1, "Escavação", 25, 625);
        linhaOrc("OR", 5, v, 2, "Betão armado", 10, 1000);
        linhaOrc("OR", 5, v, 3, "Pintura", 4, 200);
    }
    linhaOrc("ORF", 1, "A", 1, "Cofragem", 20, 400);
    // A report: type, number, side, entity, works (0: none), internal number, state.
    const auto auto_ = [&](const char* tipo, int numero, int destino, int entidade, int obra, int numeroAuto,
                           int estado, const char* orc, double total) {
        // Two statements share one list of arguments. Works 0 is stored as NULL in the report (%6)
        // but as 0 in the numbering table (%14). The side picks the budget referred to: ORF 1 for
        // a supplier, OR 5 for a client. ORC_OK is 1 only in state 1. The date pads the number
        // with one zero, so numbers stay below 10.
        s += QStringLiteral(
                 "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
                 "NUMERO_AUTO, ESTADO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, "
                 "REF_ORC_VERSAO, TOTAL, TOTAL_BASE, MOEDA_ID, CAMBIO, ORC_OK) VALUES ('%1', 'A', %2, %3, "
                 "'%2-03-0%3', %4, %5, %6, %7, %8, '%9', 'A', %2, %10, '%11', %12, %12, 'EUR', 1, %13);\n"
                 "INSERT INTO MEDICOES_NUMERADORES (TIPO_DOC, SERIE, ANO, NUMERO, OBRA_ID, DESTINO, NUMERO_AUTO) "
                 "VALUES ('%1', 'A', %2, %3, %14, %4, %7);\n")
                 .arg(QString::fromLatin1(tipo))
                 .arg(kAno)
                 .arg(numero)
                 .arg(destino)
                 .arg(entidade)
                 .arg(obra ? QString::number(obra) : QStringLiteral("NULL"))
                 .arg(numeroAuto)
                 .arg(estado)
                 .arg(QString::fromLatin1(destino ? "ORF" : "OR"))
                 .arg(destino ? 1 : 5)
                 .arg(QString::fromLatin1(orc))
                 .arg(total)
                 .arg(estado == 1 ? 1 : 0)
                 .arg(obra);
    };
    // A report line: report, line, budget line, quantity and total of the budget line,
    // balance before (qty, value, %), measured (qty, value, %), balance after.
    const auto linhaAuto = [&](const char* tipo, int numero, int linha, double qtd, double total,
                               const QList<double>& v) {
        // %8 stands for nine columns at once, so `v` must hold exactly nine figures in the order
        // of the column list. %4 is both the report line and the budget line it measures, which
        // therefore share a number. The third letter of the type picks the budget: AUF refers to
        // ORF 1 version A, AUT to OR 5 version B.
        s += QStringLiteral(
                 "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, CODIGO, DESCRICAO, "
                 "QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, "
                 "MEDICAO_QTD, MEDICAO_VALOR, MEDICAO_PERCENT, SALDO_DEP_QTD, SALDO_DEP_VALOR, SALDO_DEP_PERCENT, "
                 "TEM_LINHAS, READ_ONLY, OK, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, "
                 "REF_ORC_VERSAO, REF_ORC_LINHA) VALUES ('%1', 'A', %2, %3, %4, '00%4', 'C%4', 'Linha %4', %5, "
                 "%6, %7, %7, %8, 0, 0, 0, '%9', 'A', %2, %10, '%11', %4);\n")
                 .arg(QString::fromLatin1(tipo))
                 .arg(kAno)
                 .arg(numero)
                 .arg(linha)
                 .arg(qtd)
                 .arg(total / qtd)
                 .arg(total)
                 .arg([&] {
                     // QString::number writes a decimal point whatever the locale, so the commas
                     // only separate values.
                     QStringList t;
                     for (double x : v) t << QString::number(x);
                     return t.join(QStringLiteral(", "));
                 }())
                 .arg(QString::fromLatin1(tipo[2] == 'F' ? "ORF" : "OR"))
                 .arg(tipo[2] == 'F' ? 1 : 5)
                 .arg(QString::fromLatin1(tipo[2] == 'F' ? "A" : "B"));
    };
    // 15 of 25 units at 25.00 is 375.00 or 60 %, which leaves 10 units, 250.00 and 40 %.
    auto_("AUT", 1, 0, 12, 7, 1, 1, "B", 375);
    linhaAuto("AUT", 1, 1, 25, 625, {25, 625, 100, 15, 375, 60, 10, 250, 40});
    // Only the quantity left is out of step: 800 and 80 % do follow from 1000 - 200 and 100 - 20.
    auto_("AUT", 2, 0, 12, 7, 2, 0, "B", 200);
    linhaAuto("AUT", 2, 2, 10, 1000, {10, 1000, 100, 2, 200, 20, 7, 800, 80});
    // Reports 3 and 4 have no works and no lines, and a total of 0.
    auto_("AUT", 3, 0, 12, 0, 3, 2, "B", 0);
    auto_("AUT", 4, 0, 12, 0, 4, 3, "B", 0);
    auto_("AUF", 1, 1, 21, 7, 1, 1, "A", 100);
    linhaAuto("AUF", 1, 1, 20, 400, {20, 400, 100, 5, 100, 25, 15, 300, 75});
    // Runs last, once the budgets and the reports against them are in place. Version A of the
    // client budget is left out, as no report refers to it.
    s += QStringLiteral("EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'OR', 'A', %1, 5, 'B';\n"
                        "EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'ORF', 'A', %1, 1, 'A';\n")
             .arg(kAno);
    return s;
}

} // namespace autos_medicao_teste
