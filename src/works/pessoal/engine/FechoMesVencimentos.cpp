/*
 * Closes the wages of a month for a list of employees, writing what they are paid to a bank
 * account and what their hours cost to the works. The options come from the settings, are checked
 * without the database and then drive Fechar, which reads the account and its rate first and does
 * the rest in one retried transaction. There it locks the month rows, settles who is still to be
 * paid and which hours are still to be costed, flags both, writes the movements and only then
 * marks the rows. RepartirCustos does the sharing in memory, in whole cents, so the parts add up
 * to the amount shared. The counts, names and hours without a value stay in the object after the
 * run for the caller to show.
 */
#include "works/pessoal/engine/FechoMesVencimentos.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/Rounding.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"
#include "works/WorksSql.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kv {

namespace fecho_mes_int {

const QString kNadaAFechar = QString::fromUtf8("Não há funcionários para fechar");
const QString kErro = QString::fromUtf8("Ocorreu um erro ao efectuar lançamentos!");
const QString kSemCambio = QString::fromUtf8("Não existe câmbio para a moeda da conta bancária.");
const QString kSemValorHora = QString::fromUtf8(
    "O mês não foi fechado: os funcionários seguintes têm horas mas não têm valor/hora (indique o \"Tipo de "
    "Salário:\" na ficha do funcionário e use \"Actualizar Dados\"):");

QString Centimos(qint64 c) {
    return QString::number(double(c) / 100.0, 'f', 2);
}

// The works id and the employer as one ordering key: no employer first.
bool AntesDe(const TCustoObra& a, const TCustoObra& b) {
    const bool semA = a.patronoId.isNull(), semB = b.patronoId.isNull();
    // When just one side has an employer the null one goes first; when both are null, only the
    // works id below decides.
    if (semA != semB) return semA;
    if (!semA) {
        const qint64 pa = a.patronoId.toLongLong(), pb = b.patronoId.toLongLong();
        if (pa != pb) return pa < pb;
    }
    // Two items of which neither comes before the other have the same employer and works, which
    // RepartirCustos uses as its test for merging.
    return a.obraId < b.obraId;
}

} // namespace fecho_mes_int

using namespace fecho_mes_int;

// The final llround matters as well: 1.15 * 100.0 is slightly under 115 in binary, and cutting it
// off would lose a cent.
qint64 ParaCentimos(double valor) {
    // Rounded as every amount is, so that 1.005 is a cent up as the user reads it.
    return std::llround(kv::RoundToDecimals(2, valor) * 100.0);
}

// Works on its arguments alone, without the database. An employee's pay is first cut to the part
// that the given hours are of the month, that part is split among the groups (one employer and
// works each), and the groups of different employees are then added together by employer and
// works.
TRepartoCustos RepartirCustos(const QVector<TMesFuncionario>& meses, const QVector<THorasPorCustear>& horas) {
    TRepartoCustos r;
    QHash<qint64, const TMesFuncionario*> mesDe;
    // The map points into meses, and grupos below into horas, so neither vector may change while
    // they are in use.
    for (const TMesFuncionario& m : meses) mesDe.insert(m.pessoalId, &m);
    // The employees in the order their hours come, each with its groups.
    QVector<qint64> ordem;
    QHash<qint64, QVector<const THorasPorCustear*>> grupos;
    for (const THorasPorCustear& h : horas) {
        // The test has to come before operator[], which creates the entry; the other way round no
        // employee would ever enter ordem.
        if (!grupos.contains(h.pessoalId)) ordem.append(h.pessoalId);
        grupos[h.pessoalId].append(&h);
    }
    // Sorting by id makes custeados and naoValoradas come out by employee, however the hours
    // arrived.
    std::sort(ordem.begin(), ordem.end());
    QVector<TCustoObra> partes;
    for (qint64 pessoa : std::as_const(ordem)) {
        const QVector<const THorasPorCustear*>& gs = grupos[pessoa];
        const TMesFuncionario* mes = mesDe.value(pessoa, nullptr);
        // Without a month row or month hours there is nothing to divide by. The groups are handed
        // back as not valued and the employee stays out of custeados, so Fechar sends CUSTEAR as 0
        // for them.
        if (!mes || !(mes->numeroHoras > 0)) {
            for (const THorasPorCustear* g : gs) r.naoValoradas.append(*g);
            continue;
        }
        long double total = 0;
        for (const THorasPorCustear* g : gs) total += g->horas;
        // Added before the test on the total: hours that sum to zero or less give no cost, and
        // would break the division below, yet the employee still counts as costed.
        r.custeados.append(pessoa);
        if (total <= 0) continue;
        // Only the hours still to be costed take their share of the pay: with 100000 cents for 160
        // hours, 40 hours get 25000. The product is taken before the division, in long double, and
        // rounded once.
        const qint64 parte = std::llround(static_cast<long double>(mes->aReceberCents) * total /
                                          static_cast<long double>(mes->numeroHoras));
        // Each group its share by hours; the cents rounding left over go to the largest.
        qint64 repartido = 0;
        // An index of -1 makes the first group the largest so far. On equal hours the lower works
        // id wins, so the choice does not depend on the order of the groups.
        int maior = -1;
        QVector<qint64> quotas(gs.size());
        for (int i = 0; i < gs.size(); ++i) {
            quotas[i] = std::llround(static_cast<long double>(parte) * gs[i]->horas / total);
            repartido += quotas[i];
            if (maior < 0 || gs[i]->horas > gs[maior]->horas ||
                (gs[i]->horas == gs[maior]->horas && gs[i]->obraId < gs[maior]->obraId))
                maior = i;
        }
        // The difference may go either way. Over three equal groups, 100 cents give 33 each and
        // the one left over is added; 200 cents give 67 each, 201 in all, and one is taken off.
        quotas[maior] += parte - repartido;
        for (int i = 0; i < gs.size(); ++i)
            partes.append({.patronoId = gs[i]->patronoId,
                           .obraId = gs[i]->obraId,
                           .cents = quotas[i],
                           .horas = gs[i]->horas});
    }
    // Brings equal keys together, since the loop below compares each part only with the last cost
    // written.
    std::sort(partes.begin(), partes.end(), AntesDe);
    for (const TCustoObra& p : std::as_const(partes)) {
        if (!r.custos.isEmpty() && !AntesDe(r.custos.last(), p) && !AntesDe(p, r.custos.last())) {
            r.custos.last().cents += p.cents;
            r.custos.last().horas += p.horas;
        } else
            r.custos.append(p);
    }
    return r;
}

// Runs the procedure for the whole month, with no list of employees, in a transaction of its own.
// Fechar does not call it, so a caller who wants fresh figures must run it beforehand.
void ActualizarMesVencimentos(db::Database& base, int ano, int mes) {
    db::runWithRetry(base, [&](db::Transaction& tr) {
        db::StoredProc sp(tr, QStringLiteral("PESSOAL_INFO_ACTUALIZAR_ABERTOS"));
        sp.setParam(QStringLiteral("ANO"), ano);
        sp.setParam(QStringLiteral("MES"), mes);
        sp.execute();
    });
}

// ---- settings

void TFechoMesOpcoes::Ler(const TMyIniFile& ini) {
    const QString s = QString::fromLatin1(kSeccao);
    banco = ini.ReadBool(s, QStringLiteral("CBCheckBox"), true);
    contaPk = ini.ReadString(s, QStringLiteral("ContaBancariaLookupCombo"));
    rubricaBancoTexto = ini.ReadString(s, QStringLiteral("BankRubricaPopupEdit"));
    const QString rb = ini.ReadString(s, QStringLiteral("_BankRubrica"));
    // An empty text becomes a null QVariant, so the movement gets no rubric instead of an empty
    // one; Escrever turns the null back into empty text.
    rubricaBanco = rb.isEmpty() ? QVariant() : QVariant(rb);
    descricaoBanco = ini.ReadString(s, QStringLiteral("DescricaoTextEdit"));
    umSoMovimento = ini.ReadBool(s, QStringLiteral("olLancar1RB"), false);
    // The two choices are one: the individual one wins only when the single is not set.
    if (!umSoMovimento) umSoMovimento = !ini.ReadBool(s, QStringLiteral("olLancarNRB"), true);
    numDoc = ini.ReadString(s, QStringLiteral("NumDocTextEdit"));
    numDocInicial = ini.ReadInteger(s, QStringLiteral("NumDocSpinEdit"), 0);
    // Anything but 1 is taken as 0, so the field holds one of two values; 1 puts the name in the
    // movement's note, 0 in its description.
    nomePessoal = ini.ReadInteger(s, QStringLiteral("NomePessoalRG"), 0) == 1 ? 1 : 0;
    obras = ini.ReadBool(s, QStringLiteral("COCheckBox"), true);
    rubricaObraTexto = ini.ReadString(s, QStringLiteral("ObrasRubricaPopupEdit"));
    const QString ro = ini.ReadString(s, QStringLiteral("_ObraRubrica"));
    rubricaObra = ro.isEmpty() ? QVariant() : QVariant(ro);
    descricaoObra = ini.ReadString(s, QStringLiteral("Descricao2TextEdit"));
    numDocObra = ini.ReadString(s, QStringLiteral("NumDoc2TextEdit"));
    tipoDoc = ini.ReadString(s, QStringLiteral("TipoDocLookupCombo"));
    // A note of several lines is kept on one line: a backslash and "n" is a break, two
    // backslashes one.
    const QString nota = ini.ReadString(s, QStringLiteral("NotaMemo"));
    observacao.clear();
    for (int i = 0; i < nota.size(); ++i) {
        // A backslash takes the next character with it: "n" gives a break, another one stands for
        // itself. A lone backslash at the very end has nothing after it and is kept as it is.
        if (nota[i] == QLatin1Char('\\') && i + 1 < nota.size()) {
            const QChar c = nota[++i];
            observacao += c == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : c;
        } else {
            observacao += nota[i];
        }
    }
    // The dates are not kept in the settings: each reading sets both to today, replacing what the
    // object held.
    dataBanco = dataObra = QDate::currentDate();
}

void TFechoMesOpcoes::Escrever(TMyIniFile& ini) const {
    const QString s = QString::fromLatin1(kSeccao);
    ini.WriteBool(s, QStringLiteral("CBCheckBox"), banco);
    ini.WriteString(s, QStringLiteral("ContaBancariaLookupCombo"), contaPk);
    ini.WriteString(s, QStringLiteral("BankRubricaPopupEdit"), rubricaBancoTexto);
    ini.WriteString(s, QStringLiteral("_BankRubrica"), rubricaBanco.toString());
    ini.WriteString(s, QStringLiteral("DescricaoTextEdit"), descricaoBanco);
    ini.WriteBool(s, QStringLiteral("olLancar1RB"), umSoMovimento);
    // Written as the opposite of olLancar1RB, so that Ler gets the same choice back from the pair.
    ini.WriteBool(s, QStringLiteral("olLancarNRB"), !umSoMovimento);
    ini.WriteString(s, QStringLiteral("NumDocTextEdit"), numDoc);
    ini.WriteInteger(s, QStringLiteral("NumDocSpinEdit"), numDocInicial);
    ini.WriteInteger(s, QStringLiteral("NomePessoalRG"), nomePessoal);
    ini.WriteBool(s, QStringLiteral("COCheckBox"), obras);
    ini.WriteString(s, QStringLiteral("ObrasRubricaPopupEdit"), rubricaObraTexto);
    ini.WriteString(s, QStringLiteral("_ObraRubrica"), rubricaObra.toString());
    ini.WriteString(s, QStringLiteral("Descricao2TextEdit"), descricaoObra);
    ini.WriteString(s, QStringLiteral("NumDoc2TextEdit"), numDocObra);
    ini.WriteString(s, QStringLiteral("TipoDocLookupCombo"), tipoDoc);
    QString nota = observacao;
    // Backslashes are doubled before the breaks are coded; in the reverse order the backslash of
    // each coded break would be doubled too, and Ler would read it back as text. Windows line ends
    // come back as a plain "\n".
    nota.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.WriteString(s, QStringLiteral("NotaMemo"), nota.replace(QStringLiteral("\n"), QStringLiteral("\\n")));
}

// ---- the closing

TFechoMesVencimentos::TFechoMesVencimentos(TMyDM& dm, db::Database* ligacao)
    : m_dm(dm), m_db(ligacao ? *ligacao : dm.WorkDatabase()) {}

// Looks only at the outputs that are switched on and returns empty text when nothing is lacking.
// That the account exists is checked later, by Fechar.
QString TFechoMesVencimentos::Validar(const TFechoMesOpcoes& o) {
    if (o.banco) {
        if (o.contaPk.trimmed().isEmpty()) return QString::fromUtf8("Deve indicar uma conta bancária!");
        if (!o.dataBanco.isValid()) return QStringLiteral("Deve indicar uma data!");
    }
    if (o.obras && !o.dataObra.isValid()) return QStringLiteral("Deve indicar uma data!");
    return {};
}

// Describes the hours the last Fechar could not value, using the names it loaded, so it is to be
// called after it; the text is empty when there are none.
QString TFechoMesVencimentos::TextoNaoValoradas() const {
    if (m_naoValoradas.isEmpty()) return {};
    QStringList linhas{QString::fromUtf8(
        "As horas seguintes não foram lançadas nas obras (o funcionário não tem horas do mês a valorizar):")};
    for (const THorasPorCustear& h : m_naoValoradas)
        linhas << QString::fromUtf8("%1 (%2) - obra %3: %4 h")
                      .arg(m_nomes.value(h.pessoalId), QString::number(h.pessoalId), QString::number(h.obraId),
                           QString::number(h.horas, 'f', 2));
    return linhas.join(QLatin1Char('\n'));
}

TFechoMesVencimentos::Resultado TFechoMesVencimentos::Fechar(int ano, int mes,
                                                              const QVector<TFuncionarioFecho>& lista,
                                                              const TFechoMesOpcoes& o, QString* mensagem) {
    // The object may be used for several closings, so what the last one left is dropped before any
    // of the early returns.
    m_movsBanco = m_movsObra = 0;
    m_naoValoradas.clear();
    m_nomes.clear();
    auto diz = [&](const QString& t) {
        if (mensagem) *mensagem = t;
    };
    // Empties the caller's text, so that after Fechado it does not show an older message.
    diz({});
    // With neither output chosen it returns Fechado before touching the database: no movement is
    // written and no row is marked.
    if (!o.banco && !o.obras) return Resultado::Fechado;
    if (const QString falta = Validar(o); !falta.isEmpty()) {
        diz(falta);
        return Resultado::Recusado;
    }
    if (lista.isEmpty()) {
        diz(kNadaAFechar);
        return Resultado::NadaAFechar;
    }
    // Year and month as one number, 202403 for March 2024, which ties both the bank and the works
    // movements to the month closed.
    const QVariant ref2Id = ano * 100 + mes;
    const QString moedaBase = m_dm.cfgMOEDA_ID.isEmpty() ? QStringLiteral("EUR") : m_dm.cfgMOEDA_ID;

    // The account's currency and its rate on the movement date, read before the unit:
    // the rates live in the general database.
    QString moedaConta = moedaBase;
    // Stays 1 when the account is in the base currency, so the debit below equals the amount paid.
    double cambio = 1;
    if (o.banco) {
        db::Transaction tr(m_db, db::TransactionOptions::reading());
        db::Query q(tr, WorksSql("FechoMes.Conta"));
        q.setParam(QStringLiteral("PK"), o.contaPk);
        q.execute();
        if (!q.next()) {
            diz(QString::fromUtf8("Deve indicar uma conta bancária!"));
            return Resultado::Recusado;
        }
        // An account without a currency is taken to be in the base one.
        if (!q.value(2).toString().trimmed().isEmpty()) moedaConta = q.value(2).toString().trimmed();
        q.close();
        tr.commit();
        if (moedaConta.compare(moedaBase, Qt::CaseInsensitive) != 0) {
            const std::optional<double> c = m_dm.GetCambio(moedaConta, o.dataBanco);
            // A rate that is missing, zero or negative refuses the closing here, before anything
            // is written; a zero would turn every debit into nothing.
            if (!c || *c <= 0) {
                diz(kSemCambio);
                return Resultado::Recusado;
            }
            cambio = *c;
        }
    }

    // The unit's function cannot return a Resultado, so it leaves its outcome in these two and
    // they are read after it ends.
    bool nada = false;
    QString recusa;
    // The hook is optional and runs inside the transaction, before each stage and once more at the
    // end of the work.
    auto fase = [&](const char* nome) {
        if (antesDaFase) antesDaFase(QString::fromLatin1(nome));
    };
    try {
        db::runWithRetry(m_db, [&](db::Transaction& tr) {
            // The function may run again after a conflict. Without this reset the counts would
            // include the movements of the attempt undone, and an old refusal would outlive its
            // cause.
            m_movsBanco = m_movsObra = 0;
            m_naoValoradas.clear();
            nada = false;
            recusa.clear();
            // 1. The list, then its month rows locked.
            {
                // The locking query below is given only the year and the month, so the list has to
                // be in place before it runs.
                db::Query q(tr, WorksSql("FechoMes.Listar"));
                for (const TFuncionarioFecho& f : lista) {
                    q.setParam(QStringLiteral("PESSOAL_ID"), f.pessoalId);
                    q.execute();
                }
            }
            QVector<TMesFuncionario> meses;
            {
                db::Query q(tr, WorksSql("FechoMes.Bloquear"));
                q.setParam(QStringLiteral("ANO"), ano);
                q.setParam(QStringLiteral("MES"), mes);
                q.execute();
                // Columns are read by position, so this order must follow the select's. The amount
                // turns into cents here and later sums are exact.
                while (q.next())
                    meses.append({.pessoalId = q.value(0).toLongLong(),
                                  .aReceberCents = ParaCentimos(q.value(1).toDouble()),
                                  .numeroHoras = q.value(2).toDouble(),
                                  .fechado = q.value(3).toInt() == 1,
                                  .valorHora = q.value(4).toDouble()});
            }
            {
                db::Query q(tr, WorksSql("FechoMes.Nomes"));
                q.execute();
                while (q.next()) m_nomes.insert(q.value(0).toLongLong(), q.value(1).toString());
            }
            // Hours without an hourly value would be paid and costed at nothing.
            QStringList semValor;
            // Rows already closed are passed over, as they will not be paid again. A single
            // employee without an hourly value refuses the whole closing, and the names are
            // gathered first so that the user sees them all at once.
            for (const TMesFuncionario& m : std::as_const(meses))
                if (!m.fechado && m.numeroHoras > 0 && !(m.valorHora > 0))
                    semValor << QStringLiteral("%1 (%2)").arg(m_nomes.value(m.pessoalId),
                                                              QString::number(m.pessoalId));
            if (!semValor.isEmpty()) {
                recusa = kSemValorHora + QLatin1Char('\n') + semValor.join(QLatin1Char('\n'));
                return;
            }
            // Points into meses, which must stay unchanged from here on.
            QHash<qint64, const TMesFuncionario*> mesDe;
            for (const TMesFuncionario& m : std::as_const(meses)) mesDe.insert(m.pessoalId, &m);

            // 2. What is left: the bank pays those not closed, the works cost the hours not costed.
            QVector<THorasPorCustear> horas;
            // With the works switched off horas stays empty, so the sharing yields no costs and
            // nobody is flagged for costing.
            if (o.obras) {
                db::Query q(tr, WorksSql("FechoMes.HorasPorCustear"));
                q.setParam(QStringLiteral("ANO"), ano);
                q.setParam(QStringLiteral("MES"), mes);
                q.execute();
                while (q.next())
                    horas.append({.pessoalId = q.value(0).toLongLong(),
                                  .patronoId = q.value(1),
                                  .obraId = q.value(2).toLongLong(),
                                  .horas = q.value(3).toDouble()});
            }
            const TRepartoCustos reparto = RepartirCustos(meses, horas);
            m_naoValoradas = reparto.naoValoradas;
            // Paying and costing are settled apart: an employee paid in an earlier closing is not
            // paid again but may still have hours to cost.
            QSet<qint64> pagar;
            if (o.banco)
                for (const TMesFuncionario& m : std::as_const(meses))
                    if (!m.fechado) pagar.insert(m.pessoalId);
            const QSet<qint64> custear(reparto.custeados.cbegin(), reparto.custeados.cend());
            // Ends before any flag or movement is written; the hours not valued are already
            // stored, so TextoNaoValoradas can still explain the result.
            if (pagar.isEmpty() && custear.isEmpty()) {
                nada = true;
                return;
            }
            {
                db::Query q(tr, WorksSql("FechoMes.Marcar"));
                // Each locked row gets both flags, zeros included, because the closing statements
                // of step 5 receive no employee and depend on what is set here.
                for (const TMesFuncionario& m : std::as_const(meses)) {
                    q.setParam(QStringLiteral("PESSOAL_ID"), m.pessoalId);
                    q.setParam(QStringLiteral("PAGAR"), pagar.contains(m.pessoalId) ? 1 : 0);
                    q.setParam(QStringLiteral("CUSTEAR"), custear.contains(m.pessoalId) ? 1 : 0);
                    q.execute();
                }
            }

            // 3. The bank movements.
            if (o.banco) {
                fase("banco");
                // The account's balances once, after all its movements, not once each.
                db::Query adiar(tr, WorksSql("FechoMes.AdiarSaldos"));
                // Set to 1 before the first movement and back to null after the last, ahead of the
                // balances query. Fetching the row is part of the switch, not a leftover.
                adiar.setParam(QStringLiteral("VALOR"), QStringLiteral("1"));
                adiar.execute();
                adiar.next();
                adiar.close();
                db::Query q(tr, WorksSql("FechoMes.MovimentoBanco"));
                // The amount arrives in base cents and is multiplied by the rate: 100000 cents at
                // 1.1 make a debit of 1100.00.
                auto movimento = [&](const QString& documento, const QString& descricao, const QString& obs,
                                     qint64 cents) {
                    // Nothing to pay makes no movement and is not counted, but the employee keeps
                    // the PAGAR flag and is marked with the others.
                    if (cents <= 0) return;
                    q.setParam(QStringLiteral("CONTA_PK"), o.contaPk);
                    q.setParam(QStringLiteral("DATA"), o.dataBanco);
                    // Texts are cut to a fixed length before they are sent; here the end of a long
                    // document number is lost.
                    q.setParam(QStringLiteral("DOCUMENTO"), documento.left(15));
                    q.setParam(QStringLiteral("DESCRICAO"), descricao.left(250));
                    q.setParam(QStringLiteral("RUBRICA_ID"), o.rubricaBanco);
                    // In the account's currency; its base amount (by trigger) is what was paid.
                    q.setParam(QStringLiteral("DEBITO"),
                               double(ParaCentimos(double(cents) / 100.0 * cambio)) / 100.0);
                    q.setParam(QStringLiteral("MOEDA"), moedaConta);
                    q.setParam(QStringLiteral("CAMBIO"), cambio);
                    q.setParam(QStringLiteral("OBS"), obs.isEmpty() ? QVariant() : QVariant(obs));
                    q.setParam(QStringLiteral("REF2ID"), ref2Id);
                    q.execute();
                    ++m_movsBanco;
                };
                if (o.umSoMovimento) {
                    qint64 total = 0;
                    // pagar holds only ids taken from meses, so the lookup in mesDe always finds a
                    // row.
                    for (const TFuncionarioFecho& f : lista)
                        if (pagar.contains(f.pessoalId)) total += mesDe.value(f.pessoalId)->aReceberCents;
                    movimento(o.numDoc, o.descricaoBanco, {}, total);
                } else {
                    // Every listed employee takes a number, also one with nothing to pay.
                    qint64 n = o.numDocInicial;
                    for (const TFuncionarioFecho& f : lista) {
                        // Starting at 10 with three employees, the second already closed, the
                        // movements are numbered 10 and 12.
                        const qint64 numero = n++;
                        if (!pagar.contains(f.pessoalId)) continue;
                        // The name read in this transaction comes first; the one in the caller's
                        // list serves only when it is not found.
                        const QString nome = m_nomes.value(f.pessoalId, f.nome);
                        const bool naNota = o.nomePessoal == 1;
                        movimento(QString::number(numero), naNota ? o.descricaoBanco : nome,
                                  naNota ? nome : QString(), mesDe.value(f.pessoalId)->aReceberCents);
                    }
                }
                adiar.setParam(QStringLiteral("VALOR"), QVariant());
                adiar.execute();
                adiar.next();
                adiar.close();
                // Without a movement the balances have not changed, so they are not worked out
                // again.
                if (m_movsBanco > 0) {
                    db::Query saldos(tr, WorksSql("FechoMes.Saldos"));
                    saldos.setParam(QStringLiteral("CONTA_PK"), o.contaPk);
                    saldos.setParam(QStringLiteral("DATA_DOC"), o.dataBanco);
                    saldos.execute();
                }
            }

            // 4. The works costs, in the base currency.
            if (o.obras) {
                fase("obras");
                db::Query q(tr, WorksSql("FechoMes.MovimentoObra"));
                db::Query linha(tr, WorksSql("FechoMes.LinhaObra"));
                for (const TCustoObra& c : reparto.custos) {
                    // A works whose share rounds to nothing gets no movement, although its hours
                    // count as costed.
                    if (c.cents <= 0) continue;
                    q.setParam(QStringLiteral("OBRA_ID"), c.obraId);
                    q.setParam(QStringLiteral("ENTIDADE_ID"), c.patronoId);
                    q.setParam(QStringLiteral("DATA"), o.dataObra);
                    q.setParam(QStringLiteral("DOCUMENTO"), o.numDocObra.left(20));
                    q.setParam(QStringLiteral("DESCRICAO"), o.descricaoObra.left(100));
                    q.setParam(QStringLiteral("TIPO_DOC"), o.tipoDoc.isEmpty() ? QVariant() : QVariant(o.tipoDoc));
                    q.setParam(QStringLiteral("RUBRICA_ID"), o.rubricaObra);
                    // Passing through the two-decimal text gives the double nearest to the amount
                    // in cents.
                    q.setParam(QStringLiteral("VALOR"), Centimos(c.cents).toDouble());
                    q.setParam(QStringLiteral("MOEDA_ID"), moedaBase);
                    q.setParam(QStringLiteral("REF2ID"), ref2Id);
                    q.setParam(QStringLiteral("OBS"), o.observacao.isEmpty() ? QVariant() : QVariant(o.observacao));
                    q.execute();
                    // The cost is labour: its line says so to the works' cost heads.
                    const qint64 movimento = q.value(0).toLongLong();
                    q.close();
                    linha.setParam(QStringLiteral("PARENT_ID"), movimento);
                    linha.setParam(QStringLiteral("HORAS"), c.horas);
                    // The price is derived from the cost and left unrounded: 25000 cents over 40
                    // hours give 6.25. The total is sent by itself, so it does not depend on hours
                    // times price; without hours the price is 0.
                    linha.setParam(QStringLiteral("PRECO"),
                                   c.horas > 0 ? Centimos(c.cents).toDouble() / c.horas : 0.0);
                    linha.setParam(QStringLiteral("TOTAL"), Centimos(c.cents).toDouble());
                    linha.setParam(QStringLiteral("DESIGNACAO"), o.descricaoObra.left(255));
                    linha.execute();
                    ++m_movsObra;
                }
            }

            // 5. The marks, on exactly what was paid and costed.
            fase("marcas");
            // The setting is switched on only around the two marking statements and cleared
            // straight after them, in the same transaction.
            db::Query contexto(tr, WorksSql("FechoMes.Contexto"));
            // A select's function runs as its row is fetched.
            contexto.setParam(QStringLiteral("VALOR"), QStringLiteral("1"));
            contexto.execute();
            contexto.next();
            contexto.close();
            // Neither statement is told which employees to mark; the flags set by FechoMes.Marcar
            // before the movements make that choice.
            for (const char* nome : {"FechoMes.MarcarHoras", "FechoMes.Fechar"}) {
                db::Query q(tr, WorksSql(nome));
                q.setParam(QStringLiteral("ANO"), ano);
                q.setParam(QStringLiteral("MES"), mes);
                q.execute();
            }
            contexto.setParam(QStringLiteral("VALOR"), QVariant());
            contexto.execute();
            contexto.next();
            contexto.close();
            fase("fim");
        });
    } catch (const db::DbError& e) {
        // The movements counted went back with the transaction, so the counts must not report
        // them.
        m_movsBanco = m_movsObra = 0;
        // A conflict with another user's change is an expected outcome: its message is shown and
        // it is not recorded. Other database errors are recorded and the user sees only the
        // general text.
        if (e.kind() == db::ErrorKind::UpdateConflict)
            diz(kErro + QLatin1Char('\n') + e.message());
        else {
            m_dm.RecordFIBError(e);
            diz(kErro);
        }
        return Resultado::Erro;
    } catch (const std::exception&) {
        // Exceptions that are not database errors, such as one thrown by the hook, end here and
        // are not recorded.
        m_movsBanco = m_movsObra = 0;
        diz(kErro);
        return Resultado::Erro;
    }
    // A refusal or an empty closing leaves the unit by a plain return, not an exception, so both
    // have to be told apart from success here.
    if (!recusa.isEmpty()) {
        diz(recusa);
        return Resultado::Recusado;
    }
    if (nada) {
        diz(kNadaAFechar);
        return Resultado::NadaAFechar;
    }
    return Resultado::Fechado;
}

} // namespace kv
