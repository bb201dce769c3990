/*
 * Gathers the register functions of the works, staff and equipment windows behind the single call
 * RegisterWorks, which runs them one after the other with no result to check.
 */
#include "works/windows/WorksWindows.h"

#include "works/equipamentos/windows/GestaoCustosEquipamentosForm.h"
#include "works/equipamentos/windows/GestaoHorasEquipForm.h"
#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"
#include "works/equipamentos/windows/RegHorasEquipamentosForm.h"
#include "works/fraccoes/windows/GestaoFraccoesForm.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"
#include "works/movimentos/windows/RegistoMovimentosObrasForm.h"
#include "works/pessoal/windows/GestaoHorasPessoalForm.h"
#include "works/pessoal/windows/RegFinanPessoalForm.h"
#include "works/pessoal/windows/RegHorasPessoalForm.h"
#include "works/pessoal/windows/VencimentosPessoalForm.h"

// The works registers, the staff's and the equipment's windows register here as they
// come.
void RegisterWorks() {
    // A window added to this area needs its header included above and its call in this list; with
    // the call left out the program still compiles, and the window's register function is just not
    // run from here.
    RegisterGestaoMovimentosObras();
    RegisterRegistoMovimentosObras();
    RegisterRegHorasPessoal();
    RegisterGestaoHorasPessoal();
    RegisterRegFinanPessoal();
    RegisterRegHorasEquipamentos();
    RegisterGestaoHorasEquip();
    RegisterRegCustosEquipamentos();
    RegisterGestaoCustosEquipamentos();
    RegisterVencimentosPessoal();
    RegisterGestaoFraccoes();
}
