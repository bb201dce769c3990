#pragma once

// The calendar views' layout, without painting: which days and users a view shows, the
// columns of the time grid, where each occurrence sits in them, the month's cells with
// what fits, the year's busy days and the planning rows. The window paints what this
// decides, and the same layout feeds the preview.

#include "output/agenda/engine/AgendaCalendario.h"

#include <QSet>

namespace kv::agenda {

enum class TipoVista { Dia = 0, SemanaTrabalho = 1, Semana = 2, Mes = 3, Ano = 4, Planeamento = 5 };
enum class Agrupamento { PorUtilizador, PorData, Nenhum };

// Users per page of the day and week views, grouped by user.
inline constexpr int kUtilizadoresPorPagina = 2;
// The grid's step, for moves, resizes and new events.
inline constexpr int kPassoMinutos = 15;

// The days a view shows from its anchor: [de, ate).
struct TDias {
    QDate de, ate;
    QVector<QDate> lista() const;
};
TDias DiasDaVista(TipoVista vista, const QDate& ancora);

// The pages of users, kUtilizadoresPorPagina each.
int PaginasDeUtilizadores(int utilizadores);
QVector<int> UtilizadoresDaPagina(const QVector<int>& utilizadores, int pagina);

// A column of the time grid: a day, and the user whose events it shows (0: everybody's,
// each event once).
struct TColuna {
    QDate dia;
    int userId = 0;
};
// A piece of an occurrence in a column: minutes from the day's midnight; lanes side by side.
struct TCaixa {
    int ocorrencia = 0; // index into the occurrences laid out
    int coluna = 0;
    int deMin = 0, ateMin = 0;
    int faixa = 0, faixas = 1;
    bool continuaAntes = false, continuaDepois = false;
};
struct TGrelha {
    QVector<TColuna> colunas;
    QVector<TCaixa> caixas; // timed
    QVector<TCaixa> banda;  // all-day band: faixa is the row
    int linhasBanda = 0;
};
// By user: a column per user and day, user after user; by date: a column per day and user,
// day after day; not grouped: a column per day. An event shows in the column of each of its
// users that the columns name.
TGrelha DisporGrelha(const QVector<TOcorrencia>& ocorrencias, const QVector<QDate>& dias,
                     const QVector<int>& utilizadores, Agrupamento grupo, const QTimeZone& zona);

// The month: whole weeks from the Monday on or before the 1st.
struct TCelulaMes {
    QDate dia;
    bool doMes = true;
    QVector<int> ocorrencias; // all shown there, all-day first then by start
    int visiveis = 0;         // how many fit
    int mais() const { return int(ocorrencias.size()) - visiveis; }
};
// linhas: how many events fit in a cell; when some do not, the last line is "+n".
QVector<TCelulaMes> DisporMes(const QVector<TOcorrencia>& ocorrencias, int ano, int mes, int linhas,
                              const QTimeZone& zona);
QDate InicioDoMes(int ano, int mes);

// The days of a year with some event.
QSet<QDate> DiasOcupados(const QVector<TOcorrencia>& ocorrencias, const QTimeZone& zona);

// Planning: a row per user, a cell per day with the indices of that user's occurrences.
struct TLinhaPlaneamento {
    int userId = 0;
    QVector<QVector<int>> dias;
};
QVector<TLinhaPlaneamento> DisporPlaneamento(const QVector<TOcorrencia>& ocorrencias,
                                             const QVector<int>& utilizadores, const QVector<QDate>& dias,
                                             const QTimeZone& zona);

// A time on the grid's step (the nearest).
QDateTime NoPasso(const QDateTime& t);

// What a move, a resize or a delete does to what is stored, each in one unit of work.
class TAlteracoesAgenda {
public:
    explicit TAlteracoesAgenda(TAgendaDados& dados) : m_dados(dados) {}
    // New times (UTC) and, when de and para differ, the event passed from user de to para.
    // An occurrence of a series becomes a changed occurrence; the series stays.
    // Answers the id of the row written.
    int Mover(const TOcorrencia& o, const QDateTime& inicio, const QDateTime& fim, int de = 0, int para = 0);
    // One occurrence of a series: an excluded occurrence; the series stays.
    void ApagarOcorrencia(const TOcorrencia& o);
    // The event, or the whole series an occurrence belongs to.
    void ApagarTudo(const TOcorrencia& o);
    // An edited event; a series that stops repeating loses its changed and deleted
    // occurrences with it.
    int Gravar(TEvento& e, bool eraSerie);
    // The stored event; id 0 when there is none.
    TEvento Ler(int eventId);

private:
    TAgendaDados& m_dados;
};

} // namespace kv::agenda

namespace kv::agenda {
// The labels of COR, by value from 0; and the event states of ESTADO.
QStringList EtiquetasEvento();
QStringList EstadosEvento();
} // namespace kv::agenda

namespace kv::agenda {
// The repetitions the event editor offers, as the rule they write.
struct TRepeticao {
    enum Frequencia { Nenhuma = 0, Diaria, Semanal, Mensal, Anual };
    Frequencia frequencia = Nenhuma;
    int intervalo = 1;
    QList<int> diasSemana; // 1 Monday … 7 Sunday (weekly)
    QDate ate;             // the last day, when set
    int vezes = 0;         // the number of occurrences, when above 0
    // A monthly repetition: on the start's day of the month (months without that day have
    // none), on the month's last day, or on the n-th weekday (1 to 4, -1 the last).
    enum DiaMensal { DiaDoMes = 0, UltimoDia, DiaDaSemana };
    DiaMensal mensal = DiaDoMes;
    int ordinal = 1;
    int diaDaSemana = 1; // 1 Monday … 7 Sunday
};
QString RegraDaRepeticao(const TRepeticao& r);
// What a monthly repetition on the day of the month of `inicio` does in the months that
// have no such day; empty when every month has it.
QString AvisoDiaDoMes(const QDate& inicio);
// "a segunda terça-feira", "o último domingo": the weekday an ordinal names.
QString DiaDaSemanaDoMes(int ordinal, int diaDaSemana);
// The rule's repetition; Nenhuma when the editor cannot show it (other parts of the rule).
TRepeticao RepeticaoDaRegra(const QString& rrule, bool* completa = nullptr);
} // namespace kv::agenda
