#pragma once

class TMyDM;

// The rights checker: may the current user do this kind of thing under this menu id?
// Full access passes without reading; otherwise the user's own USER_ACESSOS row is read
// at every check, so changed rights apply at once. A refusal that is not silent says
// "Opção não autorizada!".
class TUserAcessos {
public:
    enum Kind { kAcede = 0, kCria = 1, kElimina = 2, kAltera = 3, kImprime = 4, kExporta = 5 };

    explicit TUserAcessos(TMyDM& dm) : m_dm(dm) {}

    bool Acede(int contextId, bool silent = false) { return Check(contextId, silent, kAcede); }
    bool Cria(int contextId, bool silent = false) { return Check(contextId, silent, kCria); }
    bool Elimina(int contextId, bool silent = false) { return Check(contextId, silent, kElimina); }
    bool Altera(int contextId, bool silent = false) { return Check(contextId, silent, kAltera); }
    bool Imprime(int contextId, bool silent = false) { return Check(contextId, silent, kImprime); }
    bool Exporta(int contextId, bool silent = false) { return Check(contextId, silent, kExporta); }
    bool Check(int contextId, bool silent, int kind);

    // How many times the database was read (tests check that full access reads nothing).
    int reads() const { return m_reads; }

private:
    TMyDM& m_dm;
    int m_reads = 0;
};

// The run's checker, over the current data module (created on first use).
TUserAcessos& UserAcessos();
