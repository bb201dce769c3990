#pragma once

// The bar over a budget's two texts: which of its commands act in which state of the
// budget shown. The window only asks; a command that may not act does nothing.

enum class TOrcComandoTexto {
    Cortar,
    Copiar,
    Colar,
    LimparTudo,
    Negrito,
    Italico,
    Sublinhado,
    Alinhamento,
    Marcas,
    Letra,
    TamanhoLetra,
    CorLetra,
    EditorAvancado
};

struct TOrcEstadoTextos {
    bool mestreEmEdicao = false;  // the budget's master in edit or insert (its texts take changes)
    bool estadoBloqueado = false; // closed, void or held elsewhere
};

// Copying leaves the text as it is and works on any budget; every other command changes
// the text and acts only while the master takes changes; the advanced editor also needs
// a state that is not locked.
bool OrcComandoTextoActua(TOrcComandoTexto comando, const TOrcEstadoTextos& estado);
