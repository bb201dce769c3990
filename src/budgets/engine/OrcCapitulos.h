#pragma once

// Chapter codes of budget lines: dotted sequences such as 001, 001.01, 001.01.03 (three
// digits at the top level, at least two below). Text rules first, then the look-ups over
// the memory lines (a cursor of their own ordered by PREFIXO_CAPITULO, CAPITULO, Linha;
// codes compared as values, so any character in a code is just a character).

#include <QChar>
#include <QString>

namespace kv {
class DataSet;
class MemTable;
} // namespace kv

// The code after `nivel` at its own level. With a ".": the text before the last "." +
// "." + (n + 1) padded to 2, n the digits among the (at most) two characters after it —
// never cut, so 001.99 gives 001.100 and 001.123 gives 001.13. Without: the text before
// the first digit + (all digits as a number + 1) padded to the digits' span (at least 2);
// the other characters go. Empty counts as "00": 001 → 002, "" → 01, A5 → A06, 12B → 013,
// AB → 0001.
QString IncrementLevel(const QString& nivel);
// The text before the last separator / the first one; empty when there is none.
QString GetParentCapitulo(const QString& capitulo, QChar separador = QLatin1Char('.'));
QString GetMasterCapitulo(const QString& capitulo, QChar separador = QLatin1Char('.'));
// The top level at three characters: padded with "0" when shorter; a longer one stays as
// it is. 7.03 → 007.03, 1.2 → 001.2, 12 → 012, 1234 → 1234.
QString ForcarCapituloMestre(const QString& capitulo, QChar separador = QLatin1Char('.'));
// A code as a sheet or a user writes it in the editor's form, so that it sorts and parents
// as the editor's own codes do and editing keeps it: a decimal comma read as the ".",
// empty levels dropped, numeric levels below the top padded to 2 and the top to 3.
// 1 → 001, 1.1 → 001.01, 2,10 → 002.10, 1.02 → 001.02, A.1 → 00A.01.
QString CapituloNaForma(const QString& codigo);

// The code of a new top-level line: "001" without lines, else the one after the last
// line's CAPITULO in chapter order.
QString GetNovoCapitulo(kv::MemTable& linhas);
// The Linha of the first line (in chapter order) whose CAPITULO is `capitulo`; -1 when none.
int GetParentLinhaFromCapitulo(kv::MemTable& linhas, const QString& capitulo);
// ForcarCapituloMestre of the current row's CAPITULO, written back while the row is being
// edited or inserted. Empty, and nothing written, when the data set is closed.
QString ForceMasterCapituloLenght(kv::DataSet& linhas, QChar separador = QLatin1Char('.'));
