#pragma once

// The totals of one document, in the document's currency unless the name says
// otherwise. The arithmetic that fills them lives beside this header; the
// document model keeps one instance as its TotaisDoc.
struct TDocTotais {
    double TIliquido = 0;
    double TDesco = 0;
    double TDescoFinal = 0;
    double TLiquido = 0;
    double TIva = 0;
    double TTotal = 0;
    double TCusto = 0;
    double TEcoValor = 0;
    double TEcoREEE = 0;
    double TDireitosAutor = 0;
    double TIncidencia = 0;
    double TIRS = 0;
    double TRetencao = 0;
    double TLucro = 0;
    double TLucroPercent = 0;
    double TEurosTotal = 0; // base currency
    double TEurosCusto = 0; // base currency
    double TPortes = 0;     // carriage as typed
    double TPortesLiquido = 0;
    double TPortesIva = 0;
    double TPeso = 0;
    double TVolume = 0;

    void Clear() { *this = TDocTotais{}; }
};
