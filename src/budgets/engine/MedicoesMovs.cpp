/*
 * Applies or takes back a measurement report through the PROCESSAR_MEDICAO procedure and, when
 * that is refused, words the reason in Portuguese. Processar empties m_motivo, runs the procedure
 * and, only for an error of kind Other, calls LerMotivo, which queries with the same five
 * parameters. Every row of that query carries a MOTIVO code: 1 to 4 set the whole text, 11 to 15
 * give one sentence per budget line, and 20 gathers the reports to reopen first. The
 * MensagemRecusa pair is static and only puts the sentence and a given reason together.
 */
#include "budgets/engine/MedicoesMovs.h"

#include "budgets/BudgetsSql.h"
#include "platform/db/Db.h"

#include <QDebug>
#include <QLocale>
#include <QStringList>

using namespace kv::db;

namespace {

// A figure as it is, to the sixth decimal at most: 12,5 is not 13.
QString Numero(double x) {
    // Six fixed decimals are written first and trimmed after: 12.5 becomes 12,500000 and ends as
    // 12,5, while 12 becomes 12,000000, then "12," and at last 12.
    QString t = QLocale(QLocale::Portuguese, QLocale::Portugal).toString(x, 'f', 6);
    const QChar virgula = QLocale(QLocale::Portuguese, QLocale::Portugal).decimalPoint().at(0);
    // Zeros are cut only behind a decimal sign; without this test a text such as 100 would shrink
    // to 1.
    if (t.contains(virgula)) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(virgula)) t.chop(1);
    }
    return t;
}

// Type, space, series, slash, number: type FM, series A and number 7 read "FM A/7". Blanks around
// the type and the series are cut.
QString Documento(const QVariant& tipo, const QVariant& serie, const QVariant& numero) {
    return tipo.toString().trimmed() + QLatin1Char(' ') + serie.toString().trimmed() + QLatin1Char('/') +
           numero.toString();
}

// At most this many lines are named; the others are counted.
constexpr int kLinhasNomeadas = 5;

} // namespace

TMedicoesMovs::TMedicoesMovs(Database& database) : TProcLancamento(database) {}

TMedicoesMovs::TMedicoesMovs(Database& database, Transaction& transaction)
    : TProcLancamento(database, transaction) {}

TMedicoesMovs::~TMedicoesMovs() = default;

bool TMedicoesMovs::Processar(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta) {
    // Emptied before the call, so that a reason left by an earlier refusal cannot be read after a
    // success or a database failure.
    m_motivo.clear();
    const bool feito = Executar(m_processar, QStringLiteral("PROCESSAR_MEDICAO"),
                                {{QStringLiteral("NUMERO"), nDoc},
                                 {QStringLiteral("ANO"), aDoc},
                                 {QStringLiteral("SERIE"), sDoc},
                                 {QStringLiteral("TIPO_DOC"), tDoc},
                                 {QStringLiteral("DELTA"), delta}},
                                true);
    // A refusal of the procedure, not a failure of the database: say why.
    if (!feito && LastError() && LastError()->kind() == ErrorKind::Other) {
        // A DbError while the reason is read is only logged, so the caller still gets false with
        // the procedure's own refusal.
        try {
            LerMotivo(nDoc, aDoc, tDoc, sDoc, delta);
        } catch (const DbError& e) {
            // The refusal stands; only its reason is not known.
            qWarning().noquote() << e.message();
        }
    }
    return feito;
}

void TMedicoesMovs::LerMotivo(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta) {
    Transaction& tr = Transaccao();
    // A transaction that is already active is left for its owner to end; only one started here is
    // committed after the reading.
    const bool proprio = !tr.isActive();
    tr.ensureStarted();
    QStringList linhas, autos;
    int outrasLinhas = 0;
    {
        Query q(tr, BudgetsSql("MedicoesMovs.Motivo"));
        q.setParam(QStringLiteral("NUMERO"), nDoc);
        q.setParam(QStringLiteral("ANO"), aDoc);
        q.setParam(QStringLiteral("SERIE"), sDoc);
        q.setParam(QStringLiteral("TIPO_DOC"), tDoc);
        q.setParam(QStringLiteral("DELTA"), delta);
        q.execute();
        while (q.next()) {
            const int motivo = q.value(QStringLiteral("MOTIVO")).toInt();
            const auto v = [&q](const char* c) { return q.value(QString::fromLatin1(c)); };
            const QString orcamento =
                QStringLiteral("O orçamento %1, versão %2, ")
                    .arg(Documento(v("ORC_TIPO"), v("ORC_SERIE"), v("ORC_NUMERO")), v("ORC_VERSAO").toString());
            // simplified() turns line breaks inside the description into single spaces, which
            // keeps each budget line on one line of a text that is later joined with newlines.
            const QString texto = v("DESCRICAO").toString().simplified();
            QString linha = QStringLiteral("Linha ") + v("CAPITULO").toString().trimmed() +
                            (texto.isEmpty() ? QString() : QLatin1Char(' ') + texto) + QStringLiteral(": ");
            switch (motivo) {
            case 1:
                m_motivo = QStringLiteral("O auto de medição que indicou não existe!");
                break;
            case 2:
                m_motivo = QStringLiteral("O auto de medição não está fechado.");
                break;
            case 3:
                m_motivo = orcamento + QStringLiteral("não existe.");
                break;
            case 4:
                m_motivo = orcamento + QStringLiteral("não está adjudicado.");
                break;
            case 11:
                linha += QStringLiteral("a quantidade medida (%1) é superior à quantidade por medir (%2).")
                             .arg(Numero(v("MEDIDO_QTD").toDouble()), Numero(v("SALDO_QTD").toDouble()));
                break;
            case 12:
                linha += QStringLiteral("o valor medido (%1) é superior ao valor por medir (%2).")
                             .arg(Numero(v("MEDIDO_VALOR").toDouble()), Numero(v("SALDO_VALOR").toDouble()));
                break;
            case 13:
                linha += QStringLiteral("a quantidade medida (%1) tem mais casas decimais do que as %2 do tipo de "
                                        "documento.")
                             .arg(Numero(v("MEDIDO_QTD").toDouble()), v("CASAS_QTD").toString());
                break;
            case 14:
                linha += QStringLiteral("a quantidade medida (%1) retira mais do que a quantidade já medida.")
                             .arg(Numero(v("MEDIDO_QTD").toDouble()));
                break;
            case 15:
                linha += QStringLiteral("o valor medido (%1) retira mais do que o valor já medido.")
                             .arg(Numero(v("MEDIDO_VALOR").toDouble()));
                break;
            case 20:
                autos << Documento(v("AUTO_TIPO"), v("AUTO_SERIE"), v("AUTO_NUMERO"));
                break;
            default:
                break;
            }
            // Only the codes 11 to 15 of this range complete the sentence. With eight such lines
            // five are named and outrasLinhas reaches 3, which adds "E mais 3 linha(s)." at the
            // end.
            if (motivo > 10 && motivo < 20) {
                if (linhas.size() < kLinhasNomeadas)
                    linhas << linha;
                else
                    ++outrasLinhas;
            }
        }
    }
    // The query's block has ended by now, so the query is destroyed before its transaction is
    // committed.
    if (proprio) tr.commit();
    // The order of these assignments is the precedence: later reports replace a text set by codes
    // 1 to 4, and line sentences, assigned last, replace both.
    if (!autos.isEmpty())
        m_motivo = QStringLiteral("Reabra primeiro os autos posteriores deste orçamento: %1.")
                       .arg(autos.join(QStringLiteral(", ")));
    if (!linhas.isEmpty()) {
        if (outrasLinhas > 0) linhas << QStringLiteral("E mais %1 linha(s).").arg(outrasLinhas);
        m_motivo = linhas.join(QLatin1Char('\n'));
    }
}

// Without a closing stop, because the overload below continues it with either a full stop or a
// colon.
QString TMedicoesMovs::MensagemRecusa() {
    return QStringLiteral("O auto não foi lançado no orçamento");
}

// An empty reason ends the sentence with a full stop; otherwise a colon and a newline come first,
// so a reason of several lines starts on a line of its own.
QString TMedicoesMovs::MensagemRecusa(const QString& motivo) {
    return motivo.isEmpty() ? MensagemRecusa() + QLatin1Char('.') : MensagemRecusa() + QStringLiteral(":\n") + motivo;
}
