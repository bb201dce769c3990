#pragma once

// What the document editors decide without a window: whether a key names a stored
// document, whether the user may see a series, the year rule of a changed date and the
// calculator the "Calculadora" button starts.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TMyDM;
struct TDocKind;

// ID of the kind's document with that key; -1 when there is none.
qint64 NumDocExists(TMyDM& dm, const TDocKind& kind, int numero, int ano, const QString& tipo,
                    const QString& serie);

// A user without CONSULTA_DOC_OUTRA_SERIE may only open documents of the current series.
bool PodeConsultarSerie(TMyDM& dm, const QString& serie);
inline constexpr const char* kSerieNaoPermitida = "Não pode consultar documentos da Série seleccionada!";
inline constexpr const char* kDocumentoNaoExiste = "O documento que indicou não existe!";
inline constexpr const char* kCodigoBarrasNaoExiste =
    "O documento com o código de barras que indicou não existe!";

// An open document (editing) keeps its year: a date of another year is refused with the
// text in erro. A new document takes any date.
bool ValidarAnoDocumento(bool emEdicao, int anoDocumento, const QDateTime& data, QString& erro);

// The calculator to start: the program named in the settings ([Geral] Calculadora) when
// given, else the first of the desktop calculators found on the PATH; empty when none.
QString ProgramaCalculadora(const QString& configurada);
// The calculators looked for, in order.
QStringList CalculadorasConhecidas();
