/*
 * Replaces one VAT rate by another in the database, within a single transaction. Executar reads
 * region and type from the first row of the old rate, writes the new rate's two rows (VAT not
 * included and included), reprices if asked, and then moves the references of articles and general
 * settings. The new rows must come before the references that will point at them, and the prices
 * before the references, because repricing finds its articles through the old rate. An exception
 * on the way rolls the whole run back. Progress goes to m_log and OnLog, the failure text to
 * ErrorText.
 */
#include "masterdata/ActualizarIVA.h"

#include "core/rights/Acessos.h"
#include "core/session/MainModule.h"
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

// Repriced columns of ARTIGOS_PRECOS with the article's VAT reference that governs them.
struct PrecoColuna {
    // A column of ARTIGOS_PRECOS, while ivaArtigo is a column of ARTIGOS; the two tables are
    // joined by CODIGO.
    const char* coluna;
    const char* ivaArtigo;
};
// Sale prices follow the article's sale VAT, cost and purchase prices its purchase VAT, so an
// article with only one of them at the old rate has only that group repriced.
constexpr PrecoColuna kPrecos[] = {
    {"PRECO_VENDA1", "IVA_VENDA_ID"},  {"PRECO_VENDA2", "IVA_VENDA_ID"}, {"PRECO_VENDA3", "IVA_VENDA_ID"},
    {"PRECO_VENDA4", "IVA_VENDA_ID"},  {"PRECO_VENDA5", "IVA_VENDA_ID"}, {"PRECO_CUSTO", "IVA_COMPRA_ID"},
    {"PRECO_COMPRA", "IVA_COMPRA_ID"},
};

struct Referencia {
    const char* tabela;
    const char* coluna;
};
constexpr Referencia kArtigos[] = {{"ARTIGOS", "IVA_COMPRA_ID"}, {"ARTIGOS", "IVA_VENDA_ID"}};
constexpr Referencia kDefinicoes[] = {{"TAB_GERAL", "IVA_VENDA_ID"},
                                      {"TAB_GERAL", "IVA_COMPRA_ID"},
                                      {"TAB_GERAL", "IVA_PORTES_ID"},
                                      {"TAB_GERAL", "IVA_ISENTO_ID"}};

// Moves a VAT reference from the old rate's rows of the region to the new rate's row
// of the same inclusion (a NULL inclusion is "not included").
void moverReferencia(Transaction& tr, const Referencia& r, double ivaAntigo, double ivaNovo,
                     const QVariant& regiao) {
    const QString c = QLatin1String(r.coluna);
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // constant tables above; rates and region are bound. The inner select reads the row that A
    // still points at: a reference to the old rate's INCLUIDO = 1 row goes to the new rate's
    // INCLUIDO = 1 row. Executar has already written both target rows in this transaction, so the
    // select has a row to find.
    Query q(tr, QStringLiteral("UPDATE %1 A SET A.%2 = (SELECT FIRST 1 B.ID FROM TAB_IVAS B "
                               "WHERE B.TAXA = :TN AND B.%3 AND B.INCLUIDO = "
                               "COALESCE((SELECT C.INCLUIDO FROM TAB_IVAS C WHERE C.ID = A.%2), 0) "
                               "ORDER BY B.ID) "
                               "WHERE A.%2 IN (SELECT D.ID FROM TAB_IVAS D WHERE D.TAXA = :TA AND D.%3)")
                    .arg(QLatin1String(r.tabela), c, kDaRegiao));
    q.setParam(QStringLiteral("TN"), ivaNovo);
    q.setParam(QStringLiteral("TA"), ivaAntigo);
    q.setParam(QStringLiteral("RE"), regiao);
    q.execute();
}

} // namespace

// "23,00" with tipo 2 gives "IVA A 23,00% NOR". A tipo outside 0 to 2, such as the -1 that stands
// for NULL, adds no suffix.
QString DesignacaoNovaTaxaIVA(const QString& taxaTexto, int tipo) {
    static const char* const tipos[] = {"RED", "INT", "NOR"};
    const QString sufixo = tipo >= 0 && tipo <= 2 ? QLatin1String(tipos[tipo]) : QLatin1String("");
    return QStringLiteral("IVA A ") + taxaTexto + QStringLiteral("% ") + sufixo;
}

TActualizarIVA::TActualizarIVA(TMyDM& dm) : m_dm(dm) {}

// Both rights are needed: opening the menu entry is not enough without the right to change.
bool TActualizarIVA::Autorizada() {
    TUserAcessos acessos(m_dm);
    return acessos.Acede(kMenuActualizarIVA) && acessos.Altera(kMenuActualizarIVA);
}

void TActualizarIVA::log(const QString& line) {
    m_log << line;
    if (OnLog) OnLog(line);
}

TActualizarIVA::TResultado TActualizarIVA::Executar(double ivaAntigo, double ivaNovo, bool precos,
                                                    const QString& novaTaxaTexto) {
    m_log.clear();
    ErrorText.clear();
    // Refused before the transaction and the first log line, with the previous run's log and error
    // already cleared.
    if (!Autorizada()) return TResultado::NaoAutorizada;
    log(QStringLiteral("Inicio do actualização do IVA: ") + agora());
    log(QStringLiteral("Criação da nova taxa de IVA."));

    // Declared outside the try so that the catch can still roll it back.
    Transaction tr(m_dm.WorkDatabase(), TransactionOptions::writing());
    try {
        tr.start();
        Query antiga(tr, QStringLiteral("SELECT FIRST 1 T.REGIAO, T.TIPO FROM TAB_IVAS T WHERE T.TAXA = :TA "
                                        "ORDER BY T.ID"));
        antiga.setParam(QStringLiteral("TA"), ivaAntigo);
        antiga.execute();
        if (!antiga.next()) {
            log(QStringLiteral("Não foi encontrada a taxa de IVA antiga."));
            antiga.close();
            tr.rollback();
            return TResultado::TaxaAntigaNaoEncontrada;
        }
        const QVariant regiao = antiga.value(0);
        // NULL becomes -1 here and is turned back into NULL when the new rows are written.
        const int tipo = antiga.isNull(1) ? -1 : antiga.value(1).toInt();
        antiga.close();

        const QString designacao = DesignacaoNovaTaxaIVA(
            novaTaxaTexto.isEmpty() ? QLocale().toString(ivaNovo, 'f', 2) : novaTaxaTexto, tipo);
        // MATCHING treats two NULLs as equal, so a rate without region is found again too. If the
        // new rate already exists in the region, its row is updated with this name and type
        // instead of being duplicated.
        Query nova(tr,
                   QStringLiteral("UPDATE OR INSERT INTO TAB_IVAS (DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) "
                                  "VALUES (:DE, :TA, :IN, :RE, :TI) MATCHING (TAXA, INCLUIDO, REGIAO)"));
        for (int incluido : {0, 1}) {
            nova.setParam(QStringLiteral("DE"),
                          incluido ? designacao + QStringLiteral(" INCLUIDO") : designacao);
            nova.setParam(QStringLiteral("TA"), ivaNovo);
            nova.setParam(QStringLiteral("IN"), incluido);
            nova.setParam(QStringLiteral("RE"), regiao);
            nova.setParam(QStringLiteral("TI"), tipo < 0 ? QVariant() : QVariant(tipo));
            nova.execute();
        }

        if (precos) {
            log(QString());
            log(QStringLiteral("Actualização da preços da tabela de artigos."));
            const QVariant casas = m_dm.GetTabGeralField(QStringLiteral("A_DECIMAIS_PRECO"));
            for (const PrecoColuna& p : kPrecos) {
                // Takes the old VAT out of the price and puts the new one in: 12.30 at 23% is
                // 12.30 / 1.23 = 10.00, and at 6% becomes 10.00 * 1.06 = 10.60. Only articles on
                // an INCLUIDO = 1 row qualify, since a price without VAT does not depend on the
                // rate.
                Query q(tr,
                        QStringLiteral("UPDATE ARTIGOS_PRECOS A SET A.%1 = ARREDONDAR((A.%1 / :F_ANTIGO) * "
                                       ":F_NOVO, :R) WHERE A.CODIGO IN (SELECT C.CODIGO FROM ARTIGOS C "
                                       "WHERE C.%2 IN (SELECT B.ID FROM TAB_IVAS B WHERE B.TAXA = :T "
                                       "AND B.INCLUIDO = 1 AND B.%3))")
                            .arg(QLatin1String(p.coluna), QLatin1String(p.ivaArtigo), kDaRegiao));
                q.setParam(QStringLiteral("F_ANTIGO"), 1.0 + ivaAntigo / 100.0);
                q.setParam(QStringLiteral("F_NOVO"), 1.0 + ivaNovo / 100.0);
                // Two decimals when the setting is NULL.
                q.setParam(QStringLiteral("R"), casas.isNull() ? 2 : casas.toInt());
                q.setParam(QStringLiteral("T"), ivaAntigo);
                q.setParam(QStringLiteral("RE"), regiao);
                q.execute();
            }
        }

        log(QString());
        log(QStringLiteral("Actualização da tabela de artigos."));
        for (const Referencia& r : kArtigos) moverReferencia(tr, r, ivaAntigo, ivaNovo, regiao);

        log(QString());
        log(QStringLiteral("Actualização da definições gerais."));
        for (const Referencia& r : kDefinicoes) moverReferencia(tr, r, ivaAntigo, ivaNovo, regiao);

        // The steps logged so far become permanent only here; after a failure the log still lists
        // them although they were undone.
        tr.commit();
    } catch (const std::exception& e) {
        // A failing rollback is swallowed so that the first error is the one reported. The
        // transaction may also be inactive, when start itself failed.
        try {
            if (tr.isActive()) tr.rollback();
        } catch (const std::exception&) {
            // A connection lost mid-run has rolled back by itself.
        }
        // Database errors have their own user text; other exceptions give what() as it is.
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
