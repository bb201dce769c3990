#pragma once

#include <QString>

class TMyDM;

namespace kv {

// Settings of the installation that the program's own windows read, from the section
// [Kelvamar] of the settings file.

// "Ficheiro_Ajuda": the help, an HTML file; a relative name is taken from the system
// folder. "ajuda/index.html" when the key is missing.
QString HelpFileSetting(TMyDM& dm);

// "Certificado": the number of the software's certificate, as the tax authority issued
// it (e.g. "1234/AT"); empty when the installation has none.
QString SoftwareCertificateSetting(TMyDM& dm);

} // namespace kv
