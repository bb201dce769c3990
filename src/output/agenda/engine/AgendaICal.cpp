/*
 * Converts between iCalendar text and the agenda's events with libical. Reading checks the raw
 * text, parses it, refuses the whole calendar on a fault, and then takes the events in one pass
 * and hangs changed occurrences on their patterns in a second. Writing starts from an empty
 * calendar or from an existing one, whose entries with the same UIDs are replaced and the rest
 * kept. Event times are UTC, but a rule and its excluded dates are in the wall clock of zona, so
 * most helpers here move between the two. Failures come back as a text for the user.
 */
#include "output/agenda/engine/AgendaICal.h"

#include <libical/ical.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <cstdlib>
#include <memory>

namespace kv::agenda {

namespace {

// Freeing the root frees the whole tree. A plain icalcomponent pointer taken from it is good for
// as long as its Componente lives.
struct LibertaComponente {
    void operator()(icalcomponent* c) const {
        if (c) icalcomponent_free(c);
    }
};
using Componente = std::unique_ptr<icalcomponent, LibertaComponente>;

// libical answers null for a property that is absent; here that becomes an empty text. The result
// is a copy and outlives the tree.
QString Texto(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// The bounds, before libical builds anything.
QString Verificar(const QByteArray& t) {
    if (t.size() > kMaxBytesICal) return QStringLiteral("O ficheiro iCalendar tem mais de 16 MB.");
    // linha is the length of the logical line, joined across its continuations: 70 bytes followed
    // by a 75-byte line that starts with a blank count as 144. abertos goes up at BEGIN and down
    // at END; componentes only goes up.
    qint64 componentes = 0, abertos = 0, linha = 0;
    qsizetype pos = 0;
    while (pos < t.size()) {
        qsizetype fim = t.indexOf('\n', pos);
        if (fim < 0) fim = t.size();
        const QByteArrayView l(t.constData() + pos, fim - pos);
        pos = fim + 1;
        // A line that starts with a blank continues the one before.
        if (!l.isEmpty() && (l[0] == ' ' || l[0] == '\t'))
            linha += l.size() - 1;
        else
            linha = l.size();
        if (linha > kMaxLinhaICal) return QStringLiteral("Uma linha do ficheiro iCalendar tem mais de 1 MB.");
        if (l.size() >= 6 && qstrnicmp(l.data(), "BEGIN:", 6) == 0) {
            ++abertos;
            if (++componentes > kMaxComponentesICal)
                return QStringLiteral("O ficheiro iCalendar tem mais de %1 componentes.")
                    .arg(kMaxComponentesICal);
        } else if (l.size() >= 4 && qstrnicmp(l.data(), "END:", 4) == 0) {
            --abertos;
        }
    }
    if (componentes == 0) return QStringLiteral("O ficheiro não é um calendário iCalendar.");
    // Two BEGIN and one END leave 1, an END too many leaves -1; both are refused.
    if (abertos != 0)
        return QStringLiteral("O ficheiro iCalendar está incompleto: há componentes por fechar.");
    return {};
}

// The first fault libical noted in the tree, if any.
QString ErroDoParser(icalcomponent* c) {
    // libical does not fail on a property it cannot read: it leaves an error property in the tree.
    // The search takes the component's own first, then goes down into its children. Its depth is
    // bounded by the component limit in Verificar.
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
        return Texto(icalproperty_get_xlicerror(p));
    for (icalcomponent* f = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); f;
         f = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        const QString e = ErroDoParser(f);
        if (!e.isEmpty()) return e;
    }
    return {};
}

// A date (and time) that names a real day of the calendar.
bool DataValida(const icaltimetype& t) {
    // A plain date is judged by its day alone, since its time fields mean nothing.
    if (icaltime_is_null_time(t) || !QDate(t.year, t.month, t.day).isValid()) return false;
    return t.is_date || QTime(t.hour, t.minute, std::min(t.second, 59)).isValid();
}

// The one way into libical's parser for both reading and writing. erro must not be null. An empty
// result means refused, with the reason in *erro.
Componente Analisar(const QByteArray& texto, QString* erro) {
    PrepararLibical();
    QString motivo = Verificar(texto);
    if (!motivo.isEmpty()) {
        *erro = motivo;
        return {};
    }
    // libical's error number stays set from earlier calls; it is cleared so that the message below
    // belongs to this parse.
    icalerror_clear_errno();
    // The parser wants a text that ends in zero, which a QByteArray over raw data need not have.
    const QByteArray z = texto + '\0';
    Componente raiz(icalparser_parse_string(z.constData()));
    if (!raiz) {
        *erro = QStringLiteral("O ficheiro iCalendar não pôde ser lido: %1")
                    .arg(Texto(icalerror_strerror(icalerrno)));
        icalerror_clear_errno();
        return {};
    }
    // A lone VEVENT parses well but is not a calendar, and stops here.
    if (icalcomponent_isa(raiz.get()) != ICAL_VCALENDAR_COMPONENT) {
        *erro = QStringLiteral("O ficheiro não é um calendário iCalendar (falta VCALENDAR).");
        return {};
    }
    // One fault refuses the whole calendar. EscreverICalendar writes this tree back, so a property
    // that could not be read would otherwise be lost from the user's file.
    motivo = ErroDoParser(raiz.get());
    if (!motivo.isEmpty()) {
        *erro = QStringLiteral("O ficheiro iCalendar tem erros: %1").arg(motivo);
        return {};
    }
    for (icalcomponent* v = icalcomponent_get_first_component(raiz.get(), ICAL_VEVENT_COMPONENT); v;
         v = icalcomponent_get_next_component(raiz.get(), ICAL_VEVENT_COMPONENT)) {
        if (!icalcomponent_get_first_property(v, ICAL_DTSTART_PROPERTY)) {
            *erro = QStringLiteral("O ficheiro iCalendar tem um evento sem início (DTSTART): \"%1\".")
                        .arg(Texto(icalcomponent_get_summary(v)));
            return {};
        }
        // A date that is written but is no day ("20250230", month 13) leaves no event to show.
        const auto invalida = [v](icalproperty_kind k, icaltimetype t) {
            // Both halves are needed: a missing DTEND also gives a null time, but that is allowed,
            // and LerVevento supplies an end.
            return icalcomponent_get_first_property(v, k) && !DataValida(t);
        };
        const char* campo = invalida(ICAL_DTSTART_PROPERTY, icalcomponent_get_dtstart(v)) ? "início (DTSTART)"
                            : invalida(ICAL_DTEND_PROPERTY, icalcomponent_get_dtend(v))   ? "fim (DTEND)"
                            : invalida(ICAL_RECURRENCEID_PROPERTY, icalcomponent_get_recurrenceid(v))
                                ? "ocorrência (RECURRENCE-ID)"
                                : nullptr;
        if (campo) {
            *erro = QStringLiteral("O ficheiro iCalendar tem um evento com uma data de %1 inválida: \"%2\".")
                        .arg(QString::fromUtf8(campo), Texto(icalcomponent_get_summary(v)));
            return {};
        }
    }
    return raiz;
}

// Takes the fields as they stand and ignores t.zone; the caller chooses the zone they are in. A
// plain date becomes midnight there.
QDateTime Campos(const icaltimetype& t, const QTimeZone& zona) {
    return QDateTime(QDate(t.year, t.month, t.day),
                     t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second), zona);
}

// The order of the cases matters: a plain date first, as it has no time to convert, then UTC, then
// a zone named in the file, and last a floating time. With zona one hour ahead, a floating 09:00
// becomes 08:00 UTC.
QDateTime ParaUtc(const icaltimetype& t, const QTimeZone& zona) {
    if (icaltime_is_null_time(t)) return {};
    if (t.is_date) return Campos(t, zona).toUTC();
    if (icaltime_is_utc(t)) return Campos(t, QTimeZone::utc());
    if (t.zone) {
        const icaltimetype u = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        return Campos(u, QTimeZone::utc());
    }
    // A floating time is the machine's.
    return Campos(t, zona).toUTC();
}

// A time in zona's wall clock, plain.
QDateTime Parede(const QDateTime& utc, const QTimeZone& zona) {
    // The label UTC is nominal: with zona one hour ahead, 08:00 UTC comes out as 09:00 marked UTC.
    // Rules and excluded dates use this form, and it must not go through ParaUtc or toUTC() as if
    // it were a real instant.
    const QDateTime l = utc.toTimeZone(zona);
    return QDateTime(l.date(), l.time(), Qt::UTC);
}

// Copies the fields without converting, so parede must already be in the clock of tz. A null tz
// gives a floating time.
icaltimetype Ical(const QDateTime& parede, icaltimezone* tz) {
    icaltimetype t = icaltime_null_time();
    t.year = parede.date().year();
    t.month = parede.date().month();
    t.day = parede.date().day();
    t.hour = parede.time().hour();
    t.minute = parede.time().minute();
    t.second = parede.time().second();
    t.zone = tz;
    return t;
}

icaltimetype IcalUtc(const QDateTime& utc) {
    return Ical(utc.toUTC(), icaltimezone_get_utc_timezone());
}

// A date without time or zone, so an all-day event falls on the same day wherever it is read.
icaltimetype IcalDia(const QDate& d) {
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
}

// Used for whole events and for changed occurrences alike; LerICalendar then corrects the kind,
// index, rule and UID of the latter. It relies on Analisar having made sure of a DTSTART.
TEvento LerVevento(icalcomponent* v, const QTimeZone& zona) {
    TEvento e;
    e.syncId = Texto(icalcomponent_get_uid(v));
    e.titulo = Texto(icalcomponent_get_summary(v));
    e.local = Texto(icalcomponent_get_location(v));
    e.mensagem = Texto(icalcomponent_get_description(v));
    const icaltimetype ini = icalcomponent_get_dtstart(v);
    icaltimetype fim = icalcomponent_get_dtend(v);
    e.inicio = ParaUtc(ini, zona);
    if (ini.is_date) {
        e.opcoes |= kDiaInteiro;
        // An all-day event with no end lasts its one day. The end is exclusive: a start of
        // 20250310 gives 20250311.
        if (icaltime_is_null_time(fim)) fim = icaltime_add(ini, icaldurationtype_from_int(24 * 3600));
    }
    e.fim = icaltime_is_null_time(fim) ? e.inicio : ParaUtc(fim, zona);
    if (e.fim < e.inicio) e.fim = e.inicio;
    // Transparent wins over tentative, and anything else is 2. NovoVevento writes marks for 0 and
    // 1 alone, so any other estado comes back as 2 after a round trip.
    if (icalproperty* p = icalcomponent_get_first_property(v, ICAL_TRANSP_PROPERTY);
        p && icalproperty_get_transp(p) == ICAL_TRANSP_TRANSPARENT)
        e.estado = 0;
    else if (icalcomponent_get_status(v) == ICAL_STATUS_TENTATIVE)
        e.estado = 1;
    else
        e.estado = 2;
    // The event holds one reminder: the first alarm that has a trigger is taken and the rest are
    // ignored.
    for (icalcomponent* a = icalcomponent_get_first_component(v, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(v, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p) continue;
        const icaltriggertype trig = icalproperty_get_trigger(p);
        // A trigger can be a moment or a distance. A moment of 08:45 for a start at 09:00 is 900
        // s, so 15 minutes; one after the start counts as 0.
        if (!icaltime_is_null_time(trig.time)) {
            const QDateTime quando = ParaUtc(trig.time, zona);
            e.lembreteMinutos = static_cast<int>(std::max<qint64>(0, quando.secsTo(e.inicio) / 60));
        } else {
            // Durations before the start are negative: -900 s gives 15. One after the start would
            // give a negative number, which is kept at 0 because -1 means no reminder.
            e.lembreteMinutos = std::max(0, -icaldurationtype_as_int(trig.duration) / 60);
        }
        break;
    }
    if (icalproperty* p = icalcomponent_get_first_property(v, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype r = icalproperty_get_rrule(p);
        // The pattern is expanded on the wall clock: its end as well.
        if (!icaltime_is_null_time(r.until)) {
            // An end given as a date takes in that whole day: 20250331 becomes 23:59:59, so an
            // occurrence at 09:00 on the 31st still counts.
            if (r.until.is_date) {
                r.until.is_date = 0;
                r.until.hour = 23;
                r.until.minute = 59;
                r.until.second = 59;
                r.until.zone = nullptr;
            } else {
                // With zona one hour ahead, an end of 08:00 UTC becomes a floating 09:00,
                // comparable with the wall-clock starts.
                r.until = Ical(Parede(ParaUtc(r.until, zona), zona), nullptr);
            }
        }
        TRegra regra;
        // This variant hands over a buffer that has to be given back to libical. If it answers
        // null, the rule stays empty.
        if (char* s = icalrecurrencetype_as_string_r(&r)) {
            regra.rrule = QString::fromUtf8(s);
            icalmemory_free_buffer(s);
        }
        for (icalproperty* x = icalcomponent_get_first_property(v, ICAL_EXDATE_PROPERTY); x;
             x = icalcomponent_get_next_property(v, ICAL_EXDATE_PROPERTY)) {
            // The component is passed so that the excluded date's own zone can be found in it; the
            // date then moves to the same wall clock as the rule.
            const icaltimetype t = icalproperty_get_datetime_with_component(x, v);
            if (!icaltime_is_null_time(t)) regra.excluidas << Parede(ParaUtc(t, zona), zona);
        }
        // RRULE alone makes a pattern. Excluded dates on an event without one are not read.
        e.tipo = TipoEvento::Padrao;
        e.recorrenciaInfo = EscreverRegra(regra);
    }
    return e;
}

// The component takes ownership: p is freed with it and must not be freed or added elsewhere.
void JuntarPropriedade(icalcomponent* c, icalproperty* p) {
    icalcomponent_add_property(c, p);
}

// The result belongs to the caller until it is added to a tree. tz is used for patterns; other
// timed events, and patterns when tz is null, are written in UTC.
icalcomponent* NovoVevento(const TEvento& e, const QTimeZone& zona, icaltimezone* tz) {
    icalcomponent* v = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_set_uid(v, e.syncId.toUtf8().constData());
    icalcomponent_set_dtstamp(v, IcalUtc(QDateTime::currentDateTimeUtc()));
    if (e.diaInteiro()) {
        const QDate d = e.inicio.toTimeZone(zona).date();
        // The days are those of zona, as the UTC day can be the one before. DTEND is exclusive and
        // must follow the start: an event that begins and ends on the 10th is written as 10 to 11.
        QDate f = e.fim.toTimeZone(zona).date();
        if (f <= d) f = d.addDays(1);
        icalcomponent_set_dtstart(v, IcalDia(d));
        icalcomponent_set_dtend(v, IcalDia(f));
    } else if (e.tipo == TipoEvento::Padrao && tz) {
        // The rule repeats on this clock. Written in UTC, a 09:00 meeting would move by an hour
        // when summer time begins or ends.
        icalcomponent_set_dtstart(v, Ical(Parede(e.inicio, zona), tz));
        icalcomponent_set_dtend(v, Ical(Parede(e.fim, zona), tz));
    } else {
        icalcomponent_set_dtstart(v, IcalUtc(e.inicio));
        icalcomponent_set_dtend(v, IcalUtc(e.fim));
    }
    if (!e.titulo.isEmpty()) icalcomponent_set_summary(v, e.titulo.toUtf8().constData());
    if (!e.local.isEmpty()) icalcomponent_set_location(v, e.local.toUtf8().constData());
    if (!e.mensagem.isEmpty()) icalcomponent_set_description(v, e.mensagem.toUtf8().constData());
    if (e.estado == 0)
        JuntarPropriedade(v, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    else if (e.estado == 1)
        icalcomponent_set_status(v, ICAL_STATUS_TENTATIVE);
    if (e.lembreteMinutos >= 0) {
        icalcomponent* a = icalcomponent_new(ICAL_VALARM_COMPONENT);
        JuntarPropriedade(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // Both fields need a value: the null time is what marks the trigger as a distance. 15
        // minutes before is -900 s.
        icaltriggertype trig;
        trig.time = icaltime_null_time();
        trig.duration = icaldurationtype_from_int(-60 * e.lembreteMinutos);
        JuntarPropriedade(a, icalproperty_new_trigger(trig));
        // A display alarm must have a description, so an untitled event gets a fixed one.
        JuntarPropriedade(
            a, icalproperty_new_description(e.titulo.isEmpty() ? "Lembrete" : e.titulo.toUtf8().constData()));
        icalcomponent_add_component(v, a);
    }
    return v;
}

// The start that a changed occurrence replaces: on the wall clock when there is a zone to name,
// else in UTC.
icaltimetype Momento(const QDateTime& utc, const QTimeZone& zona, icaltimezone* tz) {
    return tz ? Ical(Parede(utc, zona), tz) : IcalUtc(utc);
}

} // namespace

TCalendarioLido LerICalendar(const QByteArray& texto, const QTimeZone& zona) {
    TCalendarioLido out;
    Componente raiz = Analisar(texto, &out.erro);
    if (!raiz) return out;
    // Occurrences are set aside because the file may list one before its pattern. The pointers
    // belong to raiz, which lives to the end of the method.
    QVector<icalcomponent*> ocorrencias;
    QHash<QString, int> porUid;
    for (icalcomponent* v = icalcomponent_get_first_component(raiz.get(), ICAL_VEVENT_COMPONENT); v;
         v = icalcomponent_get_next_component(raiz.get(), ICAL_VEVENT_COMPONENT)) {
        // An occurrence shares its pattern's UID; treated as an event, it would overwrite the
        // pattern below.
        if (icalcomponent_get_first_property(v, ICAL_RECURRENCEID_PROPERTY)) {
            ocorrencias << v;
            continue;
        }
        TEvento e = LerVevento(v, zona);
        // Guardar does not shorten a UID, and a shortened one would no longer pair with its
        // source, so the calendar is refused and the events read so far are dropped.
        if (e.syncId.size() > 255) {
            out.erro =
                QStringLiteral("O ficheiro iCalendar tem um evento com um UID de mais de 255 caracteres.");
            out.eventos.clear();
            return out;
        }
        // An event without UID cannot be paired later: it gets one of its own.
        if (e.syncId.isEmpty()) e.syncId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The same UID twice: the later entry wins.
        if (porUid.contains(e.syncId)) {
            // porUid holds positions, not pointers, as append may move the list. The later entry
            // takes the earlier one's place; no children are attached yet at this stage.
            out.eventos[porUid.value(e.syncId)].evento = e;
            continue;
        }
        porUid.insert(e.syncId, static_cast<int>(out.eventos.size()));
        out.eventos.append({e, {}});
    }
    // Changed and cancelled occurrences go to their pattern, by the start they replace.
    for (icalcomponent* v : ocorrencias) {
        const QString uid = Texto(icalcomponent_get_uid(v));
        // An occurrence is passed over when its UID is unknown, when its event does not repeat, or
        // when the replaced start is not one of the pattern's.
        if (!porUid.contains(uid)) continue;
        TEventoLido& pai = out.eventos[porUid.value(uid)];
        if (pai.evento.tipo != TipoEvento::Padrao) continue;
        const QDateTime rid = ParaUtc(icalcomponent_get_recurrenceid(v), zona);
        const int n = NumeroDaOcorrencia(pai.evento, rid, zona);
        if (n < 0) continue;
        TEvento f = LerVevento(v, zona);
        f.tipo = icalcomponent_get_status(v) == ICAL_STATUS_CANCELLED ? TipoEvento::Excepcao
                                                                      : TipoEvento::Ocorrencia;
        f.recorrenciaIndex = n;
        // A child has no rule, and its UID stays with the pattern, so that PorSyncId finds the
        // pattern's row and not a child's. parentId remains 0, since the pattern may not be stored
        // yet.
        f.recorrenciaInfo.clear();
        f.syncId.clear();
        pai.filhos.append(f);
    }
    return out;
}

TCalendarioLido LerFicheiroICalendar(const QString& caminho, const QTimeZone& zona) {
    TCalendarioLido out;
    QFile f(caminho);
    // isFile() keeps out folders and anything else that is not a regular file. The size is checked
    // before reading so that a huge file is not loaded just to be refused.
    if (!QFileInfo(caminho).isFile() || !f.open(QIODevice::ReadOnly)) {
        out.erro = QStringLiteral("Não foi possível abrir o ficheiro \"%1\".").arg(caminho);
        return out;
    }
    if (f.size() > kMaxBytesICal) {
        out.erro = QStringLiteral("O ficheiro iCalendar tem mais de 16 MB.");
        return out;
    }
    // Read one byte more than allowed: a file that grows meanwhile is still refused.
    const QByteArray texto = f.read(kMaxBytesICal + 1);
    return LerICalendar(texto, zona);
}

// erro may be null. When existente cannot be read, the answer is empty, and the caller must not
// write it over the existing calendar.
QByteArray EscreverICalendar(const QVector<TEventoLido>& eventos, const QTimeZone& zona,
                             const QByteArray& existente, QString* erro) {
    PrepararLibical();
    Componente raiz;
    if (!existente.trimmed().isEmpty()) {
        QString motivo;
        raiz = Analisar(existente, &motivo);
        if (!raiz) {
            if (erro) *erro = motivo;
            return {};
        }
        QSet<QString> nossos;
        for (const TEventoLido& l : eventos) nossos.insert(l.evento.syncId);
        // Collected first and removed afterwards, because removing a component disturbs libical's
        // walk over the tree. Changed occurrences carry the same UID, so they go too and are
        // written anew.
        QVector<icalcomponent*> sair;
        for (icalcomponent* v = icalcomponent_get_first_component(raiz.get(), ICAL_VEVENT_COMPONENT); v;
             v = icalcomponent_get_next_component(raiz.get(), ICAL_VEVENT_COMPONENT))
            if (nossos.contains(Texto(icalcomponent_get_uid(v)))) sair << v;
        for (icalcomponent* v : sair) {
            // Removing detaches without freeing; freeing a component still attached would leave
            // the tree pointing at it.
            icalcomponent_remove_component(raiz.get(), v);
            icalcomponent_free(v);
        }
    } else {
        raiz.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(raiz.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(raiz.get(), icalproperty_new_prodid("-//KelvamarOBRAS//Agenda//PT"));
    }

    // Patterns are written on the wall clock of the machine's zone, with its definition.
    icaltimezone* tz = nullptr;
    bool temPadroes = false;
    for (const TEventoLido& l : eventos) temPadroes = temPadroes || l.evento.tipo == TipoEvento::Padrao;
    if (temPadroes) {
        // Null when libical does not know the zone's name; patterns are then written in UTC.
        tz = icaltimezone_get_builtin_timezone(zona.id().constData());
        if (tz) {
            const char* tzid = icaltimezone_get_tzid(tz);
            bool tem = false;
            for (icalcomponent* c = icalcomponent_get_first_component(raiz.get(), ICAL_VTIMEZONE_COMPONENT);
                 c; c = icalcomponent_get_next_component(raiz.get(), ICAL_VTIMEZONE_COMPONENT)) {
                icalproperty* p = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
                if (p && tzid && qstrcmp(icalproperty_get_tzid(p), tzid) == 0) tem = true;
            }
            // The definition belongs to libical's zone, so the calendar gets a clone that it can
            // free. With no definition to include, tz is dropped, as a TZID that nothing in the
            // file defines could not be resolved by the reader.
            icalcomponent* def = icaltimezone_get_component(tz);
            if (!tem && def)
                icalcomponent_add_component(raiz.get(), icalcomponent_new_clone(def));
            else if (!def)
                tz = nullptr;
        }
    }

    for (const TEventoLido& l : eventos) {
        const TEvento& e = l.evento;
        // Children are written below, from their pattern.
        if (e.tipo != TipoEvento::Simples && e.tipo != TipoEvento::Padrao) continue;
        // An event with no day to start on is no calendar entry: it is left out.
        if (!e.inicio.isValid()) continue;
        icalcomponent* v = NovoVevento(e, zona, tz);
        // From here raiz owns v; the rule and the excluded dates are still added to it through the
        // same pointer.
        icalcomponent_add_component(raiz.get(), v);
        if (e.tipo != TipoEvento::Padrao) continue;
        TRegra regra = LerRegra(e.recorrenciaInfo);
        if (!regra.rrule.isEmpty()) {
            const QByteArray r = regra.rrule.toLatin1();
            icalcomponent_add_property(v,
                                       icalproperty_new_rrule(icalrecurrencetype_from_string(r.constData())));
        }
        for (const TEvento& f : l.filhos) {
            // The inverse of NumeroDaOcorrencia in the reading: the number gives the start the
            // pattern would have had. A changed occurrence also needs a start of its own; a
            // deleted one does not.
            const QDateTime original = InicioDaOcorrencia(e, f.recorrenciaIndex, zona);
            if (!original.isValid() || (f.tipo != TipoEvento::Excepcao && !f.inicio.isValid())) continue;
            if (f.tipo == TipoEvento::Excepcao) {
                // A deleted occurrence joins the rule's own excluded dates. regra is a local copy,
                // so the event is untouched.
                regra.excluidas << Parede(original, zona);
                continue;
            }
            // The copy takes the pattern's UID, which with RECURRENCE-ID tells a reader which
            // occurrence it replaces. As a simple event it is written in UTC.
            TEvento c = f;
            c.tipo = TipoEvento::Simples;
            c.syncId = e.syncId;
            icalcomponent* o = NovoVevento(c, zona, nullptr);
            icalcomponent_set_recurrenceid(o, Momento(original, zona, tz));
            icalcomponent_add_component(raiz.get(), o);
        }
        for (const QDateTime& x : regra.excluidas) {
            // x is wall-clock time: with tz its fields are used as they are. Without it they are
            // first read in zona, so 09:00 one hour ahead becomes 08:00 UTC.
            icaltimetype t = tz ? Ical(x, tz) : IcalUtc(QDateTime(x.date(), x.time(), zona));
            icalproperty* p = icalproperty_new_exdate(t);
            // The property needs its TZID stated, or the excluded date would read as a floating
            // time.
            if (tz) icalproperty_add_parameter(p, icalparameter_new_tzid(icaltimezone_get_tzid(tz)));
            icalcomponent_add_property(v, p);
        }
    }
    // The text is copied into out before its buffer goes back to libical; a null text gives an
    // empty answer.
    char* s = icalcomponent_as_ical_string_r(raiz.get());
    QByteArray out(s ? s : "");
    if (s) icalmemory_free_buffer(s);
    return out;
}

} // namespace kv::agenda
