#pragma once

// The look-up lists of the entity record windows (customers, suppliers, contacts) over
// the company's reference tables: defined once per company, read again when a table
// changes. Their names are those the windows' editors show ("ENT_PAISES", …).

class TMyDM;

namespace kv {
class LookupList;

void DefinirListasEntidades(TMyDM& dm);
// The currencies, which live in the general database, as the list "ENT_MOEDAS" (read
// again at every call; a failure is reported and leaves the list empty).
void LerListaMoedas(TMyDM& dm);
// The program's users that belong to a group (general database), by id with their names;
// a failure is reported and gives an empty list.
LookupList UtilizadoresComGrupo(TMyDM& dm);

} // namespace kv
