#pragma once

// What the batch reprint decides without its window: which types it offers, the list of
// a type's closed documents, and the captions of the copies.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kv {

// The report kind a category prints with; 0 when its documents cannot be printed here
// (no list or no report data of that kind yet): such a type is not offered.
int ReimpressaoTipoRelatorio(int categoria);
// The named statement listing a type's closed (and voided) documents for the category
// and side (DESTINO); empty when there is none.
QString ReimpressaoLista(int categoria, int destino);
// A later kind's list (budgets, orders, stock documents, productions, inventories): the
// statement's text by side. The statement has the parameter CODIGO (the type) and the
// columns ESTADO, ID, NUMERO, DATA, TIPO_DOC, SERIE, ANO, MES, TOTAL_BASE, ENTIDADE_ID and
// NOME_ENTIDADE (and VERSAO with versions).
void RegistarListaReimpressao(int categoria, std::function<QString(int destino)> lista);

// The "Copia" of each copy printed: the ticked ones of the five, in order, each followed
// by " - " and the second-copy name when "2ª Via" is ticked.
QStringList CopiasReimpressao(const QStringList& nomes, const QVector<bool>& marcadas, bool segundaVia,
                              const QString& nomeSegundaVia);

} // namespace kv
