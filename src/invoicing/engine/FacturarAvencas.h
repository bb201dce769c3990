#pragma once

// Retainer invoicing without a window: the retainers due on a day, and the run that
// copies each one's origin document to each of its clients (or to the origin's entity),
// records every client's document in the unit that saves it, and moves the retainer to
// its next date once every client has his document of that date.

#include "invoicing/engine/FacturarDocs.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class TMyDM;

struct TAvenca {
    QString codigo, designacao, tipoOrigem, serieOrigem, nomeDocOrigem, nomeSerieOrigem, obs;
    int periodo = 4, dias = 0, numeroOrigem = 0, anoOrigem = 0;
    QDate dataInicial, dataFinal, dataProximo, dataAnterior;
    bool semValidade = false;
};

// The next processing date after `data` by the periodicity (months and years by the
// calendar, a day past a month's end its last); "Única" (6) and unknown codes keep it.
QDate ProximaDataAvenca(int periodo, int dias, const QDate& data);
// Whether the retainer ends after a processing whose next date is `proxima`.
bool AvencaTermina(const TAvenca& a, const QDate& proxima);

struct TFacturarAvencasOpcoes {
    QString tipoDestino;
    bool fechar = true;
    QDate hoje = QDate::currentDate();
    // After each document saved (and posted): for the run's window and its tests.
    std::function<void(const TFacturarCriado&)> depoisDeCadaDocumento;
};

class TFacturarAvencas {
public:
    explicit TFacturarAvencas(TMyDM& dm) : m_dm(dm) {}
    QVector<TAvenca> PorFacturar(const QDate& hoje = QDate::currentDate()) const;
    TFacturarResultado Facturar(const QVector<TAvenca>& avencas, const TFacturarAvencasOpcoes& opcoes,
                                const std::function<bool(int feitos, int total)>& progresso = {});

private:
    TMyDM& m_dm;
};
