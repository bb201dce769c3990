#pragma once

#include "platform/db/DbError.h"

#include <QString>

// What the user is told when a numbered save fails: a number already taken (before the
// details were written), the counter kept locked by other users while numbering, else
// the database's own text.
QString MensagemErroNumeracao(const kv::db::DbError& AErro, bool ANumerando, bool ANosDetalhes);
// The failure is the document's number already taken.
bool ErroNumeroRepetido(const kv::db::DbError& AErro, bool ANosDetalhes);
