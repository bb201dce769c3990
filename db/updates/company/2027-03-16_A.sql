-- ARREDONDAR read the value to 8 decimals with a cast that overflowed beyond 9.2E10;
-- it now takes the program's steps exactly (whole units of the 8th decimal, or of
-- fewer decimals where 15 significant digits end sooner), so both give the same cent.

SET TERM ^ ;

ALTER FUNCTION ARREDONDAR (VALOR DOUBLE PRECISION, CASAS SMALLINT) RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE C SMALLINT;
DECLARE VARIABLE P SMALLINT;
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE S DOUBLE PRECISION;
DECLARE VARIABLE N BIGINT;
DECLARE VARIABLE D BIGINT;
DECLARE VARIABLE M BIGINT;
BEGIN
    IF (VALOR IS NULL) THEN RETURN NULL;
    C = COALESCE(CASAS, 0);
    IF (C < -10) THEN C = -10;
    IF (C > 15) THEN C = 15;
    A = ABS(VALOR);
    P = MAXVALUE(C, 8);
    WHILE (P > 0 AND A * POWER(10, P) >= 1E15) DO P = P - 1;
    IF (A * POWER(10, P) >= 1E15) THEN RETURN VALOR;
    S = VALOR * POWER(10, P);
    N = TRUNC(IIF(S > 0, S + 0.5, S - 0.5));
    IF (N = 0) THEN RETURN 0;
    IF (C >= P) THEN RETURN N / POWER(10, P);
    D = POWER(10, P - C);
    M = N / D;
    IF (ABS(N - M * D) * 2 >= D) THEN M = M + SIGN(N);
    IF (M = 0) THEN RETURN 0;
    IF (C >= 0) THEN RETURN M / POWER(10, C);
    RETURN M * POWER(10, -C);
END^

SET TERM ; ^

COMMIT;
