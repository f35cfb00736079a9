-- The tables that later versions of Sistema Dalvek keep beside FICHA and Info, which never
-- change. dalvek-criar-tabelas makes them with the two, and its --atualizar adds those missing
-- to the database of an older version (the package's upgrade runs it). Every statement here is
-- read alike by SQLite and PostgreSQL, and no comment holds a semicolon: the program splits the
-- file into its statements there.

-- The year and the employee of each stored card, by its number: its name and month as FICHA
-- holds them, so that a number given again to another card never inherits what was kept of an
-- earlier one: the card's days count only while this row matches its FICHA row.
CREATE TABLE CARTAO (
    CONTROLE INTEGER PRIMARY KEY,
    NOME VARCHAR(40),
    MES VARCHAR(15),
    ANO SMALLINT,
    CPF_PIS VARCHAR(11)
);

-- The saved days of each stored card: what was typed (the daily hours and the four times) and
-- the day's four results as "&Salvar Calculos" filed them, where the day came from ('digitado'
-- or 'relogio') and, from a time clock, the NSRs of its punches, separated by commas.
CREATE TABLE CARTAO_DIA (
    CONTROLE INTEGER NOT NULL,
    DIA SMALLINT NOT NULL,
    HDIARIA TIME,
    E1P TIME,
    S1P TIME,
    E2P TIME,
    S2P TIME,
    HTRAB TIME,
    HNOTURNA TIME,
    HEXTRA TIME,
    HMENOR TIME,
    ORIGEM VARCHAR(10),
    NSR VARCHAR(60),
    PRIMARY KEY (CONTROLE, DIA)
);

-- Each deletion, clearing, correction or replacement of stored cards: when (the machine's local
-- time, 'AAAA-MM-DD hh:mm:ss') and why ('excluído', 'zerado', 'corrigido', 'substituído na
-- importação'). The cards it removed are kept, with everything stored with them, under its
-- number, until they are brought back or their time is over.
CREATE TABLE EXCLUSAO (
    LOTE INTEGER PRIMARY KEY,
    EXCLUIDA_EM VARCHAR(19) NOT NULL,
    MOTIVO VARCHAR(30) NOT NULL
);

-- The cards removed, as FICHA held them.
CREATE TABLE FICHA_EXCLUIDA (
    LOTE INTEGER NOT NULL,
    CONTROLE INTEGER NOT NULL,
    NOME VARCHAR(40),
    MES VARCHAR(15),
    DIA1 SMALLINT,
    DIA2 SMALLINT,
    DIA3 SMALLINT,
    DIA4 SMALLINT,
    DIA5 SMALLINT,
    DIA6 SMALLINT,
    DIA7 SMALLINT,
    DIA8 SMALLINT,
    DIA9 SMALLINT,
    DIA10 SMALLINT,
    DIA11 SMALLINT,
    DIA12 SMALLINT,
    DIA13 SMALLINT,
    DIA14 SMALLINT,
    DIA15 SMALLINT,
    DIA16 SMALLINT,
    DIA17 SMALLINT,
    DIA18 SMALLINT,
    DIA19 SMALLINT,
    DIA20 SMALLINT,
    DIA21 SMALLINT,
    DIA22 SMALLINT,
    DIA23 SMALLINT,
    DIA24 SMALLINT,
    DIA25 SMALLINT,
    DIA26 SMALLINT,
    DIA27 SMALLINT,
    DIA28 SMALLINT,
    DIA29 SMALLINT,
    DIA30 SMALLINT,
    DIA31 SMALLINT,
    H_DIRUNA1 TIME,
    H_DIRUNA2 TIME,
    H_DIRUNA3 TIME,
    H_DIRUNA4 TIME,
    H_DIRUNA5 TIME,
    H_DIRUNA6 TIME,
    H_DIRUNA7 TIME,
    H_DIRUNA8 TIME,
    H_DIRUNA9 TIME,
    H_DIRUNA10 TIME,
    H_DIRUNA11 TIME,
    H_DIRUNA12 TIME,
    H_DIRUNA13 TIME,
    H_DIRUNA14 TIME,
    H_DIRUNA15 TIME,
    H_DIRUNA16 TIME,
    H_DIRUNA17 TIME,
    H_DIRUNA18 TIME,
    H_DIRUNA19 TIME,
    H_DIRUNA20 TIME,
    H_DIRUNA21 TIME,
    H_DIRUNA22 TIME,
    H_DIRUNA23 TIME,
    H_DIRUNA24 TIME,
    H_DIRUNA25 TIME,
    H_DIRUNA26 TIME,
    H_DIRUNA27 TIME,
    H_DIRUNA28 TIME,
    H_DIRUNA29 TIME,
    H_DIRUNA30 TIME,
    H_DIRUNA31 TIME,
    H_NOTURNA1 TIME,
    H_NOTURNA2 TIME,
    H_NOTURNA3 TIME,
    H_NOTURNA4 TIME,
    H_NOTURNA5 TIME,
    H_NOTURNA6 TIME,
    H_NOTURNA7 TIME,
    H_NOTURNA8 TIME,
    H_NOTURNA9 TIME,
    H_NOTURNA10 TIME,
    H_NOTURNA11 TIME,
    H_NOTURNA12 TIME,
    H_NOTURNA13 TIME,
    H_NOTURNA14 TIME,
    H_NOTURNA15 TIME,
    H_NOTURNA16 TIME,
    H_NOTURNA17 TIME,
    H_NOTURNA18 TIME,
    H_NOTURNA19 TIME,
    H_NOTURNA20 TIME,
    H_NOTURNA21 TIME,
    H_NOTURNA22 TIME,
    H_NOTURNA23 TIME,
    H_NOTURNA24 TIME,
    H_NOTURNA25 TIME,
    H_NOTURNA26 TIME,
    H_NOTURNA27 TIME,
    H_NOTURNA28 TIME,
    H_NOTURNA29 TIME,
    H_NOTURNA30 TIME,
    H_NOTURNA31 TIME,
    H_EXTRA1 TIME,
    H_EXTRA2 TIME,
    H_EXTRA3 TIME,
    H_EXTRA4 TIME,
    H_EXTRA5 TIME,
    H_EXTRA6 TIME,
    H_EXTRA7 TIME,
    H_EXTRA8 TIME,
    H_EXTRA9 TIME,
    H_EXTRA10 TIME,
    H_EXTRA11 TIME,
    H_EXTRA12 TIME,
    H_EXTRA13 TIME,
    H_EXTRA14 TIME,
    H_EXTRA15 TIME,
    H_EXTRA16 TIME,
    H_EXTRA17 TIME,
    H_EXTRA18 TIME,
    H_EXTRA19 TIME,
    H_EXTRA20 TIME,
    H_EXTRA21 TIME,
    H_EXTRA22 TIME,
    H_EXTRA23 TIME,
    H_EXTRA24 TIME,
    H_EXTRA25 TIME,
    H_EXTRA26 TIME,
    H_EXTRA27 TIME,
    H_EXTRA28 TIME,
    H_EXTRA29 TIME,
    H_EXTRA30 TIME,
    H_EXTRA31 TIME,
    T_HDIURNA VARCHAR(15),
    T_HNOTURNA VARCHAR(15),
    T_EXTRA VARCHAR(15),
    H_NOTURNA VARCHAR(15),
    H_MENOR VARCHAR(15),
    PRIMARY KEY (LOTE, CONTROLE)
);

-- What CARTAO held of the cards removed.
CREATE TABLE CARTAO_EXCLUIDO (
    LOTE INTEGER NOT NULL,
    CONTROLE INTEGER NOT NULL,
    NOME VARCHAR(40),
    MES VARCHAR(15),
    ANO SMALLINT,
    CPF_PIS VARCHAR(11),
    PRIMARY KEY (LOTE, CONTROLE)
);

-- What CARTAO_DIA held of the cards removed.
CREATE TABLE CARTAO_DIA_EXCLUIDO (
    LOTE INTEGER NOT NULL,
    CONTROLE INTEGER NOT NULL,
    DIA SMALLINT NOT NULL,
    HDIARIA TIME,
    E1P TIME,
    S1P TIME,
    E2P TIME,
    S2P TIME,
    HTRAB TIME,
    HNOTURNA TIME,
    HEXTRA TIME,
    HMENOR TIME,
    ORIGEM VARCHAR(10),
    NSR VARCHAR(60),
    PRIMARY KEY (LOTE, CONTROLE, DIA)
);

-- The office's employees: the name as on the card, the CPF and the PIS (11 digits each, either
-- may be missing), the daily hours and, optionally, the contracted schedule of a normal day.
CREATE TABLE FUNCIONARIO (
    CODIGO INTEGER PRIMARY KEY,
    NOME VARCHAR(40) NOT NULL,
    CPF VARCHAR(11),
    PIS VARCHAR(11),
    HDIARIA TIME,
    E1P TIME,
    S1P TIME,
    E2P TIME,
    S2P TIME
);

-- The employer as a time clock's file names it, beside the company row of Info: the kind of
-- its number (1 CNPJ, 2 CPF), the number's digits, and the name written in the file.
CREATE TABLE EMPREGADOR (
    TIPO SMALLINT,
    DOCUMENTO VARCHAR(14),
    NOME VARCHAR(150)
);

-- The office's calculation options, one row each: the option's name as the payroll rules
-- write it ("tolerancia", "sexta_feira_santa", ...) and '1' for on or '0' for off.
CREATE TABLE REGRA (
    NOME VARCHAR(40) NOT NULL PRIMARY KEY,
    VALOR VARCHAR(200)
);

-- The office's own holidays (state and municipal): a day and month of every year (no year),
-- or of one year only, with a description, numbered in the order the office listed them.
CREATE TABLE FERIADO (
    CODIGO INTEGER PRIMARY KEY,
    DIA SMALLINT NOT NULL,
    MES SMALLINT NOT NULL,
    ANO SMALLINT,
    DESCRICAO VARCHAR(60)
);
