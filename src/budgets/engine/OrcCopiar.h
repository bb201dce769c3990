#pragma once

// Copying a stored budget version into the budget being edited, without a window: its
// lines, on the customers' side its cost rows, and its header but for what makes it a
// budget of its own (key, version, state, award, follow-up, period and stamps). Likewise a
// stored measurement report into the one being typed.

#include "invoicing/engine/CopiarDocumento.h"

#include <QString>
#include <QStringList>

class TMyDM;
class TAutosMedicao;
class TOrcamento;
class TDocTables;

// The header columns a budget copy leaves as they are.
QStringList ColunasNaoCopiadasOrcamento();

struct TCopiaOrcamento {
    enum class Resultado { Copiado, NaoExiste, Falhou };
    Resultado resultado = Resultado::NaoExiste;
    QString erro; // the reason, when it failed
};

// Copies the version of `origem` into doc, whose master is being edited (cost rows too
// when `custos`). The lines, cost rows and header stay as they were when the version does
// not exist or the copy fails half-way. The caller recalculates.
TCopiaOrcamento CopiarOrcamento(TMyDM& dm, TOrcamento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                                bool custos);

// The header columns a measurement report copy leaves as they are.
QStringList ColunasNaoCopiadasMedicao();

// Copies the stored report of `origem` (no version) into doc, whose master is being
// edited: its lines with their measured figures and budget links, and its header (budget,
// entity, works, texts) but for the side, state, stamps, postings and period; the report's
// number in its works is proposed afresh. As CopiarOrcamento when missing or failing.
TCopiaOrcamento CopiarMedicao(TMyDM& dm, TAutosMedicao& doc, TDocTables& tabelas, const TOrigemCopia& origem);
