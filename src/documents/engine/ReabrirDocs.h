#pragma once

// Reopening and voiding a stored document: what closing it posted is taken back and the
// procedure of its kind (ANULAR_…) runs, all in one unit of work that is committed only
// when the procedure answers 1. Each category says what it takes back first and which
// procedure it runs; later kinds register theirs.

#include <QString>
#include <functional>

class TMyDM;

namespace kv::db {
class Transaction;
}

enum class TAccaoReabertura { Reabrir, Anular };

struct TDocReabertura {
    QString tipo;
    int numero = 0;
    int ano = 0;
    QString serie;
    QString versao; // budgets only
};

// What a category's step throws to stop the action with its reason, told after
// "O documento não foi Reaberto/Anulado!".
struct TRecusaReabertura {
    QString porque;
};

struct TCategoriaReabertura {
    // Runs before the procedure in the action's transaction; false stops the action (a
    // warning of its own already said why), TRecusaReabertura stops it saying why. None:
    // nothing to take back.
    std::function<bool(TMyDM&, kv::db::Transaction&, const TDocReabertura&, TAccaoReabertura)> passo;
    // The procedure by side (0 customers, 1 suppliers); empty: the category has none.
    std::function<QString(int destino)> procedimento;
    bool comVersao = false;
    // A warning shown instead of any action (inventories).
    QString recusa;
};

// The categories 0, 3 and 5 (ANULAR_DOCUMENTO after the stock is taken back), the
// settlements (ANULAR_RECEBIMENTO / _PAGAMENTO), the inventory's refusal and the
// voucher's silence are there from the start.
void RegistarReabertura(int categoria, TCategoriaReabertura c);
// What the category does; null when nothing is registered for it.
const TCategoriaReabertura* CategoriaReabertura(int categoria);

enum class TResultadoReabertura {
    Feito,     // "Documento Reaberto/Anulado com sucesso!"
    Recusado,  // a warning, or the procedure refused: nothing changed
    NaoExiste, // "O documento que indicou não existe!"
    Ignorado,  // a category that does nothing and says nothing
};

// Runs the action and shows its outcome; nothing changes unless it is Feito. A document
// one of this program's editors holds is refused at once ("O documento está aberto no
// editor. Feche-o primeiro."): the action would only wait for the editor's lock. With
// `confirmar`, voiding asks first ("Quer mesmo anular o documento FT A/3?", default No);
// No changes nothing and says nothing more (Ignorado).
TResultadoReabertura ReabrirAnularDocumento(TMyDM& dm, const TDocReabertura& doc, TAccaoReabertura accao,
                                            bool confirmar = false);

// The documents this program's editors hold open (their row locked until let go), by
// the editor that holds each.
void RetidoNoEditor(const void* editor, const TDocReabertura& doc);
void LargadoNoEditor(const void* editor);
bool EstaNoEditor(const TDocReabertura& doc);
