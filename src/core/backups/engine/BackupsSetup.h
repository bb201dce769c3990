#pragma once

#include "core/backups/engine/Backups.h"

class TMyDM;

// The backup window's context over the data module: the installation's files, the
// companies of EMPRESAS, the program's own connections and the user's rights.
kv::BackupsContext BackupsContextOf(TMyDM& dm);
