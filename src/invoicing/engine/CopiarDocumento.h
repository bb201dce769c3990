#pragma once

// Filling the document being edited from stored ones, without a window: the copy of one
// document (its lines with their grid, serial and lot rows, and its header but for what
// makes it a new document) and the link to documents of another category (the origin
// record and, when asked, their lines after each other).

#include "documents/engine/DocClass.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TMyDM;
class TDocItem;
class TDocTables;
struct TDocKind;

struct TOrigemCopia {
    QString tipo, serie;
    int numero = 0, ano = 0;
    // The version, for a kind whose key has one.
    QString versao;
};

// What a copy takes besides the lines: the header columns left as they are, the cost
// rows (a kind with them), the warehouse every line moves to (> 0), and the details a
// kind adds of its own from the origin (a production's labour rows).
struct TOpcoesCopia {
    QStringList naoCopiadas;
    bool custos = false;
    int armazem = 0;
    std::function<void(const TOrigemCopia&)> detalhes;
};

// The header columns a copy leaves as they are, as the kind declares them
// (TDocKind::NaoCopiadas): the commercial documents' list for the commercial kinds.
QStringList ColunasNaoCopiadas(const TDocKind& kind, TTipoEntidade lado);
// The commercial documents' list of a side: the key, the state, the postings, the
// signature and the period of the date (a copy is this year's document), and the
// entity's keys (the entity is applied by the caller). Customers' copies also keep their
// own origin number and date; suppliers' take the source's.
QStringList ColunasNaoCopiadas(TTipoEntidade lado);

// Copies the stored document of the origin into doc, whose master (tabelas.Master) is
// being edited: the lines, their detail rows and the header columns but those its kind
// leaves (ColunasNaoCopiadas(tabelas.Kind, tabelas.Lado)); the origin record is
// emptied and the copied lines carry no link. armazem > 0 moves every line to it. When
// the document has no entity, entidadeOrigem receives the source's (for the caller to
// apply). False, and nothing changed, when the origin does not exist.
bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem, int armazem,
                     QVariant* entidadeOrigem);
// The same with the columns left, the cost rows and the warehouse given by the caller.
bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                     const TOpcoesCopia& opcoes, QVariant* entidadeOrigem);

// Links the chosen documents of a category in their order: the origin record takes each
// in turn and, when importar, its lines are appended (a heading line with its name when
// comNome). A measurement report already linked by another document that is not void, or
// by this one's lines, is linked again only after Yes to the question naming them. A
// document without works takes the first works of the documents linked. Nothing for an
// empty list.
void LigarDocumentos(TDocumento& doc, TTipoDocumento categoria, const QList<TDocItem>& docs, bool importar,
                     bool comNome);
// The documents (void ones aside; "FT A/3") whose lines link an origin document of a
// category: this one's lines on screen and the other stored documents.
QStringList DocumentosQueLigam(TDocumento& doc, TTipoDocumento categoria, const TDocItem& origem);

// Whether the document's memory lines hold anything worth asking about before they are
// emptied: two lines or more, or one with a code.
bool TemLinhas(TDocumento& doc);
