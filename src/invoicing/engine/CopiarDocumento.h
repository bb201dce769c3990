#pragma once

// Filling the document being edited from stored ones, without a window: the copy of one
// document (its lines with their grid, serial and lot rows, and its header but for what
// makes it a new document) and the link to documents of another category (the origin
// record and, when asked, their lines after each other).

#include "documents/engine/DocClass.h"

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

class TMyDM;
class TDocItem;
class TDocTables;

struct TOrigemCopia {
    QString tipo, serie;
    int numero = 0, ano = 0;
};

// The header columns a copy leaves as they are: the key, the state, the postings, the
// signature and the period of the date (a copy is this year's document), and the
// entity's keys (the entity is applied by the caller). Customers' copies also keep their
// own origin number and date; suppliers' take the source's.
QStringList ColunasNaoCopiadas(TTipoEntidade lado);

// Copies the stored document of the origin into doc, whose master (tabelas.Master) is
// being edited: the lines, their detail rows and the header columns; the origin record is
// emptied and the copied lines carry no link. armazem > 0 moves every line to it. When
// the document has no entity, entidadeOrigem receives the source's (for the caller to
// apply). False, and nothing changed, when the origin does not exist.
bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem, int armazem,
                     QVariant* entidadeOrigem);

// What a kind copies its own way: the header columns a copy leaves (empty: those of
// ColunasNaoCopiadas for the side) and the details it adds besides the lines and their
// grid, serial and lot rows (a production's labour rows), from the origin.
struct TCopiaDoTipo {
    QStringList naoCopiadas;
    std::function<void(const TOrigemCopia&)> detalhes;
};
bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem, int armazem,
                     QVariant* entidadeOrigem, const TCopiaDoTipo& tipo);

// Links the chosen documents of a category in their order: the origin record takes each
// in turn and, when importar, its lines are appended (a heading line with its name when
// comNome). Nothing for an empty list.
void LigarDocumentos(TDocumento& doc, TTipoDocumento categoria, const QList<TDocItem>& docs, bool importar,
                     bool comNome);

// Whether the document's memory lines hold anything worth asking about before they are
// emptied: two lines or more, or one with a code.
bool TemLinhas(TDocumento& doc);
