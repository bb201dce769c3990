#pragma once

// The signing key a new installation makes for itself, so that documents can be closed
// right after the first run. Documents signed with it are not certified: a certified
// installation puts its own key in the settings ([Certificacao] Ficheiro_Chave).

#include <QString>

namespace kv {
class TMyIniFile;
}

// The file the first run writes, in the system folder.
inline constexpr const char* kChaveLocalFicheiro = "chave-assinatura.pem";

// When the settings name no key: a 1024-bit RSA key in a file of the system folder that
// only its owner reads (an existing file there is kept, not overwritten), named in the
// settings with version 1, and a log line saying such documents are not certified.
// True when the settings name a key afterwards; `erro` says why not.
bool PrepararChaveLocal(kv::TMyIniFile& settings, const QString& systemDir, QString& erro);
