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

// What the program says of a key it made itself (the about box, the first certified
// document).
inline constexpr const char* kAvisoChaveLocal =
    "A chave de assinatura desta instalação foi criada pelo próprio programa: os documentos "
    "assinados com ela não são documentos certificados. Uma instalação certificada indica a sua "
    "chave nas definições ([Certificacao] Ficheiro_Chave).";

// Whether the settings name the key the program made (the file of the system folder).
bool ChaveLocalEmUso(const kv::TMyIniFile& settings);
// The notice, once per installation: at the first certified document signed with the
// key the program made. Marked as told in the settings ([Certificacao] Aviso_Chave_Local).
void AvisarChaveLocalUmaVez(kv::TMyIniFile& settings);
