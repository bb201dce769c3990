#pragma once

// Series and branch codes, dotted tree codes and "code - description" texts.

#include <QString>
#include <QStringList>

namespace kv {

// Series codes: 1 to 3 characters, each "-", a digit or a capital letter A to Z.
bool IsSerieValida(const QString& serie);
// Branch codes: empty, or letters and digits only.
bool IsFilialValida(const QString& filial);
// The last level of a dotted tree code ("01.02.15" gives "15"); a code without dots is
// one level and comes back whole.
QString GetCodeLastLevel(const QString& code);
// The code without its last level ("01.02.03" gives "01.02"); empty for a top level.
QString GetParentCode(const QString& code);
// Part 0 is the code and part 1 the description of "code - description"; a text
// without " - " is both.
QString SplitCodeDesc(const QString& text, int part);
QString GetCodeFromCodeDesc(const QString& text);
QString GetDescFromCodeDesc(const QString& text);
// SplitCodeDesc of the list's line; empty for no list or an index outside it.
QString GetListItemCodeDescPart(const QStringList* list, int index, int part);
QString GetListItemCode(const QStringList* list, int index);

} // namespace kv
