/*
 * Places occurrences in the agenda's views, stores the changes made to them, and converts
 * repetition choices to and from RRULE text. DiasDaVista gives the days to show and Pedacos cuts
 * each event into local days, which the grid, month, planning and busy-day functions then place.
 * The layouts refer to occurrences by their index in the list received, so they hold only as long
 * as that list keeps its order. TAlteracoesAgenda takes the same occurrences back and decides
 * whether a change touches the event's own row or needs a new one under its series.
 */
#include "output/agenda/engine/AgendaVistas.h"

#include "core/session/engine/MainModule.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

#include <algorithm>

namespace kv::agenda {

QVector<QDate> TDias::lista() const {
    QVector<QDate> out;
    // The end day is left out: from one Monday to the next gives seven days.
    for (QDate d = de; d < ate; d = d.addDays(1)) out.append(d);
    return out;
}

TDias DiasDaVista(TipoVista vista, const QDate& ancora) {
    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back two days and a Sunday six,
    // to the Monday that opened its week.
    const QDate segunda = ancora.addDays(1 - ancora.dayOfWeek());
    switch (vista) {
    case TipoVista::SemanaTrabalho:
        return {segunda, segunda.addDays(5)};
    case TipoVista::Semana:
    case TipoVista::Planeamento:
        return {segunda, segunda.addDays(7)};
    case TipoVista::Mes: {
        const QDate um(ancora.year(), ancora.month(), 1);
        return {um, um.addMonths(1)};
    }
    case TipoVista::Ano: {
        const QDate um(ancora.year(), 1, 1);
        return {um, um.addYears(1)};
    }
    case TipoVista::Dia:
        break;
    }
    return {ancora, ancora.addDays(1)};
}

int PaginasDeUtilizadores(int utilizadores) {
    // Rounds up, so a last page that is only partly filled counts: with 4 to a page, 9 users would
    // give (9 + 3) / 4 = 3. No users still make one page, which keeps the upper bound of the clamp
    // in UtilizadoresDaPagina from falling below zero.
    return std::max(1, (utilizadores + kUtilizadoresPorPagina - 1) / kUtilizadoresPorPagina);
}

QVector<int> UtilizadoresDaPagina(const QVector<int>& utilizadores, int pagina) {
    // A page number out of range goes to the nearest page, for instance when the list has become
    // shorter since the page was chosen.
    const int de = std::clamp(pagina, 0, PaginasDeUtilizadores(int(utilizadores.size())) - 1) *
                   kUtilizadoresPorPagina;
    return utilizadores.mid(de, kUtilizadoresPorPagina);
}

namespace {

// A day's piece in the band: all-day events and those that run a whole day or more.
bool NaBanda(const TEvento& e) {
    return e.diaInteiro() || e.inicio.secsTo(e.fim) >= 24 * 3600;
}

QVector<TPedacoDia> Pedacos(const TEvento& e, const QTimeZone& zona) {
    if (e.diaInteiro()) {
        // An all-day event covers its local days, whatever hours it was stored with.
        const QDate a = e.inicio.toTimeZone(zona).date();
        QDate b = e.fim.toTimeZone(zona).date();
        // An end at midnight belongs to the day before: from 5 May 00:00 to 6 May 00:00 covers 5
        // May alone. The b > a test keeps an event that starts and ends at the same midnight on
        // its day.
        if (e.fim.toTimeZone(zona).time() == QTime(0, 0) && b > a) b = b.addDays(-1);
        QVector<TPedacoDia> out;
        // The cap keeps an event with a far-off end from filling memory with days.
        for (QDate d = a; d <= b && out.size() < 3660; d = d.addDays(1)) out.append({d, QTime(0, 0), QTime(0, 0), true});
        return out;
    }
    return PedacosPorDia(e.inicio, e.fim, zona);
}

bool Mostra(const TColuna& c, const QList<int>& users) {
    // A column with userId 0 belongs to no single user and shows every event.
    return c.userId == 0 || users.contains(c.userId);
}

int Minutos(const QTime& t) {
    return t.hour() * 60 + t.minute();
}

} // namespace

TGrelha DisporGrelha(const QVector<TOcorrencia>& ocorrencias, const QVector<QDate>& dias,
                     const QVector<int>& utilizadores, Agrupamento grupo, const QTimeZone& zona) {
    TGrelha g;
    if (grupo == Agrupamento::PorUtilizador) {
        // Users outside, days inside: one user's days stand side by side, which the band's rows
        // below rely on to carry an event from a column to the next.
        for (int u : utilizadores)
            for (const QDate& d : dias) g.colunas.append({d, u});
    } else {
        for (const QDate& d : dias) g.colunas.append({d, 0});
    }
    // Grouped by user, the same day has a column for each of them, so one piece may become several
    // boxes, one for each user of the event who is shown.
    QHash<QDate, QVector<int>> colunasDoDia;
    for (int i = 0; i < g.colunas.size(); ++i) colunasDoDia[g.colunas[i].dia].append(i);

    QVector<QVector<int>> porColuna(g.colunas.size());     // indices into g.caixas
    QVector<QVector<int>> bandaPorColuna(g.colunas.size()); // indices into g.banda
    for (int i = 0; i < ocorrencias.size(); ++i) {
        const TEvento& e = ocorrencias[i].evento;
        const QList<int> users = e.utilizadoresEfectivos();
        const bool banda = NaBanda(e);
        const QVector<TPedacoDia> pedacos = Pedacos(e, zona);
        for (int p = 0; p < pedacos.size(); ++p) {
            const TPedacoDia& pd = pedacos[p];
            const auto it = colunasDoDia.constFind(pd.dia);
            if (it == colunasDoDia.constEnd()) continue;
            for (int c : *it) {
                if (!Mostra(g.colunas[c], users)) continue;
                TCaixa x;
                x.ocorrencia = i;
                x.coluna = c;
                // Both flags count all the event's pieces, including those on days not shown, so
                // an event cut by the edge of the view is still marked as continuing.
                x.continuaAntes = p > 0;
                x.continuaDepois = p + 1 < pedacos.size();
                if (banda) {
                    bandaPorColuna[c].append(int(g.banda.size()));
                    g.banda.append(x);
                } else {
                    x.deMin = Minutos(pd.de);
                    // A piece that reaches the end of its day closes at minute 1440; its end time
                    // as a clock reading would be 00:00, which is minute 0.
                    x.ateMin = pd.fimDoDia ? 24 * 60 : Minutos(pd.ate);
                    // An instant still takes one step of the grid.
                    x.ateMin = std::max(x.ateMin, std::min(24 * 60, x.deMin + kPassoMinutos));
                    porColuna[c].append(int(g.caixas.size()));
                    g.caixas.append(x);
                }
            }
        }
    }
    // Lanes are shared out within each column, so events overlapping on one day do not narrow the
    // next. The result is read by position and must come back in the order of itens.
    for (const QVector<int>& idx : porColuna) {
        QVector<TIntervalo> itens;
        for (int k : idx) itens.append({g.caixas[k].deMin, g.caixas[k].ateMin});
        const QVector<TFaixa> faixas = DistribuirFaixas(itens);
        for (int j = 0; j < idx.size(); ++j) {
            g.caixas[idx[j]].faixa = faixas[j].faixa;
            g.caixas[idx[j]].faixas = faixas[j].faixas;
        }
    }
    // The band's rows: an event that runs over several days keeps one row across them.
    QHash<int, int> linhaDe; // occurrence -> row
    for (int c = 0; c < bandaPorColuna.size(); ++c) {
        // Rows of events continuing from an earlier column are reserved before any new one is
        // placed. If A takes row 0 and B row 1 on Monday and only B goes on, then on Tuesday row 1
        // is reserved first and a new C gets row 0, whatever the order of the pieces.
        QSet<int> ocupadas;
        for (int k : bandaPorColuna[c])
            if (linhaDe.contains(g.banda[k].ocorrencia) && g.banda[k].continuaAntes)
                ocupadas.insert(linhaDe.value(g.banda[k].ocorrencia));
        for (int k : bandaPorColuna[c]) {
            TCaixa& x = g.banda[k];
            int linha;
            if (x.continuaAntes && linhaDe.contains(x.ocorrencia)) {
                linha = linhaDe.value(x.ocorrencia);
            } else {
                // The lowest free row goes to a piece that starts here, and also to one that began
                // before the first day shown and so has no row yet.
                linha = 0;
                while (ocupadas.contains(linha)) ++linha;
                ocupadas.insert(linha);
            }
            // A new user's columns start the rows again.
            if (!x.continuaAntes || c == 0 || g.colunas[c - 1].userId != g.colunas[c].userId)
                linhaDe.insert(x.ocorrencia, linha);
            x.faixa = linha;
            // Counts up to the highest row used, so rows left empty in some columns still take
            // their height.
            g.linhasBanda = std::max(g.linhasBanda, linha + 1);
        }
    }
    return g;
}

QDate InicioDoMes(int ano, int mes) {
    const QDate um(ano, mes, 1);
    // The Monday on or before the 1st: 1 May 2024 is a Wednesday, so the month's grid opens on 29
    // April.
    return um.addDays(1 - um.dayOfWeek());
}

QVector<TCelulaMes> DisporMes(const QVector<TOcorrencia>& ocorrencias, int ano, int mes, int linhas,
                              const QTimeZone& zona) {
    const QDate inicio = InicioDoMes(ano, mes);
    const QDate ultimo = QDate(ano, mes, 1).addMonths(1).addDays(-1);
    // Only as many weeks as the month touches. For May 2024, from 29 April to 31 May is 32 days,
    // and 32 / 7 + 1 gives 5 weeks, or 35 cells ending on 2 June.
    const int semanas = int((inicio.daysTo(ultimo) / 7) + 1);
    QVector<TCelulaMes> celulas(semanas * 7);
    for (int i = 0; i < celulas.size(); ++i) {
        celulas[i].dia = inicio.addDays(i);
        celulas[i].doMes = celulas[i].dia.month() == mes;
    }
    QVector<QVector<int>> diaInteiro(celulas.size());
    for (int i = 0; i < ocorrencias.size(); ++i) {
        const TEvento& e = ocorrencias[i].evento;
        for (const TPedacoDia& p : Pedacos(e, zona)) {
            const qint64 n = inicio.daysTo(p.dia);
            // Pieces outside the grid are dropped one by one, so an event that crosses its edge
            // still shows on the days inside.
            if (n < 0 || n >= celulas.size()) continue;
            (NaBanda(e) ? diaInteiro[n] : celulas[n].ocorrencias).append(i);
        }
    }
    for (int i = 0; i < celulas.size(); ++i) {
        TCelulaMes& c = celulas[i];
        // Occurrences come by start: all-day ones first, each group keeping its order.
        c.ocorrencias = diaInteiro[i] + c.ocorrencias;
        const int n = int(c.ocorrencias.size());
        // When not everything fits, one line is left free: with 4 lines, 4 occurrences all show,
        // but 6 show 3 and leave 3 hidden. With no lines or just one, an overfull cell shows none.
        c.visiveis = n <= linhas ? n : std::max(0, linhas - 1);
    }
    return celulas;
}

// Days are not cut to any range: a long event marks all its days, even those beyond the period the
// occurrences were expanded for.
QSet<QDate> DiasOcupados(const QVector<TOcorrencia>& ocorrencias, const QTimeZone& zona) {
    QSet<QDate> out;
    for (const TOcorrencia& o : ocorrencias)
        for (const TPedacoDia& p : Pedacos(o.evento, zona)) out.insert(p.dia);
    return out;
}

QVector<TLinhaPlaneamento> DisporPlaneamento(const QVector<TOcorrencia>& ocorrencias,
                                             const QVector<int>& utilizadores, const QVector<QDate>& dias,
                                             const QTimeZone& zona) {
    QVector<TLinhaPlaneamento> out;
    QHash<int, int> linha;
    for (int u : utilizadores) {
        linha.insert(u, int(out.size()));
        out.append({u, QVector<QVector<int>>(dias.size())});
    }
    // Must come before the loop, which takes the first day as its origin.
    if (dias.isEmpty()) return out;
    for (int i = 0; i < ocorrencias.size(); ++i) {
        const TEvento& e = ocorrencias[i].evento;
        const QList<int> users = e.utilizadoresEfectivos();
        for (const TPedacoDia& p : Pedacos(e, zona)) {
            // The column is the distance from the first day, so dias must be consecutive and
            // rising; a list with gaps would put events under the wrong day.
            const qint64 n = dias.first().daysTo(p.dia);
            if (n < 0 || n >= dias.size()) continue;
            // An event of several users appears in the row of each one listed; users without a row
            // are passed over.
            for (int u : users)
                if (linha.contains(u)) out[linha.value(u)].dias[n].append(i);
        }
    }
    return out;
}

// Rounds to the nearest step, the halfway point going up: with a step of 30 minutes, 10:14 gives
// 10:00 and 10:15 gives 10:30. The doubled remainder keeps it positive for times before 1970,
// where % alone would give a negative one and round the wrong way.
QDateTime NoPasso(const QDateTime& t) {
    const qint64 passo = kPassoMinutos * 60;
    const qint64 s = t.toSecsSinceEpoch();
    qint64 r = s + passo / 2;
    r -= ((r % passo) + passo) % passo;
    return QDateTime::fromSecsSinceEpoch(r, Qt::UTC);
}

int TAlteracoesAgenda::Mover(const TOcorrencia& o, const QDateTime& inicio, const QDateTime& fim, int de,
                             int para) {
    TEvento e = o.evento;
    // An occurrence that Expandir made from the rule still carries the pattern's id and tipo, and
    // saving it like that would overwrite the whole series. A row changed before has tipo
    // Ocorrencia and skips this block, keeping its own id and its first scheduled times.
    if (o.padraoId > 0 && e.tipo != TipoEvento::Ocorrencia) {
        // The first change of an occurrence: a row of its own, the series untouched.
        e.id = 0;
        e.parentId = o.padraoId;
        e.tipo = TipoEvento::Ocorrencia;
        e.recorrenciaIndex = o.indice;
        e.recorrenciaInfo.clear();
        // The UID pairs the series with its file entry; a second row holding it would make that
        // pairing ambiguous.
        e.syncId.clear();
        // Keeps the time the rule gave, before the new one is put in e.inicio below.
        e.inicioActual = o.evento.inicio;
        e.fimActual = o.evento.fim;
    }
    e.inicio = inicio.toUTC();
    e.fim = fim.toUTC();
    // An occurrence has the users of its series; only a single event changes hands.
    if (o.padraoId == 0 && de > 0 && para > 0 && de != para) {
        // Reached only when both columns belong to a user and differ. Someone already on the event
        // is not added twice, so dragging onto such a user just removes the old one.
        QList<int> users = e.utilizadoresEfectivos();
        users.removeAll(de);
        if (!users.contains(para)) users.append(para);
        e.utilizadores = users;
    }
    return m_dados.Guardar(e);
}

void TAlteracoesAgenda::ApagarOcorrencia(const TOcorrencia& o) {
    if (o.padraoId == 0) {
        m_dados.Apagar(o.evento.id);
        return;
    }
    TEvento e = o.evento;
    // An untouched occurrence gets a new row under the series, while one changed before turns its
    // own row into the exception. Deleting that row instead would bring the occurrence back at its
    // original time, because nothing would claim its number in Expandir any more.
    if (e.tipo != TipoEvento::Ocorrencia) {
        e.id = 0;
        e.parentId = o.padraoId;
        e.recorrenciaIndex = o.indice;
        e.recorrenciaInfo.clear();
        e.syncId.clear();
        e.inicioActual = o.evento.inicio;
        e.fimActual = o.evento.fim;
    }
    e.tipo = TipoEvento::Excepcao;
    m_dados.Guardar(e);
}

int TAlteracoesAgenda::Gravar(TEvento& e, bool eraSerie) {
    int id = 0;
    db::runWithRetry(m_dados.dm().MainDatabase(), [&](db::Transaction& tr) {
        // Saves a copy, since the unit may run again: a run that fails in Guardar or ApagarFilhos
        // leaves the caller's event as it was, and each new run starts from the same values.
        TEvento copia = e;
        id = m_dados.Guardar(tr, copia);
        // An event that stops being a series loses its changed and cancelled occurrences in the
        // same unit, as they have no rule left to refer to.
        if (eraSerie && copia.tipo != TipoEvento::Padrao) m_dados.ApagarFilhos(tr, id);
        e = copia;
    });
    return id;
}

TEvento TAlteracoesAgenda::Ler(int eventId) {
    db::Transaction tr(m_dados.dm().MainDatabase(), db::TransactionOptions::reading());
    return m_dados.Evento(tr, eventId);
}

void TAlteracoesAgenda::ApagarTudo(const TOcorrencia& o) {
    // For a changed occurrence the event's own id is only that of its row, so the series must be
    // reached through padraoId.
    m_dados.Apagar(o.padraoId > 0 ? o.padraoId : o.evento.id);
}

} // namespace kv::agenda

namespace kv::agenda {

QStringList EtiquetasEvento() {
    return {QStringLiteral("Importante"), QStringLiteral("Trabalho"),   QStringLiteral("Pessoal"),
            QStringLiteral("Férias"),     QStringLiteral("Obrigatório"), QStringLiteral("Viagem"),
            QStringLiteral("Preparar"),   QStringLiteral("Aniversário"), QStringLiteral("Telefonema")};
}

QStringList EstadosEvento() {
    return {QStringLiteral("Livre"), QStringLiteral("Provisório"), QStringLiteral("Ocupado")};
}

} // namespace kv::agenda

namespace kv::agenda {

namespace {
// Indexed by day of the week less one, Monday first as in QDate::dayOfWeek.
const char* const kDias[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
// Indexed by TRepeticao::Frequencia, and RepeticaoDaRegra casts the index back, so the order here
// and in the enum must agree. Position 0 stands for no repetition.
const char* const kFreq[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
} // namespace

// Every second week on Monday and Wednesday, ten times, gives
// "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=10". An interval of 1 is the default and is left out.
// COUNT and UNTIL may not stand together in a rule, so a number of times wins over an end date.
QString RegraDaRepeticao(const TRepeticao& r) {
    if (r.frequencia == TRepeticao::Nenhuma) return {};
    QStringList partes{QStringLiteral("FREQ=") + QLatin1String(kFreq[r.frequencia])};
    if (r.intervalo > 1) partes << QStringLiteral("INTERVAL=%1").arg(r.intervalo);
    if (r.frequencia == TRepeticao::Semanal && !r.diasSemana.isEmpty()) {
        QStringList dias;
        // Going from 1 to 7 writes the days from Monday on, whatever order they were chosen in.
        for (int d = 1; d <= 7; ++d)
            if (r.diasSemana.contains(d)) dias << QLatin1String(kDias[d - 1]);
        partes << QStringLiteral("BYDAY=") + dias.join(QLatin1Char(','));
    }
    if (r.frequencia == TRepeticao::Mensal) {
        if (r.mensal == TRepeticao::UltimoDia) {
            partes << QStringLiteral("BYMONTHDAY=-1");
        } else if (r.mensal == TRepeticao::DiaDaSemana) {
            // Any negative ordinal means the last such weekday, as in "BYDAY=-1FR"; the others are
            // held between 1 and 4, weeks that every month has.
            const int ordinal = r.ordinal < 0 ? -1 : std::clamp(r.ordinal, 1, 4);
            partes << QStringLiteral("BYDAY=%1%2")
                          .arg(ordinal)
                          .arg(QLatin1String(kDias[std::clamp(r.diaDaSemana, 1, 7) - 1]));
        }
    }
    // The last day counts whole: the rule runs to its end.
    if (r.vezes > 0)
        partes << QStringLiteral("COUNT=%1").arg(r.vezes);
    else if (r.ate.isValid())
        partes << QStringLiteral("UNTIL=") + r.ate.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("T235959");
    return partes.join(QLatin1Char(';'));
}

// Reads a rule back into the choices that RegraDaRepeticao can write. completa turns false when
// some part does not fit them, which warns the caller that writing the result again would lose
// something. "FREQ=MONTHLY;BYDAY=2TU" fits, with ordinal 2 and diaDaSemana 2;
// "FREQ=DAILY;BYDAY=MO" does not.
TRepeticao RepeticaoDaRegra(const QString& rrule, bool* completa) {
    TRepeticao r;
    bool tudo = true;
    for (const QString& parte : rrule.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString chave = parte.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString valor = parte.section(QLatin1Char('='), 1).trimmed().toUpper();
        if (chave == QLatin1String("FREQ")) {
            for (int f = 1; f <= 4; ++f)
                if (valor == QLatin1String(kFreq[f])) r.frequencia = TRepeticao::Frequencia(f);
        } else if (chave == QLatin1String("INTERVAL")) {
            // An unreadable interval converts to 0 and is raised to 1.
            r.intervalo = std::max(1, valor.toInt());
        } else if (chave == QLatin1String("COUNT")) {
            r.vezes = valor.toInt();
        } else if (chave == QLatin1String("UNTIL")) {
            // Only the date is kept, since the choices hold a last day; RegraDaRepeticao adds the
            // end of that day again.
            r.ate = QDate::fromString(valor.left(8), QStringLiteral("yyyyMMdd"));
        } else if (chave == QLatin1String("BYDAY")) {
            for (const QString& d : valor.split(QLatin1Char(','))) {
                // An ordinal before the day ("2TU", "-1FR") names one weekday of the month.
                qsizetype letras = 0;
                // Splits the ordinal from the day: in "-1FR" two characters are passed, leaving -1
                // and "FR".
                while (letras < d.size() && (d[letras].isDigit() || d[letras] == u'-' || d[letras] == u'+'))
                    ++letras;
                bool temOrdinal = false;
                const int ordinal = d.left(letras).toInt(&temOrdinal);
                int n = 0;
                for (int k = 0; k < 7; ++k)
                    if (d.mid(letras) == QLatin1String(kDias[k])) n = k + 1;
                if (n && letras == 0) {
                    r.diasSemana << n;
                } else if (n && temOrdinal && (ordinal == -1 || (ordinal >= 1 && ordinal <= 4)) &&
                           r.mensal == TRepeticao::DiaDoMes) {
                    // Only one weekday of the month can be held. In "1MO,3MO" the first is kept,
                    // and the second finds mensal already set and marks the rule incomplete.
                    r.mensal = TRepeticao::DiaDaSemana;
                    r.ordinal = ordinal;
                    r.diaDaSemana = n;
                } else {
                    tudo = false;
                }
            }
        } else if (chave == QLatin1String("BYMONTHDAY") && valor == QLatin1String("-1") &&
                   r.mensal == TRepeticao::DiaDoMes) {
            r.mensal = TRepeticao::UltimoDia;
        } else if (chave != QLatin1String("WKST")) {
            // Keys without a matching choice end here, as does a BYMONTHDAY other than -1; WKST
            // alone is passed over without a mark.
            tudo = false;
        }
    }
    // A weekday of the month or the month's last day belong to a monthly repetition only.
    if (r.mensal != TRepeticao::DiaDoMes && r.frequencia != TRepeticao::Mensal) tudo = false;
    if (r.frequencia != TRepeticao::Semanal && !r.diasSemana.isEmpty()) tudo = false;
    // Without a known FREQ the rule is incomplete, except when the text is empty, which simply
    // means no repetition.
    if (completa) *completa = tudo && (r.frequencia != TRepeticao::Nenhuma || rrule.trimmed().isEmpty());
    return r;
}

QString AvisoDiaDoMes(const QDate& inicio) {
    // Every month has 28 days, so only later ones can be missing. A monthly rule skips months
    // without its day: one starting on the 31st has nothing in February, April, June, September
    // and November.
    if (!inicio.isValid() || inicio.day() <= 28) return {};
    return QStringLiteral(
               "Os meses que não têm o dia %1 ficam sem ocorrência. Para repetir no fim de cada mês, "
               "escolha \"último dia do mês\".")
        .arg(inicio.day());
}

QString DiaDaSemanaDoMes(int ordinal, int diaDaSemana) {
    static const char* const dias[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                       "sexta-feira",   "sábado",      "domingo"};
    static const char* const femininos[] = {"primeira", "segunda", "terceira", "quarta"};
    static const char* const masculinos[] = {"primeiro", "segundo", "terceiro", "quarto"};
    const int d = std::clamp(diaDaSemana, 1, 7);
    // The names ending in "feira" are feminine while "sábado" and "domingo" are masculine, and the
    // article and ordinal must agree: (-1, 5) gives "a última sexta-feira" and (2, 6) gives "o
    // segundo sábado".
    const bool feminino = d <= 5;
    const QString ordem =
        ordinal < 0 ? QString::fromUtf8(feminino ? "última" : "último")
                    : QString::fromUtf8((feminino ? femininos : masculinos)[std::clamp(ordinal, 1, 4) - 1]);
    return (feminino ? QStringLiteral("a ") : QStringLiteral("o ")) + ordem + u' ' +
           QString::fromUtf8(dias[d - 1]);
}

} // namespace kv::agenda
