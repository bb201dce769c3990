#pragma once

// Spreadsheet rows as lines of a budget: the row's mark (the colour of its first cell)
// opens a chapter, a chapter below, or adds more description or summary to the line
// imported last; unmarked rows continue the codes. Codes, parents and the "has lines"
// flag are kept as the rows come, so no row walks the lines already there.

#include "documents/engine/ImportLinhasExcel.h"

#include <QHash>
#include <QSet>
#include <QVariant>

class TImportOrcLinhas : public TImportDocLinhas {
public:
    // The targets of the budget's settings window, in its order.
    static const QList<TAlvoImportacao>& AlvosOrcamento();

    // The loop over the budget's memory lines (Documento, a TOrcamento), which must be
    // being changed. A row marked imCapitulo opens the top chapter after the one of the
    // last line in code order ("001" on an empty budget); imSubCapitulo the first code
    // below the last line; unmarked rows the code after the last line. A "Capítulo" cell
    // replaces the code. The settings' prefix (user1C) goes into PREFIXO_CAPITULO of a line
    // whose cell gave none (the editor's "A" without one); every code takes the editor's
    // form (CapituloNaForma) and is never one a line of its prefix has (CodigoLivre); the
    // parent is looked up within the line's prefix and marked TEM_LINHAS. Rows marked
    // imSoDescricao / imSoSumario add their text to the last line of this run after CR LF
    // (none before the first line). RecordCount: lines added; rows refused are counted and
    // told as the document lines' import tells them, and the import is whole or nothing as
    // that one is (marks 5 and 45 add no line to the cap).
    bool ImportarLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks);

    // The code of a line that opens a top chapter / a chapter below, after `ultimo`, the
    // last code in code order (empty: none).
    static QString CapituloSeguinte(const QString& ultimo);
    static QString SubCapitulo(const QString& ultimo);

private:
    // Code order: prefix, code, then line number, as the budget's chapter cursor sorts.
    struct Chave {
        QVariant prefixo, capitulo;
        int linha = -1;
    };
    static bool Antes(const Chave& a, const Chave& b);
    void Preparar(kv::MemTable& l);
    void Registar(kv::MemTable& l);
    // Adds the links' texts to a field of the last line; false when none gave a value.
    bool Acrescentar(const kv::Sheet& sheet, int row, kv::MemTable& l, const QString& alvo,
                     const QString& campo);
    void MarcarPais(kv::MemTable& l);
    // `codigo` (in the editor's form) as a code no line of the prefix has yet: the next one
    // free at its level, and under a renumbered chapter, that chapter's new code.
    QString CodigoLivre(const QString& prefixo, const QString& codigo);

    Chave m_ultimo;                                        // the last line in code order
    QHash<QPair<QString, QString>, int> m_linhas;          // (prefix, code) -> first line of that code
    QSet<int> m_pais;                                      // parents of the lines of this run
    int m_ultimaImportada = -1;                            // the line the marks 5 and 45 add to
    QHash<QPair<QString, QString>, QString> m_renumerados; // (prefix, sheet code) -> code given
};
