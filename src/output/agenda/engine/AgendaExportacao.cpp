/*
 * Fills an in-memory table with one row per event for export. The fields are defined on first use
 * and the table is opened if needed; then each event is written in the order given, with user ids
 * turned into names. Changed and deleted occurrences (filhos) are not read.
 */
#include "output/agenda/engine/AgendaExportacao.h"

#include "output/agenda/engine/AgendaRecorrencia.h"
#include "platform/data/MemTable.h"

#include <QHash>

namespace kv::agenda {

void PreencherTabelaEventos(MemTable& t, const QVector<TEventoLido>& eventos,
                            const QVector<TRecurso>& recursos, const QTimeZone& zona) {
    // A table that already has fields keeps them, and must then have all the names set below.
    if (t.fieldCount() == 0) {
        const struct {
            const char* nome;
            FieldType tipo;
            int tamanho;
            const char* titulo;
        } campos[] = {
            {"ASSUNTO", FieldType::String, 255, "Assunto"},
            {"INICIO", FieldType::DateTime, 0, "Início"},
            {"FIM", FieldType::DateTime, 0, "Fim"},
            {"DIA_INTEIRO", FieldType::Boolean, 0, "Dia inteiro"},
            {"LOCAL", FieldType::String, 255, "Local"},
            {"UTILIZADORES", FieldType::String, 1000, "Utilizadores"},
            {"REPETICAO", FieldType::String, 1000, "Repetição"},
            {"MENSAGEM", FieldType::Memo, 0, "Mensagem"},
        };
        for (const auto& c : campos)
            t.addField(QString::fromLatin1(c.nome), c.tipo, c.tamanho)
                .setDisplayLabel(QString::fromUtf8(c.titulo));
        t.fieldByName(QStringLiteral("INICIO")).setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
        t.fieldByName(QStringLiteral("FIM")).setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
    }
    if (!t.active()) t.open();
    QHash<int, QString> nomes;
    for (const TRecurso& r : recursos) nomes.insert(r.userId, r.nome);
    int semTitulo = 0;
    for (const TEventoLido& l : eventos) {
        const TEvento& e = l.evento;
        QStringList users;
        // A user who is not in recursos appears as the number: id 17 gives "17".
        for (int id : e.utilizadoresEfectivos()) users << nomes.value(id, QString::number(id));
        t.append();
        // A title of blanks counts as none, and the counter advances for untitled events alone:
        // "", "Obra", " " give "Event 1", "Obra", "Event 2".
        t.setValue(QStringLiteral("ASSUNTO"),
                   e.titulo.trimmed().isEmpty() ? QStringLiteral("Event %1").arg(++semTitulo) : e.titulo);
        // Wall-clock values: the data layer's plain form.
        const QDateTime ini = e.inicio.toTimeZone(zona), fim = e.fim.toTimeZone(zona);
        // With zona one hour ahead, 09:00 UTC is written as 10:00 and labelled UTC, so that later
        // handling does not shift it again.
        t.setValue(QStringLiteral("INICIO"), QDateTime(ini.date(), ini.time(), Qt::UTC));
        t.setValue(QStringLiteral("FIM"), QDateTime(fim.date(), fim.time(), Qt::UTC));
        t.setValue(QStringLiteral("DIA_INTEIRO"), e.diaInteiro());
        t.setValue(QStringLiteral("LOCAL"), e.local);
        t.setValue(QStringLiteral("UTILIZADORES"), users.join(QStringLiteral(", ")));
        // The rule alone is exported; the dates it excludes are left out.
        t.setValue(QStringLiteral("REPETICAO"), LerRegra(e.recorrenciaInfo).rrule);
        t.setValue(QStringLiteral("MENSAGEM"), e.mensagem);
        t.post();
    }
}

} // namespace kv::agenda
