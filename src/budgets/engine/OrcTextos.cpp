/*
 * Decides from two state flags whether a text command may act; commands without their own case
 * need only an edited master.
 */
#include "budgets/engine/OrcTextos.h"

bool OrcComandoTextoActua(TOrcComandoTexto comando, const TOrcEstadoTextos& estado) {
    switch (comando) {
    case TOrcComandoTexto::Copiar:
        return true;
    case TOrcComandoTexto::EditorAvancado:
        return estado.mestreEmEdicao && !estado.estadoBloqueado;
    default:
        return estado.mestreEmEdicao;
    }
}
