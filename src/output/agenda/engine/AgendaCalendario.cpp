/*
 * Date arithmetic for the calendar: the holidays of a year, side-by-side lanes for overlapping
 * items, the cutting of an event into days, and the choice of reminders that are due. The
 * functions keep no state between calls, and only the holiday list builds on another of them, the
 * Easter date. An end that lies before its start is raised to the start or just after it.
 */
#include "output/agenda/engine/AgendaCalendario.h"

#include <algorithm>
#include <numeric>

namespace kv::agenda {

QDate DomingoDePascoa(int ano) {
    // The Gregorian computus (anonymous algorithm).
    const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2024, h is 4, l is 5 and m is 0, so the sum is 4 + 5 + 114 = 123: 123 / 31 gives month 3
    // and 123 % 31 + 1 gives day 31, Easter on 31 March.
    const int mes = (h + l - 7 * m + 114) / 31;
    const int dia = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(ano, mes, dia);
}

QVector<TFeriado> FeriadosNacionais(int ano) {
    QVector<TFeriado> out;
    const QDate pascoa = DomingoDePascoa(ano);
    auto fixo = [&](int mes, int dia, const char* nome) {
        out.append({QDate(ano, mes, dia), QString::fromUtf8(nome)});
    };
    fixo(1, 1, "Ano Novo");
    out.append({pascoa.addDays(-2), QStringLiteral("Sexta-feira Santa")});
    out.append({pascoa, QStringLiteral("Páscoa")});
    fixo(4, 25, "Dia da Liberdade");
    fixo(5, 1, "Dia do Trabalhador");
    fixo(6, 10, "Dia de Portugal, de Camões e das Comunidades Portuguesas");
    fixo(8, 15, "Assunção de Nossa Senhora");
    fixo(12, 8, "Imaculada Conceição");
    fixo(12, 25, "Natal");
    // Four holidays were suspended from 2013 to 2015.
    if (ano < 2013 || ano > 2015) {
        out.append({pascoa.addDays(60), QStringLiteral("Corpo de Deus")});
        fixo(10, 5, "Implantação da República");
        fixo(11, 1, "Dia de Todos os Santos");
        fixo(12, 1, "Restauração da Independência");
    }
    // Needed because the dates were appended out of order: Corpo de Deus, 30 May in 2024, comes
    // after Natal. Two holidays on one date both stay, in no fixed order.
    std::sort(out.begin(), out.end(), [](const TFeriado& a, const TFeriado& b) { return a.data < b.data; });
    return out;
}

QVector<TFaixa> DistribuirFaixas(const QVector<TIntervalo>& itens) {
    const int n = static_cast<int>(itens.size());
    QVector<TFaixa> out(n);
    QVector<int> ordem(n);
    std::iota(ordem.begin(), ordem.end(), 0);
    // An item with no length takes up one unit, so that it still holds a lane against others
    // starting with it.
    auto fimDe = [&](int i) { return std::max(itens[i].fim, itens[i].inicio + 1); };
    std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        if (itens[a].inicio != itens[b].inicio) return itens[a].inicio < itens[b].inicio;
        return fimDe(a) > fimDe(b);
    });
    QVector<qint64> fimDaFaixa; // per lane, where its last item ends
    QVector<int> grupo;         // items of the current group of overlapping items
    qint64 fimDoGrupo = 0;
    auto fecharGrupo = [&] {
        for (int i : grupo) out[i].faixas = static_cast<int>(fimDaFaixa.size());
        grupo.clear();
        fimDaFaixa.clear();
    };
    for (int i : ordem) {
        // Take items 0-10, 0-5, 5-8 and 10-12. The first gets lane 0, the second lane 1, and the
        // third reuses lane 1, free from 5. The fourth starts where the group ends, so the group
        // closes with 2 lanes for its three items and the fourth stands alone with 1.
        if (!grupo.isEmpty() && itens[i].inicio >= fimDoGrupo) fecharGrupo();
        int faixa = 0;
        while (faixa < fimDaFaixa.size() && fimDaFaixa[faixa] > itens[i].inicio) ++faixa;
        if (faixa == fimDaFaixa.size())
            fimDaFaixa.append(fimDe(i));
        else
            fimDaFaixa[faixa] = fimDe(i);
        out[i].faixa = faixa;
        fimDoGrupo = grupo.isEmpty() ? fimDe(i) : std::max(fimDoGrupo, fimDe(i));
        grupo.append(i);
    }
    // The last group has no later item to close it; without this call its items would get no lane
    // count.
    fecharGrupo();
    return out;
}

QVector<TPedacoDia> PedacosPorDia(const QDateTime& inicio, const QDateTime& fim, const QTimeZone& zona) {
    QVector<TPedacoDia> out;
    const QDateTime a = inicio.toTimeZone(zona);
    const QDateTime b = std::max(fim, inicio).toTimeZone(zona);
    // A long event is cut at a year of days: no view shows more.
    const QDate ultimo = std::min(b.date(), a.date().addDays(366));
    for (QDate d = a.date(); d <= ultimo; d = d.addDays(1)) {
        TPedacoDia p;
        p.dia = d;
        p.de = d == a.date() ? a.time() : QTime(0, 0);
        if (d == b.date()) {
            p.ate = b.time();
        } else {
            // A time of 00:00 could mean either end of the day, so the flag marks it as the end of
            // this one.
            p.ate = QTime(0, 0);
            p.fimDoDia = true;
        }
        // An event ending at midnight does not touch the next day.
        if (d != a.date() && !p.fimDoDia && p.ate == QTime(0, 0)) break;
        out.append(p);
    }
    return out;
}

QVector<TOcorrencia> LembretesDevidos(const QVector<TOcorrencia>& ocorrencias, int userId,
                                      const QDateTime& agora) {
    QVector<TOcorrencia> out;
    for (const TOcorrencia& o : ocorrencias) {
        const TEvento& e = o.evento;
        if (e.lembreteMinutos < 0) continue;
        // Alerts only for an event shared with the user; the others' are not the user's to see.
        if (!e.utilizadoresEfectivos().contains(userId)) continue;
        const QDateTime fim = std::max(e.fim, e.inicio);
        // With 15 minutes and a start at 10:00 the alert is due from 9:45 until the event ends,
        // both included; 0 minutes means at the start.
        QDateTime alerta = e.inicio.addSecs(-60LL * e.lembreteMinutos);
        // A reminder put off: its next alert; one put past the end was dismissed.
        if (e.lembreteData.isValid() && e.lembreteData > alerta) alerta = e.lembreteData;
        if (alerta <= agora && agora <= fim) out.append(o);
    }
    return out;
}

} // namespace kv::agenda
