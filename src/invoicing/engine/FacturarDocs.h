#pragma once

// Batch invoicing without a window: the closed, not yet invoiced documents of a category
// and side, and the run that turns consecutive ones sharing entity, series, works,
// reference (optionally) and discounts into new documents of a type that accepts
// grouping, their lines copied with the links to their sources, saved and, when asked,
// closed and posted.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class TMyDM;

// One source document as the list shows it.
struct TFacturarOrigem {
    int id = 0;
    QString tipo, serie, referencia, nomeEntidade;
    int ano = 0, numero = 0;
    QVariant entidade, obra;
    QDate data;
    double total = 0, portes = 0;
    double descFinal = 0, descFinanceiro = 0, descComercial = 0, descPontos = 0, irsTaxa = 0, retencao = 0;
    bool irsDeduzir = false;
    // The supplier's own number and date of the document.
    QString numeroOrigem;
    QDate dataOrigem;
};

struct TFacturarOpcoes {
    QString tipoDestino;
    int categoriaOrigem = 0; // 0, 3 or 5
    int maxDocs = 0;         // source documents per new document; 0 no limit
    bool fechar = true;
    bool agruparReferencia = false;
    bool forcarSerie = false;
    QString serie; // the series of every new document when forced
    QDate data = QDate::currentDate();
};

// A document the run made.
struct TFacturarCriado {
    QString tipo, serie, nome;
    int numero = 0, ano = 0, estado = 0;
    QDate data;
    QVariant entidade, obra;
    double total = 0;
    int origens = 0;
};

// A group that made no document, and why.
struct TFacturarFalha {
    QString nome;        // the entity's name
    QStringList origens; // "FT A/12" ...
    QString motivo;
};

struct TFacturarResultado {
    QVector<TFacturarCriado> criados;
    QVector<TFacturarFalha> falhas;
    // Sources another run or user invoiced since the list was read ("GR A/1"), left out.
    QStringList jaFacturados;
    // "2 documentos criados.", each group left out with its reason, and the sources
    // invoiced meanwhile ("Documentos já facturados entretanto: GR A/1, GR A/2").
    QString Resumo() const;
};

class TFacturarDocs {
public:
    explicit TFacturarDocs(TMyDM& dm) : m_dm(dm) {}

    // The destination type's side (DESTINO), -1 when it is unknown.
    int LadoDoTipo(const QString& tipoDestino) const;
    // The closed, not invoiced documents of the category and the destination's side,
    // other than of the destination type, and none whose lines an open or closed
    // document already takes; by entity, series, works, reference and number.
    QVector<TFacturarOrigem> Origens(int categoria, const QString& tipoDestino) const;
    // The run over the rows in their order; `progresso` gets each row's position (a
    // false answer stops before that row). A document is opened only when a source
    // joins it and is stored only with lines, after the checks of ValidarDocumento. A
    // source is read again before its lines are copied, and locked and checked once
    // more in the unit that stores them: one closed, invoiced or taken by a live
    // document since the list was read is left out and listed.
    TFacturarResultado Facturar(const QVector<TFacturarOrigem>& origens, const TFacturarOpcoes& opcoes,
                                const std::function<bool(int feitos, int total)>& progresso = {});

private:
    TMyDM& m_dm;
};
