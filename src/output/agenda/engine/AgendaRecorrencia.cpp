/*
 * Turns stored events into dated occurrences. LerRegra splits the rule text, ValidarRegra checks
 * it, and Percorrer walks it for the range, end, start and number lookups, each of which passes
 * its own callback. The walk runs in wall time: the first start is moved into the zone, libical
 * steps from there without a zone, and the callbacks put the zone back to get UTC. Numbers count
 * the steps of that walk, excluded dates included, and Expandir relies on them to match changed
 * and cancelled children to their places in the series.
 */
#include "output/agenda/engine/AgendaRecorrencia.h"

#include <libical/ical.h>

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <vector>
#include <mutex>

namespace kv::agenda {

namespace {

// Steps of one rule walked at most, before or inside a range: a rule that starts long ago
// must not hold the window.
constexpr int kMaxPassos = 1000000;

// Wall times are held as Qt::UTC values so that they compare digit by digit, with no offset
// applied. A date alone, such as "20240108", becomes midnight of that day; otherwise the first 15
// characters are read and what follows the seconds is dropped. Unreadable text gives an invalid
// value, which LerRegra leaves out.
QDateTime LerDataLocal(const QString& s) {
    const QString t = s.trimmed();
    if (t.size() == 8) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QDateTime(d, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    const QDateTime dt = QDateTime::fromString(t.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC) : QDateTime();
}

// No zone is set, so libical steps by the calendar alone and 10:00 stays 10:00 on both sides of a
// change of hour.
icaltimetype Floating(const QDateTime& local) {
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    t.is_date = 0;
    return t;
}

QDateTime ParedeIcal(const icaltimetype& t) {
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
}

// Frees the iterator on every way out of Percorrer, including when the callback stops early. It
// must not be copied, since both copies would free the same pointer.
struct Iterador {
    icalrecur_iterator* it = nullptr;
    ~Iterador() {
        if (it) icalrecur_iterator_free(it);
    }
};

// Walks the rule from the pattern's first start, calling f(number, local wall time) until
// f answers false; false when the rule cannot be read.
template <typename F> bool Percorrer(const TEvento& padrao, const QTimeZone& zona, QString* erro, F&& f) {
    PrepararLibical();
    const TRegra regra = LerRegra(padrao.recorrenciaInfo);
    // The rule is walked from the first start as the zone's clocks show it. The stored instant
    // could fall on another day: 23:30 UTC on Monday is already Tuesday one hour to the east, and
    // that would shift weekly and monthly rules.
    const QDateTime primeiro = padrao.inicio.toTimeZone(zona);
    if (regra.rrule.isEmpty()) {
        // No rule: the pattern is its one occurrence.
        f(0, QDateTime(primeiro.date(), primeiro.time(), Qt::UTC));
        return true;
    }
    const QString motivo = ValidarRegra(regra.rrule);
    if (!motivo.isEmpty()) {
        if (erro) *erro = motivo;
        return false;
    }
    const QByteArray texto = regra.rrule.toLatin1();
    const icalrecurrencetype r = icalrecurrencetype_from_string(texto.constData());
    Iterador iter;
    iter.it = icalrecur_iterator_new(r, Floating(primeiro));
    // A rule that parses can still be refused here together with this start, so the null check is
    // needed even after ValidarRegra.
    if (!iter.it) {
        if (erro) *erro = QStringLiteral("Regra de repetição inválida: %1").arg(regra.rrule);
        return false;
    }
    for (int n = 0; n < kMaxPassos; ++n) {
        const icaltimetype t = icalrecur_iterator_next(iter.it);
        // A null time is how libical says that the rule has run out, through its COUNT or UNTIL.
        if (icaltime_is_null_time(t)) return true;
        if (!f(n, ParedeIcal(t))) return true;
    }
    // Hitting the step limit is not a failure: the answer is still true, and the word "truncada"
    // in erro is the marker that InicioOcorrencias and FimDaRecorrencia compare against. Changing
    // the word here means changing it there too.
    if (erro) *erro = QStringLiteral("truncada");
    return true;
}

} // namespace

void PrepararLibical() {
    static std::once_flag uma;
    std::call_once(uma, [] { icalerror_set_errors_are_fatal(0); });
}

// Takes the stored lines in any order. For "RRULE:FREQ=WEEKLY;COUNT=3" followed by
// "EXDATE:20240108T100000", rrule becomes "FREQ=WEEKLY;COUNT=3" and excluidas holds 8 January at
// 10:00. Several EXDATE lines add up, while a later rule replaces an earlier one.
TRegra LerRegra(const QString& info) {
    TRegra out;
    const QStringList linhas = info.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (QString l : linhas) {
        l = l.trimmed();
        if (l.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive)) {
            out.rrule = l.mid(6).trimmed();
        } else if (l.startsWith(QLatin1String("EXDATE"), Qt::CaseInsensitive)) {
            // Parameters may stand between EXDATE and the colon; they are skipped and the values
            // alone are read.
            const qsizetype c = l.indexOf(QLatin1Char(':'));
            if (c < 0) continue;
            for (const QString& v : l.mid(c + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QDateTime dt = LerDataLocal(v);
                if (dt.isValid()) out.excluidas << dt;
            }
        } else if (l.contains(QLatin1String("FREQ="), Qt::CaseInsensitive)) {
            // A rule stored without its "RRULE:" prefix is taken as it stands.
            out.rrule = l;
        }
    }
    return out;
}

QString EscreverRegra(const TRegra& regra) {
    QStringList linhas;
    if (!regra.rrule.isEmpty()) linhas << QStringLiteral("RRULE:") + regra.rrule;
    if (!regra.excluidas.isEmpty()) {
        QStringList v;
        for (const QDateTime& d : regra.excluidas) v << d.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        linhas << QStringLiteral("EXDATE:") + v.join(QLatin1Char(','));
    }
    return linhas.join(QLatin1Char('\n'));
}

QString ValidarRegra(const QString& rrule) {
    PrepararLibical();
    const QByteArray texto = rrule.toLatin1();
    // icalerrno keeps the error of an earlier call, so without clearing it first a good rule could
    // be refused for an old failure.
    icalerror_clear_errno();
    const icalrecurrencetype r = icalrecurrencetype_from_string(texto.constData());
    if (r.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return QStringLiteral("Regra de repetição inválida: %1").arg(rrule);
    }
    return {};
}

TExpansao InicioOcorrencias(const TEvento& padrao, const QDateTime& de, const QDateTime& ate,
                            const QTimeZone& zona) {
    TExpansao out;
    const TRegra regra = LerRegra(padrao.recorrenciaInfo);
    const qint64 duracao = std::max<qint64>(0, padrao.inicio.secsTo(padrao.fim));
    QString erro;
    const bool ok = Percorrer(padrao, zona, &erro, [&](int n, const QDateTime& parede) {
        const QDateTime inicio = QDateTime(parede.date(), parede.time(), zona).toUTC();
        // Starts come in rising order, so the first one at or past the end of the range finishes
        // the walk; this is also what stops an endless rule.
        if (inicio >= ate) return false;
        const QDateTime fim = inicio.addSecs(duracao);
        // An occurrence from 09:00 to 10:00 does not show in a range that begins at 10:00, but one
        // of zero length at 10:00 does.
        if (fim > de || (duracao == 0 && inicio >= de)) {
            // Exclusions are matched by wall time, the form in which LerRegra keeps them. The
            // number n has already moved on, so the occurrences after an excluded one keep their
            // numbers.
            if (!regra.excluidas.contains(parede)) {
                // The flag is set only when one more start would have qualified; a range with
                // exactly kMaxOcorrencias of them is complete.
                if (out.inicios.size() >= kMaxOcorrencias) {
                    out.truncada = true;
                    return false;
                }
                out.inicios.append({n, inicio});
            }
        }
        return true;
    });
    if (!ok)
        out.erro = erro;
    else if (erro == QLatin1String("truncada"))
        out.truncada = true;
    return out;
}

std::optional<QDateTime> FimDaRecorrencia(const TEvento& padrao, const QTimeZone& zona) {
    const TRegra regra = LerRegra(padrao.recorrenciaInfo);
    if (regra.rrule.isEmpty()) return padrao.fim;
    const QString r = regra.rrule.toUpper();
    // A rule with neither COUNT nor UNTIL has no end, so it is answered without walking it to the
    // step limit.
    if (!r.contains(QLatin1String("COUNT=")) && !r.contains(QLatin1String("UNTIL="))) return std::nullopt;
    const qint64 duracao = std::max<qint64>(0, padrao.inicio.secsTo(padrao.fim));
    QDateTime ultimo;
    QString erro;
    if (!Percorrer(padrao, zona, &erro, [&](int, const QDateTime& parede) {
            // Keeps the last step seen, even one that is excluded, so an EXDATE on the final date
            // does not bring the end forward.
            ultimo = parede;
            return true;
        }))
        return std::nullopt;
    if (erro == QLatin1String("truncada") || !ultimo.isValid()) return std::nullopt;
    return QDateTime(ultimo.date(), ultimo.time(), zona).toUTC().addSecs(duracao);
}

QDateTime InicioDaOcorrencia(const TEvento& padrao, int n, const QTimeZone& zona) {
    QDateTime out;
    Percorrer(padrao, zona, nullptr, [&](int i, const QDateTime& parede) {
        if (i < n) return true;
        if (i == n) out = QDateTime(parede.date(), parede.time(), zona).toUTC();
        return false;
    });
    return out;
}

// Needs the exact instant: the walk stops at the first start equal to or later than inicio, and a
// time between two occurrences gives -1.
int NumeroDaOcorrencia(const TEvento& padrao, const QDateTime& inicio, const QTimeZone& zona) {
    int out = -1;
    Percorrer(padrao, zona, nullptr, [&](int i, const QDateTime& parede) {
        const QDateTime utc = QDateTime(parede.date(), parede.time(), zona).toUTC();
        if (utc == inicio) out = i;
        return utc < inicio;
    });
    return out;
}

QVector<TOcorrencia> Expandir(const QVector<TEventoLido>& eventos, const QDateTime& de, const QDateTime& ate,
                              const QTimeZone& zona, bool* truncada) {
    QVector<TOcorrencia> out;
    if (truncada) *truncada = false;
    // The series are expanded first so the answer is allocated once: growing a list of
    // whole events copies every one of them again.
    QVector<TExpansao> expansoes(eventos.size());
    qsizetype total = 0;
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const TEvento& e = eventos[i].evento;
        if (e.tipo == TipoEvento::Padrao) {
            expansoes[i] = InicioOcorrencias(e, de, ate, zona);
            total += expansoes[i].inicios.size() + eventos[i].filhos.size();
        } else {
            ++total;
        }
    }
    out.reserve(total);
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const TEventoLido& l = eventos[i];
        const TEvento& e = l.evento;
        if (e.tipo == TipoEvento::Simples) {
            if (e.inicio < ate && (e.fim > de || e.inicio >= de)) out.append({e, 0, -1});
            continue;
        }
        if (e.tipo != TipoEvento::Padrao) continue;
        const qint64 duracao = std::max<qint64>(0, e.inicio.secsTo(e.fim));
        const TExpansao& x = expansoes[i];
        if (x.truncada && truncada) *truncada = true;
        QSet<int> tratados;
        for (const TEvento& f : l.filhos) {
            // Each child claims its number, cancelled ones too, so the loop over the rule's starts
            // skips it. A cancelled child adds nothing in its place, which is how the occurrence
            // disappears.
            tratados.insert(f.recorrenciaIndex);
            // A changed occurrence shows where it now is, which may be outside its own day.
            if (f.tipo == TipoEvento::Ocorrencia && f.inicio < ate && (f.fim > de || f.inicio >= de)) {
                TEvento o = f;
                o.utilizadores = e.utilizadores;
                o.userId = e.userId;
                out.append({o, e.id, f.recorrenciaIndex});
            }
        }
        for (const auto& [n, inicio] : x.inicios) {
            if (tratados.contains(n)) continue;
            // The copy keeps the pattern's id and tipo; only its times change. TAlteracoesAgenda
            // tells an untouched occurrence from a changed row by that tipo.
            TEvento o = e;
            o.inicio = inicio;
            o.fim = inicio.addSecs(duracao);
            out.append({o, e.id, n});
        }
    }
    // By start, equal starts kept in their order; the keys taken once (date-time comparisons are dear).
    std::vector<std::pair<qint64, qsizetype>> chaves;
    chaves.reserve(size_t(out.size()));
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QDateTime& d = out[i].evento.inicio;
        // The position as second key breaks ties, since std::sort alone does not keep equal starts
        // in order. Events with an invalid start come first.
        chaves.push_back({d.isValid() ? d.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i});
    }
    std::sort(chaves.begin(), chaves.end());
    QVector<TOcorrencia> ordenadas;
    ordenadas.reserve(out.size());
    for (const auto& c : chaves) ordenadas.append(std::move(out[c.second]));
    return ordenadas;
}

} // namespace kv::agenda
