#pragma once

// Opening the file of an attachments list's row, and the users the lists name.

#include <QString>
#include <QVariant>

class TMyDM;
namespace kv {
class AnexosService;
class LookupList;
namespace db {
class Database;
}
} // namespace kv

// The attachment `id` of `tabela` (the list's own table, never a name from the grid):
// its stored content goes through a private temporary file of the run to the desktop's
// opener, which is never handed a program, script or launcher; without stored content
// the row is a link, opened only when `ficheiro` is an existing regular file that is not
// executable. Otherwise, and after a failed read, "Não foi possivel abrir o ficheiro: "
// and the name: the stored name is not tried in its place. True when opened.
bool AbrirAnexoDaListagem(kv::AnexosService& servico, kv::db::Database& db, const QString& tabela,
                          const QVariant& id, const QString& ficheiro);

// USER_ID → NOME of the program's users (general database).
kv::LookupList UtilizadoresDasListagens(TMyDM& dm);
