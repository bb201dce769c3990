/*
 * Moves one region's old VAT rate to a new one inside a single writing transaction. Executar
 * checks the user's rights, finds the old rate's region and type, writes the two new rate rows and
 * reads back their ids. It then reprices if asked, and last moves the references of articles and
 * company settings to those ids. Repricing finds its articles through the old references, so it
 * must come before the move. Each step is logged before it runs, so a failed run's log ends at the
 * step that failed.
 */
#include "masterdata/tables/engine/ActualizarIVA.h"

#include "masterdata/MasterdataSql.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QLocale>

using namespace kv::db;

namespace {

const QString kFalhou = QStringLiteral("Ocorreu um erro ao processar actualização das tabelas.");

QString agora() {
    return QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

// The rows of a rate in the located row's region: a NULL region is a region too.
const QString kDaRegiao = QStringLiteral("REGIAO IS NOT DISTINCT FROM :RE");

// The rows of the old rate in the located row's region.
const QString kAntigas =
    QStringLiteral("(SELECT D.ID FROM TAB_IVAS D WHERE D.TAXA = :TA AND D.%1)").arg(kDaRegiao);

// Repriced columns of ARTIGOS_PRECOS, by the article's VAT reference that governs them.
const QStringList kPrecosVenda{"PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4",
                               "PRECO_VENDA5"};
const QStringList kPrecosCompra{"PRECO_CUSTO", "PRECO_COMPRA"};

// Recomputes the VAT-inclusive prices of the articles whose reference `ivaArtigo` is a
// VAT-inclusive row of the old rate: p / (1 + old/100) * (1 + new/100), rounded.
void reprecar(Transaction& tr, const QString& ivaArtigo, const QStringList& colunas, double ivaAntigo,
              double ivaNovo, int casas, const QVariant& regiao) {
    QStringList set;
    for (const QString& c : colunas)
        set << QStringLiteral("A.%1 = ARREDONDAR((A.%1 / :F_ANTIGO) * :F_NOVO, :R)").arg(c);
    // Column names cannot be bound as parameters, so they are put into the text; they come from
    // constants here, while all values are bound. An INCLUIDO of 0 or NULL does not match, which
    // leaves prices without VAT as they are.
    Query q(tr,
            QStringLiteral("UPDATE ARTIGOS_PRECOS A SET %1 WHERE A.CODIGO IN (SELECT C.CODIGO FROM ARTIGOS C "
                           "WHERE C.%2 IN (SELECT B.ID FROM TAB_IVAS B WHERE B.TAXA = :TA "
                           "AND B.INCLUIDO = 1 AND B.%3))")
                .arg(set.join(QStringLiteral(", ")), ivaArtigo, kDaRegiao));
    // From 20 to 21 the factors are 1.20 and 1.21, so a price of 12.00 becomes 10.00 and then
    // 12.10.
    q.setParam(QStringLiteral("F_ANTIGO"), 1.0 + ivaAntigo / 100.0);
    q.setParam(QStringLiteral("F_NOVO"), 1.0 + ivaNovo / 100.0);
    q.setParam(QStringLiteral("R"), casas);
    q.setParam(QStringLiteral("TA"), ivaAntigo);
    q.setParam(QStringLiteral("RE"), regiao);
    q.execute();
}

// Moves the VAT references `colunas` of `tabela` that name an old rate's row of the
// region to the new rate's row of the same inclusion (a NULL inclusion is "not
// included"): `novas` holds the new rows' ids without and with VAT included.
void moverReferencias(Transaction& tr, const QString& tabela, const QStringList& colunas, double ivaAntigo,
                      const QVariant& regiao, const QVariant (&novas)[2]) {
    QStringList set, onde;
    for (const QString& c : colunas) {
        // The outer IIF keeps a column that does not name an old row. It is needed because the
        // WHERE below takes a record when just one of its columns matches: an article with the old
        // rate only on sales must keep its purchase reference.
        set << QStringLiteral(
                   "A.%1 = IIF(A.%1 IN %2, IIF((SELECT C.INCLUIDO FROM TAB_IVAS C WHERE C.ID = A.%1) "
                   "= 1, :N1, :N0), A.%1)")
                   .arg(c, kAntigas);
        onde << QStringLiteral("A.%1 IN %2").arg(c, kAntigas);
    }
    Query q(tr, QStringLiteral("UPDATE %1 A SET %2 WHERE %3")
                    .arg(tabela, set.join(QStringLiteral(", ")), onde.join(QStringLiteral(" OR "))));
    q.setParam(QStringLiteral("TA"), ivaAntigo);
    q.setParam(QStringLiteral("RE"), regiao);
    q.setParam(QStringLiteral("N0"), novas[0]);
    q.setParam(QStringLiteral("N1"), novas[1]);
    q.execute();
}

} // namespace

// A type outside 0 to 2, such as the -1 that stands for NULL in Executar, gives no suffix but
// leaves the blank after the percent sign. "23" with type 2 gives "IVA A 23% NOR".
QString DesignacaoNovaTaxaIVA(const QString& taxaTexto, int tipo) {
    static const char* const tipos[] = {"RED", "INT", "NOR"};
    const QString sufixo = tipo >= 0 && tipo <= 2 ? QLatin1String(tipos[tipo]) : QLatin1String("");
    return QStringLiteral("IVA A ") + taxaTexto + QStringLiteral("% ") + sufixo;
}

TActualizarIVA::TActualizarIVA(TMyDM& dm) : m_dm(dm) {}

bool TActualizarIVA::Autorizada() {
    TUserAcessos acessos(m_dm);
    // Altera is asked only once Acede is granted, so the user is told of one refusal at most.
    return acessos.Acede(kMenuActualizarIVA) && acessos.Altera(kMenuActualizarIVA);
}

void TActualizarIVA::log(const QString& line) {
    // Stored before the listener is called, so a listener that reads Log() already finds the line
    // there.
    m_log << line;
    if (OnLog) OnLog(line);
}

TActualizarIVA::TResultado TActualizarIVA::Executar(double ivaAntigo, double ivaNovo, bool precos,
                                                    const QString& novaTaxaTexto) {
    // Cleared before the rights check, so a refused run does not leave the previous run's log or
    // error behind.
    m_log.clear();
    ErrorText.clear();
    if (!Autorizada()) return TResultado::NaoAutorizada;
    log(QStringLiteral("Inicio do actualização do IVA: ") + agora());
    log(QStringLiteral("Criação da nova taxa de IVA."));

    // Declared outside the try so that the handler can still roll it back.
    Transaction tr(m_dm.WorkDatabase(), TransactionOptions::writing());
    try {
        tr.start();
        Query antiga(tr, MasterdataSql("ActualizarIVA.SelectTabIvas"));
        antiga.setParam(QStringLiteral("TA"), ivaAntigo);
        antiga.execute();
        if (!antiga.next()) {
            log(QStringLiteral("Não foi encontrada a taxa de IVA antiga."));
            antiga.close();
            tr.rollback();
            return TResultado::TaxaAntigaNaoEncontrada;
        }
        // Only the first row is read, and it fixes the region for the whole run. A NULL type
        // becomes -1, to keep it apart from type 0, and is written back as NULL below.
        const QVariant regiao = antiga.value(0);
        const int tipo = antiga.isNull(1) ? -1 : antiga.value(1).toInt();
        antiga.close();

        // Without a typed text the rate follows the default locale: 6 becomes "6,00" under a
        // Portuguese one.
        const QString designacao = DesignacaoNovaTaxaIVA(
            novaTaxaTexto.isEmpty() ? QLocale().toString(ivaNovo, 'f', 2) : novaTaxaTexto, tipo);
        Query nova(tr, MasterdataSql("ActualizarIVA.UpdateTabIvas"));
        for (int incluido : {0, 1}) {
            nova.setParam(QStringLiteral("DE"),
                          incluido ? designacao + QStringLiteral(" INCLUIDO") : designacao);
            nova.setParam(QStringLiteral("TA"), ivaNovo);
            nova.setParam(QStringLiteral("IN"), incluido);
            nova.setParam(QStringLiteral("RE"), regiao);
            nova.setParam(QStringLiteral("TI"), tipo < 0 ? QVariant() : QVariant(tipo));
            nova.execute();
        }

        // Should rows of the new rate repeat, the first of each inclusion takes the references.
        QVariant novas[2];
        // Runs in the same transaction as the writes above, so it sees rows not yet committed. The
        // ids land in novas by inclusion, 0 without VAT and 1 with it, the order moverReferencias
        // expects.
        Query nova1(
            tr, QStringLiteral("SELECT FIRST 1 B.ID FROM TAB_IVAS B WHERE B.TAXA = :TN AND B.INCLUIDO = :IN "
                               "AND B.%1 ORDER BY B.ID")
                    .arg(kDaRegiao));
        for (int incluido : {0, 1}) {
            nova1.setParam(QStringLiteral("TN"), ivaNovo);
            nova1.setParam(QStringLiteral("IN"), incluido);
            nova1.setParam(QStringLiteral("RE"), regiao);
            nova1.execute();
            if (nova1.next()) novas[incluido] = nova1.value(0);
            nova1.close();
        }

        if (precos) {
            log(QString());
            log(QStringLiteral("Actualização da preços da tabela de artigos."));
            // The number of decimals comes from the company settings, with 2 when the field is
            // NULL.
            const QVariant casas = m_dm.GetTabGeralField(QStringLiteral("A_DECIMAIS_PRECO"));
            const int r = casas.isNull() ? 2 : casas.toInt();
            // Sales and purchases are repriced apart because each has its own VAT reference: an
            // article may include VAT in one and not in the other.
            reprecar(tr, QStringLiteral("IVA_VENDA_ID"), kPrecosVenda, ivaAntigo, ivaNovo, r, regiao);
            reprecar(tr, QStringLiteral("IVA_COMPRA_ID"), kPrecosCompra, ivaAntigo, ivaNovo, r, regiao);
        }

        log(QString());
        log(QStringLiteral("Actualização da tabela de artigos."));
        moverReferencias(tr, QStringLiteral("ARTIGOS"),
                         {QStringLiteral("IVA_COMPRA_ID"), QStringLiteral("IVA_VENDA_ID")}, ivaAntigo, regiao,
                         novas);

        log(QString());
        log(QStringLiteral("Actualização da definições gerais."));
        moverReferencias(tr, QStringLiteral("TAB_GERAL"),
                         {QStringLiteral("IVA_VENDA_ID"), QStringLiteral("IVA_COMPRA_ID"),
                          QStringLiteral("IVA_PORTES_ID"), QStringLiteral("IVA_ISENTO_ID")},
                         ivaAntigo, regiao, novas);

        // Inside the try, so a commit that fails is rolled back and reported like any other
        // failure.
        tr.commit();
    } catch (const std::exception& e) {
        try {
            // The transaction may never have started, hence the test. An error from the rollback
            // is swallowed so that the first one is reported.
            if (tr.isActive()) tr.rollback();
        } catch (const std::exception&) {
            // A connection lost mid-run has rolled back by itself.
        }
        // Database errors get their user wording; other exceptions give their own text, read as
        // UTF-8. The message goes out after the rollback, so no changes stay pending while the
        // user reads it.
        const auto* dbe = dynamic_cast<const DbError*>(&e);
        ErrorText = dbe ? userMessage(*dbe) : QString::fromUtf8(e.what());
        kv::DeliverMessage(kv::MessageKind::ErrorRetry, QStringLiteral("Erro"),
                           kFalhou + QLatin1Char('\n') + ErrorText);
        return TResultado::Erro;
    }
    log(QString());
    log(QStringLiteral("Conclusão da actualização do IVA: ") + agora());
    return TResultado::Concluida;
}
